/*
 * Picks the greeting word for a time of day and sends a wizard step to its page, then applies the
 * ending that page returns: the common tail, only the raising of the highest page shown, or
 * nothing when the window is closing.
 */
#include "wizard/WizardPages.h"

#include "wizard/RunState.h"

#include <QPushButton>

namespace patchwell {

QString GreetingWord(const QTime& now)
{
    // The bounds are exclusive, so exactly 12:00:00 gives Afternoon and exactly 18:00:00 gives
    // Evening.
    if (now < QTime(12, 0, 0))
        return QStringLiteral("Morning");
    if (now < QTime(18, 0, 0))
        return QStringLiteral("Afternoon");
    return QStringLiteral("Evening");
}

WizardPages::WizardPages(const PageControls& controls, RunState& state, OnlineProcedures procedures)
    : c_(controls)
    , state_(state)
    , procedures_(std::move(procedures))
{}

void WizardPages::ShowStep(std::int16_t intStep)
{
    // A page counts as new only when it lies beyond the highest page reached; for example, step 3
    // with intMaxPage 2 is new, while returning to step 2 is not.
    const bool isNew = intStep > state_.intMaxPage;
    PageEnd end = PageEnd::CommonTail;
    switch (intStep) {
    case 1:
        end = ShowWelcome(isNew);
        break;
    case 2:
        end = ShowInternetConnection(isNew);
        break;
    case 3:
        end = ShowConnecting(isNew);
        break;
    case 4:
        end = ShowUpdateCheck();
        break;
    default:
        break;
    }
    // A Stopped page skips both branches, so intMaxPage and the Back button stay as they were.
    if (end == PageEnd::CommonTail)
        CommonTail(intStep);
    else if (end == PageEnd::RaiseOnly)
        RaiseMaxPage(intStep);
}

void WizardPages::CommonTail(std::int16_t intStep)
{
    c_.cmdBack->setEnabled(intStep == 2 || intStep == 3);
    RaiseMaxPage(intStep);
}

void WizardPages::RaiseMaxPage(std::int16_t intStep)
{
    if (state_.intMaxPage < intStep)
        state_.intMaxPage = intStep;
}

} // namespace patchwell
