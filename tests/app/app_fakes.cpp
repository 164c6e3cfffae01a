#include "app/app_fakes.h"

#include "app/main_window_logic.h"

namespace quorbit::testing {

FakeMainWindow::FakeMainWindow(fakes::FakeHost& host) : handle(host.NewWindow(rect)) {}

void FakeMainWindow::Invalidate(bool paintNow) {
    events.push_back(paintNow ? "paint" : "invalidate");
    if (paintNow && program) {
        lastPaint = fakes::RecordingCanvas();
        app::PaintMainWindow(*program, lastPaint);
    }
}

void FakeMainWindow::Place(const WindowPlacement& p) {
    placements.push_back(p);
    events.push_back("place");
}

void FakeMainWindow::SetBusyCursor(bool on) {
    if (on) {
        ++busy;
        ++busyShown;
    } else {
        --busy;
    }
}

platform::FileDialogResult FakeFileDialogs::Next() {
    if (answers.empty())
        return {};
    platform::FileDialogResult r = answers.front();
    answers.pop_front();
    return r;
}

platform::FileDialogResult FakeFileDialogs::Open(const platform::FileDialogRequest& r) {
    openRequests.push_back(r);
    return Next();
}

platform::FileDialogResult FakeFileDialogs::Save(const platform::FileDialogRequest& r) {
    saveRequests.push_back(r);
    return Next();
}

platform::FileDialogResult FakeFileDialogs::Chosen(const std::string& path) {
    platform::FileDialogResult r;
    r.chosen = true;
    r.path = path;
    const std::size_t slash = path.rfind('/');
    r.fileOffset = slash == std::string::npos ? 0 : slash + 1;
    return r;
}

platform::FileDialogResult FakeFileDialogs::Failed(std::uint32_t code) {
    platform::FileDialogResult r;
    r.errorCode = code;
    return r;
}

ProgramFixture::ProgramFixture()
    : program(entry, app::ProgramServices{host, fileDialogs, systemInfo, nullptr, &help}),
      window(host) {
    entry.ProgramDirectory.Assign(dir.Path() + "/");
    window.program = &program;
    program.AttachWindow(window);
}

void ProgramFixture::SetArguments(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"quorbit"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    entry.options.SetArguments(static_cast<int>(argv.size()), argv.data());
}

void AddCurve(CurveSet& set, std::initializer_list<std::pair<float, float>> points) {
    const std::uint16_t index = set.count;
    ResizeCurveSet(set, static_cast<std::uint16_t>(index + 1));
    Curve& c = CurveAt(set, index);
    for (const auto& [x, y] : points)
        AppendPoint(c, x, y);
}

} // namespace quorbit::testing
