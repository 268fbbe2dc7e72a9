/*
 * Draws a contact sheet of one animation: for each cell it applies the animation to the rest pose
 * at an evenly spaced time, renders the pose through renderPose and solidFrame, and paints it with
 * a caption naming the animation and time.
 */
#include "assistant/CharacterSheet.h"

#include "assistant/CharacterModel.h"
#include "assistant/CharacterRenderer.h"

#include <QPainter>

namespace patchwell::assistant {

QImage animationSheet(const CharacterModel& model, const QString& animation, int frames)
{
    const Animation* a = model.animation(animation);
    if (!a || frames < 1)
        return {};
    const int label = 16;
    // Each cell is the window plus a 4-pixel margin all round and a 16-pixel caption strip under
    // the art.
    const QSize cell = model.window + QSize(8, 8 + label);
    QImage sheet(cell.width() * frames, cell.height(), QImage::Format_RGB32);
    sheet.fill(QColor("#e9eef3"));
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    for (int i = 0; i < frames; ++i) {
        // One frame uses the poster time, since frames - 1 would be zero; 5 frames of a 1000 ms
        // animation fall at 0, 250, 500, 750 and 1000 ms.
        const double t = frames == 1 ? a->poster : a->duration * i / (frames - 1);
        Pose pose = model.restPose();
        a->apply(t, 1, pose);
        const QPoint origin(i * cell.width() + 4, 4);
        painter.fillRect(QRect(origin, model.window), QColor(i % 2 ? "#d7e3ee" : "#dde8d9"));
        painter.drawImage(origin, solidFrame(renderPose(model, pose)));
        painter.setPen(QColor("#445566"));
        painter.drawText(QRect(origin.x(), origin.y() + model.window.height(), model.window.width(), label + 4),
                         Qt::AlignCenter, QStringLiteral("%1 %2 ms").arg(a->name).arg(qRound(t)));
    }
    return sheet;
}

} // namespace patchwell::assistant
