/*
 * Builds the record from a fixed layout and takes only the month name and the two separators from
 * the locale. Each separator is found by scanning the locale's short format pattern, and a default
 * is used when the scan yields nothing.
 */
#include "settings/NeverRecord.h"

namespace patchwell {
namespace {

/// The text between the first field of `format` that is made of one of
/// `fieldLetters` and the next field, without quoted literals or blanks.
QString SeparatorAfterFirstField(const QString& format, QStringView fieldLetters)
{
    qsizetype i = 0;
    bool inQuote = false;
    // Find the first field.
    for (; i < format.size(); ++i) {
        const QChar c = format[i];
        // A quote toggles literal text; quoted characters neither start a field nor become part of
        // the separator.
        if (c == u'\'')
            inQuote = !inQuote;
        else if (!inQuote && fieldLetters.contains(c))
            break;
    }
    // Skip it.
    while (i < format.size() && fieldLetters.contains(format[i]))
        ++i;
    // Collect up to the next field letter.
    QString separator;
    for (; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            inQuote = !inQuote;
            continue;
        }
        // Any unquoted letter ends the separator, not only a field letter: "dd.MM.yyyy" gives "."
        // and "HH:mm" gives ":".
        if (!inQuote && c.isLetter())
            break;
        if (!inQuote)
            separator.append(c);
    }
    return separator.trimmed();
}

QString DateSeparator(const QLocale& locale)
{
    const QString separator = SeparatorAfterFirstField(locale.dateFormat(QLocale::ShortFormat), u"dMy");
    // A separator made only of blanks trims to empty, as in "d MMM yyyy", and then gives "/".
    return separator.isEmpty() ? QStringLiteral("/") : separator;
}

QString TimeSeparator(const QLocale& locale)
{
    const QString separator = SeparatorAfterFirstField(locale.timeFormat(QLocale::ShortFormat), u"hH");
    return separator.isEmpty() ? QStringLiteral(":") : separator;
}

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString NeverRecordText(const QDateTime& when, const QLocale& locale)
{
    const QDate date = when.date();
    const QTime time = when.time();
    const QString dateSeparator = DateSeparator(locale);
    // Example: hour 0 gives 12 with "am", hour 12 gives 12 with "pm", and hour 13 gives 01 with
    // "pm".
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return TwoDigits(date.day()) + dateSeparator + locale.monthName(date.month(), QLocale::ShortFormat) + dateSeparator
           + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + QStringLiteral(" at ") + TwoDigits(hour12)
           + TimeSeparator(locale) + TwoDigits(time.minute())
           + (time.hour() < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
}

} // namespace patchwell
