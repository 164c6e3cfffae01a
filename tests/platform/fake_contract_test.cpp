// The shared dialog behaviour, checked on the fake.
#include "platform/dialog_contract.h"

#include "fakes/fake_host.h"

namespace quorbit::contract {
namespace {

class FakeDriver : public PlatformDriver {
public:
    platform::Host& Host() override { return host; }
    void Click(platform::Dialog& d, int id) override { Fake(d).Click(id); }
    void Type(platform::Dialog& d, int id, std::string_view text) override {
        Fake(d).Type(id, text);
    }
    void SelectItem(platform::Dialog& d, int id, int index) override {
        Fake(d).SelectItem(id, index);
    }
    void DoubleClickItem(platform::Dialog& d, int id, int index) override {
        Fake(d).DoubleClickItem(id, index);
    }
    void Scroll(platform::Dialog& d, int id, int code) override { Fake(d).Scroll(id, code); }
    // A drag is sent as two notifications with the same position, the tracking one first and the
    // final one after it, so a handler that listens to either of them sees the move.
    void DragThumb(platform::Dialog& d, int id, int position) override {
        Fake(d).Scroll(id, platform::scroll::ThumbTrack, position);
        Fake(d).Scroll(id, platform::scroll::ThumbPosition, position);
    }
    void Close(platform::Dialog& d) override { Fake(d).Close(); }
    // Each timer set at the start of the call fires once, whatever its period.
    void LetTimersRun(platform::Dialog& d) override {
        const auto timers = Fake(d).Timers(); // a handler may change the set
        for (const auto& [id, period] : timers)
            Fake(d).Timer(id);
    }
    // The action only waits in the host's script queue until a modal dialog takes it, so call this
    // before the dialog is opened.
    void WhileModal(std::function<void()> action) override {
        host.dialogScripts.push_back([action](fakes::FakeDialog&) { action(); });
    }
    platform::WindowHandle NewWindow(platform::Rect r) override { return host.NewWindow(r); }
    // The newest entry in the activation history counts as the active window; with no activation
    // yet the answer is NoWindow.
    platform::WindowHandle ActiveWindow() override {
        return host.activated.empty() ? platform::NoWindow : host.activated.back();
    }

    fakes::FakeHost host;

private:
    // The cast is unchecked. A dialog of another type would be undefined behaviour, so pass only
    // dialogs that the fake host made.
    static fakes::FakeDialog& Fake(platform::Dialog& d) {
        return static_cast<fakes::FakeDialog&>(d);
    }
};

INSTANTIATE_TEST_SUITE_P(Fake, DialogContract,
                         ::testing::Values(DriverParam{
                             "Fake", [] { return std::make_unique<FakeDriver>(); }}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quorbit::contract
