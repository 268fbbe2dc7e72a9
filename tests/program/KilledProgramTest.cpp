// The real program killed while it keeps a signed update: for every rename,
// link, permission change and removal that its update check makes, one run of
// the built program, driven with the keyboard through xdotool against the real
// FTP server, is killed for real just before that change (kill-at). The next
// start then finds the whole earlier set or the whole new one, and Install
// starts a verified update.
#include "ProgramDriving.h"
#include "common/FtpServer.h"
#include "common/Minisign.h"
#include "common/SignedDescriptor.h"
#include "common/TempFolder.h"
#include "common/Wait.h"
#include "settings/modINI.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace patchwell;

namespace {

const QString kWindowTitle = QStringLiteral("Quorvane Patchwell");

/// The kept files, relative to the test's folder, with their bytes.
using Files = std::map<QString, std::string>;

class KilledProgram : public WithWindowManager<> {
protected:
    void SetUp() override
    {
        QDir top(folder.path());
        ASSERT_TRUE(top.mkpath("Windows/msagent/chars") && top.mkpath("Quorvane/Data/Update") && top.mkpath("Patchwell")
                    && top.mkpath("Server/Updates"));
        folder.write("Windows/win.ini", "[Quorvane]\nProgramPath=" + folder.file("Quorvane").toStdString() + "\n");
        folder.write("Quorvane/Client.ini",
                     "[Registration]\nParentDataPath=" + data("").chopped(1).toStdString() + "\nVersionNumber=3.25\n");
        ASSERT_TRUE(QFile::copy(PATCHWELL_CHARACTER_FILE, folder.file("Windows/msagent/chars/Merlin.acs")));
        ASSERT_TRUE(QFile::copy(PATCHWELL_BIN_DIR "/patchwell", folder.file("Patchwell/patchwell")));
        ASSERT_TRUE(QFile::setPermissions(folder.file("Patchwell/patchwell"),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        // The server offers 3.30, published as the vendor publishes it.
        folder.write("Server/Updates/setup.sh", updater("3.30"));
        ASSERT_TRUE(vendor.sign(folder.file("Server/Updates/setup.sh")));
        folder.write("Server/Version.ini", VouchingDescriptor("3.30", folder.file("Server/Updates/setup.sh")));
        ASSERT_TRUE(vendor.sign(folder.file("Server/Version.ini")));
        server = std::make_unique<FtpServer>(folder.file("Server"));

        const std::string settings =
            "[Patchwell]\nAppName=Quorvane\nSEECONFIG=1\nShowWizard=0\nHOST=" + server->host().toStdString()
            + "\nUSER=quorvane\nPASS=" + ScrambleText("s3cret pass").toStdString()
            + "\nFILES1=Updates/setup.sh\nPATH1=~~/Update/setup.sh\nEXECUTE=0\n";
        folder.write("Patchwell/PatchwellDefaults.ini",
                     settings + "UpdatePublicKey=" + vendor.publicKey().toStdString() + "\n");
        folder.write("Patchwell/Patchwell.ini", settings);

        // 3.28 waits to be installed, kept by an earlier run.
        folder.write("Patchwell/PatchwellAccepted.ini", "[Accepted]\nVersion=3.28\n");
        folder.write("Quorvane/Data/Update/setup.sh", updater("3.28"));
        QFile::setPermissions(data("Update/setup.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(vendor.sign(data("Update/setup.sh")));
        folder.write("Quorvane/Data/Version.signed.ini", VouchingDescriptor("3.28", data("Update/setup.sh")));
        ASSERT_TRUE(vendor.sign(data("Version.signed.ini")));
        folder.write("Quorvane/Data/Version.ini", "[Version]\nVersion=3.28\nPATH=~~/Update/setup.sh\n");
        earlier = everything();
        earlierSet = keptSet();
    }

    QString data(const QString& name) const { return folder.file("Quorvane/Data/" + name); }

    /// The stand-in updater of `version`: it leaves "<its path>.started" when run.
    static std::string updater(const std::string& version)
    {
        QFile standin(PATCHWELL_BIN_DIR "/updater-standin.sh");
        return standin.open(QIODevice::ReadOnly) ? standin.readAll().toStdString() + "# " + version + "\n"
                                                 : std::string();
    }

    /// Every file of Patchwell's folder and the data folder, hidden ones included.
    Files everything() const
    {
        Files files;
        for (const char* place : {"Patchwell", "Quorvane/Data"}) {
            QDirIterator it(folder.file(place), QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString name = QDir(folder.path()).relativeFilePath(it.next());
                files[name] = folder.read(name);
            }
        }
        return files;
    }

    /// The kept set, the kept descriptor without the moment of its last check.
    Files keptSet() const
    {
        Files set;
        for (const char* name : {"Quorvane/Data/Update/setup.sh", "Quorvane/Data/Update/setup.sh.minisig",
                                 "Quorvane/Data/Version.ini", "Quorvane/Data/Version.signed.ini",
                                 "Quorvane/Data/Version.signed.ini.minisig", "Patchwell/PatchwellAccepted.ini"})
            set[name] = folder.read(name);
        set["Quorvane/Data/Version.ini"] = QString::fromStdString(set["Quorvane/Data/Version.ini"])
                                               .remove(QRegularExpression("LastChecked=[^\r\n]*\r?\n"))
                                               .toStdString();
        return set;
    }

    /// Puts the earlier files back, and nothing else.
    void restore() const
    {
        for (const char* place : {"Patchwell", "Quorvane/Data"}) {
            QDirIterator it(folder.file(place), QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                if (!file.endsWith("/patchwell"))
                    QFile::remove(file);
            }
        }
        for (const auto& [name, bytes] : earlier)
            folder.write(name, bytes);
        QFile::setPermissions(data("Update/setup.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment(std::optional<long> killAt = std::nullopt, const QString& log = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WINDIR", folder.file("Windows"));
        // Install starts a checked copy of the update from here: outside the
        // folder whose changes are counted.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("PATCHWELL_ASSISTANT_PACE", "0");
        env.insert("PATCHWELL_REPORT_PAGES", "1");
        if (killAt || !log.isEmpty()) {
            env.insert("LD_PRELOAD", PATCHWELL_BIN_DIR "/libkill-at.so");
            env.insert("PATCHWELL_KILL_UNDER", folder.path() + "/");
            // The library goes in before the sanitizers' runtime, when they are built in.
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        }
        if (killAt)
            env.insert("PATCHWELL_KILL_AT", QString::number(*killAt));
        if (!log.isEmpty())
            env.insert("PATCHWELL_KILL_LOG", log);
        return env;
    }

    /// Starts the program and presses Enter until it has run the update check
    /// (page 4 laid out) or has died; a box (the download's) gets the Enter.
    void runTheCheck(Running& patchwell) const
    {
        QByteArray errors;
        const QString window = WaitForWindow(kWindowTitle);
        ASSERT_FALSE(window.isEmpty());
        for (int pressed = 0; pressed < 120 && patchwell.running(); ++pressed) {
            errors += patchwell.process.readAllStandardError();
            if (errors.contains("page 4 laid out"))
                return;
            const QString box = ShownWindow("Patchwell");
            Press(box.isEmpty() ? window : box, "Return");
            patchwell.process.waitForFinished(250);
        }
    }

    TempFolder folder;
    TempFolder runtime;
    TempFolder keys;
    MinisignKey vendor{keys.path(), "vendor"};
    std::unique_ptr<FtpServer> server;
    Files earlier;
    Files earlierSet;
};

TEST_F(KilledProgram, AKillBeforeAnyChangeLeavesTheWholeEarlierSetOrTheWholeNewOneAndInstallStartsItVerified)
{
    // A whole run first: how many changes its update check makes, and the set it keeps.
    const QString log = folder.file("changes.log");
    {
        Running patchwell(folder.file("Patchwell/patchwell"), {}, environment(std::nullopt, log));
        ASSERT_NO_FATAL_FAILURE(runTheCheck(patchwell));
    }
    const Files newSet = keptSet();
    ASSERT_NE(newSet, earlierSet);
    QFile changes(log);
    ASSERT_TRUE(changes.open(QIODevice::ReadOnly));
    const QStringList steps = QString::fromUtf8(changes.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(steps.size(), 20) << steps.join('\n').toStdString();

    int endedOld = 0;
    int endedNew = 0;
    for (long at = 1; at <= steps.size(); ++at) {
        SCOPED_TRACE("killed before " + steps[at - 1].toStdString());
        restore();
        {
            Running killed(folder.file("Patchwell/patchwell"), {}, environment(at));
            ASSERT_NO_FATAL_FAILURE(runTheCheck(killed));
            ASSERT_TRUE(!killed.running() || killed.process.waitForFinished(5000));
            ASSERT_EQ(killed.process.exitStatus(), QProcess::CrashExit) << "not killed before change " << at;
        }

        // The next start finishes a change that was begun; page 2 offers the
        // update that waits, and Install starts it, verified.
        Running next(folder.file("Patchwell/patchwell"), {}, environment());
        const QString window = WaitForWindow(kWindowTitle);
        ASSERT_FALSE(window.isEmpty());
        QByteArray errors;
        for (int pressed = 0; pressed < 40 && !errors.contains("page 2 laid out"); ++pressed) {
            Press(window, "Return");
            next.process.waitForReadyRead(250);
            errors += next.process.readAllStandardError();
        }
        ASSERT_TRUE(errors.contains("page 2 laid out"));
        const Files found = keptSet();
        const bool old = found == earlierSet;
        EXPECT_TRUE(old || found == newSet) << ::testing::PrintToString(found);
        (old ? endedOld : endedNew) += 1;

        // Alt+I until the hand-off takes it (a key sent while the window manager
        // is still giving the window its focus can be lost); it disables
        // Install at once, so a second press does nothing.
        // The updater leaves its mark beside the checked copy it runs from.
        auto started = [&] {
            QDirIterator marks(runtime.path(), {"setup.sh.started"}, QDir::Files, QDirIterator::Subdirectories);
            return marks.hasNext() ? marks.next() : QString();
        };
        for (int pressed = 0; pressed < 30 && next.running() && started().isEmpty(); ++pressed) {
            Press(window, "alt+i");
            if (WaitUntil([&] { return !started().isEmpty() || !next.running(); }, 500))
                break;
        }
        EXPECT_TRUE(WaitUntil([&] { return !started().isEmpty(); }, 15000))
            << "Install did not start the waiting update: " << ShownWindow("Patchwell").toStdString();
        EXPECT_TRUE(!next.running() || next.process.waitForFinished(10000));
        QFile::remove(started());
    }
    // Both ends were met: kills before the change began, and after.
    EXPECT_GT(endedOld, 0);
    EXPECT_GT(endedNew, 0);
}

} // namespace
