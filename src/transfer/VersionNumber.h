#pragma once

#include <QString>
#include <QStringView>

/// Version texts read as numbers, and the two rules by which versions compare.
namespace patchwell {

/// The value of the leading decimal number in `version`. Blanks, tabs and line
/// feeds are ignored wherever they stand; "." is the decimal point whatever the
/// locale; an exponent may follow, introduced by E or D. Reading stops at the
/// first character that cannot continue the number, so "5.1.2" reads as 5.1 and
/// "3.10" as 3.1. Text without a leading number reads as 0, and so does a number
/// too large to hold.
double VersionValue(QStringView version);

/// Whether `server` is newer than `local`: local < server, as numbers.
bool IsNewerVersion(double local, double server);

/// Whether `server` starts a new major version: the whole part of `local`
/// (rounded down) is below that of `server`.
bool IsMajorVersionChange(double local, double server);

/// The shortest text that reads back as `value`: "3.1", "0", "350".
QString FormatVersionValue(double value);

} // namespace patchwell
