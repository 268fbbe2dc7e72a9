// What a writer killed part-way leaves behind, and what a limit on file sizes
// does to a write: each writer is a process of its own (staged-writer), killed
// for real at the stage under test.
#include "platform/AtomicFile.h"

#include "common/NativePath.h"
#include "common/ReturnsWithin.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using patchwell::replaceFileContents;

extern char** environ;

namespace {

using namespace std::chrono_literals;

/// staged-writer running in a process of its own, SIGXFSZ at its default
/// action; killed when the test is done with it.
class StagedWriter {
public:
    explicit StagedWriter(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words{PATCHWELL_BIN_DIR "/staged-writer"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        int output[2];
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        output_ = output[0];
    }

    ~StagedWriter()
    {
        Kill();
        ::close(output_);
    }

    StagedWriter(const StagedWriter&) = delete;
    StagedWriter& operator=(const StagedWriter&) = delete;

    /// Waits for the writer to print `line`; false when it ended or stayed quiet.
    [[nodiscard]] bool Says(const std::string& line)
    {
        std::string seen;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (seen.find(line + "\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        return seen.find(line + "\n") != std::string::npos;
    }

    /// Waits for the writer to end; its wait status, or -1 when it did not end in time.
    int Status()
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = status;
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        return pid_ > 0 ? -1 : status_;
    }

    /// What the writer printed, once it has ended.
    std::string Output()
    {
        std::string all;
        char buffer[256];
        ssize_t got = 0;
        while ((got = ::read(output_, buffer, sizeof buffer)) > 0)
            all.append(buffer, static_cast<std::size_t>(got));
        return all;
    }

    void Kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    int output_ = -1;
};

/// Temporary names of a.ini: ".a.ini.staged-" and six letters or digits.
QStringList temporariesOfA(const TempFolder& folder)
{
    QStringList found;
    for (const QString& name : folder.entries()) {
        if (name.startsWith(".a.ini.staged-") && name.size() == 20)
            found.append(name);
    }
    return found;
}

qint64 sizeOf(const QString& file)
{
    return QFileInfo(file).size();
}

TEST(StagedFileLeftovers, TheNextWriterRemovesWhatAWriterKilledAtAnyStageLeftBehind)
{
    constexpr int kCount = 300 * 1024; // more than the write buffer: the bytes reach the disk before the kill
    struct Case {
        const char* stage;
        std::vector<std::string> options;
        int signal;    // that ends the writer
        int leftovers; // temporaries it leaves, holding every byte written
    };
    const Case cases[] = {
        {"named temporary, killed before committing", {"--no-unnamed-files", "--hold"}, SIGKILL, 1},
        {"named temporary, killed as it is renamed", {"--no-unnamed-files", "--die-at-rename"}, SIGSYS, 1},
        {"unnamed file, killed between naming and renaming", {"--die-at-rename"}, SIGSYS, 1},
        {"unnamed file, killed before committing", {"--hold"}, SIGKILL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        TempFolder folder;
        folder.write("a.ini", "old");
        folder.write("b.ini", "other");
        std::vector<std::string> arguments = c.options;
        arguments.push_back(folder.file("a.ini").toStdString());
        arguments.push_back(std::to_string(kCount));
        StagedWriter writer(arguments);
        if (c.signal == SIGKILL) {
            ASSERT_TRUE(writer.Says("holding"));
            writer.Kill();
        }
        const int status = writer.Status();
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << writer.Output();
        EXPECT_EQ(WTERMSIG(status), c.signal);

        EXPECT_EQ(folder.read("a.ini"), "old");
        const QStringList left = temporariesOfA(folder);
        ASSERT_EQ(left.size(), c.leftovers) << folder.entries().join(' ').toStdString();
        for (const QString& name : left)
            EXPECT_EQ(sizeOf(folder.file(name)), kCount);

        ASSERT_TRUE(replaceFileContents(pathOf(folder.file("a.ini")), "new"));
        EXPECT_EQ(folder.read("a.ini"), "new");
        EXPECT_EQ(folder.entries(), (QStringList{"a.ini", "b.ini"}));
    }
}

TEST(StagedFileLeftovers, ATemporaryOfALiveWriterAndEveryOtherFileAreLeftAlone)
{
    TempFolder folder;
    folder.write("a.ini", "old");
    StagedWriter live({"--no-unnamed-files", "--hold", folder.file("a.ini").toStdString(), "10"});
    ASSERT_TRUE(live.Says("holding"));
    const QStringList held = temporariesOfA(folder);
    ASSERT_EQ(held.size(), 1);

    // Names near the pattern that are not temporaries of a.ini, or are not files.
    const QStringList others = {
        ".a.ini.staged-abc",    ".a.ini.staged-abcdefg", ".a.ini.staged-ab_def", "a.ini.staged-abcdef",
        ".b.ini.staged-abcdef", ".a.inistaged-abcdef",   ".A.INI.staged-abcdef",
    };
    for (const QString& name : others)
        folder.write(name, "not ours");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file(".a.ini.staged-pipe01")).constData(), 0644), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir(".a.ini.staged-fold01"));
    folder.write("target.txt", "linked");
    ASSERT_TRUE(QFile::link(folder.file("target.txt"), folder.file(".a.ini.staged-link01")));
    const QStringList before = folder.entries();

    bool written = false;
    ASSERT_TRUE(ReturnsWithin(10s, {folder.file(".a.ini.staged-pipe01")},
                              [&] { written = replaceFileContents(pathOf(folder.file("a.ini")), "new").ok; }));
    EXPECT_TRUE(written);
    EXPECT_EQ(folder.read("a.ini"), "new");
    EXPECT_EQ(folder.entries(), before) << "the live writer's temporary stays, as does every other file";
    EXPECT_EQ(folder.read("target.txt"), "linked");

    live.Kill();
    ASSERT_TRUE(replaceFileContents(pathOf(folder.file("a.ini")), "newer"));
    QStringList after = before;
    after.removeOne(held[0]);
    EXPECT_EQ(folder.entries(), after) << "once its writer is gone, its temporary goes too";
}

TEST(StagedFileLeftovers, TheHiddenDownloadsOfEarlierVersionsGoAsLeftoversToo)
{
    // Earlier versions downloaded an update into ".NAME.download-" and six
    // letters or digits beside it, held by no lock: a killed one left it there.
    TempFolder folder;
    folder.write("setup.run", "old");
    for (const char* name : {".setup.run.download-Ab12Cd", ".setup.run.download-abc", ".other.run.download-Ab12Cd"})
        folder.write(name, "");
    ASSERT_TRUE(replaceFileContents(pathOf(folder.file("setup.run")), "new"));
    EXPECT_EQ(folder.entries(), (QStringList{".other.run.download-Ab12Cd", ".setup.run.download-abc", "setup.run"}));
}

// A write stopped by the limit on file sizes fails with its reason; the program
// is not killed by SIGXFSZ, and the old file stays.
TEST(StagedFileLeftovers, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram)
{
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--no-unnamed-files"}}) {
        SCOPED_TRACE(options.empty() ? "unnamed file" : "named temporary");
        TempFolder folder;
        folder.write("a.ini", "old");
        std::vector<std::string> arguments = options;
        for (const char* word : {"--file-size-limit", "4096"})
            arguments.emplace_back(word);
        arguments.push_back(folder.file("a.ini").toStdString());
        arguments.emplace_back("65536");
        StagedWriter writer(arguments);
        const int status = writer.Status();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(writer.Output(), "file too large\n");
        EXPECT_EQ(folder.read("a.ini"), "old");
        EXPECT_EQ(folder.entries(), QStringList{"a.ini"});
    }
}

} // namespace
