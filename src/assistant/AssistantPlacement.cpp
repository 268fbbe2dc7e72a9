/*
 * Converts window edges in twips to the assistant's pixel position: divide by 15, add an offset,
 * round half to even. It also reads a window's corner for those offsets.
 */
#include "assistant/AssistantPlacement.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace patchwell {

int AssistantPixel(double edgeTwips, int offset)
{
    const double value = edgeTwips / 15.0 + offset;
    if (std::isnan(value))
        return 0;
    double whole = std::floor(value);
    const double fraction = value - whole;
    // Half goes to even: 37.5 has whole 37, which is odd, so it becomes 38, while 36.5 stays 36.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0))
        whole += 1;
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(whole);
}

QPoint AssistantWindowCorner(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // With a client top of 110 under a 10-pixel frame (frame top 100), the corner's top counts as
    // 88, which is 110 − 22.
    return QPoint(frame.left(), std::min(frame.top(), client.top() - kLaidOutFrameTop));
}

int AssistantLeft(double windowLeftTwips, int dx)
{
    return AssistantPixel(windowLeftTwips, dx - 78);
}

int AssistantTop(double windowTopTwips, int dy)
{
    return AssistantPixel(windowTopTwips, dy - 33);
}

} // namespace patchwell
