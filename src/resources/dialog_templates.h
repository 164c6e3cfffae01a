// Every dialog of the program exists once, as a template here; the front end
// builds its widgets from it.
#pragma once

#include <string_view>

#include "platform/dialog_template.h"

namespace quorbit::resources {

// Control numbers of the one-line question dialog.
constexpr int AskStringQuestion = 12345;
constexpr int AskStringEdit = 12346;

const platform::DialogTemplate* FindDialogTemplate(int number);
const platform::DialogTemplate* FindDialogTemplate(std::string_view name);

} // namespace quorbit::resources
