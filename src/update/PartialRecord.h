#pragma once

#include "platform/Result.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace patchwell {

/// What the bytes of an unfinished download need so that a later run can trust
/// them enough to ask only for the rest: where they came from, and the file's
/// size and time on the server then. It lies beside those bytes, in a small INI
/// file of its own ("[Partial]" with Server, File, Size and Modified).
struct PartialRecord {
    /// The server as the settings name it ("HOST" or "HOST:PORT").
    QString server;
    /// The file's name on the server.
    QString file;
    /// Its size there, in bytes.
    std::int64_t size = 0;
    /// Its modification time there (seconds since 1970, UTC), when the server gave one.
    std::optional<std::int64_t> modified;

    bool operator==(const PartialRecord&) const = default;
};

/// The record that belongs to the unfinished download `partial`.
QString PartialRecordPath(const QString& partial);

/// The record at `path`; nothing when it is missing, or is not a record this
/// program wrote (no size, a number that is not one, too long).
std::optional<PartialRecord> ReadPartialRecord(const QString& path);

/// Writes `record` to `path` as one change: a reader finds the earlier record
/// or this one, never a mixture. Fails, with the reason, when it cannot, for a
/// name that cannot be stored on a line of its own, and when `path` is a link.
Result<void> WritePartialRecord(const QString& path, const PartialRecord& record);

/// Removes the record at `path`, when there is one.
void RemovePartialRecord(const QString& path);

} // namespace patchwell
