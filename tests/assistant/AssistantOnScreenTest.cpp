// Where the assistant stands beside the real main window, framed by a real
// window manager (openbox) on a 1024 x 768 screen. Built twice: at 1x the
// character must leave every button of the window and of the message box free;
// at 2x it must be drawn for the scaled screen and stay wholly on it.
#include "common/MessageBoxes.h"
#include "common/Wait.h"

#include "assistant/Assistant.h"
#include "assistant/AssistantPlacement.h"
#include "assistant/CharacterWindow.h"
#include "assistant/SpeechBalloon.h"
#include "platform/MessageBox.h"
#include "wizard/SpokenStep.h"
#include "wizard/frmPatchwell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace patchwell;

namespace {

/// One place where the pages or the hand-off put the character, and the
/// buttons of the main window that are shown while it stands there.
struct Place {
    const char* what;
    QPoint topLeft;
    std::vector<QPushButton*> buttons;
};

class AssistantOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        AssistantControl::SetPace(0);
        const Result<void> loaded = control.LoadCharacter("Merlin", PATCHWELL_CHARACTER_FILE);
        ASSERT_TRUE(loaded) << loaded.reason();
        merlin = control.Character("Merlin");
        QObject::connect(merlin, &AssistantCharacter::requestFinished, [this](const QString& r) { finished << r; });

        // The main window as the start-up shows it: captioned, framed, centred.
        form = std::make_unique<frmPatchwell>();
        form->setWindowTitle("Quorvane Patchwell");
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(WaitUntil([&] { return form->frameGeometry().top() < form->geometry().top(); }))
            << "the window manager frames the window";
        QRect frame = form->frameGeometry();
        frame.moveCenter(screen().center());
        form->move(frame.topLeft());
        ASSERT_TRUE(WaitUntil([&] { return form->frameGeometry().topLeft() == frame.topLeft(); }));
    }

    void TearDown() override { AssistantControl::SetPace(1); }

    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    /// Every place of the pages and the hand-off, for the window where it is now.
    std::vector<Place> places() const
    {
        frmPatchwell& f = *form;
        const std::vector<QPushButton*> page1{
            f.findChild<QPushButton*>("cmdCancel"), f.findChild<QPushButton*>("cmdBack"),
            f.findChild<QPushButton*>("cmdNext"), f.findChild<QPushButton*>("cmdConfig")};
        const std::vector<QPushButton*> page2{
            f.findChild<QPushButton*>("cmdCancel"), f.findChild<QPushButton*>("cmdBack"),
            f.findChild<QPushButton*>("cmdNext"), f.findChild<QPushButton*>("cmdInstall")};
        const auto spoken = [&](int dx, int dy) {
            const AssistantPlace p = SpokenStepPlace(f, dx, dy);
            return QPoint(p.left, p.top);
        };
        // The hand-off stands 252 right of and 42 below the frame's corner, and
        // steps up to (H/2 - 2020 twips) / 15 when it stands in the band where a
        // message box appears (its own tests hold it to both).
        const QPoint corner = f.frameGeometry().topLeft();
        const QPoint handoff = corner + QPoint(252, 42);
        const QRect whole = QGuiApplication::primaryScreen()->geometry();
        const double height = whole.height() * 15.0, top = (handoff.y() - whole.top()) * 15.0;
        const bool inBand = top >= height / 2 - 2820 && top <= height / 2 + 1100;
        const QPoint outOfTheWay(handoff.x(), whole.top() + int(std::nearbyint((height / 2 - 2020) / 15)));
        std::vector<Place> all{
            {"page 1, the greeting's start", spoken(0, 0), page1},
            {"page 1, Click Next to Continue", spoken(kAssistantDx, kAssistantDy), page1},
            {"page 2, the install speech", spoken(230, 175), page2},
            {"page 2, the usual place", spoken(kAssistantDx, kAssistantDy), page2},
            {"hand-off", handoff, page2},
        };
        if (inBand)
            all.push_back({"hand-off, out of the message box's way", outOfTheWay, page2});
        return all;
    }

    /// Shows the character at `topLeft` and returns its window.
    assistant::CharacterWindow* showAt(QPoint topLeft)
    {
        merlin->SetLeft(topLeft.x());
        merlin->SetTop(topLeft.y());
        finished.clear();
        merlin->Show();
        EXPECT_TRUE(WaitUntil([&] { return finished.contains("Show"); }));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<assistant::CharacterWindow*>(w); window && window->isVisible()) {
                // Let the window manager map it where it was put; the checks that follow say if it did not.
                static_cast<void>(WaitUntil(
                    [&] {
                        return viewable(window)
                               && onX11(window) == QRect(QPoint(merlin->Left(), merlin->Top()), window->size());
                    },
                    10000));
                return window;
            }
        ADD_FAILURE() << "no character window shown";
        return nullptr;
    }

    void hide()
    {
        merlin->Hide();
        EXPECT_TRUE(WaitUntil([&] { return !merlin->Visible(); }));
    }

    static QRect onScreen(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

    /// Whether the X server shows the window (mapped, and its parents too).
    static bool viewable(const QWidget* window)
    {
        xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, xcb_window_t(window->winId())), nullptr);
        const bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return shown;
    }

    /// Where the X server has a top-level window, in logical pixels. (Qt's own
    /// idea of a frameless window's place can lag behind a reparenting window
    /// manager; the server's is the one the user sees.)
    static QRect onX11(const QWidget* window)
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11->connection();
        const auto id = xcb_window_t(window->winId());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_translate_coordinates_reply_t* at =
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        QRect found;
        if (at != nullptr && size != nullptr) {
            const double ratio = window->devicePixelRatioF();
            found = QRect(qRound(at->dst_x / ratio), qRound(at->dst_y / ratio), qRound(size->width / ratio),
                          qRound(size->height / ratio));
        }
        std::free(at);
        std::free(size);
        return found;
    }

    AssistantControl control;
    AssistantCharacter* merlin = nullptr;
    QStringList finished;
    std::unique_ptr<frmPatchwell> form;
};

TEST_F(AssistantOnScreen, TheBalloonLeavesTheHeadingAndTheNamedButtonFree)
{
    // The page's heading and the buttons that the speeches name, as the main window gives them.
    frmPatchwell& f = *form;
    merlin->SetBalloonKeepClear([&f] {
        return QList<QRect>{onScreen(f.findChild<QLabel*>("lblCaption")),
                            onScreen(f.findChild<QPushButton*>("cmdNext")),
                            onScreen(f.findChild<QPushButton*>("cmdInstall"))};
    });
    const QString greeting = "I'm your Quorvane Update Wizard. I will check the Internet for any updates to Quorvane "
                             ". . .  You must have a connection to the Internet configured and working to retrieve "
                             "any updates properly.";
    const QString install = "Click 'Install', to install the Version 3.30 Update.  Version 3.30 was downloaded  13 "
                            "Dec 2026 at 3:05 am and, you last checked for an update on 13 Dec 2026 at 3:05 am.";
    const QString connect = "You are currently using Quorvane Version 3.25.  I will now connect to the Quorvane "
                            "Update Server. If you are not connected, I will automatically connect to the Internet "
                            "for you.";
    const std::vector<Place> all = places();
    const QString speeches[] = {greeting, "Click Next to Continue . . .", install, connect};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(all[i].what);
        ASSERT_NE(showAt(all[i].topLeft), nullptr);
        AssistantControl::SetPace(0.5);
        finished.clear();
        merlin->Speak(speeches[i]);
        assistant::SpeechBalloon* balloon = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<assistant::SpeechBalloon*>(w); b && b->isVisible())
                    balloon = b;
            return balloon != nullptr;
        }));
        ASSERT_TRUE(WaitUntil([&] { return onX11(balloon) == balloon->shape().window; })) << "placed as laid out";
        const QRect body = balloon->shape().body.translated(balloon->shape().window.topLeft()).toAlignedRect();
        for (const QWidget* kept : {static_cast<QWidget*>(f.findChild<QLabel*>("lblCaption")),
                                    static_cast<QWidget*>(f.findChild<QPushButton*>("cmdNext")),
                                    static_cast<QWidget*>(f.findChild<QPushButton*>("cmdInstall"))})
            EXPECT_FALSE(body.intersects(onScreen(kept)))
                << kept->objectName().toStdString() << ": the balloon's box at " << body.x() << "," << body.y() << " "
                << body.width() << "x" << body.height() << " on the side " << int(balloon->shape().side)
                << ", the character at " << merlin->Left() << "," << merlin->Top();
        EXPECT_TRUE(screen().contains(onX11(balloon)));
        merlin->StopAll();
        AssistantControl::SetPace(0);
        hide();
    }
}

#if PATCHWELL_TEST_SCALE == 1

TEST_F(AssistantOnScreen, AtEveryPlaceItCoversNoButtonOfTheMainWindow)
{
    const QMargins frame(form->geometry().left() - form->frameGeometry().left(),
                         form->geometry().top() - form->frameGeometry().top(), 0, 0);
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        const assistant::CharacterWindow* window = showAt(place.topLeft);
        ASSERT_NE(window, nullptr);
        const QRect character = onX11(window);
        EXPECT_EQ(character, QRect(place.topLeft, QSize(128, 128))) << "128 pixels square, where it was put";
        for (const QPushButton* button : place.buttons) {
            const QRect covered = character.intersected(onScreen(button));
            EXPECT_TRUE(covered.isEmpty()) << button->objectName().toStdString() << " is covered by " << covered.width()
                                           << " x " << covered.height() << " pixels; the window manager's frame adds "
                                           << frame.top() << " above the window and " << frame.left() << " left of it";
        }
        hide();
    }
}

TEST_F(AssistantOnScreen, TheUnableToCloseBoxKeepsItsButtonsFromUnderIt)
{
    setMessageBoxParent(nullptr);
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        const assistant::CharacterWindow* window = showAt(place.topLeft);
        ASSERT_NE(window, nullptr);
        const QRect character = onX11(window);
        std::vector<QRect> buttons;
        QRect box;
        QRect lastSeen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (shown == nullptr || !shown->isVisible() || box.isValid() || !viewable(shown))
                return;
            // The box is measured where the X server has it, once the window
            // manager has placed it: the same place at two polls in a row, and
            // the place Qt knows, so that its buttons are where they are drawn.
            const QRect seen = onX11(shown);
            const bool settled = seen == lastSeen && seen.topLeft() == shown->geometry().topLeft();
            lastSeen = seen;
            if (!settled)
                return;
            box = shown->frameGeometry();
            for (const QAbstractButton* button : shown->buttons())
                buttons.push_back(QRect(seen.topLeft() + button->mapTo(shown, QPoint(0, 0)), button->size()));
            shown->button(QMessageBox::Retry)->click();
        });
        poll.start(20);
        const int answer = MsgBox("Unable to close Quorvane automatically.  Please close Quorvane manually.  Click "
                                  "Cancel to exit without updating.",
                                  vbRetryCancel | vbInformation, "Patchwell");
        EXPECT_EQ(answer, vbRetry);
        ASSERT_EQ(buttons.size(), 2u);
        for (const QRect& button : buttons)
            EXPECT_FALSE(button.intersects(character)) << "a button lies under the character";
        EXPECT_TRUE(screen().contains(box));
        hide();
    }
}

#else

TEST_F(AssistantOnScreen, AtEveryPlaceItIsDrawnForTheScaledScreenAndStaysOnIt)
{
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    ASSERT_EQ(ratio, PATCHWELL_TEST_SCALE);
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        const assistant::CharacterWindow* window = showAt(place.topLeft);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->frame().devicePixelRatio(), ratio);
        EXPECT_EQ(window->frame().size(), QSize(128, 128) * ratio) << "drawn at the screen's own resolution";
        EXPECT_TRUE(QRect(QPoint(0, 0), window->frame().size()).contains(window->shape().boundingRect()));
        EXPECT_EQ(window->size(), QSize(128, 128));
        EXPECT_TRUE(screen().contains(onX11(window))) << onX11(window).x() << "," << onX11(window).y();
        hide();
    }

    // The greeting's place lies partly off this small screen: he stands at its
    // edge, and his balloon, drawn for the screen too, finds room on it.
    const Place greeting = places().front();
    ASSERT_LT(greeting.topLeft.x(), screen().left()) << "the place itself is off the screen";
    const assistant::CharacterWindow* window = showAt(greeting.topLeft);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(onX11(window).left(), screen().left());
    AssistantControl::SetPace(0.5);
    merlin->Speak("I'm your Quorvane Update Wizard. I will check the Internet for any updates to Quorvane . . .");
    assistant::SpeechBalloon* balloon = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<assistant::SpeechBalloon*>(w); b && b->isVisible())
                balloon = b;
        return balloon != nullptr;
    }));
    EXPECT_TRUE(screen().contains(onX11(balloon)));
    EXPECT_EQ(balloon->shapeRatio(), ratio);
    EXPECT_EQ(balloon->devicePixelRatioF(), ratio);
    merlin->StopAll();
    AssistantControl::SetPace(0);
    hide();
}

#endif

} // namespace
