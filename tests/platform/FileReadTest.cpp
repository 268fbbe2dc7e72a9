/*
 * Tests readWholeFile, which fills a string with a file's bytes and returns a result that is true
 * on success. On failure it sets missing for absent paths, or a reason for anything else, and
 * always leaves the string empty. Cases cover ordinary, linked and empty files, paths through
 * missing or non-folder parts, the files from MakeHostileFiles, and an optional byte limit.
 */
#include "platform/FileRead.h"

#include "common/HostileFiles.h"
#include "common/NativePath.h"
#include "common/ReturnsWithin.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using patchwell::FileReadResult;
using patchwell::readWholeFile;

namespace {

using namespace std::chrono_literals;

TEST(FileRead, ReadsAnOrdinaryFileWholeAndTellsAMissingOneFromAnError)
{
    TempFolder folder;
    // The explicit length of 10 keeps the embedded NUL, so the comparison shows binary bytes come
    // through unchanged.
    const std::string bytes = std::string("[S]\nk=v\0w\n", 10) + std::string(200 * 1024, 'x');
    folder.write("a.ini", bytes);
    folder.write("empty.ini", "");
    ASSERT_TRUE(QFile::link(folder.file("a.ini"), folder.file("link.ini")));

    // Seeding the output with "stale" shows that each call replaces the string rather than
    // appending to it.
    std::string read = "stale";
    EXPECT_TRUE(readWholeFile(pathOf(folder.file("a.ini")), read));
    EXPECT_EQ(read, bytes);
    read = "stale";
    EXPECT_TRUE(readWholeFile(pathOf(folder.file("link.ini")), read));
    EXPECT_EQ(read, bytes);
    read = "stale";
    EXPECT_TRUE(readWholeFile(pathOf(folder.file("empty.ini")), read));
    EXPECT_EQ(read, "");

    // Nothing there, or a file where a folder should be: missing, not an error.
    for (const char* name : {"none.ini", "none/a.ini", "a.ini/a.ini"}) {
        SCOPED_TRACE(name);
        read = "stale";
        const FileReadResult missing = readWholeFile(pathOf(folder.file(name)), read);
        EXPECT_FALSE(missing);
        EXPECT_TRUE(missing.missing);
        EXPECT_EQ(missing.reason, "");
        EXPECT_EQ(read, "");
    }
}

TEST(FileRead, RefusesAnythingButAnOrdinaryFileWithinTheLimitAtOnce)
{
    TempFolder folder;
    std::vector<HostileFile> files;
    ASSERT_NO_FATAL_FAILURE(MakeHostileFiles(folder, files));
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.what);
        std::string read = "stale";
        // Starting from a result that claims success and missing shows that the call sets every
        // field.
        FileReadResult result{true, true, {}};
        // The test fails if a read takes longer than five seconds, so a read that would block on
        // one of these files shows up as a failure rather than a hang.
        ASSERT_TRUE(ReturnsWithin(5s, HostileFifos(folder), [&] { result = readWholeFile(pathOf(file.path), read); }));
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.missing);
        EXPECT_EQ(QString::fromStdString(result.reason), file.reason);
        EXPECT_EQ(read, "");
    }
}

// With a limit of 1000, a file of exactly 1000 bytes reads whole and one of 1001 bytes is refused.
TEST(FileRead, TheLimitIsTheLargestSizeRead)
{
    TempFolder folder;
    folder.write("at-limit.ini", std::string(1000, 'a'));
    folder.write("over-limit.ini", std::string(1001, 'a'));
    std::string read;
    EXPECT_TRUE(readWholeFile(pathOf(folder.file("at-limit.ini")), read, 1000));
    EXPECT_EQ(read, std::string(1000, 'a'));

    struct Case {
        const char* name;
        std::string reason;
    };
    const Case cases[] = {
        {"over-limit.ini", " is larger than 1000 bytes (1001 bytes)"},
        // Its size says 0, its bytes go on: refused as soon as they pass the limit.
        {"/proc/self/pagemap", " grew past 1000 bytes while it was read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name starting with '/' is an absolute path and is used as it is, and is not placed in
        // the temporary folder.
        const QString path = QString(c.name).startsWith('/') ? QString(c.name) : folder.file(c.name);
        read = "stale";
        const FileReadResult result = readWholeFile(pathOf(path), read, 1000);
        EXPECT_FALSE(result);
        // The reason always starts with the path, followed by the case's text.
        EXPECT_EQ(result.reason, path.toStdString() + c.reason);
        EXPECT_EQ(read, "");
    }
}

} // namespace
