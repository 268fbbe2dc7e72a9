#pragma once

#include <QPoint>
#include <Qt>

class QString;
class QWidget;

namespace patchwell::assistant {

/// The assistant's windows (the character and its balloon): frameless, above
/// other windows, never taking the focus.
inline constexpr Qt::WindowFlags kAssistantWindowFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

/// Names an assistant window and sets what every one of them needs: shown
/// without being activated, no focus, no system background (it paints itself).
void prepareAssistantWindow(QWidget* window, const QString& objectName);

/// Keeps an assistant window where it was placed. Under a window manager that
/// reparents its windows, Qt can take a report of the window's place inside the
/// manager's frame for its place on the screen, and move it there, to the
/// screen's corner. A window that finds itself anywhere but where it was put
/// goes back, a few times for each placing, so that it never fights the
/// window manager.
class PlaceKeeper {
public:
    /// Moves `window` to `topLeft` and remembers it as its place.
    void place(QWidget* window, QPoint topLeft);
    /// From the window's move and show events: back to its place if it left it.
    void check(QWidget* window);

private:
    QPoint place_;
    bool placed_ = false;
    int returns_ = 0;
};

} // namespace patchwell::assistant
