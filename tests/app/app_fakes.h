// The program's surroundings for tests: a main window that records what the
// program asked of it, file dialogs that answer from a script, a machine of
// fixed figures, and a fixture that builds a fresh program over them.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/main_window_port.h"
#include "app/program.h"
#include "app/system_info.h"
#include "fakes/fake_host.h"
#include "fakes/recording_canvas.h"
#include "platform/file_dialog.h"
#include "platform/help.h"
#include "settings/temp_dir.h"

namespace quorbit::testing {

class FakeMainWindow final : public app::MainWindowPort {
public:
    explicit FakeMainWindow(fakes::FakeHost& host);

    // The rectangle comes first: the handle is registered with it.
    platform::Rect rect{10, 20, 650, 500};
    platform::WindowHandle handle;
    std::string title = "VaziZovezadivo";
    platform::Rect desktop{0, 0, 1280, 1024};
    // What happened, in order: "paint", "invalidate", "place", "destroy".
    std::vector<std::string> events;
    std::vector<WindowPlacement> placements;
    int busy = 0;      // hourglass nesting now
    int busyShown = 0; // how often the hourglass was shown
    bool captured = false;
    bool destroyed = false;
    int menuChanges = 0;
    // What DrawOnWindow drew.
    fakes::RecordingCanvas overlay;
    // Runs when a paint is asked for at once, with the canvas of the paint.
    app::Program* program = nullptr;
    fakes::RecordingCanvas lastPaint;

    platform::WindowHandle Handle() const override { return handle; }
    void SetTitle(std::string_view t) override { title = std::string(t); }
    void Invalidate(bool paintNow) override;
    platform::Rect WindowRect() const override { return rect; }
    platform::Rect DesktopRect() const override { return desktop; }
    void Place(const WindowPlacement& p) override;
    void SetBusyCursor(bool on) override;
    void SetMouseCapture(bool on) override { captured = on; }
    void DrawOnWindow(const std::function<void(platform::Canvas&)>& draw) override {
        draw(overlay);
    }
    void MenuStateChanged() override { ++menuChanges; }
    void Destroy() override {
        destroyed = true;
        events.push_back("destroy");
    }
};

class FakeFileDialogs final : public platform::FileDialogs {
public:
    // Each call takes the next answer; none left: cancelled.
    std::deque<platform::FileDialogResult> answers;
    std::vector<platform::FileDialogRequest> openRequests;
    std::vector<platform::FileDialogRequest> saveRequests;

    platform::FileDialogResult Open(const platform::FileDialogRequest& r) override;
    platform::FileDialogResult Save(const platform::FileDialogRequest& r) override;

    // A chosen path with the offset of its file name.
    static platform::FileDialogResult Chosen(const std::string& path);
    static platform::FileDialogResult Failed(std::uint32_t code);

private:
    platform::FileDialogResult Next();
};

class FakeSystemInfo final : public app::SystemInfo {
public:
    std::string description = "CPU Intel 486+, coprocessor, enchaced mode";
    unsigned long freeKb = 1000;
    int freePercent = 90;
    int queries = 0;
    std::string Description() override { return description; }
    unsigned long FreeMemoryKb() override {
        ++queries;
        return freeKb;
    }
    int FreeResourcesPercent() override { return freePercent; }
};

class FakeHelpViewer final : public platform::HelpViewer {
public:
    bool available = true;
    int contents = 0, searches = 0, quits = 0;
    bool ShowContents() override {
        ++contents;
        return available;
    }
    bool ShowSearch() override {
        ++searches;
        return available;
    }
    void Quit() override { ++quits; }
};

// A program over the fakes, its program directory a fresh folder.
struct ProgramFixture {
    ProgramFixture();
    // Option words as on a command line ("-i:/x/kyn.ini").
    void SetArguments(const std::vector<std::string>& args);

    TempDir dir;
    fakes::FakeHost host;
    FakeFileDialogs fileDialogs;
    FakeSystemInfo systemInfo;
    FakeHelpViewer help;
    ProgramEntry entry;
    app::Program program;
    FakeMainWindow window;
};

// Appends a new curve with these points.
void AddCurve(CurveSet& set, std::initializer_list<std::pair<float, float>> points);

} // namespace quorbit::testing
