#pragma once

#include "update/UpdateRunView.h"
#include "wizard/TransferWatch.h"

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace patchwell {

struct ProgramState;
struct RunState;
struct UpdateRunEnd;
class TransferFrame;
class TransferProgress;

/// What the update run's texts go to on the main window: its status labels,
/// the buttons it leaves at the end, and the transfer frame with its progress
/// display. `window` is taken out of the always-on-top band before a message
/// box, and owns the upgrade notice.
struct UpdateRunWindow {
    QWidget* window = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblEnd = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdCancel = nullptr;
    TransferFrame* frmTransfert = nullptr;
    TransferProgress* progress = nullptr;
};

/// Shows an update run on the main window: the texts of its labels, its boxes,
/// the assistant's words, the transfer frame and the buttons it leaves, from
/// what the run tells and how it ends. Keeps the window alive during the
/// transfers, and passes the user's Cancel on to them.
class UpdateRunPresenter : public UpdateRunView {
public:
    UpdateRunPresenter(const UpdateRunWindow& window, RunState& run, ProgramState& program);

    /// Shows how the run ended. True when an update was downloaded and kept,
    /// and waits to be installed.
    bool ShowEnd(const UpdateRunEnd& end);

    void CheckStarting() override;
    void LookingUp() override;
    void NoFileNamed() override;
    void TransferStarting(std::int32_t size) override;
    void TransferResumed(std::int32_t kept) override;
    void TransferEnded() override;
    void ServerAnswered(UpdateChoice choice, const QString& serverVersion) override;
    void UpdateArrived(const QString& localPath, const QString& serverVersion, bool replacesKept) override;
    void ShowUpgradeNotice() override;
    bool Closing() const override;

    void DownloadStarting() override;
    void KeepAlive() override;
    bool CancelRequested() const override;
    void BlockReceived(std::int32_t size, std::int32_t done, const QString& name) override;
    void DownloadEnded(DownloadOutcome outcome) override;

private:
    /// The assistant, beside the window, plays `animation` (none when empty)
    /// and speaks `text`, and stays standing; only when he takes part.
    void Say(const QString& animation, const QString& text) const;
    /// A local file could not be changed: a box says so.
    void TellFileProblem(const QString& what) const;
    /// The run ended without an update: `info` says why, and the assistant
    /// says `speech` when there is one; `endText`, when given, takes the place
    /// of "No update was downloaded.".
    void EndOnFailure(const QString& info, const QString& speech, const QString& endText = {});
    void LeaveFinish();

    UpdateRunWindow w_;
    RunState& run_;
    ProgramState& program_;
    TransferWatch transfers_;
};

} // namespace patchwell
