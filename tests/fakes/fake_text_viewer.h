// The text window for tests: it records what it was asked to show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_viewer.h"

namespace quorbit::fakes {

class FakeTextViewer : public platform::TextViewer {
public:
    struct Shown {
        platform::WindowHandle owner;
        std::string title;
        std::string text;
    };
    std::vector<Shown> shown;
    bool refuse = false; // ShowText fails and records nothing

    bool ShowText(platform::WindowHandle owner, std::string_view title,
                  std::string_view text) override {
        if (refuse)
            return false;
        shown.push_back({owner, std::string(title), std::string(text)});
        return true;
    }
};

} // namespace quorbit::fakes
