#pragma once

#include <QString>

#include <optional>

namespace patchwell {
class TransferProgress;
}

/// The time of one phase: on the clock, and what this process spent of the
/// processor (user and system time), which other load on the machine disturbs less.
struct PhaseTime {
    double seconds = 0;
    double processor = 0;
};

/// Where a download's time goes: the same file fetched again and again with
/// the parts of GetFiles() added one at a time, from the network alone to the
/// whole loop. Each figure is the time from opening the remote file to its
/// last block; the final flush and rename is timed apart.
struct DownloadPhases {
    PhaseTime networkReads;     ///< 4096-byte blocks counted off, the bytes thrown away
    PhaseTime fileWrites;       ///< + the bytes written to the staged file
    PhaseTime flushAndRename;   ///< the staged file's final flush and rename, alone
    PhaseTime eventsEveryBlock; ///< + window events before every block (as the loop once did)
    PhaseTime eventsPaced;      ///< + window events paced as GetFiles paces them, instead
    PhaseTime progress;         ///< + the progress display after every block: GetFiles' loop
};

/// Measures the phases once, downloading `file` from the server into `target`.
/// Nothing when a download fails.
std::optional<DownloadPhases> MeasurePhases(const QString& host, const QString& user, const QString& password,
                                            const QString& file, const QString& target,
                                            patchwell::TransferProgress& progress);
