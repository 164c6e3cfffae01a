// The beeps: theme names per kind, the bell when a sound cannot be played,
// and a GUI thread that never waits for the sound server.
#include "qt/system_sound.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qt/qt_host.h"

namespace quorbit::qt {
namespace {

using platform::BeepKind;
using namespace std::chrono_literals;

constexpr BeepKind kAllKinds[] = {BeepKind::Default, BeepKind::Error, BeepKind::Question,
                                  BeepKind::Warning, BeepKind::Information};

// Runs the GUI thread's events until the condition holds or time is up.
template <typename Cond> bool ProcessUntil(Cond cond, int milliseconds = 2000) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    return cond();
}

// What a test player and bell saw; shared with the worker, which may
// outlive the test body when it is left hanging.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> played;
    std::atomic<int> bells{0};
    std::thread::id bellThread;
};

TEST(SystemSound, KindsUseTheFreedesktopThemeNames) {
    const struct {
        BeepKind kind;
        const char* id;
    } cases[] = {
        {BeepKind::Error, "dialog-error"},     {BeepKind::Question, "dialog-question"},
        {BeepKind::Warning, "dialog-warning"}, {BeepKind::Information, "dialog-information"},
        {BeepKind::Default, "bell"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SystemSound::EventId(c.kind), c.id);
}

TEST(SystemSound, PlayedSoundsReachThePlayerAndRingNoBell) {
    auto seen = std::make_shared<Seen>();
    {
        SystemSound sound(
            [seen](const char* id) {
                std::lock_guard lock(seen->mutex);
                seen->played.push_back(id);
                return true;
            },
            [seen] { ++seen->bells; });
        sound.Play(BeepKind::Warning);
        ASSERT_TRUE(ProcessUntil([&] {
            std::lock_guard lock(seen->mutex);
            return !seen->played.empty();
        }));
        sound.Play(BeepKind::Information);
        ASSERT_TRUE(ProcessUntil([&] {
            std::lock_guard lock(seen->mutex);
            return seen->played.size() == 2;
        }));
        QCoreApplication::processEvents();
    }
    const std::vector<std::string> expected = {"dialog-warning", "dialog-information"};
    EXPECT_EQ(seen->played, expected);
    EXPECT_EQ(seen->bells, 0);
}

TEST(SystemSound, ASoundThatCannotBePlayedRingsTheBellOnTheGuiThread) {
    auto seen = std::make_shared<Seen>();
    SystemSound sound([](const char*) { return false; },
                      [seen] {
                          seen->bellThread = std::this_thread::get_id();
                          ++seen->bells;
                      });
    sound.Play(BeepKind::Error);
    ASSERT_TRUE(ProcessUntil([&] { return seen->bells == 1; }));
    EXPECT_EQ(seen->bellThread, std::this_thread::get_id());
}

// A machine without a sound device: the player fails once and is not asked
// again (its libraries would complain on the terminal every time); every
// beep rings the bell, once.
TEST(SystemSound, APlayerThatFailedIsNotAskedAgain) {
    auto seen = std::make_shared<Seen>();
    auto asked = std::make_shared<std::atomic<int>>(0);
    SystemSound sound(
        [asked](const char*) {
            ++*asked;
            return false;
        },
        [seen] { ++seen->bells; });
    sound.Play(BeepKind::Error);
    ASSERT_TRUE(ProcessUntil([&] { return seen->bells == 1; }));
    sound.Play(BeepKind::Warning);
    sound.Play(BeepKind::Default);
    ProcessUntil([] { return false; }, 100);
    EXPECT_EQ(asked->load(), 1);
    EXPECT_EQ(seen->bells, 3);
}

TEST(SystemSound, WithoutAPlayerTheBellRingsAtOnce) {
    int bells = 0;
    SystemSound sound(nullptr, [&] { ++bells; });
    sound.Play(BeepKind::Question);
    EXPECT_EQ(bells, 1);
}

TEST(SystemSound, AHangingSoundServerNeverHoldsUpTheCaller) {
    // The first sound blocks until released; meanwhile a burst of requests
    // comes in. Each returns at once, and only the latest one waits.
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        std::atomic<int> calls{0};
        std::string last;
    };
    auto gate = std::make_shared<Gate>();
    QElapsedTimer t;
    {
        SystemSound sound(
            [gate](const char* id) {
                std::unique_lock lock(gate->mutex);
                ++gate->calls;
                gate->last = id;
                gate->cv.wait(lock, [&] { return gate->open; });
                return true;
            },
            [] {});
        sound.Play(BeepKind::Default);
        ASSERT_TRUE(ProcessUntil([&] { return gate->calls == 1; }));
        t.start();
        for (int i = 0; i < 200; ++i)
            sound.Play(kAllKinds[i % 5]);
        sound.Play(BeepKind::Error);
        EXPECT_LT(t.elapsed(), 200);
        {
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->cv.notify_all();
        ASSERT_TRUE(ProcessUntil([&] { return gate->calls == 2; }));
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(gate->calls, 2);
        std::lock_guard lock(gate->mutex);
        EXPECT_EQ(gate->last, "dialog-error");
    }

    // A player that never comes back does not keep the owner from going.
    auto stuck = std::make_shared<Gate>();
    t.restart();
    {
        SystemSound sound(
            [stuck](const char*) {
                std::unique_lock lock(stuck->mutex);
                ++stuck->calls;
                stuck->cv.wait_for(lock, 3s, [&] { return stuck->open; });
                return true;
            },
            [] {});
        sound.Play(BeepKind::Warning);
        ASSERT_TRUE(ProcessUntil([&] { return stuck->calls == 1; }));
    }
    EXPECT_LT(t.elapsed(), 1500);
    {
        std::lock_guard lock(stuck->mutex);
        stuck->open = true;
    }
    stuck->cv.notify_all();
}

TEST(SystemSound, DesktopSoundsReturnPromptlyWithoutASoundServer) {
    // The test runs with the offscreen platform and no sound server: each
    // kind must come back at once and the host must close quickly.
    QElapsedTimer total;
    total.start();
    {
        QtHost host;
        for (BeepKind kind : kAllKinds) {
            QElapsedTimer t;
            t.start();
            host.Beep(kind);
            EXPECT_LT(t.elapsed(), 50) << SystemSound::EventId(kind);
        }
        ProcessUntil([] { return false; }, 300); // let bells and sounds run
    }
    EXPECT_LT(total.elapsed(), 1500);
}

} // namespace
} // namespace quorbit::qt
