#include "update/PendingUpdate.h"

#include "platform/NativePath.h"
#include "platform/StagedFile.h"
#include "update/PartialRecord.h"

#include <QFile>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace patchwell {
namespace {

QString FromFileSystem(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromNative(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

/// How many of the kept bytes the server must send again before the rest, to
/// show that it starts where they end.
constexpr qint64 kKeptTail = 64 * 1024;

/// The last bytes of the `kept` at `path`; nothing when they cannot be read.
std::optional<std::string> KeptTail(const QString& path, std::int64_t kept)
{
    QFile file(path);
    const qint64 length = std::min<qint64>(kept, kKeptTail);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(kept - length))
        return std::nullopt;
    const QByteArray tail = file.read(length);
    if (tail.size() != length)
        return std::nullopt;
    return tail.toStdString();
}

} // namespace

/// Writes the download into the staged file, counting and hashing it first when
/// a descriptor vouches for it.
class PendingUpdate::BindingSink : public DownloadSink {
public:
    BindingSink(StagedFile& file, const std::optional<UpdateBinding>& binding, const UpdateSource& source)
        : file_(file)
        , binding_(binding)
        , source_(source)
    {
        Reset();
    }

    /// The bytes kept before count as received, and the record that vouches for
    /// them, at `recordPath`, stands.
    void Continue(std::int64_t kept, const QString& recordPath, const std::optional<PartialRecord>& record)
    {
        received_ = kept;
        recordPath_ = recordPath;
        record_ = record;
    }

    /// Nothing received, nothing hashed, no record.
    void Reset()
    {
        received_ = 0;
        tooLong_ = false;
        digest_.reset();
        record_.reset();
        if (binding_)
            hasher_ = std::make_unique<Blake2bHasher>();
    }

    Result<void> HashKept(const QString& path, std::int64_t kept, const std::atomic<bool>& stop)
    {
        if (!binding_)
            return Result<void>::Done();
        return AddFileToDigest(*hasher_, path, kept, &stop);
    }

    void Begin(std::optional<std::int64_t> size, std::optional<std::int64_t> modified) override
    {
        if (recordPath_.isEmpty() || !size)
            return;
        const PartialRecord record{source_.server, source_.file, *size, modified};
        // Written before the first byte: a program killed from now on leaves
        // bytes that a later run can trust as far as the record goes. Without it
        // they are simply not continued.
        if (record_ != record && WritePartialRecord(recordPath_, record))
            record_ = record;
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
    UpdateSource source_;
    QString recordPath_;
    std::optional<PartialRecord> record_;
    std::unique_ptr<Blake2bHasher> hasher_;
    std::optional<Blake2bDigest> digest_;
    std::int64_t received_ = 0;
    bool tooLong_ = false;
};

QString SignatureFileName(const QString& updateFile)
{
    return updateFile + QStringLiteral(".minisig");
}

Result<std::unique_ptr<PendingUpdate>>
PendingUpdate::Create(const QString& target, const std::optional<UpdateBinding>& binding, const UpdateSource& source)
{
    using Created = Result<std::unique_ptr<PendingUpdate>>;
    std::string reason;
    std::unique_ptr<StagedFile> file = StagedFile::Continue(NativePath(target), reason);
    if (!file) {
        // The kept bytes cannot be had (another download holds them, or a
        // stranger's file has their name): a download of its own, from byte 0.
        file = StagedFile::Create(NativePath(target), reason);
        if (!file)
            return Created::Failed(
                QStringLiteral("the download cannot be saved as %1: %2").arg(target, FromFileSystem(reason)));
    }
    std::unique_ptr<PendingUpdate> pending(new PendingUpdate);
    pending->sink_ = std::make_unique<BindingSink>(*file, binding, source);
    pending->file_ = std::move(file);
    StagedFile& staged = *pending->file_;
    if (staged.PartialPath().empty())
        return Created::Done(std::move(pending));

    pending->recordPath_ = PartialRecordPath(FromNative(staged.PartialPath()));
    const std::optional<PartialRecord> record = ReadPartialRecord(pending->recordPath_);
    const std::int64_t kept = staged.Kept();
    const bool sameSource = record && record->server == source.server && record->file == source.file
                            && kept < record->size && (!binding || binding->size == record->size);
    const std::optional<std::string> tail =
        sameSource && kept > 0 ? KeptTail(pending->ContentsPath(), kept) : std::nullopt;
    if (tail) {
        pending->resume_ = FtpResume{kept, record->size, record->modified, *tail};
        pending->sink_->Continue(kept, pending->recordPath_, record);
    } else if (const Result<void> emptied = pending->StartOver(); !emptied) {
        return Created::Failed(QStringLiteral("the download cannot be saved as %1: %2").arg(target, emptied.reason()));
    }
    return Created::Done(std::move(pending));
}

Result<void> PendingUpdate::HashKept(const std::atomic<bool>& stop)
{
    return sink_->HashKept(ContentsPath(), resume_.offset, stop);
}

Result<void> PendingUpdate::StartOver()
{
    // The record goes first: it never vouches for bytes that are not its own.
    if (!recordPath_.isEmpty())
        RemovePartialRecord(recordPath_);
    resume_ = FtpResume{};
    sink_->Reset();
    sink_->Continue(0, recordPath_, std::nullopt);
    if (const FileWriteResult emptied = file_->StartOver(); !emptied)
        return Result<void>::Failed(FromFileSystem(emptied.reason));
    return Result<void>::Done();
}

PendingUpdate::~PendingUpdate()
{
    if (keepForResume_ || !file_)
        return;
    // The record goes first: it never vouches for bytes that are not there.
    if (!recordPath_.isEmpty())
        RemovePartialRecord(recordPath_);
    file_->Discard();
}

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
    if (!sealed)
        return Result<void>::Failed(FromFileSystem(sealed.reason));
    // Whole now, and no longer anything to continue.
    if (!recordPath_.isEmpty())
        RemovePartialRecord(recordPath_);
    return Result<void>::Done();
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
