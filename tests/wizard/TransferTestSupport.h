#pragma once

// What the transfer tests share: a clean program state, a settings file for the
// connect, and message boxes answered and recorded instead of shown.
#include "common/LoopbackPort.h"
#include "common/MessageBoxes.h"
#include "common/SilentServer.h"
#include "common/TempFolder.h"

#include "settings/ProgramState.h"
#include "settings/modINI.h"

#include <QList>

#include <gtest/gtest.h>


/// Each test starts from the program state as the program starts.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override { patchwell::programState() = patchwell::ProgramState{}; }
    void TearDown() override { patchwell::programState() = patchwell::ProgramState{}; }

    /// Writes the settings file "Patchwell.ini" in `folder`, as the configuration
    /// dialog stores it (the password scrambled), and makes it the one in use.
    static void useSettings(const TempFolder& folder, const QString& host, const QString& user, const QString& password)
    {
        patchwell::programState().strAppPath = folder.path();
        patchwell::programState().strSettingsFile = QStringLiteral("/Patchwell.ini");
        const QString text = QStringLiteral("[Patchwell]\nHOST=%1\nUSER=%2\nPASS=%3\n")
                                 .arg(host, user, patchwell::ScrambleText(password));
        folder.write("Patchwell.ini", text.toLatin1().toStdString());
    }
};

