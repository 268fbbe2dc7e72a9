// The configuration dialog as laid out: controls, texts, geometry, fonts, states,
// access keys and keyboard order.
#include "ConfigDialogFixture.h"

#include "platform/CaptionFrame.h"
#include "settings/PlainToolTip.h"

#include "common/Wait.h"

#include <QClipboard>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

// One expected control. Its text is compared against whatever the control shows; nullptr skips
// that comparison.
struct ControlCase {
    const char* name;
    const char* parent;
    QRect pixels; // the layout's twips / 15
    const char* text;
};

TEST(ConfigDialogLayout, EveryControlIsWhereTheLayoutPutsIt)
{
    // Built without Form_Load, so the texts checked are the ones the dialog is built with, not
    // values from a settings file.
    frmFTPAdd dialog;
    EXPECT_EQ(dialog.objectName(), "frmFTPAdd");
    EXPECT_EQ(dialog.windowTitle(), "Patchwell configuration");
    EXPECT_EQ(dialog.size(), QSize(297, 379));
    // Only a close button: the window offers neither minimize nor maximize.
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);

    const ControlCase controls[] = {
        {"Frame1", "frmFTPAdd", {8, 8, 281, 117}, "FTP config"},
        {"fraDownload", "frmFTPAdd", {8, 128, 281, 73}, "Update"},
        {"Frame3", "frmFTPAdd", {8, 204, 281, 45}, "Check for Updates"},
        {"Frame2", "frmFTPAdd", {8, 252, 281, 69}, "Run After Patchwell"},
        {"Label1", "Frame1", {8, 19, 73, 17}, "File &Name :"},
        {"txtName", "Frame1", {88, 16, 185, 19}, "VeZire 2.0"},
        {"Label2", "Frame1", {8, 43, 73, 17}, "FTP &Server :"},
        {"txtHost", "Frame1", {88, 40, 185, 19}, nullptr},
        {"Label4", "Frame1", {8, 67, 73, 17}, "&User :"},
        {"txtUser", "Frame1", {88, 64, 185, 19}, "username"},
        {"Label3", "Frame1", {8, 91, 73, 17}, "&Password :"},
        {"txtPass", "Frame1", {88, 88, 185, 19}, ""},
        {"Label5", "fraDownload", {8, 20, 73, 17}, "&FTP files :"},
        {"txtFiles", "fraDownload", {88, 20, 185, 19}, "Folder/file.xxx"},
        {"Label6", "fraDownload", {8, 44, 73, 17}, "&Destination :"},
        {"txtDestination", "fraDownload", {88, 44, 185, 19}, "C:\\....\\.....\\file.xxx"},
        {"Label7", "Frame3", {8, 20, 89, 17}, "C&heck for Updates"},
        {"cboUpdates", "Frame3", {104, 16, 169, 21}, "Combo1"},
        {"ChkExecute", "Frame2", {8, 16, 121, 17}, "E&xecute"},
        {"txtExcecute", "Frame2", {8, 40, 185, 19}, ""},
        {"cmdBrowse", "Frame2", {200, 38, 73, 23}, "Browse ..."},
        {"chkDontSee", "frmFTPAdd", {8, 324, 153, 17}, "See &config button next time."},
        {"chkShowWizard", "frmFTPAdd", {172, 324, 117, 17}, "Show Wizard Agent."},
        {"cmdDefaults", "frmFTPAdd", {8, 348, 77, 25}, "&Defaults"},
        {"cmdCancel", "frmFTPAdd", {128, 348, 77, 25}, "&Cancel"},
        {"cmdOK", "frmFTPAdd", {212, 348, 77, 25}, "&OK"},
    };
    // Captions that our face makes wider than their box, and the room beside them.
    const auto grows = [](const char* name) {
        // Only these three may differ from their designed rectangle.
        return QString(name) == "Label7" || QString(name) == "chkDontSee" || QString(name) == "chkShowWizard";
    };
    for (const ControlCase& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = dialog.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), c.parent);
        // A growing caption keeps its designed position and height. It may only widen, at least to
        // its size hint, without overlapping a sibling in the same parent.
        if (grows(c.name)) {
            // Laid out as designed, widened only as far as its text needs.
            EXPECT_EQ(widget->pos(), c.pixels.topLeft());
            EXPECT_EQ(widget->height(), c.pixels.height());
            EXPECT_GE(widget->width(), c.pixels.width());
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << "the whole caption shows";
            for (const QWidget* other : widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                EXPECT_TRUE(other == widget || !other->geometry().intersects(widget->geometry()))
                    << "it grows over " << other->objectName().toStdString();
            // QRect::right() is x + width − 1, so this keeps the last pixel inside the parent.
            EXPECT_LE(widget->geometry().right(), widget->parentWidget()->width() - 1);
        } else {
            EXPECT_EQ(widget->geometry(), c.pixels);
        }
        // The face and pixel size are checked on every control, not only on text-bearing ones.
        EXPECT_EQ(widget->font().family(), "Liberation Sans");
        EXPECT_EQ(widget->font().pixelSize(), 11);
        const bool isFrame = qobject_cast<CaptionFrame*>(widget) != nullptr;
        EXPECT_EQ(widget->font().bold(), isFrame) << "only the frame captions are bold";
        if (c.text == nullptr)
            continue;
        // CaptionFrame is tried first; QAbstractButton covers both the check boxes and the push
        // buttons. The combo box is compared by currentText, which is set even though no item is
        // selected.
        if (auto* frame = qobject_cast<CaptionFrame*>(widget)) {
            EXPECT_EQ(frame->title(), c.text);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.text);
            // Labels refuse focus, so their access keys pass the focus on to their fields, as
            // EachLabelsAccessKeyFocusesItsField checks.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
        } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(box->text(), c.text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), c.text);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            EXPECT_EQ(combo->currentText(), c.text);
        }
    }
}

TEST(ConfigDialogLayout, EachFramesCaptionIsOnItsBorderAndEveryControlLiesInside)
{
    frmFTPAdd dialog;
    const QList<CaptionFrame*> frames = dialog.findChildren<CaptionFrame*>();
    // Exactly four frames, the ones listed in the layout table.
    ASSERT_EQ(frames.size(), 4);
    for (const CaptionFrame* frame : frames) {
        SCOPED_TRACE(frame->objectName().toStdString());
        // The caption sits on the top line, within a few pixels of the frame's top.
        EXPECT_LE(frame->captionBox().top(), 0);
        EXPECT_GE(frame->border().top(), frame->captionBox().top() + 3);
        EXPECT_LE(frame->border().top(), frame->captionBox().center().y() + 1);
        EXPECT_GE(frame->captionBox().width(), frame->fontMetrics().horizontalAdvance(frame->title()))
            << "the whole caption shows";
        const QList<QWidget*> controls = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        EXPECT_FALSE(controls.isEmpty());
        for (const QWidget* control : controls) {
            // The line that says why OK is disabled is set into the top line
            // like a second caption (its own test checks where it stands).
            if (control->objectName() == QStringLiteral("lblOkNote"))
                continue;
            SCOPED_TRACE(control->objectName().toStdString());
            // inside() is the area within the border, and the caption box is checked separately
            // because a control could sit inside the border yet under the caption.
            EXPECT_TRUE(frame->inside().contains(control->geometry()))
                << "inside the border " << control->geometry().top() << ".." << control->geometry().bottom();
            EXPECT_FALSE(control->geometry().intersects(frame->captionBox())) << "clear of the caption";
        }
    }
}

TEST(ConfigDialogLayout, StatesAsBuiltAndTheScheduleList)
{
    frmFTPAdd dialog;
    EXPECT_FALSE(dialog.ChkExecute->isChecked());
    EXPECT_FALSE(dialog.chkDontSee->isChecked());
    EXPECT_FALSE(dialog.chkShowWizard->isChecked());
    // Browse starts disabled because Execute starts unticked.
    EXPECT_FALSE(dialog.cmdBrowse->isEnabled());
    EXPECT_TRUE(dialog.cmdOK->isEnabled());
    EXPECT_TRUE(dialog.txtExcecute->isReadOnly());
    // The read-only program box is painted with the menu window colour so it looks locked.
    EXPECT_EQ(dialog.txtExcecute->palette().color(QPalette::Base),
              QApplication::palette("QMenu").color(QPalette::Window));
    EXPECT_EQ(dialog.txtPass->echoMode(), QLineEdit::Password);

    EXPECT_TRUE(dialog.cboUpdates->isEditable());
    // Nothing in the list is selected until a value is loaded or chosen.
    EXPECT_EQ(dialog.cboUpdates->currentIndex(), -1);
    QStringList items;
    for (int i = 0; i < dialog.cboUpdates->count(); ++i)
        items.append(dialog.cboUpdates->itemText(i));
    EXPECT_EQ(items, QStringList({"Never", "Every day", "Every 2 days", "Every 3 days", "Every 4 days", "Every 5 days",
                                  "Every 6 days", "Every week", "Every fortnight", "Every month", "Every 2 months",
                                  "Every six months"}));
}

TEST(ConfigDialogLayout, ThePasswordShowsOneStarPerCharacter)
{
    frmFTPAdd dialog;
    dialog.show();
    dialog.txtPass->setFocus();
    QTest::keyClicks(dialog.txtPass, "pa ss");
    EXPECT_EQ(dialog.txtPass->text(), "pa ss");
    // The space is masked too: the display has one star per character, five in all.
    EXPECT_EQ(dialog.txtPass->displayText(), "*****");
}

/// The widget that has the keyboard focus, or the control it belongs to.
QWidget* focusedControl(const frmFTPAdd& dialog)
{
    // An editable combo box takes focus in a child line edit whose parent is the combo, so that
    // child is mapped back to the combo for comparisons.
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->parentWidget() == dialog.cboUpdates)
        return dialog.cboUpdates;
    return focus;
}

// Each keyboard test starts from a loaded complete settings file with Execute off. The wait for an
// active window is needed because key clicks go to the focused widget, and focus only exists in
// the active window.
class ConfigDialogKeyboard : public ConfigDialogTest {
protected:
    void SetUp() override
    {
        ConfigDialogTest::SetUp();
        folder.write(user(), complete("Quorvane", "0", "1"));
        dialog.Form_Load();
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    frmFTPAdd dialog;
};

TEST_F(ConfigDialogKeyboard, TabFollowsTheKeyboardOrder)
{
    EXPECT_EQ(focusedControl(dialog), dialog.txtName) << "the first field has the focus at first";
    // Browse is enabled only while Execute is ticked; a disabled button would drop out of the Tab
    // chain.
    dialog.ChkExecute->setChecked(true); // so that Browse takes part
    // Sixteen entries: the last repeats the first, so the walk also proves that Tab wraps around.
    const QList<QWidget*> expected = {
        dialog.txtName,    dialog.txtHost,        dialog.txtUser,       dialog.txtPass,
        dialog.txtFiles,   dialog.txtDestination, dialog.ChkExecute,    dialog.txtExcecute,
        dialog.cmdBrowse,  dialog.chkDontSee,     dialog.cmdOK,         dialog.cmdCancel,
        dialog.cboUpdates, dialog.cmdDefaults,    dialog.chkShowWizard, dialog.txtName};
    dialog.txtName->setFocus();
    QList<QWidget*> seen = {focusedControl(dialog)};
    while (seen.size() < expected.size()) {
        // The key goes to whatever has focus, as a real Tab would. For the combo that is its inner
        // line edit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen.append(focusedControl(dialog));
    }
    EXPECT_EQ(seen, expected);

    // A disabled Browse is passed over.
    dialog.ChkExecute->setChecked(false);
    dialog.txtExcecute->setFocus();
    QTest::keyClick(dialog.txtExcecute, Qt::Key_Tab);
    EXPECT_EQ(focusedControl(dialog), dialog.chkDontSee);
}

TEST_F(ConfigDialogKeyboard, EachLabelsAccessKeyFocusesItsField)
{
    const std::pair<Qt::Key, QWidget*> keys[] = {
        {Qt::Key_N, dialog.txtName}, {Qt::Key_S, dialog.txtHost},  {Qt::Key_U, dialog.txtUser},
        {Qt::Key_P, dialog.txtPass}, {Qt::Key_F, dialog.txtFiles}, {Qt::Key_H, dialog.cboUpdates},
    };
    for (const auto& [key, field] : keys) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Starting each press from OK means a focus change proves the access key worked, rather
        // than focus staying where it was.
        dialog.cmdOK->setFocus();
        QTest::keyClick(&dialog, key, Qt::AltModifier);
        EXPECT_EQ(focusedControl(dialog), field);
    }
    // A check box's own access key ticks it.
    QTest::keyClick(&dialog, Qt::Key_X, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return dialog.ChkExecute->isChecked(); }));
}

TEST_F(ConfigDialogKeyboard, DoubledAccessKeysMoveTheFocusInTurnAndPressNothing)
{
    // C: "See &config button next time." and "&Cancel"; D: "&Destination :" and "&Defaults".
    dialog.txtName->setText("Edited");
    const bool seeConfig = dialog.chkDontSee->isChecked();
    struct Case {
        Qt::Key key;
        QWidget* first;
        QWidget* second;
    };
    // Four presses per key: if each press alternates, both controls are reached and the set has
    // two members.
    for (const Case& c : {Case{Qt::Key_C, dialog.chkDontSee, dialog.cmdCancel},
                          Case{Qt::Key_D, dialog.txtDestination, dialog.cmdDefaults}}) {
        SCOPED_TRACE(c.first->objectName().toStdString());
        dialog.txtName->setFocus();
        QSet<QWidget*> reached;
        // Focus is reset to the name field before each key so both runs start from the same place.
        for (int press = 0; press < 4; ++press) {
            QTest::keyClick(&dialog, c.key, Qt::AltModifier);
            QWidget* now = focusedControl(dialog);
            EXPECT_TRUE(now == c.first || now == c.second) << now->objectName().toStdString();
            reached.insert(now);
        }
        EXPECT_EQ(reached.size(), 2) << "each press moves on to the other control";
    }
    QTest::qWait(300); // a press would have been animated by now
    EXPECT_TRUE(dialog.isVisible()) << "Cancel was not pressed";
    // Neither check box nor text changed, so the shared keys only moved focus.
    EXPECT_EQ(dialog.chkDontSee->isChecked(), seeConfig);
    EXPECT_EQ(dialog.txtName->text(), "Edited") << "Defaults was not pressed";
}

TEST_F(ConfigDialogKeyboard, EnterPressesTheFocusedButtonAndEscapeCancels)
{
    dialog.txtName->setFocus();
    // Return in a line edit must not close the dialog.
    QTest::keyClick(dialog.txtName, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    dialog.cmdDefaults->setFocus();
    dialog.txtName->setText("Edited");
    // The fixture writes no defaults file, so pressing Defaults empties the fields; an empty name
    // proves the press happened.
    QTest::keyClick(dialog.cmdDefaults, Qt::Key_Return);
    EXPECT_EQ(dialog.txtName->text(), "") << "Defaults was pressed (the defaults file is missing)";
    dialog.txtUser->setFocus();
    QTest::keyClick(dialog.txtUser, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Escape rejects without writing: the settings file still holds exactly what SetUp wrote.
    EXPECT_EQ(folder.read(user()), complete("Quorvane", "0", "1"));
}

TEST_F(ConfigDialogKeyboard, TheLockedProgramBoxCanBeSelectedAndCopiedButNotTypedInto)
{
    ASSERT_FALSE(dialog.ChkExecute->isChecked());
    const QString program = dialog.txtExcecute->text();
    ASSERT_FALSE(program.isEmpty());
    dialog.txtExcecute->setFocus();
    EXPECT_EQ(focusedControl(dialog), dialog.txtExcecute);
    QTest::keyClicks(dialog.txtExcecute, "zz");
    // Neither typed characters nor Backspace may change the text.
    QTest::keyClick(dialog.txtExcecute, Qt::Key_Backspace);
    EXPECT_EQ(dialog.txtExcecute->text(), program);
    // Cleared first so the copy check cannot pass on leftover clipboard content.
    QApplication::clipboard()->clear();
    QTest::keyClick(dialog.txtExcecute, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dialog.txtExcecute, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), program);
}

TEST_F(ConfigDialogKeyboard, ResizingLeavesEveryControlInPlace)
{
    QMap<QString, QRect> before;
    for (QWidget* widget : dialog.findChildren<QWidget*>())
        before.insert(widget->objectName(), widget->geometry());
    // The minimum size equals the designed size, while the maximum is larger, so only growing is
    // possible.
    EXPECT_EQ(dialog.minimumSize(), QSize(297, 379));
    EXPECT_GT(dialog.maximumSize().width(), 297) << "the frame is resizable";
    dialog.resize(520, 600);
    ASSERT_TRUE(WaitUntil([&] { return dialog.size() == QSize(520, 600); }));
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        // Unnamed widgets would all share the empty key in before, so only named ones are
        // compared.
        if (!widget->objectName().isEmpty()) {
            EXPECT_EQ(widget->geometry(), before.value(widget->objectName())) << widget->objectName().toStdString();
        }
    }
}

TEST_F(ConfigDialogKeyboard, PathBoxesShowTheStartOfTheirPathAndTheWholePathAsTheirTooltip)
{
    const std::string inData = "Updates/a/rather/long/folder/name/for/the/updates/QuorvaneUpdate.run";
    const QString path = data() + QString::fromStdString(inData);
    // The "~~/" prefix stands for the data folder, as the expected path, data() followed by the
    // relative part, shows.
    folder.write(user(), settings({{"PATH1", "~~/" + inData}, {"EXECUTE", "1"}, {"EXECFILES", "~~/" + inData}}));
    frmFTPAdd loaded;
    loaded.Form_Load();
    loaded.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&loaded));
    for (QLineEdit* box : {loaded.txtDestination, loaded.txtExcecute}) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_EQ(box->text(), path);
        // Cursor at 0 means the box shows the start of the long path.
        EXPECT_EQ(box->cursorPosition(), 0) << "scrolled to the start";
        // The tooltip is the whole path plus a trailing space.
        EXPECT_EQ(box->toolTip(), path + " ");
    }

    // Typing at the end of one box keeps that box where the typing is; the copy
    // in the other box shows its start.
    loaded.txtDestination->setFocus();
    // end(false) moves the cursor to the end without selecting, so the typed "x" appends rather
    // than replaces.
    loaded.txtDestination->end(false);
    QTest::keyClicks(loaded.txtDestination, "x");
    EXPECT_EQ(loaded.txtDestination->cursorPosition(), path.size() + 1);
    // Typing into Destination is copied into the program box. That copy is left showing its start,
    // while the typed-in box keeps its cursor at the end.
    EXPECT_EQ(loaded.txtExcecute->text(), path + "x");
    EXPECT_EQ(loaded.txtExcecute->cursorPosition(), 0);
    EXPECT_EQ(loaded.txtExcecute->toolTip(), path + "x ");
}

TEST_F(ConfigDialogKeyboard, PathToolTipsShowTheirTextAsWritten)
{
    dialog.txtDestination->setText(data() + "<b>x</b>  &amp;.run");
    const QPoint at(5, 5);
    // A tooltip is requested directly with a help event, without moving the real mouse.
    QHelpEvent help(QEvent::ToolTip, at, dialog.txtDestination->mapToGlobal(at));
    QApplication::sendEvent(dialog.txtDestination, &help);
    ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
    // The shown tooltip is parsed as rich text. Getting the literal tags, the entity, the double
    // space and the trailing space back proves the text was escaped, not interpreted.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), data() + "<b>x</b>  &amp;.run ");
    QToolTip::hideText();
    // Leading spaces, tabs and trailing spaces also survive PlainToolTipText.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(PlainToolTipText(" a\tb ")).toPlainText(), " a\tb ");
}

} // namespace
