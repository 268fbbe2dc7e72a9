// The kept set changes as one: the update check, a process of its own
// (update-run) against the real FTP server, is killed for real before each
// rename, link, permission change and removal that a run makes, one run for
// each; what the next start finds is the whole earlier set or the whole new one,
// the waiting update is verified either way, and the next run leaves nothing
// of the killed one behind.
#include "update/KeptSet.h"
#include "update/WaitingUpdateCheck.h"

#include "common/FtpServer.h"
#include "common/Minisign.h"
#include "common/SignedDescriptor.h"
#include "common/TempFolder.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace patchwell;

namespace {

const std::string kEarlierUpdate = "#!/bin/sh\necho the Quorvane 3.28 updater\n";
const std::string kNewUpdate = "#!/bin/sh\necho the Quorvane 3.30 updater\n" + std::string(200 * 1024, '#');

/// A file's bytes and permissions.
struct Content {
    std::string bytes;
    QFileDevice::Permissions permissions;
    bool operator==(const Content& other) const = default;
};
using Files = std::map<QString, Content>;

void PrintTo(const Content& content, std::ostream* out)
{
    *out << content.bytes.size() << " bytes " << std::hex << int(content.permissions) << std::dec << " \""
         << content.bytes.substr(0, 60) << "\"";
}

class KilledRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir top(root.path());
        ASSERT_TRUE(top.mkpath("App") && top.mkpath("Data/Update") && top.mkpath("Server/Updates"));
        // The server offers 3.30, signed and vouched for as the vendor publishes it.
        root.write("Server/Updates/setup.run", kNewUpdate);
        ASSERT_TRUE(vendor.sign(root.file("Server/Updates/setup.run")));
        root.write("Server/Version.ini", VouchingDescriptor("3.30", root.file("Server/Updates/setup.run")));
        ASSERT_TRUE(vendor.sign(root.file("Server/Version.ini")));
        server = std::make_unique<FtpServer>(root.file("Server"));

        // 3.28 waits to be installed, kept by an earlier run.
        root.write("App/PatchwellDefaults.ini",
                   "[Patchwell]\nUpdatePublicKey=" + vendor.publicKey().toStdString() + "\n");
        root.write("App/Patchwell.ini",
                   "[Patchwell]\nFILES1=Updates/setup.run\nPATH1=" + data("Update/setup.run").toStdString() + "\n");
        root.write("App/PatchwellAccepted.ini", "[Accepted]\nVersion=3.28\n");
        root.write("Data/Update/setup.run", kEarlierUpdate);
        QFile::setPermissions(root.file("Data/Update/setup.run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(vendor.sign(data("Update/setup.run")));
        root.write("Data/Version.signed.ini", VouchingDescriptor("3.28", data("Update/setup.run")));
        ASSERT_TRUE(vendor.sign(data("Version.signed.ini")));
        root.write("Data/Version.ini",
                   "[Version]\nVersion=3.28\nPATH=" + data("Update/setup.run").toStdString() + "\n");
        earlier = everything();
    }

    QString data(const QString& name) const { return root.file("Data/" + name); }

    /// Every file of Patchwell's folder and the data folder, hidden ones included.
    Files everything() const
    {
        Files files;
        for (const char* folder : {"App", "Data"}) {
            QDirIterator it(root.file(folder), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                files[QDir(root.path()).relativeFilePath(file)] =
                    Content{root.read(QDir(root.path()).relativeFilePath(file)), QFileInfo(file).permissions()};
            }
        }
        return files;
    }

    /// The kept set, the kept descriptor without the moment of its last check.
    Files keptSet() const
    {
        Files set;
        for (const char* file :
             {"Data/Update/setup.run", "Data/Update/setup.run.minisig", "Data/Version.ini", "Data/Version.signed.ini",
              "Data/Version.signed.ini.minisig", "App/PatchwellAccepted.ini"}) {
            const QString path = root.file(file);
            set[file] = Content{root.read(file),
                                QFileInfo::exists(path) ? QFileInfo(path).permissions() : QFileDevice::Permissions()};
        }
        set["Data/Version.ini"].bytes = QString::fromStdString(set["Data/Version.ini"].bytes)
                                            .remove(QRegularExpression("LastChecked=[^\r\n]*\r?\n"))
                                            .toStdString();
        return set;
    }

    /// Puts the earlier files back, and nothing else.
    void restore(const Files& files) const
    {
        for (const char* folder : {"App", "Data"})
            ASSERT_TRUE(QDir(root.file(folder)).removeRecursively());
        ASSERT_TRUE(QDir(root.path()).mkpath("App") && QDir(root.path()).mkpath("Data/Update"));
        for (const auto& [name, content] : files) {
            root.write(name, content.bytes);
            QFile::setPermissions(root.file(name), content.permissions);
        }
    }

    struct Ran {
        bool killed = false;
        int exitCode = -1;
        QString output;
    };

    /// update-run in a process of its own; with `killAt`, killed before that
    /// change; with `failAt`, that change fails as a refusing disk fails it.
    Ran run(std::optional<long> killAt = std::nullopt, const QString& log = {},
            std::optional<long> failAt = std::nullopt) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", PATCHWELL_BIN_DIR "/libkill-at.so");
        environment.insert("PATCHWELL_KILL_UNDER", root.path() + "/");
        if (killAt)
            environment.insert("PATCHWELL_KILL_AT", QString::number(*killAt));
        if (!log.isEmpty())
            environment.insert("PATCHWELL_KILL_LOG", log);
        if (failAt)
            environment.insert("PATCHWELL_FAIL_AT", QString::number(*failAt));
        // The library goes in before the sanitizers' runtime, when they are built in.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(PATCHWELL_BIN_DIR "/update-run",
                      {"--app", root.file("App"), "--data", root.file("Data"), "--host", server->host(), "--user",
                       server->options().user, "--password", server->options().password});
        Ran ran;
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "update-run did not end";
            process.kill();
            process.waitForFinished();
            return ran;
        }
        ran.killed = process.exitStatus() == QProcess::CrashExit;
        ran.exitCode = process.exitCode();
        ran.output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
        return ran;
    }

    /// The changes that a whole run makes, in order, as "N CALL PATH"; the run's
    /// files are put back afterwards.
    QStringList changesOfARun() const
    {
        const QString log = root.file("changes.log");
        QFile::remove(log);
        const Ran whole = run(std::nullopt, log);
        EXPECT_EQ(whole.exitCode, 0) << whole.output.toStdString();
        QFile changes(log);
        EXPECT_TRUE(changes.open(QIODevice::ReadOnly));
        return QString::fromUtf8(changes.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    /// Whether Install would start the waiting update: its check, as the hand-off makes it.
    bool waitingUpdateVerified() const
    {
        const QString update = data("Update/setup.run");
        return CheckWaitingUpdate(update, WaitingUpdateRecord::For(update, root.file("Data") + "/"), vendor.publicKey(),
                                  {})
            .genuine;
    }

    TempFolder root;
    TempFolder keys;
    MinisignKey vendor{keys.path(), "vendor"};
    std::unique_ptr<FtpServer> server;
    Files earlier;
};

TEST_F(KilledRunTest, AKillBeforeAnyChangeOfARunLeavesTheWholeEarlierSetOrTheWholeNewOne)
{
    // A whole run first: how many changes it makes, and the set it keeps.
    const Files earlierSet = keptSet();
    const QStringList steps = changesOfARun();
    const Files newSet = keptSet();
    ASSERT_NE(newSet, earlierSet);
    ASSERT_GE(steps.size(), 20) << steps.join('\n').toStdString();

    int endedOld = 0;
    int endedNew = 0;
    for (long at = 1; at <= steps.size(); ++at) {
        SCOPED_TRACE("killed before " + steps[at - 1].toStdString());
        ASSERT_NO_FATAL_FAILURE(restore(earlier));
        const Ran killed = run(at);
        ASSERT_TRUE(killed.killed) << killed.output.toStdString();

        // What the next start finds, once it has finished a change that was begun.
        ASSERT_TRUE(CompleteKeptSetChange(root.file("Data") + "/"));
        const Files found = keptSet();
        const bool old = found == earlierSet;
        EXPECT_TRUE(old || found == newSet) << ::testing::PrintToString(found);
        (old ? endedOld : endedNew) += 1;
        EXPECT_TRUE(waitingUpdateVerified()) << "Install finds a verified update either way";

        // The next run brings the new set, and nothing of the killed one is left.
        const Ran next = run();
        EXPECT_EQ(next.exitCode, old ? 0 : 1) << next.output.toStdString();
        EXPECT_EQ(keptSet(), newSet);
        QStringList names;
        for (const auto& [name, content] : everything())
            names << name;
        QStringList expected{"App/Patchwell.ini",       "App/PatchwellAccepted.ini",      "App/PatchwellDefaults.ini",
                             "Data/Update/setup.run",   "Data/Update/setup.run.minisig",  "Data/Version.ini",
                             "Data/Version.signed.ini", "Data/Version.signed.ini.minisig"};
        if (!old)
            expected << "Data/Version2.ini"; // found nothing newer: its fetched copy stays
        EXPECT_EQ(names, expected);
    }
    // Both ends were met: kills before the change began, and after.
    EXPECT_GT(endedOld, 0);
    EXPECT_GT(endedNew, 0);
}

TEST_F(KilledRunTest, AKillDuringTheDownloadLeavesTheEarlierSetAndOnlyTheBytesToContinue)
{
    FtpServer::Options slow;
    slow.throttle = 50 * 1024; // the update takes about four seconds
    server = std::make_unique<FtpServer>(root.file("Server"), slow);
    const Files earlierSet = keptSet();
    QProcess process;
    process.start(PATCHWELL_BIN_DIR "/update-run",
                  {"--app", root.file("App"), "--data", root.file("Data"), "--host", server->host(), "--user",
                   server->options().user, "--password", server->options().password});
    ASSERT_TRUE(server->waitForEvent("sent Version.ini.minisig ", 10000)) << server->seen().join('\n').toStdString();
    QTest::qWait(1000); // well into the update's download
    ASSERT_EQ(process.state(), QProcess::Running);
    process.kill();
    ASSERT_TRUE(process.waitForFinished(5000));

    EXPECT_EQ(keptSet(), earlierSet);
    QStringList names;
    for (const auto& [name, content] : everything())
        names << name;
    // Beside the earlier set: the bytes that arrived and their record, which the
    // next run continues (ResumedDownloadTest), and no other hidden file.
    EXPECT_EQ(names, QStringList({"App/Patchwell.ini", "App/PatchwellAccepted.ini", "App/PatchwellDefaults.ini",
                                  "Data/Update/.setup.run.partial", "Data/Update/.setup.run.partial.ini",
                                  "Data/Update/setup.run", "Data/Update/setup.run.minisig", "Data/Version.ini",
                                  "Data/Version.signed.ini", "Data/Version.signed.ini.minisig"}));
}

TEST_F(KilledRunTest, ARenameRefusedAfterTheChangeBeganIsToldAsItIsAndFinishedAtTheNextStart)
{
    const Files earlierSet = keptSet();
    const QStringList steps = changesOfARun();
    const Files newSet = keptSet();
    // The last rename: the fetched descriptor into the kept one's place.
    const QString kept = data("Version.ini");
    const qsizetype last =
        steps.lastIndexOf(QRegularExpression("^\\d+ rename " + QRegularExpression::escape(kept) + "$"));
    ASSERT_GE(last, 0) << steps.join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(restore(earlier));

    const Ran refused = run(std::nullopt, {}, last + 1);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "KeptInPart 2: " + kept + ": input/output error") << refused.output.toStdString();
    // Exactly what the end says: every file but the kept descriptor holds the new update.
    Files found = keptSet();
    EXPECT_EQ(found["Data/Version.ini"], earlierSet.at("Data/Version.ini"));
    found["Data/Version.ini"] = newSet.at("Data/Version.ini");
    EXPECT_EQ(found, newSet);

    ASSERT_TRUE(CompleteKeptSetChange(root.file("Data") + "/"));
    EXPECT_EQ(keptSet(), newSet);
    EXPECT_TRUE(waitingUpdateVerified());
}

} // namespace
