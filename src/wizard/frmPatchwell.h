#pragma once

#include "wizard/RunState.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace patchwell {

class AssistantControl;
class InstallHandoff;
enum class HandoffProgram;
class TransferFrame;
class TransferProgress;
class WizardPages;
struct FtpSession;

/// The wizard's main window: its controls, exactly as laid out, and the run's
/// state for the program's whole life. The start-up, the pages and the hand-off
/// are their own classes, each handed the controls and the state it works on;
/// the window's handlers delegate to them.
class frmPatchwell : public QWidget {
    Q_OBJECT
public:
    explicit frmPatchwell(QWidget* parent = nullptr);
    ~frmPatchwell() override;

    /// The load event: finds the product, loads the assistant, chooses the
    /// settings file, captions and shows the window and arms tmrLoad. Returns
    /// false when the program ended with one of its start-up messages.
    bool Form_Load();

    /// Lays out page `intStep`.
    void ShowStep(std::int16_t intStep);

    /// The update run (page 4) with the update file named in section `vName`
    /// of the settings. True when an update was downloaded and waits to be installed.
    bool SendFiles(const QString& vName);

    /// Install: closes the running product, starts strUpdateFile and ends the
    /// program through the unload timer.
    void cmdInstall_Click();

    /// The run's state, as the window keeps it.
    const RunState& runState() const { return state_; }

    /// The transfer frame and the progress display that fills it.
    TransferFrame& transferFrame() const { return *frmTransfert; }
    TransferProgress& transferProgress() const { return *progress; }

    /// The FTP session, `hInternet` and `hConnect`: opened by the connecting
    /// page, closed at unload.
    FtpSession& ftpSession() const { return *session_; }

protected:
    /// The close box and the system menu: Form_QueryUnload.
    void closeEvent(QCloseEvent* event) override;
    /// The keyboard, as in any wizard: Enter presses the focused button,
    /// Escape presses Cancel while Cancel is enabled.
    void keyPressEvent(QKeyEvent* event) override;
    /// Next takes the focus whenever a page enables it; while a page keeps it
    /// disabled, the focus it had rests on the window, not on Cancel.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
    void cmdConfig_Click();
    void tmrLoad_Timer();
    void tmrUnload_Timer();

private:
    void BuildControls();
    /// Starts closing, as Cancel and the close box do: the closing flag, Cancel
    /// disabled, the assistant silenced and the unload timer armed.
    void StartClosing();
    /// Unloads the window at the program's request, which ends the program.
    void Unload();
    void Form_Unload();
    /// Shows Config only while page 1 is shown, when SEECONFIG is 1.
    void UpdateConfigButton(bool onFirstPage);
    /// Cancel during a download: asks whether to stop it.
    void AskToCancelDownload();
    /// The hand-off, for Install or for Finish, with the pages held still.
    void RunHandoff(HandoffProgram program);

    // Controls, named as the window's design names them.
    QTimer* tmrLoad = nullptr;
    QTimer* tmrUnload = nullptr;
    QPushButton* cmdInstall = nullptr;
    QPushButton* cmdConfig = nullptr;
    TransferFrame* frmTransfert = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdBack = nullptr;
    QFrame* Frame1 = nullptr;
    AssistantControl* Agent1 = nullptr;
    QLabel* lblInfoNew = nullptr;
    QLabel* lblInfo2 = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblEnd = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblCaption = nullptr;
    /// The progress display of frmTransfert; it owns the one-second `Timer`.
    TransferProgress* progress = nullptr;

    /// Next lost the focus because a page disabled it.
    bool nextLostFocus_ = false;

    RunState state_;
    std::unique_ptr<FtpSession> session_;
    std::unique_ptr<WizardPages> pages_;
    std::unique_ptr<InstallHandoff> handoff_;
};

} // namespace patchwell
