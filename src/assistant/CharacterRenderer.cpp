#include "assistant/CharacterRenderer.h"

#include "assistant/CharacterModel.h"

#include <QBitmap>
#include <QPainter>
#include <QSvgRenderer>

namespace patchwell::assistant {

namespace {

QTransform localTransform(const CharacterPart& part, const PartPose& p)
{
    QTransform rotate;
    rotate.rotate(p.rotate);
    return QTransform::fromTranslate(-part.pivot.x(), -part.pivot.y()) * QTransform::fromScale(p.scaleX, p.scaleY)
         * rotate * QTransform::fromTranslate(part.pivot.x() + p.x, part.pivot.y() + p.y);
}

} // namespace

QTransform partTransform(const CharacterModel& model, const Pose& pose, int index)
{
    QTransform t;
    for (int i = index; i >= 0; i = model.parts[std::size_t(i)].parent)
        t = t * localTransform(model.parts[std::size_t(i)], pose[std::size_t(i)]);
    return t;
}

bool partShown(const CharacterModel& model, const Pose& pose, int index)
{
    for (int i = index; i >= 0; i = model.parts[std::size_t(i)].parent) {
        const int show = pose[std::size_t(i)].show;
        if (show == 0 || (show < 0 && !model.parts[std::size_t(i)].visible))
            return false;
    }
    return true;
}

QImage renderPose(const CharacterModel& model, const Pose& pose)
{
    QImage frame(model.frame.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(QPointF(0, 0), QSizeF(model.size));
    for (std::size_t i = 1; i < model.parts.size(); ++i) {
        if (!model.parts[i].art || !partShown(model, pose, int(i)))
            continue;
        const PartPose& p = pose[i];
        if (p.scaleX == 0 || p.scaleY == 0)
            continue;
        painter.setTransform(partTransform(model, pose, int(i)) * QTransform::fromTranslate(-model.frame.x(), -model.frame.y()));
        model.parts[i].art->render(&painter, bounds);
    }
    return frame;
}

QImage solidFrame(const QImage& frame)
{
    QImage solid = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < solid.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(solid.scanLine(y));
        for (int x = 0; x < solid.width(); ++x) {
            const QRgb px = line[x];
            line[x] = qAlpha(px) >= 128 ? (px | 0xFF000000u) : 0u;
        }
    }
    return solid;
}

QRegion frameRegion(const QImage& solid)
{
    return QRegion(QBitmap::fromImage(solid.createAlphaMask(Qt::MonoOnly | Qt::ThresholdAlphaDither)));
}

} // namespace patchwell::assistant
