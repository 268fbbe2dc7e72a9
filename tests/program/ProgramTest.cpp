// The built program itself, as a user starts it: its own process on an X
// server with a window manager, against a sample installation and a real FTP
// server, driven with the keyboard through xdotool.
#include "ProgramTestSupport.h"
#include "common/FtpServer.h"
#include "settings/modINI.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace patchwell;

namespace {

const QString kWindowTitle = QStringLiteral("Quorvane Patchwell");

using Program = WithWindowManager<InstalledProgramTest>;

TEST_F(Program, GoesFromTheWelcomeThroughADownloadToFinish)
{
    folder.write("Server/Version.ini", "[Version]\r\nVersion=3.30\r\n");
    QFile updater(PATCHWELL_BIN_DIR "/updater-standin.sh");
    ASSERT_TRUE(updater.open(QIODevice::ReadOnly));
    folder.write("Server/Updates/setup.sh", updater.readAll().toStdString());
    FtpServer server(folder.file("Server"));
    folder.write("Patchwell/PatchwellDefaults.ini",
                 "[Patchwell]\nAppName=Quorvane\nSEECONFIG=1\nShowWizard=1\nHOST=" + server.host().toStdString()
                     + "\nUSER=quorvane\nPASS=" + ScrambleText("s3cret pass").toStdString()
                     + "\nFILES1=Updates/setup.sh\nPATH1=~~/Update/setup.sh\nEXECUTE=0\n");

    Running patchwell(program(), {}, environment());
    // The first run has no settings of its own and says so, then uses the defaults.
    const QString notice = WaitForWindow("Patchwell");
    ASSERT_FALSE(notice.isEmpty());
    Press(notice, "Return");
    const QString window = WaitForWindow(kWindowTitle);
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(QFile::exists(folder.file("Patchwell/Patchwell.ini"))) << "the defaults were copied for next time";

    // Enter goes on whenever Next is ready: pages 2 and 3, until the server sees the login.
    bool loggedIn = false;
    for (int press_ = 0; press_ < 20 && !loggedIn; ++press_) {
        Press(window, "Return");
        loggedIn = server.waitForEvent("login quorvane", 1000);
    }
    ASSERT_TRUE(loggedIn);

    // Page 4: the update check downloads the update and keeps its descriptor.
    const QString kept = folder.file("Quorvane/Data/Version.ini");
    const QString update = folder.file("Quorvane/Data/Update/setup.sh");
    bool downloaded = false;
    for (int press_ = 0; press_ < 20 && !downloaded; ++press_) {
        Press(window, "Return");
        downloaded = WaitUntil([&] { return ReadIni(kept, "Version", "Version") == "3.30"; }, 1000);
    }
    ASSERT_TRUE(downloaded);
    EXPECT_TRUE(QFileInfo(update).isExecutable());
    EXPECT_FALSE(QFile::exists(folder.file("Quorvane/Data/Version2.ini")));

    // Finish ends the program.
    for (int press_ = 0; press_ < 20 && patchwell.process.state() != QProcess::NotRunning; ++press_) {
        Press(window, "Return");
        patchwell.process.waitForFinished(1000);
    }
    ASSERT_EQ(patchwell.process.state(), QProcess::NotRunning);
    EXPECT_EQ(patchwell.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(patchwell.process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(update + ".started")) << "Finish without an after-update program starts nothing";
}

TEST_F(Program, WithoutQuorvaneItSaysSoAndWhereItLooked)
{
    folder.write("Windows/win.ini", "[Other]\n");
    Running patchwell(program(), {}, environment());
    const QString box = WaitForWindow("Patchwell  -  PROGRAM FOLDER NOT FOUND  ");
    ASSERT_FALSE(box.isEmpty());
    Press(box, "Return");
    ASSERT_TRUE(patchwell.process.waitForFinished(10000));
    EXPECT_EQ(patchwell.process.exitCode(), 1);
    const QString errors = QString::fromUtf8(patchwell.process.readAllStandardError());
    EXPECT_TRUE(errors.contains(folder.file("Windows") + "/win.ini")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("WINDIR")) << errors.toStdString();
}

} // namespace
