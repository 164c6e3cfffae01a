// The tests' dialog: the screenless dialog, registered in the fake window
// system's tables while it is open.
#pragma once

#include "platform/screenless_dialog.h"

namespace quorbit::fakes {

class FakeHost;

constexpr int FakePixelsPerUnit = platform::ScreenlessPixelsPerUnit;

class FakeDialog : public platform::ScreenlessDialog {
public:
    // `host` may be null; with a host the dialog's window is registered in its
    // window table while the dialog is open.
    FakeDialog(const platform::DialogTemplate& tmpl, platform::DialogProcedure& procedure,
               platform::WindowHandle handle, FakeHost* host);
    ~FakeDialog() override;

protected:
    void OnEnded() override;
    bool TimersRefused() const override;

private:
    FakeHost* host_;
};

} // namespace quorbit::fakes
