#include "assistant/AssistantPlacement.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <limits>

using namespace patchwell;

namespace {

struct PixelCase {
    double twips;
    int offset;
    int expected;
};

TEST(AssistantPixel, RoundsHalvesToTheEvenNeighbour)
{
    const PixelCase cases[] = {
        {37.5, 0, 2},                       // 2.5
        {52.5, 0, 4},                       // 3.5
        {22.5, 0, 2},                       // 1.5
        {7.5, 0, 0},                        // 0.5
        {-37.5, 0, -2},                     // -2.5
        {-52.5, 0, -4},                     // -3.5
        {-7.5, 0, 0},                       // -0.5
        {7.6, 0, 1},                        // just above a half
        {7.4, 0, 0},                        // just below
        {-7.6, 0, -1},    {37.5, -33, -30}, // 2.5 - 33 = -30.5
        {52.5, -78, -74},                   // 3.5 - 78 = -74.5
        {4215, -78, 203},                   // whole pixels stay as they are
        {4216, 352, 633},                   // 281.07 + 352
        {0, 0, 0},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(AssistantPixel(c.twips, c.offset), c.expected) << c.twips << " twips, offset " << c.offset;
}

TEST(AssistantPixel, ClampsToTheRangeOfInt)
{
    EXPECT_EQ(AssistantPixel(1e15, 0), std::numeric_limits<int>::max());
    EXPECT_EQ(AssistantPixel(-1e15, 0), std::numeric_limits<int>::min());
}

TEST(AssistantPixel, LeftAndTopOfTheSpokenStep)
{
    // A window 281 pixels from the left and 246 from the top.
    EXPECT_EQ(AssistantLeft(4215), 281 + 352);
    EXPECT_EQ(AssistantTop(3690), 246 + 142);
    // The greeting's place, 78 left of and 33 above the corner.
    EXPECT_EQ(AssistantLeft(4215, 0), 203);
    EXPECT_EQ(AssistantTop(3690, 0), 213);
    // Another offset, with window edges that fall on half a pixel.
    EXPECT_EQ(AssistantLeft(4222.5, 230), 434); // 281.5 + 152 = 433.5
    EXPECT_EQ(AssistantLeft(4237.5, 230), 434); // 282.5 + 152 = 434.5
}

} // namespace

namespace {

TEST(AssistantWindowCorner, CountsAFrameAtLeastAsHighAsTheClassicOne)
{
    // Offscreen a window's frame is a thin line: its corner counts 22 pixels
    // above the client area. (Under openbox, see AssistantOnScreenTest.)
    QWidget window;
    window.setGeometry(100, 120, 462, 276);
    window.show();
    ASSERT_LT(window.geometry().top() - window.frameGeometry().top(), kLaidOutFrameTop);
    EXPECT_EQ(AssistantWindowCorner(window), QPoint(window.frameGeometry().left(), 120 - kLaidOutFrameTop));
}

} // namespace
