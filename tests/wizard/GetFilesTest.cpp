// GetFiles against a real FTP server, with the real transfer frame.
#include "DownloadTestSupport.h"

#include "common/FileSizeLimit.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace patchwell;

namespace {

using GetFilesTest = DownloadTest;

TEST_F(GetFilesTest, CopiesFilesOfEverySizeByteForByte)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* shownSize; // Lbl_FileSize at the end
        const char* shownPercent;
    };
    // The empty file leaves both labels blank, while every non-empty one ends at "100 %". Sizes
    // one byte past a round number, and 3 MiB plus 123, check that nothing at the end of a file is
    // lost.
    const std::vector<Case> cases{
        {"empty.bin", "", "", ""},
        {"block.bin", randomBytes(4096, 1), "4.000Kb / 4.000 Kb", "100 %"},
        {"blockplus.bin", randomBytes(4097, 2), "4.001Kb / 4.001 Kb", "100 %"},
        {"large.bin", randomBytes(3 * 1024 * 1024 + 123, 3), "3145.9Kb / 3145.9 Kb", "100 %"},
    };
    for (const Case& c : cases)
        remote.write(c.name, c.bytes);
    FtpServer server(remote.path());
    connectTo(server);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset progress and stale flags. GetFiles must set blnDownloading
        // and clear the leftover blnCancelDownload itself, as the checks below require.
        progress->ResetProgress();
        run.blnDownloading = false;
        run.blnCancelDownload = true; // left over from an earlier cancel
        const DownloadResult result = download(c.name, c.name, sizeOf(c.bytes));
        EXPECT_EQ(result.outcome, DownloadOutcome::Complete) << result.reason.toStdString();
        EXPECT_TRUE(result);
        EXPECT_EQ(result.reason, "");
        EXPECT_EQ(result.bytesReceived, static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_TRUE(run.blnDownloading);
        EXPECT_FALSE(run.blnCancelDownload);
        // Compared with == so that a failure does not print megabytes of bytes.
        EXPECT_TRUE(local.read(c.name) == c.bytes) << "the copy differs";
        EXPECT_EQ(frame->Lbl_FileSize()->text(), c.shownSize);
        EXPECT_EQ(frame->Percent()->text(), c.shownPercent);
    }
    // The listing holds exactly the four names, so no temporary file is left beside the copies.
    EXPECT_EQ(local.entries(), QStringList({"block.bin", "blockplus.bin", "empty.bin", "large.bin"}));
}

TEST_F(GetFilesTest, ReplacesALongerFileAndKeepsItsPermissions)
{
    remote.write("Update.exe", std::string(100, 'n'));
    local.write("Update.exe", std::string(10000, 'o'));
    // 0640 is set on the old file. The check below expects the replacement to carry the same mode,
    // even though it is 100 bytes against the old 10000.
    ASSERT_EQ(::chmod(local.file("Update.exe").toLocal8Bit().constData(), 0640), 0);
    FtpServer server(remote.path());
    connectTo(server);

    EXPECT_TRUE(download("Update.exe", "Update.exe", 100));
    EXPECT_EQ(local.read("Update.exe"), std::string(100, 'n'));
    struct stat info {};
    ASSERT_EQ(::stat(local.file("Update.exe").toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(local.entries(), QStringList({"Update.exe"}));
}

TEST_F(GetFilesTest, TrimsTheRemoteNameAndShowsItInCapitals)
{
    remote.write("Quorvane Update.exe", std::string(5000, 'u'));
    FtpServer server(remote.path());
    connectTo(server);

    // The remote name has spaces on both sides, and the server's log shows the name requested
    // without them, with all 5000 bytes sent.
    EXPECT_TRUE(download("  Quorvane Update.exe  ", "Update.exe", 5000));
    EXPECT_EQ(local.read("Update.exe"), std::string(5000, 'u'));
    EXPECT_EQ(frame->title(), "Transfering QUORVANE UPDATE.EXE");
    EXPECT_TRUE(server.waitForEvent("sent Quorvane Update.exe 5000"));
}

struct CancelCase {
    const char* name;
    bool stall; // the server stops sending, so the cancel arrives while a read waits
};

void PrintTo(const CancelCase& c, std::ostream* out)
{
    *out << c.name;
}

class CancelDuringTransfer : public GetFilesTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelDuringTransfer, KeepsThePreviousFileAndResetsTheFrame)
{
    const std::string update = randomBytes(1024 * 1024, 4);
    remote.write("Update.exe", update);
    local.write("Update.exe", "the update downloaded last time");
    FtpServer::Options options;
    // With a stall, the server stops after 20000 bytes, the same count the cancel waits for, so
    // the cancel lands while a read waits. Otherwise the throttle only slows the 1 MiB transfer so
    // that it is still running when the cancel comes.
    if (GetParam().stall)
        options.stallAfter = 20000;
    else
        options.throttle = 256 * 1024;
    FtpServer server(remote.path(), options);
    connectTo(server);
    MessageBoxes boxes;

    // The user confirms Cancel once the transfer is under way.
    QElapsedTimer sinceCancel;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        // The flag check makes the cancel happen once. Hiding the frame and starting sinceCancel
        // together mirror the confirmed Cancel and time how long GetFiles takes to notice it.
        if (progress->lngBytesDone >= 20000 && !run.blnCancelDownload) {
            run.blnCancelDownload = true;
            frame->setVisible(false);
            sinceCancel.start();
        }
    });
    cancel.start(20);

    const DownloadResult result = download("Update.exe", "Update.exe", sizeOf(update));
    EXPECT_EQ(result.outcome, DownloadOutcome::Cancelled);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.reason, "");
    ASSERT_TRUE(sinceCancel.isValid());
    // The cancel must be seen within 2 s even when the server has stopped sending, so a waiting
    // read must not hold it up.
    EXPECT_LT(sinceCancel.elapsed(), 2000) << "the download saw the cancel late";
    EXPECT_TRUE(run.blnDownloading);
    EXPECT_EQ(local.read("Update.exe"), "the update downloaded last time");
    EXPECT_EQ(local.entries(), QStringList({"Update.exe"}));
    EXPECT_TRUE(boxes.shown.isEmpty()) << "the download shows no message";

    // After the cancel, the bar is back to a width of 1 and every text label is blank.
    EXPECT_EQ(frame->Percent()->width(), 1);
    for (QLabel* label : {frame->txtPercent(), frame->Lbl_FileSize(), frame->Lbl_Averages(), frame->lbl_Time()})
        EXPECT_EQ(label->text(), "") << label->objectName().toStdString();
    QTest::qWait(50); // nothing stale is drawn afterwards: a held-back value shows within a frame (1/60 s)
    EXPECT_EQ(frame->Lbl_FileSize()->text(), "");
    EXPECT_TRUE(server.waitForEvent("incomplete Update.exe "));
}

INSTANTIATE_TEST_SUITE_P(Cancels, CancelDuringTransfer,
                         ::testing::Values(CancelCase{"BetweenBlocks", false}, CancelCase{"WhileWaitingForData", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(GetFilesTest, TheSessionClosedByTheWindowDuringADownloadEndsItSafely)
{
    // The window unloads (and closes the session) while the download waits for
    // the server: once while it asks for the size, once in the middle of the data.
    remote.write("Update.exe", randomBytes(1024 * 1024, 9));
    local.write("Update.exe", "the update downloaded last time");
    // Each pass gets a new server, and connectTo opens again the session that the previous pass
    // closed.
    for (const bool whileAskingTheSize : {true, false}) {
        SCOPED_TRACE(whileAskingTheSize ? "asking the size" : "receiving");
        FtpServer::Options options;
        options.stallAfter = 20000;
        FtpServer server(remote.path(), options);
        ASSERT_NO_FATAL_FAILURE(connectTo(server));
        // A server frozen before the download leaves GetFiles waiting for the size answer;
        // otherwise GetFiles waits after the first 20000 bytes of data.
        if (whileAskingTheSize)
            server.freeze();
        // The close can run only because GetFiles keeps serving events while it waits on the
        // server.
        QTimer::singleShot(200, [&] { session.Close(); });
        const DownloadResult result = download("Update.exe", "Update.exe", 1024 * 1024);
        EXPECT_EQ(result.outcome, DownloadOutcome::RemoteFailed);
        EXPECT_EQ(result.reason, "the connection to the server was closed");
        EXPECT_EQ(local.read("Update.exe"), "the update downloaded last time");
        EXPECT_EQ(local.entries(), QStringList({"Update.exe"}));
    }
}

TEST_F(GetFilesTest, WindowEventsKeepRunningWhileBlocksArriveAtFullSpeed)
{
    // 32 MiB sent at full speed is far more than arrives before the cancel at 64 KiB.
    const std::string update = randomBytes(32 * 1024 * 1024, 8);
    remote.write("Update.exe", update);
    FtpServer server(remote.path());
    connectTo(server);

    // A timer of the window, and the cancel it leads to, are served while the
    // blocks come as fast as the server sends them.
    int timerRuns = 0;
    QTimer windowTimer;
    QObject::connect(&windowTimer, &QTimer::timeout, [&] {
        ++timerRuns;
        if (progress->lngBytesDone >= 64 * 1024)
            run.blnCancelDownload = true;
    });
    // An interval of 0 runs the slot whenever the event loop gets a turn, so two or more runs show
    // that events were served during the transfer.
    windowTimer.start(0);
    const DownloadResult result = download("Update.exe", "Update.exe", sizeOf(update));
    EXPECT_EQ(result.outcome, DownloadOutcome::Cancelled) << "the download ran to its end without serving events";
    // Less than 16 MiB, half the file, shows the cancel was acted on long before the end.
    EXPECT_LT(result.bytesReceived, sizeOf(update) / 2);
    EXPECT_GE(timerRuns, 2);
    // No previous file existed, so a cancelled download leaves the folder empty.
    EXPECT_TRUE(local.entries().isEmpty());
}

struct BrokenCase {
    const char* name;
    FtpServer::Options options;
    const char* reason; // a pattern
};

void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.name;
}

class BrokenTransfers : public GetFilesTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTransfers, FailAndKeepThePreviousFile)
{
    const std::string update = randomBytes(1024 * 1024, 5);
    remote.write("Update.exe", update);
    local.write("Update.exe", "the update downloaded last time");
    FtpServer server(remote.path(), GetParam().options);
    FtpTimeouts timeouts;
    // The 1 s stall and trickle limits keep every broken case within the 5 s bound checked below.
    timeouts.stall = std::chrono::milliseconds(1000);
    timeouts.trickle = std::chrono::seconds(1);
    connectTo(server, timeouts);
    MessageBoxes boxes;

    QElapsedTimer clock;
    clock.start();
    const DownloadResult result = download("Update.exe", "Update.exe", sizeOf(update));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(result.outcome, DownloadOutcome::RemoteFailed);
    EXPECT_TRUE(QRegularExpression(GetParam().reason).match(result.reason).hasMatch())
        << "[" << result.reason.toStdString() << "]";
    // The dropped and stalled servers stop at 300000 bytes, and the trickled one slows after 100,
    // so none receives more than 300000.
    EXPECT_LE(result.bytesReceived, 300000);
    EXPECT_EQ(result.expectedSize, sizeOf(update));
    EXPECT_EQ(local.read("Update.exe"), "the update downloaded last time");
    EXPECT_EQ(local.entries(), QStringList({"Update.exe"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Breaks the transfer after 300000 bytes and then answers with the given reply. With 226 the
// server claims success, yet GetFiles compares against the expected size and reports "only 300000
// of 1048576 bytes arrived", 1048576 being the 1 MiB file.
FtpServer::Options dropped(int reply)
{
    FtpServer::Options options;
    options.dropAfter = 300000;
    options.dropReply = reply;
    return options;
}

// The server stops sending after 300000 bytes; with the 1 s stall limit, this ends as "no data
// arrived for 1 second".
FtpServer::Options stalled()
{
    FtpServer::Options options;
    options.stallAfter = 300000;
    return options;
}

/// One byte every half second after the first 100: never a stall of a second,
/// yet far fewer than 128 bytes a second.
FtpServer::Options trickled()
{
    FtpServer::Options options;
    options.trickle = 0.5;
    options.trickleAfter = 100;
    return options;
}

// Each reason is a regular expression anchored at both ends, where "(.+)" stands for server or
// system detail that varies.
INSTANTIATE_TEST_SUITE_P(
    Breaks, BrokenTransfers,
    ::testing::Values(BrokenCase{"DroppedAndReported", dropped(426), "^the transfer failed \\(.+\\)$"},
                      BrokenCase{"DroppedButReportedComplete", dropped(226), "^only 300000 of 1048576 bytes arrived$"},
                      BrokenCase{"Stalled", stalled(), "^no data arrived for 1 second$"},
                      BrokenCase{"Trickled", trickled(),
                                 "^the server sent fewer than 128 bytes a second for 1 second \\(.+\\)$"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(GetFilesTest, AFileMissingOnTheServerSavesNothing)
{
    FtpServer server(remote.path());
    connectTo(server);
    MessageBoxes boxes;

    // The local name differs from the remote one, and no file is created under either name.
    const DownloadResult missing = download("Missing.exe", "Update.exe", 1000);
    EXPECT_EQ(missing.outcome, DownloadOutcome::RemoteFailed);
    EXPECT_TRUE(missing.reason.startsWith("the server refused the file (")) << missing.reason.toStdString();
    EXPECT_TRUE(local.entries().isEmpty());

    // Without a connection at all, the same.
    const DownloadResult unconnected = GetFiles(nullptr, "Update.exe", local.file("Update.exe"), 1000, 1, *watch);
    EXPECT_EQ(unconnected.outcome, DownloadOutcome::RemoteFailed);
    EXPECT_EQ(unconnected.reason, "the connection to the server cannot start a transfer");
    EXPECT_TRUE(local.entries().isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(GetFilesTest, ALocalFileThatCannotBeCreatedIsALocalFailureAndNothingIsFetched)
{
    remote.write("Update.exe", std::string(5000, 'u'));
    FtpServer server(remote.path());
    connectTo(server);
    MessageBoxes boxes;

    // For a folder that does not exist, the reason names both the file and the folder, for example
    // ".../Updates/Update.exe: the folder .../Updates does not exist".
    const QString missingFolder = local.file("Updates/Update.exe");
    const DownloadResult noFolder = GetFiles(session.hConnect.get(), "Update.exe", missingFolder, 5000, 1, *watch);
    EXPECT_EQ(noFolder.outcome, DownloadOutcome::LocalFailed);
    EXPECT_EQ(noFolder.reason, "the download cannot be saved as " + missingFolder + ": the folder "
                                   + local.file("Updates") + " does not exist");

    ASSERT_TRUE(QDir(local.path()).mkdir("ReadOnly"));
    ASSERT_EQ(::chmod(local.file("ReadOnly").toLocal8Bit().constData(), 0555), 0);
    const DownloadResult readOnlyFolder =
        GetFiles(session.hConnect.get(), "Update.exe", local.file("ReadOnly/Update.exe"), 5000, 1, *watch);
    EXPECT_EQ(readOnlyFolder.outcome, DownloadOutcome::LocalFailed);
    EXPECT_TRUE(readOnlyFolder.reason.endsWith("is read-only")) << readOnlyFolder.reason.toStdString();
    // The listing includes hidden entries, so not even a hidden temporary file was left in the
    // read-only folder.
    EXPECT_EQ(QDir(local.file("ReadOnly")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList());
    ::chmod(local.file("ReadOnly").toLocal8Bit().constData(), 0755);

    local.write("Locked.exe", "kept");
    ASSERT_EQ(::chmod(local.file("Locked.exe").toLocal8Bit().constData(), 0444), 0);
    // A read-only target is refused, and its content "kept" stays as it was.
    const DownloadResult readOnlyFile = download("Update.exe", "Locked.exe", 5000);
    EXPECT_EQ(readOnlyFile.outcome, DownloadOutcome::LocalFailed);
    EXPECT_TRUE(readOnlyFile.reason.endsWith("is read-only")) << readOnlyFile.reason.toStdString();
    EXPECT_EQ(local.read("Locked.exe"), "kept");
    EXPECT_TRUE(boxes.shown.isEmpty());

    EXPECT_TRUE(session.hConnect->FindFirstFile("Update.exe")) << "the connection is free again";
    // Waits 300 ms for an event that never comes, giving the server time to log anything it sent
    // before seen() is read.
    server.waitForEvent("never", 300);
    EXPECT_FALSE(server.seen().join(' ').contains("sent")) << "nothing was downloaded";
}

TEST_F(GetFilesTest, AWriteThatFailsPartWayIsALocalFailureAndKeepsThePreviousFile)
{
    const std::string update = randomBytes(2 * 1024 * 1024, 6);
    remote.write("Update.exe", update);
    local.write("Update.exe", "the update downloaded last time");
    FtpServer server(remote.path());
    connectTo(server);
    MessageBoxes boxes;

    DownloadResult result;
    {
        // The limit holds only inside this block, so the file reads made by the checks after it
        // are not affected.
        const FileSizeLimit limit(512 * 1024);
        result = download("Update.exe", "Update.exe", sizeOf(update));
    }
    EXPECT_EQ(result.outcome, DownloadOutcome::LocalFailed);
    EXPECT_EQ(result.reason, "the file " + local.file("Update.exe") + " cannot be written: file too large");
    // At least the 512 KiB that fitted were received before the write failed, and fewer than the 2
    // MiB of the file.
    EXPECT_GE(result.bytesReceived, 512 * 1024);
    EXPECT_LT(result.bytesReceived, sizeOf(update));
    EXPECT_EQ(local.read("Update.exe"), "the update downloaded last time");
    EXPECT_EQ(local.entries(), QStringList({"Update.exe"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(GetFilesTest, TheWindowStaysLiveAndTheTimerShowsSpeedAndTimeLeft)
{
    const std::string update = randomBytes(600 * 1024, 7);
    remote.write("Update.exe", update);
    FtpServer::Options options;
    options.throttle = 400 * 1024;
    FtpServer server(remote.path(), options);
    connectTo(server);

    int windowEvents = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++windowEvents; });
    other.start(50);
    // The test plays the window's part: it sets the total, zeroes the tick count and runs the
    // progress timer itself around the download.
    progress->lngTotalSize = sizeOf(update);
    progress->lngTicks = 0;
    progress->Timer().start();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(download("Update.exe", "Update.exe", sizeOf(update)));
    const qint64 elapsed = clock.elapsed();
    progress->Timer().stop();

    EXPECT_GE(progress->lngTicks, 1);
    // Example: a 1500 ms download spans 30 periods of 50 ms, so at least 15 runs are required.
    EXPECT_GE(windowEvents, elapsed / 50 / 2) << "events ran only " << windowEvents << " times in " << elapsed << " ms";
    const QRegularExpressionMatch average =
        QRegularExpression("^Average : (\\d+)\\.\\d / Kbps$").match(frame->Lbl_Averages()->text());
    ASSERT_TRUE(average.hasMatch()) << frame->Lbl_Averages()->text().toStdString();
    // The average must lie between 100 and 1000, around the server's throttle of 400 * 1024.
    EXPECT_GT(average.captured(1).toInt(), 100);
    EXPECT_LT(average.captured(1).toInt(), 1000);
    // Under 10 s remain: zero minutes and a single-digit count of seconds.
    EXPECT_TRUE(
        QRegularExpression("^Time remaining : 0 minutes \\d seconds$").match(frame->lbl_Time()->text()).hasMatch())
        << frame->lbl_Time()->text().toStdString();
    EXPECT_EQ(local.read("Update.exe") == update, true);
}

} // namespace
