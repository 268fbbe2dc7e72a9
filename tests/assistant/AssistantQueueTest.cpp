/*
 * Exercises a loaded character's request queue through its signals: requests return at once and
 * run later one after the other, Stop, StopAll and clicks cut parts of that queue, and position,
 * balloon, window flags and pace behave as the wizard relies on. The fixture logs each request's
 * start and end and each visibility change into one list, so most tests compare that list. SetPace
 * is set on the class, so the fixture sets 0 to make requests near instant and each test that
 * needs time raises it before queuing.
 */
#include "assistant/Assistant.h"
#include "assistant/AssistantPace.h"
#include "assistant/CharacterWindow.h"
#include "assistant/SpeechBalloon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

// Long enough that speaking it takes several seconds at pace 0.3, which gives the tests time to
// interrupt it.
const QString kLongLine =
    "I'm your Quorvane Update Wizard. I will check the Internet for any updates to Quorvane . . .  You must have a "
    "connection to the Internet configured and working to retrieve any updates properly.";

/// A loaded Merlin whose requests and visibility changes are written to one log.
class Assistant : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pace 0 makes the load and every following request fast unless a test raises it.
        AssistantControl::SetPace(0);
        const Result<void> loaded = control.LoadCharacter("Merlin", PATCHWELL_CHARACTER_FILE);
        ASSERT_TRUE(loaded) << loaded.reason();
        merlin = control.Character("Merlin");
        ASSERT_NE(merlin, nullptr);
        // Start and end entries carry the request's text, such as "Play Greet" or "MoveTo
        // 652,342", so the log records both order and arguments.
        QObject::connect(merlin, &AssistantCharacter::requestStarted,
                         [this](const QString& r) { log << "start " + r; });
        QObject::connect(merlin, &AssistantCharacter::requestFinished, [this](const QString& r) { log << "end " + r; });
        QObject::connect(merlin, &AssistantCharacter::visibleChanged,
                         [this](bool visible) { log << (visible ? "visible" : "hidden"); });
    }
    // The pace outlives the fixture, so it goes back to 1 for whatever runs next.
    void TearDown() override { AssistantControl::SetPace(1); }

    /// The wizard's wait: let events run while the character reports itself visible.
    bool waitHidden(int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        // Spins the event loop itself rather than sleeping, because the queued requests only
        // advance while events are processed; false means the character was still visible after
        // the timeout.
        while (merlin->Visible()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents();
        }
        return true;
    }

    // The character and its balloon are separate top-level windows, found by the object names
    // "assistantCharacter" and "assistantBalloon".
    QWidget* topLevel(const char* name) const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name)
                return w;
        return nullptr;
    }

    AssistantControl control;
    AssistantCharacter* merlin = nullptr;
    QStringList log;
};

TEST_F(Assistant, RequestsReturnAtOnceAndRunOneAfterTheOtherInOrder)
{
    merlin->SetLeft(300);
    merlin->SetTop(200);
    merlin->Show();
    merlin->Get("Animation", "Gesturing");
    merlin->Play("Greet");
    merlin->Speak("Good Morning! . .");
    merlin->MoveTo(652, 342);
    merlin->Play("GestureDown");
    merlin->Hide();
    // Only the visibility change from Show is logged before the event loop runs; no request has
    // started yet.
    EXPECT_EQ(log, QStringList{"visible"}) << "nothing runs inside the calls";
    EXPECT_TRUE(merlin->Visible());

    ASSERT_TRUE(waitHidden());
    // Get leaves no entry, and "hidden" follows "end Hide", so visibility turns false only when
    // the Hide itself has run.
    EXPECT_EQ(log, (QStringList{"visible", "start Show", "end Show", "start Play Greet", "end Play Greet",
                                "start Speak", "end Speak", "start MoveTo 652,342", "end MoveTo 652,342",
                                "start Play GestureDown", "end Play GestureDown", "start Hide", "end Hide", "hidden"}));
    EXPECT_EQ(merlin->Left(), 652);
    EXPECT_EQ(merlin->Top(), 342);
}

TEST_F(Assistant, VisibleStaysTrueUntilTheQueuedHideHasRun)
{
    merlin->Show();
    EXPECT_TRUE(merlin->Visible()) << "visible as soon as Show is issued";
    merlin->Speak("Click Next to Continue . . .");
    merlin->Hide();
    // Follow Visible from every event until it turns false.
    QStringList seen;
    // Connected after the requests were issued, and it still sees the Show finish, because nothing
    // has run yet.
    QObject::connect(merlin, &AssistantCharacter::requestFinished,
                     [&](const QString& r) { seen << r + (merlin->Visible() ? " visible" : " hidden"); });
    ASSERT_TRUE(waitHidden());
    // Visible reads true at the end of Show and of Speak and false only once Hide has finished.
    EXPECT_EQ(seen, (QStringList{"Show visible", "Speak visible", "Hide hidden"}));

    // Hide, then Show again before the Hide has run: the character stays visible.
    merlin->Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.endsWith("end Show"); }, 5000));
    // A Hide and a Show issued back to back both run, and the later Show leaves the character and
    // its window visible.
    merlin->Hide();
    merlin->Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count("end Show") == 2; }, 5000)) << "both were carried out";
    EXPECT_TRUE(merlin->Visible());
    EXPECT_TRUE(topLevel("assistantCharacter")->isVisible());
}

TEST_F(Assistant, StopAllDropsTheQueueSoAFollowingHideIsPrompt)
{
    // At 0.3 one long speech alone outlasts the 1500 ms limit checked below, so passing needs
    // StopAll to cut it.
    AssistantControl::SetPace(0.3); // speech takes seconds, the hide a fraction of one
    merlin->Show();
    merlin->Speak(kLongLine);
    merlin->Speak(kLongLine);
    merlin->Play("Congratulate");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("start Speak"); }, 5000));
    auto* balloon = qobject_cast<assistant::SpeechBalloon*>(topLevel("assistantBalloon"));
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());

    QElapsedTimer clock;
    clock.start();
    // StopAll ends the running speech and drops the second speech and Congratulate, so the Hide
    // queued after it runs next.
    merlin->StopAll();
    merlin->Hide();
    ASSERT_TRUE(waitHidden());
    EXPECT_LT(clock.elapsed(), 1500) << "a long speech alone takes over 3 s at this pace";
    EXPECT_EQ(log.count("start Speak"), 1) << log.join(", ").toStdString();
    EXPECT_FALSE(log.contains("start Play Congratulate"));
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_FALSE(topLevel("assistantCharacter")->isVisible());

    // With the character already hidden, the closing StopAll, Hide and wait end at once.
    merlin->StopAll();
    merlin->Hide();
    EXPECT_FALSE(merlin->Visible());
}

TEST_F(Assistant, AClickEndsHisSpeechAndSkipsTheRestOfTheStepToItsHide)
{
    // Clicked on the balloon while he speaks, or on him while he plays: the
    // rest of what he was asked before the Hide is dropped, the Hide runs, and
    // the requests issued after that Hide (the next step) still run.
    struct Case {
        const char* name;
        const char* clickedWhen;
        const char* window;
    };
    // The click comes either while the first speech runs, through the balloon, or while Greet
    // plays, through the character window.
    for (const Case& c : {Case{"the balloon", "start Speak", "assistantBalloon"},
                          Case{"the character", "start Play Greet", "assistantCharacter"}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        AssistantControl::SetPace(0.3); // the step takes over ten seconds at this pace
        merlin->Show();
        merlin->Play("Greet");
        merlin->Speak(kLongLine);
        merlin->Play("GestureDown");
        merlin->Speak(kLongLine);
        // The first Hide closes the clicked step; the Show, Speak and Hide after it form the next
        // step, which must survive the click.
        merlin->Hide();
        merlin->Show();
        merlin->Speak("Click Next to Continue . . .");
        merlin->Hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(c.clickedWhen); }, 5000));
        QWidget* clicked = topLevel(c.window);
        ASSERT_NE(clicked, nullptr);
        ASSERT_TRUE(clicked->isVisible());
        QElapsedTimer clock;
        clock.start();
        // The click lands in the middle of the window, where the balloon's text or the figure is
        // drawn.
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(clicked->width() / 2, clicked->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("end Hide"); }, 5000));
        EXPECT_LT(clock.elapsed(), 3000) << "the Hide came at once, not after the speeches";
        EXPECT_FALSE(topLevel("assistantBalloon")->isVisible());
        AssistantControl::SetPace(0);
        ASSERT_TRUE(waitHidden());
        const QStringList started = log.filter(QRegularExpression("^start "));
        // Clicked during the speech, that speech and the next step's make 2; clicked during Greet,
        // the first speech never starts, leaving 1.
        EXPECT_EQ(started.count("start Speak"), c.clickedWhen == QString("start Speak") ? 2 : 1)
            << "one speech of the clicked step at most, and the next step's";
        EXPECT_FALSE(log.contains("start Play GestureDown")) << log.join(", ").toStdString();
        EXPECT_EQ(log.count("end Hide"), 2) << "the next step ran to its own Hide";
        EXPECT_EQ(log.count("end Show"), 2);
    }
}

TEST_F(Assistant, StopEndsTheRequestItNamesWhetherRunningOrWaiting)
{
    AssistantControl::SetPace(0.2);
    merlin->Show();
    const AssistantRequest searching = merlin->Play("Searching");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("start Play Searching"); }, 5000));
    // At pace 0.2 this waits several passes of the Searching loop, showing that it does not end by
    // itself while nothing waits behind it.
    QTest::qWait(1500); // several times the length of its loop at this pace
    EXPECT_FALSE(log.contains("end Play Searching")) << "searching goes on until stopped";
    // Stop reports the end before it returns, so the log's last entry is already there.
    merlin->Stop(searching);
    EXPECT_TRUE(log.endsWith("end Play Searching"));
    merlin->Play("RestPose");
    merlin->Hide();
    ASSERT_TRUE(waitHidden());
    EXPECT_TRUE(log.contains("end Play RestPose"));

    // Stopped while it still waits behind the Show: it never plays, and the
    // Show it waited for runs to its end.
    log.clear();
    AssistantControl::SetPace(1);
    merlin->Show();
    const AssistantRequest waiting = merlin->Play("Searching");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("start Show"); }, 5000));
    QElapsedTimer clock;
    clock.start();
    // Naming the waiting request removes it from the queue without touching the Show that runs
    // now.
    merlin->Stop(waiting);
    EXPECT_FALSE(log.contains("end Show")) << "the running Show is not the request named";
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("end Show"); }, 5000));
    // Over 500 ms at pace 1 means the Show was not cut short by the Stop.
    EXPECT_GT(clock.elapsed(), 500) << "the Show played its whole animation";
    // A request still queued starts as soon as the one before it ends; 100 ms
    // leaves room for a busy machine.
    QTest::qWait(100);
    EXPECT_FALSE(log.contains("start Play Searching"));

    // A request that is done names nothing that runs now.
    const AssistantRequest greeting = merlin->Play("Greet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("end Play Greet"); }, 10000));
    const AssistantRequest search = merlin->Play("Searching");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("start Play Searching"); }, 5000));
    // A finished request and a default-constructed one both match nothing, so the running
    // Searching goes on.
    merlin->Stop(greeting);
    merlin->Stop(AssistantRequest{});
    // A stop ends its request at once (as the last lines show); the wait only
    // gives a wrongly ended one the time to report itself.
    QTest::qWait(100);
    EXPECT_FALSE(log.contains("end Play Searching"));
    merlin->Stop(search);
    EXPECT_TRUE(log.endsWith("end Play Searching"));
    AssistantControl::SetPace(0);

    // A looping animation ends by itself when another request waits behind it.
    log.clear();
    merlin->Show();
    // With the Hide queued behind it, Searching ends on its own and the queue moves on.
    merlin->Play("Searching");
    merlin->Hide();
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(log, (QStringList{"start Show", "end Show", "start Play Searching", "end Play Searching", "start Hide",
                                "end Hide", "hidden"}));
}

TEST_F(Assistant, AnUnknownAnimationIsIgnoredAndTheQueueGoesOn)
{
    merlin->Show();
    // Neither name stops the queue: both get a start and end entry, and the speech and Hide still
    // run.
    merlin->Play("NoSuchAnimation");
    merlin->Play("domagic1");
    merlin->Speak("Still here.");
    merlin->Hide();
    ASSERT_TRUE(waitHidden());
    EXPECT_TRUE(log.contains("end Play NoSuchAnimation"));
    EXPECT_TRUE(log.contains("end Play domagic1"));
    EXPECT_TRUE(log.contains("end Speak"));
    EXPECT_TRUE(log.endsWith("hidden"));
}

TEST_F(Assistant, PositionIsInScreenPixelsKeptOnTheScreenAndMoveToGlidesThere)
{
    // The available geometry is the area the character is kept inside.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    merlin->SetLeft(300);
    merlin->SetTop(200);
    EXPECT_EQ(QPoint(merlin->Left(), merlin->Top()), QPoint(300, 200)) << "set at once";

    // Asked to stand partly off the screen, it stands at the edge instead.
    merlin->SetLeft(-78);
    merlin->SetTop(-33);
    EXPECT_EQ(QPoint(merlin->Left(), merlin->Top()), screen.topLeft());
    merlin->SetLeft(screen.right() - 20);
    merlin->SetTop(screen.bottom() - 20);
    // The window is 128 pixels square, so its left can be at most right − 127, and likewise for
    // top.
    EXPECT_EQ(QPoint(merlin->Left(), merlin->Top()), screen.bottomRight() - QPoint(127, 127));

    // A hidden character moves at once; its window follows.
    merlin->MoveTo(120, 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("end MoveTo 120,90"); }, 5000));
    EXPECT_EQ(QPoint(merlin->Left(), merlin->Top()), QPoint(120, 90));
    EXPECT_EQ(topLevel("assistantCharacter")->pos(), QPoint(120, 90));

    // A shown one glides: part-way it is between the two places, then exactly there.
    AssistantControl::SetPace(1);
    merlin->Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("end Show"); }, 5000));
    merlin->MoveTo(520, 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return merlin->Left() > 120; }, 5000));
    EXPECT_LT(merlin->Left(), 520) << "under way, not there at once";
    EXPECT_EQ(merlin->Top(), 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("end MoveTo 520,90"); }, 5000));
    EXPECT_EQ(QPoint(merlin->Left(), merlin->Top()), QPoint(520, 90));
    EXPECT_EQ(topLevel("assistantCharacter")->pos(), QPoint(520, 90));

    // A glide towards a place off the screen ends at its edge.
    merlin->MoveTo(screen.right(), -500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(QString("end MoveTo %1,-500").arg(screen.right())); }, 5000));
    // The target is clamped like SetLeft and SetTop: the right edge gives right − 127, and −500
    // gives the area's top.
    EXPECT_EQ(QPoint(merlin->Left(), merlin->Top()), QPoint(screen.right() - 127, screen.top()));
}

TEST_F(Assistant, SpeakShowsTheWordsInABalloonBesideTheCharacter)
{
    AssistantControl::SetPace(0.2);
    merlin->SetLeft(400);
    merlin->SetTop(300);
    merlin->Show();
    merlin->Speak("Good Morning! . .");
    auto* balloon = qobject_cast<assistant::SpeechBalloon*>(topLevel("assistantBalloon"));
    ASSERT_NE(balloon, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return balloon->isVisible(); }, 5000));
    EXPECT_EQ(balloon->text(), "Good Morning! . .");
    // The balloon reveals its text gradually; the check waits until the whole line is revealed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return balloon->revealedText() == "Good Morning! . ."; }, 5000));
    const QRect character = topLevel("assistantCharacter")->geometry();
    // The balloon's bottom must sit above the top third of the character's window.
    EXPECT_LT(balloon->geometry().bottom(), character.top() + character.height() / 3) << "above the character";
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.contains("end Speak"); }, 5000));
    EXPECT_FALSE(balloon->isVisible());
}

TEST_F(Assistant, TheCharacterWindowIsShapedFloatingAndTakesNoFocus)
{
    merlin->Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("end Show"); }, 5000));
    QWidget* window = topLevel("assistantCharacter");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    // A frameless, always-on-top Tool window that takes no focus, so showing it does not pull
    // focus from the wizard.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));

    // 128 pixels square on a plain screen, the figure standing on its bottom edge.
    EXPECT_EQ(window->size(), QSize(128, 128));
    const auto* character = qobject_cast<assistant::CharacterWindow*>(window);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->frame().devicePixelRatio(), 1.0);
    const QRegion shape = character->shape();
    EXPECT_FALSE(shape.isEmpty());
    // Cut-away corners and a filled robe show the window is shaped to the figure, not a plain
    // square.
    EXPECT_FALSE(shape.contains(QPoint(1, 1))) << "the corner around the character is cut away";
    EXPECT_FALSE(shape.contains(QPoint(window->width() - 2, window->height() - 2)));
    EXPECT_TRUE(shape.contains(QPoint(window->width() / 2, window->height() * 3 / 4))) << "the robe is there";
    const QRect box = shape.boundingRect();
    EXPECT_TRUE(QRect(QPoint(0, 0), window->size()).contains(box));
    EXPECT_GT(box.height(), window->height() * 3 / 4) << "the whole figure, hat to shoes";
    EXPECT_GE(box.bottom(), window->height() - 5) << "feet at the bottom edge";
}

TEST_F(Assistant, AtPaceZeroAWholeGreetingIsNearInstant)
{
    QElapsedTimer clock;
    clock.start();
    merlin->SetLeft(203);
    merlin->SetTop(213);
    merlin->Show();
    merlin->Get("Animation", "Gesturing");
    merlin->Play("Greet");
    merlin->Speak("Good Afternoon! . .");
    merlin->Play("RestPose");
    merlin->Speak(kLongLine);
    merlin->MoveTo(633, 388);
    merlin->Play("GestureDown");
    merlin->Speak("Click Next to Continue . . .");
    merlin->Hide();
    ASSERT_TRUE(waitHidden());
    EXPECT_LT(clock.elapsed(), 1000);
    // Nine requests end: Show, Greet, three speeches, RestPose, MoveTo, GestureDown and Hide; Get
    // adds none.
    EXPECT_EQ(log.filter(QRegularExpression("^end ")).size(), 9);
}

TEST(AssistantPace, ComesFromTheEnvironmentAsANumber)
{
    struct Case {
        const char* text;
        double pace;
    };
    // Unset, empty, non-numeric, negative and nan text all give 1; surrounding spaces are allowed;
    // 1e9 is capped at 20; a decimal comma is not read as a number.
    const Case cases[] = {{nullptr, 1}, {"", 1},   {"0", 0},   {"0.25", 0.25}, {" 2 ", 2},
                          {"abc", 1},   {"-1", 1}, {"nan", 1}, {"1e9", 20},    {"0,5", 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(assistant::paceFromText(c.text), c.pace) << (c.text ? c.text : "(unset)");
}

TEST(AssistantControlTest, CharactersAreFoundByNameInAnyCaseAndLoadedOnce)
{
    AssistantControl control;
    const Result<void> loaded = control.LoadCharacter("Merlin", PATCHWELL_CHARACTER_FILE);
    ASSERT_TRUE(loaded) << loaded.reason();
    EXPECT_NE(control.Character("merlin"), nullptr);
    // Lookup ignores case, and every spelling returns the same character object.
    EXPECT_EQ(control.Character("MERLIN"), control.Character("Merlin"));
    EXPECT_EQ(control.Character("Genie"), nullptr);
    const Result<void> again = control.LoadCharacter("MERLIN", PATCHWELL_CHARACTER_FILE);
    // A second load under any casing of the same name fails, and its reason says "already loaded".
    EXPECT_FALSE(again);
    EXPECT_TRUE(again.reason().contains("already loaded"));
    EXPECT_FALSE(control.Character("Merlin")->Visible()) << "a loaded character starts hidden";
}

} // namespace
