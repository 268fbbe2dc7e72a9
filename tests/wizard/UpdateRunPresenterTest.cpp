// What the main window shows at the end of an update run, for every way a run
// ends: the page's labels, the buttons it leaves, and the boxes it shows.
#include "wizard/UpdateRunPresenter.h"
#include "settings/ProgramState.h"
#include "update/UpdateRunEnd.h"
#include "wizard/RunState.h"
#include "wizard/TransferFrame.h"
#include "wizard/TransferProgress.h"

#include "common/CaseName.h"
#include "common/MessageBoxes.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

using Kind = UpdateRunEnd::Kind;

// One row of the parameter table: the run end handed to ShowEnd, then what lblInfo, lblEnd and the
// recorded box must read afterwards. `ready` is checked twice, as ShowEnd's return value and as
// the blnUpdateReady it leaves in RunState.
struct EndCase {
    const char* name;
    UpdateRunEnd end;
    const char* info;    ///< lblInfo afterwards ("(as before)" when untouched)
    const char* endText; ///< lblEnd afterwards
    const char* box;     ///< the box shown, or nullptr
    bool ready;
};

// gtest finds this overload by argument-dependent lookup in the same namespace as EndCase. It
// prints a parameter by its row name, so a failure names the case rather than dumping the struct's
// bytes.
void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

// Sets only kind, name, reason and file count. Every other field keeps UpdateRunEnd's default, so
// the helpers below start from it and add only the fields their kind uses.
UpdateRunEnd endOf(Kind kind, const QString& name = {}, const QString& reason = {}, int files = 0)
{
    UpdateRunEnd end;
    end.kind = kind;
    end.name = name;
    end.reason = reason;
    end.fileCount = files;
    return end;
}

// Takes the end by value and returns the changed copy, so it can wrap an endOf(...) call inline in
// the table.
UpdateRunEnd withPaths(UpdateRunEnd end, const QString& path, const QString& kept = {})
{
    end.path = path;
    end.keptPath = kept;
    return end;
}

// NotFound with descriptorMissing set must give the "update information" text. The same kind
// without the flag, as in the NoUpdateFile row, gives the "update files" text instead.
UpdateRunEnd descriptorMissing()
{
    UpdateRunEnd end = endOf(Kind::NotFound, "Version.ini");
    end.descriptorMissing = true;
    return end;
}

// A Finished end with 4 files and one picture that could not be removed. The row expects the usual
// finished text with the count, a critical box naming the picture, and ready false.
UpdateRunEnd picturesLeft()
{
    UpdateRunEnd end = endOf(Kind::Finished, {}, {}, 4);
    end.picturesNotRemoved = QStringList{"/p/Version.gif (Permission denied)"};
    return end;
}

// The expiry string goes into the info text verbatim, as the Expired row shows.
UpdateRunEnd expiredOn(const QString& date)
{
    UpdateRunEnd end = endOf(Kind::Expired, "VERSION.INI");
    end.expires = date;
    return end;
}

// The Expired-style text names the server's version first and the accepted one second, in the
// order these two fields are set here.
UpdateRunEnd olderThan(const QString& server, const QString& accepted)
{
    UpdateRunEnd end = endOf(Kind::OlderThanAccepted, "VERSION.INI");
    end.serverVersion = server;
    end.acceptedVersion = accepted;
    return end;
}

// The row expects lblInfo to list the files without their folder ("setup.run, setup.run.minisig"
// as changed, "Version.ini" as unchanged). The box carries the reason with its full path.
UpdateRunEnd keptInPart()
{
    UpdateRunEnd end = endOf(Kind::KeptInPart, "SETUP.RUN", "/d/Version.ini: input/output error");
    end.changed = QStringList{"/d/setup.run", "/d/setup.run.minisig"};
    end.unchanged = QStringList{"/d/Version.ini"};
    return end;
}

// Both labels start with this text, so a row can assert that ShowEnd left a label untouched.
constexpr const char* kBefore = "(as before)";
// The end text shared by every row in which the run ends without an update kept.
constexpr const char* kNotDownloaded = "No update was downloaded.";

// Each parameter gets fresh widgets. SetUp parents every label, button and the frame to `widget`,
// so they go away with the fixture, and `window` only points into them.
class RunEnds : public ::testing::TestWithParam<EndCase> {
protected:
    // strAppName set on the local ProgramState is the name the NotFound texts use ("...NOT contain
    // Quorvane update..."). The button texts are the mid-run ones, so a test can tell Finish from
    // an untouched Next.
    void SetUp() override
    {
        program.strAppName = "Quorvane";
        window.lblInfo = new QLabel(kBefore, &widget);
        window.lblEnd = new QLabel(kBefore, &widget);
        window.cmdNext = new QPushButton("&Next >", &widget);
        window.cmdBack = new QPushButton("< &Back", &widget);
        window.cmdCancel = new QPushButton("Cancel", &widget);
        window.frmTransfert = new TransferFrame(&widget);
        // TransferProgress is built on the frame it updates, so the frame has to exist first.
        window.progress = new TransferProgress(*window.frmTransfert, &widget);
        window.window = &widget;
    }

    QWidget widget;
    UpdateRunWindow window;
    RunState run;
    ProgramState program;
};

// Each row goes through one ShowEnd call after a transfer has left its figures in the frame. The
// test then checks the return value, the flag, both labels, the box, the frame and the three
// buttons.
TEST_P(RunEnds, ShowTheirTextsAndLeaveFinish)
{
    const EndCase& c = GetParam();
    // Created before ShowEnd so that every box shown during the call is recorded in `shown` and
    // answered, not displayed.
    MessageBoxes boxes;
    UpdateRunPresenter presenter(window, run, program);
    // The figures of the last transfer, as a run leaves them.
    window.progress->ProgressBar(24, 24, "Version.ini");
    window.progress->Flush();
    window.frmTransfert->Lbl_Averages()->setText("Average : 0.0 / Kbps");
    window.frmTransfert->lbl_Time()->setText("Time remaining : 0 minutes 3 seconds");
    // The timer is started here so that rows which clear the frame can be shown to stop it.
    window.progress->Timer().start();
    EXPECT_EQ(presenter.ShowEnd(c.end), c.ready);
    EXPECT_EQ(run.blnUpdateReady, c.ready);
    EXPECT_EQ(window.lblInfo->text(), c.info);
    EXPECT_EQ(window.lblEnd->text(), c.endText);
    if (c.box == nullptr) {
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.prompts();
    } else {
        // ASSERT rather than EXPECT ends the test before shown[0] is read when no box was
        // recorded.
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].prompt, c.box);
        EXPECT_EQ(boxes.shown[0].style, vbOKOnly | vbCritical);
        EXPECT_EQ(boxes.shown[0].title, "Patchwell");
    }
    // Abandoned is the only kind that leaves the buttons as a run left them: Next keeps its text,
    // and Back and Cancel stay enabled.
    const bool abandoned = c.end.kind == Kind::Abandoned;
    // A run that ends with what it transferred keeps its figures; one that ends
    // without leaves an empty frame, not the figures of a transfer that came to nothing.
    const bool keepsFigures = c.end.kind == Kind::Finished || abandoned;
    const TransferFrame& frame = *window.frmTransfert;
    // A cleared frame goes back to the "Progression" title, empty labels and a percent bar 1 pixel
    // wide. Finished and Abandoned keep what the transfer showed.
    EXPECT_EQ(frame.title(), keepsFigures ? "Transfering VERSION.INI" : "Progression");
    EXPECT_EQ(frame.Lbl_FileSize()->text().isEmpty(), !keepsFigures);
    EXPECT_EQ(frame.Lbl_Averages()->text().isEmpty(), !keepsFigures);
    EXPECT_EQ(frame.lbl_Time()->text().isEmpty(), !keepsFigures);
    EXPECT_EQ(frame.Percent()->width() == 1, !keepsFigures);
    if (!keepsFigures) {
        EXPECT_FALSE(window.progress->Timer().isActive());
    }
    // Every kind except Abandoned turns Next into Finish and disables Back and Cancel.
    EXPECT_EQ(window.cmdNext->text(), abandoned ? "&Next >" : "Finish");
    EXPECT_EQ(window.cmdBack->isEnabled(), abandoned);
    EXPECT_EQ(window.cmdCancel->isEnabled(), abandoned);
}

// The final lambda names each generated test after its row, so row names must be unique and use
// only letters, digits and underscores. Among the Finished rows, 2 files leaves the update ready,
// while 1 file and the pictures case do not. The NoUpdateFile row shows the presenter keeps the
// blanks around a name as given.
INSTANTIATE_TEST_SUITE_P(
    UpdateRunPresenter, RunEnds,
    ::testing::Values(
        EndCase{"UpdateReady", endOf(Kind::Finished, {}, {}, 2), kBefore,
                "Update download finished 2 file(s) updated !", nullptr, true},
        EndCase{"NothingNewer", endOf(Kind::Finished, {}, {}, 1), kBefore,
                "Update download finished 1 file(s) updated !", nullptr, false},
        EndCase{"UpgradeNoticePicturesLeft", picturesLeft(), kBefore, "Update download finished 4 file(s) updated !",
                "Patchwell could not remove /p/Version.gif (Permission denied).", false},
        EndCase{"NoDescriptor", descriptorMissing(),
                "This site does NOT contain Quorvane update information.\r\n(Version.ini NOT FOUND!)",
                "No more recent updates are available at this moment !", nullptr, false},
        EndCase{"NoUpdateFile", endOf(Kind::NotFound, " Updates/setup.run "),
                "This site does NOT contain Quorvane update files.\r\n( Updates/setup.run  NOT FOUND!)",
                "No more recent updates are available at this moment !", nullptr, false},
        EndCase{"NotRecorded", withPaths(endOf(Kind::NotRecorded), "/d/Version2.ini"),
                "Patchwell could not record the download in /d/Version2.ini, so nothing was downloaded.",
                kNotDownloaded, nullptr, false},
        EndCase{"DownloadFailed", endOf(Kind::DownloadFailed, "SETUP.RUN", "only 3 of 9 bytes arrived"),
                "The download of SETUP.RUN failed: only 3 of 9 bytes arrived.  Nothing was changed.", kNotDownloaded,
                nullptr, false},
        EndCase{"Cancelled", endOf(Kind::Cancelled, "SETUP.RUN"),
                "The download of SETUP.RUN was cancelled.  Nothing was changed.", kNotDownloaded, nullptr, false},
        EndCase{"NotSaved", endOf(Kind::NotSaved, "SETUP.RUN", "the disk is full"),
                "Patchwell could not save SETUP.RUN on this computer.  Nothing was changed.", kNotDownloaded,
                "Patchwell could not save SETUP.RUN: the disk is full.", false},
        EndCase{"NotRunnable", withPaths(endOf(Kind::NotRunnable, "SETUP.RUN", "not permitted"), "/d/setup.run"),
                "Patchwell could not prepare the update.  Nothing was changed.", kNotDownloaded,
                "Patchwell could not make the update /d/setup.run runnable: not permitted.", false},
        EndCase{"Rejected", endOf(Kind::Rejected, "SETUP.RUN", "the signature does not match the file"),
                "The update SETUP.RUN was rejected because it could not be verified as genuine: the signature does "
                "not match the file.  Nothing was changed.",
                kNotDownloaded, nullptr, false},
        EndCase{"ShortPathNotRecorded", withPaths(endOf(Kind::ShortPathNotRecorded), "/d/Version2.ini"),
                "Patchwell could not record the download in /d/Version2.ini.  The update was not kept.", kNotDownloaded,
                nullptr, false},
        EndCase{"DescriptorNotKept",
                withPaths(endOf(Kind::DescriptorNotKept, {}, "Permission denied"), "/d/Version2.ini", "/d/Version.ini"),
                "Patchwell could not record the downloaded update.  Please try again.", kNotDownloaded,
                "Patchwell could not keep the update's description /d/Version2.ini as /d/Version.ini: Permission "
                "denied.",
                false},
        EndCase{"DescriptorUnreadable", endOf(Kind::DescriptorUnreadable, "Version.ini", "it is empty"),
                "Patchwell could not read the update information Version.ini from the Quorvane Patchwell Server: "
                "it is empty.  Nothing was changed.",
                kNotDownloaded, nullptr, false},
        EndCase{"DescriptorRejected",
                endOf(Kind::DescriptorRejected, "Version.ini", "the signature does not match the file"),
                "The update information Version.ini was rejected because it could not be verified as genuine: the "
                "signature does not match the file.  Nothing was changed.",
                kNotDownloaded, nullptr, false},
        EndCase{"Expired", expiredOn("2026-03-01"),
                "The update information on the Quorvane Patchwell Server expired on 2026-03-01.  Nothing was changed.",
                kNotDownloaded, nullptr, false},
        EndCase{"OlderThanAccepted", olderThan("3.26", "3.30"),
                "The Version on the Quorvane Patchwell Server is 3.26, older than Version 3.30, which Patchwell has "
                "accepted before.  Nothing was changed.",
                kNotDownloaded, nullptr, false},
        EndCase{"KeptInPart", keptInPart(),
                "The update SETUP.RUN was kept only in part: setup.run, setup.run.minisig now hold the new version, "
                "Version.ini still the earlier one.  Patchwell finishes the change the next time it starts.",
                "The update was kept only in part.",
                "Patchwell could not finish keeping the update SETUP.RUN: /d/Version.ini: input/output error.", false},
        EndCase{"AbandonedWhileClosing", endOf(Kind::Abandoned), kBefore, kBefore, nullptr, false}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
