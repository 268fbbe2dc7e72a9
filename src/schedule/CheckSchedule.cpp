/*
 * Turns the configured interval name, the kept descriptor's last check and the last recorded
 * attempt into a verdict. IntervalOf maps a name through kIntervals, and NextDue adds that
 * interval to a time. DecideSchedule holds the check back while now is still within the interval
 * of either time.
 */
#include "schedule/CheckSchedule.h"

#include "update/UpdateDescriptor.h"

#include <array>

namespace patchwell::schedule {
namespace {

// Pairs a configuration dialog entry's text with its interval.
struct NamedInterval {
    const char* name;
    CheckInterval interval;
};

/// The configuration dialog's entries, "Never" aside.
constexpr std::array<NamedInterval, 11> kIntervals{{
    {"Every day", {1, 0}},
    {"Every 2 days", {2, 0}},
    {"Every 3 days", {3, 0}},
    {"Every 4 days", {4, 0}},
    {"Every 5 days", {5, 0}},
    {"Every 6 days", {6, 0}},
    {"Every week", {7, 0}},
    {"Every fortnight", {14, 0}},
    {"Every month", {0, 1}},
    {"Every 2 months", {0, 2}},
    {"Every six months", {0, 6}},
}};

/// Whether a check at `last` still holds the next one back at `now`.
bool HoldsBack(const QDateTime& last, const QDateTime& now, CheckInterval interval)
{
    // An invalid time or one after now holds nothing back. With a 7-day interval and a last check
    // at 09:00, the check is held back until 08:59 seven days later and is due from 09:00.
    return last.isValid() && last <= now && now < NextDue(last, interval);
}

} // namespace

std::optional<CheckInterval> IntervalOf(const QString& checkUpdates)
{
    const QString value = checkUpdates.trimmed();
    for (const NamedInterval& entry : kIntervals) {
        // "  every WEEK " matches "Every week" and gives {7, 0}; "Never" matches no entry.
        if (value.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.interval;
    }
    return std::nullopt;
}

QDateTime NextDue(const QDateTime& last, CheckInterval interval)
{
    // Each table entry sets only days or only months; adding a month to the 31st lands on the last
    // day of a shorter month.
    return last.addMonths(interval.months).addDays(interval.days);
}

ScheduleDecision DecideSchedule(const ScheduleFacts& facts)
{
    ScheduleDecision decision;
    const std::optional<CheckInterval> interval = IntervalOf(facts.checkUpdates);
    // Without an interval the verdict stays NoSchedule, and a bad LastChecked is not even
    // reported.
    if (!interval)
        return decision;

    QDateTime lastChecked;
    if (!facts.lastChecked.trimmed().isEmpty()) {
        // A blank LastChecked stays invalid and is not counted as a problem.
        lastChecked = descriptor::ReadDateText(facts.lastChecked);
        if (!lastChecked.isValid()) {
            decision.problems << QStringLiteral("the last check's date \"") + facts.lastChecked
                                     + QStringLiteral("\" is in no known form");
        } else if (lastChecked > facts.now) {
            // The future date is reported, and HoldsBack ignores it as well.
            decision.problems << QStringLiteral("the last check's date \"") + facts.lastChecked
                                     + QStringLiteral("\" lies in the future");
        }
    }
    const QDateTime lastAttempt = facts.lastAttempt.value_or(QDateTime());
    const bool heldBack = HoldsBack(lastChecked, facts.now, *interval) || HoldsBack(lastAttempt, facts.now, *interval);
    decision.verdict = heldBack ? Verdict::NotDue : Verdict::Due;
    return decision;
}

} // namespace patchwell::schedule
