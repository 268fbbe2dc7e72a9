#pragma once

#include <functional>

class QWidget;

namespace patchwell {

class AssistantCharacter;
struct RunState;

/// The assistant's place beside the main window: the window's edge in twips
/// divided by 15, with an offset, rounded to a whole pixel, halves to even.
struct AssistantPlace {
    int left = 0;
    int top = 0;
};

/// Where the assistant stands for a spoken step at offset (dx, dy): 78 pixels
/// left of and 33 above the main window's top-left corner, plus the offset.
AssistantPlace SpokenStepPlace(const QWidget& window, int dx, int dy);

/// Puts `character` at its place for offset (dx, dy) beside `window`.
void PlaceBeside(const QWidget& window, AssistantCharacter& character, int dx, int dy);

/// The spoken step: places the character at (dx, dy) beside `window`, shows it,
/// issues `requests`, hides it and lets window events run until it has hidden
/// itself. Returns false when the window is closing: the page stops there.
bool SpokenStep(const QWidget& window, const RunState& state, int dx, int dy,
                const std::function<void(AssistantCharacter&)>& requests);

} // namespace patchwell
