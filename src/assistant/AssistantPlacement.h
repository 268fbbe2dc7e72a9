#pragma once

#include <QPoint>

class QWidget;

/// Where the wizard places the assistant beside its main window. Window edges
/// are in twips (15 to the pixel); the assistant's position is in screen pixels.
namespace patchwell {

/// The usual offset of a spoken step: 430 − 78 = 352 pixels right of and
/// 175 − 33 = 142 pixels below the window's top-left corner.
inline constexpr int kAssistantDx = 430;
inline constexpr int kAssistantDy = 175;

/// The height above a window's client area that the placement offsets were
/// laid out for: a classic dialog frame on a 96-dpi screen, a 19-pixel caption
/// over a 3-pixel border. With it the usual place leaves the button row free:
/// the character's foot ends where the buttons begin.
inline constexpr int kLaidOutFrameTop = 22;

/// The window's top-left corner as the placement offsets read it, in logical
/// pixels: the corner of the frame that the window manager draws, except that
/// a frame less than kLaidOutFrameTop high above the client area counts as that
/// high (window managers with a thin title bar, or one that does not scale with
/// the screen), so that the character never stands on the buttons.
QPoint AssistantWindowCorner(const QWidget& window);

/// `edgeTwips / 15 + offset`, rounded to the nearest whole pixel with a half
/// going to the even neighbour (2.5 → 2, 3.5 → 4, −2.5 → −2). Results beyond
/// the range of int are clamped to it.
int AssistantPixel(double edgeTwips, int offset);

/// The assistant's left edge for a window whose left edge is `windowLeftTwips`:
/// AssistantPixel(windowLeftTwips, dx − 78).
int AssistantLeft(double windowLeftTwips, int dx = kAssistantDx);

/// The assistant's top edge for a window whose top edge is `windowTopTwips`:
/// AssistantPixel(windowTopTwips, dy − 33).
int AssistantTop(double windowTopTwips, int dy = kAssistantDy);

} // namespace patchwell
