/*
 * Builds the main window on its own, with no run behind it, and checks it against the fixed
 * design. The first test compares each control's place, text and enabled state with a table, then
 * checks the fonts, the logo and the two timers. The second checks the order of the window's
 * children, which sets how they stack, and the order that Tab moves the focus through the buttons.
 */
#include "WizardTestSupport.h"

#include <QFrame>
#include <QTimer>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

struct ControlCase {
    const char* name;
    QRect pixels; // twips / 15
    // Null skips the text check, as for the frame and the logo; an empty string requires the text
    // to be empty.
    const char* text;
    bool enabled;
};

TEST(MainWindowLayout, EveryControlIsWhereTheDesignPutsIt)
{
    frmPatchwell form;
    EXPECT_EQ(form.objectName(), "frmPatchwell");
    EXPECT_EQ(form.windowTitle(), "Patchwell");
    EXPECT_EQ(form.size(), QSize(462, 276));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // not resizable
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowIcon().isNull());

    const ControlCase controls[] = {
        {"cmdInstall", {168, 248, 89, 25}, "&Install", false},
        {"cmdConfig", {376, 64, 81, 25}, "Config ...", false},
        {"cmdNext", {368, 248, 89, 25}, "&Next >", false},
        {"cmdCancel", {8, 248, 89, 25}, "Cancel", true},
        {"cmdBack", {276, 248, 89, 25}, "< &Back", false},
        {"Frame1", {8, 232, 449, 8}, nullptr, true},
        {"lblInfoNew", {158, 90, 289, 46}, "", true},
        {"lblInfo2", {158, 136, 289, 77}, "", true},
        {"imgLogo", {8, 8, 143, 218}, nullptr, true},
        {"lblEnd", {158, 213, 289, 17}, "", true},
        {"lblInfo", {160, 40, 289, 57}, "", true},
        {"lblCaption", {158, 8, 289, 33}, "", true},
    };
    // Every control must be a direct child of the form, so a control placed inside another widget
    // fails here even when its screen position looks right.
    for (const ControlCase& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = form.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), &form);
        EXPECT_EQ(widget->geometry(), c.pixels);
        EXPECT_EQ(widget->isEnabled(), c.enabled);
        // Only buttons and labels have their text checked. imgLogo is a QLabel, but its null text
        // skips the plain-text and word-wrap checks.
        if (auto* button = qobject_cast<QPushButton*>(widget); button != nullptr && c.text != nullptr) {
            EXPECT_EQ(button->text(), c.text);
        }
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && c.text != nullptr) {
            EXPECT_EQ(label->text(), c.text);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_TRUE(label->wordWrap());
        }
    }
    EXPECT_TRUE(form.findChild<QLabel*>("lblCaption")->font().bold());
    EXPECT_FALSE(form.findChild<QLabel*>("lblInfo")->font().bold());
    // The image is 318x235 but the label is 143x218, so the scaled contents stretch it to fit and
    // do not crop it.
    EXPECT_EQ(form.findChild<QLabel*>("imgLogo")->pixmap().size(), QSize(318, 235));
    EXPECT_TRUE(form.findChild<QLabel*>("imgLogo")->hasScaledContents());

    // Both timers exist with their intervals, but building the window starts neither; only the
    // running wizard arms them.
    EXPECT_EQ(form.findChild<QTimer*>("tmrLoad")->interval(), 10);
    EXPECT_EQ(form.findChild<QTimer*>("tmrUnload")->interval(), 100);
    EXPECT_FALSE(form.findChild<QTimer*>("tmrLoad")->isActive());
    EXPECT_FALSE(form.findChild<QTimer*>("tmrUnload")->isActive());
    EXPECT_NE(form.findChild<AssistantControl*>("Agent1"), nullptr);
}

TEST(MainWindowLayout, StackingAndKeyboardOrder)
{
    frmPatchwell form;
    // Later children lie above earlier ones: Config in front of lblInfo's text,
    // the buttons above the separator, the logo below the buttons.
    const QObjectList children = form.children();
    const auto position = [&](const char* name) { return children.indexOf(form.findChild<QWidget*>(name)); };
    // Each comparison is between indexes in children(), so a larger index means the widget is
    // painted later and lies on top.
    EXPECT_GT(position("cmdConfig"), position("lblInfo"));
    EXPECT_GT(position("cmdInstall"), position("cmdConfig"));
    // frmTransfert is not in the layout table, but it still has to lie between Next and Config.
    EXPECT_GT(position("cmdConfig"), position("frmTransfert"));
    EXPECT_GT(position("frmTransfert"), position("cmdNext"));
    EXPECT_GT(position("cmdNext"), position("Frame1"));
    EXPECT_GT(position("lblInfoNew"), position("imgLogo"));
    EXPECT_GT(position("lblInfo2"), position("imgLogo"));
    EXPECT_GT(position("imgLogo"), position("lblEnd"));
    EXPECT_GT(position("lblEnd"), position("lblInfo"));
    EXPECT_GT(position("lblInfo"), position("lblCaption"));

    // The keyboard order: the controls that take focus, along the focus chain.
    QList<QWidget*> order;
    // The focus chain is circular, so the walk stops once it has five widgets that take Tab focus,
    // starting with Next itself.
    for (QWidget* w = form.findChild<QPushButton*>("cmdNext"); order.size() < 5; w = w->nextInFocusChain()) {
        // Widgets with only click focus, or no focus at all, are passed over, just as Tab passes
        // over them.
        if (w->focusPolicy() & Qt::TabFocus)
            order.append(w);
    }
    EXPECT_EQ(order,
              (QList<QWidget*>{form.findChild<QPushButton*>("cmdNext"), form.findChild<QPushButton*>("cmdCancel"),
                               form.findChild<QPushButton*>("cmdBack"), form.findChild<QPushButton*>("cmdConfig"),
                               form.findChild<QPushButton*>("cmdInstall")}));
    // The labels and the logo never take the focus, so Tab moves among the five buttons only.
    for (QLabel* label : {form.findChild<QLabel*>("lblCaption"), form.findChild<QLabel*>("lblInfo"),
                          form.findChild<QLabel*>("lblInfoNew"), form.findChild<QLabel*>("lblInfo2"),
                          form.findChild<QLabel*>("lblEnd"), form.findChild<QLabel*>("imgLogo")})
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
}

} // namespace
