#pragma once

#include <cstdint>

namespace patchwell {

/// Tells whoever started the program that a page has been laid out: one line
/// "Patchwell: page N laid out" on standard error, once the page's work, its
/// speech and its buttons are done. Scripts that drive or time the real program
/// (the demo's walk-through, the start-up benchmark) wait for these lines
/// instead of guessing with fixed sleeps.
///
/// Silent unless the environment variable PATCHWELL_REPORT_PAGES is "1" when
/// the program starts; nothing else changes with it.
void ReportPageLaidOut(std::int16_t intStep);

} // namespace patchwell
