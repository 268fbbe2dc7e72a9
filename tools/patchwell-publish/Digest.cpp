/*
 * Copies a file into a newly created file while hashing the bytes, and writes new files from
 * memory; neither one ever replaces an existing target. CopyWithDigest opens the source without
 * blocking, checks that it is an ordinary file, makes it blocking again, and then streams it in
 * pieces through WriteAll and the BLAKE2b hasher. Each failure after the target is created unlinks
 * the target. WriteNewFile shares CreateNew and WriteAll and the same order of fsync and then
 * close.
 */
#include "Digest.h"

#include "platform/ErrorText.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace patchwell::publish {

namespace {

// Each read takes at most 256 KiB, so a large file passes through one fixed buffer.
constexpr std::size_t kPiece = 256 * 1024;

std::string Failure(const std::string& what, int error)
{
    return what + ": " + errorText(error);
}

// Loops because write may take fewer bytes than asked; EINTR is retried, and a return of zero
// counts as a failure so that the loop cannot spin.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// O_EXCL makes the call fail when the target exists, and O_NOFOLLOW refuses a symbolic link as the
// last part of the path.
int CreateNew(const std::string& target)
{
    return ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
}

} // namespace

std::optional<CopiedFile> CopyWithDigest(const std::string& source, const std::string& target, std::string& reason)
{
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the type check below
    // then refuses it.
    const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0) {
        reason = Failure(source, errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = source + " is not an ordinary file";
        return std::nullopt;
    }
    // Clearing O_NONBLOCK again makes the reads below ordinary blocking reads.
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags < 0 || ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reason = Failure(source, errno);
        return std::nullopt;
    }
    FileDescriptor out(CreateNew(target));
    if (out.get() < 0) {
        reason = Failure(target, errno);
        return std::nullopt;
    }

    CopiedFile copied;
    Blake2bHasher hasher;
    std::vector<unsigned char> piece(kPiece);
    // Every failure after the target exists goes through here, so a partly written target is
    // removed.
    const auto fail = [&](const std::string& text) {
        reason = text;
        ::unlink(target.c_str());
        return std::nullopt;
    };
    for (;;) {
        const ssize_t got = ::read(in.get(), piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(Failure(source, errno));
        if (got == 0)
            break;
        if (!WriteAll(out.get(), piece.data(), static_cast<std::size_t>(got)))
            return fail(Failure(target, errno));
        // Only the bytes actually written are hashed and counted, so the size and digest describe
        // the target even if the source changed while it was copied.
        hasher.Add(std::string_view(reinterpret_cast<const char*>(piece.data()), static_cast<std::size_t>(got)));
        copied.size += static_cast<std::uint64_t>(got);
    }
    // fsync comes before close so that success means the data reached the disk; an error from
    // close also fails the copy.
    if (::fsync(out.get()) != 0 || out.close() != 0)
        return fail(Failure(target, errno));
    copied.digest = hasher.Finish();
    return copied;
}

bool WriteNewFile(const std::string& target, std::string_view bytes, std::string& reason)
{
    FileDescriptor out(CreateNew(target));
    if (out.get() < 0) {
        reason = Failure(target, errno);
        return false;
    }
    if (!WriteAll(out.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())
        || ::fsync(out.get()) != 0 || out.close() != 0) {
        reason = Failure(target, errno);
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

} // namespace patchwell::publish
