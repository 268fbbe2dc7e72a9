#include "transfer/PendingUpdate.h"

#include "platform/AtomicFile.h"
#include "transfer/MinisignSignature.h"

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

fs::path NativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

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
    QString ignored;
    earlier.readable = earlier.existed && ReadSignatureFile(path, earlier.text, ignored);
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

std::unique_ptr<PendingUpdate> PendingUpdate::Create(const QString& target, QString& reason)
{
    std::error_code error;
    fs::path resolved = NativePath(target);
    if (fs::is_symlink(fs::symlink_status(resolved, error))) {
        resolved = fs::weakly_canonical(resolved, error);
        if (error) {
            reason = QStringLiteral("the link %1 cannot be followed: %2").arg(target, SystemReason(error.value()));
            return nullptr;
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
            reason = QStringLiteral("%1 is not an ordinary file").arg(FromNative(resolved));
            return nullptr;
        }
        const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        if ((status.permissions() & writable) == fs::perms::none) {
            reason = QStringLiteral("the file %1 is read-only").arg(FromNative(resolved));
            return nullptr;
        }
        mode = static_cast<mode_t>(status.permissions() & fs::perms::mask);
    }

    // A hidden name of its own, made here and now, so that nobody else's file is used.
    const fs::path folder = resolved.has_parent_path() ? resolved.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + resolved.filename().string() + ".download-XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        reason =
            QStringLiteral("no file can be made in the folder %1: %2").arg(FromNative(folder), SystemReason(errno));
        return nullptr;
    }
    const bool permitted = ::fchmod(fd, mode) == 0;
    const int chmodError = errno;
    ::close(fd);
    if (!permitted) {
        ::unlink(pattern.c_str());
        reason = QStringLiteral("no file can be made in the folder %1: %2")
                     .arg(FromNative(folder), SystemReason(chmodError));
        return nullptr;
    }
    return std::unique_ptr<PendingUpdate>(
        new PendingUpdate(target, FromNative(resolved), QFile::decodeName(QByteArray::fromStdString(pattern))));
}

bool PendingUpdate::Place(const QByteArray& signature, QString& reason)
{
    const QString signaturePath = SignatureFileName(target_);
    const EarlierSignature earlier = Remember(signaturePath);
    const FileWriteResult stored =
        replaceFileContents(NativePath(signaturePath), std::string_view(signature.constData(), signature.size()));
    if (!stored) {
        reason = QStringLiteral("the signature cannot be saved as %1: %2")
                     .arg(signaturePath, QString::fromLocal8Bit(stored.reason.c_str()));
        return false;
    }
    if (std::rename(QFile::encodeName(waiting_).constData(), QFile::encodeName(resolvedTarget_).constData()) != 0) {
        const int error = errno;
        Restore(signaturePath, earlier);
        reason = QStringLiteral("the download cannot be put in the place of %1: %2")
                     .arg(resolvedTarget_, SystemReason(error));
        return false;
    }
    placed_ = true;
    return true;
}

} // namespace patchwell
