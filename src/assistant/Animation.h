#pragma once

#include <QString>

#include <array>
#include <utility>
#include <vector>

/// Cut-out animation: a character is a set of parts (pieces of art), each of
/// which can be turned, moved, scaled and shown or hidden over time. An
/// animation holds keyframes for some channels of some parts; everything else
/// keeps its resting pose.
namespace patchwell::assistant {

enum class Channel { Rotate, X, Y, Scale, ScaleX, ScaleY, Show };
inline constexpr int kChannelCount = 7;

/// How a value travels from one key to the next.
enum class Ease { InOut, Linear, In, Out, Step };

struct Key {
    double t = 0; // milliseconds from the animation's start
    double value = 0;
    Ease ease = Ease::InOut; // the curve from this key to the next
};

/// One part's keyframes, per channel (empty = the channel keeps its rest value).
struct Track {
    std::array<std::vector<Key>, kChannelCount> channels;
};

/// A part's pose relative to how its art is drawn.
struct PartPose {
    double rotate = 0; // degrees, clockwise, about the part's pivot
    double x = 0;      // pixels
    double y = 0;
    double scaleX = 1; // about the part's pivot
    double scaleY = 1;
    int show = -1; // -1: the part's default; 0 hidden; 1 shown

    bool operator==(const PartPose&) const = default;
};

/// One PartPose per part of a character; index 0 is the whole character.
using Pose = std::vector<PartPose>;

struct Animation {
    QString name;
    double duration = 0;
    double loopStart = -1; // a section that repeats while nothing else waits
    double loopEnd = -1;
    double poster = 0;                         // the moment that shows the animation best
    std::vector<std::pair<int, Track>> tracks; // part index and its keyframes

    bool loops() const { return loopStart >= 0 && loopEnd > loopStart; }

    /// Adds this animation at `t` milliseconds to `pose`. `weight` (0 to 1)
    /// blends it in: turns and moves are scaled by it, scales move towards 1,
    /// and show keys (which switch at their time) count only above one half; a
    /// later layer wins on Show.
    void apply(double t, double weight, Pose& pose) const;
};

/// The value of a channel's keys at `t` (the first key's value before it, the
/// last key's after it), or `rest` when there are no keys.
double valueAt(const std::vector<Key>& keys, double t, double rest);

/// The eased fraction for a linear fraction `u` in 0..1.
double ease(Ease curve, double u);

} // namespace patchwell::assistant
