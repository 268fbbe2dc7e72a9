// The X11 window functions against real windows on an Xvfb server: the product
// stand-in's Qt windows, and raw windows made here where a test needs
// properties that Qt would not set.
#include "platform/X11Windows.h"
#include "common/ProductStandin.h"
#include "platform/X11Atom.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace patchwell;

namespace {

const QString kTitle = QStringLiteral("The Brennick Payroll Series");

/// Windows made directly on the display, with exactly the properties a test
/// gives them. They vanish with the connection at the end of the test.
class RawWindows {
public:
    RawWindows()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        EXPECT_EQ(xcb_connection_has_error(connection_), 0);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~RawWindows() { xcb_disconnect(connection_); }

    xcb_window_t root() const { return root_; }

    xcb_window_t create(xcb_window_t parent)
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, parent, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection_, window);
        return window;
    }

    void set(xcb_window_t window, const char* property, const char* type, const std::string& bytes)
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), atom(type), 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }

    /// Waits until the server has carried out every request sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

private:
    xcb_atom_t atom(const char* name) { return InternAtom(connection_, name); }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

TEST(X11Windows, FindsOnlyTheWindowWhoseWholeTitleIsTheCaption)
{
    ProductStandin longer({"--title", kTitle + " - Brennick Ltd.dat"});
    ProductStandin prefix({"--title", "The Brennick Payroll"});
    ProductStandin otherCase({"--title", "the brennick payroll series"});
    ProductStandin padded({"--title", kTitle + " "});
    EXPECT_EQ(FindWindowByTitle(kTitle), 0u) << "only near misses are on the screen";

    ProductStandin product;
    ASSERT_NE(product.window(), 0u);
    EXPECT_EQ(FindWindowByTitle(kTitle), product.window());
    EXPECT_EQ(FindWindowByTitle(kTitle + " - Brennick Ltd.dat"), longer.window());
}

TEST(X11Windows, TakesTheTitleFromNetWmNameElseFromWmName)
{
    RawWindows raw;
    const xcb_window_t oldStyle = raw.create(raw.root());
    raw.set(oldStyle, "WM_NAME", "STRING", "Caf\xE9 Payroll"); // Latin-1
    const xcb_window_t renamed = raw.create(raw.root());
    raw.set(renamed, "WM_NAME", "STRING", kTitle.toStdString());
    raw.set(renamed, "_NET_WM_NAME", "UTF8_STRING", "Another program");
    raw.sync();

    EXPECT_EQ(FindWindowByTitle(QStringLiteral("Caf\u00E9 Payroll")), oldStyle);
    EXPECT_EQ(FindWindowByTitle(kTitle), 0u) << "_NET_WM_NAME names the window when it has one";
    EXPECT_EQ(FindWindowByTitle(QStringLiteral("Another program")), renamed);
}

TEST(X11Windows, FindsTheProgramsWindowInsideAWindowManagersFrame)
{
    // What a reparenting window manager builds: a frame on the root, holding the
    // program's window, which the manager marks with WM_STATE.
    RawWindows raw;
    const xcb_window_t frame = raw.create(raw.root());
    raw.set(frame, "_NET_WM_NAME", "UTF8_STRING", "decoration");
    const xcb_window_t border = raw.create(frame);
    const xcb_window_t client = raw.create(border);
    raw.set(client, "WM_STATE", "WM_STATE", std::string(8, '\0'));
    raw.set(client, "_NET_WM_NAME", "UTF8_STRING", kTitle.toStdString());
    raw.sync();

    EXPECT_EQ(FindWindowByTitle(kTitle), client);
}

TEST(X11Windows, AWindowThatAcceptsTheCloseRequestGoes)
{
    ProductStandin product;
    ASSERT_TRUE(IsWindow(product.window()));
    EXPECT_TRUE(PostCloseRequest(product.window()));
    EXPECT_TRUE(product.waitForExit()) << "the stand-in did not close on request";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !IsWindow(product.window()); }, 5000));
}

TEST(X11Windows, AWindowThatRefusesTheCloseRequestStays)
{
    ProductStandin product({"--ignore-close"});
    EXPECT_TRUE(PostCloseRequest(product.window()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return product.errorOutput().contains("close request refused"); }, 5000));
    EXPECT_TRUE(product.running());
    EXPECT_TRUE(IsWindow(product.window()));
    EXPECT_EQ(FindWindowByTitle(kTitle), product.window());
}

TEST(X11Windows, AWindowThatIsGoneCannotBeAskedToClose)
{
    ProductStandin product;
    const WindowHandle window = product.window();
    product.endByHand();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !IsWindow(window); }, 5000));
    EXPECT_FALSE(PostCloseRequest(window));
    EXPECT_FALSE(PostCloseRequest(0));
    EXPECT_FALSE(IsWindow(0));
}

} // namespace
