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

/// Writes a download into a staged file.
class StagedFileSink : public DownloadSink {
public:
    explicit StagedFileSink(StagedFile& file)
        : file_(file)
    {}

    Result<void> Write(std::string_view bytes) override
    {
        const FileWriteResult written = file_.Write(bytes);
        return written ? Result<void>::Done() : Result<void>::Failed(fromFileSystem(written.reason));
    }

private:
    StagedFile& file_;
};

DownloadResult failedLocally(DownloadResult result, const QString& reason)
{
    result.outcome = DownloadOutcome::LocalFailed;
    result.reason = reason;
    return result;
}

} // namespace

DownloadResult GetFiles(FtpConnection* hConnect, const QString& strFile, const QString& strNewFile,
                        std::int32_t lngFileSize, std::int16_t vMode, DownloadObserver& observer)
{
    std::string reason;
    const std::unique_ptr<StagedFile> local = StagedFile::Create(NativePath(strNewFile), reason);
    if (!local) {
        return failedLocally({},
                             QStringLiteral("the download cannot be saved as %1: %2").arg(strNewFile, fromFileSystem(reason)));
    }

    StagedFileSink sink(*local);
    DownloadResult result = DownloadFile(hConnect, strFile, lngFileSize, vMode, sink, observer);
    if (result.outcome == DownloadOutcome::LocalFailed) {
        local->Discard();
        return failedLocally(result, QStringLiteral("the file %1 cannot be written: %2").arg(strNewFile, result.reason));
    }
    if (!result) {
        local->Discard();
        return result;
    }
    if (const FileWriteResult committed = local->Commit(); !committed) {
        local->Discard();
        return failedLocally(result, QStringLiteral("the download cannot be put in the place of %1: %2")
                                         .arg(strNewFile, fromFileSystem(committed.reason)));
    }
    return result;
}

} // namespace patchwell
