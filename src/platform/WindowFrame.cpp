/*
 * Pumps window events until the window manager has reported frame margins for a shown widget, or
 * until a deadline passes. WindowManagerRuns goes through Qt's X connection, so off X11 it reports
 * false and the wait is skipped.
 */
#include "platform/WindowFrame.h"

#include "platform/X11Atom.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace patchwell {
namespace {

/// Whether an EWMH window manager runs on the X display that Qt uses: the root
/// window names a supporting window.
bool WindowManagerRuns()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return false;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t check = InternAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    // Only the first screen's root is checked.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // A window id is 4 bytes; an absent property comes back with type NONE and length 0.
    const bool runs = reply != nullptr && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    return runs;
}

} // namespace

void WaitForWindowFrame(QWidget& window, std::chrono::milliseconds limit)
{
    if (!window.isVisible() || !WindowManagerRuns())
        return;
    const QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        const QWindow* handle = window.windowHandle();
        // A window the manager leaves unframed keeps null margins, so the loop then runs until the
        // deadline.
        if (handle != nullptr && !handle->frameMargins().isNull())
            return;
        // Excluding timers keeps them from firing during the wait; the 20 ms cap on each pass
        // makes the loop recheck the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers, 20);
    }
}

} // namespace patchwell
