#pragma once

#include "ftp/FtpOptions.h"

#include <QString>

#include <cstdint>
#include <optional>

/// How the download of one file ended, and why, for the layer that shows it.
namespace patchwell {

/// The ways a download ends.
enum class DownloadOutcome {
    Complete,     ///< the whole file arrived and was kept
    Cancelled,    ///< the user cancelled it
    RemoteFailed, ///< the server refused the file, the connection broke or stalled,
                  ///< the file arrived with the wrong length, or no size could be had
    LocalFailed,  ///< the received bytes could not be kept (written, flushed or put in place)
};

/// The result of a download. True only for a complete download.
///
/// `reason` says in plain English why a download failed, as a phrase that starts
/// in lower case and has no closing full stop, so that the window can set it into
/// its own sentence ("The download of UPDATE.EXE failed: " + reason + "."). For
/// network failures it carries the FTP client's own error text in brackets; for
/// local ones the reason of whatever kept the bytes. It is empty for a complete or
/// cancelled download.
struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::Complete;
    QString reason;
    /// Bytes that arrived from the server: from `startOffset` on.
    std::int64_t bytesReceived = 0;
    /// The file's size as the server gave it, when it gave one.
    std::optional<std::int64_t> expectedSize;
    /// The file's modification time as the server gave it (seconds since 1970,
    /// UTC), when it gave one.
    std::optional<std::int64_t> remoteModified;
    /// Where the bytes delivered start in the file: the resume offset when the
    /// server resumed the file, else 0.
    std::int64_t startOffset = 0;
    /// What became of a resume offset.
    FtpResumeOutcome resume = FtpResumeOutcome::NotAsked;

    explicit operator bool() const { return outcome == DownloadOutcome::Complete; }
};

} // namespace patchwell
