#include "update/UpdateRun.h"

#include "ftp/FtpAddress.h"
#include "ftp/FtpConnection.h"
#include "platform/Clock.h"
#include "platform/NativePath.h"
#include "platform/Paths.h"
#include "settings/modINI.h"
#include "update/GetFiles.h"
#include "update/MinisignSignature.h"
#include "update/PendingUpdate.h"
#include "update/SignatureFetch.h"
#include "update/UpdateDecision.h"
#include "update/UpdateRunView.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

QString Now()
{
    return descriptor::DateText(clock::Now());
}

/// Makes a whole download runnable by its owner, as an updater must be.
Result<void> MakeRunnable(const QString& file)
{
    std::error_code error;
    fs::permissions(NativePath(file), fs::perms::owner_exec, fs::perm_options::add, error);
    return error ? Result<void>::Failed(ReasonText(error)) : Result<void>::Done();
}

/// Puts the fetched descriptor in the kept one's place in one rename, so that
/// there is never a moment without a kept descriptor.
Result<void> PromoteDescriptor(const QString& fetched, const QString& kept)
{
    if (std::rename(NativePath(fetched).c_str(), NativePath(kept).c_str()) == 0)
        return Result<void>::Done();
    return Result<void>::Failed(QString::fromLocal8Bit(std::strerror(errno)));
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
        pass.remote = ReadIni(SettingsFileInUse(), vName, QStringLiteral("FILES1"));
        pass.local = ReadIni(SettingsFileInUse(), vName, QStringLiteral("PATH1"));
        break;
    case 2:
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

void UpdateRun::EndWith(UpdateRunEnd::Kind kind, const Pass& pass, const QString& reason)
{
    end_.kind = kind;
    end_.fileCount = pass.fileCount;
    end_.name = TrimBlanks(pass.remote).toUpper();
    end_.reason = reason;
}

UpdateRunEnd UpdateRun::SendFiles(const QString& vName, FtpConnection* hConnect)
{
    end_ = UpdateRunEnd{};
    view_.CheckStarting();
    const QString fetchedPath = descriptor::FetchedPath(context_.strDataPath);

    Pass pass;
    std::int16_t lastPassNumber = 0;
    for (; pass.number <= kLastPass; ++pass.number) {
        lastPassNumber = pass.number;
        SetNames(pass, vName);
        if (pass.remote.isEmpty()) {
            view_.NoFileNamed();
            break;
        }
        if (pass.number == 1) {
            // WriteIni tells the user of a failure itself; the run then ends
            // before the fetched descriptor could be kept without these keys.
            if (!WriteIni(fetchedPath, descriptor::kSection, descriptor::kPath, pass.local)
                || !WriteIni(fetchedPath, descriptor::kSection, descriptor::kLastChecked, Now())) {
                EndWith(UpdateRunEnd::Kind::NotRecorded, pass);
                end_.path = fetchedPath;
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
        const Result<FtpFindData> found = hConnect != nullptr
                                              ? hConnect->FindFirstFile(TrimBlanks(pass.remote), lookupWait)
                                              : Result<FtpFindData>::Failed(QStringLiteral("no connection"));
        if (!found) {
            if (view_.Closing()) {
                end_.kind = UpdateRunEnd::Kind::Abandoned;
                return end_;
            }
            if (view_.CancelRequested()) {
                EndWith(UpdateRunEnd::Kind::Cancelled, pass);
                return end_;
            }
            pass.lastResult = false;
            break;
        }
        pass.size = static_cast<std::int32_t>(found->nFileSizeLow);
        ++pass.fileCount;
        view_.TransferStarting(pass.size);

        // With the vendor's key, the update file waits beside its place until
        // its signature has been checked.
        std::unique_ptr<PendingUpdate> pending;
        if (pass.number == 1 && !context_.updatePublicKey.isEmpty()) {
            Result<std::unique_ptr<PendingUpdate>> created = PendingUpdate::Create(pass.local);
            if (!created) {
                view_.TransferEnded();
                EndWith(UpdateRunEnd::Kind::NotSaved, pass, created.reason());
                return end_;
            }
            pending = created.take();
        }
        const QString downloaded = pending ? pending->path() : pass.local;

        const DownloadResult result = GetFiles(hConnect, pass.remote, downloaded, pass.size, 1, view_);
        view_.TransferEnded();
        pass.lastResult = static_cast<bool>(result);

        // A transfer that was cancelled or failed ends the run here: no later
        // pass works on a half result, and nothing already kept is touched.
        if (!result) {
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
            return end_;
        }

        if (pass.number == 1) {
            if (const Result<void> runnable = MakeRunnable(downloaded); !runnable) {
                EndWith(UpdateRunEnd::Kind::NotRunnable, pass, runnable.reason());
                end_.path = pass.local;
                return end_;
            }
            if (pending && !KeepGenuineUpdate(pass, *pending, hConnect))
                return end_;
            const qsizetype n = context_.strDataPathAsRead.size();
            const QString shortPath = GetShortPath(pass.local);
            if (!WriteIni(fetchedPath, descriptor::kSection, descriptor::kShortPath,
                          QStringLiteral("~~") + shortPath.mid(n - 1))) {
                EndWith(UpdateRunEnd::Kind::ShortPathNotRecorded, pass);
                end_.path = fetchedPath;
                return end_;
            }
        }

        Next next = Next::Continue;
        if (pass.number == 0)
            next = DecideAfterDescriptor(pass);
        else if (pass.number == 1)
            next = DecideAfterUpdateFile(pass);
        else if (pass.number == 4)
            next = DecideAfterPictures();
        if (next == Next::End)
            return end_;
        if (next == Next::Stop)
            break;
    }

    if (pass.lastResult) {
        end_.kind = UpdateRunEnd::Kind::Finished;
        end_.fileCount = pass.fileCount;
        return end_;
    }
    end_.kind = UpdateRunEnd::Kind::NotFound;
    end_.descriptorMissing = lastPassNumber == 0;
    end_.name = pass.remote; // as read, before trimming
    end_.fileCount = pass.fileCount;
    return end_;
}

UpdateRun::Next UpdateRun::DecideAfterDescriptor(Pass& pass)
{
    fetched_ = UpdateDescriptor::Read(descriptor::FetchedPath(context_.strDataPath));
    serverVersion_ = fetched_.version;
    const UpdateChoice choice =
        DecideUpdate(UpdateFacts{context_.strLocalVersion, serverVersion_, context_.updateFileMissing});
    if (choice == UpdateChoice::NothingNewer)
        WriteIni(descriptor::KeptPath(context_.strDataPath), descriptor::kSection, descriptor::kLastChecked, Now());
    view_.ServerAnswered(choice, serverVersion_);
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
        pass.number = 1; // the next pass is the picture's
        return Next::Continue;
    case UpdateChoice::Newer:
    case UpdateChoice::FileMissing:
        break;
    }
    return Next::Continue;
}

UpdateRun::Next UpdateRun::DecideAfterUpdateFile(const Pass& pass)
{
    const QString fetched = descriptor::FetchedPath(context_.strDataPath);
    const QString kept = descriptor::KeptPath(context_.strDataPath);
    // The kept descriptor is replaced by the rename below, never deleted first.
    const bool replacesKept = fs::exists(NativePath(kept));
    view_.UpdateArrived(pass.local, serverVersion_, replacesKept);
    if (view_.Closing()) {
        end_.kind = UpdateRunEnd::Kind::Abandoned;
        return Next::End;
    }
    if (const Result<void> promoted = PromoteDescriptor(fetched, kept); !promoted) {
        EndWith(UpdateRunEnd::Kind::DescriptorNotKept, pass, promoted.reason());
        end_.path = fetched;
        end_.keptPath = kept;
        return Next::End;
    }
    view_.KeepAlive();
    return Next::Stop;
}

UpdateRun::Next UpdateRun::DecideAfterPictures()
{
    view_.ShowUpgradeNotice();
    for (const QString& name : {QStringLiteral("/Version.gif"), QStringLiteral("/Version.ico")}) {
        const QString picture = context_.strAppPath + name;
        std::error_code error;
        fs::remove(NativePath(picture), error);
        if (error)
            end_.picturesNotRemoved.append(picture + QStringLiteral(" (") + ReasonText(error) + QLatin1Char(')'));
    }
    return Next::Stop;
}

bool UpdateRun::KeepGenuineUpdate(const Pass& pass, PendingUpdate& pending, FtpConnection* hConnect)
{
    /// The window's observer, which also stops the fetch when the window closes.
    class SignatureObserver : public DownloadObserver {
    public:
        explicit SignatureObserver(UpdateRunView& view)
            : view_(view)
        {}
        void KeepAlive() override { view_.KeepAlive(); }
        bool CancelRequested() const override { return view_.CancelRequested() || view_.Closing(); }

    private:
        UpdateRunView& view_;
    } observer(view_);

    const QString signatureName = SignatureFileName(TrimBlanks(pass.remote));
    QByteArray signature;
    const DownloadResult fetch = FetchSignature(hConnect, signatureName, signature, observer);
    if (fetch.outcome == DownloadOutcome::Cancelled) {
        EndWith(UpdateRunEnd::Kind::Cancelled, pass);
        return false;
    }
    QString rejection;
    if (!fetch) {
        rejection =
            QStringLiteral("its signature ") + signatureName + QStringLiteral(" could not be fetched: ") + fetch.reason;
    } else if (const SignatureCheck check = CheckSignature(pending.path(), signature, context_.updatePublicKey);
               !check) {
        rejection = check.reason;
    }
    if (!rejection.isEmpty()) {
        // The download is removed with `pending`; what was kept stays as it was.
        EndWith(UpdateRunEnd::Kind::Rejected, pass, rejection);
        return false;
    }
    if (const Result<void> placed = pending.Place(signature); !placed) {
        EndWith(UpdateRunEnd::Kind::NotSaved, pass, placed.reason());
        return false;
    }
    return true;
}

} // namespace patchwell
