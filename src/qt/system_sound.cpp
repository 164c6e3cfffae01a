#include "qt/system_sound.h"

#include <QApplication>

namespace quorbit::qt {

// Every kind gives the one bell for now; desktop sounds per kind come later.
void PlaySystemSound(platform::BeepKind) {
    QApplication::beep();
}

} // namespace quorbit::qt
