/*
 * Saves an FTP download through a staged file, so the target changes only after a complete
 * transfer. GetFiles creates the staged file before anything is fetched. It streams DownloadFile's
 * bytes into that file through StagedFileSink, which also applies the optional size limit.
 * Depending on how the download ended, it then commits or discards the staged file.
 */
#include "update/GetFiles.h"

#include "platform/NativePath.h"
#include "platform/StagedFile.h"

#include <memory>
#include <string>

namespace patchwell {
namespace {

/// A reason from the file layer, which is in the file system's encoding.
QString fromFileSystem(const std::string& reason)
{
    return QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
}

/// Writes a download into a staged file, up to a limit when there is one.
class StagedFileSink : public DownloadSink {
public:
    StagedFileSink(StagedFile& file, std::optional<std::int64_t> limit)
        : file_(file)
        , limit_(limit)
    {}

    Result<void> Write(std::string_view bytes) override
    {
        // The count grows before the check, so the piece that crosses the limit is counted but
        // never written. With limit 100 and 60 bytes written, a 50-byte piece gives 110 and a
        // failure.
        written_ += static_cast<std::int64_t>(bytes.size());
        if (limit_ && written_ > *limit_) {
            // Kept so that GetFiles can tell an oversized file from a local write failure. Both
            // come back from Write as failures.
            tooLong_ = true;
            return Result<void>::Failed(QStringLiteral("it is larger than %1 bytes").arg(*limit_));
        }
        const FileWriteResult written = file_.Write(bytes);
        return written ? Result<void>::Done() : Result<void>::Failed(fromFileSystem(written.reason));
    }

    bool tooLong() const { return tooLong_; }

private:
    StagedFile& file_;
    std::optional<std::int64_t> limit_;
    std::int64_t written_ = 0;
    bool tooLong_ = false;
};

DownloadResult failedLocally(DownloadResult result, const QString& reason)
{
    result.outcome = DownloadOutcome::LocalFailed;
    result.reason = reason;
    return result;
}

} // namespace

DownloadResult GetFiles(FtpConnection* hConnect, const QString& strFile, const QString& strNewFile,
                        std::int32_t lngFileSize, std::int16_t vMode, DownloadObserver& observer,
                        std::optional<std::int64_t> limit)
{
    std::string reason;
    const std::unique_ptr<StagedFile> local = StagedFile::Create(NativePath(strNewFile), reason);
    if (!local) {
        return failedLocally(
            {}, QStringLiteral("the download cannot be saved as %1: %2").arg(strNewFile, fromFileSystem(reason)));
    }

    StagedFileSink sink(*local, limit);
    DownloadResult result = DownloadFile(hConnect, strFile, lngFileSize, vMode, sink, observer);
    // This is checked before the outcome, so an oversized file is reported as the server's failure
    // whatever outcome DownloadFile gave the refused write.
    if (sink.tooLong()) {
        local->Discard();
        result.outcome = DownloadOutcome::RemoteFailed; // the server sent more than a file of its kind holds
        return result;
    }
    // A local failure is wrapped again so that its reason names the target file.
    if (result.outcome == DownloadOutcome::LocalFailed) {
        local->Discard();
        return failedLocally(result,
                             QStringLiteral("the file %1 cannot be written: %2").arg(strNewFile, result.reason));
    }
    // Any other failure keeps DownloadFile's own outcome and reason.
    if (!result) {
        local->Discard();
        return result;
    }
    // Only here does the staged file take the place of strNewFile. If that fails, the staged copy
    // is still discarded.
    if (const FileWriteResult committed = local->Commit(); !committed) {
        local->Discard();
        return failedLocally(result, QStringLiteral("the download cannot be put in the place of %1: %2")
                                         .arg(strNewFile, fromFileSystem(committed.reason)));
    }
    return result;
}

} // namespace patchwell
