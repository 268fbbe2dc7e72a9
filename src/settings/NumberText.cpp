/*
 * Reads a number from the start of a text. leadingNumber gathers the characters that form it into
 * ASCII, LeadingNumber parses them with std::from_chars, and NumberValue and WholeNumberValue turn
 * a failure into zero.
 */
#include "settings/NumberText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace patchwell {
namespace {

bool isIgnored(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/// The characters of `text` that take part in reading it, blanks removed and
/// stopped at the first one that cannot continue a number, as plain ASCII.
std::string leadingNumber(QStringView text)
{
    std::string number;
    bool sawDigit = false;
    bool sawPoint = false;
    bool sawExponent = false;
    bool exponentDigit = false;
    std::size_t exponentAt = 0;
    for (const QChar c : text) {
        // Blanks are skipped anywhere, even between digits, so "1 2" reads as 12.
        if (isIgnored(c))
            continue;
        if (number.empty() && (c == u'+' || c == u'-')) {
            number += static_cast<char>(c.unicode());
            continue;
        }
        if (isDigit(c)) {
            number += static_cast<char>(c.unicode());
            (sawExponent ? exponentDigit : sawDigit) = true;
            continue;
        }
        if (c == u'.' && !sawPoint && !sawExponent) {
            sawPoint = true;
            number += '.';
            continue;
        }
        const char16_t u = c.toUpper().unicode();
        // D marks an exponent as E does, and only after a digit: " -1.5d+3x" collects "-1.5e+3"
        // and reads as -1500.
        if ((u == u'E' || u == u'D') && sawDigit && !sawExponent) {
            sawExponent = true;
            exponentAt = number.size();
            number += 'e';
            continue;
        }
        if ((c == u'+' || c == u'-') && sawExponent && !exponentDigit && number.back() == 'e') {
            number += static_cast<char>(c.unicode());
            continue;
        }
        break;
    }
    if (!sawDigit)
        return {};
    if (sawExponent && !exponentDigit)
        number.resize(exponentAt); // "1E" or "1E+" reads as 1
    return number;
}

} // namespace

double NumberValue(QStringView text)
{
    return LeadingNumber(text).value_or(0.0);
}

std::optional<double> LeadingNumber(QStringView text)
{
    const std::string number = leadingNumber(text);
    if (number.empty())
        return std::nullopt;
    const char* begin = number.data();
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over.
    if (*begin == '+')
        ++begin;
    double value = 0.0;
    const auto [end, error] = std::from_chars(begin, number.data() + number.size(), value);
    // A value too large for a double fails here, and NumberValue then gives 0.
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    (void)end;
    return value == 0.0 ? 0.0 : value; // no negative zero
}

std::int16_t WholeNumberValue(QStringView text)
{
    // std::nearbyint rounds in the current rounding mode, by default halves to even, so "2.5"
    // gives 2; values outside the 16-bit range give 0 rather than being clamped.
    const double value = std::nearbyint(NumberValue(text));
    if (value < -32768.0 || value > 32767.0)
        return 0;
    return static_cast<std::int16_t>(value);
}

} // namespace patchwell
