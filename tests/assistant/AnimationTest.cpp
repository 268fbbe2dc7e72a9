/*
 * Checks how valueAt interpolates a channel's keys and how Animation::apply lays a track's
 * channels onto a Pose, adding rotation, blending scale by weight and switching visibility only at
 * show keys.
 */
#include "assistant/Animation.h"

#include <gtest/gtest.h>

using namespace patchwell::assistant;

namespace {

TEST(Animation, KeysInterpolateAlongTheirCurve)
{
    // Each key's easing shapes the span up to the next key: at 225 the InOut key gives u = 0.25,
    // smoothstep 0.0625 · 2.5 = 0.15625, so 20 − 3.125 = 16.875.
    const std::vector<Key> keys{{100, 10, Ease::Linear},
                                {200, 20, Ease::InOut},
                                {300, 0, Ease::Step},
                                {400, 5, Ease::Linear}};
    struct Case {
        double t;
        double expected;
    };
    const Case cases[] = {
        {0, 10},                                                    // before the first key: its value
        {150, 15},                                                  // linear half-way
        {200, 20}, {225, 20 - 20 * (0.25 * 0.25 * (3 - 2 * 0.25))}, // smoothstep
        {250, 10},                                                  // smoothstep is symmetric
        {399, 0},                                                   // a step holds until the next key
        {400, 5},  {900, 5},                                        // after the last key: its value
    };
    for (const Case& c : cases)
        EXPECT_NEAR(valueAt(keys, c.t, -1), c.expected, 1e-9) << "t=" << c.t;
    // With no keys at all, the third argument comes back unchanged.
    EXPECT_EQ(valueAt({}, 50, 7), 7);
}

TEST(Animation, ApplyAddsMovesBlendsScalesAndSwitchesShowAtKeys)
{
    Animation a;
    a.duration = 1000;
    Track track;
    // Rotation adds to what the pose holds: at 250 the linear span gives 22.5, which lands on the
    // 10 already set.
    track.channels[int(Channel::Rotate)] = {{0, 0, Ease::Linear}, {1000, 90}};
    track.channels[int(Channel::Scale)] = {{0, 2}};
    // Show keys are steps: the part hides from 500 and shows again from 800.
    track.channels[int(Channel::Show)] = {{500, 0}, {800, 1}};
    a.tracks.emplace_back(1, track);

    Pose pose(2);
    pose[1].rotate = 10;
    a.apply(250, 1, pose);
    EXPECT_DOUBLE_EQ(pose[1].rotate, 10 + 22.5);
    EXPECT_DOUBLE_EQ(pose[1].scaleX, 2);
    EXPECT_EQ(pose[1].show, -1) << "before its first show key a part keeps its state";
    EXPECT_EQ(pose[0], PartPose{}) << "parts without a track are untouched";

    Pose later(2);
    a.apply(600, 1, later);
    EXPECT_EQ(later[1].show, 0);
    a.apply(800, 1, later);
    EXPECT_EQ(later[1].show, 1);

    Pose half(2);
    // At weight 0.5, rotation adds half of 90, and scaleY lands half-way from 1 to 2, at 1.5.
    a.apply(1000, 0.5, half);
    EXPECT_DOUBLE_EQ(half[1].rotate, 45);
    EXPECT_DOUBLE_EQ(half[1].scaleY, 1.5);
    EXPECT_EQ(half[1].show, -1) << "a layer at half weight or less does not decide visibility";
}

} // namespace
