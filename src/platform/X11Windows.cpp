/*
 * Finds, closes and probes other programs' top-level X windows, opening a fresh libxcb connection
 * on each call. Display owns that connection and Ewmh the EWMH atoms interned on it. Both live in
 * the calling function, so the Ewmh is wiped before the Display disconnects. FindWindowByTitle
 * walks each screen's root children from the top of the stacking order down and maps each one to
 * its client window with clientWindowOf. It then compares the title it reads through netWmName, or
 * wmName as a fallback. PostCloseRequest and IsWindow need only the Display.
 */
#include "platform/X11Windows.h"

#include "platform/X11Atom.h"

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace patchwell {
namespace {

// libxcb allocates its replies and errors with malloc, so they are released with free().
struct FreeWithStdFree {
    void operator()(void* memory) const { std::free(memory); }
};

/// A reply or error from libxcb, which the caller owns and frees with free().
template <typename T> using XcbPointer = std::unique_ptr<T, FreeWithStdFree>;

/// One connection to the X display named by $DISPLAY, closed when it goes out
/// of scope. When there is no display, ok() is false and a warning has said why.
class Display {
public:
    /// `action` completes the warning "... cannot <action>".
    explicit Display(const char* action)
    {
        // qgetenv returns an empty array for an unset variable, so an unset DISPLAY and an empty
        // one both stop here with no connection.
        const QByteArray name = qgetenv("DISPLAY");
        if (name.isEmpty()) {
            qWarning("X11 windows: DISPLAY is not set (no X server, e.g. Wayland without XWayland), so Patchwell "
                     "cannot %s",
                     action);
            return;
        }
        // xcb_connect returns a connection object even on failure, in an error state; that object
        // must still be disconnected, as done below.
        connection_ = xcb_connect(name.constData(), nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            qWarning("X11 windows: cannot connect to the X display \"%s\", so Patchwell cannot %s", name.constData(),
                     action);
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
    }

    ~Display()
    {
        if (connection_ != nullptr)
            xcb_disconnect(connection_);
    }

    // A copy would disconnect the same connection twice.
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool ok() const { return connection_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }

    // Each call is a separate round trip to the server.
    xcb_atom_t atom(const char* name) const { return InternAtom(connection_, name); }

    std::vector<xcb_window_t> roots() const
    {
        std::vector<xcb_window_t> result;
        // There is one root per screen; `rem` counts the screens still to visit.
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem > 0;
             xcb_screen_next(&it))
            result.push_back(it.data->root);
        return result;
    }

private:
    xcb_connection_t* connection_ = nullptr;
};

/// The EWMH atoms of one connection.
class Ewmh {
public:
    explicit Ewmh(xcb_connection_t* connection)
    {
        // The intern requests are sent together, and the replies call then waits for all of them.
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &ewmh_);
        ok_ = xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr) != 0;
    }
    ~Ewmh()
    {
        // Only atoms that were fully initialised are wiped.
        if (ok_)
            xcb_ewmh_connection_wipe(&ewmh_);
    }
    Ewmh(const Ewmh&) = delete;
    Ewmh& operator=(const Ewmh&) = delete;

    bool ok() const { return ok_; }
    xcb_ewmh_connection_t* get() { return &ewmh_; }

private:
    xcb_ewmh_connection_t ewmh_{};
    bool ok_ = false;
};

/// Children of `window`, bottom of the stacking order first.
std::vector<xcb_window_t> childrenOf(xcb_connection_t* connection, xcb_window_t window)
{
    // A window that vanished after it was listed gives no reply and counts as having no children.
    const XcbPointer<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

bool hasProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

/// The program's own window behind a child of the root: the child itself when the
/// window manager marks it as a client (WM_STATE) or when no window manager runs;
/// otherwise the first window below it, breadth first, that carries WM_STATE (a
/// reparenting manager's frame holds the client window inside).
xcb_window_t clientWindowOf(xcb_connection_t* connection, xcb_window_t topLevel, xcb_atom_t wmState)
{
    // Without the WM_STATE atom no client can be recognised, so the top-level window itself is
    // used.
    if (wmState == XCB_ATOM_NONE || hasProperty(connection, topLevel, wmState))
        return topLevel;
    // The search is breadth first through a queue. Where no descendant carries WM_STATE, the
    // top-level window is returned.
    std::deque<xcb_window_t> pending;
    for (xcb_window_t child : childrenOf(connection, topLevel))
        pending.push_back(child);
    while (!pending.empty()) {
        const xcb_window_t window = pending.front();
        pending.pop_front();
        if (hasProperty(connection, window, wmState))
            return window;
        for (xcb_window_t child : childrenOf(connection, window))
            pending.push_back(child);
    }
    return topLevel;
}

std::optional<QString> netWmName(Ewmh& ewmh, xcb_window_t window)
{
    xcb_ewmh_get_utf8_strings_reply_t name{};
    // Returns 0 when the window has no _NET_WM_NAME, which leaves the caller to fall back to
    // WM_NAME.
    if (xcb_ewmh_get_wm_name_reply(ewmh.get(), xcb_ewmh_get_wm_name(ewmh.get(), window), &name, nullptr) == 0)
        return std::nullopt;
    // The strings are not terminated, so their byte length is passed explicitly.
    QString text = QString::fromUtf8(name.strings, static_cast<qsizetype>(name.strings_len));
    xcb_ewmh_get_utf8_strings_reply_wipe(&name);
    return text;
}

std::optional<QString> wmName(xcb_connection_t* connection, xcb_atom_t utf8String, xcb_window_t window)
{
    xcb_icccm_get_text_property_reply_t name{};
    if (xcb_icccm_get_text_property_reply(connection, xcb_icccm_get_wm_name(connection, window), &name, nullptr) == 0)
        return std::nullopt;
    const auto length = static_cast<qsizetype>(name.name_len);
    // STRING is Latin-1; COMPOUND_TEXT starts out as Latin-1 too.
    QString text =
        name.encoding == utf8String ? QString::fromUtf8(name.name, length) : QString::fromLatin1(name.name, length);
    // The wipe frees the reply that `name.name` points into, so the text must be built first.
    xcb_icccm_get_text_property_reply_wipe(&name);
    return text;
}

} // namespace

WindowHandle FindWindowByTitle(const QString& strTitle)
{
    // The action text goes into the warning, naming the title that was searched for.
    const QByteArray action = "find the window \"" + strTitle.toUtf8() + "\"";
    Display display(action.constData());
    if (!display.ok())
        return 0;
    xcb_connection_t* connection = display.connection();
    Ewmh ewmh(connection);
    // Interned once for the whole walk rather than once per window.
    const xcb_atom_t wmState = display.atom("WM_STATE");

    for (xcb_window_t root : display.roots()) {
        const std::vector<xcb_window_t> topLevels = childrenOf(connection, root);
        // Children come bottom first, so walking them in reverse tests the highest window first,
        // and the first match is the topmost one.
        for (auto it = topLevels.rbegin(); it != topLevels.rend(); ++it) {
            const xcb_window_t window = clientWindowOf(connection, *it, wmState);
            std::optional<QString> title;
            if (ewmh.ok())
                title = netWmName(ewmh, window);
            if (!title)
                title = wmName(connection, ewmh.ok() ? ewmh.get()->UTF8_STRING : xcb_atom_t{XCB_ATOM_NONE}, window);
            if (title && *title == strTitle)
                return window;
        }
    }
    return 0;
}

bool PostCloseRequest(WindowHandle hWnd)
{
    // A 0 handle is rejected before any connection is opened.
    if (hWnd == 0)
        return false;
    Display display("ask a window to close");
    if (!display.ok())
        return false;
    const xcb_atom_t wmProtocols = display.atom("WM_PROTOCOLS");
    const xcb_atom_t wmDeleteWindow = display.atom("WM_DELETE_WINDOW");
    if (wmProtocols == XCB_ATOM_NONE || wmDeleteWindow == XCB_ATOM_NONE)
        return false;

    // The 32-byte event that a window manager sends when the user clicks the close box.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the data five 32-bit values: the protocol atom, then the timestamp.
    event.format = 32;
    event.window = hWnd;
    event.type = wmProtocols;
    event.data.data32[0] = wmDeleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // xcb_send_event copies exactly 32 bytes, so the event must be that size.
    static_assert(sizeof(event) == 32);
    char bytes[32];
    std::memcpy(bytes, &event, sizeof bytes);

    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(display.connection(), 0, hWnd, XCB_EVENT_MASK_NO_EVENT, bytes);
    // The checked request waits for the server, so a window that no longer exists yields an error
    // and false.
    const XcbPointer<xcb_generic_error_t> error(xcb_request_check(display.connection(), cookie));
    return !error;
}

bool IsWindow(WindowHandle hWnd)
{
    if (hWnd == 0)
        return false;
    Display display("check whether a window still exists");
    if (!display.ok())
        return false;
    const XcbPointer<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        display.connection(), xcb_get_window_attributes(display.connection(), hWnd), nullptr));
    // Any reply means the server still knows the id, whether or not that window is top-level.
    return static_cast<bool>(reply);
}

} // namespace patchwell
