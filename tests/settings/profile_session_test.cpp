// Reads and writes on a settings file held in memory, and the file's state
// when a save is broken off at any moment.
#include "settings/ini_file.h"

#include <chrono>
#include <optional>
#include <csignal>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fakes/failing_file_calls.h"
#include "settings/settings_file.h"
#include "temp_dir.h"

namespace quorbit {
namespace {

using testing::FailingFileCalls;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

struct Write {
    // The value may hold line ends; callers who compare it with what was stored have to remove
    // them first.
    std::string section, key, value;
};

// Writes in the ways a save mixes them: new keys and sections, existing
// keys in another letter case, values that must stay on their line.
std::vector<Write> SomeWrites(unsigned seed, int n) {
    // The same seed gives the same writes on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    const char* sections[] = {"Setup", "setup", "Math", "Virtual Currents", "New One"};
    std::vector<Write> writes;
    for (int i = 0; i < n; ++i) {
        Write w;
        // "Setup" and "setup" are one section, so some writes reach it under a name spelled
        // differently from its header.
        w.section = sections[random() % 5];
        // With 40 key names and some hundreds of writes, many writes replace an earlier value.
        w.key = "Key" + std::to_string(random() % 40);
        if (random() % 2)
            w.key[0] = 'k';
        w.value = std::to_string(random());
        // About one write in ten tries to smuggle in a header and a key of its own, which must end
        // up as part of the value.
        if (random() % 10 == 0)
            w.value += "\r\n[Setup]\r\nGridX=0\n";
        writes.push_back(w);
    }
    return writes;
}

// The last line has no line end, so adding a section has to supply one first.
const char* kStart =
    "; notes\r\n[Setup]\r\nkey1=old\r\n\r\n[Math]\r\nKey2 = \"q\"\r\n[Other]\r\nx=1";

// Makes the same writes twice, one file write at a time and then through a session, and compares
// the resulting bytes.
TEST(ProfileSession, GivesTheBytesOfTheSingleWritesWithOneWrite) {
    TempDir dir;
    const std::string single = dir.File("single.ini");
    const std::string batched = dir.File("batched.ini");
    WriteBytes(single, kStart);
    WriteBytes(batched, kStart);
    const std::vector<Write> writes = SomeWrites(3, 300);
    for (const Write& w : writes)
        ASSERT_TRUE(WriteProfileString(w.section, w.key, w.value, single));

    // Created after the single writes, so that the count of renames below covers the session
    // alone.
    FailingFileCalls calls;
    {
        // The calls below are given just the path and still reach this session while it is open.
        ProfileSession session(batched);
        for (const Write& w : writes) {
            ASSERT_TRUE(WriteProfileString(w.section, w.key, w.value, batched));
            // Reads inside the session see what was written.
            EXPECT_EQ(ReadProfileString(w.section, w.key, "", batched),
                      TrimProfileText(ProfileValueWithoutLineEnds(w.value)));
        }
        EXPECT_EQ(ReadBytes(batched), kStart); // nothing written yet
        ASSERT_TRUE(session.Commit()) << session.error();
    }
    // 300 writes, but one replacement of the file.
    EXPECT_EQ(calls.Renames(), 1u);
    EXPECT_EQ(ReadBytes(batched), ReadBytes(single));
}

// The session keeps the file as lines with an index; whatever the text and
// the writes, the bytes and every read are those of the plain text
// functions applied one write after the other.
TEST(ProfileSession, AgreesWithTheTextFunctionsOnAnyTextAndAnyWrites) {
    const char* pieces[] = {"[a]",      "[ A ]",    "[b",   "k=v", " K = v ", ";c",    "",    "x",
                            "[a]junk]", "k2=\"q\"", "[c ]", "=e",  "[]",      " [b] ", "k=[w"};
    // Line ends are drawn separately for each line, so one text can mix all three.
    const char* ends[] = {"\r\n", "\n", "\r"};
    const char* sections[] = {"a", "A", "b", "c ", "[x]", "new", "", "c"};
    // Awkward names on purpose: one that looks like a comment, one that contains '=', an empty one
    // and some with blanks at the ends. The session and the text functions must treat each alike.
    const char* keys[] = {"k", "K", "k2", "new", ";c", "[b", "k=1", " k", "", "x]"};
    const char* values[] = {"1", "", " spaced ", "]", "a]b", "\"quoted\"", "two\r\nlines"};
    std::mt19937 random(11);
    TempDir dir;
    const std::string path = dir.File("any.ini");
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int lines = static_cast<int>(random() % 12);
        for (int i = 0; i < lines; ++i) {
            text += pieces[random() % std::size(pieces)];
            // The last line gets its line end in about half of the rounds.
            if (i + 1 < lines || random() % 2)
                text += ends[random() % std::size(ends)];
        }
        WriteBytes(path, text);
        std::string reference = text;
        // Never committed: it ends with its round, and the next one opens a new session on a new
        // text.
        ProfileSession session(path);
        for (int w = 0; w < 12; ++w) {
            const char* section = sections[random() % std::size(sections)];
            const char* key = keys[random() % std::size(keys)];
            const char* value = values[random() % std::size(values)];
            ASSERT_TRUE(WriteProfileString(section, key, value, path));
            // The text function is given the value with its line ends already removed, as the
            // write through the session does that by itself.
            reference =
                UpdateProfileText(reference, section, key, ProfileValueWithoutLineEnds(value));
            ASSERT_EQ(session.text(), reference) << "round " << round << " from:\n" << text;
            // All 80 pairs of names are looked up after every write, so an index entry left stale
            // by an insertion shows at the write that caused it.
            for (const char* s2 : sections)
                for (const char* k2 : keys)
                    ASSERT_EQ(session.Find(s2, k2), FindProfileValue(reference, s2, k2))
                        << s2 << " " << k2 << " in:\n"
                        << reference;
        }
    }
}

TEST(ProfileSession, ValuesWithLineEndsStayOnTheirLine) {
    TempDir dir;
    const std::string path = dir.File("kyn.ini");
    // Each CR and each LF becomes one blank, so CR LF leaves two. The header and key inside the
    // value then stay harmless text on the same line.
    ASSERT_TRUE(WriteProfileString("Virtual Currents", "VirtCurr[000].Comment",
                                   "one\r\n[Setup]\r\nGridX=0\rtwo\nthree", path));
    EXPECT_EQ(ReadBytes(path),
              "[Virtual Currents]\r\nVirtCurr[000].Comment=one  [Setup]  GridX=0 two three\r\n");
}

TEST(ProfileSession, UncommittedSessionLeavesTheFile) {
    TempDir dir;
    const std::string path = dir.File("kyn.ini");
    WriteBytes(path, kStart);
    {
        ProfileSession session(path);
        WriteProfileString("Setup", "key1", "new", path);
        EXPECT_EQ(ReadProfileString("Setup", "key1", "", path), "new");
    }
    EXPECT_EQ(ReadBytes(path), kStart);
    // The session is gone, so the read goes to the file again and finds the old value.
    EXPECT_EQ(ReadProfileString("Setup", "key1", "", path), "old");
}

// A session on one file inside a session on another (a data file's info
// file saved while the settings are being saved): each write goes to the
// session of its own file, whichever ends first, and both files keep every
// key.
TEST(ProfileSession, NestedSessionsOnTwoFilesKeepEveryKeyOfBoth) {
    for (const bool outerEndsFirst : {false, true}) {
        SCOPED_TRACE(outerEndsFirst ? "outer ends first" : "inner ends first");
        TempDir dir;
        const std::string a = dir.File("kyn.ini");
        const std::string b = dir.File("RUN1.ini");
        WriteBytes(a, kStart);
        const std::vector<Write> writes = SomeWrites(11, 120);
        std::optional<ProfileSession> outer(std::in_place, a);
        std::optional<ProfileSession> inner(std::in_place, b);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const Write& w = writes[i];
            ASSERT_TRUE(WriteProfileString(w.section, w.key, w.value, i % 3 == 0 ? b : a));
        }
        std::optional<ProfileSession>& first = outerEndsFirst ? outer : inner;
        std::optional<ProfileSession>& second = outerEndsFirst ? inner : outer;
        ASSERT_TRUE(first->Commit()) << first->error();
        first.reset();
        // Writes after one session ended still reach the other one.
        ASSERT_TRUE(WriteProfileString("Late", "k", "1", outerEndsFirst ? b : a));
        ASSERT_TRUE(second->Commit()) << second->error();
        second.reset();

        // The same writes one by one on plain files give the same bytes.
        const std::string a1 = dir.File("a1.ini");
        const std::string b1 = dir.File("b1.ini");
        WriteBytes(a1, kStart);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const Write& w = writes[i];
            WriteProfileString(w.section, w.key, w.value, i % 3 == 0 ? b1 : a1);
        }
        WriteProfileString("Late", "k", "1", outerEndsFirst ? b1 : a1);
        EXPECT_EQ(ReadBytes(a), ReadBytes(a1));
        EXPECT_EQ(ReadBytes(b), ReadBytes(b1));
        EXPECT_EQ(ReadProfileString("Late", "k", "", outerEndsFirst ? b : a), "1");
    }
}

// A write refused because the file would grow beyond its limit fails the
// commit, but the keys written before and after it are kept, as they are
// by single writes.
TEST(ProfileSession, CommitAfterARefusedWriteKeepsTheKeysThatFitted) {
    TempDir dir;
    const std::string path = dir.File("kyn.ini");
    const std::string single = dir.File("single.ini");
    WriteBytes(path, kStart);
    WriteBytes(single, kStart);
    const std::string huge(kMaxProfileFileBytes, 'x');
    {
        ProfileSession session(path);
        EXPECT_TRUE(WriteProfileString("Setup", "before", "1", path));
        EXPECT_FALSE(WriteProfileString("Setup", "huge", huge, path));
        EXPECT_TRUE(WriteProfileString("Math", "after", "2", path));
        EXPECT_FALSE(session.Commit());
        EXPECT_NE(session.error().find("would grow beyond 16 MiB"), std::string::npos)
            << session.error();
    }
    EXPECT_TRUE(WriteProfileString("Setup", "before", "1", single));
    EXPECT_FALSE(WriteProfileString("Setup", "huge", huge, single));
    EXPECT_TRUE(WriteProfileString("Math", "after", "2", single));
    EXPECT_EQ(ReadBytes(path), ReadBytes(single));
    EXPECT_EQ(ReadProfileString("Setup", "before", "", path), "1");
    EXPECT_EQ(ReadProfileString("Math", "after", "", path), "2");
    EXPECT_EQ(ReadProfileString("Setup", "huge", "none", path), "none");
}

TEST(ProfileSession, UnreadableFileFailsTheCommitWithItsReason) {
    TempDir dir;
    const std::string big = dir.File("big.ini");
    WriteBytes(big, std::string(kMaxProfileFileBytes + 1, ';'));
    ProfileSession session(big);
    // The reason is known as soon as the session is opened, before any write or commit.
    EXPECT_NE(session.readError().find("larger than 16 MiB"), std::string::npos);
    EXPECT_FALSE(WriteProfileString("Setup", "a", "1", big));
    EXPECT_FALSE(session.Commit());
    // The message names the file that could not be used.
    EXPECT_NE(session.error().find(big), std::string::npos);
    EXPECT_EQ(ReadBytes(big).size(), kMaxProfileFileBytes + 1);
}

// A child saves about 4 MB of settings over an older file and is killed at
// a random moment: the file holds the old bytes or the new ones.
TEST(ProfileSession, KilledWhileSavingLeavesOldOrNewBytes) {
    TempDir dir;
    const std::string path = dir.File("kyn.ini");
    std::string old = "[Setup]\r\nGridX=3\r\n[Notes]\r\n";
    for (int i = 0; old.size() < (4u << 20); ++i)
        old += "n" + std::to_string(i) + "=a note of the user\r\n";
    // Used once by the parent for reference and then by every child, so all of them make the same
    // change.
    auto save = [&] {
        ProfileSession session(path);
        for (int i = 0; i < 50; ++i)
            WriteSettingFormatted("Setup", "Key" + std::to_string(i), "%d",
                                  static_cast<std::int16_t>(i), path);
        return session.Commit();
    };
    WriteBytes(path, old);
    const auto started = std::chrono::steady_clock::now();
    // An undisturbed save gives both the bytes a finished save leaves and the time it takes.
    ASSERT_TRUE(save());
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string saved = ReadBytes(path);
    ASSERT_NE(saved, old);

    std::mt19937 random(7);
    // The kill falls between 0 and five quarters of the measured time: for a save of 20 ms, up to
    // 25 ms. Some children can thus finish first. The upper end is never below one millisecond.
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 5 / 4;
    std::uniform_int_distribution<long> when(0, std::max<long>(span, 1000));
    int sawOld = 0;
    for (int run = 0; run < 40; ++run) {
        WriteBytes(path, old);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it does not run the parent's destructors; a normal
        // exit from the test could remove the shared folder.
        if (child == 0)
            ::_exit(save() ? 0 : 1);
        ::usleep(static_cast<useconds_t>(when(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been waited for, so nothing is still writing when the file is read.
        const std::string now = ReadBytes(path);
        ASSERT_TRUE(now == old || now == saved) << "run " << run << ": " << now.size() << " bytes";
        sawOld += now == old;
    }
    // If no run had kept the old bytes, every kill would have come after the replacement and the
    // test would have shown nothing.
    EXPECT_GT(sawOld, 0);
}

} // namespace
} // namespace quorbit
