/*
 * Reads version texts as numbers and compares them: a server value above the local one is newer, a
 * higher whole part is a major change, and values print back as their shortest exact text.
 */
#include "update/VersionNumber.h"

#include "settings/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace patchwell {

double VersionValue(QStringView version)
{
    return NumberValue(version);
}

bool IsNewerVersion(double local, double server)
{
    return local < server;
}

bool IsMajorVersionChange(double local, double server)
{
    // 3.9 against 4.0 floors to 3 and 4, a major change; 4.1 against 4.9 is not.
    return std::floor(local) < std::floor(server);
}

QString FormatVersionValue(double value)
{
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // On a conversion error the text is "0".
    if (error != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

} // namespace patchwell
