#pragma once

#include "assistant/Animation.h"

#include <QImage>
#include <QRegion>
#include <QTransform>

/// Draws a character's pose into a frame.
namespace patchwell::assistant {

struct CharacterModel;

/// Where part `index` of the pose is drawn: its own movement about its pivot,
/// followed by its parent's.
QTransform partTransform(const CharacterModel& model, const Pose& pose, int index);

/// Whether part `index` is drawn in this pose: shown itself and all its parents.
bool partShown(const CharacterModel& model, const Pose& pose, int index);

/// The pose drawn with anti-aliasing into a transparent image of the character's frame.
QImage renderPose(const CharacterModel& model, const Pose& pose);

/// The frame as a window without a compositor shows it: every pixel either
/// fully drawn (its colour made opaque) or left out, split at half coverage.
/// The character's dark outline makes the cut edge look clean.
QImage solidFrame(const QImage& frame);

/// The region of a solid frame's drawn pixels: the window's shape.
QRegion frameRegion(const QImage& solid);

} // namespace patchwell::assistant
