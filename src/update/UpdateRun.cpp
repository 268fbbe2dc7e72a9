/*
 * Runs one update check over an open FTP connection as numbered passes: pass 0 fetches the
 * server's descriptor, pass 1 the update file, and later passes the upgrade notice's pictures.
 * SendFiles drives the loop, and each Fetch method returns Next to continue, stop or end; every
 * ending fills end_, the UpdateRunEnd handed back to the caller. With the vendor's key (Signed()),
 * the descriptor and the update are checked against signatures, and the descriptor, the
 * signatures, the update and the accepted version are put in place together as one KeptSetChange.
 * fetched_, binding_ and deferredFetched_ are set by the descriptor pass and read by the passes
 * after it.
 */
#include "update/UpdateRun.h"

#include "ftp/FtpAddress.h"
#include "ftp/FtpConnection.h"
#include "ftp/MemorySink.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/FolderBounds.h"
#include "platform/NativePath.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"
#include "platform/StagedTemporaries.h"
#include "settings/modINI.h"
#include "update/AcceptedVersion.h"
#include "update/GetFiles.h"
#include "update/KeptSet.h"
#include "update/MinisignSignature.h"
#include "update/OffThread.h"
#include "update/PendingUpdate.h"
#include "update/SignatureFetch.h"
#include "update/UpdateDecision.h"
#include "update/UpdateRunView.h"
#include "update/WaitingUpdateCheck.h"

#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace patchwell {
namespace {

namespace fs = std::filesystem;

/// The loop ends when the pass number goes past this.
constexpr std::int16_t kLastPass = 99;

QString ReasonText(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

QString FromFileSystem(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// decodeName turns the path's native bytes back into a QString, the reverse of the
// QFile::encodeName used for paths elsewhere.
QString FromNative(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString Now()
{
    // LastChecked timestamps go through DateText, the form that ReadDateText reads back.
    return descriptor::DateText(clock::Now());
}

/// The short form of `file`'s path once the file is there: its folder's short
/// form and its name.
QString ShortPathOnceKept(const QString& file)
{
    // When GetShortPath gives nothing for the folder, the result is empty, not a bare file name.
    const QFileInfo info(file);
    const QString folder = GetShortPath(info.path());
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

/// The window's observer while the run fetches a signature or checks a file:
/// it keeps the window alive, and stops when the user cancels or the window closes.
class QuietWatch : public DownloadObserver {
public:
    explicit QuietWatch(UpdateRunView& view)
        : view_(view)
    {}
    void KeepAlive() override { view_.KeepAlive(); }
    // A closing window counts as a cancel here, so a signature fetch or check stops when the
    // window goes, even without a confirmed Cancel.
    bool CancelRequested() const override { return view_.CancelRequested() || view_.Closing(); }

private:
    UpdateRunView& view_;
};

} // namespace

/// The names of one pass.
struct UpdateRun::Pass {
    // Selects the names in SetNames and is advanced by the loop; DecideAfterDescriptor may also
    // set it, to skip passes.
    std::int16_t number = 0;
    QString remote;
    QString local;
    // The size from the server's listing, handed to the download and to the progress frame.
    std::int32_t size = 0;
    // Counts the files found on the server so far, for the end report.
    int fileCount = 0;
    // Whether the last pass's transfer succeeded; SendFiles reports Finished only when it holds
    // after the loop.
    bool lastResult = false;
};

// Copies only the paths and the installed version from the program state; fields such as server,
// downloads and the key are not set here.
UpdateRunContext UpdateRunContext::From(const ProgramState& program)
{
    UpdateRunContext context;
    context.strAppPath = program.strAppPath;
    context.strSettingsFile = program.strSettingsFile;
    context.strDataPath = program.strDataPath;
    context.strDataPathAsRead = program.strDataPathAsRead;
    context.strLocalVersion = program.strLocalVersion;
    return context;
}

UpdateRun::UpdateRun(UpdateRunContext context, UpdateRunView& view)
    : context_(std::move(context))
    , view_(view)
{}

UpdateRun::~UpdateRun() = default;

QString UpdateRun::SettingsFileInUse() const
{
    return context_.strAppPath + context_.strSettingsFile;
}

void UpdateRun::SetNames(Pass& pass, const QString& vName) const
{
    switch (pass.number) {
    case 0:
        pass.remote = descriptor::kFileName;
        pass.local = descriptor::FetchedPath(context_.strDataPath);
        break;
    case 1:
        // The update's remote name and local path come from the settings section vName, keys
        // FILES1 and PATH1.
        pass.remote = ReadIni(SettingsFileInUse(), vName, QStringLiteral("FILES1"));
        pass.local = ReadIni(SettingsFileInUse(), vName, QStringLiteral("PATH1"));
        break;
    case 2:
        // The picture names come from fetched_, so these passes rely on the descriptor pass having
        // filled it.
        pass.remote = fetched_.logo;
        pass.local = context_.strAppPath + QStringLiteral("/Version.gif");
        break;
    case 3:
        pass.remote = fetched_.icon;
        pass.local = context_.strAppPath + QStringLiteral("/Version.ico");
        break;
    default:
        break; // the names of the pass before
    }
}

void UpdateRun::TidyKeptFiles(const QString& vName) const
{
    // A kept-set change that an earlier run left unfinished is completed first, so the leftovers
    // below are judged against the final set.
    CompleteKeptSetChange(context_.strDataPath);
    const QString update = ReadIni(SettingsFileInUse(), vName, QStringLiteral("PATH1"));
    QStringList files{descriptor::KeptPath(context_.strDataPath), descriptor::FetchedPath(context_.strDataPath),
                      descriptor::SignedPath(context_.strDataPath),
                      SignatureFileName(descriptor::SignedPath(context_.strDataPath)),
                      AcceptedVersionPath(context_.strAppPath)};
    if (!update.isEmpty())
        files << update << SignatureFileName(update);
    for (const QString& file : files)
        staged::removeAbandoned(StagedFile::Replaced(NativePath(file)));
}

void UpdateRun::EndWith(UpdateRunEnd::Kind kind, const Pass& pass, const QString& reason)
{
    end_.kind = kind;
    end_.fileCount = pass.fileCount;
    // The reported name is the pass's remote name without blanks at its ends, in capitals.
    end_.name = TrimBlanks(pass.remote).toUpper();
    end_.reason = reason;
}

void UpdateRun::EndWithTransfer(const DownloadResult& result, const Pass& pass)
{
    // Only a cancel and a local failure get kinds of their own; every other failed outcome is
    // reported as a failed download with the transfer's reason.
    switch (result.outcome) {
    case DownloadOutcome::Cancelled:
        EndWith(UpdateRunEnd::Kind::Cancelled, pass);
        break;
    case DownloadOutcome::LocalFailed:
        EndWith(UpdateRunEnd::Kind::NotSaved, pass, result.reason);
        break;
    default:
        EndWith(UpdateRunEnd::Kind::DownloadFailed, pass, result.reason);
        break;
    }
}

bool UpdateRun::RecordInFetched(const QString& key, const QString& value)
{
    // While the fetched descriptor is held in memory (a signed run that downloads), keys go into
    // that text and reach the disk later with it; otherwise they are written straight into the
    // fetched file.
    if (deferredFetched_)
        return static_cast<bool>(StoreIniValueInText(*deferredFetched_, descriptor::kSection, key, value));
    return WriteIni(descriptor::FetchedPath(context_.strDataPath), descriptor::kSection, key, value);
}

Result<void> UpdateRun::WriteFetchedCopy(const std::string& text) const
{
    const fs::path fetched = NativePath(descriptor::FetchedPath(context_.strDataPath));
    // The fetched copy is written only when no link at its path leads out of the data folder; the
    // first problem found becomes the failure's reason.
    std::string reason = linkLeavesFolder(fetched, NativePath(context_.strDataPath));
    if (reason.empty())
        reason = replaceFileContents(fetched, text).reason;
    return reason.empty() ? Result<void>::Done() : Result<void>::Failed(FromFileSystem(reason));
}

UpdateRunEnd UpdateRun::SendFiles(const QString& vName, FtpConnection* hConnect)
{
    // Each call starts from a clean end and no deferred descriptor, so nothing from an earlier
    // call carries over.
    end_ = UpdateRunEnd{};
    deferredFetched_.reset();
    TidyKeptFiles(vName);
    view_.CheckStarting();

    Pass pass;
    std::int16_t lastPassNumber = 0;
    // Passes run from 0 up to kLastPass; the Fetch methods normally end the loop long before that
    // by returning End or Stop.
    for (; pass.number <= kLastPass; ++pass.number) {
        lastPassNumber = pass.number;
        SetNames(pass, vName);
        // An empty remote name (an unset FILES1, an empty Logo or Icon) ends the loop; the
        // previous pass's lastResult then decides between Finished and NotFound.
        if (pass.remote.isEmpty()) {
            view_.NoFileNamed();
            break;
        }
        if (pass.number == 1) {
            // A signed descriptor that does not say what the update is vouches
            // for nothing: no download.
            if (Signed() && !binding_) {
                EndWith(UpdateRunEnd::Kind::Rejected, pass, bindingProblem_);
                return end_;
            }
            // WriteIni tells the user of a failure in the file itself; the run ends
            // before the fetched descriptor could be kept without these keys.
            if (!RecordInFetched(descriptor::kPath, pass.local) || !RecordInFetched(descriptor::kLastChecked, Now())) {
                EndWith(UpdateRunEnd::Kind::NotRecorded, pass);
                end_.path = descriptor::FetchedPath(context_.strDataPath);
                return end_;
            }
        }
        view_.LookingUp();

        // The window stays alive while the server is slow to answer; a close
        // or a confirmed Cancel stops the lookup.
        const FtpWaitHook lookupWait = [this] {
            view_.KeepAlive();
            return !view_.Closing() && !view_.CancelRequested();
        };
        // Without a connection the lookup fails as a missing file does, and the run ends as
        // NotFound.
        const Result<FtpFindData> found = hConnect != nullptr
                                              ? hConnect->FindFirstFile(TrimBlanks(pass.remote), lookupWait)
                                              : Result<FtpFindData>::Failed(QStringLiteral("no connection"));
        if (!found) {
            // Closing is checked before Cancel: a closing window gives Abandoned, with no other
            // end fields set.
            if (view_.Closing()) {
                end_.kind = UpdateRunEnd::Kind::Abandoned;
                return end_;
            }
            if (view_.CancelRequested()) {
                EndWith(UpdateRunEnd::Kind::Cancelled, pass);
                return end_;
            }
            // A file that is not found, or a lookup that fails, ends the loop as NotFound.
            pass.lastResult = false;
            break;
        }
        // Sets the expected size passed to the download and the progress frame.
        pass.size = static_cast<std::int32_t>(found->nFileSizeLow);
        ++pass.fileCount;
        view_.TransferStarting(pass.size);

        // A transfer that was cancelled or failed ends the run in these: no
        // later pass works on a half result, and nothing already kept is touched.
        Next next = Next::Continue;
        if (pass.number == 0)
            next = FetchDescriptor(pass, hConnect);
        else if (pass.number == 1)
            next = FetchUpdate(pass, hConnect);
        else
            next = FetchPicture(pass, hConnect);
        if (next == Next::End)
            return end_;
        if (next == Next::Stop)
            break;
    }

    // Reached after a Stop, an empty name or a failed lookup; only a successful last transfer
    // counts as Finished.
    if (pass.lastResult) {
        end_.kind = UpdateRunEnd::Kind::Finished;
        end_.fileCount = pass.fileCount;
        return end_;
    }
    end_.kind = UpdateRunEnd::Kind::NotFound;
    // descriptorMissing is true only when the loop ended at pass 0, with the server's descriptor
    // not found.
    end_.descriptorMissing = lastPassNumber == 0;
    end_.name = pass.remote; // as read, before trimming
    end_.fileCount = pass.fileCount;
    return end_;
}

// Three outcomes: nullopt when the run has ended (end_ already filled); an empty inner optional
// when the server gave no signature; or the signature's bytes.
std::optional<std::optional<QByteArray>>
UpdateRun::FetchSignatureOf(const Pass& pass, const QString& name, FtpConnection* hConnect, UpdateRunEnd::Kind tooLong)
{
    QuietWatch watch(view_);
    QByteArray signature;
    const DownloadResult fetch = FetchSignature(hConnect, name, signature, watch);
    // A fetch that failed while the window was closing is treated as a cancel.
    if (fetch.outcome == DownloadOutcome::Cancelled || (!fetch && view_.Closing())) {
        EndWith(UpdateRunEnd::Kind::Cancelled, pass);
        return std::nullopt;
    }
    // A local failure, such as the memory sink refusing the bytes, ends the run with the kind that
    // the caller chose.
    if (fetch.outcome == DownloadOutcome::LocalFailed) {
        EndWith(tooLong, pass, QStringLiteral("its signature %1 could not be fetched: %2").arg(name, fetch.reason));
        return std::nullopt;
    }
    // Any other failure means the server gave no signature: the outer optional is set, the inner
    // one empty, and the caller decides what that means.
    if (!fetch)
        return std::optional<QByteArray>();
    return std::optional<QByteArray>(signature);
}

UpdateRun::Next UpdateRun::FetchDescriptor(Pass& pass, FtpConnection* hConnect)
{
    // Into memory first: nothing is written before it has been read, and
    // verified when it must be signed.
    MemorySink sink(kMaxDescriptorSize, QStringLiteral("it"));
    // The descriptor is capped at kMaxDescriptorSize; a longer one fails locally and is reported
    // below as unreadable.
    const DownloadResult result = DownloadFile(hConnect, pass.remote, pass.size, 1, sink, view_);
    view_.TransferEnded();
    if (!result) {
        if (result.outcome == DownloadOutcome::LocalFailed) {
            EndWith(UpdateRunEnd::Kind::DescriptorUnreadable, pass, result.reason);
            // Resets the name to the untrimmed remote name, in place of the capitalised one that
            // EndWith set.
            end_.name = pass.remote;
        } else {
            EndWithTransfer(result, pass); // told as the download of any file is
        }
        return Next::End;
    }
    // Set before the checks; a failing check still returns End, which skips the Finished report.
    pass.lastResult = true;
    const QByteArray bytes = sink.bytes();

    if (Signed()) {
        const QString name = SignatureFileName(pass.remote);
        const std::optional<std::optional<QByteArray>> signature =
            FetchSignatureOf(pass, name, hConnect, UpdateRunEnd::Kind::DescriptorRejected);
        if (!signature) {
            end_.name = pass.remote;
            return Next::End;
        }
        QString rejection;
        // A missing signature and a failing check both refuse the descriptor; nothing has been
        // written to disk yet.
        if (!*signature) {
            rejection = QStringLiteral("its signature %1 could not be fetched from the server").arg(name);
        } else if (const SignatureCheck check = CheckSignatureOfBytes(bytes, **signature, context_.updatePublicKey);
                   !check) {
            rejection = check.reason;
        }
        if (!rejection.isEmpty()) {
            EndWith(UpdateRunEnd::Kind::DescriptorRejected, pass, rejection);
            end_.name = pass.remote;
            return Next::End;
        }
        // Held exactly as verified, to be written with the update in KeepUpdate.
        signedDescriptor_ = bytes;
        descriptorSignature_ = **signature;
    }
    return DecideAfterDescriptor(pass, bytes);
}

bool UpdateRun::KeptUpdateUnverified() const
{
    // With no kept version or no kept path there is no kept update, so it cannot be unverified.
    const UpdateDescriptor kept = UpdateDescriptor::Read(descriptor::KeptPath(context_.strDataPath));
    if (kept.version.isEmpty() || kept.path.isEmpty())
        return false; // no update was kept
    const WaitingUpdateRecord record = WaitingUpdateRecord::For(kept.path, context_.strDataPath);
    const Result<QByteArray> vouched = ReadVouchedDescriptor(record, context_.updatePublicKey);
    // Unverified when the kept update's signed record cannot be read and checked with the key, or
    // when the version it vouches for differs from the kept descriptor's. Example: kept 5.2 but
    // signed record 5.1 gives true, and a fresh download follows.
    return !vouched || UpdateDescriptor::FromText(*vouched).version != kept.version;
}

UpdateRun::Next UpdateRun::DecideAfterDescriptor(Pass& pass, const QByteArray& bytes)
{
    // Empty, binary or version-less bytes end the run before FromText's fields are used.
    if (const QString unreadable = UnreadableDescriptorReason(bytes); !unreadable.isEmpty()) {
        EndWith(UpdateRunEnd::Kind::DescriptorUnreadable, pass, unreadable);
        end_.name = pass.remote;
        return Next::End;
    }
    fetched_ = UpdateDescriptor::FromText(bytes);
    serverVersion_ = fetched_.version;

    UpdateFacts facts;
    // An unsigned run decides on the local version, the server version and the missing file alone;
    // the other facts keep their defaults, so Expired and OlderThanAccepted cannot arise.
    facts.localVersion = context_.strLocalVersion;
    facts.serverVersion = serverVersion_;
    facts.updateFileMissing = context_.updateFileMissing;
    if (Signed()) {
        const Result<std::optional<QDate>> expiry = ReadExpiry(fetched_);
        if (!expiry) {
            EndWith(UpdateRunEnd::Kind::DescriptorUnreadable, pass, expiry.reason());
            end_.name = pass.remote;
            return Next::End;
        }
        facts.expires = *expiry;
        facts.today = clock::Now().date();
        facts.acceptedVersion = ReadAcceptedVersion(AcceptedVersionPath(context_.strAppPath));
        facts.keptUpdateUnverified = KeptUpdateUnverified();
        const Result<UpdateBinding> binding = ReadUpdateBinding(fetched_);
        // A missing or malformed binding is not fatal here: its reason is kept and refused only at
        // pass 1, so a run that downloads nothing still goes on.
        binding_ = binding ? std::optional<UpdateBinding>(*binding) : std::nullopt;
        bindingProblem_ = binding.reason();
    }
    const UpdateChoice choice = DecideUpdate(facts);
    if (choice == UpdateChoice::Expired) {
        EndWith(UpdateRunEnd::Kind::Expired, pass);
        end_.expires = fetched_.expires.trimmed();
        return Next::End;
    }
    if (choice == UpdateChoice::OlderThanAccepted) {
        EndWith(UpdateRunEnd::Kind::OlderThanAccepted, pass);
        end_.serverVersion = serverVersion_;
        end_.acceptedVersion = facts.acceptedVersion;
        return Next::End;
    }

    // The fetched copy holds exactly the server's bytes, in the data folder.
    // With the vendor's key, the copy of an update to be downloaded waits in
    // memory until the update has been verified, so that a refused update
    // changes no file.
    if (Signed() && Downloads(choice)) {
        // KeepUpdate writes this text to disk only after the update's signature check has passed.
        deferredFetched_ = bytes.toStdString();
    } else if (const Result<void> written = WriteFetchedCopy(bytes.toStdString()); !written) {
        EndWith(UpdateRunEnd::Kind::NotSaved, pass, written.reason());
        return Next::End;
    }

    // Only when nothing is newer is LastChecked written straight into the kept descriptor; on a
    // download it goes into the fetched copy at pass 1.
    if (choice == UpdateChoice::NothingNewer)
        WriteIni(descriptor::KeptPath(context_.strDataPath), descriptor::kSection, descriptor::kLastChecked, Now());
    view_.ServerAnswered(choice, serverVersion_);
    // A check-only run ends here with the choice, after the fetched copy has been written or held
    // in memory.
    if (!context_.downloads) {
        end_.kind = UpdateRunEnd::Kind::Checked;
        end_.choice = choice;
        end_.fileCount = pass.fileCount;
        return Next::End;
    }
    switch (choice) {
    case UpdateChoice::NothingNewer:
        return Next::Stop;
    case UpdateChoice::NewMajor:
        // Set to 1 so that the loop's increment moves on to pass 2: the update's pass is skipped
        // and the pictures are fetched.
        pass.number = 1; // the next pass is the picture's
        return Next::Continue;
    case UpdateChoice::Newer:
    case UpdateChoice::FileMissing:
    // Expired and OlderThanAccepted have already returned above; they are listed so that every
    // enumerator is covered.
    case UpdateChoice::Expired:
    case UpdateChoice::OlderThanAccepted:
        break;
    }
    return Next::Continue;
}

UpdateRun::Next UpdateRun::FetchUpdate(Pass& pass, FtpConnection* hConnect)
{
    const QString& target = pass.local;
    // In the data folder, the update is never written through a link that
    // leads out of it, and a missing folder is made, for its owner alone.
    const fs::path dataFolder = NativePath(context_.strDataPath);
    // Only a target inside the data folder is checked this way; a target elsewhere is written
    // where it lies.
    if (liesWithin(NativePath(target), dataFolder)) {
        std::string problem = linkLeavesFolder(NativePath(target), dataFolder);
        if (problem.empty())
            problem = makeFoldersWithin(NativePath(target).parent_path(), dataFolder);
        if (!problem.empty()) {
            view_.TransferEnded();
            EndWith(UpdateRunEnd::Kind::NotSaved, pass, FromFileSystem(problem));
            return Next::End;
        }
    }
    Result<std::unique_ptr<PendingUpdate>> created =
        PendingUpdate::Create(target, binding_, UpdateSource{context_.server, TrimBlanks(pass.remote)});
    if (!created) {
        view_.TransferEnded();
        EndWith(UpdateRunEnd::Kind::NotSaved, pass, created.reason());
        return Next::End;
    }
    std::unique_ptr<PendingUpdate> pending = created.take();

    // nullopt means the user stopped while the kept bytes were being hashed; those bytes stay for
    // a later run.
    const std::optional<DownloadResult> downloaded = DownloadUpdate(pass, *pending, hConnect);
    view_.TransferEnded();
    if (!downloaded) {
        pending->KeepForResume();
        if (view_.Closing())
            end_.kind = UpdateRunEnd::Kind::Abandoned;
        else
            EndWith(UpdateRunEnd::Kind::Cancelled, pass);
        return Next::End;
    }
    const DownloadResult& result = *downloaded;
    if (!result) {
        // Bytes of the file stay for the next run after a drop, a stall or a
        // cancel; bytes that are known to be wrong, or could not be kept, do not.
        if (pending->TooLong()) {
            EndWith(UpdateRunEnd::Kind::Rejected, pass, pending->TooLongReason());
        } else if (result.outcome == DownloadOutcome::LocalFailed) {
            EndWith(UpdateRunEnd::Kind::NotSaved, pass,
                    QStringLiteral("the file %1 cannot be written: %2").arg(target, result.reason));
        } else {
            // When the server did not honour the resume offset, the bytes on disk may not continue
            // the file, so they are not kept.
            if (result.resume != FtpResumeOutcome::NotHonoured)
                pending->KeepForResume();
            EndWithTransfer(result, pass);
        }
        return Next::End;
    }
    pass.lastResult = true;
    // Compares the length and digest taken as the bytes arrived; without a binding it passes at
    // once.
    if (const Result<void> bound = pending->CheckBinding(); !bound) {
        EndWith(UpdateRunEnd::Kind::Rejected, pass, bound.reason());
        return Next::End;
    }
    // Seal makes the download runnable and flushes it; failing that, the run ends as NotRunnable,
    // naming the target.
    if (const Result<void> sealed = pending->Seal(); !sealed) {
        EndWith(UpdateRunEnd::Kind::NotRunnable, pass, sealed.reason());
        end_.path = target;
        return Next::End;
    }
    // Ownership of the sealed download passes to KeepUpdate.
    return KeepUpdate(pass, std::move(pending), hConnect);
}

std::optional<DownloadResult> UpdateRun::DownloadUpdate(const Pass& pass, PendingUpdate& pending,
                                                        FtpConnection* hConnect)
{
    FtpResume from = pending.Resume();
    // Without a binding there is no digest to feed, so the download resumes from the kept bytes
    // without reading them.
    if (from.offset > 0 && binding_) {
        // The digest begins with the kept bytes, read once more, off the
        // window's thread.
        const std::optional<Result<void>> hashed =
            RunOffThread<Result<void>>([&](const std::atomic<bool>& stop) { return pending.HashKept(stop); },
                                       [this] {
                                           view_.KeepAlive();
                                           return !view_.CancelRequested() && !view_.Closing();
                                       });
        // nullopt: the user cancelled, or the window closed, while the hash ran.
        if (!hashed)
            return std::nullopt;
        // Kept bytes that cannot be read are given up and the download starts again at byte 0;
        // only a failure to give them up is a local failure.
        if (!*hashed) {
            if (const Result<void> emptied = pending.StartOver(); !emptied) {
                DownloadResult failed;
                failed.outcome = DownloadOutcome::LocalFailed;
                failed.reason = emptied.reason();
                return failed;
            }
            from = FtpResume{};
        }
    }
    if (from.offset > 0) { // the frame starts at the amount kept
        // The offset is clamped to the 32-bit progress counter; for example, an offset of
        // 5,000,000,000 shows as 2,147,483,647.
        const auto kept =
            static_cast<std::int32_t>(std::min<std::int64_t>(from.offset, std::numeric_limits<std::int32_t>::max()));
        view_.TransferResumed(kept);
        view_.BlockReceived(pass.size, kept, pass.remote);
    }
    DownloadResult result = DownloadFile(hConnect, pass.remote, pass.size, 1, pending.Sink(), view_, from);
    // A changed file, a refused resume or one that was not honoured is retried once from byte 0
    // over the same connection; NotAsked and Resumed results stand as they are.
    switch (result.resume) {
    case FtpResumeOutcome::FileChanged:
    case FtpResumeOutcome::Refused:
    case FtpResumeOutcome::NotHonoured:
        // The kept bytes are of no use with this server and this file: the
        // whole file, from byte 0.
        if (const Result<void> emptied = pending.StartOver(); !emptied) {
            result.outcome = DownloadOutcome::LocalFailed;
            result.reason = emptied.reason();
            return result;
        }
        // A cancel or a close during the failed resume stops the run before the second download.
        if (view_.CancelRequested() || view_.Closing()) {
            result.outcome = DownloadOutcome::Cancelled;
            return result;
        }
        view_.TransferResumed(0);
        result = DownloadFile(hConnect, pass.remote, pass.size, 1, pending.Sink(), view_);
        break;
    case FtpResumeOutcome::NotAsked:
    case FtpResumeOutcome::Resumed:
        break;
    }
    return result;
}

UpdateRun::Next UpdateRun::KeepUpdate(const Pass& pass, std::unique_ptr<PendingUpdate> pending, FtpConnection* hConnect)
{
    // In a signed run, a missing update signature is allowed: the update is still bound by the
    // descriptor's length and digest.
    std::optional<QByteArray> updateSignature;
    if (Signed()) {
        // The update's own signature, when the server has one, must vouch for it too.
        const QString name = SignatureFileName(TrimBlanks(pass.remote));
        const std::optional<std::optional<QByteArray>> fetched =
            FetchSignatureOf(pass, name, hConnect, UpdateRunEnd::Kind::Rejected);
        if (!fetched)
            return Next::End;
        updateSignature = *fetched;
    }
    if (updateSignature) {
        // The current form signs the digest computed as the bytes arrived; the
        // legacy form reads the download once more, off the window's thread.
        const QString contents = pending->ContentsPath();
        SignatureCheckOptions options;
        // The digest from CheckBinding, when there is one; each run on the other thread copies
        // these options and adds its own stop flag.
        options.knownDigest = pending->Digest();
        const QString& keys = context_.updatePublicKey;
        const std::optional<SignatureCheck> check = RunOffThread<SignatureCheck>(
            [&](const std::atomic<bool>& stop) {
                SignatureCheckOptions heeding = options;
                heeding.stop = &stop;
                return CheckSignature(contents, *updateSignature, keys, heeding);
            },
            [this] {
                view_.KeepAlive();
                return !view_.CancelRequested() && !view_.Closing();
            });
        if (!check) {
            if (view_.Closing())
                end_.kind = UpdateRunEnd::Kind::Abandoned;
            else
                EndWith(UpdateRunEnd::Kind::Cancelled, pass);
            return Next::End;
        }
        if (!*check) {
            EndWith(UpdateRunEnd::Kind::Rejected, pass, check->reason);
            return Next::End;
        }
    }

    const QString fetched = descriptor::FetchedPath(context_.strDataPath);
    const QString kept = descriptor::KeptPath(context_.strDataPath);
    // SHORTPATH stores the short path with its leading part replaced by "~~": mid(n - 1) keeps the
    // short path from its nth character on, n being the length of the data path as read. Example:
    // n = 10 keeps everything from the tenth character.
    const qsizetype n = context_.strDataPathAsRead.size();
    if (!RecordInFetched(descriptor::kShortPath, QStringLiteral("~~") + ShortPathOnceKept(pass.local).mid(n - 1))
        || (deferredFetched_ && !WriteFetchedCopy(*deferredFetched_))) {
        EndWith(UpdateRunEnd::Kind::ShortPathNotRecorded, pass);
        end_.path = fetched;
        return Next::End;
    }

    // The new set, gathered before the user hears of the update: nothing of it
    // is in place until it changes as one below.
    KeptSetChange change(context_.strDataPath);
    // The sealed StagedFile joins the change; nothing of it is in place until Commit.
    change.Update(pending->Take());
    Result<void> added = Result<void>::Done();
    if (Signed()) {
        const QString signaturePath = SignatureFileName(pass.local);
        const QString signedPath = descriptor::SignedPath(context_.strDataPath);
        const QString accepted = AcceptedVersionPath(context_.strAppPath);
        // Without an update signature, any file or link already at the signature's path is
        // removed, so a stale signature never sits beside the new update.
        if (updateSignature)
            added = change.Write(signaturePath, *updateSignature);
        else if (QFileInfo(signaturePath).exists() || QFileInfo(signaturePath).isSymLink())
            added = change.Remove(signaturePath); // an earlier update's signature would not match
        // Each step runs only while the one before it succeeded, so the first failure's reason is
        // the one reported, and nothing is committed.
        if (added)
            added = change.Write(signedPath, signedDescriptor_);
        if (added)
            added = change.Write(SignatureFileName(signedPath), descriptorSignature_);
        if (added)
            added = change.Write(accepted, WithAcceptedVersion(accepted, serverVersion_));
    }
    if (!added) {
        EndWith(UpdateRunEnd::Kind::NotSaved, pass, added.reason());
        return Next::End;
    }
    // The fetched descriptor replaces the kept one within the same change.
    change.KeepDescriptor(fetched, kept);
    // Check runs before the user hears of the update, so a set that cannot change ends the run
    // with nothing altered.
    if (const FileSet::Outcome ready = change.Check(); !ready) {
        EndWithUnchangedSet(ready, pass);
        return Next::End;
    }

    // The kept descriptor is replaced by the change below, never deleted first.
    view_.UpdateArrived(pass.local, serverVersion_, QFileInfo::exists(kept));
    // Closing while the arrival is shown abandons the run before Commit, leaving the old set in
    // place.
    if (view_.Closing()) {
        end_.kind = UpdateRunEnd::Kind::Abandoned;
        return Next::End;
    }

    const FileSet::Outcome outcome = change.Commit();
    switch (outcome.state) {
    case FileSet::Outcome::State::Done:
        view_.KeepAlive();
        return Next::Stop;
    case FileSet::Outcome::State::NothingChanged:
        EndWithUnchangedSet(outcome, pass);
        return Next::End;
    // A partial commit lists which files changed and which did not, for the report.
    case FileSet::Outcome::State::Partly:
        EndWith(UpdateRunEnd::Kind::KeptInPart, pass, FromFileSystem(outcome.reason));
        for (const fs::path& file : outcome.changed)
            end_.changed << FromNative(file);
        for (const fs::path& file : outcome.unchanged)
            end_.unchanged << FromNative(file);
        return Next::End;
    }
    // Reached only for a state that is not listed above.
    return Next::End;
}

void UpdateRun::EndWithUnchangedSet(const FileSet::Outcome& outcome, const Pass& pass)
{
    const QString fetched = descriptor::FetchedPath(context_.strDataPath);
    const QString kept = descriptor::KeptPath(context_.strDataPath);
    // A failure on the kept descriptor itself gets a kind of its own that names both the fetched
    // copy and the kept path.
    if (outcome.failedTarget == NativePath(kept)) {
        EndWith(UpdateRunEnd::Kind::DescriptorNotKept, pass, FromFileSystem(outcome.reason));
        end_.path = fetched;
        end_.keptPath = kept;
    } else {
        EndWith(UpdateRunEnd::Kind::NotSaved, pass, FromFileSystem(outcome.reason));
    }
}

UpdateRun::Next UpdateRun::FetchPicture(Pass& pass, FtpConnection* hConnect)
{
    // Pictures are capped at kMaxPictureSize only in signed runs; otherwise any size is fetched.
    const std::optional<std::int64_t> limit = Signed() ? std::optional<std::int64_t>(kMaxPictureSize) : std::nullopt;
    const DownloadResult result = GetFiles(hConnect, pass.remote, pass.local, pass.size, 1, view_, limit);
    view_.TransferEnded();
    if (!result) {
        EndWithTransfer(result, pass);
        return Next::End;
    }
    pass.lastResult = true;
    // Pass 4 is the last picture pass; the notice is shown after it.
    return pass.number == 4 ? DecideAfterPictures() : Next::Continue;
}

UpdateRun::Next UpdateRun::DecideAfterPictures()
{
    view_.ShowUpgradeNotice();
    for (const QString& name : {QStringLiteral("/Version.gif"), QStringLiteral("/Version.ico")}) {
        const QString picture = context_.strAppPath + name;
        std::error_code error;
        // The pictures are deleted once ShowUpgradeNotice returns; a failure to delete one is
        // recorded with its reason and does not end the run.
        fs::remove(NativePath(picture), error);
        if (error)
            end_.picturesNotRemoved.append(picture + QStringLiteral(" (") + ReasonText(error) + QLatin1Char(')'));
    }
    return Next::Stop;
}

} // namespace patchwell
