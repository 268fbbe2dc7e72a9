#include "settings/frmFTPAdd.h"

#include "platform/CaptionFrame.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/DataFolder.h"
#include "settings/NeverRecord.h"
#include "settings/NumberText.h"
#include "settings/OkNote.h"
#include "settings/PlainToolTip.h"
#include "settings/ProgramState.h"
#include "settings/StoredPassword.h"
#include "settings/modFolder.h"
#include "settings/modINI.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

namespace patchwell {
namespace {

const QString kTitle = QStringLiteral("Patchwell");
const QString kSection = QStringLiteral("Patchwell");
/// The settings files, appended to the program's folder.
const QString kUserSettings = QStringLiteral("/Patchwell.ini");
const QString kDefaultSettings = QStringLiteral("/PatchwellDefaults.ini");

const QColor kUnlockedBackground(0xFF, 0xFF, 0xFF);
const QColor kLockedBackground(0xC0, 0xC0, 0xC0);

QString SettingsFile(const QString& name)
{
    return programState().strAppPath + name;
}

/// A switch setting as a tick: ticked when its text reads as the whole number 1,
/// as the program's other readers of EXECUTE and SEECONFIG take it; an empty or
/// non-numeric text reads as 0.
bool IsTicked(const QString& strValue)
{
    return WholeNumberValue(strValue) == 1;
}

QString SwitchText(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

/// `text` without the spaces at either end.
QString TrimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

void SetBackground(QLineEdit* box, const QColor& colour)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

/// A path is read from its start: a box whose text the program sets (on
/// loading, from Browse, or copied from the other path box) shows the
/// beginning of it; the whole text is in its tooltip.
void ShowStartOfText(QLineEdit* box)
{
    box->setCursorPosition(0);
}

void CentreOnScreen(QWidget& window, const QWidget* owner)
{
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace

frmFTPAdd::frmFTPAdd(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    BuildControls();
    lblOkNote = MakeOkNote(fraDownload);
    // The path boxes' tooltips repeat their text, which is shown as plain text.
    ShowToolTipsAsPlainText(txtDestination);
    ShowToolTipsAsPlainText(txtExcecute);

    connect(cmdOK, &QPushButton::clicked, this, &frmFTPAdd::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFTPAdd::cmdCancel_Click);
    connect(cmdDefaults, &QPushButton::clicked, this, &frmFTPAdd::cmdDefaults_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmFTPAdd::cmdBrowse_Click);
    // These signals come when the state or the text changes, by the user or the
    // program, and not when either is set to what it already is.
    connect(ChkExecute, &QCheckBox::toggled, this, &frmFTPAdd::ChkExecute_Click);
    connect(txtDestination, &QLineEdit::textChanged, this, &frmFTPAdd::txtDestination_Change);
    connect(txtExcecute, &QLineEdit::textChanged, this, &frmFTPAdd::txtExcecute_Change);
}

frmFTPAdd::~frmFTPAdd() = default;

bool frmFTPAdd::ShowModal(QWidget* owner)
{
    frmFTPAdd dialog(owner);
    dialog.Form_Load();
    CentreOnScreen(dialog, owner);
    return dialog.exec() == QDialog::Accepted;
}

void frmFTPAdd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button != nullptr && button->isEnabled())
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmFTPAdd::Form_Load()
{
    LoadSettings();
}

void frmFTPAdd::LoadSettings()
{
    FillControls(SettingsFile(programState().strSettingsFile));
}

void frmFTPAdd::FillControls(const QString& strFile)
{
    const auto read = [&](const char* key) { return ReadIni(strFile, kSection, QString::fromLatin1(key)); };
    // Each value arrives in this order, and the change handlers run as it does:
    // the destination is copied into the after-update program box and back.
    txtName->setText(read("AppName"));
    txtUser->setText(read("USER"));
    txtHost->setText(read("HOST"));
    txtPass->setText(UnscrambleText(read("PASS")));
    txtFiles->setText(read("FILES1"));
    txtDestination->setText(read("PATH1"));
    cboUpdates->setEditText(read("CHECKUPDATES"));
    ChkExecute->setChecked(IsTicked(read("EXECUTE")));
    txtExcecute->setText(read("EXECFILES"));
    chkDontSee->setChecked(IsTicked(read("SEECONFIG")));
    chkShowWizard->setChecked(IsTicked(read("ShowWizard")));
    for (QLineEdit* box : {txtHost, txtFiles, txtDestination, txtExcecute})
        ShowStartOfText(box);
}

void frmFTPAdd::cmdDefaults_Click()
{
    FillControls(SettingsFile(kDefaultSettings));
}

void frmFTPAdd::cmdOK_Click()
{
    // Checked before anything is written, so that a refused password leaves
    // every file as it was. The message shows nothing of the password.
    if (FindUnstorablePasswordCharacter(txtPass->text())) {
        MsgBox(UnstorablePasswordMessage(), vbExclamation | vbOKOnly, kTitle);
        txtPass->setFocus();
        return;
    }

    // Each write that fails tells the user and the others still take place.
    const QString file = SettingsFile(kUserSettings);
    const auto write = [&](const char* key, const QString& value) {
        WriteIni(file, kSection, QString::fromLatin1(key), value);
    };
    write("USER", txtUser->text());
    write("HOST", txtHost->text());
    write("PASS", ScrambleText(txtPass->text()));
    write("AppName", txtName->text());
    write("FILES1", txtFiles->text());
    write("PATH1", txtDestination->text());
    write("CHECKUPDATES", cboUpdates->currentText());
    if (cboUpdates->currentText() == QStringLiteral("Never")) {
        WriteIni(programState().strDataPath + QStringLiteral("Version.ini"), QStringLiteral("Version"),
                 QStringLiteral("Never"), NeverRecordText(clock::Now(), QLocale::system()));
    }
    write("EXECUTE", SwitchText(ChkExecute));
    write("EXECFILES", txtExcecute->text());
    write("SEECONFIG", SwitchText(chkDontSee));
    write("ShowWizard", SwitchText(chkShowWizard));

    programState().strSettingsFile = kUserSettings;
    programState().strAppName = TrimSpaces(txtName->text());
    accept();
}

void frmFTPAdd::cmdCancel_Click()
{
    reject();
}

void frmFTPAdd::cmdBrowse_Click()
{
    const QString chosen = BrowseFile(txtDestination->text(), QStringLiteral("Select Update File"));
    if (!chosen.isEmpty()) {
        txtExcecute->setText(chosen);
        ShowStartOfText(txtExcecute);
    }
}

void frmFTPAdd::ChkExecute_Click()
{
    const bool execute = ChkExecute->isChecked();
    cmdBrowse->setEnabled(execute);
    SetBackground(txtExcecute, execute ? kUnlockedBackground : kLockedBackground);
    txtExcecute->setReadOnly(!execute);
}

void frmFTPAdd::txtDestination_Change()
{
    PathBoxChanged(txtDestination, txtExcecute);
}

void frmFTPAdd::txtExcecute_Change()
{
    PathBoxChanged(txtExcecute, txtDestination);
}

void frmFTPAdd::PathBoxChanged(QLineEdit* changed, QLineEdit* other)
{
    // Both boxes test the destination: only a destination in the data folder
    // can be saved, and while it lies there the two boxes carry the same text.
    const bool inside = LiesInDataFolder(txtDestination->text());
    cmdOK->setEnabled(inside);
    ShowOkNote(lblOkNote, inside, programState().strDataPath);
    if (!inside) {
        ChkExecute->setChecked(false);
    } else if (other->text() != changed->text()) {
        other->setText(changed->text());
        ShowStartOfText(other);
    }
    changed->setToolTip(changed->text() + QLatin1Char(' '));
}

} // namespace patchwell
