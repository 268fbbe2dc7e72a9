#include "transfer/UpdateRun.h"

#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "settings/ProgramState.h"
#include "settings/VendorTrust.h"
#include "settings/modINI.h"
#include "transfer/FtpAddress.h"
#include "transfer/FtpHandles.h"
#include "transfer/MinisignSignature.h"
#include "transfer/PendingUpdate.h"
#include "transfer/SignatureFetch.h"
#include "transfer/TransferFrame.h"
#include "transfer/TransferProgress.h"
#include "transfer/UpdateDescriptor.h"
#include "transfer/VersionNumber.h"
#include "transfer/modFTP.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace patchwell {
namespace {

namespace fs = std::filesystem;

const QString kTitle = QStringLiteral("Patchwell");
/// The loop ends when the pass number goes past this.
constexpr std::int16_t kLastPass = 99;

fs::path NativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString ReasonText(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

QString Now()
{
    return descriptor::DateText(QDateTime::currentDateTime());
}

QString SettingsFileInUse()
{
    return programState().strAppPath + programState().strSettingsFile;
}

/// Tells the user that a local file could not be changed; the run then ends.
void TellFileProblem(QWidget* window, const QString& what)
{
    SetNotTopmost(window);
    MsgBox(what, vbOKOnly | vbCritical, kTitle);
}

/// Makes a whole download runnable by its owner, as an updater must be.
bool MakeRunnable(const QString& file, QString& reason)
{
    std::error_code error;
    fs::permissions(NativePath(file), fs::perms::owner_exec, fs::perm_options::add, error);
    if (error)
        reason = ReasonText(error);
    return !error;
}

/// Puts the fetched descriptor in the kept one's place in one rename, so that
/// there is never a moment without a kept descriptor.
bool PromoteDescriptor(QString& reason)
{
    if (std::rename(QFile::encodeName(descriptor::FetchedPath()).constData(),
                    QFile::encodeName(descriptor::KeptPath()).constData())
        == 0)
        return true;
    reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

/// The names of one pass.
struct UpdateRun::Pass {
    std::int16_t number = 0;
    QString remote;
    QString local;
    std::int32_t size = 0;
    int fileCount = 0;
    bool lastResult = false;
};

QString DownloadSuccessText(const QString& localPath)
{
    const qsizetype separator = localPath.lastIndexOf(QLatin1Char('/'));
    const QString name = separator < 0 ? localPath : localPath.mid(separator + 1);
    const QString folder = separator < 0 ? QString() : localPath.left(separator);
    return QStringLiteral("Download of ") + name.toUpper() + QStringLiteral(" to ") + folder.toUpper()
           + QStringLiteral(" successful.");
}

UpdateRun::UpdateRun(const UpdateRunWindow& window, const UpdateRunFlags& flags, UpdateRunHooks hooks)
    : w_(window)
    , flags_(flags)
    , hooks_(std::move(hooks))
{}

bool UpdateRun::AssistantOn() const
{
    return hooks_.assistantOn && hooks_.assistantOn();
}

void UpdateRun::Say(const QString& animation, const QString& text) const
{
    if (AssistantOn() && hooks_.say)
        hooks_.say(animation, text);
}

void UpdateRun::SetNames(Pass& pass, const QString& vName) const
{
    const ProgramState& state = programState();
    switch (pass.number) {
    case 0:
        pass.remote = descriptor::kFileName;
        pass.local = descriptor::FetchedPath();
        break;
    case 1:
        pass.remote = ReadIni(SettingsFileInUse(), vName, QStringLiteral("FILES1"));
        pass.local = ReadIni(SettingsFileInUse(), vName, QStringLiteral("PATH1"));
        break;
    case 2:
        pass.remote = ReadIni(descriptor::FetchedPath(), descriptor::kSection, descriptor::kLogo);
        pass.local = state.strAppPath + QStringLiteral("/Version.gif");
        break;
    case 3:
        pass.remote = ReadIni(descriptor::FetchedPath(), descriptor::kSection, descriptor::kIcon);
        pass.local = state.strAppPath + QStringLiteral("/Version.ico");
        break;
    default:
        break; // the names of the pass before
    }
}

bool UpdateRun::SendFiles(const QString& vName, FtpConnection* hConnect)
{
    ProgramState& state = programState();
    TransferProgress& progress = *w_.progress;
    w_.lblEnd->setText(QStringLiteral("Check update...."));

    // Read once per run, from the installation's defaults only.
    const VendorTrust trust = ReadVendorTrust();
    Pass pass;
    std::int16_t lastPassNumber = 0;
    for (; pass.number <= kLastPass; ++pass.number) {
        lastPassNumber = pass.number;
        SetNames(pass, vName);
        if (pass.remote.isEmpty()) {
            progress.Timer().stop();
            w_.frmTransfert->lbl_Time()->clear();
            break;
        }
        if (pass.number == 1) {
            const QString fetched = descriptor::FetchedPath();
            // WriteIni tells the user of a failure itself; the run then ends
            // before the fetched descriptor could be kept without these keys.
            if (!WriteIni(fetched, descriptor::kSection, descriptor::kPath, pass.local)
                || !WriteIni(fetched, descriptor::kSection, descriptor::kLastChecked, Now())) {
                EndOnFailure(QStringLiteral("Patchwell could not record the download in ") + fetched
                                 + QStringLiteral(", so nothing was downloaded."),
                             QString());
                return false;
            }
        }
        progress.ResetProgress();

        const std::optional<FtpFindData> found =
            hConnect != nullptr ? hConnect->FindFirstFile(TrimBlanks(pass.remote)) : std::nullopt;
        if (!found) {
            pass.lastResult = false;
            break;
        }
        pass.size = static_cast<std::int32_t>(found->nFileSizeLow);
        ++pass.fileCount;
        state.lngTotalSize = pass.size;
        w_.frmTransfert->setVisible(true);
        progress.Timer().start();
        progress.lngTicks = 0;

        // With the vendor's key, the update file waits beside its place until
        // its signature has been checked.
        std::unique_ptr<PendingUpdate> pending;
        if (pass.number == 1 && trust.verifiesUpdates()) {
            QString reason;
            pending = PendingUpdate::Create(pass.local, reason);
            if (!pending) {
                EndOnSaveFailure(pass, reason);
                return false;
            }
        }
        const QString downloaded = pending ? pending->path() : pass.local;

        const DownloadResult result =
            GetFiles(hConnect, pass.remote, downloaded, pass.size, 1, progress, *flags_.blnDownloading);
        progress.Timer().stop();
        pass.lastResult = static_cast<bool>(result);

        // A transfer that was cancelled or failed ends the run here: no later
        // pass works on a half result, and nothing already kept is touched.
        if (!result) {
            const QString name = TrimBlanks(pass.remote).toUpper();
            if (result.outcome == DownloadOutcome::Cancelled) {
                EndOnCancel(pass);
            } else if (result.outcome == DownloadOutcome::LocalFailed) {
                EndOnSaveFailure(pass, result.reason);
            } else {
                EndOnFailure(QStringLiteral("The download of ") + name + QStringLiteral(" failed: ") + result.reason
                                 + QStringLiteral(".  Nothing was changed."),
                             QStringLiteral("The download did not complete.  Please try again later."));
            }
            return false;
        }

        if (pass.number == 1) {
            QString reason;
            if (!MakeRunnable(downloaded, reason)) {
                TellFileProblem(w_.window, QStringLiteral("Patchwell could not make the update ") + pass.local
                                               + QStringLiteral(" runnable: ") + reason + QStringLiteral("."));
                EndOnFailure(QStringLiteral("Patchwell could not prepare the update.  Nothing was changed."),
                             QString());
                return false;
            }
            if (pending && !KeepGenuineUpdate(pass, *pending, hConnect, trust.updatePublicKey))
                return false;
            const qsizetype n = state.strDataPathAsRead.size();
            const QString shortPath = GetShortPath(pass.local);
            if (!WriteIni(descriptor::FetchedPath(), descriptor::kSection, descriptor::kShortPath,
                          QStringLiteral("~~") + shortPath.mid(n - 1))) {
                EndOnFailure(QStringLiteral("Patchwell could not record the download in ") + descriptor::FetchedPath()
                                 + QStringLiteral(".  The update was not kept."),
                             QString());
                return false;
            }
        }

        Next next = Next::Continue;
        if (pass.number == 0)
            next = DecideAfterDescriptor(pass);
        else if (pass.number == 1)
            next = DecideAfterUpdateFile(pass);
        else if (pass.number == 4)
            next = DecideAfterPictures();
        if (next == Next::Abandon)
            return false;
        if (next == Next::Stop)
            break;
    }

    if (pass.lastResult) {
        w_.lblEnd->setText(QStringLiteral("Update download finished ") + QString::number(pass.fileCount)
                           + QStringLiteral(" file(s) updated !"));
        const bool ready = pass.fileCount == 2;
        if (ready)
            *flags_.blnUpdateReady = true;
        LeaveFinish();
        return ready;
    }

    const QString& app = state.strAppName;
    if (lastPassNumber == 0) {
        w_.lblInfo->setText(QStringLiteral("This site does NOT contain ") + app + QStringLiteral(" update information.")
                            + QStringLiteral("\r\n(") + pass.remote + QStringLiteral(" NOT FOUND!)"));
        Say(QString(), QStringLiteral("This site does not contain ") + app + QStringLiteral(" update information."));
    } else {
        w_.lblInfo->setText(QStringLiteral("This site does NOT contain ") + app + QStringLiteral(" update files.")
                            + QStringLiteral("\r\n(") + pass.remote + QStringLiteral(" NOT FOUND!)"));
        Say(QString(), QStringLiteral("This site does not contain ") + app + QStringLiteral(" update files."));
    }
    w_.lblEnd->setText(QStringLiteral("No more recent updates are available at this moment !"));
    LeaveFinish();
    return false;
}

UpdateRun::Next UpdateRun::DecideAfterDescriptor(Pass& pass)
{
    ProgramState& state = programState();
    state.strInstallVersion = ReadIni(descriptor::FetchedPath(), descriptor::kSection, descriptor::kVersion);
    const double local = VersionValue(state.strLocalVersion);
    const double server = VersionValue(state.strInstallVersion);

    if (!IsNewerVersion(local, server) && *flags_.intFileMissing == 0) {
        WriteIni(descriptor::KeptPath(), descriptor::kSection, descriptor::kLastChecked, Now());
        w_.lblInfo->setText(QStringLiteral("No newer updates are available for Quorvane.  The Version on the Quorvane "
                                           "Patchwell Server is ")
                            + state.strInstallVersion + QStringLiteral("."));
        Say(QStringLiteral("Read"),
            QStringLiteral("There are no more recent updates available at this time.  The version on the Quorvane "
                           "Update Server is ")
                + state.strInstallVersion + QStringLiteral("."));
        return Next::Stop;
    }
    if (IsMajorVersionChange(local, server)) {
        pass.number = 1; // the next pass is the picture's
        return Next::Continue;
    }
    w_.lblInfo->setText(QStringLiteral("Downloading Quorvane Update Version ") + state.strInstallVersion);
    Say(QStringLiteral("DoMagic1"), QStringLiteral("I'm currently downloading the Quorvane Update now."));
    return Next::Continue;
}

UpdateRun::Next UpdateRun::DecideAfterUpdateFile(const Pass& pass)
{
    ProgramState& state = programState();
    // The kept descriptor is replaced by the rename below, never deleted first.
    if (QFile::exists(descriptor::KeptPath())) {
        w_.frmTransfert->lbl_Time()->setText(FormatTimeLeft(0));
        SetNotTopmost(w_.window);
        if (!AssistantOn())
            MsgBox(DownloadSuccessText(pass.local), vbOKOnly | vbInformation, kTitle);
    }
    if (AssistantOn() && hooks_.sayAndWait) {
        hooks_.sayAndWait(QStringLiteral("Congratulate"),
                          QStringLiteral("You have successfully downloaded Quorvane Version ") + state.strInstallVersion
                              + QStringLiteral("."));
    }
    if (*flags_.intClosing == 1)
        return Next::Abandon;

    QString reason;
    if (!PromoteDescriptor(reason)) {
        TellFileProblem(w_.window, QStringLiteral("Patchwell could not keep the update's description ")
                                       + descriptor::FetchedPath() + QStringLiteral(" as ") + descriptor::KeptPath()
                                       + QStringLiteral(": ") + reason + QStringLiteral("."));
        EndOnFailure(QStringLiteral("Patchwell could not record the downloaded update.  Please try again."), QString());
        return Next::Abandon;
    }
    QCoreApplication::processEvents();
    return Next::Stop;
}

UpdateRun::Next UpdateRun::DecideAfterPictures()
{
    if (hooks_.showUpgradeNotice)
        hooks_.showUpgradeNotice();
    const QString& folder = programState().strAppPath;
    QStringList problems;
    for (const QString& name : {QStringLiteral("/Version.gif"), QStringLiteral("/Version.ico")}) {
        std::error_code error;
        fs::remove(NativePath(folder + name), error);
        if (error)
            problems.append(folder + name + QStringLiteral(" (") + ReasonText(error) + QLatin1Char(')'));
    }
    if (!problems.isEmpty()) {
        TellFileProblem(w_.window, QStringLiteral("Patchwell could not remove ")
                                       + problems.join(QStringLiteral(" and ")) + QStringLiteral("."));
    }
    return Next::Stop;
}

bool UpdateRun::KeepGenuineUpdate(const Pass& pass, PendingUpdate& pending, FtpConnection* hConnect,
                                  const QString& publicKey)
{
    const QString remoteName = TrimBlanks(pass.remote);
    const QString signatureName = SignatureFileName(remoteName);
    const SignatureFetch fetch = FetchSignature(hConnect, signatureName, [this] {
        QCoreApplication::processEvents();
        return !programState().blnCancelDownload && *flags_.intClosing != 1;
    });
    if (fetch.outcome == SignatureFetch::Outcome::Cancelled) {
        EndOnCancel(pass);
        return false;
    }
    QString rejection;
    if (fetch.outcome == SignatureFetch::Outcome::Failed) {
        rejection =
            QStringLiteral("its signature ") + signatureName + QStringLiteral(" could not be fetched: ") + fetch.reason;
    } else if (const SignatureCheck check = CheckSignature(pending.path(), fetch.text, publicKey); !check) {
        rejection = check.reason;
    }
    if (!rejection.isEmpty()) {
        // The download is removed with `pending`; what was kept stays as it was.
        EndOnFailure(QStringLiteral("The update ") + remoteName.toUpper()
                         + QStringLiteral(" was rejected because it could not be verified as genuine: ") + rejection
                         + QStringLiteral(".  Nothing was changed."),
                     QStringLiteral("The update could not be verified as genuine, so it was rejected."));
        return false;
    }
    QString reason;
    if (!pending.Place(fetch.text, reason)) {
        EndOnSaveFailure(pass, reason);
        return false;
    }
    return true;
}

void UpdateRun::EndOnCancel(const Pass& pass)
{
    EndOnFailure(QStringLiteral("The download of ") + TrimBlanks(pass.remote).toUpper()
                     + QStringLiteral(" was cancelled.  Nothing was changed."),
                 QStringLiteral("The download was cancelled."));
}

void UpdateRun::EndOnSaveFailure(const Pass& pass, const QString& reason)
{
    const QString name = TrimBlanks(pass.remote).toUpper();
    TellFileProblem(w_.window, QStringLiteral("Patchwell could not save ") + name + QStringLiteral(": ") + reason
                                   + QStringLiteral("."));
    EndOnFailure(QStringLiteral("Patchwell could not save ") + name
                     + QStringLiteral(" on this computer.  Nothing was changed."),
                 QString());
}

void UpdateRun::EndOnFailure(const QString& info, const QString& speech)
{
    w_.progress->Timer().stop();
    w_.lblInfo->setText(info);
    if (!speech.isEmpty())
        Say(QString(), speech);
    w_.lblEnd->setText(QStringLiteral("No update was downloaded."));
    LeaveFinish();
}

void UpdateRun::LeaveFinish()
{
    w_.cmdBack->setEnabled(false);
    w_.cmdCancel->setEnabled(false);
    w_.cmdNext->setText(QStringLiteral("Finish"));
}

} // namespace patchwell
