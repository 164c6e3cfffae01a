// Internal: each file of templates contributes its dialogs through one
// function, and the registry lists those functions.
#pragma once

#include <vector>

#include "platform/dialog_template.h"

namespace quorbit::resources {

void AddShellTemplates(std::vector<platform::DialogTemplate>& out);
void AddCurvesTemplates(std::vector<platform::DialogTemplate>& out);
void AddSettingsTemplates(std::vector<platform::DialogTemplate>& out);
void AddMathTemplates(std::vector<platform::DialogTemplate>& out);
void AddDaqTemplates(std::vector<platform::DialogTemplate>& out);
void AddAppTemplates(std::vector<platform::DialogTemplate>& out);
void AddMeasureTemplates(std::vector<platform::DialogTemplate>& out);
void AddTemperatureTemplates(std::vector<platform::DialogTemplate>& out);
void AddWaveformTemplates(std::vector<platform::DialogTemplate>& out);
void AddPlotTemplates(std::vector<platform::DialogTemplate>& out);

} // namespace quorbit::resources
