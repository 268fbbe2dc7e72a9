// Pages 1 and 2: the welcome, and the installed version with any downloaded
// update that waits to be installed.
#include "wizard/WizardPages.h"

#include "assistant/Assistant.h"
#include "assistant/AssistantPlacement.h"
#include "assistant/AssistantWait.h"
#include "platform/Clock.h"
#include "settings/ProgramState.h"
#include "settings/modINI.h"
#include "update/LocalRecord.h"
#include "update/UpdateDescriptor.h"
#include "wizard/RunState.h"
#include "wizard/SpokenStep.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace patchwell {
namespace {

// Shared by the greeting and page 2's first spoken step, so both end on the same words.
const QString kClickNextToContinue = QStringLiteral("Click Next to Continue . . .");

} // namespace

// Lays out page 1. Only a new page with the assistant on brings the greeting, so laying the page
// out again as not new stays silent. Stopped means the window began closing during the greeting,
// and Next and Config are then left as they were.
WizardPages::PageEnd WizardPages::ShowWelcome(bool isNew)
{
    const QString& appName = programState().strAppName;
    c_.cmdInstall->hide();
    c_.lblCaption->setText(QStringLiteral("Welcome to the Patchwell of ") + appName);
    c_.lblInfo->setText(QStringLiteral("Patchwell checks for more recent updates of ") + appName
                        + QStringLiteral(" available on the Internet."));
    c_.lblInfo2->setText(QStringLiteral("This wizard will check the Internet for any updates to ") + appName
                         + QStringLiteral(".  You must have a connection to the Internet configured and a working "
                                          "WinSock layer for Patchwell to function properly."));
    c_.lblEnd->setText(QStringLiteral("Click Next to continue ") + appName + QStringLiteral(" Patchwell."));
    // The label is shown explicitly because pages 2 and 3 may have hidden it.
    c_.lblInfoNew->show();
    c_.lblInfoNew->setText(QStringLiteral("You have Quorvane Version ") + programState().strInstalledVersion
                           + QStringLiteral(" installed."));

    if (isNew && state_.AssistantOn() && !Greet())
        return PageEnd::Stopped;

    // Next and Config become enabled only after the greeting has finished.
    c_.cmdNext->setEnabled(true);
    c_.cmdConfig->setEnabled(true);
    // The local record is read on every layout that is not stopped, new or not, and it fills
    // strLocalVersion and strUpdateFile, which page 2 reads.
    ReadLocalDescriptor();
    return PageEnd::CommonTail;
}

// Requires a loaded character, since objMerlin is dereferenced without a check; the caller tests
// AssistantOn first. He greets at offset 0,0 beside the window, then moves to the spoken-step
// place for his last line, and false is returned when the window began closing meanwhile.
bool WizardPages::Greet()
{
    AssistantCharacter& merlin = *state_.objMerlin;
    PlaceBeside(*c_.window, merlin, 0, 0);
    merlin.Show();
    merlin.Get(QStringLiteral("Animation"), QStringLiteral("Gesturing"));
    // The current time of day picks the greeting's word through GreetingWord.
    const QString word = GreetingWord(clock::Now().time());
    merlin.Play(QStringLiteral("Greet"));
    merlin.Speak(QStringLiteral("Good ") + word + QStringLiteral("! . ."));
    merlin.Play(QStringLiteral("RestPose"));
    merlin.Speak(QStringLiteral("I'm your Quorvane Update Wizard. I will check the Internet for any updates to "
                                "Quorvane . . .  You must have a connection to the Internet configured and working "
                                "to retrieve any updates properly."));
    const AssistantPlace beside = SpokenStepPlace(*c_.window, kAssistantDx, kAssistantDy);
    merlin.MoveTo(beside.left, beside.top);
    merlin.Play(QStringLiteral("GestureDown"));
    merlin.Speak(kClickNextToContinue);
    merlin.Hide();
    WaitUntilHidden(merlin);
    // Tested only after the wait, so a close during the speech stops the page.
    return !state_.Closing();
}

void WizardPages::ReadLocalDescriptor()
{
    ProgramState& state = programState();
    const LocalRecord record = ReadLocalRecord(state.strDataPath, state.strInstalledVersion);
    state.strLocalVersion = record.localVersion;
    state.strUpdateFile = record.updateFile;
    // Only an unusable record writes the make item into the kept descriptor; the version and file
    // name are taken over in both cases.
    if (!record.usable)
        WriteIni(descriptor::KeptPath(state.strDataPath), descriptor::kSection, descriptor::kMakeItem,
                 descriptor::kMakeItemValue);
}

// Lays out page 2: whether a downloaded update waits, its dates, and the Install button. Next is
// disabled for the whole layout and is enabled again only at the end, after any speech; a close
// during speech returns Stopped with Next still disabled.
WizardPages::PageEnd WizardPages::ShowInternetConnection(bool isNew)
{
    ProgramState& state = programState();
    c_.cmdNext->setEnabled(false);
    c_.lblCaption->setText(QStringLiteral("Internet Connection"));
    c_.lblInfo->setText(QStringLiteral("Click Next to check the Internet for an update to the latest version of ")
                        + state.strAppName
                        + QStringLiteral(".  If you are not connected, Patchwell will automatically connect to "
                                         "the Internet.\r\n"));
    c_.lblInfo2->setText(QString());
    c_.lblEnd->setText(QStringLiteral("Press Next to connect to the Quorvane Patchwell Server."));

    // UpdateWaits decides from the two versions alone, not from whether the file exists, so a
    // waiting update whose file is gone still takes the else branch.
    const bool updateWaiting = UpdateWaits(state.strInstalledVersion, state.strLocalVersion);
    if (!updateWaiting) {
        c_.cmdInstall->hide();
        c_.lblInfoNew->hide();
        // strInstallVersion is set on both paths: the installed version when nothing waits, the
        // local one otherwise.
        state.strInstallVersion = state.strInstalledVersion;
    } else {
        QString text = QStringLiteral("Click 'Install', to install the Version ") + state.strLocalVersion
                       + QStringLiteral(" Update.");
        state.strInstallVersion = state.strLocalVersion;
        const QString lastChecked =
            ReadIni(descriptor::KeptPath(state.strDataPath), descriptor::kSection, descriptor::kLastChecked);
        text += QStringLiteral("  Version ") + state.strLocalVersion + QStringLiteral(" was downloaded ");
        // The download date is the update file's modification time, and the last-check date is
        // read from the kept descriptor.
        if (UpdateFileThere(state.strUpdateFile)) {
            text += QLatin1Char(' ') + descriptor::DateText(QFileInfo(state.strUpdateFile).lastModified())
                    + QStringLiteral(" and, you last checked for an update on ") + lastChecked + QStringLiteral(".");
        } else {
            // The words "but has" are tested further down to keep Install disabled, so changing
            // this wording changes that outcome; intFileMissing is set to 1 here and is never
            // cleared on this page.
            text += QStringLiteral("but has been deleted or moved and you last checked on ") + lastChecked
                    + QStringLiteral(".");
            state_.intFileMissing = 1;
        }
        c_.lblInfoNew->setText(text);
    }

    // The no-update speech comes only on a new page when nothing waits; a waiting update has its
    // own two steps below.
    if (isNew && !updateWaiting && state_.AssistantOn()) {
        const bool goOn = SpokenStep(*c_.window, state_, kAssistantDx, kAssistantDy, [&](AssistantCharacter& merlin) {
            merlin.Speak(QStringLiteral("You are currently using Quorvane Version ") + state.strInstalledVersion
                         + QStringLiteral(".  I will now connect to the Quorvane Update Server. If you are not "
                                          "connected, I will automatically connect to the Internet for you."));
            merlin.Play(QStringLiteral("GestureDown"));
            merlin.Speak(kClickNextToContinue);
        });
        if (!goOn)
            return PageEnd::Stopped;
    }

    // Install and the update text are shown only on a new page; laying the page out again leaves
    // their visibility as it is.
    if (isNew && updateWaiting) {
        c_.lblInfoNew->show();
        c_.cmdInstall->show();
        if (state_.AssistantOn()) {
            const bool goOn = SpokenStep(*c_.window, state_, 230, kAssistantDy, [&](AssistantCharacter& merlin) {
                merlin.Speak(QStringLiteral("You are currently using Quorvane Version ") + state.strInstalledVersion
                             + QStringLiteral("."));
                merlin.Play(QStringLiteral("GestureDown"));
                // He reads out the label itself, so the speech and the screen always agree.
                merlin.Speak(c_.lblInfoNew->text());
            });
            if (!goOn)
                return PageEnd::Stopped;
        }
        // Install is enabled only when the text lacks "but has", which means the file was found;
        // it is never disabled on this page.
        if (!c_.lblInfoNew->text().contains(QStringLiteral("but has")))
            c_.cmdInstall->setEnabled(true);
        if (state_.AssistantOn()) {
            const bool goOn =
                SpokenStep(*c_.window, state_, kAssistantDx, kAssistantDy, [](AssistantCharacter& merlin) {
                    merlin.Play(QStringLiteral("GestureDown"));
                    merlin.Speak(QStringLiteral("Or if you click Next I will attempt to connect to the Quorvane Update "
                                                "Server. If you are not connected, I will automatically connect to the "
                                                "Internet for you."));
                });
            if (!goOn)
                return PageEnd::Stopped;
        }
    }

    // Every path that was not stopped reaches this, so Next is enabled whether or not an update
    // waits.
    c_.cmdNext->setEnabled(true);
    return PageEnd::CommonTail;
}

} // namespace patchwell
