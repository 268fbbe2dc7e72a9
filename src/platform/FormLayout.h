#pragma once

#include <QFont>
#include <QRect>

class QWidget;

/// The program's forms: geometry is given in twips, 15 to the pixel on the
/// 96-dpi screen the forms were laid out for; fonts in the face that fills the
/// boxes the way the forms expect.
namespace patchwell {

/// Twips to pixels, to the nearest pixel (halves away from zero).
constexpr int TwipsToPixels(int twips)
{
    return (twips + (twips >= 0 ? 7 : -7)) / 15;
}

/// A rectangle given in twips, in pixels.
constexpr QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

/// The forms' interface font: Liberation Sans (the metrics of Arial) at 11 pixels,
/// the size of an 8.25-point face on a 96-dpi screen.
QFont FormFont();

/// FormFont() in bold (weight 700).
QFont FormBoldFont();

/// Places `widget` at a twips rectangle of its parent, with its object name.
void PlaceControl(QWidget* widget, const char* name, const QRect& rect);

} // namespace patchwell
