#include "wizard/SpokenStep.h"

#include "wizard/frmPatchwell.h"
#include "wizard/assistant/Assistant.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cmath>

namespace patchwell {
namespace {

/// A window edge in pixels, as twips, back to pixels with an offset.
int PlacePixel(int edgePixels, int offset)
{
    const double twips = edgePixels * 15.0;
    return static_cast<int>(std::nearbyint(twips / 15.0 + offset));
}

} // namespace

AssistantPlace SpokenStepPlace(const frmPatchwell& form, int dx, int dy)
{
    const QPoint corner = form.frameGeometry().topLeft();
    return AssistantPlace{PlacePixel(corner.x(), -78 + dx), PlacePixel(corner.y(), -33 + dy)};
}

void WaitUntilHidden(AssistantCharacter& character)
{
    while (character.Visible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
