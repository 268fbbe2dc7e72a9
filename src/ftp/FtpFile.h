#pragma once

#include "ftp/FtpOptions.h"
#include "platform/Result.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace patchwell {

struct FtpTransfer;

/// A remote file open for reading. Closing it before the end abandons the
/// transfer.
///
/// An exact-bytes (binary) transfer is accepted only when its length is
/// certain: before it starts, the server is asked for the file's size (SIZE;
/// where that is no plain decimal number, MLST; where that gives none, LIST),
/// and the data connection is then read to its end whatever was announced. A
/// file that has no size to be had is not transferred; one that arrives longer
/// or shorter than its size fails. A text transfer may change line ends, so its
/// length is not compared.
///
/// An exact-bytes transfer opened with a resume offset first asks the server
/// for the file's time as well (MDTM), and asks for the rest of the file (REST)
/// only when its size and time are the ones the kept bytes came from; it then
/// delivers the bytes from the offset on, and its length is the rest of the
/// file. A server that refuses the offset, or sends anything but the rest (the
/// kept tail differs, or more bytes come than remained), fails the transfer
/// with its reason, and ResumeOutcome() says which.
class FtpFile {
public:
    /// Takes bytes as they arrive, in the pieces the network delivers them;
    /// returns false when it cannot, which fails the transfer.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    ~FtpFile();

    FtpFile(const FtpFile&) = delete;
    FtpFile& operator=(const FtpFile&) = delete;

    /// Reads up to `size` bytes into `buffer` (`InternetReadFile`). Gives the
    /// count: more than 0 for data, 0 at the end of a whole file. Fails, with the
    /// reason ("the server refused the file (...)", with the FTP client's own
    /// words in brackets), when the server refused the file or gave no size for
    /// it, the connection broke or stalled, the file arrived longer or shorter
    /// than its size, the wait was stopped, or the connection was closed. Bytes
    /// that arrived before a failure are delivered first.
    Result<std::uint32_t> Read(char* buffer, std::uint32_t size);

    /// Hands the file's bytes to `sink` as they arrive, in the network's own
    /// pieces and without copying them, instead of keeping them for Read().
    /// Set it before the first Take(); Read() is not used with a sink.
    void SetSink(Sink sink);

    /// With a sink: counts off up to `size` of the bytes that have arrived and
    /// were not counted yet, waiting for more when there are none, exactly as
    /// Read() would have read them. Same results as Read().
    Result<std::uint32_t> Take(std::uint32_t size);

    /// The file's size as the server gave it, once the first Read() or Take()
    /// has asked (exact-bytes transfers only).
    std::optional<std::int64_t> Size() const;

    /// The file's modification time as the server gave it (seconds since 1970,
    /// UTC), once the first Read() or Take() has asked (exact-bytes transfers
    /// only); nothing when the server gives none.
    std::optional<std::int64_t> Modified() const;

    /// What became of the resume offset the file was opened with.
    FtpResumeOutcome ResumeOutcome() const;

    /// Called while a read waits for the network; when it returns false the
    /// transfer is abandoned and the read, and every later one, fails.
    void SetWaitHook(FtpWaitHook hook);

private:
    friend class FtpConnection;
    explicit FtpFile(std::unique_ptr<FtpTransfer> transfer);
    std::unique_ptr<FtpTransfer> transfer_;
};

} // namespace patchwell
