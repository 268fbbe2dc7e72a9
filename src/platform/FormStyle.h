#pragma once

#include <QProxyStyle>

namespace patchwell {

/// The program's look: the platform's own style, with a focus ring that shows
/// clearly where the keyboard's focus is, and so which button Enter presses.
/// The style alone draws a focused button like the default one, and the focus
/// of a check box only after the user has used Tab; here a focused button
/// carries a ring in the highlight colour inside its edge, and a focused check
/// box a line in that colour around its caption, whether the focus came from
/// the keyboard, a click or the program.
class FormStyle : public QProxyStyle {
    Q_OBJECT
public:
    FormStyle();

    /// The ring's width inside a button, in logical pixels.
    static constexpr int kRingWidth = 2;
    /// How far inside the button's edge the ring lies.
    static constexpr int kRingInset = 3;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace patchwell
