#pragma once

#include "ftp/FtpOptions.h"
#include "platform/Result.h"

#include <QString>

#include <memory>

namespace patchwell {

class FtpCore;
class FtpFile;

/// A logged-in FTP connection (`hConnect`). One file at a time can be open on it;
/// lookups and opens fail while a file is open. When the server closes an idle
/// connection, the next operation connects and logs in again.
class FtpConnection {
public:
    /// Logs out and closes the connection, waiting at most kFtpFarewellTimeout
    /// for the server's goodbye. An open file fails from then on.
    ~FtpConnection();

    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    /// Looks `strName` up on the server (`FtpFindFirstFileA`). Gives what it
    /// learns; fails, with the reason, when the server says the file is not
    /// there (or is a folder), or cannot be asked. Blocks until the server has
    /// answered, calling `hook` while it waits; when the hook returns false the
    /// lookup stops and fails ("the lookup was stopped"). The hook may close
    /// this connection.
    Result<FtpFindData> FindFirstFile(const QString& strName, const FtpWaitHook& hook = {});

    /// Starts reading `strName` (`FtpOpenFileA` with `GENERIC_READ`), from its
    /// first byte, or from `from.offset` when the file is still the one the
    /// earlier bytes came from (see FtpResume and FtpFile). Returns nullptr only
    /// when the connection cannot start a transfer (closed, or a file already
    /// open); a file that the server refuses shows as a failing read.
    std::unique_ptr<FtpFile> OpenFile(const QString& strName, FtpTransferType type, const FtpResume& from = {});

private:
    friend class InternetSession;
    explicit FtpConnection(std::shared_ptr<FtpCore> core);
    std::shared_ptr<FtpCore> core_;
};

} // namespace patchwell
