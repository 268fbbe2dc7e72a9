#pragma once

#include "platform/Result.h"

#include "assistant/Animation.h"
#include "assistant/CharacterFile.h"

#include <QHash>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QSvgRenderer;

/// A loaded character: its parts with their art, and its animations.
///
/// The description "character.json" in the character file reads:
///
///     {
///       "name": "Merlin",
///       "size": [160, 160],            size of the art in pixels; every piece of art covers all of it
///       "frame": [0, -20, 160, 180],   optional: the window's rectangle in art coordinates, when
///                                      the character needs room beyond its art (to jump, say)
///       "window": [128, 128],          optional: the window's size in pixels on a plain (96-dpi)
///                                      screen; the frame is scaled to fill it, the same in both
///                                      directions. Without it the window is the frame's size.
///       "pivot": [80, 154],            the point the whole character turns and scales about
///       "mouth": [80, 78],             where speech comes from (the balloon's tail points near it)
///       "blink": ["eyesOpen", "eyesClosed"],   optional: parts swapped for a blink
///       "talk": ["mouthClosed", "mouthOpen"],  optional: parts swapped while speaking
///       "parts": [                     in drawing order, back to front
///         {"id": "staff", "art": "art/staff.svg", "parent": "staffArm", "pivot": [47, 117]},
///         {"id": "eyesClosed", "art": "art/eyes-closed.svg", "parent": "head", "visible": false},
///         {"id": "figure", "pivot": [80, 154]}      a part without art groups the parts that hang on it
///       ],
///       "animations": {
///         "Greet": {"duration": 2000, "poster": 800, "loop": [400, 1600],
///                   "tracks": {"freeArm": {"r": [[0, 0], [350, -135, "linear"]], "show": [[0, 1]]}}}
///       }
///     }
///
/// A part moves with its parent ("character", the default, is the whole
/// character). Channels: "r" (degrees clockwise), "x", "y" (pixels), "s", "sx",
/// "sy" (scale about the pivot), "show" (0 or 1, switching at the key's time).
/// A key is [time in ms, value] or [time, value, curve] with curve one of
/// "inout" (the default), "linear", "in", "out", "step": the curve towards the
/// next key. Animation names are matched in any letter case. Pivots and the
/// mouth are in art coordinates.
namespace patchwell::assistant {

struct CharacterPart {
    QString id;
    int parent = 0; // index into parts; -1 for the whole character
    QPointF pivot;
    bool visible = true;               // shown unless an animation says otherwise
    std::shared_ptr<QSvgRenderer> art; // null for the whole character and for groups
};

struct CharacterModel {
    QString name;
    QSize size;   // of the art
    QRect frame;  // the window's rectangle in art coordinates
    QSize window; // the window's size in pixels, before any screen scaling
    QPoint mouth; // in art coordinates
    /// parts[0] is the whole character; then the pieces of art in drawing order.
    std::vector<CharacterPart> parts;
    QHash<QString, Animation> animations; // keyed by lower-case name
    int eyesOpen = -1, eyesClosed = -1;   // blink parts, or -1
    int mouthClosed = -1, mouthOpen = -1; // talk parts, or -1

    const Animation* animation(const QString& animationName) const;
    int partIndex(const QString& id) const;
    /// Window pixels per art pixel.
    double scale() const { return frame.width() > 0 ? double(window.width()) / frame.width() : 1; }
    /// A point in art coordinates, in the window's pixels.
    QPointF toWindow(QPointF art) const { return (art - QPointF(frame.topLeft())) * scale(); }
    /// Every part at rest.
    Pose restPose() const { return Pose(parts.size()); }

    /// Builds a character from the entries of its file. A failure carries a
    /// phrase that completes "The file ... is ...".
    static Result<std::shared_ptr<const CharacterModel>> fromEntries(const QList<CharacterFileEntry>& entries);
};

} // namespace patchwell::assistant
