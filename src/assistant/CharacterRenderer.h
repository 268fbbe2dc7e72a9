#pragma once

#include "assistant/Animation.h"

#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QTransform>

class QPainter;

/// Draws a character's pose into a frame.
namespace patchwell::assistant {

struct CharacterModel;

/// Where part `index` of the pose is drawn: its own movement about its pivot,
/// followed by its parent's.
QTransform partTransform(const CharacterModel& model, const Pose& pose, int index);

/// Whether part `index` is drawn in this pose: shown itself and all its parents.
bool partShown(const CharacterModel& model, const Pose& pose, int index);

/// Draws the pose with `painter`, in art coordinates on top of the painter's
/// own transform.
void drawPose(QPainter& painter, const CharacterModel& model, const Pose& pose);

/// The pose drawn from its vector art with anti-aliasing into a transparent
/// image of the character's window: the window's size in pixels times
/// `devicePixelRatio`, with that device pixel ratio set on the image, so that
/// the character is as sharp on a scaled screen as on a plain one.
QImage renderPose(const CharacterModel& model, const Pose& pose, double devicePixelRatio = 1);

/// The frame as a window without a compositor shows it: every pixel either
/// fully drawn (its colour made opaque) or left out, split at half coverage.
/// The character's dark outline makes the cut edge look clean. The device
/// pixel ratio is kept.
QImage solidFrame(const QImage& frame);

/// The region of a solid frame's drawn pixels, in the image's own (device)
/// pixels: the window's shape.
QRegion frameRegion(const QImage& solid);

/// The smallest rectangle, in art coordinates, that holds every pose of every
/// animation (each over the idle motion, as on screen): what the character's
/// frame must hold so that no animation is cut off by its window.
QRectF artExtent(const CharacterModel& model);

} // namespace patchwell::assistant
