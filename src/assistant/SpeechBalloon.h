#pragma once

#include "assistant/AssistantWindow.h"
#include "assistant/BalloonGeometry.h"

#include <QFont>
#include <QWidget>

namespace patchwell::assistant {

/// The speech balloon: a shaped window beside the character that shows what it
/// says, a word at a time. It is sized once for the whole text, so it does not
/// grow while the words appear; a text too long for its tallest size scrolls so
/// that the newest words stay in view.
class SpeechBalloon : public QWidget {
    Q_OBJECT
public:
    SpeechBalloon();

    /// Starts a new text with nothing of it shown yet.
    void setText(const QString& text);
    /// Shows the first `characters` characters of the text.
    void reveal(int characters);
    /// Places the balloon beside the character's art (`character`) and mouth,
    /// both screen pixels, on the screen that holds the mouth, leaving the
    /// `keepClear` areas free where it can (see placeBalloon).
    void placeBeside(const QRect& character, QPoint mouth, const QList<QRect>& keepClear = {});

    QString text() const { return text_; }
    QString revealedText() const { return text_.left(revealed_); }
    const BalloonShape& shape() const { return shape_; }
    /// The window's outline in its device pixels, and their ratio to logical ones.
    const QRegion& shapeRegion() const { return shapeRegion_; }
    double shapeRatio() const { return shapeRatio_; }
    /// The box's size for this text: wrapped to the widest line allowed, as
    /// tall as its lines up to a limit, plus the padding.
    QSize bodySizeFor(const QString& text) const;

    static constexpr int kTextWidth = 250; // the widest line
    static constexpr int kMaxLines = 8;
    static constexpr int kPaddingX = 11;
    static constexpr int kPaddingY = 8;

signals:
    /// The user pressed a mouse button on the balloon.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QFont font_;
    QString text_;
    int revealed_ = 0;
    BalloonShape shape_;
    QRegion shapeRegion_;
    double shapeRatio_ = 1;
    PlaceKeeper keeper_;
};

} // namespace patchwell::assistant
