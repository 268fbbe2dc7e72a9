#pragma once

#include <QString>

#include <cstdint>

/// Top-level windows of other programs on the X11 display: find one by its
/// exact title, ask it to close, and tell whether it still exists.
///
/// Each call opens its own connection to the display named by $DISPLAY, so the
/// functions work whatever platform Qt itself runs on. Without a display (no
/// $DISPLAY, as under Wayland without XWayland or on Qt's offscreen platform, or
/// a display that refuses the connection) nothing is found, nothing can be
/// closed, and a one-line warning says why.
namespace patchwell {

/// An X11 window id; 0 names no window.
using WindowHandle = std::uint32_t;

/// The top-level window whose title is exactly `strTitle`, or 0 when there is
/// none. The title is the window's _NET_WM_NAME, or its WM_NAME when it has no
/// _NET_WM_NAME. A title that only begins with `strTitle` does not count. Under a
/// window manager the top-level window is the program's own client window, not
/// the manager's frame. With several matches the one highest in the stacking
/// order is returned.
WindowHandle FindWindowByTitle(const QString& strTitle);

/// Asks `hWnd` to close, as its own close box would: a WM_DELETE_WINDOW client
/// message. Returns false when the request could not be delivered (no display,
/// no such window); true says only that the request was delivered, not that the
/// program obeyed it.
bool PostCloseRequest(WindowHandle hWnd);

/// Whether `hWnd` still names a window on the display.
bool IsWindow(WindowHandle hWnd);

} // namespace patchwell
