/*
 * Tests balloon placement and the speech balloon widget against a 1024×768 screen and a 120×160
 * character whose mouth is at its centre. placeBalloon must pick a side in the order above, right,
 * left, below, avoid areas to keep clear, and keep the whole window on screen. SpeechBalloon sizes
 * its body from the text with a capped line count, reveals a prefix of the text, and is masked to
 * its shape after placeBeside.
 */
#include "assistant/SpeechBalloon.h"
#include "assistant/BalloonGeometry.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace patchwell::assistant;

namespace {

const QRect kScreen(0, 0, 1024, 768);
const QSize kBody(260, 100);

// Offset (60, 80) in mouthOf is the centre of this 120×160 rect.
QRect characterAt(int x, int y)
{
    return QRect(x, y, 120, 160);
}

QPoint mouthOf(const QRect& character)
{
    return character.topLeft() + QPoint(60, 80);
}

TEST(BalloonGeometry, GoesAboveElseRightLeftOrBelowAndStaysOnScreen)
{
    struct Case {
        const char* where;
        QRect character;
        BalloonSide side;
    };
    const Case cases[] = {
        {"middle of the screen", characterAt(500, 400), BalloonSide::Above},
        {"top left, partly off the screen", characterAt(-40, -30), BalloonSide::Right},
        {"top right", characterAt(900, 10), BalloonSide::Left},
        {"left edge, no room above", characterAt(0, 20), BalloonSide::Right},
        {"near the right edge, room above", characterAt(950, 400), BalloonSide::Above},
    };
    for (const Case& c : cases) {
        const BalloonShape shape = placeBalloon(kBody, c.character, mouthOf(c.character), kScreen);
        EXPECT_EQ(int(shape.side), int(c.side)) << c.where;
        // The body is in window coordinates and is moved to screen coordinates by the window's
        // top-left.
        const QRect body = shape.body.translated(shape.window.topLeft()).toRect();
        EXPECT_TRUE(kScreen.contains(body)) << c.where;
        EXPECT_TRUE(kScreen.contains(shape.window)) << c.where << ": the whole window, edge and all";
        EXPECT_EQ(body.size(), kBody) << c.where;
        // The tail starts on the box and its tip reaches the character's art.
        const QPointF tip = shape.tail.last() + shape.window.topLeft();
        // One pixel of slack around the character's rect allows for rounding of the tip.
        EXPECT_TRUE(QRectF(c.character).adjusted(-1, -1, 1, 1).contains(tip)) << c.where;
        EXPECT_FALSE(body.intersects(c.character)) << c.where << ": the box leaves the character free";
        EXPECT_TRUE(shape.outline().contains(shape.body.center()));
    }
}

TEST(BalloonGeometry, PassesOverASideThatWouldCoverAnAreaToKeepClear)
{
    const QRect character = characterAt(500, 400);
    // The heading spans y 330 to 370 and the character starts at 400, so a box placed above would
    // overlap it, as the next asserts confirm.
    const QRect heading(300, 330, 500, 40); // a window's heading, just above the character
    const BalloonShape free = placeBalloon(kBody, character, mouthOf(character), kScreen);
    ASSERT_EQ(int(free.side), int(BalloonSide::Above));
    ASSERT_TRUE(free.body.translated(free.window.topLeft()).toRect().intersects(heading));

    const BalloonShape shape = placeBalloon(kBody, character, mouthOf(character), kScreen, {heading});
    EXPECT_EQ(int(shape.side), int(BalloonSide::Right));
    EXPECT_FALSE(shape.body.translated(shape.window.topLeft()).toRect().intersects(heading));

    // Beside the character, the box slides up or down off an area rather than cover it.
    const QRect button(640, 510, 90, 25);
    const BalloonShape slid = placeBalloon(kBody, character, mouthOf(character), kScreen, {heading, button});
    EXPECT_EQ(int(slid.side), int(BalloonSide::Right));
    const QRect slidBody = slid.body.translated(slid.window.topLeft()).toRect();
    EXPECT_FALSE(slidBody.intersects(heading) || slidBody.intersects(button));
    EXPECT_TRUE(kScreen.contains(slid.window));

    // Where every side would cover it, the balloon goes where it would without it.
    const BalloonShape anyway = placeBalloon(kBody, character, mouthOf(character), kScreen, {kScreen});
    EXPECT_EQ(int(anyway.side), int(BalloonSide::Above));
}

TEST(BalloonGeometry, WithRoomNowhereItIsPushedOntoTheScreen)
{
    const QRect small(0, 0, 300, 200);
    // The 260×160 character nearly fills a 300×200 screen, leaving room on no side.
    const BalloonShape shape = placeBalloon(kBody, QRect(20, 20, 260, 160), QPoint(150, 100), small);
    EXPECT_TRUE(small.contains(shape.window));
}

TEST(SpeechBalloon, FitsTheLongestSpeechWithoutScrollingAndCapsLongerOnes)
{
    SpeechBalloon balloon;
    const QString longest =
        "I'm your Quorvane Update Wizard. I will check the Internet for any updates to Quorvane . . .  You must have a "
        "connection to the Internet configured and working to retrieve any updates properly. Click Next to go on, or "
        "Cancel to stop here.";
    // Guards that the sample really is the long case the next checks depend on.
    ASSERT_GE(longest.size(), 230);
    const QSize size = balloon.bodySizeFor(longest);
    const int lineHeight = QFontMetrics(balloon.font()).height();
    EXPECT_LE(size.width(), SpeechBalloon::kTextWidth + 2 * SpeechBalloon::kPaddingX);
    EXPECT_GE(size.width(), SpeechBalloon::kTextWidth * 3 / 4) << "long texts use the full width";
    // The number of lines is the body height less top and bottom padding, divided by the font's
    // line height.
    const int lines = (size.height() - 2 * SpeechBalloon::kPaddingY) / lineHeight;
    EXPECT_GE(lines, 3);
    EXPECT_LT(lines, SpeechBalloon::kMaxLines) << "the longest speech fits whole";

    const QSize huge = balloon.bodySizeFor(QString("word ").repeated(200));
    // Two extra pixels per line allow for line spacing while still proving the height is capped at
    // kMaxLines.
    EXPECT_LE(huge.height(), SpeechBalloon::kMaxLines * (lineHeight + 2) + 2 * SpeechBalloon::kPaddingY);

    const QSize shortText = balloon.bodySizeFor("Good Morning! . .");
    EXPECT_LT(shortText.width(), size.width() / 2) << "short texts get a small balloon";
    EXPECT_LT(shortText.height(), lineHeight * 2 + 2 * SpeechBalloon::kPaddingY);
}

TEST(SpeechBalloon, RevealsThePrefixAndIsShapedAfterPlacing)
{
    SpeechBalloon balloon;
    balloon.setText("Click Next to Continue . . .");
    // setText alone reveals nothing.
    EXPECT_EQ(balloon.revealedText(), "");
    balloon.reveal(10);
    // "Click Next" is exactly the first 10 characters; a count beyond the length reveals all of
    // the text.
    EXPECT_EQ(balloon.revealedText(), "Click Next");
    balloon.reveal(500);
    EXPECT_EQ(balloon.revealedText(), balloon.text());

    balloon.placeBeside(characterAt(500, 400), mouthOf(characterAt(500, 400)));
    EXPECT_EQ(balloon.geometry(), balloon.shape().window);
    EXPECT_EQ(balloon.shapeRatio(), 1.0);
    const QRegion mask = balloon.shapeRegion();
    EXPECT_TRUE(mask.contains(balloon.shape().body.center().toPoint()));
    // The bottom-left pixel of the window lies outside the rounded box, so the mask must leave it
    // out.
    EXPECT_FALSE(mask.contains(QPoint(0, balloon.height() - 1))) << "the corners outside the box are cut away";
}

} // namespace
