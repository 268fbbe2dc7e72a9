#pragma once

#include <QRegion>

class QWidget;

/// The outline of the program's shaped helper windows.
namespace patchwell {

/// Shapes the top-level `window` to `devicePixels`, a region in the window's
/// own device pixels (its logical size times `devicePixelRatio`). On X11 the
/// shape is set at that resolution, so that a window on a scaled screen keeps
/// an edge as fine as its drawing; elsewhere, and where the X server lacks the
/// shape extension, it becomes the window's mask in logical pixels. An empty
/// region leaves the shape as it is.
void SetWindowShape(QWidget* window, const QRegion& devicePixels, double devicePixelRatio);

} // namespace patchwell
