#include "qt/system_sound.h"

#include <QApplication>
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#ifdef QUORBIT_HAVE_CANBERRA
#include <canberra.h>
#include <dlfcn.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#endif

namespace quorbit::qt {

using platform::BeepKind;

struct SystemSound::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<BeepKind> pending; // the one request waiting for the worker
    bool stop = false;
    bool exited = false;
    // The player failed once: no sound device, or none that plays. It is
    // not asked again, so a machine without sound never hears from the
    // sound libraries again; the bell rings in its place.
    bool playerFailed = false;
    Player player;
    std::function<void()> bell;
    QObject* relay = nullptr; // GUI-thread object the bell is posted to; null once we are gone
    std::thread worker;
};

namespace {

#ifdef QUORBIT_HAVE_CANBERRA
bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Whether any sound output could be opened: a sound server's socket, or an
// ALSA playback device that may be written. Without one, libcanberra would
// only fall through its backends and have the ALSA library print its
// errors on the terminal at every sound.
bool SoundOutputPresent() {
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server)
        return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string dir(runtime);
        if (PathExists(dir + "/pulse/native") || PathExists(dir + "/pipewire-0"))
            return true;
    }
    glob_t found{};
    const bool device = ::glob("/dev/snd/pcmC*D*p", 0, nullptr, &found) == 0 &&
                        found.gl_pathc > 0 && ::access(found.gl_pathv[0], W_OK) == 0;
    ::globfree(&found);
    return device;
}

// libcanberra is loaded at the first sound, not at start-up: most runs
// never beep, and the library pulls in a sound stack of its own.
struct CanberraLibrary {
    using Create = int (*)(ca_context**);
    using Destroy = int (*)(ca_context*);
    using Open = int (*)(ca_context*);
    using ChangeProps = int (*)(ca_context*, ...);
    using PlayFn = int (*)(ca_context*, uint32_t, ...);

    void* handle = nullptr;
    Create create = nullptr;
    Destroy destroy = nullptr;
    Open open = nullptr;
    ChangeProps changeProps = nullptr;
    PlayFn play = nullptr;

    bool Load() {
        handle = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return false;
        create = reinterpret_cast<Create>(::dlsym(handle, "ca_context_create"));
        destroy = reinterpret_cast<Destroy>(::dlsym(handle, "ca_context_destroy"));
        open = reinterpret_cast<Open>(::dlsym(handle, "ca_context_open"));
        changeProps = reinterpret_cast<ChangeProps>(::dlsym(handle, "ca_context_change_props"));
        play = reinterpret_cast<PlayFn>(::dlsym(handle, "ca_context_play"));
        return create && destroy && open && changeProps && play;
    }
};

// One libcanberra context, opened at the first sound. A library or context
// that cannot be had (no sound system at all) is not tried again. The
// library stays loaded for the rest of the run.
class CanberraPlayer {
public:
    ~CanberraPlayer() {
        if (context_)
            ca_.destroy(context_);
    }
    bool Play(const char* eventId) {
        if (broken_)
            return false;
        if (!context_ && !Open())
            return false;
        const int rc =
            ca_.play(context_, 0, CA_PROP_EVENT_ID, eventId, CA_PROP_MEDIA_ROLE, "event", nullptr);
        // Event sounds switched off on the desktop are the user's choice,
        // not a reason to ring the bell instead.
        return rc == CA_SUCCESS || rc == CA_ERROR_DISABLED;
    }

private:
    bool Open() {
        if (!SoundOutputPresent()) {
            broken_ = true;
            return false;
        }
        if (!ca_.Load() || ca_.create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            broken_ = true;
            return false;
        }
        ca_.changeProps(context_, CA_PROP_APPLICATION_NAME, "Quorbit", nullptr);
        if (ca_.open(context_) != CA_SUCCESS) {
            ca_.destroy(context_);
            context_ = nullptr;
            broken_ = true;
            return false;
        }
        return true;
    }

    CanberraLibrary ca_;
    ca_context* context_ = nullptr;
    bool broken_ = false;
};

SystemSound::Player DesktopPlayer() {
    auto player = std::make_shared<CanberraPlayer>();
    return [player](const char* eventId) { return player->Play(eventId); };
}
#else
SystemSound::Player DesktopPlayer() {
    return nullptr;
}
#endif

} // namespace

const char* SystemSound::EventId(BeepKind kind) {
    switch (kind) {
    case BeepKind::Error:
        return "dialog-error";
    case BeepKind::Question:
        return "dialog-question";
    case BeepKind::Warning:
        return "dialog-warning";
    case BeepKind::Information:
        return "dialog-information";
    case BeepKind::Default:
        break;
    }
    return "bell";
}

bool SystemSound::HasDesktopSounds() {
#ifdef QUORBIT_HAVE_CANBERRA
    return true;
#else
    return false;
#endif
}

SystemSound::SystemSound() : SystemSound(DesktopPlayer(), [] { QApplication::beep(); }) {}

SystemSound::SystemSound(Player player, std::function<void()> bell)
    : state_(std::make_shared<State>()) {
    state_->player = std::move(player);
    state_->bell = std::move(bell);
    state_->relay = new QObject();
}

SystemSound::~SystemSound() {
    std::unique_lock lock(state_->mutex);
    QObject* relay = state_->relay;
    state_->relay = nullptr;
    state_->stop = true;
    state_->wake.notify_all();
    if (state_->worker.joinable()) {
        using namespace std::chrono_literals;
        const bool done = state_->wake.wait_for(lock, 500ms, [&] { return state_->exited; });
        lock.unlock();
        if (done)
            state_->worker.join();
        else
            state_->worker.detach(); // it holds the state and cleans up after itself
    } else {
        lock.unlock();
    }
    // Bells still queued for the relay are dropped with it.
    delete relay;
}

void SystemSound::Play(BeepKind kind) {
    std::unique_lock lock(state_->mutex);
    if (!state_->player || state_->playerFailed) {
        lock.unlock();
        if (state_->bell)
            state_->bell();
        return;
    }
    state_->pending = kind;
    if (!state_->worker.joinable())
        state_->worker = std::thread(Run, state_);
    state_->wake.notify_all();
}

void SystemSound::Run(std::shared_ptr<State> s) {
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->wake.wait(lock, [&] { return s->stop || s->pending.has_value(); });
        if (s->stop)
            break;
        const BeepKind kind = *s->pending;
        s->pending.reset();
        lock.unlock();
        const bool played = s->player(EventId(kind));
        lock.lock();
        if (!played)
            s->playerFailed = true;
        if (!played && s->relay && s->bell)
            QMetaObject::invokeMethod(s->relay, s->bell, Qt::QueuedConnection);
    }
    // The player (and its sound-server connection) ends on this thread.
    Player player = std::move(s->player);
    s->player = nullptr;
    lock.unlock();
    player = nullptr;
    lock.lock();
    s->exited = true;
    s->wake.notify_all();
}

} // namespace quorbit::qt
