#include "ftp/FtpSession.h"
#include "settings/VendorTrust.h"
#include "wizard/FtpConnect.h"
#include "wizard/TransferFrame.h"

#include "OnlineWizardTest.h"
#include "common/FtpServer.h"
#include "common/Wait.h"

#include <QCloseEvent>
#include <QElapsedTimer>

#include "settings/modINI.h"

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

using Navigation = WizardTest;
using OnlineNavigation = OnlineWizardTest;

TEST_F(Navigation, ConfigShowsOnlyOnPageOneWhenSeeConfigIsOne)
{
    install.writeText("Patchwell/Patchwell.ini", "[Patchwell]\nSEECONFIG=1\nShowWizard=0\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    EXPECT_TRUE(button("cmdConfig")->isVisible());
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_EQ(form->runState().intPage, 2);
    EXPECT_TRUE(button("cmdConfig")->isHidden());
    QTest::mouseClick(button("cmdBack"), Qt::LeftButton);
    EXPECT_EQ(form->runState().intPage, 1);
    EXPECT_TRUE(button("cmdConfig")->isVisible());
    EXPECT_FALSE(button("cmdBack")->isEnabled());
}

TEST_F(Navigation, SeeConfigZeroHidesConfigForGood)
{
    install.writeText("Patchwell/Patchwell.ini", "[Patchwell]\nSEECONFIG=0\nShowWizard=0\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    EXPECT_TRUE(button("cmdConfig")->isHidden());
    ASSERT_NO_FATAL_FAILURE(next());
    QTest::mouseClick(button("cmdBack"), Qt::LeftButton);
    EXPECT_TRUE(button("cmdConfig")->isHidden());
}

TEST_F(Navigation, FinishWithoutAReadyUpdateEndsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    button("cmdNext")->setText("Finish");
    QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
    EXPECT_EQ(install.exitCodes, std::vector<int>{0});
}

/// Presses Cancel (or the close box) the moment the assistant appears on page 1.
struct InterruptCase {
    const char* name;
    bool closeBox;
};

void PrintTo(const InterruptCase& c, std::ostream* out)
{
    *out << c.name;
}

class InterruptedGreeting : public WizardTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptedGreeting, StopsThePageAndEndsAbout100msLater)
{
    ASSERT_TRUE(start());
    AssistantCharacter* merlin = form->runState().objMerlin;
    ASSERT_NE(merlin, nullptr);
    AssistantControl::SetPace(1); // speak at the natural pace, so that there is time to interrupt
    QElapsedTimer sinceInterrupt;
    QObject::connect(merlin, &AssistantCharacter::visibleChanged, form.get(), [&](bool visible) {
        if (!visible || sinceInterrupt.isValid())
            return;
        sinceInterrupt.start();
        if (GetParam().closeBox)
            form->close();
        else
            QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }, 10000));
    const qint64 elapsed = sinceInterrupt.elapsed();
    EXPECT_GE(elapsed, 90);
    EXPECT_LT(elapsed, 2000);
    EXPECT_EQ(form->runState().intClosing, 1);
    EXPECT_FALSE(button("cmdCancel")->isEnabled());
    EXPECT_FALSE(merlin->Visible());
    // The page stopped: Next and Config were never enabled, the page never finished.
    EXPECT_FALSE(button("cmdNext")->isEnabled());
    EXPECT_FALSE(button("cmdConfig")->isEnabled());
    EXPECT_EQ(form->runState().intMaxPage, 0);
    EXPECT_FALSE(install.exists("Quorvane/Data/Version.ini"));
    EXPECT_EQ(install.exitCodes, std::vector<int>{0});
}

INSTANTIATE_TEST_SUITE_P(Closing, InterruptedGreeting,
                         ::testing::Values(InterruptCase{"Cancel", false}, InterruptCase{"CloseBox", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Navigation, CancelPressedTwiceFindsCancelDisabled)
{
    install.writeText("Patchwell/Patchwell.ini", "[Patchwell]\nSEECONFIG=1\nShowWizard=0\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(button("cmdCancel")->isEnabled());
    QTest::mouseClick(button("cmdCancel"), Qt::LeftButton); // a click on a disabled button does nothing
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }));
    // A second press would have armed the 100 ms unload timer again, ending the
    // program a second time at most 100 ms after the first end; 250 ms covers it.
    QTest::qWait(250);
    EXPECT_EQ(install.exitCodes.size(), 1u);
}

TEST_F(OnlineNavigation, CancelOnceADownloadHasStartedAsksFirstAndTheCloseBoxStillCloses)
{
    serve("Version.ini", "[Version]\nVersion=3.25\n");
    startServer();
    settings();
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check()); // a transfer has started in this run: the descriptor's

    // Finish has disabled Cancel; were it pressed again it would ask, not close.
    button("cmdCancel")->setEnabled(true);
    install.nextAnswer = vbNo;
    QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
    ASSERT_EQ(install.boxes.size(), 1u);
    EXPECT_EQ(install.boxes[0].prompt, "Do you really want cancel the update ?");
    EXPECT_EQ(install.boxes[0].title, "Patchwell");
    EXPECT_EQ(install.boxes[0].style, vbYesNo | vbDefaultButton2);
    EXPECT_FALSE(form->runState().blnCancelDownload);
    EXPECT_TRUE(form->transferFrame().isVisible());

    install.nextAnswer = vbYes;
    QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
    EXPECT_TRUE(form->runState().blnCancelDownload);
    EXPECT_TRUE(form->transferFrame().isHidden());
    EXPECT_EQ(form->runState().intClosing, 0); // the wizard stays
    // Closing would arm the 100 ms unload timer; twice that passes without an end.
    QTest::qWait(250);
    EXPECT_FALSE(install.ended());

    // The close box still closes.
    form->close();
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }));
}

TEST_F(Navigation, TheUnloadClosesTheSessionWhateverItsState)
{
    TempFolder serverRoot;
    FtpServer server(serverRoot.path());
    install.writeText("Patchwell/Patchwell.ini",
                      "[Patchwell]\nSEECONFIG=1\nShowWizard=0\nHOST=" + server.host().toStdString()
                          + "\nUSER=quorvane\nPASS=" + ScrambleText("s3cret pass").toStdString() + "\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());

    // Before any connect: nothing is open, and closing it is harmless.
    QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }));
    EXPECT_EQ(form->ftpSession().hConnect, nullptr);

    // After a connect: both handles are closed.
    install.exitCodes.clear();
    form = std::make_unique<frmPatchwell>();
    ASSERT_TRUE(form->Form_Load());
    ASSERT_TRUE(FTPConnect(form->ftpSession(), *label("lblEnd"),
                           programState().strAppPath + programState().strSettingsFile, ReadVendorTrust()));
    ASSERT_NE(form->ftpSession().hInternet, nullptr);
    ASSERT_NE(form->ftpSession().hConnect, nullptr);
    form->close();
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }));
    EXPECT_EQ(form->ftpSession().hConnect, nullptr);
    EXPECT_EQ(form->ftpSession().hInternet, nullptr);
}

} // namespace
