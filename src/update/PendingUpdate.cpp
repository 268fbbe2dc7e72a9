#include "update/PendingUpdate.h"

#include "platform/NativePath.h"
#include "platform/StagedFile.h"

#include <QFile>

#include <sys/stat.h>

namespace patchwell {
namespace {

QString FromFileSystem(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

/// Writes the download into the staged file, counting and hashing it first when
/// a descriptor vouches for it.
class PendingUpdate::BindingSink : public DownloadSink {
public:
    BindingSink(StagedFile& file, const std::optional<UpdateBinding>& binding)
        : file_(file)
        , binding_(binding)
    {
        if (binding_)
            hasher_ = std::make_unique<Blake2bHasher>();
    }

    Result<void> Write(std::string_view bytes) override
    {
        if (binding_) {
            if (received_ + static_cast<std::int64_t>(bytes.size()) > binding_->size) {
                tooLong_ = true;
                return Result<void>::Failed(TooLongReason());
            }
            hasher_->Add(bytes);
        }
        received_ += static_cast<std::int64_t>(bytes.size());
        const FileWriteResult written = file_.Write(bytes);
        return written ? Result<void>::Done() : Result<void>::Failed(FromFileSystem(written.reason));
    }

    QString TooLongReason() const
    {
        return QStringLiteral("it is longer than the %1 bytes that the update information gives")
            .arg(binding_ ? binding_->size : 0);
    }

    Result<void> Check()
    {
        if (!binding_)
            return Result<void>::Done();
        if (!digest_)
            digest_ = hasher_->Finish();
        if (received_ != binding_->size) {
            return Result<void>::Failed(QStringLiteral("it is %1 bytes long, not the %2 bytes that the update "
                                                       "information gives")
                                            .arg(received_)
                                            .arg(binding_->size));
        }
        if (*digest_ != binding_->digest) {
            return Result<void>::Failed(
                QStringLiteral("its BLAKE2b-512 digest is not the one that the update information gives"));
        }
        return Result<void>::Done();
    }

    bool tooLong() const { return tooLong_; }
    const Blake2bDigest* digest() const { return digest_ ? &*digest_ : nullptr; }

private:
    StagedFile& file_;
    std::optional<UpdateBinding> binding_;
    std::unique_ptr<Blake2bHasher> hasher_;
    std::optional<Blake2bDigest> digest_;
    std::int64_t received_ = 0;
    bool tooLong_ = false;
};

QString SignatureFileName(const QString& updateFile)
{
    return updateFile + QStringLiteral(".minisig");
}

Result<std::unique_ptr<PendingUpdate>> PendingUpdate::Create(const QString& target,
                                                             const std::optional<UpdateBinding>& binding)
{
    using Created = Result<std::unique_ptr<PendingUpdate>>;
    std::string reason;
    std::unique_ptr<StagedFile> file = StagedFile::Create(NativePath(target), reason);
    if (!file)
        return Created::Failed(
            QStringLiteral("the download cannot be saved as %1: %2").arg(target, FromFileSystem(reason)));
    std::unique_ptr<PendingUpdate> pending(new PendingUpdate);
    pending->sink_ = std::make_unique<BindingSink>(*file, binding);
    pending->file_ = std::move(file);
    return Created::Done(std::move(pending));
}

PendingUpdate::~PendingUpdate() = default;

DownloadSink& PendingUpdate::Sink()
{
    return *sink_;
}

bool PendingUpdate::TooLong() const
{
    return sink_->tooLong();
}

QString PendingUpdate::TooLongReason() const
{
    return sink_->TooLongReason();
}

Result<void> PendingUpdate::CheckBinding()
{
    return sink_->Check();
}

const Blake2bDigest* PendingUpdate::Digest() const
{
    return sink_->digest();
}

Result<void> PendingUpdate::Seal()
{
    file_->AddPermissions(S_IXUSR);
    const FileWriteResult sealed = file_->Seal();
    return sealed ? Result<void>::Done() : Result<void>::Failed(FromFileSystem(sealed.reason));
}

QString PendingUpdate::ContentsPath() const
{
    return QFile::decodeName(QByteArray::fromStdString(file_->ContentsPath().string()));
}

QString PendingUpdate::Target() const
{
    return QFile::decodeName(QByteArray::fromStdString(file_->Target().string()));
}

std::unique_ptr<StagedFile> PendingUpdate::Take()
{
    return std::move(file_);
}

} // namespace patchwell
