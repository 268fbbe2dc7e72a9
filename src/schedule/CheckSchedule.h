#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

/// When a scheduled check is due: the schedule the user chose in the
/// configuration dialog (CHECKUPDATES), the last check the kept descriptor
/// records (LastChecked), and the last scheduled attempt.
namespace patchwell::schedule {

/// The time between two checks: a number of days or of calendar months.
struct CheckInterval {
    int days = 0;
    int months = 0;
    bool operator==(const CheckInterval&) const = default;
};

/// The interval that a CHECKUPDATES value names: one of the configuration
/// dialog's entries from "Every day" to "Every six months", read without regard
/// to case or surrounding blanks. None for "Never", for an empty value, and for
/// text typed by hand that names no interval.
std::optional<CheckInterval> IntervalOf(const QString& checkUpdates);

/// When the next check is due after one at `last`.
QDateTime NextDue(const QDateTime& last, CheckInterval interval);

/// What the schedule reads.
struct ScheduleFacts {
    QDateTime now;
    /// CHECKUPDATES, as the settings in use hold it.
    QString checkUpdates;
    /// LastChecked of the kept descriptor, as written (empty when there is none).
    QString lastChecked;
    /// The last scheduled attempt, when one is recorded.
    std::optional<QDateTime> lastAttempt;
};

/// What a scheduled run does now.
enum class Verdict {
    NoSchedule, ///< the user chose no interval: no scheduled check at all
    NotDue,     ///< less than the interval has passed since the last check or attempt
    Due,        ///< ask the server
};

struct ScheduleDecision {
    Verdict verdict = Verdict::NoSchedule;
    /// What was wrong with LastChecked, each a phrase to be set into a sentence:
    /// a date in the future or in no known form. Such a date holds no check back.
    QStringList problems;
};

/// Due when the interval has passed both since LastChecked and since the last
/// scheduled attempt. A missing LastChecked or attempt, or one in the future,
/// does not hold a check back.
ScheduleDecision DecideSchedule(const ScheduleFacts& facts);

} // namespace patchwell::schedule
