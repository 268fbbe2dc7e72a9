/*
 * Tests for the wizard's time and date wording and for its first two pages, with and without the
 * on-screen assistant. Each fixture test writes the sample installation's ini files, starts the
 * wizard, presses Next through the helpers, and then checks label texts, button states and the
 * program state. The assistant tests connect to the character's requestStarted, requestFinished
 * and visibleChanged signals before driving the page. This lets them record which requests ran,
 * where he appeared and what the buttons showed at that moment. The online test differs in one
 * way: it serves a Version.ini from a local server before starting.
 */
#include "wizard/WizardPages.h"
#include "assistant/SpeechBalloon.h"
#include "common/Wait.h"
#include "platform/Clock.h"
#include "settings/modINI.h"
#include "update/UpdateDescriptor.h"

#include "OnlineWizardTest.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

// The word changes exactly at 12:00 and 18:00; the last second before each boundary still gives
// the earlier word, and midnight counts as morning.
TEST(GreetingWord, FollowsTheTimeOfDay)
{
    EXPECT_EQ(GreetingWord(QTime(0, 0, 0)), "Morning");
    EXPECT_EQ(GreetingWord(QTime(11, 59, 59)), "Morning");
    EXPECT_EQ(GreetingWord(QTime(12, 0, 0)), "Afternoon");
    EXPECT_EQ(GreetingWord(QTime(17, 59, 59)), "Afternoon");
    EXPECT_EQ(GreetingWord(QTime(18, 0, 0)), "Evening");
    EXPECT_EQ(GreetingWord(QTime(23, 59, 59)), "Evening");
}

TEST(DescriptorDate, IsWrittenAsTheDescriptorKeepsIt)
{
    // The format has no leading zero on the day or hour, a three-letter month and a 12-hour clock:
    // 21:07 gives 9:07 pm, 00:30 gives 12:30 am and 12:00 gives 12:00 pm.
    EXPECT_EQ(descriptor::DateText(QDateTime(QDate(2026, 3, 5), QTime(21, 7))), "5 Mar 2026 at 9:07 pm");
    EXPECT_EQ(descriptor::DateText(QDateTime(QDate(2026, 12, 25), QTime(0, 30))), "25 Dec 2026 at 12:30 am");
    EXPECT_EQ(descriptor::DateText(QDateTime(QDate(2027, 1, 1), QTime(12, 0))), "1 Jan 2027 at 12:00 pm");
}

using Pages = WizardTest;
using OnlinePages = OnlineWizardTest;

TEST_F(Pages, PageOneWelcomesAndCreatesTheDescriptor)
{
    // ShowWizard=1 loads the assistant, so the last check also shows that he is hidden again once
    // page one has been presented.
    install.writeText("Patchwell/Patchwell.ini", "[Patchwell]\nAppName=Quorvane\nSEECONFIG=1\nShowWizard=1\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    EXPECT_EQ(label("lblCaption")->text(), "Welcome to the Patchwell of Quorvane");
    EXPECT_EQ(label("lblInfo")->text(),
              "Patchwell checks for more recent updates of Quorvane available on the Internet.");
    EXPECT_EQ(label("lblInfo2")->text(),
              "This wizard will check the Internet for any updates to Quorvane.  You must have a connection to the "
              "Internet configured and a working WinSock layer for Patchwell to function properly.");
    EXPECT_EQ(label("lblEnd")->text(), "Click Next to continue Quorvane Patchwell.");
    EXPECT_EQ(label("lblInfoNew")->text(), "You have Quorvane Version 3.25 installed.");
    EXPECT_TRUE(label("lblInfoNew")->isVisible());
    EXPECT_TRUE(button("cmdNext")->isEnabled());
    EXPECT_FALSE(button("cmdBack")->isEnabled());
    EXPECT_TRUE(button("cmdConfig")->isEnabled());
    EXPECT_TRUE(button("cmdConfig")->isVisible());
    EXPECT_TRUE(button("cmdInstall")->isHidden());
    // The installed version is read during page one, and the descriptor is left holding only the
    // Make Item entry.
    EXPECT_EQ(programState().strLocalVersion, "3.25");
    EXPECT_EQ(install.readText("Quorvane/Data/Version.ini"), "[Version]\nMake Item=Temp info\n");
    EXPECT_FALSE(form->runState().objMerlin->Visible());
}

TEST_F(Pages, PageTwoWithNothingWaiting)
{
    // 5.10 and 5.1 are the same number: nothing waits.
    install.writeText("Quorvane/Client.ini",
                      "[Registration]\nParentDataPath=" + install.dataFolder().toStdString() + "\nVersionNumber=5.1\n");
    // The descriptor's PATH starts with ~~/, which the page replaces with the data path when it
    // builds strUpdateFile.
    install.writeText("Quorvane/Data/Version.ini", "[Version]\nVersion=5.10\nPATH=~~/setup.run\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_EQ(label("lblCaption")->text(), "Internet Connection");
    EXPECT_EQ(label("lblInfo")->text(),
              "Click Next to check the Internet for an update to the latest version of Quorvane.  If you are not "
              "connected, Patchwell will automatically connect to the Internet.\r\n");
    EXPECT_EQ(label("lblInfo2")->text(), "");
    EXPECT_EQ(label("lblEnd")->text(), "Press Next to connect to the Quorvane Patchwell Server.");
    EXPECT_TRUE(button("cmdInstall")->isHidden());
    EXPECT_TRUE(label("lblInfoNew")->isHidden());
    EXPECT_TRUE(button("cmdBack")->isEnabled());
    // The stored install version is the client's 5.1, not the descriptor's 5.10.
    EXPECT_EQ(programState().strInstallVersion, "5.1");
    EXPECT_EQ(programState().strUpdateFile, programState().strDataPath + "setup.run");
}

TEST_F(Pages, PageTwoOffersAWaitingUpdate)
{
    // The update file's modification time is fixed so that the downloaded date in the message is
    // predictable; 14:05 on 3 Nov 2026 is written through the same date format as 2:05 pm.
    install.writeText("Quorvane/Data/setup.run", "#!/bin/sh\n");
    const QDateTime stamp(QDate(2026, 11, 3), QTime(14, 5));
    QFile file(install.folder.file("Quorvane/Data/setup.run"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    install.writeText("Quorvane/Data/Version.ini",
                      "[Version]\nVersion=3.30\nPATH=~~/setup.run\nLastChecked=2 Nov 2026 at 8:00 am\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    ASSERT_NO_FATAL_FAILURE(next());
    // The message has two spaces before the date, and the LastChecked value is copied into it
    // unchanged.
    EXPECT_EQ(
        label("lblInfoNew")->text(),
        "Click 'Install', to install the Version 3.30 Update.  Version 3.30 was downloaded  3 Nov 2026 at 2:05 pm "
        "and, you last checked for an update on 2 Nov 2026 at 8:00 am.");
    EXPECT_TRUE(label("lblInfoNew")->isVisible());
    EXPECT_TRUE(button("cmdInstall")->isVisible());
    EXPECT_TRUE(button("cmdInstall")->isEnabled());
    EXPECT_EQ(programState().strInstallVersion, "3.30");
    // The file named by PATH exists, so it is not flagged as missing.
    EXPECT_EQ(form->runState().intFileMissing, 0);
}

TEST_F(Pages, PageTwoReportsAMissingUpdateFile)
{
    // PATH names a file that is never written, and LastChecked is free text ("yesterday") that is
    // inserted as is.
    install.writeText("Quorvane/Data/Version.ini", "[Version]\nVersion=4.0\nPATH=~~/gone.run\nLastChecked=yesterday\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_EQ(label("lblInfoNew")->text(),
              "Click 'Install', to install the Version 4.0 Update.  Version 4.0 was downloaded but has been deleted or "
              "moved and you last checked on yesterday.");
    EXPECT_TRUE(button("cmdInstall")->isVisible());
    // The update cannot be installed without its file, so Install is shown but stays disabled.
    EXPECT_FALSE(button("cmdInstall")->isEnabled());
    EXPECT_EQ(form->runState().intFileMissing, 1);
}

// Page two sets the Install button only on its first visit; a return with Back keeps the state
// that the connecting page left.
TEST_F(OnlinePages, ALaterVisitOfPageTwoLeavesInstallAsTheConnectingPageLeftIt)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    startServer();
    settings();
    install.writeText("Quorvane/Data/setup.run", "x");
    install.writeText("Quorvane/Data/Version.ini", "[Version]\nVersion=3.30\nPATH=~~/setup.run\n");
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_TRUE(button("cmdInstall")->isVisible());
    // The second Next runs the connecting page against the local server, which hides Install.
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_TRUE(button("cmdInstall")->isHidden());
    QTest::mouseClick(button("cmdBack"), Qt::LeftButton);
    // Waiting for Next to be enabled as well as for the page number means that page two has
    // finished its own setup before anything is checked.
    ASSERT_TRUE(WaitUntil([&] { return form->runState().intPage == 2 && button("cmdNext")->isEnabled(); }));
    EXPECT_EQ(label("lblCaption")->text(), "Internet Connection");
    EXPECT_TRUE(button("cmdInstall")->isHidden());
    EXPECT_TRUE(label("lblInfoNew")->isHidden());
}

// A step number without a page of its own runs only the steps every page shares.
TEST_F(Pages, OtherPageNumbersGetOnlyTheCommonTail)
{
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    const QString caption = label("lblCaption")->text();
    // Back is enabled first so that the test proves ShowStep turns it off.
    button("cmdBack")->setEnabled(true);
    form->ShowStep(7);
    EXPECT_FALSE(button("cmdBack")->isEnabled());
    // intMaxPage rises to the highest step shown, and the caption from page one is left untouched.
    EXPECT_EQ(form->runState().intMaxPage, 7);
    EXPECT_EQ(label("lblCaption")->text(), caption);
    // A lower step does not lower intMaxPage.
    form->ShowStep(0);
    EXPECT_EQ(form->runState().intMaxPage, 7);
}

TEST_F(Pages, WithTheAssistantOffNothingIsShownOrSaid)
{
    // ShowWizard=0 turns the assistant off; AssistantAppearances counts any appearance during the
    // whole test.
    install.writeText("Patchwell/Patchwell.ini", "[Patchwell]\nAppName=Quorvane\nSEECONFIG=1\nShowWizard=0\n");
    AssistantAppearances appearances;
    ASSERT_TRUE(start());
    // Page one is reached when intMaxPage becomes 1; the wait allows up to 10 seconds.
    ASSERT_TRUE(WaitUntil([&] { return form->runState().intMaxPage == std::int16_t(1); }, 10000));
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_EQ(appearances.count, 0);
    EXPECT_EQ(form->runState().objMerlin, nullptr) << "nor is he loaded";
}

// The assistant presents a page only when it first raises intMaxPage, so revisiting page two after
// Back adds no visibility changes.
TEST_F(Pages, TheAssistantPresentsNewPagesOnly)
{
    ASSERT_TRUE(start());
    // The spy is attached right after start, before page one presents itself, so it also counts
    // page one's show and hide.
    QSignalSpy visibility(form->runState().objMerlin, &AssistantCharacter::visibleChanged);
    ASSERT_TRUE(WaitUntil([&] { return form->runState().intMaxPage == std::int16_t(1); }, 10000));
    EXPECT_GE(visibility.count(), 2); // shown, then hidden
    ASSERT_NO_FATAL_FAILURE(next());
    const int afterPageTwo = visibility.count();
    EXPECT_GT(afterPageTwo, 2);
    QTest::mouseClick(button("cmdBack"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form->runState().intPage == std::int16_t(1); }));
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_EQ(visibility.count(), afterPageTwo);
}

} // namespace

namespace {

/// A downloaded update 3.30 that waits to be installed.
void WaitingUpdate(SampleInstallation& install)
{
    // No file time is set here, so tests that use this helper do not check the downloaded date.
    install.writeText("Quorvane/Data/setup.run", "#!/bin/sh\n");
    install.writeText("Quorvane/Data/Version.ini",
                      "[Version]\nVersion=3.30\nPATH=~~/setup.run\nLastChecked=2 Nov 2026 at 8:00 am\n");
}

// Each case fixes the clock and rebuilds the form so that the greeting is chosen afresh from that
// time: 9:15 gives Morning, 12:00 Afternoon and 20:30 Evening.
TEST_F(Pages, TheGreetingFollowsTheClock)
{
    const struct {
        QTime time;
        const char* greeting;
    } cases[] = {{QTime(9, 15), "Good Morning! . ."}, {QTime(12, 0), "Good Afternoon! . ."},
                 {QTime(20, 30), "Good Evening! . ."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.greeting);
        const clock::Override now(QDateTime(QDate(2026, 3, 5), c.time));
        form.reset();
        ASSERT_TRUE(start());
        QStringList speeches;
        // Balloon texts are collected each time a Speak request finishes, while the balloon is
        // still among the application's widgets.
        QObject::connect(form->runState().objMerlin, &AssistantCharacter::requestFinished, form.get(),
                         [&](const QString& request) {
                             if (request != "Speak")
                                 return;
                             for (QWidget* widget : QApplication::allWidgets()) {
                                 if (auto* balloon = qobject_cast<assistant::SpeechBalloon*>(widget))
                                     speeches << balloon->text();
                             }
                         });
        ASSERT_TRUE(WaitUntil([&] { return form->runState().intMaxPage == 1; }));
        ASSERT_FALSE(speeches.isEmpty());
        // The greeting is the first thing he says on page one.
        EXPECT_EQ(speeches.first(), c.greeting);
    }
}

// Page two presents a waiting update in two spoken steps; the test records each request, each
// place where he appears and the Install state during the first step.
TEST_F(Pages, TheAssistantPresentsAWaitingUpdateBesideInstallThenOffersNext)
{
    WaitingUpdate(install);
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    AssistantCharacter* merlin = form->runState().objMerlin;
    QStringList requests;
    QObject::connect(merlin, &AssistantCharacter::requestStarted, form.get(),
                     [&](const QString& request) { requests << request; });
    QList<QPoint> places;
    QObject::connect(merlin, &AssistantCharacter::visibleChanged, form.get(), [&](bool visible) {
        if (visible)
            places << QPoint(merlin->Left(), merlin->Top());
    });
    bool installEnabledWhileSpeaking = true;
    QObject::connect(merlin, &AssistantCharacter::requestStarted, form.get(), [&](const QString& request) {
        // One recorded place means he is still at the first spot, beside Install.
        if (request == "Speak" && places.size() == 1)
            installEnabledWhileSpeaking = button("cmdInstall")->isEnabled();
    });
    ASSERT_NO_FATAL_FAILURE(next());
    // Two spoken steps: beside Install at (230, 175), then at the usual place,
    // from the window's corner: its frame's left edge, and a frame top at least
    // a classic dialog's 22 pixels above the client area (the test platform's
    // frame is thinner).
    const QPoint corner(form->frameGeometry().left(),
                        std::min(form->frameGeometry().top(), form->geometry().top() - 22));
    ASSERT_EQ(places.size(), 2);
    // The same offset applies to both spots, so the second place is 200 pixels right of the first.
    EXPECT_EQ(places[0], corner + QPoint(230 - 78, 175 - 33));
    EXPECT_EQ(places[1], corner + QPoint(430 - 78, 175 - 33));
    // The two steps together make three speeches and two downward gestures.
    EXPECT_EQ(requests.count("Speak"), 3);
    EXPECT_EQ(requests.count("Play GestureDown"), 2);
    // Install is enabled only after the first step, so it is still disabled while he speaks beside
    // it.
    EXPECT_FALSE(installEnabledWhileSpeaking) << "Install is enabled once the update has been presented";
    EXPECT_TRUE(button("cmdInstall")->isEnabled());
    EXPECT_TRUE(button("cmdNext")->isEnabled());
    EXPECT_FALSE(merlin->Visible());
}

TEST_F(Pages, AClickOnTheAssistantsBalloonEndsTheGreetingAndThePageGoesOn)
{
    install.writeText("Patchwell/Patchwell.ini", "[Patchwell]\nAppName=Quorvane\nSEECONFIG=1\nShowWizard=1\n");
    // A slower pace keeps the greeting running long enough for the click to land during its first
    // speech.
    AssistantControl::SetPace(0.4); // the greeting takes several seconds at this pace, without a voice
    ASSERT_TRUE(start());
    AssistantCharacter* merlin = form->runState().objMerlin;
    // The page waits for him inside its own event loop: the click comes from
    // there, a moment after his first words begin.
    QStringList requests;
    bool nextEnabledBeforeTheClick = true;
    QElapsedTimer clock;
    QObject::connect(merlin, &AssistantCharacter::requestStarted, form.get(), [&](const QString& request) {
        requests << request;
        // Only the first Speak schedules the click; later ones are only recorded.
        if (request != "Speak" || requests.count("Speak") > 1)
            return;
        // 200 ms after the first speech starts, the visible balloon is clicked at its centre and
        // the timer starts.
        QTimer::singleShot(200, form.get(), [&] {
            nextEnabledBeforeTheClick = button("cmdNext")->isEnabled();
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() == "assistantBalloon" && window->isVisible()) {
                    clock.start();
                    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, window->height() / 2));
                }
            }
        });
    });
    ASSERT_TRUE(WaitUntil([&] { return form->runState().intMaxPage == std::int16_t(1); }, 20000));
    ASSERT_TRUE(clock.isValid()) << "the balloon was clicked";
    // The page must finish within 2.5 seconds of the click, which shows that the remaining
    // speeches were dropped.
    EXPECT_LT(clock.elapsed(), 2500) << "the page went on at once, not after the greeting's other speeches";
    EXPECT_FALSE(nextEnabledBeforeTheClick);
    // Exactly one Speak shows the click ended the greeting before any further speech began.
    EXPECT_EQ(requests.count("Speak"), 1) << requests.join(", ").toStdString();
    EXPECT_FALSE(merlin->Visible());
    EXPECT_TRUE(button("cmdNext")->isEnabled());
    EXPECT_TRUE(button("cmdConfig")->isEnabled());
    // Once the page finishes, Next and Config are enabled and Next has the focus.
    EXPECT_EQ(form->focusWidget(), button("cmdNext"));
}

TEST_F(Pages, TheCloseBoxWhileTheAssistantPresentsAWaitingUpdateStopsThePage)
{
    WaitingUpdate(install);
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    AssistantCharacter* merlin = form->runState().objMerlin;
    AssistantControl::SetPace(1); // the natural pace, so that the speech can be interrupted
    QObject::connect(merlin, &AssistantCharacter::requestStarted, form.get(), [&](const QString& request) {
        // intClosing is tested so that close is requested only once, even if another Speak starts
        // while closing.
        if (request == "Speak" && form->runState().intClosing == 0)
            form->close();
    });
    QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
    // The test waits for the installation run to end after the close box.
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }));
    EXPECT_EQ(form->runState().intClosing, 1);
    EXPECT_FALSE(merlin->Visible());
    // The page stopped in its first spoken step: Install shown but never enabled,
    // Next not enabled again, the page never finished.
    EXPECT_TRUE(button("cmdInstall")->isVisible());
    EXPECT_FALSE(button("cmdInstall")->isEnabled());
    EXPECT_FALSE(button("cmdNext")->isEnabled());
    // intMaxPage stays at 1 because page two never finished, and the run exits with code 0.
    EXPECT_EQ(form->runState().intMaxPage, 1);
    EXPECT_EQ(install.exitCodes, std::vector<int>{0});
}

} // namespace
