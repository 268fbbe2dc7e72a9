// SetNotTopmost on real widgets.
#include "platform/Registry.h"

#include <QEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

/// Counts the times a widget is hidden.
class HideCounter : public QObject {
public:
    // Number of Hide events the watched widget has received.
    int hides = 0;

protected:
    // Passes every event on unchanged, so the window behaves as if no filter were installed.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        return QObject::eventFilter(watched, event);
    }
};

// Changing the window flags of a shown Qt widget normally hides it. The visibility and geometry
// checks show that SetNotTopmost keeps the window shown where it was.
TEST(SetNotTopmost, TakesAShownWindowOutOfTheTopBandWhereItIs)
{
    QWidget window(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    window.setGeometry(140, 90, 462, 276);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.geometry();

    SetNotTopmost(&window);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);

    QWidget child(&window);
    // setWindowFlag hides the shown window here, and SetNotTopmost given the child must clear the
    // flag without showing it again.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    SetNotTopmost(&child);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "a widget stands for its window";
    EXPECT_FALSE(window.isVisible()) << "a hidden window stays hidden";
}

TEST(SetNotTopmost, LeavesAWindowThatIsNotOnTopAlone)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Re-setting the flags would hide the window. A zero hide count shows that SetNotTopmost left
    // an ordinary window untouched, and a null widget is accepted without effect.
    HideCounter counter;
    window.installEventFilter(&counter);
    const Qt::WindowFlags flags = window.windowFlags();

    SetNotTopmost(&window);
    SetNotTopmost(nullptr);
    EXPECT_EQ(window.windowFlags(), flags);
    EXPECT_EQ(counter.hides, 0);
}

} // namespace
