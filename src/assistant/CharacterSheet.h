#pragma once

#include <QImage>
#include <QString>

/// Previews for judging a character's art and motion without running it.
namespace patchwell::assistant {

struct CharacterModel;

/// `frames` evenly spaced poses of the named animation side by side (the
/// resting pose under Idle), each on a light backdrop with its time written
/// under it, drawn as a window without a compositor shows them. Null when the
/// character has no such animation.
QImage animationSheet(const CharacterModel& model, const QString& animation, int frames);

} // namespace patchwell::assistant
