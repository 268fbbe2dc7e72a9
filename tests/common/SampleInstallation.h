#pragma once

#include "platform/MessageBox.h"
#include "platform/ProgramExit.h"
#include "settings/ProgramState.h"

#include "common/TempFolder.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <string>
#include <vector>

/// A Quorvane installation laid out in a temporary folder, as the wizard finds it
/// on a user's machine: a Windows folder with win.ini and the assistant's
/// character file, the product's program folder with Client.ini, its data
/// folder, and Patchwell's own folder with its settings files. Message boxes are
/// answered and recorded, and the program's end is recorded instead of taken.
class SampleInstallation {
public:
    SampleInstallation()
    {
        QDir root(folder.path());
        root.mkpath("Windows/msagent/chars");
        root.mkpath("Quorvane/Data");
        root.mkpath("Patchwell");
        qputenv("WINDIR", windowsFolder().toLocal8Bit());
        // The vendor's defaults are the ones beside the program, whatever the
        // environment the tests run in names.
        qunsetenv("PATCHWELL_VENDOR_DEFAULTS");
        writeText("Windows/win.ini", "[Quorvane]\nProgramPath=" + programFolder().toStdString() + "\n");
        writeText("Quorvane/Client.ini",
                  "[Registration]\nParentDataPath=" + dataFolder().toStdString() + "\nVersionNumber=3.25\n");
        writeText("Patchwell/PatchwellDefaults.ini",
                  "[Patchwell]\nAppName=Quorvane\nHOST=127.0.0.1\nUSER=vendor\nSEECONFIG=1\nShowWizard=1\n");
        installCharacter();
        patchwell::programState() = patchwell::ProgramState{};
        patchwell::programState().strAppPath = appFolder();

        previousBoxes = patchwell::setMessageBoxHandler([this](const patchwell::MessageBoxRequest& request) {
            boxes.push_back(request);
            return nextAnswer.value_or(request.buttons() == patchwell::vbRetryCancel ? int(patchwell::vbCancel)
                                                                                     : int(patchwell::vbOK));
        });
        previousExit = patchwell::setProgramExitHandler([this](int code) { exitCodes.push_back(code); });
    }

    ~SampleInstallation()
    {
        patchwell::setMessageBoxHandler(previousBoxes);
        patchwell::setProgramExitHandler(previousExit);
        patchwell::programState() = patchwell::ProgramState{};
        qunsetenv("WINDIR");
    }

    QString windowsFolder() const { return folder.file("Windows"); }
    QString programFolder() const { return folder.file("Quorvane"); }
    QString dataFolder() const { return folder.file("Quorvane/Data"); }
    QString appFolder() const { return folder.file("Patchwell"); }
    QString characterFile() const { return folder.file("Windows/msagent/chars/Merlin.acs"); }

    void writeText(const QString& relative, const std::string& text) const { folder.write(relative, text); }
    std::string readText(const QString& relative) const { return folder.read(relative); }
    bool exists(const QString& relative) const { return folder.exists(relative); }
    void remove(const QString& relative) const { QFile::remove(folder.file(relative)); }

    /// The built character file, copied where the wizard looks for it.
    void installCharacter() const
    {
        QFile::remove(characterFile());
        QFile::copy(QStringLiteral(PATCHWELL_CHARACTER_FILE), characterFile());
    }

    bool ended() const { return !exitCodes.empty(); }

    TempFolder folder;
    std::vector<patchwell::MessageBoxRequest> boxes;
    std::optional<int> nextAnswer;
    std::vector<int> exitCodes;

private:
    patchwell::MessageBoxHandler previousBoxes;
    patchwell::ProgramExitHandler previousExit;
};
