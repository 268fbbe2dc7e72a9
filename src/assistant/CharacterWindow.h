#pragma once

#include "assistant/AssistantWindow.h"

#include <QImage>
#include <QWidget>

namespace patchwell::assistant {

/// The character's own window: frameless, above other windows, never taking the
/// focus or a task-bar entry, and shaped to the character's outline so that it
/// looks right without a compositor.
class CharacterWindow : public QWidget {
    Q_OBJECT
public:
    CharacterWindow();

    /// Shows `solid` (see solidFrame; drawn at its device pixel ratio, so the
    /// window takes the image's size in logical pixels) and shapes the window to
    /// `shape`, in the image's own pixels. An empty shape leaves nothing to
    /// show, so the window is then hidden.
    void setFrame(const QImage& solid, const QRegion& shape);
    /// Whether the character is meant to be on screen; while it is, the window
    /// shows whenever its frame has anything in it.
    void setOnScreen(bool onScreen);
    /// Moves the window's top-left corner to `topLeft`, screen pixels, and keeps it there.
    void place(QPoint topLeft) { keeper_.place(this, topLeft); }

    /// The frame shown, at the screen's device pixel ratio.
    const QImage& frame() const { return frame_; }
    /// The window's shape in its device pixels.
    const QRegion& shape() const { return shape_; }

signals:
    /// The user pressed a mouse button on the character.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showOrHide();

    QImage frame_;
    QRegion shape_;
    PlaceKeeper keeper_;
    bool onScreen_ = false;
    bool empty_ = true;
};

} // namespace patchwell::assistant
