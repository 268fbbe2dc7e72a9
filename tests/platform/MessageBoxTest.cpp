// The real message box on an X server: which button each choice returns, the
// default button, Escape, the font and icon, and where the box appears when an
// area on the screen must stay clear.
#include "platform/MessageBox.h"
#include "common/Wait.h"
#include "platform/KeepClear.h"
#include "platform/ThemeIcon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace patchwell;

namespace {

/// Shows a real box for `style` and, once it is up, lets `act` look at it and answer it.
int showAndAnswer(int style, const std::function<void(QMessageBox&)>& act,
                  const QString& prompt = "Unable to close Quorvane.")
{
    // The timer keeps firing every 20 ms; acted makes sure act runs only once.
    bool acted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // MsgBox runs the box modally, so this timer fires inside the box's own event loop and
        // finds it as the active modal widget.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (acted || box == nullptr || !box->isVisible())
            return;
        acted = true;
        act(*box);
        // An answer that failed part-way must not leave the box waiting for a user.
        QTimer::singleShot(2000, box, [box] {
            ADD_FAILURE() << "the box was not answered";
            box->done(0);
        });
    });
    poll.start(20);
    // Blocks until the box is answered; style combines a button set with icon and default-button
    // flags.
    const int result = MsgBox(prompt, style, "Patchwell");
    // acted stays false when no visible message box ever became the active modal widget.
    EXPECT_TRUE(acted);
    return result;
}

// Compares with '&' removed, since mnemonic markers are part of a button's text; returns null when
// no button matches.
QAbstractButton* buttonNamed(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons())
        if (button->text().remove('&') == text)
            return button;
    return nullptr;
}

// One button set: its style flag, its captions in display order, what each returns, and what
// Escape returns.
struct ButtonSet {
    int style;
    QStringList buttons; // in order, as the box shows them
    QList<int> results;  // what each returns
    int onEscape;        // what Escape returns
};

// Each button of each set is clicked in a box of its own, then one more box is escaped; Escape
// gives Cancel where the set has one, Abort for Abort/Retry/Ignore, No for Yes/No and OK for OK
// alone.
TEST(RealMessageBox, EachButtonReturnsItsChoiceAndEscapeCancels)
{
    const ButtonSet sets[] = {
        {vbOKOnly, {"OK"}, {vbOK}, vbOK},
        {vbOKCancel, {"OK", "Cancel"}, {vbOK, vbCancel}, vbCancel},
        {vbAbortRetryIgnore, {"Abort", "Retry", "Ignore"}, {vbAbort, vbRetry, vbIgnore}, vbAbort},
        {vbYesNoCancel, {"Yes", "No", "Cancel"}, {vbYes, vbNo, vbCancel}, vbCancel},
        {vbYesNo, {"Yes", "No"}, {vbYes, vbNo}, vbNo},
        {vbRetryCancel, {"Retry", "Cancel"}, {vbRetry, vbCancel}, vbCancel},
    };
    for (const ButtonSet& set : sets) {
        SCOPED_TRACE(set.buttons.join("/").toStdString());
        for (qsizetype i = 0; i < set.buttons.size(); ++i) {
            const int result = showAndAnswer(set.style | vbInformation, [&](QMessageBox& box) {
                EXPECT_EQ(box.buttons().size(), set.buttons.size());
                for (const QAbstractButton* each : box.buttons())
                    EXPECT_FALSE(each->icon().isNull()) << "every button has an icon: " << each->text().toStdString();
                QAbstractButton* button = buttonNamed(box, set.buttons[i]);
                ASSERT_NE(button, nullptr) << set.buttons[i].toStdString();
                QTest::mouseClick(button, Qt::LeftButton);
            });
            EXPECT_EQ(result, set.results[i]) << set.buttons[i].toStdString();
        }
        const int escaped = showAndAnswer(set.style, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        EXPECT_EQ(escaped, set.onEscape);
    }
}

TEST(RealMessageBox, EnterChoosesTheDefaultButton)
{
    struct Case {
        int style;
        int expected;
    };
    const Case cases[] = {
        {vbYesNo, vbYes},
        {vbYesNo | vbDefaultButton2, vbNo},
        {vbYesNoCancel | vbDefaultButton3, vbCancel},
        {vbRetryCancel | vbDefaultButton2, vbCancel},
        {vbOKCancel | vbDefaultButton3, vbOK}, // no third button: the first is the default
    };
    for (const Case& c : cases) {
        const int result = showAndAnswer(c.style | vbQuestion, [](QMessageBox& box) {
            // An ASSERT here returns only from the lambda; Return is then never sent, and the
            // two-second fallback ends the box with 0, which fails the result check.
            ASSERT_NE(box.defaultButton(), nullptr) << box.buttons().size();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        EXPECT_EQ(result, c.expected) << c.style;
    }
}

// Each icon kind is shown with markup in the prompt, which must appear literally in the font set
// here, with the given title and an icon drawn for the screen's pixel ratio.
TEST(RealMessageBox, ShowsPlainTextInTheProgramsFontWithAnIconForTheScreen)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    // The font is set only for the boxes in this test; the application font is put back at the
    // end.
    setMessageBoxFont(font);
    for (const int icon : {vbCritical, vbQuestion, vbExclamation, vbInformation}) {
        showAndAnswer(
            vbOKOnly | icon,
            [&](QMessageBox& box) {
                EXPECT_EQ(box.text(), "<b>not bold</b>");
                EXPECT_EQ(box.textFormat(), Qt::PlainText);
                EXPECT_EQ(box.font().family(), font.family());
                EXPECT_EQ(box.font().pixelSize(), 11);
                EXPECT_EQ(box.windowTitle(), "Patchwell");
                const QPixmap pixmap = box.iconPixmap();
                EXPECT_FALSE(pixmap.isNull()) << icon;
                // The icon pixmap carries the box's own device pixel ratio, so it is drawn at the
                // screen's density.
                EXPECT_EQ(pixmap.devicePixelRatio(), box.devicePixelRatioF());
                box.accept();
            },
            "<b>not bold</b>");
    }
    setMessageBoxFont(QApplication::font());
}

// ThemeIcon gives the desktop theme's own icon, which keeps its name, when the theme has one;
// otherwise the program's built-in icon with an empty name; and a null icon for a name neither
// has.
TEST(ThemeIcons, ComeFromTheDesktopsThemeElseFromTheProgramsOwn)
{
    const QString desktopTheme = QIcon::themeName();
    const QStringList names = {"dialog-error",  "dialog-warning", "dialog-information", "dialog-question", "dialog-ok",
                               "dialog-cancel", "view-refresh",   "process-stop",       "go-next"};
    // A theme that has them (Breeze, which scripts/setup installs), and one that has none.
    QIcon::setThemeName("breeze");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ThemeIcon(name).name(), name) << "the theme's own";
    }
    // "hicolor" serves as a theme without these icons, so each one must come from the program's
    // own set.
    QIcon::setThemeName("hicolor");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QIcon icon = ThemeIcon(name);
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(icon.name().isEmpty()) << "the program's own";
        // A 32 by 32 icon at ratio 2.0 must come out as 64 by 64 device pixels.
        const QImage drawn = icon.pixmap(QSize(32, 32), 2.0).toImage();
        EXPECT_EQ(drawn.size(), QSize(64, 64)) << "drawn for the screen's pixel ratio";
        int drawnPixels = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                drawnPixels += drawn.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        // More than 100 of the 4096 pixels must be mostly opaque, so the icon is more than an
        // empty image.
        EXPECT_GT(drawnPixels, 100) << "the picture is drawn";
    }
    EXPECT_TRUE(ThemeIcon("no-such-icon-anywhere").isNull());
    // The desktop's theme name is put back so later tests see the usual icons.
    QIcon::setThemeName(desktopTheme);
}

/// The box's frame and its buttons, in screen pixels.
struct Shown {
    QRect box;
    QRect buttons;
};

// Joins every button's rectangle in global coordinates into one rectangle, beside the box's frame.
Shown shownBox(QMessageBox& box)
{
    Shown shown{box.frameGeometry(), {}};
    for (QAbstractButton* button : box.buttons())
        shown.buttons |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    return shown;
}

TEST(RealMessageBox, KeepsClearOfTheAreasRegisteredAndOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Shown centred;
    // A first box with no registered area records where Qt places it by default.
    showAndAnswer(vbRetryCancel | vbInformation, [&](QMessageBox& box) {
        centred = shownBox(box);
        box.reject();
    });
    ASSERT_TRUE(centred.box.isValid());

    struct Case {
        const char* what;
        QRect area;
        bool wholeBoxClear;
    };
    // The first three areas, a 128-pixel square on the buttons, one on the middle, and a band
    // reaching 60 pixels above and below the box, leave room to move the whole box clear; the last
    // covers all of the screen but a bottom strip 40 pixels taller than the buttons, so only the
    // buttons can be kept clear.
    const Case cases[] = {
        {"over the buttons", QRect(centred.buttons.center() - QPoint(64, 64), QSize(128, 128)), true},
        {"over the middle", QRect(centred.box.center() - QPoint(64, 64), QSize(128, 128)), true},
        {"a band across the screen's middle",
         QRect(screen.left(), centred.box.top() - 60, screen.width(), centred.box.height() + 120), true},
        {"all but a strip of the screen", screen.adjusted(0, 0, 0, -(centred.buttons.height() + 40)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case's owner is destroyed at the end of its iteration, so each case sees only its
        // own area.
        auto owner = std::make_unique<QObject>();
        // The lambda holds c by reference, which stays valid because owner is destroyed before c
        // goes out of scope.
        AddKeepClearAreas(owner.get(), [&c] { return QList<QRect>{c.area}; });
        Shown placed;
        const int result = showAndAnswer(vbRetryCancel | vbInformation, [&](QMessageBox& box) {
            placed = shownBox(box);
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        EXPECT_EQ(result, vbCancel);
        // Moving away from an area must never push the box off the available screen.
        EXPECT_TRUE(screen.contains(placed.box));
        EXPECT_FALSE(placed.buttons.intersects(c.area));
        EXPECT_EQ(placed.box.intersects(c.area), !c.wholeBoxClear);
    }

    // Once its owner is gone, an area no longer counts: the box appears where Qt puts it.
    Shown again;
    showAndAnswer(vbRetryCancel | vbInformation, [&](QMessageBox& box) {
        again = shownBox(box);
        box.reject();
    });
    // The same top-left as the first box shows that no area from the cases is still registered.
    EXPECT_EQ(again.box.topLeft(), centred.box.topLeft());
}

} // namespace
