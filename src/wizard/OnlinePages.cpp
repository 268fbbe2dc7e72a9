// Pages 3 and 4: the connection to the update server, and the update check.
#include "wizard/WizardPages.h"

#include "assistant/Assistant.h"
#include "assistant/AssistantPlacement.h"
#include "wizard/RunState.h"
#include "wizard/SpokenStep.h"

#include <QLabel>
#include <QPushButton>

namespace patchwell {
namespace {

// Next's caption on both of the final outcomes.
const QString kFinish = QStringLiteral("Finish");
const QString kThankYou = QStringLiteral("Thank you for using Patchwell.");

} // namespace

// Lays out page 3 by connecting while the page is shown. Next and Back are disabled first so that
// neither can be pressed during the blocking connect, and page 2's Install button and update text
// are hidden.
WizardPages::PageEnd WizardPages::ShowConnecting(bool isNew)
{
    c_.cmdNext->setEnabled(false);
    c_.cmdInstall->hide();
    c_.lblInfoNew->hide();
    c_.cmdBack->setEnabled(false);

    // With no FTPConnect procedure the connect fails with an empty reason, which leaves lblInfo2
    // empty below.
    const Result<void> connected = procedures_.FTPConnect ? procedures_.FTPConnect() : Result<void>::Failed(QString());
    // Tested before the result, so closing during the connect ends the page even when the connect
    // failed.
    if (state_.Closing())
        return PageEnd::Stopped; // Cancel or the close box during the connect
    if (connected) {
        c_.lblCaption->setText(QStringLiteral("You are conected to the Quorvane Patchwell Server."));
        c_.lblInfo->setText(QStringLiteral("Now Patchwell will verify if a more recent update is available on the "
                                           "Internet."));
        c_.lblEnd->setText(QStringLiteral("Press Next to verify if an update is available."));
        // The success speech comes only on a new page; Next is enabled either way.
        if (isNew && state_.AssistantOn()) {
            const bool goOn =
                SpokenStep(*c_.window, state_, kAssistantDx, kAssistantDy, [](AssistantCharacter& merlin) {
                    merlin.Play(QStringLiteral("Read"));
                    merlin.Speak(
                        QStringLiteral("You are now connected to the Quorvane Update Server.  I will check to see "
                                       "if a more recent version of Quorvane is available."));
                    merlin.Play(QStringLiteral("GestureDown"));
                    merlin.Speak(QStringLiteral("Click Next to Continue . . ."));
                });
            if (!goOn)
                return PageEnd::Stopped;
        }
        c_.cmdNext->setEnabled(true);
        return PageEnd::CommonTail;
    }

    c_.lblEnd->setText(QStringLiteral("Unable to connect to the Quorvane Patchwell Server."));
    c_.lblCaption->setText(QStringLiteral("Connection error!"));
    c_.lblInfo->clear();
    // Why, in the FTP client's own words, so that the user can put it right.
    c_.lblInfo2->setText(connected.reason().isEmpty()
                             ? QString()
                             : QStringLiteral("Patchwell could not connect: ") + connected.reason() + QLatin1Char('.'));
    // A failed connect can only end the wizard: Next becomes Finish and is the one enabled button,
    // with Back and Cancel disabled.
    c_.cmdNext->setEnabled(true);
    c_.cmdNext->setText(kFinish);
    c_.cmdBack->setEnabled(false);
    c_.cmdCancel->setEnabled(false);
    // Unlike SpokenStep, this speech neither waits for him to hide nor checks for closing before
    // the page returns.
    if (isNew && state_.AssistantOn()) {
        AssistantCharacter& merlin = *state_.objMerlin;
        PlaceBeside(*c_.window, merlin, kAssistantDx, kAssistantDy);
        merlin.Show();
        merlin.Speak(QStringLiteral("There seems to be a connection error . . . Please check your connection to the "
                                    "internet."));
        merlin.Play(QStringLiteral("GestureDown"));
        merlin.Speak(QStringLiteral("Because I'm am unable to connect to the Quorvane Update Server you will have to "
                                    "try again later . . . Click Finish to end Patchwell . . .  "));
        merlin.Hide(); // no wait: Finish is the only way on
    }
    return PageEnd::RaiseOnly;
}

// Lays out page 4 by running the update check through SendFiles while the page is shown. It takes
// no isNew, so the closing speech comes every time the page is laid out with the assistant on.
WizardPages::PageEnd WizardPages::ShowUpdateCheck()
{
    c_.cmdNext->setEnabled(false);
    // Back would connect anew under the running check: the check leaves it
    // disabled in every outcome, and it is disabled while the check runs too.
    c_.cmdBack->setEnabled(false);
    // A missing SendFiles procedure counts as nothing downloaded.
    const bool downloaded = procedures_.SendFiles && procedures_.SendFiles(QStringLiteral("Patchwell"));
    // Tested before the outcome is looked at, as on page 3.
    if (state_.Closing())
        return PageEnd::Stopped; // the window closed while the check ran
    // After a download, Next keeps its caption and Cancel its state; only the caption and info
    // texts change.
    if (downloaded) {
        c_.lblCaption->setText(kThankYou);
        c_.lblInfo->setText(QStringLiteral("Patchwell successfull !"));
        if (state_.AssistantOn()) {
            const bool goOn =
                SpokenStep(*c_.window, state_, kAssistantDx, kAssistantDy, [](AssistantCharacter& merlin) {
                    merlin.Play(QStringLiteral("GestureDown"));
                    merlin.Speak(QStringLiteral("Click Finish to install the Update . . ."));
                });
            if (!goOn)
                return PageEnd::Stopped;
        }
    } else {
        // Without a download the page ends like a failed connect: Next reads Finish, and Back and
        // Cancel are disabled.
        c_.cmdNext->setText(kFinish);
        c_.cmdBack->setEnabled(false);
        c_.cmdCancel->setEnabled(false);
        c_.lblCaption->setText(kThankYou);
        c_.lblEnd->setText(QStringLiteral("Click Finish to end Patchwell."));
        if (state_.AssistantOn()) {
            const bool goOn =
                SpokenStep(*c_.window, state_, kAssistantDx, kAssistantDy, [](AssistantCharacter& merlin) {
                    merlin.Play(QStringLiteral("GestureDown"));
                    merlin.Speak(QStringLiteral("Click Finish to end Patchwell . . ."));
                });
            if (!goOn)
                return PageEnd::Stopped;
        }
    }
    // Next is enabled on both outcomes, reading Finish when nothing was downloaded.
    c_.cmdNext->setEnabled(true);
    return PageEnd::CommonTail;
}

} // namespace patchwell
