#pragma once

#include "platform/host.h"

namespace quorbit::qt {

// The sound that goes with a message-box icon.
void PlaySystemSound(platform::BeepKind kind);

} // namespace quorbit::qt
