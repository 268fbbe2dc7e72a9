/*
 * Tests replaceFileContents, which returns a result that is true on success and otherwise carries
 * a reason. It checks a plain replacement, a refusal when the folder is missing, and a refusal
 * under a size limit that keeps the old contents. A forked writer killed at varying moments must
 * leave either the old or the new contents whole.
 */
#include "platform/AtomicFile.h"

#include "common/FileSizeLimit.h"
#include "common/NativePath.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using patchwell::replaceFileContents;

namespace {

// The wrapper passes the staged file's outcome on: the new contents, or the
// reason and the old file untouched (the cases themselves are in StagedFileTest).
TEST(AtomicFile, ReplacesTheWholeFileOrSaysWhyNot)
{
    TempFolder folder;
    folder.write("a.ini", "old contents that are longer");
    const auto replaced = replaceFileContents(pathOf(folder.file("a.ini")), "new");
    EXPECT_TRUE(replaced);
    EXPECT_EQ(replaced.reason, "");
    EXPECT_EQ(folder.read("a.ini"), "new");

    const auto refused = replaceFileContents(pathOf(folder.file("missing/a.ini")), "new");
    EXPECT_FALSE(refused);
    EXPECT_EQ(QString::fromStdString(refused.reason), "the folder " + folder.file("missing") + " does not exist");

    patchwell::FileWriteResult full;
    {
        // The 4096-byte limit holds only inside this block, so the 64 KiB write is refused while
        // later reads are not affected.
        const FileSizeLimit limit(4096);
        full = replaceFileContents(pathOf(folder.file("a.ini")), std::string(64 * 1024, 'x'));
    }
    EXPECT_FALSE(full);
    EXPECT_EQ(full.reason, "file too large");
    EXPECT_EQ(folder.read("a.ini"), "new");
    // a.ini is the only entry left, so the refused write left no staging file behind.
    EXPECT_EQ(folder.entries(), QStringList{"a.ini"});
}

// A writer killed at any moment leaves either the old contents or the new, whole.
TEST(AtomicFile, AKilledWriterNeverLeavesAHalfWrittenFile)
{
    TempFolder folder;
    const std::string first(512 * 1024, 'a');
    const std::string second(256 * 1024, 'b');
    folder.write("a.ini", first);
    const std::filesystem::path target = pathOf(folder.file("a.ini"));
    for (int round = 0; round < 20; ++round) {
        // The child alternates between the two contents forever; the parent kills it after 3 to 22
        // ms, a different moment in each of the 20 rounds.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                replaceFileContents(target, i % 2 == 0 ? second : first);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = folder.read("a.ini");
        // Anything but exactly 512 KiB of 'a' or 256 KiB of 'b' means a partly written file was
        // seen.
        EXPECT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }
}

} // namespace
