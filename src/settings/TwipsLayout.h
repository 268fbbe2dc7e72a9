#pragma once

#include <QFont>
#include <QRect>

/// Geometry and fonts of the settings windows. Their controls are placed in
/// twips, 15 to the pixel on the 96-dpi screen they were laid out for, in the
/// face that fills the boxes the way the layout expects; the main window uses
/// the same units and face.
namespace patchwell::twips {

/// Twips to pixels.
constexpr int Pixels(int twips)
{
    return twips / 15;
}

/// A rectangle given in twips, in pixels.
constexpr QRect Rect(int left, int top, int width, int height)
{
    return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

/// The interface font, standing in for MS Sans Serif 8.25 pt: Liberation Sans
/// (the metrics of Arial) at 11 pixels, the size of 8.25 points at 96 dpi.
QFont FormFont();

/// FormFont() in bold (weight 700).
QFont FormBoldFont();

} // namespace patchwell::twips
