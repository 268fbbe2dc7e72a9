#include "wizard/SpokenStep.h"

#include "assistant/Assistant.h"
#include "assistant/AssistantPlacement.h"
#include "assistant/AssistantWait.h"
#include "wizard/RunState.h"

#include <QWidget>

namespace patchwell {

AssistantPlace SpokenStepPlace(const QWidget& window, int dx, int dy)
{
    // The window's edges in twips: its frame's corner, as the window system
    // reports it (a frame thinner than the one the places were made for counts
    // as that thick).
    const QPoint corner = AssistantWindowCorner(window);
    return AssistantPlace{AssistantLeft(corner.x() * 15.0, dx), AssistantTop(corner.y() * 15.0, dy)};
}

void PlaceBeside(const QWidget& window, AssistantCharacter& character, int dx, int dy)
{
    const AssistantPlace place = SpokenStepPlace(window, dx, dy);
    character.SetTop(place.top);
    character.SetLeft(place.left);
}

bool SpokenStep(const QWidget& window, const RunState& state, int dx, int dy,
                const std::function<void(AssistantCharacter&)>& requests)
{
    AssistantCharacter& character = *state.objMerlin;
    PlaceBeside(window, character, dx, dy);
    character.Show();
    requests(character);
    character.Hide();
    WaitUntilHidden(character);
    return !state.Closing();
}

} // namespace patchwell
