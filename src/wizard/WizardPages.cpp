#include "wizard/WizardPages.h"

#include "settings/ProgramState.h"
#include "settings/modINI.h"
#include "transfer/UpdateDescriptor.h"
#include "transfer/VersionNumber.h"
#include "wizard/SpokenStep.h"
#include "wizard/frmPatchwell.h"
#include "assistant/Assistant.h"
#include "assistant/AssistantPlacement.h"
#include "assistant/AssistantWait.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace patchwell {
namespace {

const QString kClickNextToContinue = QStringLiteral("Click Next to Continue . . .");

} // namespace

QString GreetingWord(const QTime& now)
{
    if (now < QTime(12, 0, 0))
        return QStringLiteral("Morning");
    if (now < QTime(18, 0, 0))
        return QStringLiteral("Afternoon");
    return QStringLiteral("Evening");
}

WizardPages::WizardPages(frmPatchwell& form)
    : form_(form)
{
}

void WizardPages::ShowStep(std::int16_t intStep)
{
    const bool isNew = intStep > form_.intMaxPage;
    bool finished = true;
    switch (intStep) {
    case 1:
        finished = ShowWelcome(isNew);
        break;
    case 2:
        finished = ShowInternetConnection(isNew);
        break;
    default:
        break;
    }
    if (finished)
        CommonTail(intStep);
}

bool WizardPages::ShowWelcome(bool isNew)
{
    const QString& appName = programState().strAppName;
    form_.cmdInstall->hide();
    form_.lblCaption->setText(QStringLiteral("Welcome to the Patchwell of ") + appName);
    form_.lblInfo->setText(QStringLiteral("Patchwell checks for more recent updates of ") + appName
                           + QStringLiteral(" available on the Internet."));
    form_.lblInfo2->setText(QStringLiteral("This wizard will check the Internet for any updates to ") + appName
                            + QStringLiteral(".  You must have a connection to the Internet configured and a working "
                                             "WinSock layer for Patchwell to function properly."));
    form_.lblEnd->setText(QStringLiteral("Click Next to continue ") + appName + QStringLiteral(" Patchwell."));
    form_.lblInfoNew->show();
    form_.lblInfoNew->setText(QStringLiteral("You have Quorvane Version ") + programState().strInstalledVersion
                              + QStringLiteral(" installed."));

    if (isNew && form_.AssistantOn() && !Greet())
        return false;

    form_.cmdNext->setEnabled(true);
    form_.cmdConfig->setEnabled(true);
    ReadLocalDescriptor();
    return true;
}

bool WizardPages::Greet()
{
    AssistantCharacter& merlin = *form_.objMerlin;
    const AssistantPlace start = SpokenStepPlace(form_, 0, 0);
    merlin.SetTop(start.top);
    merlin.SetLeft(start.left);
    merlin.Show();
    merlin.Get(QStringLiteral("Animation"), QStringLiteral("Gesturing"));
    const QString word = GreetingWord(QTime::currentTime());
    merlin.Play(QStringLiteral("Greet"));
    merlin.Speak(QStringLiteral("Good ") + word + QStringLiteral("! . ."));
    merlin.Play(QStringLiteral("RestPose"));
    merlin.Speak(QStringLiteral("I'm your Quorvane Update Wizard. I will check the Internet for any updates to "
                                "Quorvane . . .  You must have a connection to the Internet configured and working "
                                "to retrieve any updates properly."));
    const AssistantPlace beside = SpokenStepPlace(form_, kAssistantDx, kAssistantDy);
    merlin.MoveTo(beside.left, beside.top);
    merlin.Play(QStringLiteral("GestureDown"));
    merlin.Speak(kClickNextToContinue);
    merlin.Hide();
    WaitUntilHidden(merlin);
    return form_.intClosing != 1;
}

void WizardPages::ReadLocalDescriptor()
{
    ProgramState& state = programState();
    const QString kept = descriptor::KeptPath();
    state.strLocalVersion = ReadIni(kept, descriptor::kSection, descriptor::kVersion);
    state.strUpdateFile = ReadIni(kept, descriptor::kSection, descriptor::kPath);
    if (state.strLocalVersion == state.strUpdateFile) {
        state.strLocalVersion = state.strInstalledVersion;
        WriteIni(kept, descriptor::kSection, descriptor::kMakeItem, descriptor::kMakeItemValue);
    }
}

bool WizardPages::ShowInternetConnection(bool isNew)
{
    ProgramState& state = programState();
    form_.cmdNext->setEnabled(false);
    form_.lblCaption->setText(QStringLiteral("Internet Connection"));
    form_.lblInfo->setText(QStringLiteral("Click Next to check the Internet for an update to the latest version of ")
                           + state.strAppName
                           + QStringLiteral(".  If you are not connected, Patchwell will automatically connect to "
                                            "the Internet.\r\n"));
    form_.lblInfo2->setText(QString());
    form_.lblEnd->setText(QStringLiteral("Press Next to connect to the Quorvane Patchwell Server."));

    const bool updateWaiting = VersionValue(state.strInstalledVersion) < VersionValue(state.strLocalVersion);
    if (!updateWaiting) {
        form_.cmdInstall->hide();
        form_.lblInfoNew->hide();
        state.strInstallVersion = state.strInstalledVersion;
    } else {
        QString text = QStringLiteral("Click 'Install', to install the Version ") + state.strLocalVersion
            + QStringLiteral(" Update.");
        state.strInstallVersion = state.strLocalVersion;
        const QString lastChecked = ReadIni(descriptor::KeptPath(), descriptor::kSection, descriptor::kLastChecked);
        text += QStringLiteral("  Version ") + state.strLocalVersion + QStringLiteral(" was downloaded ");
        const QFileInfo updateFile(state.strUpdateFile);
        if (!state.strUpdateFile.isEmpty() && updateFile.isFile()) {
            text += QLatin1Char(' ') + descriptor::DateText(updateFile.lastModified())
                + QStringLiteral(" and, you last checked for an update on ") + lastChecked + QStringLiteral(".");
        } else {
            text += QStringLiteral("but has been deleted or moved and you last checked on ") + lastChecked
                + QStringLiteral(".");
            form_.intFileMissing = 1;
        }
        form_.lblInfoNew->setText(text);
    }

    if (isNew && !updateWaiting && form_.AssistantOn()) {
        const bool goOn = SpokenStep(form_, kAssistantDx, kAssistantDy, [&](AssistantCharacter& merlin) {
            merlin.Speak(QStringLiteral("You are currently using Quorvane Version ") + state.strInstalledVersion
                         + QStringLiteral(".  I will now connect to the Quorvane Update Server. If you are not "
                                          "connected, I will automatically connect to the Internet for you."));
            merlin.Play(QStringLiteral("GestureDown"));
            merlin.Speak(kClickNextToContinue);
        });
        if (!goOn)
            return false;
    }

    if (isNew && updateWaiting) {
        form_.lblInfoNew->show();
        form_.cmdInstall->show();
        if (form_.AssistantOn()) {
            const bool goOn = SpokenStep(form_, 230, kAssistantDy, [&](AssistantCharacter& merlin) {
                merlin.Speak(QStringLiteral("You are currently using Quorvane Version ") + state.strInstalledVersion
                             + QStringLiteral("."));
                merlin.Play(QStringLiteral("GestureDown"));
                merlin.Speak(form_.lblInfoNew->text());
            });
            if (!goOn)
                return false;
        }
        if (!form_.lblInfoNew->text().contains(QStringLiteral("but has")))
            form_.cmdInstall->setEnabled(true);
        if (form_.AssistantOn()) {
            const bool goOn = SpokenStep(form_, kAssistantDx, kAssistantDy, [](AssistantCharacter& merlin) {
                merlin.Play(QStringLiteral("GestureDown"));
                merlin.Speak(QStringLiteral("Or if you click Next I will attempt to connect to the Quorvane Update "
                                            "Server. If you are not connected, I will automatically connect to the "
                                            "Internet for you."));
            });
            if (!goOn)
                return false;
        }
    }

    form_.cmdNext->setEnabled(true);
    return true;
}

void WizardPages::CommonTail(std::int16_t intStep)
{
    form_.cmdBack->setEnabled(intStep == 2 || intStep == 3);
    if (form_.intMaxPage < intStep)
        form_.intMaxPage = intStep;
}

} // namespace patchwell
