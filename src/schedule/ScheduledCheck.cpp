/*
 * Runs a scheduled update check without a window and decides whether the wizard should open.
 * RunScheduledCheck needs the held run lock and reads the product and settings as the wizard's
 * start-up does. It then asks DecideSchedule whether a check is due and records the attempt before
 * any contact with the server. After that it either opens the wizard for an update already
 * downloaded or calls AskTheServer. Every path returns a ScheduledOutcome: Ends carries only an
 * exit status, while OpensTheWizard also hands over the wizard lock it took.
 */
#include "schedule/ScheduledCheck.h"

#include "ftp/FtpSession.h"
#include "platform/Clock.h"
#include "platform/RunLock.h"
#include "schedule/AttemptRecord.h"
#include "schedule/CheckSchedule.h"
#include "schedule/ConsoleRunView.h"
#include "settings/ProgramState.h"
#include "settings/StartUpChecks.h"
#include "settings/VendorTrust.h"
#include "settings/modINI.h"
#include "update/LocalRecord.h"
#include "update/ServerLogin.h"
#include "update/UpdateDescriptor.h"
#include "update/UpdateRun.h"

#include <cstdio>

namespace patchwell {
namespace {

// The settings section that APPNAME and CHECKUPDATES are read from, also passed to the run.
const QString kSection = QStringLiteral("Patchwell");

/// A run that met a problem ends with this status.
constexpr int kProblem = 1;

void Say(const QString& text)
{
    // qPrintable converts the text to the local 8-bit encoding for stderr.
    std::fprintf(stderr, "Patchwell: %s\n", qPrintable(text));
}

/// A start-up message, as the wizard would show it in its box.
void Say(const StartUpMessage& message)
{
    Say(message.text);
    // The summary becomes a second line only when there is one.
    if (!message.summary.isEmpty())
        Say(message.summary);
}

ScheduledOutcome Ends(int exitCode)
{
    // No wizard and no lock, only the exit status.
    return ScheduledOutcome{false, exitCode, std::nullopt};
}

/// The wizard opens, unless one was opened by hand meanwhile: it shows the
/// same, and one is enough.
ScheduledOutcome OpensTheWizard(const QString& why)
{
    // The lock is taken before anything is said, so that opening the wizard and finding one
    // already open exclude each other; the latter ends with status 0.
    RunLock wizard = RunLock::Take(RunLock::Kind::Wizard);
    if (wizard.state() == RunLock::State::HeldElsewhere) {
        Say(why + QStringLiteral("; Patchwell is open already."));
        return Ends(0);
    }
    Say(why + QStringLiteral(": the wizard opens."));
    // The lock moves into the outcome and stays held for the wizard.
    return ScheduledOutcome{true, 0, std::move(wizard)};
}

/// Why a check alone ended without the server's answer.
QString FailureText(const UpdateRunEnd& end)
{
    using Kind = UpdateRunEnd::Kind;
    // Each kind becomes a phrase that the caller sets into "The scheduled check failed: ... .".
    switch (end.kind) {
    case Kind::NotFound:
        return QStringLiteral("the update server holds no update information (") + end.name
               + QStringLiteral(" not found)");
    case Kind::DownloadFailed:
        return QStringLiteral("the download of ") + end.name + QStringLiteral(" failed: ") + end.reason;
    case Kind::NotSaved:
        return end.name + QStringLiteral(" could not be saved on this computer: ") + end.reason;
    case Kind::Rejected:
        return end.name + QStringLiteral(" was rejected because it could not be verified as genuine: ") + end.reason;
    case Kind::DescriptorRejected:
        return end.name + QStringLiteral(" is not vouched for by the vendor's key: ") + end.reason;
    case Kind::DescriptorUnreadable:
        return end.name + QStringLiteral(" cannot be read as update information: ") + end.reason;
    case Kind::Expired:
        return QStringLiteral("the update server's update information expired on ") + end.expires;
    case Kind::OlderThanAccepted:
        return QStringLiteral("the update server offers Quorvane ") + end.serverVersion
               + QStringLiteral(", older than the version ") + end.acceptedVersion + QStringLiteral(" accepted before");
    // Kinds without a phrase of their own fall here, and the reason is appended only when there is
    // one.
    default:
        return QStringLiteral("the check did not complete") + (end.reason.isEmpty() ? QString() : ": " + end.reason);
    }
}

/// Asks the server what it offers, as the wizard's update check does, without
/// downloading anything.
ScheduledOutcome AskTheServer(const QString& settingsFile, bool updateFileMissing, int status)
{
    const ProgramState& state = programState();
    FtpSession session;
    // A failed login ends with kProblem before any run begins.
    if (const Result<void> connected = LogInToUpdateServer(session, settingsFile, ReadVendorTrust()); !connected) {
        Say(QStringLiteral("Patchwell could not connect to the update server: ") + connected.reason()
            + QStringLiteral("."));
        return Ends(kProblem);
    }

    UpdateRunContext context = UpdateRunContext::From(state);
    context.updateFileMissing = updateFileMissing;
    context.updatePublicKey = ReadVendorTrust().updatePublicKey;
    // Nothing is downloaded; the ConsoleRunView keeps the version the server announces for the
    // message below.
    context.downloads = false;
    schedule::ConsoleRunView view;
    UpdateRun run(context, view);
    // The session is closed right after the run, whatever the run's end.
    const UpdateRunEnd end = run.SendFiles(kSection, session.hConnect.get());
    session.Close();

    // Only a Checked end carries a meaningful choice; every other end is told through FailureText.
    if (end.kind != UpdateRunEnd::Kind::Checked) {
        Say(QStringLiteral("The scheduled check failed: ") + FailureText(end) + QStringLiteral("."));
        return Ends(kProblem);
    }
    switch (end.choice) {
    case UpdateChoice::NothingNewer:
        // Nothing newer still returns `status`, so an earlier problem with LastChecked keeps the
        // exit status at 1.
        return Ends(status);
    case UpdateChoice::Newer:
    case UpdateChoice::NewMajor:
        return OpensTheWizard(QStringLiteral("The update server offers Quorvane ") + view.serverVersion());
    case UpdateChoice::FileMissing:
        return OpensTheWizard(QStringLiteral("The update downloaded last has gone from ") + state.strUpdateFile
                              + QStringLiteral(" and the update server offers it again"));
    case UpdateChoice::Expired:
    case UpdateChoice::OlderThanAccepted:
        break; // the run ends before as Expired or OlderThanAccepted, told above
    }
    // Expired and OlderThanAccepted reach this point and end with kProblem.
    return Ends(kProblem);
}

} // namespace

ScheduledOutcome RunScheduledCheck(const RunLock& lock)
{
    // Only a lock held by this run continues. Another running instance ends this run with 0, and a
    // lock failure ends it with kProblem.
    switch (lock.state()) {
    case RunLock::State::Held:
        break;
    case RunLock::State::HeldElsewhere:
        Say(QStringLiteral("Patchwell is already running: no scheduled check now."));
        return Ends(0);
    case RunLock::State::Failed:
        Say(QStringLiteral("No scheduled check: ") + lock.reason() + QStringLiteral("."));
        return Ends(kProblem);
    }

    // The settings, as the wizard's start-up reads them; nothing is written.
    ProgramState& state = programState();
    // A product that cannot be found ends the run with its own message.
    const ProductSearch search = FindProduct();
    if (!search) {
        Say(search.notFound);
        return Ends(kProblem);
    }
    state.strInstalledVersion = search.product->installedVersion;
    state.strDataPathAsRead = search.product->dataPathAsRead;
    state.strDataPath = search.product->dataPath;
    const SettingsChoice choice = ChooseSettingsFile(state.strAppPath);
    // A missing user settings file ends the run even when defaults exist, because the check reads
    // only the settings the wizard makes. Each message present is said first.
    if (choice.userFileMissing || !choice) {
        for (const auto& message : {choice.userFileMissing, choice.noDefaults}) {
            if (message)
                Say(*message);
        }
        Say(QStringLiteral("No scheduled check: it reads the settings that the wizard makes on its first start, ")
            + state.strAppPath + kUserSettingsFile + QStringLiteral("."));
        return Ends(kProblem);
    }
    state.strSettingsFile = choice.settingsFile;
    const QString settingsFile = state.strAppPath + state.strSettingsFile;
    state.strAppName = ReadIni(settingsFile, kSection, QStringLiteral("APPNAME"));

    // Whether a check is due.
    const QString kept = descriptor::KeptPath(state.strDataPath);
    schedule::ScheduleFacts facts;
    // Now is read once, so the decision and the recorded attempt use the same time.
    facts.now = clock::Now();
    facts.checkUpdates = ReadIni(settingsFile, kSection, QStringLiteral("CHECKUPDATES"));
    facts.lastChecked = ReadIni(kept, descriptor::kSection, descriptor::kLastChecked);
    facts.lastAttempt = schedule::ReadLastAttempt(state.strAppPath);
    const schedule::ScheduleDecision decision = schedule::DecideSchedule(facts);
    for (const QString& problem : decision.problems)
        Say(QStringLiteral("In ") + kept + QStringLiteral(", ") + problem + QStringLiteral(": a check is due."));
    // A problem met on the way is told in the exit status, whatever follows.
    const int status = decision.problems.isEmpty() ? 0 : kProblem;
    // NoSchedule and NotDue both end without contacting the server.
    if (decision.verdict != schedule::Verdict::Due)
        return Ends(status);

    // The attempt is recorded before the server is asked, so a failed connection still holds the
    // next check back for one interval. A failed write is told but does not stop the check.
    if (const Result<void> recorded = schedule::RecordAttempt(state.strAppPath, facts.now); !recorded) {
        Say(QStringLiteral("The time of this check could not be recorded in ")
            + schedule::AttemptRecordFile(state.strAppPath) + QStringLiteral(": ") + recorded.reason()
            + QStringLiteral("."));
    }

    // An update downloaded earlier waits to be installed: the user decides on it
    // in the wizard, as page 2 offers it.
    const LocalRecord record = ReadLocalRecord(state.strDataPath, state.strInstalledVersion);
    state.strLocalVersion = record.localVersion;
    state.strUpdateFile = record.updateFile;
    const bool updateWaits = UpdateWaits(state.strInstalledVersion, record.localVersion);
    const bool fileThere = UpdateFileThere(record.updateFile);
    // An update whose file is gone does not open the wizard; the server is told instead that the
    // file is missing, so it can answer FileMissing.
    if (updateWaits && fileThere) {
        return OpensTheWizard(QStringLiteral("Quorvane ") + record.localVersion
                              + QStringLiteral(", downloaded earlier, waits to be installed"));
    }
    // `status` passes through, so a LastChecked problem still sets the final exit status.
    return AskTheServer(settingsFile, updateWaits && !fileThere, status);
}

} // namespace patchwell
