// The info file is made and read in one pass; these tests hold both passes
// to what the settings file's key-by-key functions make of the same keys.
#include "files/profile_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_fixture.h"
#include "settings/ini_file.h"
#include "settings/settings_file.h"

namespace quorbit {
namespace {

struct Write {
    std::string section, key, value;
};

TEST(ProfileBuilder, MakesTheTextOfWritingKeyByKeyIntoANewFile) {
    const std::vector<Write> writes = {
        {"Picture Info", "KYN_Version", "3.13"},
        {"Picture Info", "GraphName", " spaced value "},
        {"Setup", "ScaleAuto", "1"},
        {"Picture Info", "Comment0", "[not a section]"},
        {"picture info", "graphname", "replaced, name keeps its case"},
        {"SETUP", "New", ""},
        {"Settings", "AboutCurrent0", "a;b=c"},
        {"Picture Info", "NumberOfCurves", "2"},
    };
    ProfileBuilder builder;
    std::string keyByKey;
    for (const Write& w : writes) {
        builder.Write(w.section, w.key, w.value);
        keyByKey = UpdateProfileText(keyByKey, w.section, w.key, w.value);
    }
    EXPECT_EQ(builder.Text(), keyByKey);
    EXPECT_EQ(builder.Text().substr(0, 34), "[Picture Info]\r\nKYN_Version=3.13\r\n");
}

TEST(ProfileBuilder, WritesLineEndsInsideAValueAsBlanks) {
    ProfileBuilder builder;
    builder.Write("S", "Name", "one\r\n[S]\r\nName=two\nthree\r");
    EXPECT_EQ(builder.Text(), "[S]\r\nName=one  [S]  Name=two three \r\n");
    const std::string text = builder.Text();
    EXPECT_EQ(FindProfileValue(text, "S", "Name").value(), "one  [S]  Name=two three");
}

TEST(ProfileLookup, FindsWhatTheSettingsReaderFinds) {
    const std::string texts[] = {
        // duplicate sections and keys: the first of each counts
        "[A]\r\nk=1\r\nk=2\r\n[B]\r\nk=3\r\n[a]\r\nk=4\r\nother=5\r\n",
        // keys before any section, comments, blank and odd lines, quotes
        "k=0\n;[A]\n[A]\n; k=commented\n  K  =  \"quoted\"  \n\n[A\nx=[A\n",
        // CR alone ends lines; the header name is up to the last ']'
        "[ A ] trailing\rk=cr\r[B]]\rk='q'\rk2=\r",
        // names match without regard to case, values keep theirs
        "[a]\nK=Value\n[B]\nk\nk==x\n",
        // an unterminated last line and a section without keys
        "[B]\n[A]\nk=last",
        "",
        "\x1A[A]\x1A\nk=\x1A v \x1A\n",
    };
    const std::pair<const char*, const char*> keys[] = {
        {"A", "k"}, {"a", "K"},       {"A", "other"}, {"B", "k"},  {"B", "k2"},
        {"A", "x"}, {"A", "missing"}, {"C", "k"},     {"A ", "k"}, {"B]", "k"},
    };
    for (const std::string& text : texts) {
        ProfileLookup lookup;
        std::vector<ProfileLookup::Id> ids;
        for (const auto& [section, key] : keys)
            ids.push_back(lookup.Want(section, key));
        lookup.Collect(text);
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(lookup.Value(ids[i]), FindProfileValue(text, keys[i].first, keys[i].second))
                << "[" << keys[i].first << "] " << keys[i].second << " in:\n"
                << text;
    }
}

TEST(ProfileLookup, GivesEqualNamesOneId) {
    ProfileLookup lookup;
    const auto a = lookup.Want("Picture Info", "UnitX");
    EXPECT_EQ(lookup.Want("PICTURE info", "unitx"), a);
    EXPECT_NE(lookup.Want("Picture Info", "UnitY"), a);
}

// The value readers against the settings file's own primitives, on the
// same file.
TEST(ProfileValues, ReadLikeTheSettingsPrimitives) {
    testing::TempDir dir;
    const std::string path = dir.File("values.ini");
    const char* values[] = {"?5",    "5abc",       "",       "  1e3", "abc", "-4",
                            "65537", "-1",         "1.5e+2", "'?'",   "+7",  "\t12",
                            "1e999", "4294967295", "0x10",   "-.5",   "nan"};
    std::string text = "[S]\r\n";
    for (std::size_t i = 0; i < std::size(values); ++i)
        text += "k" + std::to_string(i) + "=" + values[i] + "\r\n";
    testing::WriteBytes(path, text);
    ProfileLookup lookup;
    std::vector<ProfileLookup::Id> ids;
    for (std::size_t i = 0; i <= std::size(values); ++i) // one key more: missing
        ids.push_back(lookup.Want("S", "k" + std::to_string(i)));
    lookup.Collect(text);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string key = "k" + std::to_string(i);
        const auto v = lookup.Value(ids[i]);
        SCOPED_TRACE(key);
        EXPECT_EQ(ProfileRealValue(v, -7.25), ReadRealSetting("S", key, -7.25, path));
        EXPECT_EQ(ProfileLongValue(v, -9), ReadLongSetting("S", key, -9, path));
        EXPECT_EQ(ProfileIntValue(v, -3), ReadIntSetting("S", key, -3, path));
        char buffer[4];
        ReadStringSetting("S", key, "dflt", buffer, sizeof buffer, path);
        EXPECT_EQ(ProfileStringValue(v, "dflt", sizeof buffer), buffer);
    }
}

} // namespace
} // namespace quorbit
