#pragma once

#include "platform/Result.h"

#include <QDateTime>
#include <QString>

#include <optional>

/// The time of the last scheduled attempt to ask the server, whatever came of
/// it, so that a server that is down or a network that is not there is not
/// asked again at every start. It is kept in "PatchwellSchedule.ini" in the
/// program's folder, beside the settings, as an ISO 8601 time in UTC.
namespace patchwell::schedule {

/// The record's file in the program's folder `appPath`.
QString AttemptRecordFile(const QString& appPath);

/// The last attempt recorded; none when there is no record or it is unreadable.
std::optional<QDateTime> ReadLastAttempt(const QString& appPath);

/// Records an attempt at `when`, replacing the file in one piece.
Result<void> RecordAttempt(const QString& appPath, const QDateTime& when);

} // namespace patchwell::schedule
