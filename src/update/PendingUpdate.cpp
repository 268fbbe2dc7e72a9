#include "update/PendingUpdate.h"

#include "platform/AtomicFile.h"
#include "platform/NativePath.h"
#include "update/MinisignSignature.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace patchwell {
namespace {

namespace fs = std::filesystem;

QString FromNative(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/// What is there before the signature is replaced, to put it back if need be.
struct EarlierSignature {
    bool existed = false;
    bool readable = false;
    QByteArray text;
};

EarlierSignature Remember(const QString& path)
{
    EarlierSignature earlier;
    std::error_code error;
    earlier.existed = fs::exists(fs::symlink_status(NativePath(path), error));
    if (earlier.existed) {
        if (Result<QByteArray> read = ReadSignatureFile(path)) {
            earlier.readable = true;
            earlier.text = read.take();
        }
    }
    return earlier;
}

void Restore(const QString& path, const EarlierSignature& earlier)
{
    if (earlier.readable)
        replaceFileContents(NativePath(path), std::string_view(earlier.text.constData(), earlier.text.size()));
    else if (!earlier.existed)
        QFile::remove(path);
}

} // namespace

QString SignatureFileName(const QString& updateFile)
{
    return updateFile + QStringLiteral(".minisig");
}

PendingUpdate::PendingUpdate(QString target, QString resolvedTarget, QString waiting)
    : target_(std::move(target))
    , resolvedTarget_(std::move(resolvedTarget))
    , waiting_(std::move(waiting))
{}

PendingUpdate::~PendingUpdate()
{
    if (!placed_)
        QFile::remove(waiting_);
}

Result<std::unique_ptr<PendingUpdate>> PendingUpdate::Create(const QString& target)
{
    using Created = Result<std::unique_ptr<PendingUpdate>>;
    std::error_code error;
    fs::path resolved = NativePath(target);
    if (fs::is_symlink(fs::symlink_status(resolved, error))) {
        resolved = fs::weakly_canonical(resolved, error);
        if (error) {
            return Created::Failed(QStringLiteral("the link %1 cannot be followed: %2").arg(target, SystemReason(error.value())));
        }
    }
    // The new file gets what a rewrite of the target would: its permissions, or
    // the usual ones for a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = 0666 & ~mask;
    const fs::file_status status = fs::status(resolved, error);
    if (fs::exists(status)) {
        if (!fs::is_regular_file(status)) {
            return Created::Failed(QStringLiteral("%1 is not an ordinary file").arg(FromNative(resolved)));
        }
        const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        if ((status.permissions() & writable) == fs::perms::none) {
            return Created::Failed(QStringLiteral("the file %1 is read-only").arg(FromNative(resolved)));
        }
        mode = static_cast<mode_t>(status.permissions() & fs::perms::mask);
    }

    // A hidden name of its own, made here and now, so that nobody else's file is used.
    const fs::path folder = resolved.has_parent_path() ? resolved.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + resolved.filename().string() + ".download-XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return Created::Failed(QStringLiteral("no file can be made in the folder %1: %2").arg(FromNative(folder), SystemReason(errno)));
    }
    const bool permitted = ::fchmod(fd, mode) == 0;
    const int chmodError = errno;
    ::close(fd);
    if (!permitted) {
        ::unlink(pattern.c_str());
        return Created::Failed(QStringLiteral("no file can be made in the folder %1: %2")
                     .arg(FromNative(folder), SystemReason(chmodError)));
    }
    return Created::Done(std::unique_ptr<PendingUpdate>(
        new PendingUpdate(target, FromNative(resolved), QFile::decodeName(QByteArray::fromStdString(pattern)))));
}

Result<void> PendingUpdate::Place(const QByteArray& signature)
{
    const QString signaturePath = SignatureFileName(target_);
    const EarlierSignature earlier = Remember(signaturePath);
    const FileWriteResult stored =
        replaceFileContents(NativePath(signaturePath), std::string_view(signature.constData(), signature.size()));
    if (!stored) {
        return Result<void>::Failed(QStringLiteral("the signature cannot be saved as %1: %2")
                                        .arg(signaturePath, QString::fromLocal8Bit(stored.reason.c_str())));
    }
    if (std::rename(QFile::encodeName(waiting_).constData(), QFile::encodeName(resolvedTarget_).constData()) != 0) {
        const int error = errno;
        Restore(signaturePath, earlier);
        return Result<void>::Failed(QStringLiteral("the download cannot be put in the place of %1: %2")
                                        .arg(resolvedTarget_, SystemReason(error)));
    }
    placed_ = true;
    return Result<void>::Done();
}

} // namespace patchwell
