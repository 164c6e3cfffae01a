// Dialog templates as data: the resource number or name, the caption, the
// size in dialog units and the controls with their numbers. The front end
// builds real widgets from them; the fake builds control records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorbit::platform {

enum class ControlKind {
    Label,  // static text
    Edit,   // single- or multi-line edit field
    Button, // push button
    DefaultButton,
    CheckBox,
    RadioButton,
    GroupBox,
    ListBox,
    ComboBox, // drop-down list with an edit part (see style::DropDownList)
    ScrollBar,
    Frame,  // framed rectangle (pictures are painted into it)
    Custom, // a registered control class, named in className
};

// Style bits that change behaviour the program relies on.
namespace style {
constexpr std::uint32_t Group = 0x0001;     // first control of a radio group
constexpr std::uint32_t ReadOnly = 0x0002;  // edit field the user cannot change
constexpr std::uint32_t Multiline = 0x0004; // edit field with several lines
constexpr std::uint32_t Center = 0x0008;    // centred label text
constexpr std::uint32_t Right = 0x0010;     // right-aligned label text
constexpr std::uint32_t Disabled = 0x0020;  // initially disabled
constexpr std::uint32_t Hidden = 0x0040;    // initially invisible
constexpr std::uint32_t Sort = 0x0080;      // list keeps its items sorted
constexpr std::uint32_t Vertical = 0x0100;  // vertical scroll bar
constexpr std::uint32_t TabStop = 0x0200;
constexpr std::uint32_t NotifyDoubleClick = 0x0400; // list reports double clicks
// A combo box without an edit part: the user can only choose one of its items.
constexpr std::uint32_t DropDownList = 0x0800;
// The control fills the dialog's client area and follows its size.
constexpr std::uint32_t FillClient = 0x1000;
// A button that opens the window's own menu instead of sending a command.
constexpr std::uint32_t WindowMenuButton = 0x2000;
} // namespace style

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::uint32_t style = 0;
    std::string className; // for ControlKind::Custom
};

struct DialogTemplate {
    int number = 0;   // resource number, 0 when the template goes by name
    std::string name; // resource name ("ASKSTRING"), empty when by number
    std::string caption;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::string fontFace = "MS Sans Serif";
    int fontPoints = 8;
    // The window has a minimise box: a tool window that can be shown as its
    // icon.
    bool minimiseBox = false;
    bool sizeable = false; // the user can resize the window (a sizeable frame)
    // The original system draws a dialog's text bold; labels meant to be
    // plain are given a normal-weight copy by the dialog procedure.
    int fontWeight = 700;
    std::vector<ControlTemplate> controls;

    const ControlTemplate* Find(int id) const {
        for (const auto& c : controls)
            if (c.id == id)
                return &c;
        return nullptr;
    }
};

} // namespace quorbit::platform
