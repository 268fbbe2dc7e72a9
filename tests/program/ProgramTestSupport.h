#pragma once

// The built program run as its own process, as a user starts it: a sample
// installation around a copy of it, a private runtime folder, and the X display
// driven through xdotool.
#include "ProgramDriving.h"
#include "common/TempFolder.h"
#include "common/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

/// How a run of a program ended.
struct Ended {
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString output;
    QString errors;
    qint64 milliseconds = 0;
};

/// Runs `program` with `arguments` to its end, killing it after `timeoutMs`.
inline Ended RunToTheEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                         int timeoutMs = 15000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    Ended ended;
    ended.finished = process.waitForFinished(timeoutMs);
    ended.milliseconds = clock.elapsed();
    if (!ended.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    ended.exitCode = process.exitCode();
    ended.exitStatus = process.exitStatus();
    ended.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    ended.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return ended;
}

/// Quorvane 3.25 installed in a temporary folder (a Windows folder with win.ini
/// and the character file, the product with its Client.ini and data folder), a
/// copy of the program in a folder of its own, where it keeps its settings, an
/// empty folder for an FTP server's files, and a private runtime folder.
class InstalledProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir root(folder.path());
        ASSERT_TRUE(root.mkpath("Windows/msagent/chars"));
        ASSERT_TRUE(root.mkpath("Quorvane/Data/Update"));
        ASSERT_TRUE(root.mkpath("Patchwell"));
        ASSERT_TRUE(root.mkpath("Server/Updates"));
        ASSERT_TRUE(root.mkpath("runtime"));
        ASSERT_TRUE(QFile::setPermissions(folder.file("runtime"),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        folder.write("Windows/win.ini", "[Quorvane]\nProgramPath=" + folder.file("Quorvane").toStdString() + "\n");
        folder.write("Quorvane/Client.ini",
                     "[Registration]\nParentDataPath=" + folder.file("Quorvane/Data").toStdString()
                         + "\nVersionNumber=3.25\n");
        ASSERT_TRUE(QFile::copy(PATCHWELL_CHARACTER_FILE, folder.file("Windows/msagent/chars/Merlin.acs")));
        // The program keeps its settings beside itself: it runs from a copy.
        ASSERT_TRUE(QFile::copy(PATCHWELL_BIN_DIR "/patchwell", program()));
        ASSERT_TRUE(
            QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    QString program() const { return folder.file("Patchwell/patchwell"); }

    /// The environment of a start on the test's display, with the sample's
    /// Windows folder and runtime folder.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WINDIR", folder.file("Windows"));
        env.insert("XDG_RUNTIME_DIR", folder.file("runtime"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("PATCHWELL_ASSISTANT_PACE", "0");
        return env;
    }

    /// The same without a display.
    QProcessEnvironment withoutDisplay() const
    {
        QProcessEnvironment env = environment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        return env;
    }

    TempFolder folder;
};
