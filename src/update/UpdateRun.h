#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace patchwell {

class FtpConnection;
class PendingUpdate;
class TransferFrame;
class TransferProgress;

/// What the update run writes on the main window: its status labels, the
/// buttons it leaves at the end, and the transfer frame with its progress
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

/// The main window's flags that the run reads and writes. Every pointer stays
/// valid for the run's life; values are read through them each time, so that a
/// close request during a wait is seen.
struct UpdateRunFlags {
    const std::int16_t* intClosing = nullptr;
    const std::int16_t* intFileMissing = nullptr;
    bool* blnUpdateReady = nullptr;
    bool* blnDownloading = nullptr;
};

/// How the run reaches what lives above it: the assistant, which stands beside
/// the main window, and the upgrade notice. Each hook may be empty.
struct UpdateRunHooks {
    /// Whether the assistant takes part.
    std::function<bool()> assistantOn;
    /// The assistant, placed beside the main window and shown, plays
    /// `animation` (none when empty) and speaks `text`, and stays standing.
    std::function<void(const QString& animation, const QString& text)> say;
    /// As say(), then the assistant hides and the run waits until it has.
    std::function<void(const QString& animation, const QString& text)> sayAndWait;
    /// Shows the upgrade notice, modal; returns when the user has closed it.
    std::function<void()> showUpgradeNotice;
};

/// The update run, `SendFiles`: fetches the server's update descriptor, decides
/// whether the server offers something newer, and then stops, fetches the
/// update file named by the settings, or, for a new major version, fetches the
/// two pictures of the upgrade notice and shows it. Reports every outcome in
/// the window's labels and buttons and through the assistant.
///
/// When the installation's defaults carry the vendor's public key
/// (VendorTrust), the update file is downloaded beside its place, its signature
/// (the remote name + ".minisig") is fetched and checked, and only a genuine
/// update takes the place of the earlier one, with its signature beside it,
/// before the descriptor is kept. A missing, damaged or wrong signature ends the
/// run with the update rejected: the download is removed and what was kept
/// stays as it was.
///
/// Everything runs on the user-interface thread; window events run inside the
/// transfers and while the assistant is waited for.
class UpdateRun {
public:
    UpdateRun(const UpdateRunWindow& window, const UpdateRunFlags& flags, UpdateRunHooks hooks);

    /// Runs the check over `hConnect` with the update file named in section
    /// `vName` of the settings in use (keys FILES1 and PATH1). True only when
    /// the update file has been downloaded, and its descriptor kept, so that
    /// it waits to be installed. Every end leaves Next captioned "Finish" and
    /// Back and Cancel disabled, except a close of the window during the last
    /// wait, which returns false at once.
    bool SendFiles(const QString& vName, FtpConnection* hConnect);

private:
    struct Pass;
    enum class Next { Continue, Stop, Abandon };

    void SetNames(Pass& pass, const QString& vName) const;
    Next DecideAfterDescriptor(Pass& pass);
    Next DecideAfterUpdateFile(const Pass& pass);
    Next DecideAfterPictures();
    /// Fetches the update file's signature and checks the download against the
    /// vendor's key; puts it in place only when it is genuine. Otherwise ends
    /// the run, and the download is given up with `pending`.
    bool KeepGenuineUpdate(const Pass& pass, PendingUpdate& pending, FtpConnection* hConnect, const QString& publicKey);
    /// Ends the run on a transfer or file failure: tells why, once.
    void EndOnFailure(const QString& info, const QString& speech);
    void EndOnCancel(const Pass& pass);
    /// A local file could not be made or written: a box says why, then the run ends.
    void EndOnSaveFailure(const Pass& pass, const QString& reason);
    void LeaveFinish();
    bool AssistantOn() const;
    void Say(const QString& animation, const QString& text) const;

    UpdateRunWindow w_;
    UpdateRunFlags flags_;
    UpdateRunHooks hooks_;
};

/// The text of the box that reports a downloaded update when the assistant is
/// off: "Download of " + file name + " to " + folder + " successful.", the name
/// and folder of `localPath` in capitals (the folder empty when it has none).
QString DownloadSuccessText(const QString& localPath);

} // namespace patchwell
