#pragma once

#include <QFrame>
#include <QString>

namespace patchwell {

/// A frame drawn as the forms' frames are: an etched line all round, with the
/// caption set into the top line a few pixels from the frame's top, so that
/// the controls that the forms place inside keep clear of the border. (The
/// style's own group box puts its border under the caption, where the forms
/// have their first row of controls.) Its caption is plain text, in the
/// frame's font; setting it measures nothing, so that building a form loads
/// no font before the form is first drawn.
class CaptionFrame : public QFrame {
    Q_OBJECT
public:
    explicit CaptionFrame(const QString& caption = {}, QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& caption);

    /// The outer edge of the etched border, in the frame's coordinates; its top
    /// line runs through the middle of the caption.
    QRect border() const;
    /// The strip of the top line that the caption takes, its text and the room
    /// kept on either side; empty without a caption.
    QRect captionBox() const;
    /// The area inside the border's two lines, where the controls lie.
    QRect inside() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

} // namespace patchwell
