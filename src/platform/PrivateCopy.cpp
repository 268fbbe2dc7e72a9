/*
 * Make checks the source through one open descriptor, picks a root with Root, secures it with
 * PrepareRoot, creates a unique folder there with mkdtemp and streams the bytes into a new file
 * with CopyBytes. The PrivateCopy it returns owns that folder, and its destructor removes it
 * unless Keep was called. Kept folders are removed later by RemoveStale, which looks in both the
 * runtime and cache roots, since Root may have chosen either.
 */
#include "platform/PrivateCopy.h"

#include "platform/FileDescriptor.h"

#include "platform/Clock.h"
#include "platform/ErrorText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace patchwell {
namespace {

namespace fs = std::filesystem;

const QString kCopiesFolder = QStringLiteral("patchwell-copies");
/// The name of each copy's folder: this, then six random letters or digits.
const char kFolderPrefix[] = "copy-";
// Each read moves at most 256 KiB, so a 4 GiB file takes 16384 reads.
constexpr std::size_t kBlockSize = 256 * 1024;

QString ErrorReason(int error)
{
    return QString::fromLocal8Bit(errorText(error).c_str());
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// True only when statvfs succeeds and the file system is not mounted noexec; any failure counts as
// no.
bool MayRunProgramsFrom(const QString& folder)
{
    struct statvfs status {};
    return ::statvfs(Native(folder).constData(), &status) == 0 && (status.f_flag & ST_NOEXEC) == 0;
}

QString RuntimeRoot()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kCopiesFolder;
}

QString CacheRoot()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kCopiesFolder;
}

/// Makes `root` a folder that only this user can enter or write, or says why not.
Result<void> PrepareRoot(const QString& root)
{
    const QByteArray name = Native(root);
    const QString parent = QFileInfo(root).path();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return Result<void>::Failed(QStringLiteral("the folder ") + parent + QStringLiteral(" cannot be created"));
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return Result<void>::Failed(QStringLiteral("the folder ") + root + QStringLiteral(" cannot be created: ")
                                    + ErrorReason(errno));
    struct stat status {};
    // lstat does not follow a link, so a link at the root's name is seen as a link and fails the
    // folder test below.
    if (::lstat(name.constData(), &status) != 0)
        return Result<void>::Failed(QStringLiteral("the folder ") + root + QStringLiteral(" cannot be read: ")
                                    + ErrorReason(errno));
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return Result<void>::Failed(root + QStringLiteral(" is not a folder of this user's own"));
    // Any group or other bit forces a chmod: a root left at 0755 has 055 in those bits and becomes
    // 0700.
    if ((status.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return Result<void>::Failed(QStringLiteral("the folder ") + root + QStringLiteral(" cannot be made private: ")
                                    + ErrorReason(errno));
    return Result<void>::Done();
}

/// Copies the open file `from` into the open file `to`; the reason when it cannot.
QString CopyBytes(int from, int to, const std::atomic<bool>* stop)
{
    std::unique_ptr<char[]> block(new char[kBlockSize]);
    std::int64_t total = 0;
    for (;;) {
        if (stop != nullptr && stop->load())
            return QStringLiteral("the copy was stopped");
        // EINTR retries the read; end of file (0) ends the copy with an empty reason, which the
        // caller takes as success.
        const ssize_t got = ::read(from, block.get(), kBlockSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return QStringLiteral("it cannot be read: ") + ErrorReason(errno);
        }
        if (got == 0)
            return {};
        total += got;
        // Counting the bytes actually read bounds a file that grows after Make's size check.
        if (total > PrivateCopy::kMaxSize)
            return QStringLiteral("it is larger than any update");
        // write may take only part of the block, so the loop resumes at the first unwritten byte.
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(to, block.get() + done, static_cast<std::size_t>(got - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return QStringLiteral("the copy cannot be written: ") + ErrorReason(errno);
            }
            done += written;
        }
    }
}

bool IsCopyFolderName(const std::string& name)
{
    const std::size_t prefix = std::strlen(kFolderPrefix);
    // Exactly the prefix and six letters or digits: copy-a1B2c3 matches, copy-a1B2 and
    // copy-a1B2c3d do not.
    if (name.size() != prefix + 6 || name.compare(0, prefix, kFolderPrefix) != 0)
        return false;
    for (std::size_t i = prefix; i < name.size(); ++i) {
        if (std::isalnum(static_cast<unsigned char>(name[i])) == 0)
            return false;
    }
    return true;
}

} // namespace

QString PrivateCopy::Root()
{
    const QString runtime = RuntimeRoot();
    // statvfs is asked about the runtime folder itself, since the copies folder under it may not
    // exist yet.
    if (!runtime.isEmpty() && MayRunProgramsFrom(QFileInfo(runtime).path()))
        return runtime;
    return CacheRoot();
}

Result<std::unique_ptr<PrivateCopy>> PrivateCopy::Make(const QString& source, const std::atomic<bool>* stop)
{
    using Made = Result<std::unique_ptr<PrivateCopy>>;
    const QString name = QFileInfo(source).fileName();
    if (name.isEmpty())
        return Made::Failed(QStringLiteral("no file is named"));

    // O_NONBLOCK keeps the open from waiting on a FIFO or device; the fstat below then refuses
    // anything that is not a regular file. The size check reads this same descriptor, and the
    // bytes are copied from it.
    const FileDescriptor from(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (from.get() < 0)
        return Made::Failed(QStringLiteral("it cannot be opened: ") + ErrorReason(errno));
    struct stat status {};
    if (::fstat(from.get(), &status) != 0)
        return Made::Failed(QStringLiteral("it cannot be read: ") + ErrorReason(errno));
    if (!S_ISREG(status.st_mode))
        return Made::Failed(QStringLiteral("it is not an ordinary file"));
    if (status.st_size > kMaxSize)
        return Made::Failed(QStringLiteral("it is larger than any update"));
    // The copy may be run only when the file itself may be.
    const mode_t mode = ::access(Native(source).constData(), X_OK) == 0 ? 0700 : 0600;

    const QString root = Root();
    if (root.isEmpty())
        return Made::Failed(QStringLiteral("this user has no runtime or cache folder to copy it into"));
    if (const Result<void> prepared = PrepareRoot(root); !prepared)
        return Made::Failed(prepared.reason());
    // mkdtemp replaces the six X's in place and creates the folder with mode 0700, failing rather
    // than reusing a name.
    QByteArray folderTemplate = Native(root + QLatin1Char('/') + QLatin1String(kFolderPrefix) + "XXXXXX");
    if (::mkdtemp(folderTemplate.data()) == nullptr)
        return Made::Failed(QStringLiteral("no folder for the copy can be made in ") + root + QStringLiteral(": ")
                            + ErrorReason(errno));
    const QString folder = QFile::decodeName(folderTemplate);
    // From here on the destructor removes whatever was made.
    std::unique_ptr<PrivateCopy> copy(new PrivateCopy(folder, folder + QLatin1Char('/') + name));

    // O_EXCL with O_NOFOLLOW makes the open fail if anything, a link included, already has the
    // name.
    FileDescriptor to(
        ::open(Native(copy->path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (to.get() < 0)
        return Made::Failed(QStringLiteral("the copy ") + copy->path_ + QStringLiteral(" cannot be created: ")
                            + ErrorReason(errno));
    // open's mode is reduced by the umask, so fchmod sets the exact mode chosen above.
    if (::fchmod(to.get(), mode) != 0)
        return Made::Failed(QStringLiteral("the copy's permissions cannot be set: ") + ErrorReason(errno));
    if (const QString failed = CopyBytes(from.get(), to.get(), stop); !failed.isEmpty())
        return Made::Failed(failed);
    // Closing can report write errors that the writes themselves did not, so its result decides
    // success.
    if (const int error = to.close(); error != 0)
        return Made::Failed(QStringLiteral("the copy cannot be written: ") + ErrorReason(error));
    return Made::Done(std::move(copy));
}

PrivateCopy::PrivateCopy(QString folder, QString path)
    : folder_(std::move(folder))
    , path_(std::move(path))
{}

PrivateCopy::~PrivateCopy()
{
    if (kept_)
        return;
    std::error_code ignored;
    // Errors are ignored since a destructor cannot report them; a folder left behind keeps its
    // copy-style name, so RemoveStale can still remove it once old.
    fs::remove_all(fs::path(Native(folder_).toStdString()), ignored);
}

void PrivateCopy::RemoveStale(std::chrono::seconds age)
{
    // With an age of 86400 seconds, oldest is one day before now; folders last modified before it
    // are removed.
    const QDateTime oldest = clock::Now().addSecs(-age.count());
    for (const QString& root : {RuntimeRoot(), CacheRoot()}) {
        if (root.isEmpty())
            continue;
        std::error_code error;
        // An error opening or advancing the listing ends the scan of that root; the other root is
        // still scanned.
        for (fs::directory_iterator entry(Native(root).toStdString(), error), end; !error && entry != end;
             entry.increment(error)) {
            std::error_code ignored;
            // Links and entries not named like a copy's folder are passed over, so nothing outside
            // the copies is followed or removed.
            if (entry->is_symlink(ignored) || !entry->is_directory(ignored)
                || !IsCopyFolderName(entry->path().filename().string()))
                continue;
            const QFileInfo folder(QFile::decodeName(entry->path().c_str()));
            if (folder.lastModified() < oldest)
                fs::remove_all(entry->path(), ignored);
        }
    }
}

} // namespace patchwell
