/*
 * Holds the main window's menu as constant arrays that nest through spans, and searches them.
 * Submenus are defined before the popups that refer to them, up to the menu bar at the end. Both
 * searches walk the tree depth first, from the bar down through the popups, and hand out pointers
 * into these arrays. Nothing here changes at run time, so the pointers stay valid while the
 * program runs and the flags give only the initial states.
 */
#include "resources/menu.h"

#include <array>

namespace quorbit::resources {
namespace {

using menu_flags::Grayed;

constexpr MenuItem Cmd(const char* text, int command, std::uint8_t flags = 0) {
    return MenuItem{MenuItemKind::Command, text, command, flags, {}};
}
constexpr MenuItem Sep() {
    return MenuItem{MenuItemKind::Separator, "", 0, 0, {}};
}
// The span does not own its items, so `items` must be an array that lives as long as the popup, as
// the namespace-scope arrays below do.
constexpr MenuItem Popup(const char* text, std::span<const MenuItem> items,
                         std::uint8_t flags = 0) {
    return MenuItem{MenuItemKind::Popup, text, 0, flags, items};
}

// The file commands. Export As keeps its DXB entry, which does nothing (the
// program reads DXB drawings but writes none), beside the export of the
// picture as a page or an image.
constexpr std::array kExportAs{Cmd("AutoCAD DXB+DXF", 200), Cmd("PDF, PNG, SVG...", 207)};
// Where the accelerator table has a key for an item, both must carry the same command number:
// Ctrl+O sends 197 there, as Open does here.
constexpr std::array kFile{
    Cmd("&Open\tCtrl+O", 197),
    Cmd("&Add\tCtrl+A", 198),
    Cmd("&Save\tCtrl+S", 33),
    Popup("Export As", kExportAs),
    Cmd("Catalog...", 242),
    Sep(),
    Cmd("&Print", 206),
    Cmd("Pa&ge Setup", 176),
    Sep(),
    Cmd("&User name", 199),
    Sep(),
    Cmd("E&xit \t Alt-X", 125),
};

// The clipboard entries exist but were never finished: grayed, no handler.
constexpr std::array kCopyAs{
    Cmd("Copy as Text\tCtrl+C", 192, Grayed),
    Cmd("Windows Metafile\tCtrl+Ins", 193, Grayed),
    Cmd("Bitmap", 194, Grayed),
};
// Graying the "Copy as.." popup does not mark the items inside it: each has flags of its own, and
// the searches return them without looking at the popup's.
constexpr std::array kEdit{
    // Undo stays grayed until the first undo copy was taken.
    Cmd("Undo\tCtrl+BkSp", 187, Grayed), Sep(),
    Cmd("Cut\tShift+Del", 188, Grayed),  Cmd("Paste\tShift+Ins", 190, Grayed),
    Popup("Copy as..", kCopyAs, Grayed), Sep(),
    Cmd("Clear Screen\t Alt+BkSp", 191),
};

// The run skips 213, which belongs to Ic(H) in the Measure menu. A number used twice would make
// FindMenuCommand return only the first item in menu order.
constexpr std::array kTest{Cmd("1", 210), Cmd("2", 211), Cmd("3", 212), Cmd("4", 214)};
constexpr std::array kVoltageCalibration{
    Cmd("Self Calibration", 208),
    Cmd("&Calibration", 209),
    Popup("Test", kTest),
};
// Nests deepest of the menus: Measure holds Voltage Calibration, which holds Test. The recursion
// in Collect and Find needs no change if a further level is added.
constexpr std::array kMeasure{
    Cmd("V(I)[I-V characteristic]\tF2", 29),
    Cmd("I&c(H)\tF3", 213),
    Cmd("Imax(H)\tF4", 185),
    Cmd("I-V &families\tF5", 186),
    Cmd("Ic(H) with &Reset", 151, Grayed),
    Sep(),
    Cmd("Ic(T) \tF8", 152),
    Cmd("&V(T)", 153),
    Sep(),
    Cmd("&Digital WaveForms\tF7", 154),
    Sep(),
    Popup("&Voltage Calibration", kVoltageCalibration),
};

// The two derivative items here (145 and 183) are separate commands from the derivative windows in
// the Tools menu (180 and 181), despite the similar texts.
constexpr std::array kMath{
    Cmd("&Filter", 100),
    Cmd("&Smooth", 101),
    Cmd("Skip Extra Points", 184),
    Sep(),
    Cmd("S&hift", 216),
    Cmd("S&cale", 217),
    Sep(),
    Cmd("Resistance && Ic", 110),
    Cmd("&Analysis...", 240),
    Sep(),
    Cmd("(Y-Ymin) / Ymin", 204),
    Cmd("(Y-Ymin) / Ymax", 205),
    Cmd("Si&gma", 120, Grayed),
    Sep(),
    Cmd("X <--> Y", 144),
    Cmd("First pt <--> Last pt", 156),
    Sep(),
    Cmd("Derivative dY/dX (X)", 145),
    Cmd("Derivative dY/dX (Y)", 183),
    Cmd("Relative to Curve", 158),
};

// The command is 1000 plus the number shown, so "1&2" sends 1012. From 10 on, the mnemonic is the
// second digit.
constexpr std::array kProgramWaveForm{
    Cmd("&0", 1000),  Cmd("&1", 1001),  Cmd("&2", 1002),  Cmd("&3", 1003),
    Cmd("&4", 1004),  Cmd("&5", 1005),  Cmd("&6", 1006),  Cmd("&7", 1007),
    Cmd("&8", 1008),  Cmd("&9", 1009),  Cmd("1&0", 1010), Cmd("1&1", 1011),
    Cmd("1&2", 1012), Cmd("1&3", 1013), Cmd("1&4", 1014), Cmd("1&5", 1015),
};
// The fifth popup: the tool windows, whose items carry a check mark while
// their window is open.
constexpr std::array kTools{
    Popup("Program WaveForm", kProgramWaveForm),
    Sep(),
    Cmd("&Cursors\tCtrl+R", 132),
    Cmd("&Temperature\tCtrl+T", 134),
    Cmd("&Picture Info\tCtrl+P", 135),
    Sep(),
    Cmd("Derivative Window dY/dX (X)", 180),
    Cmd("Derivative Window dY/dX (Y)", 181),
    Cmd("Map", 241),
    Sep(),
    Cmd("Curve &Management\tCtrl+M", 159),
};

// "Voltage Calibration" here is command 215, while the Measure menu has a popup with the same
// words. Tell items apart by number, not by text.
constexpr std::array kOptions{
    Cmd("&Math", 139),
    Cmd("&Averaging", 146),
    Cmd("Delay", 172),
    Cmd("&Data File Saving", 142),
    Sep(),
    Cmd("&Virtual Voltages\tCtrl+V", 147),
    Cmd("&Virtual Currents\tCtrl+I", 148),
    Sep(),
    Cmd("&Ic<H> Setup", 149),
    Cmd("&TermoMeter Setup", 166),
    Cmd("V(T) Setup", 219),
    Cmd("&WaveForms Setup", 169),
    Cmd("Voltage Calibration", 215),
    Sep(),
    Cmd("Axes", 171),
    Cmd("C&urve Styles", 230),
    Cmd("&Other Options", 163),
    Sep(),
    Cmd("Load Window Position", 218),
    Cmd("&Save Window Position", 140),
    Sep(),
    Cmd("&Load Options", 201),
    Cmd("&Save Options..", 202),
    Cmd("Save Options As..", 203),
};

constexpr std::array kHelp{
    Cmd("Content\tF1", 195),
    Cmd("Search\tCtrl+F1", 196),
    Sep(),
    Cmd("&About", 2),
};

// The order is that of the bar, left to right, and also decides the order in which the searches
// meet the items: Open (197) comes first and About (2) last.
constexpr std::array kMenuBar{
    Popup("&File", kFile), Popup("&Edit", kEdit),   Popup("&Measure", kMeasure),
    Popup("M&ath", kMath), Popup("&Tools", kTools), Popup("&Options", kOptions),
    Popup("&Help", kHelp),
};

// Appends to `out` without clearing it, which lets the recursion share one list. A popup's
// commands land where the popup stands: File gives 197, 198, 33, then 200 and 207 from Export As,
// then 242. The loop must take items by reference, since their addresses are kept.
void Collect(std::span<const MenuItem> items, std::vector<const MenuItem*>& out) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItemKind::Command)
            out.push_back(&item);
        else if (item.kind == MenuItemKind::Popup)
            Collect(item.items, out);
    }
}

// The kind is tested along with the number because separators and popups hold command 0; a search
// for 0 therefore gives null instead of a separator.
const MenuItem* Find(std::span<const MenuItem> items, int command) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItemKind::Command && item.command == command)
            return &item;
        if (item.kind == MenuItemKind::Popup)
            if (const MenuItem* found = Find(item.items, command))
                return found;
    }
    return nullptr;
}

} // namespace

std::span<const MenuItem> KynMenu() {
    return kMenuBar;
}

// Builds a new list on each call, but the items it points to are the shared constant ones.
std::vector<const MenuItem*> MenuCommandItems() {
    std::vector<const MenuItem*> out;
    Collect(kMenuBar, out);
    return out;
}

const MenuItem* FindMenuCommand(int command) {
    return Find(kMenuBar, command);
}

} // namespace quorbit::resources
