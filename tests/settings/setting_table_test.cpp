/*
 * Checks how a setting table moves values between live variables, working copies and the settings
 * file. A snapshot copies live values into the working cells and a write sends those to the file;
 * a read fills the cells from the file and an apply copies them to the live variables. SaveTable
 * and LoadTable run whole passes in one call, while other tests take the steps singly. Numbers sit
 * in the row itself, but each text row needs a working buffer that exists only during an
 * operation, so many tests end by checking that none is left.
 */
#include "settings/setting_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "fakes/fake_host.h"
#include "temp_dir.h"

namespace quorbit {
namespace {

using fakes::FakeHost;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Live settings of the kind the option dialogs keep.
struct Live {
    std::int16_t tick = -50;
    // 40000 does not fit a signed 16-bit number, so a row that handled it as signed would show it
    // as -25536.
    std::uint16_t gridX = 40000;
    float frequency = 8.795e9f;
    FixedText<32> font{std::string_view("MS Sans Serif")};
    std::uint16_t swap = 1;
    std::uint16_t delimiter = 2;
};

// The rows are bound to the members of live, so live has to outlive the table. Tests pick rows by
// position, such as rows[1] for GridX and rows[3] for the font, so new rows belong at the end.
SettingTable MakeTable(Live& live) {
    SettingTable t;
    t.rows.push_back(SignedIntRow(1169, live.tick, "Setup", "BigTickSize", -100, 100));
    // Without limits, so every value shows how its type reads it; limits
    // have their own test.
    t.rows.push_back(UnsignedIntRow(1165, live.gridX, "Setup", "GridX"));
    t.rows.push_back(RealRow(1215, live.frequency, "Voltage Standard", "Frequency"));
    // The 32 is the size of the working buffer including its terminating NUL, which leaves 31
    // characters for the text.
    t.rows.push_back(TextRow(1172, live.font, "Setup", "AxesCaptionFontName", 32));
    t.rows.push_back(CheckBoxRow(1196, live.swap, "Setup", "SwapXY_Axes"));
    t.rows.push_back(RadioGroupRow(1228, live.delimiter, "DataFile", "DelimitterID"));
    return t;
}

// Serves as the leak check: once a save, load, apply or release is complete, no row may still hold
// a text buffer.
bool AnyWorkingText(const SettingTable& t) {
    for (const auto& row : t.rows)
        if (row.workingText)
            return true;
    return false;
}

// The table is built from live and must therefore be declared after it, just as ui comes after
// host and path after dir.
class SettingTableTest : public ::testing::Test {
protected:
    FakeHost host;
    Ui ui{host};
    TempDir dir;
    std::string path = dir.File("kyn.ini");
    Live live;
    SettingTable table = MakeTable(live);

    // The internal-error reports shown so far.
    std::vector<std::string> Reports() const {
        std::vector<std::string> out;
        // Checks the title of each message on the way, so a test that compares only the texts
        // still notices a report shown under another heading.
        for (const auto& m : host.messages) {
            EXPECT_EQ(m.title, "Quorbit Error!");
            out.push_back(m.text);
        }
        return out;
    }
};

// The line number in the report is the only part that differs between the places that can cut a
// text. Comparing the whole message thus also shows which step did it.
std::string CutReport(int line) {
    return "String internal error\n File: setupdlg     Line: " + std::to_string(line) +
           "\nContact Tolvan\nYou would better close Quorbit and start it again";
}

// Compares the file byte for byte, including the line ends. The font and SwapXY_Axes rows come
// after the Frequency row in the table, yet they land in the existing [Setup] section instead of
// opening a second one.
TEST_F(SettingTableTest, SaveWritesEveryTypeInItsFormat) {
    SaveTable(ui, table, path);
    EXPECT_EQ(ReadBytes(path), "[Setup]\r\n"
                               "BigTickSize=-50\r\n"
                               "GridX=40000\r\n"
                               "AxesCaptionFontName=MS Sans Serif\r\n"
                               "SwapXY_Axes=1\r\n"
                               "[Voltage Standard]\r\n"
                               "Frequency=8.795E+09\r\n"
                               "[DataFile]\r\n"
                               "DelimitterID=2\r\n");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SettingTableTest, SaveThenLoadRestoresEveryType) {
    SaveTable(ui, table, path);
    // A plain copy, which the table knows nothing about. The live values are then all changed, so
    // equality at the end can come only from the file.
    const Live saved = live;
    live.tick = 3;
    live.gridX = 7;
    live.frequency = 0.25f;
    live.font.Assign("Arial");
    live.swap = 0;
    live.delimiter = 0;
    LoadTable(ui, table, path);
    EXPECT_EQ(live.tick, saved.tick);
    EXPECT_EQ(live.gridX, saved.gridX);
    EXPECT_EQ(live.frequency, saved.frequency);
    EXPECT_EQ(live.font.view(), saved.font.view());
    EXPECT_EQ(live.swap, saved.swap);
    EXPECT_EQ(live.delimiter, saved.delimiter);
    EXPECT_FALSE(AnyWorkingText(table));
}

TEST_F(SettingTableTest, RealsSurviveTheRoundTripAsFloats) {
    const float values[] = {0.2f, 0.004f, 0.985f, -1.5e-7f, 123456.0f, 1e10f};
    for (float v : values) {
        SCOPED_TRACE(v);
        live.frequency = v;
        SaveTable(ui, table, path);
        // Set to a value that is not in the list, so a load that did nothing would fail the
        // comparison.
        live.frequency = 0;
        LoadTable(ui, table, path);
        // "%-G" keeps six digits, which is what a float holds.
        EXPECT_NEAR(live.frequency, v, std::fabs(v) * 1e-6f);
    }
}

// A number outside its row's limits, read from a file, is refused like a
// missing key and noted for the report after loading; a missing key or one
// that holds the value in force is not noted.
TEST_F(SettingTableTest, NumbersOutsideTheirLimitsKeepTheValueInForce) {
    std::int16_t tick = -50;
    std::uint16_t grid = 5;
    float size = 10.0f;
    std::uint16_t unlimited = 3;
    SettingTable t;
    t.rows.push_back(SignedIntRow(1, tick, "Setup", "BigTickSize", -100, 100));
    t.rows.push_back(UnsignedIntRow(2, grid, "Setup", "GridX", 2, 1000));
    t.rows.push_back(RealRow(3, size, "Setup", "AxesCaptionFontSize", 1.0f, 200.0f));
    t.rows.push_back(UnsignedIntRow(4, unlimited, "Setup", "Other"));
    // Holds the file text, the three limited values expected after loading it, and the keys
    // expected to be noted, in row order.
    struct Case {
        const char* file;
        std::int16_t tick;
        std::uint16_t grid;
        float size;
        std::vector<std::string> noted;
    };
    // The first file breaks a limit in three rows: -101 is below -100, 0 is below 2, and 100000 is
    // above 200. The second has 100 and 2 exactly on their limits, which are accepted, and a nan,
    // which is refused. In the third, two limited keys are missing, which keeps their values
    // without a note.
    const Case cases[] = {
        {"[Setup]\r\nBigTickSize=-101\r\nGridX=0\r\nAxesCaptionFontSize=100000\r\nOther=9\r\n",
         -50,
         5,
         10.0f,
         {"[Setup] BigTickSize", "[Setup] GridX", "[Setup] AxesCaptionFontSize"}},
        {"[Setup]\r\nBigTickSize=100\r\nGridX=2\r\nAxesCaptionFontSize=nan\r\n",
         100,
         2,
         10.0f,
         {"[Setup] AxesCaptionFontSize"}},
        {"[Setup]\r\nGridX=1000\r\n", -50, 1000, 10.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        tick = -50;
        grid = 5;
        size = 10.0f;
        WriteBytes(path, c.file);
        // This object has to exist before LoadTable runs, because it collects the refused keys
        // although it is never passed in. A new one for each case keeps the notes of different
        // files apart.
        OutOfRangeSettings noted;
        LoadTable(ui, t, path);
        EXPECT_EQ(tick, c.tick);
        EXPECT_EQ(grid, c.grid);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(noted.keys, c.noted);
    }
    // Comes from the first file, as the later ones have no such key. The row was made without
    // limits, so 9 is simply taken.
    EXPECT_EQ(unlimited, 9);
}

TEST_F(SettingTableTest, MissingKeysKeepTheLiveValues) {
    WriteBytes(path, "[Setup]\r\nGridX=12\r\n[Voltage Standard]\r\nFrequency=?5\r\n");
    const Live before = live;
    LoadTable(ui, table, path);
    EXPECT_EQ(live.gridX, 12);
    EXPECT_EQ(live.tick, before.tick);
    EXPECT_EQ(live.frequency, before.frequency); // "?" counts as missing
    EXPECT_EQ(live.font.view(), before.font.view());
    EXPECT_EQ(live.swap, before.swap);
    EXPECT_EQ(live.delimiter, before.delimiter);

    // No file at all: everything stays.
    LoadTable(ui, table, dir.File("none.ini"));
    // Still the 12 from the first load: a missing file leaves the value in force and does not
    // bring back the one from the start.
    EXPECT_EQ(live.gridX, 12);
    EXPECT_EQ(live.font.view(), before.font.view());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SettingTableTest, RowsWithoutAKeyStayOutOfTheFile) {
    // A dialog-only row (a status line) must neither write an empty key nor
    // pick up one that a hand-edited file happens to hold.
    std::int16_t status = -13;
    FixedText<16> note{std::string_view("live")};
    SettingTable t;
    // The first row has neither section nor key, the second a section but no key. Both must be
    // recognised by the empty key alone.
    t.rows.push_back(SignedIntRow(1233, status, "", "", 0, 0));
    t.rows.push_back(TextRow(1234, note, "Math", "", 16));
    t.rows.push_back(UnsignedIntRow(1165, live.gridX, "Setup", "GridX", 2, 1000));
    SaveTable(ui, t, path);
    // GridX is written as 40000 although its row allows at most 1000. Saving does not apply the
    // limits; loading and the dialogs do.
    EXPECT_EQ(ReadBytes(path), "[Setup]\r\nGridX=40000\r\n");
    EXPECT_FALSE(AnyWorkingText(t));

    // These lines would match a lookup with an empty section or key name, so the values stay only
    // if such rows are never looked up.
    WriteBytes(path, "[]\r\n=7\r\n[Math]\r\n=file\r\n");
    status = 5;
    LoadTable(ui, t, path);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(note.view(), "live");
    EXPECT_FALSE(AnyWorkingText(t));
}

// Shows how loosely written values are taken. GridX=-1 wraps to 65535 in an unsigned 16-bit
// variable, 5abc is read up to the first character that is no part of a number, and the font loses
// the blanks and quotes around it.
TEST_F(SettingTableTest, ReadsValuesAsTheirTypesTakeThem) {
    WriteBytes(path, "[Setup]\r\nBigTickSize=65486\r\nGridX=-1\r\nSwapXY_Axes=0\r\n"
                     "AxesCaptionFontName=  \"Courier New\"  \r\n"
                     "[Voltage Standard]\r\nFrequency=5abc\r\n[DataFile]\r\nDelimitterID=\r\n");
    LoadTable(ui, table, path);
    EXPECT_EQ(live.tick, -50);
    EXPECT_EQ(live.gridX, 65535);
    EXPECT_EQ(live.swap, 0);
    EXPECT_EQ(live.font.view(), "Courier New");
    EXPECT_EQ(live.frequency, 5.0f);
    EXPECT_EQ(live.delimiter, 2); // empty value: the integer read's default
}

// Reading touches only the working side: the number goes into the row's cell and the text into its
// buffer. Releasing the buffers without an apply drops what was read, which leaves the live
// settings as they were.
TEST_F(SettingTableTest, ReadFileLeavesTheLiveValuesUntilApplied) {
    WriteBytes(path, "[Setup]\r\nGridX=12\r\nAxesCaptionFontName=Arial\r\n");
    TableReadFile(table, path);
    EXPECT_EQ(live.gridX, 40000);
    EXPECT_EQ(live.font.view(), "MS Sans Serif");
    EXPECT_EQ(CellUnsigned(table.rows[1].working), 12);
    EXPECT_EQ(WorkingTextView(table.rows[3]), "Arial");
    TableReleaseBuffers(table);
    EXPECT_FALSE(AnyWorkingText(table));
}

// The largest float is about 3.4e38, so -1e39 cannot be held. The Frequency row has no limits
// here, so the infinity is not refused.
TEST_F(SettingTableTest, ARealBeyondTheFloatRangeReadsAsInfinity) {
    WriteBytes(path, "[Voltage Standard]\r\nFrequency=-1e39\r\n");
    LoadTable(ui, table, path);
    EXPECT_EQ(live.frequency, -std::numeric_limits<float>::infinity());
}

// The 32-byte buffer keeps 31 of the 40 characters. No report appears, unlike for a live text that
// is too long, because a file can hold anything and is no internal error.
TEST_F(SettingTableTest, AFileTextLongerThanTheRowIsCutSilently) {
    WriteBytes(path, "[Setup]\r\nAxesCaptionFontName=" + std::string(40, 'f') + "\r\n");
    LoadTable(ui, table, path);
    EXPECT_EQ(live.font.view(), std::string(31, 'f'));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SettingTableTest, ALiveTextTooLongForItsRowIsReportedAndCut) {
    FixedText<64> longText{std::string_view(std::string(40, 'x'))};
    // Puts a variable for up to 63 characters behind a row with a 32-byte buffer. The 40
    // characters are cut to 31 during the snapshot, which makes the one expected report.
    table.rows[3] = TextRow(1172, longText, "Setup", "AxesCaptionFontName", 32);
    SaveTable(ui, table, path);
    EXPECT_EQ(Reports(), std::vector<std::string>{CutReport(SetupdlgSnapshotText)});
    EXPECT_NE(ReadBytes(path).find("AxesCaptionFontName=" + std::string(31, 'x') + "\r\n"),
              std::string::npos);
    EXPECT_EQ(longText.view(), std::string(40, 'x')); // the snapshot does not touch it
    EXPECT_FALSE(AnyWorkingText(table));

    // A text of exactly 31 characters fits.
    host.messages.clear();
    longText.Assign(std::string(31, 'y'));
    SaveTable(ui, table, path);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SettingTableTest, AWorkingTextThatFillsItsBufferIsReportedOnApply) {
    SettingField& row = table.rows[3];
    ASSERT_TRUE(CreateWorkingText(row));
    // Fills all 32 bytes, the last one included. Apply has to stop at the end of the buffer by
    // itself, report the missing end, and hand over 31 characters.
    std::memset(row.workingText.get(), 'w', row.BufferSize()); // no terminating NUL
    TableApply(ui, table);
    EXPECT_EQ(Reports(), std::vector<std::string>{CutReport(SetupdlgApplyText)});
    EXPECT_EQ(live.font.view(), std::string(31, 'w'));
    EXPECT_FALSE(row.workingText);
}

TEST_F(SettingTableTest, AWorkingTextLongerThanItsVariableIsReportedOnApply) {
    // The opposite mismatch: Helvetica fits the 32-byte working buffer but not this variable,
    // which holds 7 characters and the NUL. Apply reports it under a different line number and
    // stores Helveti.
    FixedText<8> small{std::string_view("abc")};
    table.rows[3] = TextRow(1172, small, "Setup", "AxesCaptionFontName", 32);
    WriteBytes(path, "[Setup]\r\nAxesCaptionFontName=Helvetica\r\n");
    LoadTable(ui, table, path);
    EXPECT_EQ(Reports(), std::vector<std::string>{CutReport(SetupdlgApplyTarget)});
    EXPECT_EQ(small.view(), "Helveti");
}

// A snapshot or a read creates the text buffers; an apply, a write or a release frees them. A text
// can therefore be applied or written only once for each snapshot or read, and a caller that needs
// both has to fill the buffers again.
TEST_F(SettingTableTest, WorkingBuffersExistOnlyBetweenTheirOperations) {
    TableSnapshot(ui, table);
    ASSERT_TRUE(table.rows[3].workingText);
    EXPECT_EQ(WorkingTextView(table.rows[3]), "MS Sans Serif");
    TableApply(ui, table);
    EXPECT_FALSE(AnyWorkingText(table));

    TableSnapshot(ui, table);
    TableWriteFile(table, path);
    EXPECT_FALSE(AnyWorkingText(table));

    TableSnapshot(ui, table);
    TableReleaseBuffers(table);
    EXPECT_FALSE(AnyWorkingText(table));

    TableReadFile(table, path);
    ASSERT_TRUE(table.rows[3].workingText);
    TableApply(ui, table);
    EXPECT_FALSE(AnyWorkingText(table));

    // Taking a snapshot twice replaces the buffer instead of keeping two.
    TableSnapshot(ui, table);
    TableSnapshot(ui, table);
    TableReleaseBuffers(table);
    EXPECT_FALSE(AnyWorkingText(table));
}

TEST_F(SettingTableTest, WorkingTextIsCutToTheBuffer) {
    SettingField& row = table.rows[3];
    EXPECT_FALSE(SetWorkingText(row, "x")); // no buffer yet
    ASSERT_TRUE(CreateWorkingText(row));
    EXPECT_EQ(WorkingTextView(row), "");
    EXPECT_TRUE(SetWorkingText(row, std::string(31, 'a')));
    // False means either that there is no buffer or that the text was cut. In the second case the
    // first 31 characters are stored all the same, as the next check shows.
    EXPECT_FALSE(SetWorkingText(row, std::string(32, 'b')));
    EXPECT_EQ(WorkingTextView(row), std::string(31, 'b'));
    ReleaseWorkingText(row);
    // Asking for the text of a row without a buffer gives an empty view, so callers need not test
    // for the buffer first.
    EXPECT_EQ(WorkingTextView(row), "");
}

TEST_F(SettingTableTest, TextWithoutAWorkingBufferIsNeitherWrittenNorApplied) {
    TableWriteFile(table, path); // no snapshot: numbers write their cells, texts nothing
    EXPECT_EQ(ReadBytes(path).find("AxesCaptionFontName"), std::string::npos);
    // Apply skips the text row when it has no buffer. Treating the missing buffer as an empty text
    // would wipe the font name.
    TableApply(ui, table);
    EXPECT_EQ(live.font.view(), "MS Sans Serif");
}

TEST_F(SettingTableTest, RowsWhoseTargetDoesNotFitTheirTypeArePassedOver) {
    std::int16_t wrong = 5;
    SettingTable t;
    SettingField real = SignedIntRow(1, wrong, "S", "a");
    // Changing the type after the row is built makes it disagree with its 16-bit target. Storing a
    // float or a text through such a target would write past the variable, so the row has to be
    // skipped.
    real.type = SettingType::Real;
    t.rows.push_back(std::move(real));
    SettingField text = SignedIntRow(2, wrong, "S", "b");
    text.type = SettingType::Text;
    t.rows.push_back(std::move(text));
    // This row has the right type but a default-made target with no variable behind it.
    t.rows.push_back(TextRow(3, TextTarget(), "S", "c", 16));
    WriteBytes(path, "[S]\r\na=1.5\r\nb=x\r\nc=y\r\n");
    LoadTable(ui, t, path);
    SaveTable(ui, t, path);
    EXPECT_EQ(wrong, 5);
    // The save after the load must skip the same rows, so the file keeps every byte it had.
    EXPECT_EQ(ReadBytes(path), "[S]\r\na=1.5\r\nb=x\r\nc=y\r\n");
    EXPECT_FALSE(AnyWorkingText(t));
}

TEST_F(SettingTableTest, RowsCarryTheirTypeCodeFormatAndLimits) {
    struct Case {
        SettingType type;
        std::uint16_t code;
        const char* format;
    };
    // Listed in the order of the rows in MakeTable, because the loop compares them by position.
    // The codes have gaps, so inserting a type into the enumeration must not renumber the others.
    const Case cases[] = {
        {SettingType::SignedInt, 1, "%d"}, {SettingType::UnsignedInt, 2, "%u"},
        {SettingType::Real, 5, "%-G"},     {SettingType::Text, 7, "%s"},
        {SettingType::CheckBox, 8, "%u"},  {SettingType::RadioGroup, 9, "%u"},
    };
    // Stops the test if the count is off, since the loop and the checks after it index the rows
    // directly.
    ASSERT_EQ(table.RowCount(), 6);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(table.rows[i].type, cases[i].type);
        EXPECT_EQ(static_cast<std::uint16_t>(table.rows[i].type), cases[i].code);
        EXPECT_EQ(table.rows[i].format, cases[i].format);
    }
    EXPECT_EQ(CellSigned(table.rows[0].low), -100);
    EXPECT_EQ(CellSigned(table.rows[0].high), 100);
    // Limits are kept in cells of the row's own number type, so each has to be read with the
    // matching accessor: signed, unsigned or real.
    const SettingField limited = UnsignedIntRow(1165, live.gridX, "Setup", "GridX", 2, 1000);
    EXPECT_EQ(CellUnsigned(limited.high), 1000);
    const SettingField real = RealRow(1215, live.frequency, "V", "F", 1e-10f, 1e10f);
    EXPECT_EQ(CellReal(real.low), 1e-10f);
    EXPECT_EQ(CellUnsigned(table.rows[1].high), 0); // no limit
    EXPECT_EQ(table.rows[3].BufferSize(), 32u);
    EXPECT_EQ(CellUnsigned(table.rows[4].low), 0);
}

} // namespace
} // namespace quorbit
