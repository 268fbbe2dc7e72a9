#include "platform/AtomicFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using patchwell::platform::replaceFileContents;

namespace {

std::filesystem::path pathOf(const QString& file)
{
    return std::filesystem::path(file.toStdString());
}

mode_t modeOf(const QString& file)
{
    struct stat info {};
    EXPECT_EQ(::stat(file.toLocal8Bit().constData(), &info), 0);
    return info.st_mode & 07777;
}

TEST(AtomicFile, ReplacesTheWholeFileAndKeepsItsPermissions)
{
    TempFolder folder;
    folder.write("a.ini", "old contents that are longer");
    ASSERT_EQ(::chmod(folder.file("a.ini").toLocal8Bit().constData(), 0640), 0);
    ASSERT_TRUE(replaceFileContents(pathOf(folder.file("a.ini")), "new"));
    EXPECT_EQ(folder.read("a.ini"), "new");
    EXPECT_EQ(modeOf(folder.file("a.ini")), 0640u);
    EXPECT_EQ(folder.entries(), QStringList{"a.ini"});
}

TEST(AtomicFile, FollowsALinkAndKeepsIt)
{
    TempFolder folder;
    folder.write("real.ini", "old");
    ASSERT_TRUE(QFile::link(folder.file("real.ini"), folder.file("link.ini")));
    ASSERT_TRUE(replaceFileContents(pathOf(folder.file("link.ini")), "new"));
    EXPECT_EQ(folder.read("real.ini"), "new");
    EXPECT_TRUE(QFileInfo(folder.file("link.ini")).isSymLink());
}

TEST(AtomicFile, ReportsFailuresAndLeavesEverythingAsItWas)
{
    TempFolder folder;
    folder.write("ro.ini", "keep");
    ASSERT_EQ(::chmod(folder.file("ro.ini").toLocal8Bit().constData(), 0444), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("rodir"));
    ASSERT_EQ(::chmod(folder.file("rodir").toLocal8Bit().constData(), 0555), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("a folder"));

    struct Case {
        const char* name;
        QString target;
    };
    const Case cases[] = {
        {"missing folder", folder.file("missing/a.ini")},
        {"read-only file", folder.file("ro.ini")},
        {"read-only folder", folder.file("rodir/a.ini")},
        {"a folder in the way", folder.file("a folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = replaceFileContents(pathOf(c.target), "new");
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.reason.empty());
    }
    EXPECT_EQ(folder.read("ro.ini"), "keep");
    EXPECT_TRUE(QDir(folder.file("rodir")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    ::chmod(folder.file("rodir").toLocal8Bit().constData(), 0755);
    EXPECT_EQ(folder.entries(), (QStringList{"a folder", "ro.ini", "rodir"}));
}

// A full disk: the file-size limit stops the write part-way, as a full disk would.
TEST(AtomicFile, AFullDiskKeepsTheOldFile)
{
    TempFolder folder;
    folder.write("a.ini", "old");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = replaceFileContents(pathOf(folder.file("a.ini")), std::string(64 * 1024, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result);
    EXPECT_EQ(folder.read("a.ini"), "old");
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
        EXPECT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }
}

} // namespace
