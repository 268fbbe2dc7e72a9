// When a scheduled check is due: the schedule's intervals, LastChecked as the
// program writes it and reads it back, and the last attempt.
#include "schedule/CheckSchedule.h"
#include "update/UpdateDescriptor.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace patchwell;
using namespace patchwell::schedule;

namespace patchwell::schedule {

// Google Test looks up PrintTo by argument-dependent lookup, so it has to live in the namespace of
// CheckInterval; it prints both fields when an EXPECT_EQ on an optional interval fails.
void PrintTo(const CheckInterval& interval, std::ostream* out)
{
    *out << interval.days << " days and " << interval.months << " months";
}

// Any verdict other than Due or NotDue prints as NoSchedule.
void PrintTo(Verdict verdict, std::ostream* out)
{
    *out << (verdict == Verdict::Due ? "Due" : verdict == Verdict::NotDue ? "NotDue" : "NoSchedule");
}

} // namespace patchwell::schedule

namespace {

TEST(CheckSchedule, EveryEntryOfTheDialogNamesItsIntervalAndNothingElseDoes)
{
    // Each row pairs a schedule text with the interval IntervalOf must return. Day-based entries
    // fill only days and month-based ones only months, so "Every fortnight" is {14, 0} but "Every
    // month" is {0, 1}. Texts that are not dialog entries give nullopt, even "Every 7 days", which
    // spans the same time as "Every week". The hand-typed row shows that case and surrounding
    // spaces or tabs are ignored.
    const struct {
        const char* text;
        std::optional<CheckInterval> interval;
    } cases[] = {
        {"Every day", CheckInterval{1, 0}},
        {"Every 2 days", CheckInterval{2, 0}},
        {"Every 3 days", CheckInterval{3, 0}},
        {"Every 4 days", CheckInterval{4, 0}},
        {"Every 5 days", CheckInterval{5, 0}},
        {"Every 6 days", CheckInterval{6, 0}},
        {"Every week", CheckInterval{7, 0}},
        {"Every fortnight", CheckInterval{14, 0}},
        {"Every month", CheckInterval{0, 1}},
        {"Every 2 months", CheckInterval{0, 2}},
        {"Every six months", CheckInterval{0, 6}},
        {"  every WEEK \t", CheckInterval{7, 0}}, // typed by hand, as the dialog stores it
        {"Never", std::nullopt},
        {"", std::nullopt},
        {"Every 7 days", std::nullopt},
        {"Every week please", std::nullopt},
        {"7", std::nullopt},
    };
    for (const auto& c : cases) {
        // Labels any failure with the text under test, since the loop otherwise reports only the
        // line.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IntervalOf(QString::fromUtf8(c.text)), c.interval);
    }
}

TEST(CheckSchedule, ACheckIsDueOnceTheIntervalHasPassedSinceTheLastCheckAndTheLastAttempt)
{
    // A fixed "now" keeps every verdict independent of the clock the test runs under.
    const QDateTime now(QDate(2026, 3, 31), QTime(9, 30));
    auto at = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute));
    };
    // LastChecked values are produced by the same DateText the program writes with, so only the
    // rows given a literal string test unreadable input.
    auto written = [](const QDateTime& when) { return descriptor::DateText(when); };
    const struct {
        const char* name;
        QString checkUpdates;
        QString lastChecked;
        std::optional<QDateTime> lastAttempt;
        Verdict verdict;
        // How many messages DecideSchedule must put in problems; a LastChecked in the future or in
        // an unknown form adds one.
        int problems;
    } cases[] = {
        {"never checked", "Every day", "", std::nullopt, Verdict::Due, 0},
        {"a day ago to the minute", "Every day", written(at(2026, 3, 30, 9, 30)), std::nullopt, Verdict::Due, 0},
        {"a minute short of a day", "Every day", written(at(2026, 3, 30, 9, 31)), std::nullopt, Verdict::NotDue, 0},
        {"six days ago, every week", "Every week", written(at(2026, 3, 25, 9, 0)), std::nullopt, Verdict::NotDue, 0},
        {"a calendar month: 28 February to 28 March", "Every month", written(at(2026, 2, 28, 9, 30)), std::nullopt,
         Verdict::Due, 0},
        {"a calendar month: 1 March to 1 April", "Every month", written(at(2026, 3, 1, 9, 30)), std::nullopt,
         Verdict::NotDue, 0},
        {"six months", "Every six months", written(at(2025, 10, 1, 9, 30)), std::nullopt, Verdict::NotDue, 0},
        {"no schedule", "Never", "", std::nullopt, Verdict::NoSchedule, 0},
        {"a schedule that names no interval", "Every blue moon", "", std::nullopt, Verdict::NoSchedule, 0},
        {"an attempt an hour ago holds the check back", "Every day", written(at(2026, 3, 1, 9, 30)),
         at(2026, 3, 31, 8, 30), Verdict::NotDue, 0},
        {"an attempt a day ago does not", "Every day", written(at(2026, 3, 1, 9, 30)), at(2026, 3, 30, 9, 0),
         Verdict::Due, 0},
        {"an attempt in the future does not", "Every day", "", at(2026, 4, 2, 9, 0), Verdict::Due, 0},
        {"a last check in the future is due and told", "Every day", written(at(2026, 4, 1, 9, 30)), std::nullopt,
         Verdict::Due, 1},
        {"a last check in no known form is due and told", "Every day", "31/03/2026 09:00", std::nullopt, Verdict::Due,
         1},
        {"a bad last check and a recent attempt wait for the attempt's interval", "Every day", "garbage",
         at(2026, 3, 31, 9, 0), Verdict::NotDue, 1},
    };
    // The rows pin the boundaries. A check exactly one day before now is Due, one minute later is
    // NotDue, so the interval is inclusive. Months are calendar months: from a check on the 28th
    // of the month before, a month has passed by the 31st. From the 1st of this month, a month has
    // not yet passed. A recent attempt holds the check back even when LastChecked is old or
    // unreadable. An attempt dated after now is ignored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScheduleDecision decision =
            DecideSchedule(ScheduleFacts{now, c.checkUpdates, c.lastChecked, c.lastAttempt});
        EXPECT_EQ(decision.verdict, c.verdict);
        // On a count mismatch the messages themselves are shown, joined with "; ".
        EXPECT_EQ(decision.problems.size(), c.problems) << decision.problems.join("; ");
    }
}

TEST(CheckSchedule, EveryLastCheckedTheProgramWritesReadsBackInAnyLocale)
{
    // The program writes in the C locale whatever the user's; the default
    // locale must not change what it reads.
    for (const char* locale : {"C", "de_DE", "fr_FR", "tr_TR", "ja_JP", "ar_EG", "fa_IR"}) {
        SCOPED_TRACE(locale);
        // setDefault changes the default locale for the whole process, which is why it is reset
        // after the loops. The list covers locales whose digits, month names or case rules differ
        // from the C locale.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // Each locale round-trips 12 months × 3 days × 24 hours × 3 minutes, 2592 times, covering
        // both halves of the day and one- and two-digit fields.
        for (int month = 1; month <= 12; ++month) {
            for (const int day : {1, 9, 28}) {
                for (int hour = 0; hour < 24; ++hour) {
                    for (const int minute : {0, 7, 59}) {
                        const QDateTime when(QDate(2026, month, day), QTime(hour, minute));
                        const QString text = descriptor::DateText(when);
                        // ASSERT_EQ returns from the test at the first mismatch, so one broken
                        // locale reports once instead of thousands of times.
                        ASSERT_EQ(descriptor::ReadDateText(text), when) << text;
                    }
                }
            }
        }
    }
    // Put back so later tests, and the literal texts below, are read with the C locale.
    QLocale::setDefault(QLocale::c());
    // In the 12-hour form "pm" adds twelve hours, so 9:07 pm reads as 21:07.
    EXPECT_EQ(descriptor::ReadDateText("5 Mar 2026 at 9:07 pm"), QDateTime(QDate(2026, 3, 5), QTime(21, 7)));
    // 12:00 am is midnight, and a leap-year day is accepted.
    EXPECT_EQ(descriptor::ReadDateText("29 Feb 2028 at 12:00 am"), QDateTime(QDate(2028, 2, 29), QTime(0, 0)));
    // Rejected: empty text, a month name not in the C locale, a day the month lacks, an hour above
    // 12 with pm, and a time without "at".
    for (const char* text :
         {"", "5 März 2026 at 9:07 pm", "30 Feb 2026 at 9:07 pm", "5 Mar 2026 at 13:07 pm", "5 Mar 2026 9:07 pm"})
        EXPECT_FALSE(descriptor::ReadDateText(QString::fromUtf8(text)).isValid()) << text;
}

} // namespace
