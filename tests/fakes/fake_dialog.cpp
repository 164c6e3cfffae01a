#include "fakes/fake_dialog.h"

#include <algorithm>

#include "fakes/fake_host.h"

namespace quorbit::fakes {

FakeDialog::FakeDialog(const platform::DialogTemplate& tmpl, platform::DialogProcedure& procedure,
                       platform::WindowHandle handle, FakeHost* host)
    : ScreenlessDialog(tmpl, procedure, handle), host_(host) {
    if (host_)
        host_->openDialogs.push_back(this);
}

FakeDialog::~FakeDialog() {
    if (!host_)
        return;
    auto& open = host_->openDialogs;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    if (!Ended())
        host_->windows.erase(handle_);
}

void FakeDialog::OnEnded() {
    if (host_)
        host_->windows.erase(handle_);
}

bool FakeDialog::TimersRefused() const {
    return host_ && host_->refuseTimers;
}

} // namespace quorbit::fakes
