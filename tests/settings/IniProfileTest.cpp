/*
 * Tests the profile read and write calls against real files in a temporary folder, using `pathOf`
 * to turn each Qt path into the native path they take. The tests cover creating a file, editing
 * entries in it, and leaving the file alone when nothing changes. They also check that a missing
 * file reads as the default without a word, that refused files and special files give one warning
 * and a failed write, and that the size limit and NUL characters make a write fail. Hostile file
 * contents must be read and written within a few seconds.
 */
#include "settings/IniProfile.h"

#include "common/HostileFiles.h"
#include "common/NativePath.h"
#include "common/ReturnsWithin.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <random>
#include <string>
#include <tuple>

using namespace patchwell::ini;

namespace {

using namespace std::chrono_literals;

std::string read(const QString& file, const char* section, const char* key)
{
    return readProfileString(pathOf(file), section, key, "(default)", 254);
}

TEST(IniProfile, CreatesTheFileThenEditsItInPlace)
{
    TempFolder folder;
    const QString file = folder.file("Version.ini");
    ASSERT_TRUE(writeProfileString(pathOf(file), "Version", "Make Item", "Temp info"));
    EXPECT_EQ(folder.read("Version.ini"), "[Version]\nMake Item=Temp info\n");
    // A new key in an existing section goes after that section's last entry, so "Version" lands
    // below "Make Item".
    ASSERT_TRUE(writeProfileString(pathOf(file), "Version", "Version", "3.25"));
    // Section and key are matched without regard to letter case; the stored spellings "[Version]"
    // and "Make Item" stay, and only the value changes.
    ASSERT_TRUE(writeProfileString(pathOf(file), "VERSION", "make item", "x"));
    EXPECT_EQ(folder.read("Version.ini"), "[Version]\nMake Item=x\nVersion=3.25\n");
    EXPECT_EQ(read(file, "version", "VERSION"), "3.25");
    // No temporary or backup file is left beside the settings file after the three writes.
    EXPECT_EQ(folder.entries(), QStringList{"Version.ini"});
}

TEST(IniProfile, AWriteOfTheValueAlreadyThereLeavesTheFileUntouched)
{
    TempFolder folder;
    const QString file = folder.file("Version.ini");
    ASSERT_TRUE(writeProfileString(pathOf(file), "Version", "Make Item", "Temp info"));
    struct stat before {};
    ASSERT_EQ(::stat(pathOf(file).c_str(), &before), 0);
    ASSERT_TRUE(writeProfileString(pathOf(file), "Version", "Make Item", "Temp info"));
    struct stat after {};
    ASSERT_EQ(::stat(pathOf(file).c_str(), &after), 0);
    // The inode number tells whether the file was replaced by another; an unchanged inode shows
    // the repeated write did not rewrite the file.
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(folder.read("Version.ini"), "[Version]\nMake Item=Temp info\n");

    // A value that differs in letter case or spacing is a change.
    ASSERT_TRUE(writeProfileString(pathOf(file), "Version", "Make Item", "Temp Info"));
    ASSERT_EQ(::stat(pathOf(file).c_str(), &after), 0);
    // A real change gives a new inode, so a changed file is replaced as a whole rather than
    // rewritten in its place.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(folder.read("Version.ini"), "[Version]\nMake Item=Temp Info\n");
}

TEST(IniProfile, AMissingFileGivesTheDefaultSilently)
{
    TempFolder folder;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read(folder.file("none.ini"), "S", "k"), "(default)");
    EXPECT_EQ(read(folder.file("none/none.ini"), "S", "k"), "(default)");
    // Neither a missing file nor a file in a missing folder prints anything on standard error.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Whatever stands in a file's place, reading gives the default at once and says
// why on standard error, once; writing fails with the same reason and leaves it be.
TEST(IniProfile, AFileThatIsRefusedReadsAsTheDefaultWithOneWarningAndCannotBeWritten)
{
    TempFolder folder;
    std::vector<HostileFile> files;
    ASSERT_NO_FATAL_FAILURE(MakeHostileFiles(folder, files));
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.what);
        std::string first;
        std::string second;
        patchwell::FileWriteResult written{true, {}};
        ::testing::internal::CaptureStderr();
        // Both reads and the write must finish within five seconds, even where the path is a FIFO
        // that `HostileFifos` answers.
        const bool inTime = ReturnsWithin(5s, HostileFifos(folder), [&] {
            first = read(file.path, "S", "k");
            second = read(file.path, "S", "k");
            written = writeProfileString(pathOf(file.path), "S", "k", "v");
        });
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(inTime);
        EXPECT_EQ(first, "(default)");
        EXPECT_EQ(second, "(default)");
        // It reads twice, yet exactly one warning line is expected, with the reason that
        // `MakeHostileFiles` recorded for this file.
        EXPECT_EQ(warnings, "settings_tests: warning: " + file.reason.toStdString() + "; it is read as empty\n");
        EXPECT_FALSE(written);
        EXPECT_EQ(QString::fromStdString(written.reason), file.reason);
    }
    // The refused write left the pipe a pipe and the sparse file at its full 2^40 bytes.
    EXPECT_EQ(QFileInfo(folder.file("pipe.ini")).isFile(), false);
    EXPECT_EQ(QFileInfo(folder.file("sparse.ini")).size(), qint64{1} << 40);
}

TEST(IniProfile, AWriteThatWouldPassTheSizeLimitFails)
{
    TempFolder folder;
    // "[S]\nk=" is 6 bytes, the x run is 16777206 and the newline 1, so the file holds 16777213
    // bytes, 3 short of 16 MiB. Adding "added=1\n" (8 bytes) would pass the limit.
    const std::string nearlyFull = "[S]\nk=" + std::string(16 * 1024 * 1024 - 10, 'x') + "\n";
    folder.write("a.ini", nearlyFull);
    const auto result = writeProfileString(pathOf(folder.file("a.ini")), "S", "added", "1");
    EXPECT_FALSE(result);
    EXPECT_EQ(QString::fromStdString(result.reason), folder.file("a.ini") + " would grow past 16 MiB");
    EXPECT_EQ(folder.read("a.ini"), nearlyFull);
    // Replacing the long value with "short" makes the file smaller, so this write is allowed.
    EXPECT_TRUE(writeProfileString(pathOf(folder.file("a.ini")), "S", "k", "short"));
}

// A NUL would cut the entry short when read: such a write fails and changes nothing.
TEST(IniProfile, ANulInANameOrValueFailsTheWriteWhileReadingStopsAtIt)
{
    TempFolder folder;
    folder.write("a.ini", "[S]\nk=1\n");
    const QString file = folder.file("a.ini");
    // Each tuple puts a NUL in one of section, key or value. The length argument 3 keeps the NUL
    // and the byte after it inside the std::string.
    for (const auto& [section, key, value] : {std::tuple{std::string("S\0x", 3), std::string("k"), std::string("v")},
                                              std::tuple{std::string("S"), std::string("k\0y", 3), std::string("v")},
                                              std::tuple{std::string("S"), std::string("k"), std::string("v\0z", 3)}}) {
        const auto result = writeProfileString(pathOf(file), section, key, value);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.reason, "a name or value holds a NUL character");
    }
    EXPECT_EQ(folder.read("a.ini"), "[S]\nk=1\n");
    // Reading stops each name at its NUL, so "S\0x" and "k\0y" find "[S]" and "k".
    EXPECT_EQ(readProfileString(pathOf(file), std::string("S\0x", 3), std::string("k\0y", 3), "(default)", 254), "1");
}

TEST(IniProfile, FailsWithoutTouchingTheFileWhenTheEntryCannotBeStored)
{
    TempFolder folder;
    folder.write("a.ini", "[S]\r\nk=1\r\n");
    // The newline would make "j=3" a second entry, so the write is refused and the CRLF file stays
    // as it was.
    const auto result = writeProfileString(pathOf(folder.file("a.ini")), "S", "k", "2\nj=3");
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(folder.read("a.ini"), "[S]\r\nk=1\r\n");
}

// Hostile files: whatever is in them, reading and writing finish quickly with
// sensible results and never crash.
TEST(IniProfile, SurvivesHostileFiles)
{
    TempFolder folder;
    // A fixed seed gives the same junk bytes on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::string junk(64 * 1024, '\0');
    for (char& c : junk)
        c = static_cast<char>(random() & 0xFF);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string megabyteLine(1024 * 1024, 'k');
    std::string tenMegabytes;
    // Sections are appended until the text reaches 10 MiB; each section holds one "key=value i"
    // line.
    for (int i = 0; tenMegabytes.size() < 10u * 1024 * 1024; ++i)
        tenMegabytes += "[Section" + std::to_string(i) + "]\nkey=value " + std::to_string(i) + "\n";
    const Case cases[] = {
        {"binary junk", junk},
        {"NUL bytes", std::string(4096, '\0')},
        {"one 1 MB line", megabyteLine},
        {"1 MB value", "[S]\nk=" + megabyteLine + "\n"},
        {"1 MB section name", "[" + megabyteLine + "]\nk=v\n"},
        {"no final newline", "[S]\nk=v"},
        {"only a byte-order mark", "\xEF\xBB\xBF"},
        {"10 MB file", tenMegabytes},
        {"lines of brackets", std::string(100000, '[') + "\n" + std::string(100000, ']')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("hostile.ini", c.bytes);
        const QString file = folder.file("hostile.ini");
        const auto started = std::chrono::steady_clock::now();
        const std::string before = read(file, "S", "k");
        // Whatever the file holds, the read result fits the 254-byte buffer, including the 1 MB
        // value.
        EXPECT_LE(before.size(), 253u);
        // Even after junk, the entry can be written and then read back.
        ASSERT_TRUE(writeProfileString(pathOf(file), "S", "k", "written"));
        EXPECT_EQ(read(file, "S", "k"), "written");
        const std::string after = folder.read("hostile.ini");
        // A key that was not there is added after everything that was.
        if (before == "(default)") {
            EXPECT_EQ(after.substr(0, c.bytes.size()), c.bytes);
        }
        // The time covers the read, the write and the read back for this case.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
    // The ten-megabyte file's last section is still found.
    folder.write("big.ini", tenMegabytes);
    // The text after the last '[' begins with the last section's name. Cutting at ']' gives that
    // name, and the lookup uses "KEY" in capitals against the stored "key".
    const std::string lastSection = tenMegabytes.substr(tenMegabytes.rfind('[') + 1);
    EXPECT_EQ(read(folder.file("big.ini"), lastSection.substr(0, lastSection.find(']')).c_str(), "KEY").substr(0, 6),
              "value ");
}

} // namespace
