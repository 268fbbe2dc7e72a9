/*
 * Adds the EWMH skip-taskbar and skip-pager states to a window's _NET_WM_STATE property over Qt's
 * own X connection. It reads the current atom list, appends only the atoms not yet in it, writes
 * the whole list back in replace mode, and flushes so the request reaches the server without
 * waiting for Qt's next flush.
 */
#include "platform/TaskBar.h"

#include "platform/X11Atom.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace patchwell {

void KeepOffTaskBar(QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = InternAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 InternAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE)
        return;

    // Keep what is there (Qt adds its own states to ours when it maps the window).
    std::vector<xcb_atom_t> states;
    // Asks for up to 64 atoms; the length is counted in 32-bit units, and each atom is one unit.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 64);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        // Only a 32-bit ATOM list is taken; an absent property or one of another type leaves
        // `states` empty, so the write sets only the wanted atoms.
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The value length is in bytes: 8 bytes divided by 4 gives 2 atoms.
            states.assign(values, values + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
        }
        std::free(reply);
    }
    // Skipping atoms already present keeps the list from growing when this is called before every
    // showing; an atom the server could not intern is left out.
    for (xcb_atom_t a : wanted)
        if (a != XCB_ATOM_NONE && std::find(states.begin(), states.end(), a) == states.end())
            states.push_back(a);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, quint32(states.size()),
                        states.data());
    xcb_flush(connection);
}

} // namespace patchwell
