#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace patchwell {

/// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }

    /// Closes now, so that a failure the close reveals (of a write, say) is
    /// seen: the error number when closing failed, else 0.
    int close()
    {
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

} // namespace patchwell
