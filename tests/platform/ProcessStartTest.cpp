// Starting a program: the path is the program, never a command line.
#include "platform/ProcessStart.h"
#include "common/CurrentFolder.h"
#include "common/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

/// A shell script that notes its start in "<its path>.started" (the working folder).
const std::string kMarkingScript = "#!/bin/sh\npwd > \"$0.started\"\n";

// Adds the owner's execute bit to whatever permissions the file already has, so the script can be
// run directly without going through a shell.
void makeExecutable(const QString& path)
{
    ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser));
}

// The name holds blanks, a semicolon, $(), backticks and an ampersand. If the path were handed to
// a shell, one of the touch commands would create an "injected" file in the current folder.
TEST(StartProgram, RunsThePathAsItIsWithBlanksAndShellCharacters)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("Quorvane Update 5.2"));
    const QString name = "Quorvane Update 5.2/setup; touch injected $(touch injected2) `touch injected3` & x.sh";
    folder.write(name, kMarkingScript);
    makeExecutable(folder.file(name));
    // The temporary folder is made the current folder for this test, so the marker's pwd can be
    // compared with it and any injected touch would land where the last checks look.
    const CurrentFolder current(folder.path());

    const ProgramStart started = StartProgram(folder.file(name));
    ASSERT_TRUE(started) << qPrintable(started.reason);
    EXPECT_EQ(started.reason, "");
    // The program starts on its own and is not waited for, so the test polls for the marker for up
    // to 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder.exists(name + ".started"); }, 10000));
    // The canonical path is used because the temporary folder's path may pass through symbolic
    // links.
    EXPECT_EQ(folder.read(name + ".started"), QDir(folder.path()).canonicalPath().toStdString() + "\n")
        << "the program runs in Patchwell's current folder";
    EXPECT_FALSE(folder.exists("injected"));
    EXPECT_FALSE(folder.exists("injected2"));
    EXPECT_FALSE(folder.exists("injected3"));
}

// A bare name such as "sh" is not looked up on PATH. "update" has no slash and is still found,
// because it sits in the current folder.
TEST(StartProgram, ARelativePathIsTakenFromTheCurrentFolderNotFromPath)
{
    TempFolder folder;
    folder.write("update", kMarkingScript);
    makeExecutable(folder.file("update"));
    const CurrentFolder current(folder.path());

    EXPECT_EQ(StartProgram("sh").reason, "the file does not exist") << "sh is on PATH but not in the current folder";
    ASSERT_TRUE(StartProgram("update"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return folder.exists("update.started"); }, 10000));
}

// Each case gives only the start of the expected reason. startsWith lets the reason carry more
// after it. The executable text file has neither a #! line nor a binary format, so the system
// refuses it.
TEST(StartProgram, SaysWhyAProgramCannotStart)
{
    TempFolder folder;
    folder.write("readable only.sh", kMarkingScript);
    folder.write("not a program", "just some text\n");
    makeExecutable(folder.file("not a program"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("a folder"));

    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {"", "no program file is named"},
        {folder.file("missing.sh"), "the file does not exist"},
        {folder.file("a folder"), "it is a folder, not a program file"},
        {folder.file("readable only.sh"), "the file is not marked as executable"},
        {folder.file("not a program"), "the system could not run it"},
    };
    for (const auto& c : cases) {
        const ProgramStart started = StartProgram(c.path);
        EXPECT_FALSE(started) << qPrintable(c.path);
        EXPECT_TRUE(started.reason.startsWith(c.reason)) << qPrintable(c.path) << ": " << qPrintable(started.reason);
    }
    // The script that lacks the execute bit must not have been run in any other way.
    EXPECT_FALSE(folder.exists("readable only.sh.started"));
}

} // namespace
