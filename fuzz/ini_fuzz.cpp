// Arbitrary bytes as a settings file: every reader must stay inside its
// buffers, and a write followed by a read must give back what was written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

#include "fuzz_files.h"
#include "platform/fixed_text.h"
#include "platform/null_host.h"
#include "settings/curve_styles.h"
#include "settings/ini_file.h"
#include "settings/setting_table.h"
#include "settings/settings_file.h"
#include "settings/window_position.h"
#include "shell/ui.h"

namespace {

using namespace quorbit;

// A window system that answers every question with "nothing".

using fuzzing::Check;

void FuzzInMemory(std::string_view text) {
    // Names taken from the input let the fuzzer find sections and keys.
    const std::string_view section = text.substr(0, std::min<std::size_t>(text.size(), 6));
    const std::string_view key = text.size() > 6 ? text.substr(6, 6) : std::string_view();
    (void)FindProfileValue(text, section, key);
    (void)UpdateProfileText(text, section, key, "x");

    if (const auto v = FindProfileValue(text, "Graphics", "CurveColor[0]"))
        (void)ParseCurveStyle(*v, 0);
    if (const auto v = FindProfileValue(text, "S", "k"))
        (void)ProfileIntFromText(*v, -1);

    // Whatever the file held, the key reads back as written.
    const std::string updated = UpdateProfileText(text, "Setup", "GridX", "12345");
    const auto back = FindProfileValue(updated, "setup", "gridx");
    Check(back.has_value() && *back == "12345");
    // Only the one key changed: everything before the first difference and
    // after it is the old text.
    std::size_t head = 0;
    while (head < text.size() && head < updated.size() && text[head] == updated[head])
        ++head;
    std::size_t tail = 0;
    while (tail < text.size() - head && tail < updated.size() - head &&
           text[text.size() - 1 - tail] == updated[updated.size() - 1 - tail])
        ++tail;
    Check(updated.size() - head - tail <= std::strlen("\r\n[Setup]\r\nGridX=12345\r\n"));
}

void FuzzFile(std::string_view text) {
    static const std::string path = fuzzing::ScratchFile("kyn.ini");
    fuzzing::WriteFile(path, text);
    fuzzing::SkipFlushes();

    // The single reads, each on the file itself.
    char small[8];
    ReadProfileString("S", "k", "default text", small, sizeof small, path);
    Check(std::strlen(small) < sizeof small);
    (void)ReadIntSetting("Setup", "GridX", 10, path);

    // The loaders and a saver as the load-all and save-all lists run them:
    // in one session that reads the file once and replaces it once.
    ProfileSession session(path);
    (void)ReadRealSetting("S", "k", 1.5, path);
    (void)ReadLongSetting("S", "k", 7, path);
    CurveStyleTable styles;
    std::int16_t penWidth = 1;
    LoadCurveStyles(styles, penWidth, path);
    (void)LoadWindowPosition(platform::Rect{0, 0, 1024, 768}, path);

    platform::NullHost host;
    Ui ui(host);
    struct {
        std::int16_t tick = -5;
        std::uint16_t grid = 10;
        float real = 1.5f;
        FixedText<8> text{std::string_view("abc")};
        std::uint16_t check = 1;
        std::uint16_t radio = 2;
    } live;
    SettingTable table;
    table.rows.push_back(SignedIntRow(1, live.tick, "S", "k"));
    table.rows.push_back(UnsignedIntRow(2, live.grid, "Setup", "GridX"));
    table.rows.push_back(RealRow(3, live.real, "S", "r"));
    table.rows.push_back(TextRow(4, live.text, "S", "k", 8));
    table.rows.push_back(CheckBoxRow(5, live.check, "S", "c"));
    table.rows.push_back(RadioGroupRow(6, live.radio, "S", "k"));
    LoadTable(ui, table, path);
    Check(live.text.size() < 8);
    SaveTable(ui, table, path);
    session.Commit();
    for (const auto& row : table.rows)
        Check(!row.workingText);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Settings files are small; a larger input finds nothing new.
    if (size > (std::size_t{1} << 16))
        return -1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzInMemory(text);
    FuzzFile(text);
    return 0;
}
