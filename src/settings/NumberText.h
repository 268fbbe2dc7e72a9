#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

/// Numbers read from text the way the program reads settings and versions.
namespace patchwell {

/// The value of the leading decimal number in `text`. Blanks, tabs and line
/// feeds are ignored wherever they stand; "." is the decimal point whatever the
/// locale; an exponent may follow, introduced by E or D. Reading stops at the
/// first character that cannot continue the number, so "5.1.2" reads as 5.1 and
/// "3.10" as 3.1. Text without a leading number reads as 0, and so does a number
/// too large to hold.
double NumberValue(QStringView text);

/// The value of the leading decimal number in `text`, read as NumberValue()
/// reads it; nothing when the text does not begin with a number (blanks
/// aside), or the number is too large to hold.
std::optional<double> LeadingNumber(QStringView text);

/// NumberValue() rounded to a whole 16-bit number (halves to even); 0 when it
/// does not fit. Settings such as EXECUTE and SEECONFIG are read this way, so an
/// empty or non-numeric value counts as 0.
std::int16_t WholeNumberValue(QStringView text);

} // namespace patchwell
