#pragma once

#include <QString>

#include <optional>

namespace patchwell {
class TransferProgress;
}

/// Where a download's time goes: the same file fetched again and again with
/// the parts of GetFiles() added one at a time, from the network alone to the
/// whole loop. Each figure is the time from opening the remote file to its
/// last block; the final flush and rename is timed apart.
struct DownloadPhases {
    double networkReads = 0;    ///< 4096-byte blocks counted off, the bytes thrown away
    double fileWrites = 0;      ///< + the bytes written to the staged file
    double flushAndRename = 0;  ///< the staged file's final flush and rename, alone
    double eventsEveryBlock = 0;///< + window events before every block (as the loop once did)
    double eventsPaced = 0;     ///< + window events paced as GetFiles paces them, instead
    double progress = 0;        ///< + the progress display after every block: GetFiles' loop
};

/// Measures the phases once, downloading `file` from the server into `target`.
/// Nothing when a download fails.
std::optional<DownloadPhases> MeasurePhases(const QString& host, const QString& user, const QString& password,
                                            const QString& file, const QString& target,
                                            patchwell::TransferProgress& progress);
