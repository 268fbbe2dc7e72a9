#pragma once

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

    /// Shows `solid` (see solidFrame) and shapes the window to `shape`. An empty
    /// shape leaves nothing to show, so the window is then hidden.
    void setFrame(const QImage& solid, const QRegion& shape);
    /// Whether the character is meant to be on screen; while it is, the window
    /// shows whenever its frame has anything in it.
    void setOnScreen(bool onScreen);

    const QImage& frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showOrHide();

    QImage frame_;
    bool onScreen_ = false;
    bool empty_ = true;
};

} // namespace patchwell::assistant
