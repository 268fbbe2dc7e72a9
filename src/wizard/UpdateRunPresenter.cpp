/*
 * Carries out the main window's side of an update run: it turns run events into label texts,
 * speech from the assistant and changes to the transfer timer. The download observer calls are
 * passed on to transfers_, a TransferWatch over the same progress and run state. ServerAnswered()
 * stores the server version in ProgramState, and ShowEnd() later uses it in the
 * cancelled-after-kept text. ShowEnd() maps each end kind to texts; most failures go through
 * EndOnFailure(), which empties the frame and leaves only Finish.
 */
#include "wizard/UpdateRunPresenter.h"

#include "assistant/Assistant.h"
#include "assistant/AssistantPlacement.h"
#include "assistant/AssistantWait.h"
#include "handoff/frmUpgrade.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "settings/ProgramState.h"
#include "update/UpdateRunEnd.h"
#include "wizard/RunState.h"
#include "wizard/SpokenStep.h"
#include "wizard/TransferFrame.h"
#include "wizard/TransferProgress.h"

#include <QLabel>
#include <QPushButton>

namespace patchwell {
namespace {

const QString kTitle = QStringLiteral("Patchwell");

/// "Download of " + file name + " to " + folder + " successful.", the name and
/// folder of `localPath` in capitals (the folder empty when it has none).
QString DownloadSuccessText(const QString& localPath)
{
    // Splits at the last '/': "/tmp/a/upd.bin" gives "UPD.BIN" and "/TMP/A". A path with no '/'
    // keeps the whole path as the name and leaves the folder empty.
    const qsizetype separator = localPath.lastIndexOf(QLatin1Char('/'));
    const QString name = separator < 0 ? localPath : localPath.mid(separator + 1);
    const QString folder = separator < 0 ? QString() : localPath.left(separator);
    return QStringLiteral("Download of ") + name.toUpper() + QStringLiteral(" to ") + folder.toUpper()
           + QStringLiteral(" successful.");
}

/// The names of `files` without their folders, in a list: "a, b, c".
QString FileNames(const QStringList& files)
{
    QStringList names;
    for (const QString& file : files)
        names << file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    return names.join(QStringLiteral(", "));
}

/// Places the character beside the window, shows it, plays and speaks.
void Present(QWidget& window, AssistantCharacter& merlin, const QString& animation, const QString& text)
{
    PlaceBeside(window, merlin, kAssistantDx, kAssistantDy);
    merlin.Show();
    if (!animation.isEmpty())
        merlin.Play(animation);
    merlin.Speak(text);
}

} // namespace

// Dereferences window.progress, so that pointer must be set. transfers_ keeps references to the
// progress and the run state.
UpdateRunPresenter::UpdateRunPresenter(const UpdateRunWindow& window, RunState& run, ProgramState& program)
    : w_(window)
    , run_(run)
    , program_(program)
    , transfers_(*window.progress, run)
{}

void UpdateRunPresenter::Say(const QString& animation, const QString& text) const
{
    // Present() is reached only while AssistantOn() holds; unlike the hooks, this does not test
    // objMerlin itself.
    if (run_.AssistantOn())
        Present(*w_.window, *run_.objMerlin, animation, text);
}

void UpdateRunPresenter::TellFileProblem(const QString& what) const
{
    SetNotTopmost(w_.window);
    MsgBox(what, vbOKOnly | vbCritical, kTitle);
}

void UpdateRunPresenter::CheckStarting()
{
    w_.lblEnd->setText(QStringLiteral("Check update...."));
}

void UpdateRunPresenter::LookingUp()
{
    // Empties the frame before each lookup, so the previous file's figures do not stay.
    w_.progress->ResetProgress();
}

void UpdateRunPresenter::NoFileNamed()
{
    // Stops the timer first, so no tick writes a time back into the cleared label.
    w_.progress->Timer().stop();
    w_.frmTransfert->lbl_Time()->clear();
}

void UpdateRunPresenter::TransferStarting(std::int32_t size)
{
    w_.progress->lngTotalSize = size;
    w_.frmTransfert->setVisible(true);
    w_.progress->Timer().start();
    // The counters are zeroed after start() without harm, because the first tick comes a second
    // later on this same thread. TransferResumed() must come after this call, or its kept count is
    // zeroed.
    w_.progress->lngTicks = 0;
    w_.progress->lngBytesKept = 0;
}

void UpdateRunPresenter::TransferResumed(std::int32_t kept)
{
    w_.progress->lngBytesKept = kept;
}

void UpdateRunPresenter::TransferEnded()
{
    w_.progress->Timer().stop();
}

void UpdateRunPresenter::ServerAnswered(UpdateChoice choice, const QString& serverVersion)
{
    // The version is stored for every choice, including those that show nothing.
    program_.strInstallVersion = serverVersion;
    switch (choice) {
    case UpdateChoice::NothingNewer:
        w_.lblInfo->setText(QStringLiteral("No newer updates are available for Quorvane.  The Version on the Quorvane "
                                           "Patchwell Server is ")
                            + serverVersion + QStringLiteral("."));
        Say(QStringLiteral("Read"),
            QStringLiteral("There are no more recent updates available at this time.  The version on the Quorvane "
                           "Update Server is ")
                + serverVersion + QStringLiteral("."));
        break;
    case UpdateChoice::NewMajor:
    case UpdateChoice::Expired:
    case UpdateChoice::OlderThanAccepted:
        break; // the upgrade notice, or the end of the run, says it all
    case UpdateChoice::Newer:
    case UpdateChoice::FileMissing:
        w_.lblInfo->setText(QStringLiteral("Downloading Quorvane Update Version ") + serverVersion);
        Say(QStringLiteral("DoMagic1"), QStringLiteral("I'm currently downloading the Quorvane Update now."));
        break;
    }
}

void UpdateRunPresenter::UpdateArrived(const QString& localPath, const QString& serverVersion, bool replacesKept)
{
    if (replacesKept) {
        // The time label reads "0 minutes 0 seconds". The box shows only when the assistant is
        // off, because otherwise he announces the download just below.
        w_.frmTransfert->lbl_Time()->setText(FormatTimeLeft(0));
        SetNotTopmost(w_.window);
        if (!run_.AssistantOn())
            MsgBox(DownloadSuccessText(localPath), vbOKOnly | vbInformation, kTitle);
    }
    if (run_.AssistantOn()) {
        AssistantCharacter& merlin = *run_.objMerlin;
        Present(*w_.window, merlin, QStringLiteral("Congratulate"),
                QStringLiteral("You have successfully downloaded Quorvane Version ") + serverVersion
                    + QStringLiteral("."));
        merlin.Hide();
        // Blocks until the character has hidden itself.
        WaitUntilHidden(merlin);
    }
}

void UpdateRunPresenter::ShowUpgradeNotice()
{
    frmUpgrade notice(w_.window);
    // exec() returns only once the notice is closed; the dialog lives on the stack.
    notice.exec();
}

bool UpdateRunPresenter::Closing() const
{
    return run_.Closing();
}

void UpdateRunPresenter::DownloadStarting()
{
    transfers_.DownloadStarting();
}

void UpdateRunPresenter::KeepAlive()
{
    transfers_.KeepAlive();
}

bool UpdateRunPresenter::CancelRequested() const
{
    return transfers_.CancelRequested();
}

void UpdateRunPresenter::BlockReceived(std::int32_t size, std::int32_t done, const QString& name)
{
    transfers_.BlockReceived(size, done, name);
}

void UpdateRunPresenter::DownloadEnded(DownloadOutcome outcome)
{
    transfers_.DownloadEnded(outcome);
}

// Returns true only for Checked or Finished with an update ready and no confirmed cancel. Each
// listed kind except Abandoned ends by leaving Finish as the only way on.
bool UpdateRunPresenter::ShowEnd(const UpdateRunEnd& end)
{
    using Kind = UpdateRunEnd::Kind;
    const QString& app = program_.strAppName;
    switch (end.kind) {
    case Kind::Abandoned:
        return false;   // the window is closing: no label changes
    // Checked falls through to Finished and is shown the same way.
    case Kind::Checked: // the wizard's runs download; a check alone ends as a run of one file does
    case Kind::Finished:
        if (!end.picturesNotRemoved.isEmpty()) {
            // The pictures are joined with " and ", so "a.bmp" and "b.bmp" read "could not remove
            // a.bmp and b.bmp.".
            TellFileProblem(QStringLiteral("Patchwell could not remove ")
                            + end.picturesNotRemoved.join(QStringLiteral(" and ")) + QStringLiteral("."));
        }
        // With a fileCount of 1 this reads "Update download finished 1 file(s) updated !".
        w_.lblEnd->setText(QStringLiteral("Update download finished ") + QString::number(end.fileCount)
                           + QStringLiteral(" file(s) updated !"));
        // blnUpdateReady is not set on this path, so a kept update that was cancelled is not
        // started.
        if (end.UpdateReady() && run_.blnCancelDownload) {
            // Cancel was confirmed once the update had arrived, while it was
            // being kept: it stays kept, and nothing starts it now.
            w_.lblInfo->setText(QStringLiteral("You cancelled the update after Quorvane Version ")
                                + program_.strInstallVersion
                                + QStringLiteral(" had been downloaded and kept.  It will not be installed now: "
                                                 "Patchwell offers it again the next time it runs."));
            LeaveFinish();
            return false;
        }
        if (end.UpdateReady())
            run_.blnUpdateReady = true;
        LeaveFinish();
        return end.UpdateReady();
    case Kind::NotFound:
        // descriptorMissing picks "information" or "files". The name goes on a second line after
        // "\r\n", and the empty animation makes Present() skip Play().
        if (end.descriptorMissing) {
            w_.lblInfo->setText(QStringLiteral("This site does NOT contain ") + app
                                + QStringLiteral(" update information.") + QStringLiteral("\r\n(") + end.name
                                + QStringLiteral(" NOT FOUND!)"));
            Say(QString(),
                QStringLiteral("This site does not contain ") + app + QStringLiteral(" update information."));
        } else {
            w_.lblInfo->setText(QStringLiteral("This site does NOT contain ") + app + QStringLiteral(" update files.")
                                + QStringLiteral("\r\n(") + end.name + QStringLiteral(" NOT FOUND!)"));
            Say(QString(), QStringLiteral("This site does not contain ") + app + QStringLiteral(" update files."));
        }
        w_.lblEnd->setText(QStringLiteral("No more recent updates are available at this moment !"));
        // ClearFrame() also stops the timer and puts back the frame's own caption.
        w_.progress->ClearFrame();
        LeaveFinish();
        return false;
    case Kind::NotRecorded:
        EndOnFailure(QStringLiteral("Patchwell could not record the download in ") + end.path
                         + QStringLiteral(", so nothing was downloaded."),
                     QString());
        return false;
    case Kind::DownloadFailed:
        EndOnFailure(QStringLiteral("The download of ") + end.name + QStringLiteral(" failed: ") + end.reason
                         + QStringLiteral(".  Nothing was changed."),
                     QStringLiteral("The download did not complete.  Please try again later."));
        return false;
    case Kind::Cancelled:
        EndOnFailure(QStringLiteral("The download of ") + end.name
                         + QStringLiteral(" was cancelled.  Nothing was changed."),
                     QStringLiteral("The download was cancelled."));
        return false;
    case Kind::NotSaved:
        // File problems get a critical box as well as the labels that EndOnFailure() sets.
        TellFileProblem(QStringLiteral("Patchwell could not save ") + end.name + QStringLiteral(": ") + end.reason
                        + QStringLiteral("."));
        EndOnFailure(QStringLiteral("Patchwell could not save ") + end.name
                         + QStringLiteral(" on this computer.  Nothing was changed."),
                     QString());
        return false;
    case Kind::NotRunnable:
        TellFileProblem(QStringLiteral("Patchwell could not make the update ") + end.path
                        + QStringLiteral(" runnable: ") + end.reason + QStringLiteral("."));
        EndOnFailure(QStringLiteral("Patchwell could not prepare the update.  Nothing was changed."), QString());
        return false;
    case Kind::Rejected:
        EndOnFailure(QStringLiteral("The update ") + end.name
                         + QStringLiteral(" was rejected because it could not be verified as genuine: ") + end.reason
                         + QStringLiteral(".  Nothing was changed."),
                     QStringLiteral("The update could not be verified as genuine, so it was rejected."));
        return false;
    case Kind::ShortPathNotRecorded:
        EndOnFailure(QStringLiteral("Patchwell could not record the download in ") + end.path
                         + QStringLiteral(".  The update was not kept."),
                     QString());
        return false;
    case Kind::DescriptorNotKept:
        TellFileProblem(QStringLiteral("Patchwell could not keep the update's description ") + end.path
                        + QStringLiteral(" as ") + end.keptPath + QStringLiteral(": ") + end.reason
                        + QStringLiteral("."));
        EndOnFailure(QStringLiteral("Patchwell could not record the downloaded update.  Please try again."), QString());
        return false;
    case Kind::DescriptorUnreadable:
        EndOnFailure(QStringLiteral("Patchwell could not read the update information ") + end.name
                         + QStringLiteral(" from the Quorvane Patchwell Server: ") + end.reason
                         + QStringLiteral(".  Nothing was changed."),
                     QStringLiteral("The update information on the Quorvane Update Server could not be read."));
        return false;
    case Kind::DescriptorRejected:
        EndOnFailure(QStringLiteral("The update information ") + end.name
                         + QStringLiteral(" was rejected because it could not be verified as genuine: ") + end.reason
                         + QStringLiteral(".  Nothing was changed."),
                     QStringLiteral("The update information could not be verified as genuine, so it was rejected."));
        return false;
    case Kind::Expired:
        EndOnFailure(QStringLiteral("The update information on the Quorvane Patchwell Server expired on ") + end.expires
                         + QStringLiteral(".  Nothing was changed."),
                     QStringLiteral("The update information on the Quorvane Update Server has expired."));
        return false;
    case Kind::OlderThanAccepted:
        EndOnFailure(QStringLiteral("The Version on the Quorvane Patchwell Server is ") + end.serverVersion
                         + QStringLiteral(", older than Version ") + end.acceptedVersion
                         + QStringLiteral(", which Patchwell has accepted before.  Nothing was changed."),
                     QStringLiteral("The Quorvane Update Server offers an older version than the one you already "
                                    "have."));
        return false;
    case Kind::KeptInPart:
        TellFileProblem(QStringLiteral("Patchwell could not finish keeping the update ") + end.name
                        + QStringLiteral(": ") + end.reason + QStringLiteral("."));
        // This is the only end that passes its own end text; the others fall back to "No update
        // was downloaded.".
        EndOnFailure(QStringLiteral("The update ") + end.name + QStringLiteral(" was kept only in part: ")
                         + FileNames(end.changed) + QStringLiteral(" now hold the new version, ")
                         + FileNames(end.unchanged)
                         + QStringLiteral(" still the earlier one.  Patchwell finishes the change the next time it "
                                          "starts."),
                     QString(), QStringLiteral("The update was kept only in part."));
        return false;
    }
    // Reached only for a kind outside the listed cases: no label changes, and nothing is reported
    // as ready.
    return false;
}

void UpdateRunPresenter::EndOnFailure(const QString& info, const QString& speech, const QString& endText)
{
    // Empties the frame first, which stops the timer, so no tick writes speed or time after the
    // end texts are set.
    w_.progress->ClearFrame();
    w_.lblInfo->setText(info);
    // An empty speech keeps the assistant silent; when he does speak, it is with no animation.
    if (!speech.isEmpty())
        Say(QString(), speech);
    w_.lblEnd->setText(endText.isEmpty() ? QStringLiteral("No update was downloaded.") : endText);
    LeaveFinish();
}

void UpdateRunPresenter::LeaveFinish()
{
    // Back and Cancel are disabled and Next becomes Finish, so the page can only be left.
    w_.cmdBack->setEnabled(false);
    w_.cmdCancel->setEnabled(false);
    w_.cmdNext->setText(QStringLiteral("Finish"));
}

} // namespace patchwell
