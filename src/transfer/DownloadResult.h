#pragma once

#include <QString>

#include <cstdint>

namespace patchwell {

/// How a download ended, with the reason when it did not complete.
struct DownloadResult {
    enum class Outcome {
        Complete,     ///< the whole file arrived and took its place
        Cancelled,    ///< the user cancelled it
        RemoteFailed, ///< the server refused the file, the connection broke or stalled, or the length is wrong
        LocalFailed,  ///< the local file could not be created, written or put in place
    };

    Outcome outcome = Outcome::RemoteFailed;
    /// Why it did not complete, as a phrase to set into a sentence; empty when complete.
    QString reason;
    /// Bytes received.
    std::int64_t received = 0;

    explicit operator bool() const { return outcome == Outcome::Complete; }
};

} // namespace patchwell
