/*
 * Writes one line to standard error for each page laid out, when the report switch is on.
 */
#include "wizard/PageReport.h"

#include <QString>

#include <cstdio>

namespace patchwell {
namespace {

bool ReportingOn()
{
    // Read once, on the first call; later changes to the variable are ignored.
    static const bool on = qEnvironmentVariable("PATCHWELL_REPORT_PAGES") == QStringLiteral("1");
    return on;
}

} // namespace

void ReportPageLaidOut(std::int16_t intStep)
{
    if (!ReportingOn())
        return;
    std::fprintf(stderr, "Patchwell: page %d laid out\n", static_cast<int>(intStep));
    std::fflush(stderr);
}

} // namespace patchwell
