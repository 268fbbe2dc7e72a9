#pragma once

class QWidget;

/// Task-bar hints for the program's own helper windows.
namespace patchwell {

/// Asks the window manager to leave `window` out of the task bar and the pager.
/// Call it before each showing: a window manager forgets the request when the
/// window is hidden. Does nothing off X11.
void KeepOffTaskBar(QWidget* window);

} // namespace patchwell
