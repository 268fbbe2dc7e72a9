#pragma once

#include <chrono>

class QWidget;

/// The frame that a window manager draws around a top-level window.
namespace patchwell {

/// Lets window events run until the window manager has told the size of the
/// frame it draws around the shown window `window`, so that the frame's
/// geometry is the one the user sees; gives up after `limit`. Returns at once
/// where no window manager draws frames (Qt's offscreen platform, an X server
/// without a window manager). Timers wait meanwhile: a timer started before
/// the wait runs its course alongside it, and fires after it.
void WaitForWindowFrame(QWidget& window, std::chrono::milliseconds limit = std::chrono::milliseconds(500));

} // namespace patchwell
