#pragma once

/// The hand-off's fixed pause.
namespace patchwell {

/// The number of the last pass of subPause(); it counts from 0.
inline constexpr int kPauseLastPass = 31300;

/// A fixed busy wait that keeps the windows responsive: 31 301 passes, each of
/// which lets pending window events run. It has no timer, so its length depends
/// on the machine and on the events waiting.
void subPause();

} // namespace patchwell
