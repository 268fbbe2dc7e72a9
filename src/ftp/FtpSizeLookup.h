#pragma once

// How the size and time of a remote file are learnt; used only inside the FTP client.
#include "ftp/FtpCore.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace patchwell {

/// What the server says about the size of one remote file.
struct FtpSizeAnswer {
    enum class Kind {
        Sized,   ///< a plain size, from SIZE, MLST or LIST
        Unsized, ///< no plain size could be had, although the file may be there
        Missing, ///< the server has no such file, or the name is a folder
        Failed,  ///< the server could not be asked
    };
    Kind kind = Kind::Failed;
    std::int64_t size = 0;
    QString error; ///< why, for Missing and Failed
};

/// Asks the server on `core` for the size of `strName`: SIZE first; where that
/// gives no plain size, MLST; where that gives none either, a LIST of the one
/// file. Waits as FtpCore::run() does, with `hook`.
FtpSizeAnswer LookUpSize(FtpCore& core, const QString& strName, const FtpWaitHook& hook = {});

/// Asks the server on `core` when `strName` was last changed (MDTM): seconds
/// since 1970 UTC, or nothing when the server gives no valid time for it.
/// Waits as FtpCore::run() does, with `hook`.
std::optional<std::int64_t> LookUpModificationTime(FtpCore& core, const QString& strName, const FtpWaitHook& hook = {});

} // namespace patchwell
