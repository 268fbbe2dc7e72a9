// The patchwell-ini command-line tool, run as a vendor would run it.
#include "common/HostileFiles.h"
#include "common/TempFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun runTool(const QStringList& arguments, const QString& workingFolder = {})
{
    QProcess process;
    process.setProgram(QStringLiteral(PATCHWELL_BIN_DIR "/patchwell-ini"));
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start();
    EXPECT_TRUE(process.waitForFinished(10000));
    return ToolRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   process.readAllStandardOutput(), process.readAllStandardError()};
}

TEST(PatchwellIniTool, SetsAndGetsValuesAsThePatchwellFunctionsDo)
{
    TempFolder folder;
    const QString ini = folder.file("PatchwellDefaults.ini");
    EXPECT_EQ(runTool({"set", ini, "Patchwell", "HOST", "ftp.example.com"}).exitCode, 0);
    EXPECT_EQ(runTool({"set", ini, "Patchwell", "User", "vendor"}).exitCode, 0);
    EXPECT_EQ(folder.read("PatchwellDefaults.ini"), "[Patchwell]\nHOST=ftp.example.com\nUser=vendor\n");

    const ToolRun got = runTool({"get", ini, "patchwell", "host"});
    EXPECT_EQ(got.exitCode, 0);
    EXPECT_EQ(got.out, "ftp.example.com\n");
    EXPECT_EQ(runTool({"get", ini, "Patchwell", "missing"}).out, "\n");
    EXPECT_EQ(runTool({"get", folder.file("none.ini"), "Patchwell", "HOST"}).out, "\n");
}

TEST(PatchwellIniTool, KeepsEveryByteOfAValue)
{
    TempFolder folder;
    const QString ini = folder.file("a.ini");
    // Bytes that are not valid UTF-8 go through unchanged.
    const QByteArray value("caf\xE9 \x80\xFF!");
    folder.write("a.ini", std::string("[S]\nk=") + value.constData() + "\n");
    EXPECT_EQ(runTool({"get", ini, "S", "k"}).out, value + "\n");
}

TEST(PatchwellIniTool, AppliesTheDataPathToPathKeys)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("Data"));
    const QString data = QDir(folder.file("Data")).absolutePath();
    const QString ini = folder.file("Version.ini");
    EXPECT_EQ(runTool({"--data-path", data, "set", ini, "Version", "PATH", data + "/Update/setup.exe"}).exitCode, 0);
    EXPECT_EQ(folder.read("Version.ini"), "[Version]\nPATH=~~/Update/setup.exe\n");
    EXPECT_EQ(runTool({"get", ini, "Version", "PATH", "--data-path", data}).out,
              (data + "/Update/setup.exe\n").toUtf8());
    // Without --data-path the current folder is the data folder.
    EXPECT_EQ(runTool({"get", ini, "Version", "PATH"}, folder.path()).out,
              (folder.path() + "/Update/setup.exe\n").toUtf8());
}

TEST(PatchwellIniTool, ScramblesUnscramblesAndReadsVersions)
{
    EXPECT_EQ(runTool({"scramble", "abc"}).out, "klm\n");
    EXPECT_EQ(runTool({"unscramble", "klm"}).out, "abc\n");
    EXPECT_EQ(runTool({"version", "3.10"}).out, "3.1\n");
    EXPECT_EQ(runTool({"version", "no version"}).out, "0\n");
    EXPECT_EQ(runTool({"version", "3.5E2"}).out, "350\n");
    EXPECT_EQ(runTool({"--", "scramble", "--x"}).out, "77\x82\n");
}

TEST(PatchwellIniTool, AFailedWriteSaysWhyOnOneLine)
{
    TempFolder folder;
    const ToolRun run = runTool({"set", folder.file("missing/a.ini"), "S", "k", "v"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.startsWith("patchwell-ini: "));
    EXPECT_EQ(run.err.count('\n'), 1);
    EXPECT_TRUE(run.err.contains("does not exist")) << run.err.constData();
}

// Where Patchwell would read such a file as empty, the tool says why and fails,
// at once (runTool gives up after ten seconds).
TEST(PatchwellIniTool, RefusesAFileThatIsNotAnOrdinaryFileOfAtMost16MiB)
{
    TempFolder folder;
    std::vector<HostileFile> files;
    ASSERT_NO_FATAL_FAILURE(MakeHostileFiles(folder, files));
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.what);
        const ToolRun got = runTool({"get", file.path, "Patchwell", "HOST"});
        EXPECT_EQ(got.exitCode, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(QString::fromLocal8Bit(got.err), "patchwell-ini: " + file.reason + "\n");

        const ToolRun set = runTool({"set", file.path, "Patchwell", "HOST", "x"});
        EXPECT_EQ(set.exitCode, 1);
        EXPECT_EQ(QString::fromLocal8Bit(set.err),
                  "patchwell-ini: cannot set HOST in " + file.path + ": " + file.reason + "\n");
    }
}

TEST(PatchwellIniTool, ExplainsItselfAndRejectsWrongCalls)
{
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* word : {"get FILE SECTION KEY", "set FILE SECTION KEY VALUE", "--data-path DIR", "scramble TEXT",
                             "unscramble TEXT", "version TEXT"})
        EXPECT_TRUE(help.out.contains(word)) << word;

    const QList<QStringList> wrongCalls = {
        {},
        {"get", "a.ini", "S"},
        {"set", "a.ini", "S", "k"},
        {"frobnicate"},
        {"scramble"},
        {"version", "1", "2"},
        {"--data-path"},
        {"--bogus", "scramble", "x"},
    };
    for (const QStringList& call : wrongCalls) {
        const ToolRun run = runTool(call);
        EXPECT_EQ(run.exitCode, 2) << call.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("Usage:")) << call.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

} // namespace
