// The beeps that go with message boxes and flagged fields: the desktop's
// event sounds by their sound-theme names, played through libcanberra where
// the build has it, else (and whenever a sound cannot be played) the
// window system's bell.
//
// A sound server can be slow to answer or absent, so the sounds are played
// on a worker thread of their own: Play() only hands the request over and
// returns at once. While a sound is being started, later requests replace
// one another, so a burst of beeps (a failing board in a measurement loop)
// never piles up. The bell, when it is needed, rings on the GUI thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/host.h"

namespace quorbit::qt {

class SystemSound {
public:
    // Plays one event sound by its theme name; false when it was not played.
    // Called on the worker thread only; destroyed there too.
    using Player = std::function<bool(const char* eventId)>;

    // The desktop's sounds (libcanberra) with the bell of QApplication as
    // the fallback. Needs a running QApplication.
    SystemSound();
    // Any player and bell, for tests. Needs a running QCoreApplication.
    SystemSound(Player player, std::function<void()> bell);
    // Waits a moment for a sound being started; a worker that hangs in the
    // sound server is left to finish on its own.
    ~SystemSound();
    SystemSound(const SystemSound&) = delete;
    SystemSound& operator=(const SystemSound&) = delete;

    void Play(platform::BeepKind kind);

    // The freedesktop sound-theme name of each kind.
    static const char* EventId(platform::BeepKind kind);
    // Whether this build plays desktop sounds at all.
    static bool HasDesktopSounds();

private:
    struct State;
    // The worker's loop; the state lives as long as either side needs it.
    static void Run(std::shared_ptr<State> s);

    std::shared_ptr<State> state_;
};

} // namespace quorbit::qt
