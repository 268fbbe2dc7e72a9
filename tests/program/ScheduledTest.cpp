// patchwell --scheduled, the check that the desktop starts by itself: the real
// program against a sample installation and a real FTP server. Most runs have
// no display at all, so that a window the program tried to open would end it
// with its no-display message; the runs that open the wizard have one.
#include "ProgramTestSupport.h"
#include "common/FtpServer.h"
#include "settings/modINI.h"
#include "update/UpdateDescriptor.h"

#include <QDateTime>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

using namespace patchwell;

namespace {

const QString kWindowTitle = QStringLiteral("Quorvane Patchwell");
// Part of the message that a run without a display prints when it tries to open a window; finding
// it on standard error means a run that should stay windowless tried to open one.
const QString kNoDisplay = QStringLiteral("no display could be opened");

// WithWindowManager keeps one openbox for the suite, so the tests that do open the wizard have a
// managed display; InstalledProgramTest lays out the sample installation.
class Scheduled : public WithWindowManager<InstalledProgramTest> {
protected:
    void SetUp() override
    {
        // The base SetUp must run first: it makes the Server folder that serve writes into.
        InstalledProgramTest::SetUp();
        // The default offer is 3.25, the installed version, so a check finds nothing newer unless
        // a test serves something else.
        serve("[Version]\nVersion=3.25\n");
    }

    void serve(const std::string& descriptor) const { folder.write("Server/Version.ini", descriptor); }

    // A new server replaces the one held before; settings reads its host, so start it before
    // writing the settings.
    void startServer(const FtpServer::Options& options = {})
    {
        server = std::make_unique<FtpServer>(folder.file("Server"), options);
    }

    /// The user's settings, pointing at the server, with this schedule.
    void settings(const std::string& checkUpdates, const std::string& password = "s3cret pass") const
    {
        // With no server started, the settings point at a fixed local address instead.
        const std::string host = server ? server->host().toStdString() : "127.0.0.1:1";
        // ShowWizard=0, EXECUTE=0, one file fetched to setup.run in the data folder, and the
        // password scrambled with ScrambleText as it is stored; only CHECKUPDATES and the password
        // change between tests.
        folder.write("Patchwell/Patchwell.ini",
                     "[Patchwell]\nAppName=Quorvane\nSEECONFIG=1\nShowWizard=0\nHOST=" + host
                         + "\nUSER=quorvane\nPASS=" + ScrambleText(QString::fromStdString(password)).toStdString()
                         + "\nFILES1=Updates/setup.run\nPATH1=~~/Update/setup.run\nCHECKUPDATES=" + checkUpdates
                         + "\nEXECUTE=0\n");
    }

    /// The kept descriptor, recording a check at `when` as the program writes it.
    void checkedAt(const QDateTime& when) const
    {
        // The whole descriptor is replaced by one holding only LastChecked, with no Version.
        folder.write("Quorvane/Data/Version.ini",
                     "[Version]\nLastChecked=" + descriptor::DateText(when).toStdString() + "\n");
    }

    // Empty when the kept descriptor has no LastChecked.
    QString lastChecked() const { return ReadIni(folder.file("Quorvane/Data/Version.ini"), "Version", "LastChecked"); }

    /// Runs `patchwell --scheduled` to its end.
    Ended runScheduled(const QProcessEnvironment& env) const { return RunToTheEnd(program(), {"--scheduled"}, env); }

    /// Whether the server saw a connection. Asked once the program has ended:
    /// a connection it made was accepted before that, and the server reports
    /// it within milliseconds; a second leaves room for a busy machine.
    bool serverSawAConnection() { return server->waitForEvent("connect", 1000); }

    // Null until startServer; serverSawAConnection needs it set.
    std::unique_ptr<FtpServer> server;
};

TEST_F(Scheduled, ACheckThatIsNotDueEndsAtOnceWithoutConnectingInAnyLocale)
{
    startServer();
    struct Case {
        const char* name;
        std::string checkUpdates;
        int hoursSinceTheLastCheck;
    };
    // Either the interval has not passed (1 hour of a day, 6 days of a week, 27 days of a month),
    // or the schedule never falls due (Never, empty, or text naming no interval), even 1000 days
    // after the last check.
    const Case cases[] = {
        {"checked an hour ago, every day", "Every day", 1},
        {"checked six days ago, every week", "Every week", 6 * 24},
        {"checked 27 days ago, every month", "Every month", 27 * 24},
        {"never", "Never", 1000 * 24},
        {"no schedule", "", 1000 * 24},
        {"a schedule typed by hand that names no interval", "Every blue moon", 1000 * 24},
    };
    // Locales whose dates, digits and letter case differ, so that neither reading LastChecked nor
    // matching the schedule text may depend on the locale.
    const char* const locales[] = {"C", "de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8", "ar_EG.UTF-8", "tr_TR.UTF-8"};
    for (const Case& c : cases) {
        for (const char* locale : locales) {
            SCOPED_TRACE(std::string(c.name) + ", " + locale);
            // Settings and descriptor are written anew for each run, so no run sees what an
            // earlier one left.
            settings(c.checkUpdates);
            checkedAt(QDateTime::currentDateTime().addSecs(-3600 * c.hoursSinceTheLastCheck));
            // A check that is not due must leave these bytes as they are, without even a new
            // LastChecked.
            const std::string kept = folder.read("Quorvane/Data/Version.ini");
            QProcessEnvironment env = withoutDisplay();
            env.insert("LANG", locale);
            env.insert("LC_ALL", locale);
            const Ended ended = runScheduled(env);
            // RunToTheEnd kills the run after 15 seconds; an unfinished run stops this case here.
            ASSERT_TRUE(ended.finished);
            EXPECT_EQ(ended.exitStatus, QProcess::NormalExit);
            EXPECT_EQ(ended.exitCode, 0) << ended.errors;
            EXPECT_EQ(ended.errors, "");
            EXPECT_EQ(folder.read("Quorvane/Data/Version.ini"), kept);
            // Version2.ini is where a fetched descriptor is kept; its absence shows nothing was
            // fetched.
            EXPECT_FALSE(folder.exists("Quorvane/Data/Version2.ini"));
        }
    }
    // Asked once, after all 36 runs (6 cases in 6 locales): none of them may have connected.
    EXPECT_FALSE(serverSawAConnection()) << qPrintable(server->seen().join(", "));
}

TEST_F(Scheduled, ADueCheckWithNothingNewerRecordsItAndEndsWithoutAWindow)
{
    startServer();
    settings("Every day");
    // Two days ago is past the daily interval, so this check is due.
    checkedAt(QDateTime::currentDateTime().addDays(-2));
    // A minute of slack before now; the recorded moment must fall between this and the end of the
    // run.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    // Written in one locale, read back in another.
    QProcessEnvironment german = withoutDisplay();
    german.insert("LC_ALL", "de_DE.UTF-8");
    const Ended ended = runScheduled(german);
    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.exitCode, 0) << ended.errors;
    EXPECT_EQ(ended.errors, "");
    // 23 is the size of "[Version]\nVersion=3.25\n": 9 + 1 + 12 + 1 bytes.
    EXPECT_TRUE(server->waitForEvent("sent Version.ini 23")) << qPrintable(server->seen().join(", "));

    // Recorded as the wizard records a check: LastChecked in the kept
    // descriptor, written as the program always writes it; the fetched copy stays.
    const QDateTime recorded = descriptor::ReadDateText(lastChecked());
    EXPECT_TRUE(recorded.isValid()) << lastChecked();
    EXPECT_GE(recorded, before);
    EXPECT_LE(recorded, QDateTime::currentDateTime());
    // The fetched copy holds exactly what was served.
    EXPECT_EQ(folder.read("Quorvane/Data/Version2.ini"), "[Version]\nVersion=3.25\n");

    QProcessEnvironment french = withoutDisplay();
    french.insert("LC_ALL", "fr_FR.UTF-8");
    // The French run reads the LastChecked written in German; it was just recorded, so no check is
    // due.
    const Ended again = runScheduled(french);
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    server->waitForEvent("disconnect");
    EXPECT_FALSE(serverSawAConnection()) << "a check just made is not due again";
}

TEST_F(Scheduled, SomethingToInstallOpensTheWizardOnPageOneAndNothingIsDownloaded)
{
    struct Case {
        const char* name;
        std::string served;
        std::string kept; // the kept descriptor
        bool asksTheServer;
    };
    // The first two find something newer on the server; the third finds 3.30 already downloaded
    // and named by the kept descriptor, so the wizard opens without asking the server.
    const Case cases[] = {
        {"something newer", "[Version]\nVersion=3.30\n", "", true},
        {"a new major version", "[Version]\nVersion=4.0\nLogo=upgrade.gif\nIcon=upgrade.ico\n", "", true},
        {"an update downloaded earlier waits", "[Version]\nVersion=3.30\n",
         "[Version]\nVersion=3.30\nPATH=~~/Update/setup.run\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.served);
        // The update, logo and icon sit on the server, and a copy of the update sits in the data
        // folder; that copy must keep these bytes, showing nothing was downloaded over it.
        folder.write("Server/Updates/setup.run", "#!/bin/sh\n");
        folder.write("Server/upgrade.gif", "GIF89a");
        folder.write("Server/upgrade.ico", "ico");
        folder.write("Quorvane/Data/Update/setup.run", "#!/bin/sh\n");
        startServer();
        settings("Every day");
        folder.write("Quorvane/Data/Version.ini", c.kept);
        // Removed so that each case starts without the file that the previous case's run left.
        QFile::remove(folder.file("Patchwell/PatchwellSchedule.ini"));

        QProcessEnvironment env = environment();
        // With this set, the program writes "page N laid out" to standard error, which the wait
        // below reads.
        env.insert("PATCHWELL_REPORT_PAGES", "1");
        Running patchwell(program(), {"--scheduled"}, env);
        const QString window = WaitForWindow(kWindowTitle);
        ASSERT_FALSE(window.isEmpty());
        ASSERT_TRUE(
            WaitUntil([&] { return patchwell.process.readAllStandardError().contains("Patchwell: page 1 laid out"); }));
        // Finding something to install leaves LastChecked empty.
        EXPECT_EQ(lastChecked(), "") << "a check that found something to install is not recorded as done";
        // Escape presses Cancel: the wizard ends as it does for anyone.
        for (int tries = 0; tries < 20 && patchwell.process.state() != QProcess::NotRunning; ++tries) {
            Press(window, "Escape");
            patchwell.process.waitForFinished(1000);
        }
        ASSERT_EQ(patchwell.process.state(), QProcess::NotRunning);
        EXPECT_EQ(patchwell.process.exitCode(), 0);

        if (c.asksTheServer) {
            EXPECT_TRUE(server->waitForEvent("disconnect"));
            // The served descriptor's size in bytes, e.g. 23 for "[Version]\nVersion=3.30\n".
            EXPECT_TRUE(server->seen().contains("sent Version.ini " + QString::number(c.served.size())));
        } else {
            EXPECT_FALSE(serverSawAConnection());
        }
        // Only Version.ini may have been sent: the logo, icon and update stay on the server while
        // page 1 shows.
        for (const QString& event : server->seen())
            EXPECT_FALSE(event.startsWith("sent ") && !event.startsWith("sent Version.ini")) << event;
        EXPECT_EQ(folder.read("Quorvane/Data/Update/setup.run"), "#!/bin/sh\n");
        // The next case starts a server of its own.
        server.reset();
    }
}

TEST_F(Scheduled, BrokenSettingsAreToldOnStandardErrorWithoutAWindowOrAChangedFile)
{
    startServer();
    // The defaults carry a daily schedule and the server's host, so each case fails only for the
    // reason it sets up.
    folder.write("Patchwell/PatchwellDefaults.ini",
                 "[Patchwell]\nSEECONFIG=1\nShowWizard=1\nCHECKUPDATES=Every day\nHOST=" + server->host().toStdString()
                     + "\n");
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        QString told;
    };
    // No user settings, a named pipe whose reading could block, a folder in the file's place, and
    // a win.ini that names no Quorvane, whose message shows the empty path.
    const Case cases[] = {
        {"no settings of the user's own yet", [] {}, "Cannot find user Patchwell.ini file."},
        {"the user's settings are a named pipe",
         [&] { ASSERT_EQ(::mkfifo(folder.file("Patchwell/Patchwell.ini").toLocal8Bit().constData(), 0600), 0); },
         "Cannot find user Patchwell.ini file."},
        {"the user's settings are a folder",
         [&] { ASSERT_TRUE(QDir(folder.path()).mkpath("Patchwell/Patchwell.ini")); },
         "Cannot find user Patchwell.ini file."},
        {"no Quorvane", [&] { folder.write("Windows/win.ini", "[Other]\n"); },
         "Program Folder at \"\" Not Found.  Please reinstall Patchwell."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        // Listings taken before the run; equal listings after it show that no file was made or
        // removed.
        const QStringList programFolder = QDir(folder.file("Patchwell")).entryList(QDir::AllEntries | QDir::Hidden);
        const QStringList dataFolder = QDir(folder.file("Quorvane/Data")).entryList(QDir::AllEntries | QDir::Hidden);

        const Ended ended = runScheduled(withoutDisplay());
        ASSERT_TRUE(ended.finished) << "a settings file that cannot be read must not hold the check up";
        EXPECT_EQ(ended.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(ended.exitCode, 1);
        EXPECT_TRUE(ended.errors.contains(c.told)) << ended.errors;
        EXPECT_FALSE(ended.errors.contains(kNoDisplay)) << "it tried to open a window";
        EXPECT_EQ(QDir(folder.file("Patchwell")).entryList(QDir::AllEntries | QDir::Hidden), programFolder);
        EXPECT_EQ(QDir(folder.file("Quorvane/Data")).entryList(QDir::AllEntries | QDir::Hidden), dataFolder);
        // Undoes every break, so the next case starts with only its own.
        QFile::remove(folder.file("Patchwell/Patchwell.ini"));
        QDir(folder.file("Patchwell")).rmdir("Patchwell.ini");
        folder.write("Windows/win.ini", "[Quorvane]\nProgramPath=" + folder.file("Quorvane").toStdString() + "\n");
    }
    // None of the four runs may have connected.
    EXPECT_FALSE(serverSawAConnection());
}

TEST_F(Scheduled, ALastCheckedInTheFutureOrInNoKnownFormIsToldAndTheCheckIsDue)
{
    startServer();
    // Six months is long enough that a readable recent LastChecked would not be due; only the
    // unreadable one makes this check due.
    settings("Every six months");
    // A moment far in the future, words with no date, and a form other than the program's own:
    // each is quoted in the message and the check goes ahead.
    for (const std::string written : {"1 Jan 2999 at 1:00 am", "yesterday-ish", "2026-03-05 21:07"}) {
        SCOPED_TRACE(written);
        folder.write("Quorvane/Data/Version.ini", "[Version]\nLastChecked=" + written + "\n");
        // Removed so that each case starts without the file left by the run before.
        QFile::remove(folder.file("Patchwell/PatchwellSchedule.ini"));
        const Ended ended = runScheduled(withoutDisplay());
        // Code 1 comes with the message, although the check then runs and is recorded.
        EXPECT_EQ(ended.exitCode, 1);
        EXPECT_TRUE(ended.errors.contains(QString::fromStdString("\"" + written + "\""))
                    && ended.errors.contains("a check is due"))
            << ended.errors;
        // 23 bytes: the 3.25 descriptor that SetUp serves.
        EXPECT_TRUE(server->waitForEvent("sent Version.ini 23")) << "the check is due";
        EXPECT_TRUE(descriptor::ReadDateText(lastChecked()).isValid()) << "the check was recorded: " << lastChecked();
    }
}

TEST_F(Scheduled, AServerThatIsDownIsNotAskedAgainBeforeTheIntervalHasPassed)
{
    startServer();
    // The wrong password makes the server refuse the login.
    settings("Every day", "a wrong password");
    const Ended first = runScheduled(withoutDisplay());
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(first.errors.contains("Patchwell could not connect to the update server: ")) << first.errors;
    EXPECT_TRUE(server->waitForEvent("login-failed quorvane"));
    EXPECT_EQ(lastChecked(), "") << "a failed attempt is no check";
    server->waitForEvent("disconnect");

    // Within a day of the failed attempt, the next run ends with 0 without connecting, though
    // LastChecked is still empty.
    const Ended second = runScheduled(withoutDisplay());
    EXPECT_EQ(second.exitCode, 0) << second.errors;
    EXPECT_FALSE(serverSawAConnection());
}

TEST_F(Scheduled, OneRunAtATimeAndAServerThatHangsGivesUpWithinTheWizardsTimeLimits)
{
    startServer();
    settings("Every day");

    // While the wizard is open.
    {
        // Started without arguments: the wizard as a user opens it.
        Running wizard(program(), {}, environment());
        ASSERT_FALSE(WaitForWindow(kWindowTitle).isEmpty());
        const Ended ended = runScheduled(withoutDisplay());
        EXPECT_EQ(ended.exitCode, 0);
        EXPECT_TRUE(ended.errors.contains("Patchwell is already running: no scheduled check now.")) << ended.errors;
        // Far below RunToTheEnd's 15 seconds: it gave up at once rather than waiting.
        EXPECT_LT(ended.milliseconds, 5000);
    }
    EXPECT_FALSE(serverSawAConnection());

    // While another scheduled check waits for a server that no longer answers.
    server->freeze();
    Running waiting(program(), {"--scheduled"}, withoutDisplay());
    // PatchwellSchedule.ini appearing shows that the first check has started.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(folder.file("Patchwell/PatchwellSchedule.ini")); }))
        << "the first check did not start";
    const Ended second = runScheduled(withoutDisplay());
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.errors.contains("Patchwell is already running")) << second.errors;
    EXPECT_LT(second.milliseconds, 5000);

    // The first gives up as the wizard would, with its reason and no window.
    ASSERT_TRUE(waiting.process.waitForFinished(60000)) << "a server that hangs holds the check up";
    EXPECT_EQ(waiting.process.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(waiting.process.readAllStandardError());
    EXPECT_TRUE(errors.contains("Patchwell could not connect to the update server: ")) << errors;
    EXPECT_FALSE(errors.contains(kNoDisplay));
    // A check that could not reach the server is not recorded.
    EXPECT_EQ(lastChecked(), "");
}

TEST_F(Scheduled, AWizardOpenedByHandWhileTheCheckRunsIsNotOpenedASecondTime)
{
    // 3.30 is newer than the installed 3.25, so this check would open the wizard.
    serve("[Version]\nVersion=3.30\n");
    startServer();
    settings("Every day");
    server->freeze(); // the check waits for the server's answer...
    // The check gets a display, so only finding the wizard already open keeps it from showing a
    // second one.
    Running check(program(), {"--scheduled"}, environment());
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(folder.file("Patchwell/PatchwellSchedule.ini")); }))
        << "the check did not start";
    // ... while the user opens Patchwell by hand.
    Running wizard(program(), {}, environment());
    ASSERT_FALSE(WaitForWindow(kWindowTitle).isEmpty());
    // Only now may the check get its answer, with the hand-opened wizard already shown.
    server->thaw();

    ASSERT_TRUE(check.process.waitForFinished(30000));
    EXPECT_EQ(check.process.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(check.process.readAllStandardError());
    EXPECT_TRUE(errors.contains("The update server offers Quorvane 3.30; Patchwell is open already.")) << errors;
    // Exactly one shown window with this title: the hand-opened wizard.
    EXPECT_EQ(Xdotool({"search", "--onlyvisible", "--name", "^" + kWindowTitle + "$"}).split('\n').size(), 1);
    // The check leaves the open wizard running.
    EXPECT_EQ(wizard.process.state(), QProcess::Running);
}

} // namespace
