/*
 * Computes animation values from keyframes and adds them onto a pose. ease shapes the progress
 * between two keys, valueAt finds the pair of keys around a time and blends between them, and
 * Animation::apply runs valueAt for each channel of each track and layers the results onto the
 * pose, scaled by weight.
 */
#include "assistant/Animation.h"

#include <algorithm>

namespace patchwell::assistant {

double ease(Ease curve, double u)
{
    u = std::clamp(u, 0.0, 1.0);
    switch (curve) {
    case Ease::Linear:
        return u;
    case Ease::In:
        return u * u;
    case Ease::Out:
        return 1 - (1 - u) * (1 - u);
    case Ease::Step:
        // A Step curve holds the first key's value until the fraction reaches 1.
        return u < 1 ? 0 : 1;
    case Ease::InOut:
        break;
    }
    // InOut, and any value not listed above, uses smoothstep. For example, u = 0.25 gives 0.0625 ×
    // 2.5 = 0.15625.
    return u * u * (3 - 2 * u);
}

double valueAt(const std::vector<Key>& keys, double t, double rest)
{
    if (keys.empty())
        return rest;
    if (t <= keys.front().t)
        return keys.front().value;
    if (t >= keys.back().t)
        return keys.back().value;
    // The keys must be sorted by time. Because t lies strictly between the first and last keys,
    // `next` can never be the first key or the end.
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), t, [](double time, const Key& k) { return time < k.t; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    if (b.t <= a.t)
        return b.value;
    // For example, a key at 0 with value 10 and a key at 100 with value 20 give 15 at t = 50 on a
    // Linear curve.
    return a.value + (b.value - a.value) * ease(a.ease, (t - a.t) / (b.t - a.t));
}

void Animation::apply(double t, double weight, Pose& pose) const
{
    for (const auto& [part, track] : tracks) {
        // Tracks whose part index falls outside the pose are skipped.
        if (part < 0 || part >= int(pose.size()))
            continue;
        PartPose& p = pose[std::size_t(part)];
        const auto& ch = track.channels;
        const auto channel = [&](Channel c) -> const std::vector<Key>& { return ch[std::size_t(c)]; };

        p.rotate += weight * valueAt(channel(Channel::Rotate), t, 0);
        p.x += weight * valueAt(channel(Channel::X), t, 0);
        p.y += weight * valueAt(channel(Channel::Y), t, 0);
        const double s = valueAt(channel(Channel::Scale), t, 1);
        const double sx = valueAt(channel(Channel::ScaleX), t, 1);
        const double sy = valueAt(channel(Channel::ScaleY), t, 1);
        // For example, s = 2 and sx = 1 at weight 0.5 multiply scaleX by 1.5.
        p.scaleX *= 1 + weight * (s * sx - 1);
        p.scaleY *= 1 + weight * (s * sy - 1);
        if (weight > 0.5) {
            // Shown or hidden from a key on; before the first key the part keeps its state.
            const std::vector<Key>& show = channel(Channel::Show);
            const auto after =
                std::upper_bound(show.begin(), show.end(), t, [](double time, const Key& k) { return time < k.t; });
            if (after != show.begin())
                p.show = (after - 1)->value >= 0.5 ? 1 : 0;
        }
    }
}

} // namespace patchwell::assistant
