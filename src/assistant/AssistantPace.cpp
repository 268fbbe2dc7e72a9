/*
 * Holds one process-wide pace value, read from the environment on first use unless setPace came
 * first.
 */
#include "assistant/AssistantPace.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace patchwell::assistant {

namespace {

/// Anything slower than this is surely a typing error.
constexpr double kSlowest = 20;

std::optional<double>& current()
{
    static std::optional<double> value;
    return value;
}

double clampPace(double factor)
{
    // Non-finite or negative factors give 1, and anything above 20 gives 20: 0 stays 0, 35 gives
    // 20.
    if (!std::isfinite(factor) || factor < 0)
        return 1;
    return std::min(factor, kSlowest);
}

} // namespace

double paceFromText(const char* text)
{
    if (text == nullptr)
        return 1;
    bool ok = false;
    // Surrounding whitespace is dropped: " 2.5 " gives 2.5, while "fast" gives 1.
    const double value = QByteArray(text).trimmed().toDouble(&ok);
    return ok ? clampPace(value) : 1;
}

double pace()
{
    if (!current())
        current() = paceFromText(std::getenv(kPaceVariable));
    return *current();
}

void setPace(double factor)
{
    current() = clampPace(factor);
}

} // namespace patchwell::assistant
