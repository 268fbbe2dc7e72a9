// Updates published as the vendor publishes them with minisign and b2sum, from
// the update check to the hand-off, through the real window against a real FTP
// server that offers only files the vendor really signed: a signed descriptor
// that vouches for the update's length and digest is kept with the update as
// one set; a descriptor or an update that it does not vouch for, an expired or
// an older one, ends the run with the reason and changes nothing; only the
// installation's defaults decide; several keys are trusted at once; and an
// update changed on disk after its download is never started.
#include "platform/Clock.h"
#include "settings/modINI.h"
#include "update/MinisignSignature.h"

#include "OnlineWizardTest.h"
#include "common/Minisign.h"
#include "common/SignedDescriptor.h"
#include "common/Wait.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

using namespace patchwell;

namespace {

const std::string kEarlierUpdate = "#!/bin/sh\necho the Quorvane 3.28 updater\n";
const std::string kOlderUpdate = "#!/bin/sh\necho the Quorvane 3.26 updater\n";
const std::string kEarlierDescriptor = "[Version]\nVersion=3.28\nPATH=~~/Update/setup.run\n";
const std::string kEarlierFetched = "[Version]\nVersion=3.20\n";
const std::string kEarlierAccepted = "[Accepted]\nVersion=3.28\n";
const std::string kDefaults = "[Patchwell]\nAppName=Quorvane\nHOST=127.0.0.1\nUSER=vendor\nSEECONFIG=1\nShowWizard=1\n";
const QString kRejected =
    QStringLiteral("The update UPDATES/SETUP.RUN was rejected because it could not be verified as genuine: ");
const QString kDescriptorRejected =
    QStringLiteral("The update information Version.ini was rejected because it could not be verified as genuine: ");
const QString kNothingChanged = QStringLiteral(".  Nothing was changed.");

/// The moment of every check below.
const QDateTime kNow(QDate(2026, 3, 5), QTime(21, 7, 30));

class SignedUpdateTest : public OnlineWizardTest {
protected:
    /// The defaults file carries the vendor's public key(s), as the vendor ships it.
    void trustTheVendor(const QString& trusted = {})
    {
        install.writeText("Patchwell/PatchwellDefaults.ini",
                          kDefaults + "UpdatePublicKey=" + (trusted.isEmpty() ? key() : trusted).toStdString() + "\n");
    }

    QString key() const { return vendor.publicKey(); }

    /// Publishes `update` as `version` the way the vendor does: the update with
    /// its signature (unless `updateSignature` is false), and Version.ini, which
    /// vouches for its length and digest (b2sum's) and carries `extra` lines,
    /// with its own signature beside it. `signer` signs both.
    void publish(const std::string& version, const std::string& update, const MinisignKey& signer,
                 const std::string& extra = {}, bool updateSignature = true)
    {
        serve("Updates/setup.run", update);
        QFile::remove(serverRoot.file("Updates/setup.run.minisig"));
        if (updateSignature) {
            ASSERT_TRUE(signer.sign(serverRoot.file("Updates/setup.run")));
        }
        serve("Version.ini", VouchingDescriptor(version, serverRoot.file("Updates/setup.run"), extra));
        ASSERT_TRUE(signer.sign(serverRoot.file("Version.ini")));
    }

    /// The 3.28 update kept by an earlier run, waiting to be installed: the update
    /// with its signature, the kept descriptor, the descriptor as signed with its
    /// signature, the version accepted, and a fetched copy left by a later check.
    void earlierUpdate()
    {
        install.writeText(data("Update/setup.run"), kEarlierUpdate);
        ASSERT_TRUE(vendor.sign(install.folder.file(data("Update/setup.run"))));
        install.writeText(data("Version.signed.ini"),
                          VouchingDescriptor("3.28", install.folder.file(data("Update/setup.run"))));
        ASSERT_TRUE(vendor.sign(install.folder.file(data("Version.signed.ini"))));
        install.writeText(data("Version.ini"), kEarlierDescriptor);
        install.writeText(data("Version2.ini"), kEarlierFetched);
        install.writeText("Patchwell/PatchwellAccepted.ini", kEarlierAccepted);
        earlier = snapshot();
    }

    /// Every file of the kept set and around it, with its bytes.
    std::map<QString, std::string> snapshot() const
    {
        std::map<QString, std::string> files;
        for (const QString& folder : {data(""), data("Update/"), QString("Patchwell/")}) {
            for (const QString& name :
                 QDir(install.folder.file(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (name != "Patchwell.ini")
                    files[folder + name] = install.readText(folder + name);
            }
        }
        return files;
    }

    /// The run ended with `info` starting so, and changed no file.
    void expectNothingChanged(const QString& info)
    {
        EXPECT_TRUE(label("lblInfo")->text().startsWith(info)) << label("lblInfo")->text().toStdString();
        EXPECT_TRUE(label("lblInfo")->text().endsWith(kNothingChanged)) << label("lblInfo")->text().toStdString();
        EXPECT_EQ(label("lblEnd")->text(), "Click Finish to end Patchwell.");
        EXPECT_FALSE(form->runState().blnUpdateReady);
        EXPECT_TRUE(install.boxes.empty());
        EXPECT_EQ(snapshot(), earlier);
    }

    TempFolder keys;
    MinisignKey vendor{keys.path(), "vendor"};
    MinisignKey stranger{keys.path(), "stranger"};
    std::map<QString, std::string> earlier;
};

TEST_F(SignedUpdateTest, AGenuineUpdateIsKeptWithItsSetAndWaitsToBeInstalled)
{
    const clock::Override now(kNow);
    trustTheVendor();
    ASSERT_NO_FATAL_FAILURE(publish("3.30", kUpdate, vendor));
    startServer();
    settings();
    ASSERT_NO_FATAL_FAILURE(earlierUpdate());
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());

    EXPECT_EQ(label("lblInfo")->text(), "Patchwell successfull !");
    EXPECT_EQ(label("lblEnd")->text(), "Update download finished 2 file(s) updated !");
    EXPECT_TRUE(form->runState().blnUpdateReady);
    EXPECT_TRUE(server->waitForEvent("sent Version.ini.minisig "));
    EXPECT_TRUE(server->waitForEvent("sent Updates/setup.run.minisig "));

    // The whole new set in place of the earlier one, and nothing else left.
    const QString update = install.folder.file(data("Update/setup.run"));
    EXPECT_EQ(install.readText(data("Update/setup.run")), kUpdate);
    EXPECT_EQ(install.readText(data("Update/setup.run.minisig")), serverRoot.read("Updates/setup.run.minisig"));
    EXPECT_EQ(install.readText(data("Version.signed.ini")), serverRoot.read("Version.ini"));
    EXPECT_EQ(install.readText(data("Version.signed.ini.minisig")), serverRoot.read("Version.ini.minisig"));
    EXPECT_EQ(ReadIni(install.folder.file(data("Version.ini")), "Version", "Version"), "3.30");
    EXPECT_EQ(ReadIni(install.folder.file(data("Version.ini")), "Version", "PATH"), update);
    EXPECT_EQ(install.readText("Patchwell/PatchwellAccepted.ini"), "[Accepted]\nVersion=3.30\n");
    EXPECT_TRUE(QFileInfo(update).permissions() & QFileDevice::ExeOwner);
    EXPECT_TRUE(CheckSignatureFile(update, update + ".minisig", key()).genuine);
    EXPECT_EQ(QDir(install.folder.file(data(""))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Update", "Version.ini", "Version.signed.ini", "Version.signed.ini.minisig"}));
    EXPECT_EQ(
        QDir(install.folder.file(data("Update"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({"setup.run", "setup.run.minisig"}));
}

TEST_F(SignedUpdateTest, WhatTheVendorDidNotVouchForEndsTheRunWithItsReasonAndChangesNothing)
{
    const clock::Override now(kNow);
    const std::string endless(kUpdate.size(), 'x');
    const struct {
        const char* name;
        std::function<void()> publishIt;
        QString info;
    } cases[] = {
        {"a descriptor altered after signing",
         [&] {
             publish("3.30", kUpdate, vendor);
             serve("Version.ini", serverRoot.read("Version.ini") + "LastVersion=3.29\r\n");
         },
         kDescriptorRejected + "the signature does not match the file"},
        {"a descriptor without its signature",
         [&] {
             publish("3.30", kUpdate, vendor);
             QFile::remove(serverRoot.file("Version.ini.minisig"));
         },
         kDescriptorRejected + "its signature Version.ini.minisig could not be fetched from the server"},
        {"a descriptor signed by a second key that is not trusted", [&] { publish("3.30", kUpdate, stranger); },
         kDescriptorRejected + "the signature was made with another key"},
        {"a descriptor signature of 5000 bytes",
         [&] {
             publish("3.30", kUpdate, vendor);
             serve("Version.ini.minisig", std::string(5000, 's'));
         },
         kDescriptorRejected
             + "its signature Version.ini.minisig could not be fetched: the signature file is larger than 4096 bytes"},
        {"a descriptor of 100 MB",
         [&] {
             publish("3.30", kUpdate, vendor);
             QFile descriptor(serverRoot.file("Version.ini"));
             ASSERT_TRUE(descriptor.resize(100 * 1000 * 1000));
         },
         "Patchwell could not read the update information Version.ini from the Quorvane Patchwell Server: it is "
         "larger than 65536 bytes"},
        {"an expired descriptor", [&] { publish("3.30", kUpdate, vendor, "Expires=2026-03-04\r\n"); },
         "The update information on the Quorvane Patchwell Server expired on 2026-03-04"},
        {"an expiry that is not a date", [&] { publish("3.30", kUpdate, vendor, "Expires=next Tuesday\r\n"); },
         "Patchwell could not read the update information Version.ini from the Quorvane Patchwell Server: its "
         "expiry date \"next Tuesday\" is not a date in the form YYYY-MM-DD"},
        {"an old genuine update under a new descriptor",
         [&] {
             publish("3.30", kUpdate, vendor);
             serve("Updates/setup.run", kOlderUpdate);
             ASSERT_TRUE(vendor.sign(serverRoot.file("Updates/setup.run")));
         },
         kRejected + "its BLAKE2b-512 digest is not the one that the update information gives"},
        {"an update longer than the descriptor says",
         [&] {
             publish("3.30", kUpdate, vendor);
             serve("Updates/setup.run", kUpdate + endless);
         },
         kRejected + "it is longer than the 41 bytes that the update information gives"},
        {"a descriptor that does not say what the update is",
         [&] {
             publish("3.30", kUpdate, vendor);
             serve("Version.ini", "[Version]\r\nVersion=3.30\r\n");
             ASSERT_TRUE(vendor.sign(serverRoot.file("Version.ini")));
         },
         kRejected + "the update information gives no length for it (UpdateSize)"},
        {"the update's own signature by another key",
         [&] {
             publish("3.30", kUpdate, vendor);
             ASSERT_TRUE(stranger.sign(serverRoot.file("Updates/setup.run")));
         },
         kRejected + "the signature was made with another key"},
        {"the update's own signature damaged",
         [&] {
             publish("3.30", kUpdate, vendor);
             serve("Updates/setup.run.minisig", serverRoot.read("Updates/setup.run.minisig").substr(0, 60));
         },
         kRejected + "the signature file is damaged or not a minisign signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trustTheVendor();
        ASSERT_NO_FATAL_FAILURE(c.publishIt());
        startServer();
        settings();
        ASSERT_NO_FATAL_FAILURE(earlierUpdate());
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());
        expectNothingChanged(c.info);

        // Finish ends the wizard without starting anything.
        QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
        EXPECT_EQ(install.exitCodes, std::vector<int>{0});
        EXPECT_EQ(form->runState().intClosing, 0);
        install.exitCodes.clear();
        form.reset();
        server.reset();
    }
}

TEST_F(SignedUpdateTest, AnOlderGenuineDescriptorAfterTheKeptOneWasDeletedIsNotTakenForNew)
{
    const clock::Override now(kNow);
    trustTheVendor();
    // The vendor really published 3.26 once; the server offers it again.
    ASSERT_NO_FATAL_FAILURE(publish("3.26", kOlderUpdate, vendor));
    startServer();
    settings();
    ASSERT_NO_FATAL_FAILURE(earlierUpdate());
    for (const char* gone : {"Version.ini", "Version.signed.ini", "Version.signed.ini.minisig"})
        install.remove(data(gone));
    ASSERT_NO_FATAL_FAILURE(connect()); // page 1 makes a kept descriptor anew, with the installed version
    earlier = snapshot();
    ASSERT_NO_FATAL_FAILURE(check());
    expectNothingChanged("The Version on the Quorvane Patchwell Server is 3.26, older than Version 3.28, which "
                         "Patchwell has accepted before");
}

TEST_F(SignedUpdateTest, AnyOfSeveralTrustedKeysVouchesForTheSet)
{
    const clock::Override now(kNow);
    const MinisignKey next(keys.path(), "next");
    // While the vendor replaces its key, the defaults trust the old and the new one.
    trustTheVendor("  " + key() + "  " + next.publicKey() + " ");
    ASSERT_NO_FATAL_FAILURE(publish("3.30", kUpdate, next));
    startServer();
    settings();
    ASSERT_NO_FATAL_FAILURE(earlierUpdate());
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_EQ(label("lblInfo")->text(), "Patchwell successfull !");
    EXPECT_EQ(install.readText(data("Update/setup.run")), kUpdate);
    EXPECT_EQ(install.readText(data("Version.signed.ini.minisig")), serverRoot.read("Version.ini.minisig"));
}

TEST_F(SignedUpdateTest, AnUpdateWithoutItsOwnSignatureIsKeptOnTheDescriptorsWordAndTheEarlierSignatureGoes)
{
    const clock::Override now(kNow);
    trustTheVendor();
    ASSERT_NO_FATAL_FAILURE(publish("3.30", kUpdate, vendor, {}, false));
    startServer();
    settings();
    ASSERT_NO_FATAL_FAILURE(earlierUpdate());
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_EQ(label("lblInfo")->text(), "Patchwell successfull !");
    EXPECT_EQ(install.readText(data("Update/setup.run")), kUpdate);
    EXPECT_FALSE(install.exists(data("Update/setup.run.minisig"))) << "the 3.28 signature would not match 3.30";
    EXPECT_EQ(install.readText(data("Version.signed.ini")), serverRoot.read("Version.ini"));
}

TEST_F(SignedUpdateTest, OnlyTheInstallationsDefaultsDecideWhetherUpdatesAreVerified)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n"); // unsigned
    serve("Updates/setup.run", kUpdate);               // unsigned
    const struct {
        const char* name;
        bool keyInDefaults;
        std::string userSettings;
        bool accepted;
    } cases[] = {
        {"a key in the user's settings only", false, "UpdatePublicKey=" + key().toStdString() + "\n", true},
        {"the user's settings clear the key", true, "UpdatePublicKey=\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.keyInDefaults)
            trustTheVendor();
        else
            install.writeText("Patchwell/PatchwellDefaults.ini", kDefaults);
        install.remove(data("Update/setup.run"));
        install.remove(data("Version.ini"));
        startServer();
        settings("FILES1=Updates/setup.run\nPATH1=~~/Update/setup.run\n" + c.userSettings);
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());
        EXPECT_EQ(form->runState().blnUpdateReady, c.accepted);
        EXPECT_EQ(install.exists(data("Update/setup.run")), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(label("lblInfo")->text().startsWith(kDescriptorRejected))
                << label("lblInfo")->text().toStdString();
        }
        form.reset();
        server.reset();
        install.boxes.clear();
    }
}

TEST_F(SignedUpdateTest, AFileOfTheSetBehindALinkThatLeadsOutOfTheDataFolderStopsTheRun)
{
    const clock::Override now(kNow);
    trustTheVendor();
    ASSERT_NO_FATAL_FAILURE(publish("3.30", kUpdate, vendor));
    startServer();
    settings();
    ASSERT_NO_FATAL_FAILURE(earlierUpdate());
    TempFolder outside;
    outside.write("victim", "not Patchwell's");
    install.remove(data("Update/setup.run.minisig"));
    ASSERT_TRUE(QFile::link(outside.file("victim"), install.folder.file(data("Update/setup.run.minisig"))));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());

    EXPECT_EQ(label("lblInfo")->text(),
              "Patchwell could not save UPDATES/SETUP.RUN on this computer.  Nothing was changed.");
    ASSERT_EQ(install.boxes.size(), 1u);
    EXPECT_EQ(install.boxes[0].prompt,
              "Patchwell could not save UPDATES/SETUP.RUN: " + install.folder.file(data("Update/setup.run.minisig"))
                  + " is a link, or lies behind one, that leads outside the folder "
                  + install.folder.file(data("")).chopped(1) + ".");
    EXPECT_EQ(outside.read("victim"), "not Patchwell's");
    EXPECT_EQ(install.readText(data("Update/setup.run")), kEarlierUpdate);
    EXPECT_EQ(install.readText(data("Version.ini")), kEarlierDescriptor);
}

TEST_F(SignedUpdateTest, AServerThatTricklesIsLeftWithItsReasonAfterAMinute)
{
    const clock::Override now(kNow);
    trustTheVendor();
    // Large enough that the update trickles once its first 4096 bytes are out;
    // the descriptor and the signatures are smaller.
    const std::string large = kUpdate + std::string(64 * 1024, '#');
    ASSERT_NO_FATAL_FAILURE(publish("3.30", large, vendor));
    FtpServer::Options trickling;
    trickling.trickle = 2.0; // one byte every 2 seconds: no stall, yet hardly anything
    trickling.trickleAfter = 4096;
    startServer(trickling);
    settings();
    ASSERT_NO_FATAL_FAILURE(earlierUpdate());
    ASSERT_NO_FATAL_FAILURE(connect());
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return button("cmdNext")->text() == "Finish" && button("cmdNext")->isEnabled(); }, 120000));
    EXPECT_GE(clock.elapsed(), 55000);
    // What came stays beside the update, with its record, for the next run to
    // continue; nothing else is new.
    const QString partial = install.folder.file(data("Update/.setup.run.partial"));
    const std::string kept = install.readText(data("Update/.setup.run.partial"));
    EXPECT_GE(kept.size(), 4096u);
    EXPECT_TRUE(kept == large.substr(0, kept.size()));
    EXPECT_TRUE(QFile::remove(partial) && QFile::remove(partial + ".ini"));
    expectNothingChanged("The download of UPDATES/SETUP.RUN failed: the server sent fewer than 128 bytes a second "
                         "for 60 seconds (");
}

/// The hand-off's own check, on the file as it is when the hand-off starts it.
class SignedHandoffTest : public SignedUpdateTest {
protected:
    void SetUp() override
    {
        SignedUpdateTest::SetUp();
        // Checked updates start from private copies in the user's runtime folder.
        previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
        SignedUpdateTest::TearDown();
    }

    /// The mark that the started updater left beside itself: beside `program`,
    /// or beside a private copy of it. Empty while none has started.
    QString startedMark(const QString& program) const
    {
        const QString name = QFileInfo(program).fileName() + ".started";
        if (QFile::exists(program + ".started"))
            return program + ".started";
        const QDir copies(runtime.file("patchwell-copies"));
        for (const QString& copy : copies.entryList({"copy-*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFile::exists(copies.filePath(copy + "/" + name)))
                return copies.filePath(copy + "/" + name);
        }
        return {};
    }
    bool startedFromACopy(const QString& program) const
    {
        return startedMark(program).startsWith(runtime.file("patchwell-copies/copy-"));
    }
    bool started(const QString& program) const { return !startedMark(program).isEmpty(); }
    void forgetStarts(const QString& program) const
    {
        QFile::remove(program + ".started");
        QDir(runtime.file("patchwell-copies")).removeRecursively();
    }

    TempFolder runtime;
    QByteArray previousRuntime;

    /// A run that downloads the signed test updater as the update file, up to Finish.
    void downloadASignedUpdater(const std::string& extraSettings)
    {
        trustTheVendor();
        serve("Updates/setup.sh", updaterScript());
        ASSERT_TRUE(vendor.sign(serverRoot.file("Updates/setup.sh")));
        serve("Version.ini", VouchingDescriptor("3.30", serverRoot.file("Updates/setup.sh")));
        ASSERT_TRUE(vendor.sign(serverRoot.file("Version.ini")));
        startServer();
        settings("FILES1=Updates/setup.sh\nPATH1=~~/setup.sh\n" + extraSettings);
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());
        ASSERT_TRUE(form->runState().blnUpdateReady);
    }

    static std::string updaterScript()
    {
        QFile updater(QStringLiteral(PATCHWELL_BIN_DIR "/updater-standin.sh"));
        return updater.open(QIODevice::ReadOnly) ? updater.readAll().toStdString() : std::string();
    }

    /// The downloaded updater, changed on disk: it would still leave its mark if started.
    void swapTheDownloadedUpdater() const
    {
        install.writeText(data("setup.sh"), updaterScript() + "# and something else\n");
    }

    QString downloaded() const { return install.folder.file(data("setup.sh")); }

    /// The full path of a "~~/" setting under the data folder.
    QString inDataFolder(const std::string& setting) const
    {
        return install.folder.file(data(QString::fromStdString(setting.substr(3))));
    }

    QString refusal(const QString& program) const
    {
        return "Patchwell did not start the update program \"" + program
               + "\" because it could not be verified as genuine: it is not the update that the update information "
                 "kept with it describes (its length or BLAKE2b-512 digest differs).  Patchwell will now end.";
    }
};

TEST_F(SignedHandoffTest, InstallStartsAGenuineUpdateButNotOneChangedSinceItsDownload)
{
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "changed on disk" : "as downloaded");
        ASSERT_NO_FATAL_FAILURE(downloadASignedUpdater(""));
        form.reset();
        server.reset();
        install.boxes.clear();

        // The next time Patchwell runs, page 2 offers the waiting update.
        ASSERT_NO_FATAL_FAILURE(startOnPage1());
        ASSERT_NO_FATAL_FAILURE(next());
        ASSERT_TRUE(button("cmdInstall")->isEnabled());
        if (swapped)
            swapTheDownloadedUpdater();
        QTest::mouseClick(button("cmdInstall"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return install.ended(); }, 10000));
        EXPECT_EQ(form->runState().intClosing, 1) << "Patchwell ends through its unload";
        if (swapped) {
            ASSERT_EQ(install.boxes.size(), 1u);
            EXPECT_EQ(install.boxes[0].prompt, refusal(downloaded()));
            EXPECT_EQ(install.boxes[0].style, vbOKOnly | vbCritical);
            QTest::qWait(300); // a wrongly started updater has time to leave its mark
            EXPECT_FALSE(started(downloaded()));
        } else {
            EXPECT_TRUE(install.boxes.empty());
            EXPECT_TRUE(WaitUntil([&] { return startedFromACopy(downloaded()); }, 10000)) << startedMark(downloaded());
        }
        form.reset();
        install.exitCodes.clear();
        forgetStarts(downloaded());
        install.remove(data("Version.ini"));
        install.remove("Patchwell/PatchwellAccepted.ini"); // the same version is offered again
    }
}

TEST_F(SignedHandoffTest, FinishChecksTheAfterUpdateProgramOnlyWhenItIsTheDownloadedUpdate)
{
    install.writeText(data("after update.sh"), updaterScript());
    QFile::setPermissions(install.folder.file(data("after update.sh")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        const char* name;
        std::string execFiles;
        bool swap;
        bool descriptorElsewhere; // the kept descriptor no longer names the download
        bool starts;
    } cases[] = {
        {"the user's own program, unsigned, as it is", "~~/after update.sh", false, false, true},
        {"the downloaded update itself, from its checked copy", "~~/setup.sh", false, false, true},
        {"the downloaded update, changed on disk", "~~/setup.sh", true, false, false},
        {"the downloaded update, changed, and the descriptor pointed elsewhere", "~~/setup.sh", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install.remove(data("Version.ini"));
        install.remove("Patchwell/PatchwellAccepted.ini"); // the same version is offered again
        ASSERT_NO_FATAL_FAILURE(downloadASignedUpdater("EXECUTE=1\nEXECFILES=" + c.execFiles + "\n"));
        install.boxes.clear();
        if (c.swap)
            swapTheDownloadedUpdater();
        if (c.descriptorElsewhere)
            install.writeText(data("Version.ini"), "[Version]\nVersion=3.30\nPATH=~~/after update.sh\n");
        const QString program = inDataFolder(c.execFiles);
        QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return install.ended(); }, 10000));
        if (c.starts) {
            EXPECT_TRUE(WaitUntil([&] { return started(program); }, 10000));
            EXPECT_EQ(startedFromACopy(program), c.execFiles == "~~/setup.sh") << startedMark(program);
            EXPECT_TRUE(install.boxes.empty());
        } else {
            ASSERT_EQ(install.boxes.size(), 1u);
            EXPECT_EQ(install.boxes[0].prompt, refusal(program));
            QTest::qWait(300); // a wrongly started updater has time to leave its mark
            EXPECT_FALSE(started(program));
        }
        forgetStarts(program);
        install.exitCodes.clear();
        form.reset();
        server.reset();
    }
}

} // namespace
