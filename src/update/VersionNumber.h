#pragma once

#include <QString>
#include <QStringView>

/// Version texts read as numbers, and the two rules by which versions compare.
namespace patchwell {

/// A version text as a number: the value of its leading decimal number, read as
/// NumberValue() reads it ("3.10" is 3.1, "5.1.2" is 5.1, no number is 0).
double VersionValue(QStringView version);

/// Whether `server` is newer than `local`: local < server, as numbers.
bool IsNewerVersion(double local, double server);

/// Whether `server` starts a new major version: the whole part of `local`
/// (rounded down) is below that of `server`.
bool IsMajorVersionChange(double local, double server);

/// The shortest text that reads back as `value`: "3.1", "0", "350".
QString FormatVersionValue(double value);

} // namespace patchwell
