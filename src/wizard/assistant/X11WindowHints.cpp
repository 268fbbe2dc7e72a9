/*
 * Prepares the assistant's window so that it takes neither activation nor focus. On X11 it also
 * asks the window manager, through XCB, to keep that window off the task bar and pager by merging
 * the two skip states into its _NET_WM_STATE property. Built without XCB, that request does
 * nothing.
 */
#include "wizard/assistant/X11WindowHints.h"

#include <QGuiApplication>
#include <QWidget>

#if PATCHWELL_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace patchwell::assistant {

void prepareAssistantWindow(QWidget* window, const QString& objectName)
{
    window->setObjectName(objectName);
    window->setWindowTitle(QStringLiteral("Assistant"));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->setFocusPolicy(Qt::NoFocus);
}

#if PATCHWELL_HAVE_XCB

namespace {

// Interns the atom by name and creates it if absent, since only_if_exists is 0; a failed reply
// yields XCB_ATOM_NONE, and the reply is released with free.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

} // namespace

void keepOffTaskBar(QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"), atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // Without the state atom no property can be written; a skip atom that failed to intern is
    // simply left out below.
    if (state == XCB_ATOM_NONE)
        return;

    // Keep what is there (Qt adds its own states to ours when it maps the window).
    std::vector<xcb_atom_t> states;
    // Reads up to 64 32-bit values of the current state list; a reply of another format or type
    // leaves the list empty, so only the skip states get written.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 64);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The value length is in bytes, so dividing by the atom size gives the atom count.
            states.assign(values, values + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
        }
        std::free(reply);
    }
    // Adds each skip atom only once, so calling this before every showing never duplicates
    // entries.
    for (xcb_atom_t a : wanted)
        if (a != XCB_ATOM_NONE && std::find(states.begin(), states.end(), a) == states.end())
            states.push_back(a);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, quint32(states.size()), states.data());
    xcb_flush(connection);
}

#else

void keepOffTaskBar(QWidget*) {}

#endif

} // namespace patchwell::assistant
