/*
 * Tests StagedFile, which stages new contents for a target file through Create, Write and Commit,
 * with Discard to give them up. The target keeps its old contents until Commit, which replaces it
 * whole. On Commit an existing file keeps its permissions, a new one gets those the umask allows,
 * and a symbolic link is followed and left in place. Create refuses a target that cannot be
 * replaced, with a reason that names the path. After Discard or Commit, every Write and Commit
 * answers "the file is closed". The helpers add bytes in blocks as a download does, and a limit on
 * file sizes stands in for a full disk.
 */
#include "platform/StagedFile.h"

#include "common/FileSizeLimit.h"
#include "common/NativePath.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using patchwell::FileWriteResult;
using patchwell::StagedFile;

namespace {

// Masks with 07777 to keep only the permission bits, dropping the file type, so the result
// compares directly with values such as 0640.
mode_t modeOf(const QString& file)
{
    struct stat info {};
    EXPECT_EQ(::stat(file.toLocal8Bit().constData(), &info), 0);
    return info.st_mode & 07777;
}

/// `count` bytes that differ from block to block, so that a lost or repeated block shows.
std::string patterned(std::size_t count, char first)
{
    std::string bytes(count, '\0');
    // Byte i is first plus (i / 1000) % 26, so bytes 0 to 999 are 'a', 1000 to 1999 are 'b', and
    // the letters repeat every 26000 bytes. A block lost or written twice shifts the letters after
    // it.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(first + static_cast<char>((i / 1000) % 26));
    return bytes;
}

/// Adds `bytes` `block` bytes at a time, as a download does. False, with the
/// reason, as soon as a write is refused.
bool addInBlocks(StagedFile& file, std::string_view bytes, std::size_t block, std::string& reason)
{
    // Each pass writes at most `block` bytes. For example, 300 * 1024 + 17 = 307217 bytes in
    // blocks of 4096 gives 75 full blocks and a last block of 17 bytes.
    while (!bytes.empty()) {
        const std::size_t count = std::min(block, bytes.size());
        const FileWriteResult written = file.Write(bytes.substr(0, count));
        if (!written) {
            reason = written.reason;
            return false;
        }
        bytes.remove_prefix(count);
    }
    return true;
}

/// Writes `bytes` and commits them. False, with the reason, when either is refused.
bool writeAndCommit(StagedFile& file, std::string_view bytes, std::string& reason)
{
    // Commit is tried only after Write succeeded. The reason comes from whichever step decided the
    // result.
    FileWriteResult result = file.Write(bytes);
    if (result)
        result = file.Commit();
    reason = result.reason;
    return static_cast<bool>(result);
}

// Expects Create to succeed with an empty reason. On failure it returns the null pointer after a
// failed expectation, so every caller checks the pointer before using it.
std::unique_ptr<StagedFile> create(const QString& target)
{
    std::string reason;
    std::unique_ptr<StagedFile> file = StagedFile::Create(pathOf(target), reason);
    EXPECT_TRUE(file) << reason;
    EXPECT_EQ(reason, "");
    return file;
}

TEST(StagedFile, ReplacesTheWholeFileOnlyOnCommitAndKeepsItsPermissions)
{
    TempFolder folder;
    const std::string old = "old contents that are longer" + std::string(600 * 1024, 'o');
    folder.write("a.ini", old);
    ASSERT_EQ(::chmod(folder.file("a.ini").toLocal8Bit().constData(), 0640), 0);

    // Blocks past the write buffer, small and large writes after them: all in order.
    const std::string blocks = patterned(300 * 1024 + 17, 'a');
    const std::string large = patterned(700 * 1024, 'A');
    const auto file = create(folder.file("a.ini"));
    ASSERT_TRUE(file);
    std::string reason;
    ASSERT_TRUE(addInBlocks(*file, blocks, 4096, reason)) << reason;
    ASSERT_TRUE(file->Write("new")) << reason;
    ASSERT_TRUE(file->Write(large)) << reason;
    ASSERT_TRUE(file->Write("")) << reason;
    EXPECT_EQ(folder.read("a.ini"), old) << "untouched until Commit()";

    const FileWriteResult committed = file->Commit();
    ASSERT_TRUE(committed) << committed.reason;
    EXPECT_EQ(folder.read("a.ini"), blocks + "new" + large);
    EXPECT_EQ(modeOf(folder.file("a.ini")), 0640u);
    // Only the target is listed, so Commit left no staged copy beside it.
    EXPECT_EQ(folder.entries(), QStringList{"a.ini"});
}

TEST(StagedFile, ANewFileGetsThePermissionsOfTheUmask)
{
    TempFolder folder;
    // umask 027 leaves 0640 of 0666. The old umask is restored before any ASSERT can return early,
    // so later tests do not run with it.
    const mode_t previous = ::umask(027);
    const auto file = create(folder.file("new.ini"));
    std::string reason;
    const bool committed = file && writeAndCommit(*file, "new", reason);
    ::umask(previous);
    ASSERT_TRUE(committed) << reason;
    EXPECT_EQ(folder.read("new.ini"), "new");
    EXPECT_EQ(modeOf(folder.file("new.ini")), 0640u);
}

// Commit writes through link.ini into real.ini. link.ini stays a symbolic link and is not replaced
// by an ordinary file.
TEST(StagedFile, FollowsALinkAndKeepsIt)
{
    TempFolder folder;
    folder.write("real.ini", "old");
    ASSERT_TRUE(QFile::link(folder.file("real.ini"), folder.file("link.ini")));
    const auto file = create(folder.file("link.ini"));
    std::string reason;
    ASSERT_TRUE(file && writeAndCommit(*file, "new", reason)) << reason;
    EXPECT_EQ(folder.read("real.ini"), "new");
    EXPECT_TRUE(QFileInfo(folder.file("link.ini")).isSymLink());
    EXPECT_EQ(folder.entries(), (QStringList{"link.ini", "real.ini"}));
}

TEST(StagedFile, RefusesWhatCannotBeReplacedSaysWhyAndLeavesEverythingAsItWas)
{
    TempFolder folder;
    folder.write("ro.ini", "keep");
    ASSERT_EQ(::chmod(folder.file("ro.ini").toLocal8Bit().constData(), 0444), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("rodir"));
    ASSERT_EQ(::chmod(folder.file("rodir").toLocal8Bit().constData(), 0555), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("a folder"));
    // A link pointing at its own name, so resolving it fails with too many levels of symbolic
    // links.
    ASSERT_TRUE(QFile::link(folder.file("loop.ini"), folder.file("loop.ini")));

    struct Case {
        const char* name;
        QString target;
        QString reason;
    };
    const Case cases[] = {
        {"missing folder", folder.file("missing/a.ini"), "the folder " + folder.file("missing") + " does not exist"},
        {"read-only file", folder.file("ro.ini"), "the file " + folder.file("ro.ini") + " is read-only"},
        {"read-only folder", folder.file("rodir/a.ini"), "the folder " + folder.file("rodir") + " is read-only"},
        {"a folder in the way", folder.file("a folder"), folder.file("a folder") + " is not an ordinary file"},
        {"a file for a folder", folder.file("ro.ini/a.ini"), folder.file("ro.ini") + " is not a folder"},
        {"a path through a file", folder.file("ro.ini/sub/a.ini"),
         "the folder " + folder.file("ro.ini/sub") + " cannot be used: not a directory"},
        {"no file name", folder.path() + "/", folder.path() + "/ is not a file name"},
        {"a link to itself", folder.file("loop.ini"), folder.file("loop.ini") + ": too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(StagedFile::Create(pathOf(c.target), reason), nullptr);
        EXPECT_EQ(QString::fromStdString(reason), c.reason);
    }
    EXPECT_EQ(folder.read("ro.ini"), "keep");
    EXPECT_TRUE(QFileInfo(folder.file("loop.ini")).isSymLink());
    // Hidden entries are counted too, so not even a hidden staging file was left in the read-only
    // folder.
    EXPECT_TRUE(QDir(folder.file("rodir")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    ::chmod(folder.file("rodir").toLocal8Bit().constData(), 0755);
    EXPECT_EQ(folder.entries(), (QStringList{"a folder", "ro.ini", "rodir"})); // a broken link is not listed
}

// One staged file is discarded explicitly, twice. The other is only destroyed at the end of the
// scope without Commit. Neither changes a.ini, and new.ini never appears.
TEST(StagedFile, ContentsGivenUpOrNeverCommittedLeaveNothingBehind)
{
    TempFolder folder;
    folder.write("a.ini", "old");
    std::string reason;
    {
        const auto kept = create(folder.file("a.ini"));
        const auto abandoned = create(folder.file("new.ini"));
        ASSERT_TRUE(kept && abandoned);
        ASSERT_TRUE(addInBlocks(*kept, patterned(400 * 1024, 'a'), 64 * 1024, reason)) << reason;
        ASSERT_TRUE(abandoned->Write("never seen"));

        kept->Discard();
        kept->Discard(); // a second time is harmless
        EXPECT_EQ(kept->Write("x").reason, "the file is closed");
        EXPECT_EQ(kept->Commit().reason, "the file is closed");
    }
    EXPECT_EQ(folder.read("a.ini"), "old");
    EXPECT_EQ(folder.entries(), QStringList{"a.ini"});

    const auto committed = create(folder.file("a.ini"));
    // A Commit with no Write replaces the target with an empty file.
    ASSERT_TRUE(committed && committed->Commit());
    EXPECT_EQ(folder.read("a.ini"), "") << "an empty file is a file too";
    EXPECT_EQ(committed->Write("more").reason, "the file is closed") << "nothing is added after Commit()";
    EXPECT_EQ(folder.entries(), QStringList{"a.ini"});
}

// A full disk: the file-size limit stops the write part-way, as a full disk would,
// while blocks are added (large pieces are written as they come) or at the end
// (small pieces are gathered until then).
TEST(StagedFile, AFullDiskKeepsTheOldFile)
{
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t block;
        bool failsWhileAdding;
    };
    // "while adding" writes 1 MiB in 64 KiB blocks, and a block larger than the 4096-byte limit is
    // refused as it is written. "at commit" gives 4 KiB blocks that are all accepted, so the limit
    // is only hit when Commit writes them.
    for (const Case& c :
         {Case{"while adding", 1024 * 1024, 64 * 1024, true}, Case{"at commit", 64 * 1024, 4096, false}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("a.ini", "old");
        const auto file = create(folder.file("a.ini"));
        ASSERT_TRUE(file);
        std::string reason;
        bool added = false;
        bool committed = false;
        {
            // The limit holds only inside this scope, so Discard and the checks below run without
            // it.
            const FileSizeLimit limit(4096);
            added = addInBlocks(*file, std::string(c.size, 'x'), c.block, reason);
            if (added) {
                const FileWriteResult result = file->Commit();
                committed = static_cast<bool>(result);
                reason = result.reason;
            }
        }
        EXPECT_EQ(added, !c.failsWhileAdding);
        EXPECT_FALSE(committed);
        EXPECT_EQ(reason, "file too large");
        file->Discard();
        EXPECT_EQ(folder.read("a.ini"), "old");
        EXPECT_EQ(folder.entries(), QStringList{"a.ini"});
    }
}

} // namespace
