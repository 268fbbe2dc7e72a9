#include "wizard/SpokenStep.h"

#include "wizard/frmPatchwell.h"
#include "assistant/Assistant.h"
#include "assistant/AssistantPlacement.h"
#include "assistant/AssistantWait.h"



namespace patchwell {
AssistantPlace SpokenStepPlace(const frmPatchwell& form, int dx, int dy)
{
    // The window's edges in twips, as the window system reports them.
    const QPoint corner = form.frameGeometry().topLeft();
    return AssistantPlace{AssistantLeft(corner.x() * 15.0, dx), AssistantTop(corner.y() * 15.0, dy)};
}

bool SpokenStep(frmPatchwell& form, int dx, int dy, const std::function<void(AssistantCharacter&)>& requests)
{
    AssistantCharacter& character = *form.objMerlin;
    const AssistantPlace place = SpokenStepPlace(form, dx, dy);
    character.SetTop(place.top);
    character.SetLeft(place.left);
    character.Show();
    requests(character);
    character.Hide();
    WaitUntilHidden(character);
    return form.intClosing != 1;
}

} // namespace patchwell
