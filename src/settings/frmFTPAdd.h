#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace patchwell {

class CaptionFrame;

/// The configuration dialog: edits every setting of the settings files (the
/// application's name, the FTP server, user and password, the update file on the
/// server and its local destination, the check schedule, the program to run
/// after an update, and the Config button and assistant switches) and saves them
/// to the user settings file "Patchwell.ini" on OK.
///
/// Its controls are built exactly as laid out (frmFTPAddLayout.cpp) and keep
/// their places when the window is resized. The destination must lie in the
/// product's data folder (LiesInDataFolder()): OK is available only while it
/// does (a line above the destination says so while it does not), and while it does, the destination and the
/// after-update program carry the same text. The change handlers run whenever a box's text or a check box's state
/// changes, by the user or by the program, and not when it is set to what it already holds.
class frmFTPAdd : public QDialog {
    Q_OBJECT
public:
    /// Builds the dialog with its controls in their state as built; nothing is
    /// read yet (see Form_Load()).
    explicit frmFTPAdd(QWidget* owner = nullptr);
    ~frmFTPAdd() override;

    /// The main window's Config button: builds the dialog over `owner`, loads the
    /// settings file in use into it (Form_Load()), centres it on the screen and
    /// runs it modally; returns when the user has closed it. After OK every
    /// setting has been written to "Patchwell.ini", programState().strSettingsFile
    /// is "/Patchwell.ini" and strAppName the confirmed name without the blanks
    /// around it; after Cancel, Escape or the close box nothing has changed.
    /// Returns true after OK, also when some writes failed (the user was told of
    /// each in an "Erreur" box). The caller then reads what it needs again from
    /// the settings file in use (ShowWizard) and from strAppName (its caption).
    static bool ShowModal(QWidget* owner);

    /// The load event: fills the controls from the settings file in use.
    void Form_Load();

    // Controls, named as the dialog's design names them.
    CaptionFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtName = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtHost = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtUser = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtPass = nullptr;
    CaptionFrame* fraDownload = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txtFiles = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtDestination = nullptr;
    CaptionFrame* Frame3 = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* cboUpdates = nullptr;
    CaptionFrame* Frame2 = nullptr;
    QCheckBox* ChkExecute = nullptr;
    QLineEdit* txtExcecute = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QCheckBox* chkDontSee = nullptr;
    QCheckBox* chkShowWizard = nullptr;
    QPushButton* cmdDefaults = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOK = nullptr;
    /// Says why OK is disabled, while it is (OkNote.h).
    QLabel* lblOkNote = nullptr;

protected:
    /// Enter presses the button that has the focus and nothing elsewhere: no
    /// button is the dialog's default. Escape closes it as Cancel does.
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdDefaults_Click();
    void cmdBrowse_Click();
    void ChkExecute_Click();
    void txtDestination_Change();
    void txtExcecute_Change();

private:
    /// Builds every control at its place, with its text, state and keyboard order.
    void BuildControls();
    /// Fills the controls from the settings file in use.
    void LoadSettings();
    /// Fills the controls from the settings file `strFile`, key by key, in the
    /// order in which the change handlers expect them.
    void FillControls(const QString& strFile);
    /// The rule shared by both path boxes; `changed` is the box whose text changed.
    void PathBoxChanged(QLineEdit* changed, QLineEdit* other);
};

} // namespace patchwell
