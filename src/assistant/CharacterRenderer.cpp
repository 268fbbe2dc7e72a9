/*
 * Turns a CharacterModel and a Pose into pixels. partTransform and partShown walk each part's
 * parent chain to get its placement and visibility. drawPose uses both to render every drawable
 * part's SVG in drawing order on any painter. renderPose sets that painter up for the window's
 * pixels, and solidFrame and frameRegion turn such a frame into an all-or-nothing image and the
 * window shape cut from it. artExtent reuses drawPose on a larger offscreen canvas to measure how
 * far the animations reach.
 */
#include "assistant/CharacterRenderer.h"

#include "assistant/CharacterModel.h"

#include <QBitmap>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace patchwell::assistant {

namespace {

// Moves the pivot to the origin, scales, rotates, then moves back and adds the pose's offset, so
// scale and rotation happen about the pivot.
QTransform localTransform(const CharacterPart& part, const PartPose& p)
{
    QTransform rotate;
    rotate.rotate(p.rotate);
    return QTransform::fromTranslate(-part.pivot.x(), -part.pivot.y()) * QTransform::fromScale(p.scaleX, p.scaleY)
           * rotate * QTransform::fromTranslate(part.pivot.x() + p.x, part.pivot.y() + p.y);
}

/// The drawn pixels' bounds of an image, or an empty rectangle.
QRect alphaBounds(const QImage& image)
{
    // Starts inverted, so an image with no drawn pixel keeps right at -1 and gives an empty
    // rectangle; the bounds found are inclusive.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QTransform partTransform(const CharacterModel& model, const Pose& pose, int index)
{
    QTransform t;
    // Composes the part's own transform first and each ancestor's after it: for part 3 on part 1
    // on the whole, t = L3 × L1 × L0.
    for (int i = index; i >= 0; i = model.parts[std::size_t(i)].parent)
        t = t * localTransform(model.parts[std::size_t(i)], pose[std::size_t(i)]);
    return t;
}

bool partShown(const CharacterModel& model, const Pose& pose, int index)
{
    for (int i = index; i >= 0; i = model.parts[std::size_t(i)].parent) {
        const int show = pose[std::size_t(i)].show;
        // A show of 0 hides, a negative show defers to the part's visible flag, and any hidden
        // ancestor hides the part too.
        if (show == 0 || (show < 0 && !model.parts[std::size_t(i)].visible))
            return false;
    }
    return true;
}

void drawPose(QPainter& painter, const CharacterModel& model, const Pose& pose)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform base = painter.transform();
    const QRectF bounds(QPointF(0, 0), QSizeF(model.size));
    // Starts at 1 because the whole character has no art; groups are skipped for the same reason.
    for (std::size_t i = 1; i < model.parts.size(); ++i) {
        if (!model.parts[i].art || !partShown(model, pose, int(i)))
            continue;
        const PartPose& p = pose[i];
        // A zero scale would flatten the part to nothing, so it is not drawn.
        if (p.scaleX == 0 || p.scaleY == 0)
            continue;
        painter.setTransform(partTransform(model, pose, int(i)) * base);
        // Every piece of art is drawn over the full art size, as the description requires.
        model.parts[i].art->render(&painter, bounds);
    }
    // Restored so the caller's painter is left as it was given.
    painter.setTransform(base);
}

QImage renderPose(const CharacterModel& model, const Pose& pose, double devicePixelRatio)
{
    // A non-finite ratio becomes 1, and any other is held to 0.25 through 8.
    const double ratio = std::isfinite(devicePixelRatio) ? std::clamp(devicePixelRatio, 0.25, 8.0) : 1.0;
    // A 128 × 128 window at ratio 1.5 gives a 192 × 192 image; with the ratio set on the image,
    // the painter still works in window pixels.
    const QSize pixels(qRound(model.window.width() * ratio), qRound(model.window.height() * ratio));
    QImage frame(pixels, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    frame.setDevicePixelRatio(ratio);
    QPainter painter(&frame);
    // Art coordinates into the window's: the frame's corner to the origin, then the character's scale.
    painter.setTransform(QTransform::fromTranslate(-model.frame.x(), -model.frame.y())
                         * QTransform::fromScale(model.scale(), model.scale()));
    drawPose(painter, model, pose);
    return frame;
}

QImage solidFrame(const QImage& frame)
{
    // Converted to non-premultiplied colour, so making a pixel opaque keeps its true colour.
    QImage solid = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < solid.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(solid.scanLine(y));
        for (int x = 0; x < solid.width(); ++x) {
            const QRgb px = line[x];
            // Alpha 128 or more becomes fully opaque and 127 or less fully transparent.
            line[x] = qAlpha(px) >= 128 ? (px | 0xFF000000u) : 0u;
        }
    }
    solid.setDevicePixelRatio(frame.devicePixelRatio());
    return solid;
}

QRegion frameRegion(const QImage& solid)
{
    QImage mask = solid.createAlphaMask(Qt::MonoOnly | Qt::ThresholdAlphaDither);
    mask.setDevicePixelRatio(1); // the region counts the image's own pixels
    return QRegion(QBitmap::fromImage(mask));
}

// Draws each sampled pose offscreen and unions the drawn pixels, then maps that box back to art
// coordinates. Poses reaching beyond half the art's size past an edge are clipped by the canvas.
// With no animations nothing is drawn and the result is empty.
QRectF artExtent(const CharacterModel& model)
{
    // Each pose drawn at twice the art's size on a canvas with half the art's room all round.
    constexpr double kDetail = 2;
    const QSize art = model.size;
    const QPointF margin(art.width() / 2.0, art.height() / 2.0);
    // For 160 × 160 art, a 640 × 640 canvas: 320 art pixels across at 2 pixels each.
    QImage canvas(QSize(art.width() * 2, art.height() * 2) * kDetail, QImage::Format_ARGB32_Premultiplied);
    const Animation* idle = model.animation(QStringLiteral("Idle"));

    QRect reach;
    const auto add = [&](const Pose& pose) {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setTransform(QTransform::fromTranslate(margin.x(), margin.y())
                             * QTransform::fromScale(kDetail, kDetail));
        drawPose(painter, model, pose);
        painter.end();
        reach |= alphaBounds(canvas);
    };
    for (const Animation& a : model.animations) {
        const double step = 25;
        // Every 25 ms; a duration of 2000 samples 0, 25, … 2000, with the time held to the
        // duration.
        for (double t = 0; t <= a.duration + step / 2; t += step) {
            for (double idleAt : {0.25, 0.75}) { // the idle motion at its two extremes
                Pose pose = model.restPose();
                if (idle && idle->duration > 0)
                    idle->apply(idle->duration * idleAt, 1, pose);
                a.apply(std::min(t, a.duration), 1, pose);
                add(pose);
            }
        }
    }
    if (reach.isNull())
        return {};
    // Canvas pixels back to art coordinates: right and bottom get 1 added because QRect's are
    // inclusive, so a canvas left edge of 160 maps to 160 / 2 - 80 = 0.
    return QRectF(QPointF(reach.left(), reach.top()) / kDetail - margin,
                  QPointF(reach.right() + 1, reach.bottom() + 1) / kDetail - margin);
}

} // namespace patchwell::assistant
