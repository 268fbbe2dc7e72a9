/*
 * Keeps a single time under Schedule/LastAttempt in the record file through ReadIni and
 * StoreIniValue. Writes store it as UTC ISO 8601 text; reads parse that text back.
 */
#include "schedule/AttemptRecord.h"

#include "settings/modINI.h"

namespace patchwell::schedule {
namespace {

const QString kSection = QStringLiteral("Schedule");
const QString kLastAttempt = QStringLiteral("LastAttempt");

} // namespace

QString AttemptRecordFile(const QString& appPath)
{
    return appPath + QStringLiteral("/PatchwellSchedule.ini");
}

std::optional<QDateTime> ReadLastAttempt(const QString& appPath)
{
    // Text that is not an ISO 8601 time, empty text included, parses as an invalid time and is
    // reported as none.
    const QDateTime when =
        QDateTime::fromString(ReadIni(AttemptRecordFile(appPath), kSection, kLastAttempt), Qt::ISODate);
    if (!when.isValid())
        return std::nullopt;
    return when;
}

Result<void> RecordAttempt(const QString& appPath, const QDateTime& when)
{
    const FileWriteResult stored =
        StoreIniValue(AttemptRecordFile(appPath), kSection, kLastAttempt, when.toUTC().toString(Qt::ISODate));
    if (stored)
        return Result<void>::Done();
    // The write's reason is a std::string in the local 8-bit encoding.
    return Result<void>::Failed(QString::fromLocal8Bit(stored.reason.c_str()));
}

} // namespace patchwell::schedule
