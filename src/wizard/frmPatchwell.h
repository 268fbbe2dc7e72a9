#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace patchwell {

class AssistantCharacter;
class AssistantControl;
class InstallHandoff;
class TransferFrame;
class TransferProgress;
class WizardPages;
struct FtpSession;

/// The wizard's main window: its controls, exactly as laid out, and the run's
/// state for the program's whole life. The start-up, the pages and the hand-off
/// are their own classes; the window's handlers delegate to them.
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

    /// The assistant is on: ShowWizard reads as 1 and the character is loaded.
    bool AssistantOn() const;

    /// Starts closing, as Cancel and the close box do: the closing flag, Cancel
    /// disabled, the assistant silenced and the unload timer armed.
    void StartClosing();

    /// Install: closes the running product, starts strUpdateFile and ends the
    /// program through the unload timer.
    void cmdInstall_Click();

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

    // The run's state.
    std::int16_t intPage = 0;
    std::int16_t intMaxPage = 0;
    QString strShowWizard;
    AssistantCharacter* objMerlin = nullptr;
    /// The FTP session, `hInternet` and `hConnect`: opened by the connecting
    /// page, closed at unload.
    std::unique_ptr<FtpSession> session;
    bool blnUpdateReady = false;
    bool blnDownloading = false;
    std::int16_t intClosing = 0;
    std::int16_t intFileMissing = 0;

protected:
    /// The close box and the system menu: Form_QueryUnload.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
    void tmrLoad_Timer();
    void tmrUnload_Timer();

private:
    void BuildControls();
    /// Unloads the window at the program's request, which ends the program.
    void Unload();
    void Form_Unload();
    /// Shows Config only while page 1 is shown, when SEECONFIG is 1.
    void UpdateConfigButton(bool onFirstPage);
    /// Cancel during a download: asks whether to stop it.
    void AskToCancelDownload();

    std::unique_ptr<WizardPages> pages_;
    std::unique_ptr<InstallHandoff> handoff_;
};

} // namespace patchwell
