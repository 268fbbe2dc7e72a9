// The two ways into the installation hand-off from the wizard: Install on page 2
// for a downloaded update that waits, and Finish after an update run.
#include "common/Wait.h"
#include "settings/modINI.h"

#include "OnlineWizardTest.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

class HandoffEntry : public OnlineWizardTest {
protected:
    /// A copy of the test updater at `relative` under the data folder.
    QString installUpdater(const QString& relative)
    {
        const QString path = install.folder.file("Quorvane/Data/" + relative);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(QStringLiteral(PATCHWELL_BIN_DIR "/updater-standin.sh"), path));
        return path;
    }
    static bool started(const QString& program) { return QFile::exists(program + ".started"); }

    /// A run that downloads the test updater as the update file, up to Finish.
    void downloadAnUpdate(const std::string& extraSettings)
    {
        serve("Version.ini", "[Version]\nVersion=3.30\n");
        QFile updater(QStringLiteral(PATCHWELL_BIN_DIR "/updater-standin.sh"));
        ASSERT_TRUE(updater.open(QIODevice::ReadOnly));
        serve("Updates/setup.sh", updater.readAll().toStdString());
        startServer();
        settings(std::string("FILES1=Updates/setup.sh\nPATH1=~~/setup.sh\n") + extraSettings);
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());
        ASSERT_TRUE(form->runState().blnUpdateReady);
    }
};

TEST_F(HandoffEntry, InstallOnPageTwoStartsTheWaitingUpdate)
{
    install.writeText("Patchwell/Patchwell.ini", "[Patchwell]\nSEECONFIG=1\nShowWizard=0\n");
    const QString updater = installUpdater("Update files/setup now.sh");
    install.writeText("Quorvane/Data/Version.ini", "[Version]\nVersion=3.30\nPATH=~~/Update files/setup now.sh\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    ASSERT_NO_FATAL_FAILURE(next());
    ASSERT_TRUE(button("cmdInstall")->isEnabled());
    QTest::mouseClick(button("cmdInstall"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return started(updater); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }));
    EXPECT_EQ(form->runState().intClosing, 1);
    EXPECT_FALSE(button("cmdInstall")->isEnabled());
    EXPECT_FALSE(button("cmdCancel")->isEnabled());
    EXPECT_FALSE(button("cmdNext")->isEnabled()); // the pages cannot move on during the hand-off
    EXPECT_FALSE(button("cmdBack")->isEnabled());
}

TEST_F(HandoffEntry, FinishAfterAnUpdateRunsTheAfterUpdateProgram)
{
    const QString afterUpdate = installUpdater("after update.sh");
    ASSERT_NO_FATAL_FAILURE(downloadAnUpdate("EXECUTE=1\nEXECFILES=~~/after update.sh\n"));
    const QString downloaded = install.folder.file("Quorvane/Data/setup.sh");
    QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return started(afterUpdate); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }));
    EXPECT_FALSE(started(downloaded));
    EXPECT_EQ(programState().strUpdateFile, afterUpdate);
}

TEST_F(HandoffEntry, FinishEndsWithoutRunningWhatIsMissingOrSwitchedOff)
{
    const QString afterUpdate = installUpdater("after.sh");
    for (const char* execute : {"EXECUTE=1\nEXECFILES=~~/missing.sh\n", "EXECUTE=0\nEXECFILES=~~/after.sh\n",
                                "EXECUTE=\nEXECFILES=~~/after.sh\n"}) {
        SCOPED_TRACE(execute);
        install.exitCodes.clear();
        install.remove("Quorvane/Data/Version.ini");
        ASSERT_NO_FATAL_FAILURE(downloadAnUpdate(execute));
        QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
        EXPECT_EQ(install.exitCodes, std::vector<int>{0}); // ended at once, through the unload
        EXPECT_EQ(form->runState().intClosing, 0);
        // Nothing was started: the hand-off, the only thing that starts a
        // program, sets the closing flag before it ends.
        EXPECT_FALSE(started(afterUpdate));
        form.reset();
        server.reset();
    }
}

} // namespace
