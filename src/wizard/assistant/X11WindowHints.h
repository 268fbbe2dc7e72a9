#pragma once

class QWidget;

namespace patchwell::assistant {

/// Asks the window manager to leave `window` out of the task bar and the pager.
/// Call it before each showing: a window manager forgets the request when the
/// window is hidden. Does nothing off X11.
void keepOffTaskBar(QWidget* window);

} // namespace patchwell::assistant
