// The program dialog "Waveform no. %d" and the general setup over the fake
// window system: what OK stores, what Save writes, what Load shows, and the
// fields they refuse.
#include "waveform/waveform_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_host.h"
#include "settings/settings_file.h"
#include "settings/temp_dir.h"

namespace quorbit::waveform {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using platform::BeepKind;

class WaveformDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ui.mainWindow = host.NewWindow({0, 0, 800, 600});
        WaveformProfile& p = state.profiles[4];
        p.sequence.Assign("01/");
        p.zeroValue = -0.5f;
        p.oneValue = 2.5f;
        p.stretch = 1.5f;
        p.prolong = 1;
    }
    int RunProgram(int n, FakeHost::DialogScript script) {
        host.dialogScripts.push_back(std::move(script));
        return RunWaveformProgramDialog(ui, state, n, ui.mainWindow, path);
    }
    int RunGeneral(FakeHost::DialogScript script) {
        host.dialogScripts.push_back(std::move(script));
        return RunWaveformGeneralDialog(ui, state, ui.mainWindow, path);
    }
    // The field was refused: error beep, focus on it, the dialog still open.
    void ExpectFlagged(const FakeDialog& d, int control) {
        EXPECT_FALSE(d.Ended());
        EXPECT_EQ(d.FocusedControl(), control);
        ASSERT_FALSE(host.beeps.empty());
        EXPECT_EQ(host.beeps.back(), BeepKind::Error);
    }

    FakeHost host;
    Ui ui{host};
    WaveformState state;
    quorbit::testing::TempDir dir;
    std::string path = dir.File("kyn.ini");
};

TEST_F(WaveformDialogs, ProgramDialogShowsTheProgramAndOkStoresTheEdit) {
    const int result = RunProgram(4, [](FakeDialog& d) {
        EXPECT_EQ(d.Caption(), "Waveform no. 4");
        EXPECT_EQ(d.Text(ctl::Sequence), "01/");
        EXPECT_EQ(d.Text(ctl::ZeroValue), "-0.5");
        EXPECT_EQ(d.Text(ctl::OneValue), "2.5");
        EXPECT_EQ(d.Text(ctl::Stretch), "1.5");
        EXPECT_EQ(d.CheckState(ctl::ProlongPeriodic), 1);
        EXPECT_EQ(d.CheckState(ctl::ProlongZeros), 0);
        EXPECT_FALSE(d.IsEnabled(ctl::Randomize));
        EXPECT_EQ(d.TextLimit(ctl::Sequence), 64);
        d.Type(ctl::Sequence, "T|_-\\");
        d.Type(ctl::ZeroValue, "0.25");
        d.Type(ctl::Stretch, "2");
        d.Click(ctl::ProlongZeros);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(result, 1);
    const WaveformProfile& p = state.profiles[4];
    EXPECT_EQ(p.sequence, "T|_-\\");
    EXPECT_EQ(p.zeroValue, 0.25f);
    EXPECT_EQ(p.oneValue, 2.5f);
    EXPECT_EQ(p.stretch, 2.0f);
    EXPECT_EQ(p.prolong, 0);
}

TEST_F(WaveformDialogs, CaptionNumberIsClampedTo15) {
    RunProgram(23, [](FakeDialog& d) { EXPECT_EQ(d.Caption(), "Waveform no. 15"); });
}

struct BadField {
    const char* what;
    int control;
    const char* text;
};

TEST_F(WaveformDialogs, ProgramDialogRefusesBadFieldsOnOkAndSave) {
    const BadField cases[] = {
        {"a character outside the alphabet", ctl::Sequence, "01x"},
        {"a lower-case t", ctl::Sequence, "t"},
        {"\"0\" value not a number", ctl::ZeroValue, "abc"},
        {"\"1\" value empty", ctl::OneValue, ""},
        {"stretch not a number", ctl::Stretch, "-"},
        // 0.05 x 16 samples per unit leaves a character no sample.
        {"stretch too small for one sample", ctl::Stretch, "0.05"},
        {"stretch zero", ctl::Stretch, "0"},
        {"stretch negative", ctl::Stretch, "-1"},
    };
    for (const BadField& c : cases) {
        for (int button : {platform::IdOk, ctl::Save}) {
            SCOPED_TRACE(c.what);
            const int result = RunProgram(4, [&](FakeDialog& d) {
                d.Type(c.control, c.text);
                d.Click(button);
                ExpectFlagged(d, c.control);
                d.Click(platform::IdCancel);
            });
            EXPECT_EQ(result, 0);
            EXPECT_EQ(state.profiles[4].sequence, "01/");
            EXPECT_FALSE(quorbit::testing::FileExists(path)) << "nothing written";
        }
    }
}

TEST_F(WaveformDialogs, ASequenceOfSixtyFourCharactersIsCutAndReported) {
    const std::string typed(64, '1');
    EXPECT_EQ(RunProgram(4,
                         [&](FakeDialog& d) {
                             d.Type(ctl::Sequence, typed);
                             d.Click(platform::IdOk);
                         }),
              1);
    EXPECT_EQ(state.profiles[4].sequence, std::string(63, '1'));
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().title, "Quorbit Error!");
    EXPECT_NE(host.messages.back().text.find("waveform"), std::string::npos);
}

TEST_F(WaveformDialogs, SmallestStretchWithOneSampleIsAccepted) {
    state.general.SamplesPerLogUnit = 16;
    EXPECT_EQ(RunProgram(4,
                         [](FakeDialog& d) {
                             d.Type(ctl::Stretch, "0.0625");
                             d.Click(platform::IdOk);
                         }),
              1);
    EXPECT_EQ(state.profiles[4].stretch, 0.0625f);
}

TEST_F(WaveformDialogs, SaveWritesTheFieldsWithoutStoringAndLoadShowsTheFile) {
    const int result = RunProgram(4, [&](FakeDialog& d) {
        d.Type(ctl::Sequence, "1T");
        d.Type(ctl::OneValue, "3");
        d.Click(ctl::ProlongZeros);
        d.Click(ctl::Save);
        EXPECT_FALSE(d.Ended());
        d.Type(ctl::Sequence, "0000");
        d.Type(ctl::Stretch, "7");
        d.Click(ctl::Load);
        EXPECT_EQ(d.Text(ctl::Sequence), "1T");
        EXPECT_EQ(d.Text(ctl::OneValue), "3");
        EXPECT_EQ(d.Text(ctl::Stretch), "1.5");
        EXPECT_EQ(d.CheckState(ctl::ProlongZeros), 1);
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state.profiles[4].sequence, "01/") << "Save does not store";
    EXPECT_EQ(state.profiles[4].oneValue, 2.5f);
    char text[32];
    ReadStringSetting("WaveForms", "Seq4", "", text, sizeof text, path);
    EXPECT_STREQ(text, "1T");
    ReadStringSetting("WaveForms", "1-Value4", "", text, sizeof text, path);
    EXPECT_STREQ(text, "3.000000");
    EXPECT_EQ(ReadIntSetting("WaveForms", "Prolong4", 9, path), 0);
}

TEST_F(WaveformDialogs, LoadWithoutKeysShowsTheProgramDefaults) {
    RunProgram(4, [](FakeDialog& d) {
        d.Click(ctl::Load);
        EXPECT_EQ(d.Text(ctl::Sequence), "");
        EXPECT_EQ(d.Text(ctl::ZeroValue), "0");
        EXPECT_EQ(d.Text(ctl::OneValue), "1");
        EXPECT_EQ(d.Text(ctl::Stretch), "1");
        EXPECT_EQ(d.CheckState(ctl::ProlongZeros), 1);
    });
}

TEST_F(WaveformDialogs, GeneralSetupStoresChecksAndUsesTheFile) {
    state.general = {32, 2, 12.5f};
    const int result = RunGeneral([&](FakeDialog& d) {
        EXPECT_EQ(d.Caption(), "WaveForms Genaral Setup");
        EXPECT_EQ(d.Text(ctl::SamplesPerLogUnit), "32");
        EXPECT_EQ(d.Text(ctl::NumberOfCycles), "2");
        EXPECT_EQ(d.Text(ctl::Frequency), "12.5");
        const BadField bad[] = {{"no sample", ctl::SamplesPerLogUnit, "0"},
                                {"too many samples", ctl::SamplesPerLogUnit, "4097"},
                                {"no cycle", ctl::NumberOfCycles, "0"},
                                {"too many cycles", ctl::NumberOfCycles, "129"},
                                {"frequency not a number", ctl::Frequency, "x"}};
        for (const BadField& c : bad) {
            SCOPED_TRACE(c.what);
            d.Type(ctl::SamplesPerLogUnit, "4096");
            d.Type(ctl::NumberOfCycles, "128");
            d.Type(ctl::Frequency, "1000");
            d.Type(c.control, c.text);
            d.Click(platform::IdOk);
            ExpectFlagged(d, c.control);
            d.Click(ctl::Save);
            ExpectFlagged(d, c.control);
        }
        EXPECT_FALSE(quorbit::testing::FileExists(path));
        d.Click(ctl::Load);
        EXPECT_EQ(d.Text(ctl::SamplesPerLogUnit), "16") << "the defaults without a file";
        EXPECT_EQ(d.Text(ctl::NumberOfCycles), "1");
        EXPECT_EQ(d.Text(ctl::Frequency), "100");
        d.Type(ctl::SamplesPerLogUnit, "4096");
        d.Type(ctl::NumberOfCycles, "128");
        d.Type(ctl::Frequency, "1000");
        d.Click(ctl::Save);
        d.Type(ctl::NumberOfCycles, "5");
        d.Click(ctl::Load);
        EXPECT_EQ(d.Text(ctl::NumberOfCycles), "128");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(state.general.SamplesPerLogUnit, 4096);
    EXPECT_EQ(state.general.NumberOfCycles, 128);
    EXPECT_EQ(state.general.Frequency, 1000.0f);
    EXPECT_EQ(ReadIntSetting("WaveForms", "SamplesPerLogUnit", 0, path), 4096);
    char text[32];
    ReadStringSetting("WaveForms", "Frequency", "", text, sizeof text, path);
    EXPECT_STREQ(text, "1000.000000");
}

TEST_F(WaveformDialogs, CancelLeavesTheGeneralSettings) {
    state.general = {32, 2, 12.5f};
    EXPECT_EQ(RunGeneral([](FakeDialog& d) {
                  d.Type(ctl::NumberOfCycles, "7");
                  d.Click(platform::IdCancel);
              }),
              0);
    EXPECT_EQ(state.general.NumberOfCycles, 2);
}

} // namespace
} // namespace quorbit::waveform
