// The update check from the welcome page to Finish, through the real window's
// buttons, against a real FTP server: every outcome of a run with the files it
// leaves in the data folder, the version rules, the connecting page, and what
// a cancel, a close or a broken transfer does to a run.
#include "handoff/frmUpgrade.h"
#include "platform/Clock.h"
#include "settings/modINI.h"
#include "wizard/TransferFrame.h"

#include "OnlineWizardTest.h"
#include "common/CurrentFolder.h"
#include "common/Wait.h"

#include <QApplication>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

using UpdateRunTest = OnlineWizardTest;

/// The moment of the checks below, and how the descriptor writes it.
const QDateTime kNow(QDate(2026, 3, 5), QTime(21, 7, 30));
// The kept descriptor's LastChecked must hold exactly this text, since later checks compare it
// verbatim against what the run wrote while kNow was in force.
const char* const kNowText = "5 Mar 2026 at 9:07 pm";

// The server offers 3.25, the installed version (the notice test names it as the current one), so
// nothing is fetched beyond the descriptor. The check is still recorded.
TEST_F(UpdateRunTest, NothingNewerRecordsTheCheckAndKeepsTheFetchedCopy)
{
    // Fixes the time the run reads until the end of the test, so LastChecked can be compared
    // exactly.
    const clock::Override now(kNow);
    serve("Version.ini", "[Version]\nVersion=3.25\n");
    startServer();
    settings();
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());

    EXPECT_EQ(label("lblCaption")->text(), "Thank you for using Patchwell.");
    EXPECT_EQ(label("lblInfo")->text(),
              "No newer updates are available for Quorvane.  The Version on the Quorvane Patchwell Server is 3.25.");
    EXPECT_EQ(label("lblEnd")->text(), "Click Finish to end Patchwell.");
    EXPECT_FALSE(button("cmdBack")->isEnabled());
    EXPECT_FALSE(button("cmdCancel")->isEnabled());
    EXPECT_FALSE(form->runState().blnUpdateReady);
    // The fetched descriptor stays beside the kept one as Version2.ini, byte for byte as served.
    EXPECT_EQ(install.readText(data("Version2.ini")), "[Version]\nVersion=3.25\n");
    // The kept descriptor keeps its earlier content and gains only LastChecked.
    EXPECT_EQ(install.readText(data("Version.ini")),
              std::string("[Version]\nMake Item=Temp info\nLastChecked=") + kNowText + "\n");
    EXPECT_FALSE(install.exists(data("Update/setup.run")));
    EXPECT_TRUE(install.boxes.empty());

    // Finish ends the program at once.
    QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
    // The install fixture records exit calls instead of ending the test process, so one exit with
    // code 0 means Finish ended the program.
    EXPECT_EQ(install.exitCodes, std::vector<int>{0});
}

TEST_F(UpdateRunTest, ANewerUpdateIsDownloadedKeptAndReadyToInstall)
{
    const clock::Override now(kNow);
    // Fixes the mask so the mode checked below does not depend on the environment. The old mask is
    // restored right after the stat.
    const mode_t mask = ::umask(022);
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", kUpdate);
    startServer();
    settings();
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());

    EXPECT_EQ(label("lblCaption")->text(), "Thank you for using Patchwell.");
    EXPECT_EQ(label("lblInfo")->text(), "Patchwell successfull !");
    EXPECT_EQ(label("lblEnd")->text(), "Update download finished 2 file(s) updated !");
    EXPECT_TRUE(form->runState().blnUpdateReady);
    EXPECT_EQ(form->transferFrame().lbl_Time()->text(), "Time remaining : 0 minutes 0 seconds");

    // The update file, whole and runnable by its owner; the fetched descriptor
    // kept in place of the old one, with the keys the run adds.
    const QString update = install.folder.file(data("Update/setup.run"));
    EXPECT_EQ(install.readText(data("Update/setup.run")), kUpdate);
    struct stat status {};
    ASSERT_EQ(::stat(update.toLocal8Bit().constData(), &status), 0);
    ::umask(mask);
    // 0744 means read, write and run for the owner and read only for group and others.
    EXPECT_EQ(status.st_mode & 07777, 0744u) << "runnable by its owner only, writable by nobody else";
    // The fetched copy is gone because it now stands in the kept descriptor's place with the keys
    // the run adds.
    EXPECT_FALSE(install.exists(data("Version2.ini")));
    const QString kept = install.folder.file(data("Version.ini"));
    EXPECT_EQ(ReadIni(kept, "Version", "Version"), "3.30");
    // PATH holds the update's absolute path, and SHORTPATH the same file written with the "~~/"
    // prefix relative to the data folder.
    EXPECT_EQ(ReadIni(kept, "Version", "PATH"), update);
    EXPECT_NE(install.readText(data("Version.ini")).find("\nSHORTPATH=~~/Update/setup.run\n"), std::string::npos);
    EXPECT_EQ(ReadIni(kept, "Version", "LastChecked"), kNowText);
    // The old "Make Item" key is gone, so the kept descriptor was replaced, not merged.
    EXPECT_EQ(install.readText(data("Version.ini")).find("Make Item"), std::string::npos);

    // With the assistant off, a box tells of the download.
    ASSERT_EQ(install.boxes.size(), 1u);
    // The prompt upper-cases both the file name and the destination folder.
    EXPECT_EQ(install.boxes[0].prompt,
              "Download of SETUP.RUN to " + install.folder.file(data("Update")).toUpper() + " successful.");
    EXPECT_EQ(install.boxes[0].style, vbOKOnly | vbInformation);
    EXPECT_EQ(install.boxes[0].title, "Patchwell");
}

// Each case sets up its own installed version, kept record and served version, then checks whether
// the update file was fetched.
TEST_F(UpdateRunTest, VersionRulesDecideWhatIsFetched)
{
    struct Case {
        const char* name;
        const char* installed;
        const char* server;
        bool updateFileMissing; // a kept record whose update file is gone
        bool fetched;
    };
    // The first case compares versions as numbers: 3.9 is greater than 3.10 because 0.9 > 0.10. A
    // non-numeric server version fetches nothing.
    const Case cases[] = {
        {"3.9 is newer than 3.10", "3.10", "3.9", false, true},
        {"the same version is not newer", "3.95", "3.95", false, false},
        {"the same version with the update file gone is fetched again", "3.25", "3.95", true, true},
        {"a server version that is no number is refused", "3.25", "v4", false, false},
    };
    // Each case starts a new server and form and drops both at the end, so the next case connects
    // anew.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve("Version.ini", std::string("[Version]\nVersion=") + c.server + "\n");
        serve("Updates/setup.run", kUpdate);
        startServer();
        settings();
        // Client.ini gives the data folder and the installed version the run compares against.
        install.writeText("Quorvane/Client.ini", "[Registration]\nParentDataPath=" + install.dataFolder().toStdString()
                                                     + "\nVersionNumber=" + c.installed + "\n");
        // Both files are removed so that only the case decides what the data folder holds.
        install.remove(data("Version.ini"));
        install.remove(data("Update/setup.run"));
        // The kept record gives the server's own version (3.95 against an installed 3.25), but its
        // update file was removed above, so the same version is fetched again.
        if (c.updateFileMissing)
            install.writeText(data("Version.ini"),
                              std::string("[Version]\nVersion=") + c.server + "\nPATH=~~/Update/setup.run\n");
        QDir().mkpath(install.folder.file(data("Update")));
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());
        EXPECT_EQ(install.exists(data("Update/setup.run")), c.fetched);
        EXPECT_EQ(form->runState().blnUpdateReady, c.fetched);
        form.reset();
        server.reset();
    }
}

// The server offers a new major version with two notice pictures. The run must show the notice,
// keep no update, and remove the pictures once the notice is gone.
TEST_F(UpdateRunTest, ANewMajorVersionShowsTheNoticeAndRemovesItsPictures)
{
    serve("Version.ini", "[Version]\nVersion=4.0\nLogo=Notice/upgrade.gif\nIcon=Notice/upgrade.ico\n"
                         "LastVersion=3.95\nLastYearPeriod=2025/2026\nyearPeriod=2026/2027\n");
    serve("Notice/upgrade.gif", "GIF89a not really a picture");
    serve("Notice/upgrade.ico", "not an icon either");
    serve("Updates/setup.run", kUpdate);
    startServer();
    settings();
    QStringList notice;
    // The notice is modal and blocks in its own event loop, so a timer polls every 20 ms for it,
    // records what it shows, then presses its Next.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<frmUpgrade*>(QApplication::activeModalWidget());
        if (shown == nullptr)
            return;
        // The title, four labels, the purchase button and the pictures flag make the seven entries
        // checked at 430.
        notice << shown->windowTitle();
        for (const char* name : {"Label1", "Label2", "Label3", "Label4"})
            notice << shown->findChild<QLabel*>(name)->text();
        notice << shown->findChild<QPushButton*>("Command1")->text();
        // Both pictures are there while the notice is up.
        notice << QString::number(install.exists("Patchwell/Version.gif"))
                      + QString::number(install.exists("Patchwell/Version.ico"));
        QTest::mouseClick(shown->findChild<QPushButton*>("cmdNext"), Qt::LeftButton);
    });
    closer.start();
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());

    ASSERT_EQ(notice.size(), 7);
    EXPECT_EQ(notice[0], QString::fromUtf8("Quorvane® Version 4.0 Upgrade Notice"));
    EXPECT_EQ(notice[1],
              QString::fromUtf8("The last updated version for Version 3 was V3.95.  Please click here if you "
                                "wish to update your current version V3.25 to Version 3.95 for the "
                                "Financial Year 2025/2026."));
    EXPECT_EQ(notice[2], "Version 4.0 Upgrade for the Financial Year 2026/2027 is now available for purchase.");
    EXPECT_EQ(notice[3],
              QString::fromUtf8("Click NEXT to continue WITHOUT purchasing the Quorvane® Version 4.0 Upgrade."));
    EXPECT_EQ(notice[4], "PLEASE READ - IMPORTANT NOTICE !!!");
    EXPECT_EQ(notice[5], QString::fromUtf8("Click Here to Purchase Quorvane® Version 4.0"));
    // "11": both pictures were on disk while the notice was up.
    EXPECT_EQ(notice[6], "11");

    // Both are removed after the notice closes.
    EXPECT_FALSE(install.exists("Patchwell/Version.gif"));
    EXPECT_FALSE(install.exists("Patchwell/Version.ico"));
    EXPECT_FALSE(install.exists(data("Update/setup.run"))); // bought, not downloaded
    EXPECT_TRUE(install.exists(data("Version2.ini")));
    // No clock override here, and no LastChecked is added: the kept descriptor is unchanged.
    EXPECT_EQ(install.readText(data("Version.ini")), "[Version]\nMake Item=Temp info\n");
    EXPECT_FALSE(form->runState().blnUpdateReady);
    // The page is back on its verifying text instead of a finished text.
    EXPECT_EQ(label("lblInfo")->text(),
              "Now Patchwell will verify if a more recent update is available on the Internet.");
    EXPECT_TRUE(server->waitForEvent("sent Notice/upgrade.gif "));
    EXPECT_TRUE(server->waitForEvent("sent Notice/upgrade.ico ")) << "the icon, at pass 3";
    EXPECT_TRUE(server->waitForEvent("sent Notice/upgrade.ico ")) << "and again at pass 4";
}

// Each case removes or serves the descriptor and varies the FILES1 and PATH1 settings to check the
// text a run ends with.
TEST_F(UpdateRunTest, MissingFilesOnTheServerEndWithTheirTexts)
{
    struct Case {
        const char* name;
        std::string settings;
        bool descriptorServed;
        const char* info;
    };
    const Case cases[] = {
        {"no descriptor", "FILES1=Updates/setup.run\nPATH1=~~/setup.run\n", false,
         "This site does NOT contain Quorvane update information.\r\n(Version.ini NOT FOUND!)"},
        // Blanks around a value are not part of it.
        {"no update file, named with blanks around it", "FILES1=  Updates/gone.run \nPATH1=~~/setup.run\n", true,
         "This site does NOT contain Quorvane update files.\r\n(Updates/gone.run NOT FOUND!)"},
        {"no FILES1 setting", "PATH1=~~/setup.run\n", true, "Downloading Quorvane Update Version 3.30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server root outlives each case, so the previous case's descriptor is removed before
        // this case decides whether to serve one.
        QFile::remove(serverRoot.file("Version.ini"));
        if (c.descriptorServed)
            serve("Version.ini", "[Version]\nVersion=3.30\n");
        startServer();
        // The blanks around FILES1 in the second case are gone from the expected text, so the
        // value is trimmed when read. Without FILES1 no file is looked up, and lblInfo keeps its
        // downloading text.
        settings(c.settings);
        install.remove(data("Version2.ini"));
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());
        EXPECT_EQ(label("lblInfo")->text(), c.info);
        EXPECT_EQ(label("lblEnd")->text(), "Click Finish to end Patchwell.");
        EXPECT_FALSE(form->runState().blnUpdateReady);
        // A fetched copy exists only when a descriptor was served.
        EXPECT_EQ(install.exists(data("Version2.ini")), c.descriptorServed);
        EXPECT_EQ(install.readText(data("Version.ini")), "[Version]\nMake Item=Temp info\n");
        form.reset();
        server.reset();
    }
}

// PATH1 names a bare file, so the update lands in the process's current folder.
TEST_F(UpdateRunTest, AnUpdatePathWithoutAFolderIsTakenFromTheCurrentFolder)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", kUpdate);
    startServer();
    settings("FILES1=Updates/setup.run\nPATH1=setup.run\n");
    TempFolder current;
    // The current folder is switched for this scope only.
    const CurrentFolder inCurrent(current.path());
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_EQ(current.read("setup.run"), kUpdate);
    ASSERT_EQ(install.boxes.size(), 1u);
    // The folder part of the prompt is empty, which leaves two blanks before "successful".
    EXPECT_EQ(install.boxes[0].prompt, "Download of SETUP.RUN to  successful.");
}

// With the server up, the wrong password is refused. With it down, nothing listens. Both must
// reach the same error page.
TEST_F(UpdateRunTest, ARefusedLoginOrAServerThatIsDownGivesTheConnectionErrorPage)
{
    for (const bool serverUp : {true, false}) {
        SCOPED_TRACE(serverUp ? "wrong password" : "server down");
        FtpServer::Options options;
        // This differs from the password settings() writes, so the login fails.
        options.password = "another password";
        if (serverUp)
            startServer(options);
        settings();
        // The two Next presses go from the first page to the connecting page, which tries to
        // connect.
        ASSERT_NO_FATAL_FAILURE(startOnPage1());
        ASSERT_NO_FATAL_FAILURE(next());
        ASSERT_NO_FATAL_FAILURE(next());
        EXPECT_EQ(label("lblCaption")->text(), "Connection error!");
        EXPECT_EQ(label("lblEnd")->text(), "Unable to connect to the Quorvane Patchwell Server.");
        EXPECT_EQ(label("lblInfo")->text(), "");
        EXPECT_TRUE(label("lblInfo2")->text().startsWith("Patchwell could not connect: "))
            << label("lblInfo2")->text().toStdString();
        EXPECT_EQ(button("cmdNext")->text(), "Finish");
        EXPECT_TRUE(button("cmdNext")->isEnabled());
        EXPECT_FALSE(button("cmdBack")->isEnabled());
        EXPECT_FALSE(button("cmdCancel")->isEnabled());
        // The error page counts as page 3.
        EXPECT_EQ(form->runState().intMaxPage, 3);
        QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
        EXPECT_EQ(install.exitCodes, std::vector<int>{0});
        // Cleared so the second pass sees only its own exit.
        install.exitCodes.clear();
        form.reset();
        server.reset();
    }
}

// Back from the connected page and Next again must log in a second time, not reuse the earlier
// session.
TEST_F(UpdateRunTest, BackFromTheConnectedPageAndNextConnectsAgain)
{
    serve("Version.ini", "[Version]\nVersion=3.25\n");
    startServer();
    settings();
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(server->waitForEvent("login quorvane"));
    QTest::mouseClick(button("cmdBack"), Qt::LeftButton);
    // Back returns to page 2 through the event loop, so the test waits for the page and for Next
    // to be enabled.
    ASSERT_TRUE(WaitUntil([&] { return form->runState().intPage == 2 && button("cmdNext")->isEnabled(); }));
    EXPECT_EQ(label("lblCaption")->text(), "Internet Connection");
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_EQ(label("lblCaption")->text(), "You are conected to the Quorvane Patchwell Server.");
    EXPECT_TRUE(server->waitForEvent("login quorvane")) << "the page connects anew";
    ASSERT_NO_FATAL_FAILURE(check());
}

TEST_F(UpdateRunTest, CancelDuringTheDownloadAsksAndYesEndsTheRunKeepingWhatWasThere)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    // 400 KiB throttled to 100 KiB per second takes about four seconds, long enough to press
    // Cancel twice mid-transfer.
    serve("Updates/setup.run", std::string(400 * 1024, 'u'));
    FtpServer::Options slow;
    slow.throttle = 100 * 1024;
    startServer(slow);
    settings();
    // A previous update and its record, which a cancelled run must leave exactly as they are.
    install.writeText(data("Update/setup.run"), "the previous update");
    install.writeText(data("Version.ini"), "[Version]\nVersion=3.20\nPATH=~~/Update/setup.run\n");
    ASSERT_NO_FATAL_FAILURE(connect());
    QStringList framesAfterAnswers;
    duringTheUpdateDownload([&] {
        // The first question is answered No: the download goes on; then Yes.
        install.nextAnswer = vbNo;
        QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
        // The frame stays up after No and is hidden after Yes.
        framesAfterAnswers << (form->transferFrame().isVisible() ? "shown" : "hidden");
        install.nextAnswer = vbYes;
        QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
        framesAfterAnswers << (form->transferFrame().isVisible() ? "shown" : "hidden");
    });
    ASSERT_NO_FATAL_FAILURE(check());
    ASSERT_EQ(install.boxes.size(), 2u);
    EXPECT_EQ(install.boxes[0].prompt, "Do you really want cancel the update ?");
    EXPECT_EQ(install.boxes[1].prompt, "Do you really want cancel the update ?");
    EXPECT_EQ(framesAfterAnswers, QStringList({"shown", "hidden"}));
    // The name is the server path upper-cased, folder included.
    EXPECT_EQ(label("lblInfo")->text(), "The download of UPDATES/SETUP.RUN was cancelled.  Nothing was changed.");
    EXPECT_EQ(label("lblEnd")->text(), "Click Finish to end Patchwell.");
    EXPECT_FALSE(form->runState().blnUpdateReady);
    EXPECT_EQ(install.readText(data("Update/setup.run")), "the previous update");
    EXPECT_EQ(install.readText(data("Version.ini")), "[Version]\nVersion=3.20\nPATH=~~/Update/setup.run\n");
    EXPECT_TRUE(install.exitCodes.empty()) << "the wizard stays until Finish";
}

// dropAfter cuts every transfer at 50 KiB. The short descriptor arrives whole, while the 200 KiB
// update is cut.
TEST_F(UpdateRunTest, ABrokenTransferEndsTheRunWithItsReason)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", std::string(200 * 1024, 'u'));
    FtpServer::Options dropping;
    dropping.dropAfter = 50 * 1024;
    startServer(dropping);
    settings();
    ASSERT_NO_FATAL_FAILURE(connect());
    // The descriptor is shorter than the cut, the update file is not.
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_TRUE(label("lblInfo")->text().startsWith("The download of UPDATES/SETUP.RUN failed: "))
        << label("lblInfo")->text().toStdString();
    EXPECT_FALSE(form->runState().blnUpdateReady);
    // No partial update file is left behind.
    EXPECT_FALSE(install.exists(data("Update/setup.run")));
    EXPECT_EQ(install.readText(data("Version.ini")), "[Version]\nMake Item=Temp info\n");
}

// PATH1 points into a folder outside the data folder that does not exist. The run must refuse with
// one box and create nothing.
TEST_F(UpdateRunTest, AnUpdateThatCannotBeSavedIsToldOnceAndNothingIsKept)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", kUpdate);
    startServer();
    // Outside the data folder no folder is made.
    const QString missing = install.folder.file("Elsewhere/No such folder");
    settings("FILES1=Updates/setup.run\nPATH1=" + missing.toStdString() + "/setup.run\n");
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());
    ASSERT_EQ(install.boxes.size(), 1u);
    EXPECT_EQ(install.boxes[0].prompt, "Patchwell could not save UPDATES/SETUP.RUN: the download cannot be saved as "
                                           + missing + "/setup.run: the folder " + missing + " does not exist.");
    EXPECT_EQ(install.boxes[0].style, vbOKOnly | vbCritical);
    EXPECT_EQ(label("lblInfo")->text(),
              "Patchwell could not save UPDATES/SETUP.RUN on this computer.  Nothing was changed.");
    EXPECT_EQ(install.readText(data("Version.ini")), "[Version]\nMake Item=Temp info\n");
    EXPECT_FALSE(form->runState().blnUpdateReady);
    // The run did not create even the parent folder.
    EXPECT_FALSE(QFileInfo::exists(install.folder.file("Elsewhere")));
}

// With the Update folder removed, PATH1 needs two new nested folders, Updates and
// Updates/Quorvane, and each must be made with mode 0700.
TEST_F(UpdateRunTest, AFirstUpdateIntoAnEmptyDataFolderMakesItsFolderForItsOwnerAlone)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/QuorvaneUpdate.run", kUpdate);
    startServer();
    ASSERT_TRUE(QDir(install.folder.file(data("Update"))).removeRecursively());
    settings("FILES1=Updates/QuorvaneUpdate.run\nPATH1=~~/Updates/Quorvane/QuorvaneUpdate.run\n");
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_EQ(label("lblInfo")->text(), "Patchwell successfull !");
    EXPECT_EQ(install.readText(data("Updates/Quorvane/QuorvaneUpdate.run")), kUpdate);
    for (const char* folder : {"Updates", "Updates/Quorvane"}) {
        SCOPED_TRACE(folder);
        struct stat status {};
        ASSERT_EQ(::stat(install.folder.file(data(folder)).toLocal8Bit().constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
    EXPECT_FALSE(install.exists(data("Version2.ini")));
}

// Six kinds of unusable descriptor. Each must end the run with its own reason and leave the kept
// record, the fetched copy and the earlier update as they were.
TEST_F(UpdateRunTest, AnUnreadableDescriptorEndsTheRunRecordsNoCheckAndLeavesTheFetchedCopyAsItWas)
{
    const clock::Override now(kNow);
    const std::string kept = "[Version]\nVersion=3.20\nPATH=~~/Update/setup.run\nLastChecked=1 Jan 2026 at 9:00 am\n";
    const std::string fetched = "[Version]\nVersion=3.20\n";
    // 100,000,000 bytes, far beyond the 65536-byte limit the reason names.
    const qint64 large = 100 * 1000 * 1000;
    const struct {
        const char* name;
        std::function<void()> serveIt;
        const char* reason;
    } cases[] = {
        {"binary",
         [&] {
             // A binary prefix before an otherwise valid descriptor. The explicit length keeps the
             // embedded zero bytes, which would otherwise end the string.
             serve("Version.ini", std::string("\x7f"
                                              "ELF\x02\x01\x01\0\0\0\0",
                                              12)
                                      + "[Version]\nVersion=3.30\n");
         },
         "it is not a text file"},
        {"empty", [&] { serve("Version.ini", ""); }, "it is empty"},
        {"no number where the version stands", [&] { serve("Version.ini", "[Version]\nVersion=v3.30\n"); },
         "its version \"v3.30\" is not a number"},
        {"no version at all", [&] { serve("Version.ini", "[Other]\nVersion=3.30\n"); }, "it gives no version"},
        {"100 MB",
         [&] {
             serve("Version.ini", "[Version]\nVersion=3.30\n");
             QFile descriptor(serverRoot.file("Version.ini"));
             // The file is written small, then resized on the server to the large size.
             ASSERT_TRUE(descriptor.resize(large));
         },
         "it is larger than 65536 bytes"},
        {"just under 16 MiB",
         [&] { serve("Version.ini", "[Version]\nVersion=3.30\n" + std::string(16 * 1024 * 1024 - 100, ';') + "\n"); },
         "it is larger than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.serveIt());
        serve("Updates/setup.run", kUpdate);
        startServer();
        settings();
        install.writeText(data("Version.ini"), kept);
        install.writeText(data("Version2.ini"), fetched);
        install.writeText(data("Update/setup.run"), "the earlier update");
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());
        EXPECT_EQ(label("lblInfo")->text(),
                  QString("Patchwell could not read the update information Version.ini from the Quorvane Patchwell "
                          "Server: ")
                      + c.reason + ".  Nothing was changed.");
        EXPECT_EQ(label("lblEnd")->text(), "Click Finish to end Patchwell.");
        EXPECT_FALSE(form->runState().blnUpdateReady);
        EXPECT_TRUE(install.boxes.empty());
        // The clock is fixed, yet LastChecked keeps its earlier value, so the failed check was not
        // recorded.
        EXPECT_EQ(install.readText(data("Version.ini")), kept) << "no check recorded";
        EXPECT_EQ(install.readText(data("Version2.ini")), fetched);
        EXPECT_EQ(install.readText(data("Update/setup.run")), "the earlier update");
        // Only the resized 100 MB descriptor is this large.
        if (QFileInfo(serverRoot.file("Version.ini")).size() >= large) {
            // The download stopped at the limit: the server sent a few of its buffers' worth, not the file.
            ASSERT_TRUE(server->waitForEvent("incomplete Version.ini ", 10000))
                << server->seen().join('\n').toStdString();
            // The third field of the server's "incomplete" event is the bytes sent. Under a
            // quarter of the file shows the client stopped reading early.
            EXPECT_LT(server->seen().last().section(' ', 2).toLongLong(), large / 4)
                << server->seen().last().toStdString();
        }
        form.reset();
        server.reset();
    }
}

// Each case replaces one path in the data folder with a link to somewhere outside it. The run must
// refuse to write through it and leave the outside file alone.
TEST_F(UpdateRunTest, AFileOfTheDataFolderBehindALinkThatLeadsOutOfItStopsTheRun)
{
    TempFolder outside;
    const struct {
        const char* name;
        QString link; ///< in the data folder
        QString to;   ///< outside it
        const char* stopped;
    } cases[] = {
        {"the fetched descriptor", data("Version2.ini"), outside.file("victim"), "VERSION.INI"},
        {"the update file", data("Update/setup.run"), outside.file("victim"), "UPDATES/SETUP.RUN"},
        {"the update's folder", data("Update"), outside.path(), "UPDATES/SETUP.RUN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve("Version.ini", "[Version]\nVersion=3.30\n");
        serve("Updates/setup.run", kUpdate);
        startServer();
        settings();
        outside.write("victim", "not Patchwell's");
        // The Update folder is rebuilt for each case, except when the link itself stands in for
        // that folder.
        QDir(install.folder.file(data("Update"))).removeRecursively();
        QFile::remove(install.folder.file(c.link));
        if (c.link != data("Update"))
            QDir().mkpath(install.folder.file(data("Update")));
        // Made after the data folder is cleared, so the run meets the link where it expects its
        // own file or folder.
        ASSERT_TRUE(QFile::link(c.to, install.folder.file(c.link)));
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());

        EXPECT_EQ(label("lblInfo")->text(),
                  QString("Patchwell could not save ") + c.stopped + " on this computer.  Nothing was changed.");
        ASSERT_EQ(install.boxes.size(), 1u);
        EXPECT_TRUE(install.boxes[0].prompt.contains(" that leads outside the folder " + install.dataFolder()))
            << install.boxes[0].prompt.toStdString();
        EXPECT_EQ(outside.read("victim"), "not Patchwell's");
        // Nothing new appeared outside: the folder still holds only the victim file.
        EXPECT_EQ(outside.entries(), QStringList({"victim"}));
        EXPECT_EQ(install.readText(data("Version.ini")), "[Version]\nMake Item=Temp info\n");
        // Removed so the next case starts without the link.
        QFile::remove(install.folder.file(c.link));
        install.boxes.clear();
        form.reset();
        server.reset();
    }
}

// A kept descriptor without write permission must stop the run before the fetched one replaces it,
// with the update and the Update folder left as they were.
TEST_F(UpdateRunTest, AReadOnlyKeptDescriptorIsNotReplacedAndNothingElseChanges)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", kUpdate);
    startServer();
    settings();
    const std::string kept = "[Version]\nVersion=3.20\nPATH=~~/Update/setup.run\n";
    install.writeText(data("Version.ini"), kept);
    install.writeText(data("Update/setup.run"), "the earlier update");
    const QString keptPath = install.folder.file(data("Version.ini"));
    // Read for owner and group only, so the file cannot be written.
    ASSERT_TRUE(QFile::setPermissions(keptPath, QFile::ReadOwner | QFile::ReadGroup));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());

    EXPECT_EQ(label("lblInfo")->text(), "Patchwell could not record the downloaded update.  Please try again.");
    // Refused before anything is said of a successful download.
    ASSERT_EQ(install.boxes.size(), 1u);
    EXPECT_EQ(install.boxes[0].prompt, "Patchwell could not keep the update's description "
                                           + install.folder.file(data("Version2.ini")) + " as " + keptPath
                                           + ": the file " + keptPath + " is read-only.");
    EXPECT_EQ(install.readText(data("Version.ini")), kept);
    EXPECT_EQ(install.readText(data("Update/setup.run")), "the earlier update");
    // The Update folder holds only the earlier file, with no partial or temporary files, hidden
    // ones included.
    EXPECT_EQ(
        QDir(install.folder.file(data("Update"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({"setup.run"}));
    EXPECT_FALSE(form->runState().blnUpdateReady);
    // Write permission is restored so the temporary folder can be removed.
    QFile::setPermissions(keptPath, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(UpdateRunTest, TheCloseBoxDuringTheRunEndsTheProgramAndKeepsNothingHalfDone)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", std::string(400 * 1024, 'u'));
    FtpServer::Options slow;
    slow.throttle = 100 * 1024;
    startServer(slow);
    settings();
    ASSERT_NO_FATAL_FAILURE(connect());
    // Closes the window while the throttled update is still arriving.
    duringTheUpdateDownload([&] { form->close(); });
    QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }));
    EXPECT_EQ(install.exitCodes, std::vector<int>{0});
    // The close is recorded in RunState.
    EXPECT_EQ(form->runState().intClosing, 1);
    // The unload closed the session under the transfer; the run ended without keeping anything.
    EXPECT_FALSE(install.exists(data("Update/setup.run")));
    EXPECT_EQ(install.readText(data("Version.ini")), "[Version]\nMake Item=Temp info\n");
}

TEST_F(UpdateRunTest, AClosePressedWhileTheAssistantCongratulatesKeepsNoDescriptor)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", kUpdate);
    startServer();
    // The second argument turns the assistant on, which adds the congratulation step the close is
    // timed against.
    settings("FILES1=Updates/setup.run\nPATH1=~~/setup.run\n", "1");
    ASSERT_TRUE(start());
    ASSERT_TRUE(WaitUntil([&] { return form->runState().intMaxPage == 1; }));
    ASSERT_NO_FATAL_FAILURE(next());
    ASSERT_NO_FATAL_FAILURE(next());
    // The form is the connection's context, so the handler goes away with the form. Closing at
    // "Play Congratulate" lands after the download but before the descriptor is kept.
    QObject::connect(form->runState().objMerlin, &AssistantCharacter::requestStarted, form.get(),
                     [&](const QString& request) {
                         if (request == "Play Congratulate")
                             form->close();
                     });
    QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }, 20000));
    EXPECT_EQ(form->runState().intClosing, 1);
    // The run returned before the fetched descriptor took the kept one's place.
    EXPECT_TRUE(install.exists(data("Version2.ini")));
    EXPECT_EQ(install.readText(data("Version.ini")), "[Version]\nMake Item=Temp info\n");
    EXPECT_FALSE(form->runState().blnUpdateReady);
    EXPECT_NE(label("lblInfo")->text(), "Patchwell successfull !");
}

TEST_F(UpdateRunTest, ACancelConfirmedWhileTheAssistantCongratulatesIsSaidAndFinishStartsNothing)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    // The served update is a script, so a Finish that wrongly ran it would leave evidence on disk.
    QFile updater(QStringLiteral(PATCHWELL_BIN_DIR "/updater-standin.sh"));
    ASSERT_TRUE(updater.open(QIODevice::ReadOnly));
    serve("Updates/setup.run", updater.readAll().toStdString());
    startServer();
    // Finish would start the update it has just downloaded.
    settings("FILES1=Updates/setup.run\nPATH1=~~/setup.run\nEXECUTE=1\nEXECFILES=~~/setup.run\n", "1");
    ASSERT_TRUE(start());
    ASSERT_TRUE(WaitUntil([&] { return form->runState().intMaxPage == 1; }));
    ASSERT_NO_FATAL_FAILURE(next());
    ASSERT_NO_FATAL_FAILURE(next());
    install.nextAnswer = vbYes;
    QObject::connect(form->runState().objMerlin, &AssistantCharacter::requestStarted, form.get(),
                     [&](const QString& request) {
                         if (request == "Play Congratulate")
                             QTimer::singleShot(0, form.get(), [&] {
                                 ASSERT_TRUE(button("cmdCancel")->isEnabled());
                                 QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
                             });
                     });
    ASSERT_NO_FATAL_FAILURE(check());

    EXPECT_EQ(install.boxes.size(), 1u);
    EXPECT_EQ(install.boxes.empty() ? QString() : install.boxes[0].prompt, "Do you really want cancel the update ?");
    // The update had been kept when the answer came: the page says so.
    EXPECT_EQ(label("lblInfo")->text(),
              "You cancelled the update after Quorvane Version 3.30 had been downloaded and kept.  It will not be "
              "installed now: Patchwell offers it again the next time it runs.");
    EXPECT_EQ(label("lblEnd")->text(), "Click Finish to end Patchwell.");
    EXPECT_FALSE(form->runState().blnUpdateReady);
    // The kept descriptor already carries 3.30: the answer came after the update was kept.
    EXPECT_EQ(ReadIni(install.folder.file(data("Version.ini")), "Version", "Version"), "3.30");
    // PATH1 "~~/setup.run" put the update directly in the data folder.
    EXPECT_TRUE(install.exists(data("setup.run")));

    // Finish ends Patchwell and starts nothing.
    QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
    EXPECT_EQ(install.exitCodes, std::vector<int>{0});
    EXPECT_EQ(form->runState().intClosing, 0) << "the hand-off began";
    QTest::qWait(300); // a wrongly started updater has time to leave its mark
    EXPECT_FALSE(install.exists(data("setup.run.started")));
}

TEST_F(UpdateRunTest, TheAssistantSpeaksTheRunAndNoBoxIsShown)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", kUpdate);
    startServer();
    settings("FILES1=Updates/setup.run\nPATH1=~~/setup.run\n", "1");
    ASSERT_TRUE(start());
    QStringList requests;
    // Connected without a context, so every request from the whole run is gathered.
    QObject::connect(form->runState().objMerlin, &AssistantCharacter::requestStarted,
                     [&](const QString& request) { requests << request; });
    ASSERT_TRUE(WaitUntil([&] { return form->runState().intMaxPage == 1; }));
    ASSERT_NO_FATAL_FAILURE(next());
    ASSERT_NO_FATAL_FAILURE(next());
    // Cleared so that only requests made during the check are examined.
    requests.clear();
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_TRUE(form->runState().blnUpdateReady);
    EXPECT_TRUE(requests.contains("Play DoMagic1")) << requests.join(", ").toStdString();
    EXPECT_TRUE(requests.contains("Play Congratulate")) << requests.join(", ").toStdString();
    // The magic animation comes before the congratulation.
    EXPECT_GT(requests.indexOf("Play Congratulate"), requests.indexOf("Play DoMagic1"));
    EXPECT_TRUE(install.boxes.empty());
    // The assistant hides once the run is over.
    ASSERT_TRUE(WaitUntil([&] { return !form->runState().objMerlin->Visible(); }));
}

} // namespace

namespace {

// A server that misstates a file's length must never get an update kept. Only a size that can be
// checked, here the listing's, lets one through.
TEST_F(UpdateRunTest, AServerThatLiesAboutLengthsNeverGetsAnUpdateKept)
{
    struct Case {
        const char* name;
        FtpServer::Options options;
        bool kept;
    };
    FtpServer::Options more;
    more.extraBytes = 100;
    FtpServer::Options fewer;
    fewer.dropAfter = 30;
    // 226 is the standard FTP reply for a finished transfer, sent here after only 30 bytes.
    fewer.dropReply = 226; // and claims the cut-off download complete
    FtpServer::Options garbageSize;
    // The SIZE reply is unusable, so the size given by the listing is the one the download is
    // checked against.
    garbageSize.sizeReply = "-5"; // no size: the listing gives the real one
    FtpServer::Options noSizeAnywhere;
    // All three ways to learn the size are refused, so no update is kept.
    noSizeAnywhere.refuse = "SIZE,MLST,LIST";
    const Case cases[] = {
        {"more bytes than announced", more, false},
        {"fewer bytes, claimed complete", fewer, false},
        {"a garbage size, the listing's is right", garbageSize, true},
        {"no size to be had", noSizeAnywhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve("Version.ini", "[Version]\nVersion=3.30\n");
        serve("Updates/setup.run", kUpdate);
        install.remove(data("Version.ini"));
        install.remove(data("Update/setup.run"));
        startServer(c.options);
        settings();
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());
        // Being ready and having the update file on disk must agree with whether the case keeps
        // it.
        EXPECT_EQ(form->runState().blnUpdateReady, c.kept);
        EXPECT_EQ(install.exists(data("Update/setup.run")), c.kept);
        if (!c.kept) {
            EXPECT_TRUE(label("lblInfo")->text().contains(" failed: ")) << label("lblInfo")->text().toStdString();
            EXPECT_EQ(install.readText(data("Version.ini")), "[Version]\nMake Item=Temp info\n");
        }
        form.reset();
        server.reset();
    }
}

} // namespace
