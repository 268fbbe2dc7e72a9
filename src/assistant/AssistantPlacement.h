#pragma once

/// Where the wizard places the assistant beside its main window. Window edges
/// are in twips (15 to the pixel); the assistant's position is in screen pixels.
namespace patchwell {

/// The usual offset of a spoken step: 430 − 78 = 352 pixels right of and
/// 175 − 33 = 142 pixels below the window's top-left corner.
inline constexpr int kAssistantDx = 430;
inline constexpr int kAssistantDy = 175;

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
