#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace patchwell {

/// The date and time that the configuration dialog records under "Never" in the
/// local update descriptor when the user chooses never to check for updates:
/// two-digit day, abbreviated month name, four-digit year, " at ", the hour on
/// the 12-hour clock in two digits, two-digit minutes and "am" or "pm", for
/// example 05/Mar/2003 at 02:07 pm.
///
/// The month name and the two separators follow `locale` (the user's regional
/// formats): the month abbreviation is the locale's short month name, the date
/// separator is the one between the first two fields of its short date format
/// and the time separator the one between hours and minutes of its short time
/// format. A locale whose short date format separates its fields with blanks
/// only (such as the C locale) gives "/", one without a time separator ":".
/// Digits and "am"/"pm" are always ASCII.
QString NeverRecordText(const QDateTime& when, const QLocale& locale);

} // namespace patchwell
