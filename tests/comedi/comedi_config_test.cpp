// quorbit-comedi.ini: the private-profile rules the program's settings files
// follow, and the device setup read from them.
#include "comedi_config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qcomedi {
namespace {

// The value is compared only when found is true, so the empty strings in the rows that are not
// found say nothing about what the call leaves in its result.
struct IniCase {
    const char* text;
    const char* section;
    const char* key;
    bool found;
    const char* value;
};

TEST(ComediConfig, ValuesAreFoundWithTheSettingsFileRules) {
    // The rows show that names match without regard to case, that blanks around names and values
    // are dropped, and that CR, LF or both end a line. One matching pair of quotes is removed, a
    // mismatched pair stays. A semicolon makes a comment only at the start of a line, and a
    // section name runs to the last closing bracket of its line.
    const IniCase cases[] = {
        {"[Device1]\nFile=/dev/comedi3\n", "Device1", "File", true, "/dev/comedi3"},
        {"[device1]\r\nfile = /dev/x \r\n", "DEVICE1", "FILE", true, "/dev/x"},
        {"[ Device1 ]\rFile=a\r", "Device1", "File", true, "a"},
        {"[Device1]\nFile=\"/dev/comedi0\"\n", "Device1", "File", true, "/dev/comedi0"},
        {"[Device1]\nFile='x\"\n", "Device1", "File", true, "'x\""},
        {"[Device1]\nFile=\n", "Device1", "File", true, ""},
        {"[Device1]\n;File=a\n", "Device1", "File", false, ""},
        {"[Device1]\nFile=a ;b\n", "Device1", "File", true, "a ;b"},
        {"[Device1]\nFile\n", "Device1", "File", false, ""},
        {"[Device2]\nFile=a\n", "Device1", "File", false, ""},
        {"File=a\n[Device1]\n", "Device1", "File", false, ""},
        {"[Device1]\nFile=a\nFile=b\n", "Device1", "File", true, "a"},
        // Only the first section of a name is searched.
        {"[Device1]\nType=1\n[Device1]\nFile=b\n", "Device1", "File", false, ""},
        {"[Device1]x] tail\nFile=c", "Device1]x", "File", true, "c"},
        {"[Device1\nFile=a\n", "Device1", "File", false, ""},
        {"", "Device1", "File", false, ""},
    };
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The filler makes the row with an empty File meaningful: the call has to overwrite it
        // with an empty string, not merely report success.
        std::string value = "untouched";
        EXPECT_EQ(FindIniValue(c.text, c.section, c.key, value), c.found);
        if (c.found) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// Leading blanks and one sign are accepted and reading stops at the first character that is no
// digit, so "12 34" is 12. At least one digit is needed, which is why a lone "-" fails.
TEST(ComediConfig, IntegersReadLikeTheSettingsFile) {
    const struct {
        const char* text;
        bool ok;
        long long number;
    } cases[] = {{"5", true, 5}, {" -3", true, -3}, {"+7x", true, 7},   {"abc", false, 0},
                 {"", false, 0}, {"-", false, 0},   {"12 34", true, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -99, so a success that stores nothing is noticed.
        long long n = -99;
        EXPECT_EQ(ParseIniInteger(c.text, n), c.ok);
        if (c.ok) {
            EXPECT_EQ(n, c.number);
        }
    }
}

TEST(ComediConfig, WithoutTheFileDeviceNIsComediNMinusOne) {
    for (int device : {1, 2, 16}) {
        const DeviceSetup s = ReadDeviceSetup("", device);
        EXPECT_EQ(s.file, "/dev/comedi" + std::to_string(device - 1));
        // -1 marks a value that was not configured; 0 could not do so, being a usable subdevice
        // number.
        EXPECT_EQ(s.type, -1);
        EXPECT_EQ(s.aiSubdevice, -1);
        EXPECT_EQ(s.aoSubdevice, -1);
        EXPECT_EQ(s.aiRange, 0);
        EXPECT_EQ(s.aoRange, 0);
        EXPECT_EQ(s.reference, 0u);
    }
}

TEST(ComediConfig, ADeviceSectionSetsEveryKey) {
    const char* text = "[Device2]\n"
                       "File=/dev/comedi_usb\n"
                       "Type=39\n"
                       "AiSubdevice=3\n"
                       "AoSubdevice=4\n"
                       "AiRange=1\n"
                       "AoRange=2\n"
                       "Reference=Diff\n";
    const DeviceSetup s = ReadDeviceSetup(text, 2);
    EXPECT_EQ(s.file, "/dev/comedi_usb");
    EXPECT_EQ(s.type, 39);
    EXPECT_EQ(s.aiSubdevice, 3);
    EXPECT_EQ(s.aoSubdevice, 4);
    EXPECT_EQ(s.aiRange, 1);
    EXPECT_EQ(s.aoRange, 2);
    // 2 is comedilib's AREF_DIFF. The driver tests write the same word in lower case, so its case
    // does not matter.
    EXPECT_EQ(s.reference, 2u);
    EXPECT_EQ(ReadDeviceSetup(text, 1).file, "/dev/comedi0") << "other devices keep the default";
}

TEST(ComediConfig, BadValuesKeepTheDefaults) {
    // Each bad value falls back by itself: a negative type, a word where a number belongs, a range
    // number that is too large and an unknown reference.
    const DeviceSetup s = ReadDeviceSetup("[Device1]\nType=-4\nAiSubdevice=x\nAiRange=999\n"
                                          "Reference=sideways\n",
                                          1);
    EXPECT_EQ(s.type, -1);
    EXPECT_EQ(s.aiSubdevice, -1);
    EXPECT_EQ(s.aiRange, 0);
    EXPECT_EQ(s.reference, 0u);
}

TEST(ComediConfig, AnEmptyFileHidesTheDevice) {
    // An empty entry differs from a missing one, which would give /dev/comedi0 for this device.
    EXPECT_EQ(ReadDeviceSetup("[Device1]\nFile=\n", 1).file, "");
}

} // namespace
} // namespace qcomedi

namespace qcomedi {
namespace {

// The file QUORBIT_COMEDI_INI names is read when it is a regular file; a
// FIFO in its place reads as no file at once instead of blocking the start.
TEST(ComediConfig, OnlyARegularFileIsRead) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quorbit-comedi-config-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string file = folder + "/quorbit-comedi.ini", fifo = folder + "/fifo.ini";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("[Device1]\nFile=/dev/comedi3\n", f);
        // Closing flushes the text to disk; before that the load below might find an empty file.
        std::fclose(f);
    }
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::setenv("QUORBIT_COMEDI_INI", file.c_str(), 1);
    EXPECT_EQ(ReadDeviceSetup(LoadConfigText(), 1).file, "/dev/comedi3");
    ::setenv("QUORBIT_COMEDI_INI", fifo.c_str(), 1);
    // Nobody opens the FIFO for writing, so an ordinary blocking open would hang the test here
    // instead of failing it.
    EXPECT_EQ(LoadConfigText(), "");
    ::unsetenv("QUORBIT_COMEDI_INI");
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace qcomedi
