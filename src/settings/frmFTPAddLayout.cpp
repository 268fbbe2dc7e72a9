// The configuration dialog's controls: names, kinds, frames, texts as built,
// geometry in twips, states and keyboard order.
#include "settings/frmFTPAdd.h"

#include "platform/CaptionFrame.h"
#include "platform/FormLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

namespace patchwell {
namespace {

/// Places `widget` at a twips rectangle of its parent, with its name and the
/// regular interface font (a frame's bold caption font is not passed on).
template <typename Widget> Widget* Place(Widget* widget, const char* name, const QRect& rect)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(rect);
    widget->setFont(FormFont());
    return widget;
}

/// A frame with its bold caption on its top line, as the forms draw frames, so
/// that the controls placed inside it keep clear of its border.
CaptionFrame* Frame(QWidget* parent, const char* name, const QString& caption, const QRect& rect)
{
    auto* frame = new CaptionFrame(caption, parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(rect);
    frame->setFont(FormBoldFont());
    return frame;
}

/// Widens `control` to show its whole text, up to the x coordinate `rightLimit`
/// of its parent; its place and height stay as laid out.
void GrowToShowItsText(QWidget* control, int rightLimit)
{
    const int wanted = control->sizeHint().width();
    if (wanted > control->width())
        control->resize(std::min(wanted, rightLimit - control->x()), control->height());
}

/// A field label whose access key moves the focus to `buddy`.
QLabel* FieldLabel(QWidget* parent, const char* name, const QString& text, const QRect& rect)
{
    auto* label = Place(new QLabel(text, parent), name, rect);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLineEdit* TextBox(QWidget* parent, const char* name, const QString& text, const QRect& rect)
{
    return Place(new QLineEdit(text, parent), name, rect);
}

/// A push button that never becomes the dialog's default, so that Enter in a
/// text box presses nothing.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QRect& rect)
{
    auto* button = Place(new QPushButton(text, parent), name, rect);
    button->setAutoDefault(false);
    return button;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& text, const QRect& rect)
{
    return Place(new QCheckBox(text, parent), name, rect);
}

/// The check schedules, in the order the list shows them.
QStringList ScheduleItems()
{
    return {
        QStringLiteral("Never"),        QStringLiteral("Every day"),      QStringLiteral("Every 2 days"),
        QStringLiteral("Every 3 days"), QStringLiteral("Every 4 days"),   QStringLiteral("Every 5 days"),
        QStringLiteral("Every 6 days"), QStringLiteral("Every week"),     QStringLiteral("Every fortnight"),
        QStringLiteral("Every month"),  QStringLiteral("Every 2 months"), QStringLiteral("Every six months"),
    };
}

} // namespace

void frmFTPAdd::BuildControls()
{
    setObjectName(QStringLiteral("frmFTPAdd"));
    setWindowTitle(QStringLiteral("Patchwell configuration"));
    setFont(FormFont());
    // A resizable frame; the controls keep their places, and the window cannot
    // be made smaller than its client area, so that none of them is ever cut off.
    resize(TwipsToPixels(4455), TwipsToPixels(5685));
    setMinimumSize(size());

    Frame1 = Frame(this, "Frame1", QStringLiteral("FTP config"), TwipsRect(120, 120, 4215, 1755));
    Label1 = FieldLabel(Frame1, "Label1", QStringLiteral("File &Name :"), TwipsRect(120, 285, 1095, 255));
    txtName = TextBox(Frame1, "txtName", QStringLiteral("VeZire 2.0"), TwipsRect(1320, 240, 2775, 285));
    Label2 = FieldLabel(Frame1, "Label2", QStringLiteral("FTP &Server :"), TwipsRect(120, 645, 1095, 255));
    txtHost = TextBox(Frame1, "txtHost", QStringLiteral("ftp.example.com"), TwipsRect(1320, 600, 2775, 285));
    Label4 = FieldLabel(Frame1, "Label4", QStringLiteral("&User :"), TwipsRect(120, 1005, 1095, 255));
    txtUser = TextBox(Frame1, "txtUser", QStringLiteral("username"), TwipsRect(1320, 960, 2775, 285));
    Label3 = FieldLabel(Frame1, "Label3", QStringLiteral("&Password :"), TwipsRect(120, 1365, 1095, 255));
    txtPass = TextBox(Frame1, "txtPass", QString(), TwipsRect(1320, 1320, 2775, 285));
    txtPass->setEchoMode(QLineEdit::Password);
    txtPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"

    fraDownload = Frame(this, "fraDownload", QStringLiteral("Update"), TwipsRect(120, 1920, 4215, 1095));
    Label5 = FieldLabel(fraDownload, "Label5", QStringLiteral("&FTP files :"), TwipsRect(120, 300, 1095, 255));
    txtFiles = TextBox(fraDownload, "txtFiles", QStringLiteral("Folder/file.xxx"), TwipsRect(1320, 300, 2775, 285));
    Label6 = FieldLabel(fraDownload, "Label6", QStringLiteral("&Destination :"), TwipsRect(120, 660, 1095, 255));
    txtDestination = TextBox(fraDownload, "txtDestination", QStringLiteral("C:\\....\\.....\\file.xxx"),
                             TwipsRect(1320, 660, 2775, 285));

    Frame3 = Frame(this, "Frame3", QStringLiteral("Check for Updates"), TwipsRect(120, 3060, 4215, 675));
    Label7 = FieldLabel(Frame3, "Label7", QStringLiteral("C&heck for Updates"), TwipsRect(120, 300, 1335, 255));
    cboUpdates = Place(new QComboBox(Frame3), "cboUpdates", TwipsRect(1560, 240, 2535, 315));
    cboUpdates->setEditable(true);
    cboUpdates->setInsertPolicy(QComboBox::NoInsert); // typed text is kept, not added to the list
    cboUpdates->setCompleter(nullptr);                // and not completed from it
    cboUpdates->addItems(ScheduleItems());
    cboUpdates->setCurrentIndex(-1);
    cboUpdates->setEditText(QStringLiteral("Combo1"));

    Frame2 = Frame(this, "Frame2", QStringLiteral("Run After Patchwell"), TwipsRect(120, 3780, 4215, 1035));
    ChkExecute = CheckBox(Frame2, "ChkExecute", QStringLiteral("E&xecute"), TwipsRect(120, 240, 1815, 255));
    txtExcecute = TextBox(Frame2, "txtExcecute", QString(), TwipsRect(120, 600, 2775, 285));
    txtExcecute->setReadOnly(true);
    QPalette locked = txtExcecute->palette();
    locked.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    txtExcecute->setPalette(locked);
    cmdBrowse = Button(Frame2, "cmdBrowse", QStringLiteral("Browse ..."), TwipsRect(3000, 570, 1095, 350));
    cmdBrowse->setEnabled(false);

    chkDontSee =
        CheckBox(this, "chkDontSee", QStringLiteral("See &config button next time."), TwipsRect(120, 4860, 2295, 255));
    chkShowWizard =
        CheckBox(this, "chkShowWizard", QStringLiteral("Show Wizard Agent."), TwipsRect(2580, 4860, 1755, 255));
    cmdDefaults = Button(this, "cmdDefaults", QStringLiteral("&Defaults"), TwipsRect(120, 5220, 1155, 375));
    cmdCancel = Button(this, "cmdCancel", QStringLiteral("&Cancel"), TwipsRect(1920, 5220, 1155, 375));
    cmdOK = Button(this, "cmdOK", QStringLiteral("&OK"), TwipsRect(3180, 5220, 1155, 375));

    // Our face is a little wider than the one the dialog was laid out for: a
    // caption that would be cut off grows to the right, into the free room
    // before the control beside it, and no further.
    GrowToShowItsText(Label7, cboUpdates->x() - 1);
    GrowToShowItsText(chkDontSee, chkShowWizard->x() - 1);
    GrowToShowItsText(chkShowWizard, TwipsToPixels(4455) - 1);

    // Each field label's access key moves the focus to the field beside it.
    Label1->setBuddy(txtName);
    Label2->setBuddy(txtHost);
    Label4->setBuddy(txtUser);
    Label3->setBuddy(txtPass);
    Label5->setBuddy(txtFiles);
    Label6->setBuddy(txtDestination);
    Label7->setBuddy(cboUpdates);

    // The keyboard order. Labels and frames take no focus; the schedule list
    // comes after Cancel, and Defaults and the assistant switch last.
    const QList<QWidget*> order = {txtName,        txtHost,    txtUser,     txtPass,     txtFiles,
                                   txtDestination, ChkExecute, txtExcecute, cmdBrowse,   chkDontSee,
                                   cmdOK,          cmdCancel,  cboUpdates,  cmdDefaults, chkShowWizard};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    txtName->setFocus();
}

} // namespace patchwell
