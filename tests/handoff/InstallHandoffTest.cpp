// The installation hand-off on a real X server, with the product stand-in as
// the running product and a script as its updater.
#include "handoff/InstallHandoff.h"
#include "assistant/Assistant.h"
#include "assistant/SpeechBalloon.h"
#include "common/MessageBoxes.h"
#include "common/Minisign.h"
#include "common/ProductStandin.h"
#include "common/SignedDescriptor.h"
#include "common/TempFolder.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/PrivateCopy.h"
#include "platform/ProgramExit.h"
#include "platform/X11Atom.h"
#include "settings/ProgramState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/stat.h>

using namespace patchwell;

namespace {

const QString kUnableToClose = QStringLiteral(
    "Unable to close Quorvane automatically.  Please close Quorvane manually.  Click Cancel to exit without updating.");

/// Whether the window asks the window manager to keep it above others
/// (_NET_WM_STATE_ABOVE in its _NET_WM_STATE).
bool KeptAbove(const QWidget& widget)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto atom = [connection](const char* name) { return InternAtom(connection, name); };
    const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, static_cast<xcb_window_t>(widget.winId()),
                                                atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                               nullptr);
    bool found = false;
    if (reply != nullptr) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            found = found || atoms[i] == above;
    }
    std::free(reply);
    xcb_disconnect(connection);
    return found;
}

class InstallHandoffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setWindowTitle("Patchwell");
        window.setWindowFlag(Qt::WindowStaysOnTopHint);
        window.setGeometry(200, 150, 462, 276);
        cmdInstall = new QPushButton("&Install", &window);
        cmdCancel = new QPushButton("Cancel", &window);
        tmrUnload.setInterval(100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(KeptAbove(window));

        // The updater lies in a folder with blanks, as a downloaded one may.
        ASSERT_TRUE(QDir(folder.path()).mkpath("Quorvane Update 5.2"));
        updater = folder.file("Quorvane Update 5.2/Quorvane updater.sh");
        ASSERT_TRUE(QFile::copy(PATCHWELL_BIN_DIR "/updater-standin.sh", updater));
        programState().strAppName = "Quorvane";
        programState().strInstallVersion = "5.2";
        programState().strUpdateFile = updater;

        setProgramExitHandler([this](int code) { exits.push_back(code); });
        // The private copies of checked updates go into a runtime folder of the test's own.
        previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }

    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
        setProgramExitHandler({});
        programState() = ProgramState();
    }

    /// The folders of the private copies made so far.
    QStringList copyFolders() const
    {
        QStringList folders;
        const QDir root(runtime.file("patchwell-copies"));
        for (const QString& name : root.entryList({"copy-*"}, QDir::Dirs | QDir::NoDotAndDotDot))
            folders << root.filePath(name);
        return folders;
    }

    /// The marks that updaters started from private copies left beside them.
    QStringList startedCopies() const
    {
        QStringList marks;
        for (const QString& copyFolder : copyFolders()) {
            const QString mark = copyFolder + "/" + QFileInfo(updater).fileName() + ".started";
            if (QFile::exists(mark))
                marks << mark;
        }
        return marks;
    }

    InstallHandoff handoff(ProductWindowFunctions functions = {})
    {
        return InstallHandoff(
            HandoffWindow{&window, cmdInstall, cmdCancel, &tmrUnload, &intClosing, &strShowWizard, &objMerlin},
            std::move(functions));
    }

    bool updaterStarted() const
    {
        return QTest::qWaitFor([this] { return QFile::exists(updater + ".started"); }, 5000);
    }

    /// After a hand-off that should have stopped: give a wrongly started updater
    /// time to leave its mark, then look. The hand-off starts a program before
    /// it returns, and the stand-in updater marks its start within milliseconds
    /// of being run; 300 ms leaves room for a busy machine.
    bool updaterStayedIdle() const
    {
        QTest::qWait(300);
        return !QFile::exists(updater + ".started");
    }

    /// The hand-off ended by starting the updater and arming the unload.
    void expectStartedAndUnloading()
    {
        EXPECT_TRUE(updaterStarted());
        EXPECT_EQ(intClosing, 1);
        EXPECT_TRUE(tmrUnload.isActive());
        EXPECT_FALSE(cmdInstall->isEnabled());
        EXPECT_FALSE(cmdCancel->isEnabled());
        EXPECT_TRUE(exits.empty());
    }

    TempFolder folder;
    TempFolder runtime;
    QByteArray previousRuntime;
    QString updater;
    QWidget window;
    QPushButton* cmdInstall = nullptr;
    QPushButton* cmdCancel = nullptr;
    QTimer tmrUnload;
    std::int16_t intClosing = 0;
    QString strShowWizard = "0";
    AssistantCharacter* objMerlin = nullptr;

    MessageBoxes boxes;
    std::vector<int> exits;
};

/// Counts the passes of the event loop while it runs: a zero-interval timer
/// fires once in each.
class EventPasses {
public:
    EventPasses()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++count; });
        timer_.start(0);
    }
    int count = 0;

private:
    QTimer timer_;
};

/// One pause's passes.
constexpr int kPausePasses = 31301;

TEST_F(InstallHandoffTest, ClosesTheRunningProductThenStartsTheUpdater)
{
    ProductStandin product;
    handoff().cmdInstall_Click();

    EXPECT_TRUE(product.waitForExit()) << "the product was not asked to close";
    EXPECT_TRUE(boxes.shown.empty()) << "a product that closes within the pause needs no message: "
                                     << qPrintable(boxes.shown.empty() ? QString() : boxes.shown.front().prompt);
    expectStartedAndUnloading();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window)) << "the main window stays on the screen";
    EXPECT_FALSE(KeptAbove(window)) << "the main window is still kept on top";
}

TEST_F(InstallHandoffTest, WithoutTheProductRunningStartsTheUpdaterAtOnce)
{
    // A window whose title only begins with the product's caption is not the product.
    ProductStandin lookalike({"--title", "The Brennick Payroll Series - Payroll.dat"});
    for (const QString showWizard : {"0", "1"}) { // "1" with no character loaded
        SCOPED_TRACE(qPrintable(showWizard));
        strShowWizard = showWizard;
        intClosing = 0;
        tmrUnload.stop();
        QFile::remove(updater + ".started");

        // Nothing to close and no assistant: the hand-off never lets events run.
        int eventPasses = 0;
        QTimer counter;
        QObject::connect(&counter, &QTimer::timeout, [&] { ++eventPasses; });
        counter.start(0);
        handoff().cmdInstall_Click();
        counter.stop();

        EXPECT_EQ(eventPasses, 0);
        EXPECT_TRUE(boxes.shown.empty());
        expectStartedAndUnloading();
    }
    // The hand-off posts its close request before it returns, and the stand-in
    // obeys one within milliseconds; 200 ms leaves room for a busy machine.
    QTest::qWait(200);
    EXPECT_TRUE(lookalike.running()) << "a window with a longer title was asked to close";
}

TEST_F(InstallHandoffTest, ARefusingProductIsAskedForUntilTheUserHasClosedIt)
{
    ProductStandin product({"--ignore-close"});
    InstallHandoff installer = handoff();
    boxes.answer = [&](const MessageBoxRequest& request) {
        EXPECT_EQ(request.prompt, kUnableToClose);
        EXPECT_EQ(request.buttons(), vbRetryCancel);
        EXPECT_EQ(request.icon(), vbInformation);
        EXPECT_EQ(request.title, "Patchwell");
        if (boxes.shown.size() == 1) {
            // Install cannot run the hand-off a second time meanwhile.
            installer.cmdInstall_Click();
            EXPECT_EQ(boxes.shown.size(), 1);
        } else {
            product.endByHand();
        }
        return int(vbRetry);
    };
    installer.cmdInstall_Click();

    EXPECT_EQ(boxes.shown.size(), 2) << "Retry while the product still runs asks again";
    EXPECT_TRUE(product.errorOutput().contains("close request refused"));
    expectStartedAndUnloading();
}

TEST_F(InstallHandoffTest, CancelInTheUnableToCloseBoxEndsAtOnceAndStartsNothing)
{
    ProductStandin product({"--ignore-close"});
    boxes.answer = [](const MessageBoxRequest&) { return int(vbCancel); };
    handoff().cmdInstall_Click();

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.front().prompt, kUnableToClose);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(intClosing, 0);
    EXPECT_FALSE(tmrUnload.isActive()) << "ending at once does not go through the unload";
    EXPECT_TRUE(updaterStayedIdle());
    EXPECT_TRUE(product.running());
}

TEST_F(InstallHandoffTest, AnUpdaterThatCannotStartIsReportedAndPatchwellEnds)
{
    folder.write("not executable.sh", "#!/bin/sh\n");
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {folder.file("gone/setup.sh"), "Patchwell could not start the update program \"" + folder.file("gone/setup.sh")
                                           + "\": the file does not exist.  Patchwell will now end."},
        {folder.file("not executable.sh"), "Patchwell could not start the update program \""
                                               + folder.file("not executable.sh")
                                               + "\": the file is not marked as executable.  Patchwell will now end."},
        {"", "Patchwell could not start the update program: no program file is named.  Patchwell will now end."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        programState().strUpdateFile = c.file;
        boxes.shown.clear();
        intClosing = 0;
        tmrUnload.stop();
        handoff().cmdInstall_Click();

        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.front().prompt, c.message);
        EXPECT_EQ(boxes.shown.front().style, vbOKOnly | vbCritical);
        EXPECT_EQ(boxes.shown.front().title, "Patchwell");
        // Patchwell ends through its ordinary unload.
        EXPECT_EQ(intClosing, 1);
        EXPECT_TRUE(tmrUnload.isActive());
        EXPECT_TRUE(exits.empty());
    }
}

TEST_F(InstallHandoffTest, ACloseRequestDuringAWaitStopsTheHandoffBeforeAnythingStarts)
{
    ProductStandin product({"--ignore-close"});
    // The close box's handler, as the main window runs it during a wait.
    auto closeBox = [this] {
        intClosing = 1;
        cmdCancel->setEnabled(false);
        tmrUnload.start();
    };

    // During the pause after the close request.
    QTimer::singleShot(0, closeBox);
    handoff().cmdInstall_Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return product.errorOutput().contains("close request refused"); }, 5000))
        << "the product had been asked to close before the pause";
    EXPECT_TRUE(boxes.shown.empty()) << "no Retry box once the window is closing";
    EXPECT_TRUE(updaterStayedIdle());

    // Already closing when the hand-off reaches its first checkpoint.
    ProductStandin second;
    handoff().cmdInstall_Click();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(updaterStayedIdle());
    EXPECT_TRUE(second.running()) << "the product was asked to close";
}

TEST_F(InstallHandoffTest, ACloseRequestThatCannotBePostedIsReportedAndTheUpdaterStillStarts)
{
    ProductStandin product;
    // The real window functions, with the product gone between the lookup and
    // the close request.
    ProductWindowFunctions functions;
    functions.findWindow = [&](const QString& title) {
        const WindowHandle found = FindWindowByTitle(title);
        EXPECT_EQ(found, product.window());
        product.endByHand();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !IsWindow(found); }, 5000));
        return found;
    };
    handoff(functions).cmdInstall_Click();

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.front().prompt, "Error posting message.");
    EXPECT_EQ(boxes.shown.front().style, vbOKOnly);
    EXPECT_EQ(boxes.shown.front().title, "Patchwell");
    expectStartedAndUnloading();
}

// With the vendor's key in the installation's defaults: the updater is checked
// before the product is asked to close and again just before it starts, against
// the descriptor kept as the vendor signed it and against its own signature.
class SignedInstallHandoffTest : public InstallHandoffTest {
protected:
    void SetUp() override
    {
        InstallHandoffTest::SetUp();
        programState().strAppPath = folder.path();
        ASSERT_TRUE(QDir(folder.path()).mkdir("Data"));
        programState().strDataPath = folder.file("Data") + "/";
        folder.write("PatchwellDefaults.ini",
                     "[Patchwell]\nSEECONFIG=1\nUpdatePublicKey=" + vendor.publicKey().toStdString() + "\n");
        ASSERT_TRUE(vendor.sign(updater));
        folder.write("Data/Version.signed.ini", VouchingDescriptor("5.2", updater));
        ASSERT_TRUE(vendor.sign(record()));
    }

    QString record() const { return folder.file("Data/Version.signed.ini"); }

    /// Changes the updater on disk; it would still leave its mark if started.
    void swapTheUpdater() const
    {
        QFile file(updater);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("# and something else\n");
    }

    QString refusal(const QString& reason) const
    {
        return "Patchwell did not start the update program \"" + updater
               + "\" because it could not be verified as genuine: " + reason + ".  Patchwell will now end.";
    }

    /// Nothing was started, no copy is left, and Patchwell ends through its
    /// ordinary unload.
    void expectRefusedAndUnloading()
    {
        EXPECT_TRUE(updaterStayedIdle());
        EXPECT_TRUE(startedCopies().isEmpty());
        EXPECT_TRUE(copyFolders().isEmpty()) << qPrintable(copyFolders().join(", "));
        EXPECT_EQ(intClosing, 1);
        EXPECT_TRUE(tmrUnload.isActive());
        EXPECT_TRUE(exits.empty());
    }

    /// The updater that started is the private copy, holding the bytes that
    /// were signed, and the file in the update's folder was not started.
    void expectTheCheckedCopyStarted(const std::string& signedBytes)
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !startedCopies().isEmpty(); }, 5000)) << "nothing started";
        const QStringList started = startedCopies();
        ASSERT_EQ(started.size(), 1);
        const QString copy = started.front().chopped(QString(".started").size());
        QFile bytes(copy);
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        EXPECT_EQ(bytes.readAll().toStdString(), signedBytes);
        EXPECT_EQ(QFileInfo(QFileInfo(copy).path()).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                       | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                                                       | QFileDevice::WriteUser | QFileDevice::ExeUser)
            << "the copy's folder is the user's alone";
        EXPECT_FALSE(QFile::exists(updater + ".started"));
        EXPECT_EQ(intClosing, 1);
        EXPECT_TRUE(tmrUnload.isActive());
        EXPECT_TRUE(exits.empty());
    }

    MinisignKey vendor{folder.path(), "vendor"};
};

TEST_F(SignedInstallHandoffTest, AGenuineUpdaterStartsFromItsCheckedCopy)
{
    const std::string signedBytes = folder.read("Quorvane Update 5.2/Quorvane updater.sh");
    handoff().cmdInstall_Click();
    EXPECT_TRUE(boxes.shown.empty()) << qPrintable(boxes.prompts().join(", "));
    expectTheCheckedCopyStarted(signedBytes);
}

TEST_F(SignedInstallHandoffTest, AnUpdaterWithoutItsOwnSignatureStartsWhenTheSignedRecordVouchesForIt)
{
    const std::string signedBytes = folder.read("Quorvane Update 5.2/Quorvane updater.sh");
    QFile::remove(updater + ".minisig");
    handoff().cmdInstall_Click();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.prompts().join('\n').toStdString();
    expectTheCheckedCopyStarted(signedBytes);
}

TEST_F(SignedInstallHandoffTest, AnUpdaterThatIsNotGenuineIsRefusedBeforeTheProductIsAskedToClose)
{
    ProductStandin product;
    TempFolder keys;
    const MinisignKey stranger(keys.path(), "stranger");
    const QString mismatch =
        "it is not the update that the update information kept with it describes (its length or BLAKE2b-512 "
        "digest differs)";
    const struct {
        const char* name;
        std::function<void()> damage;
        QString reason;
    } cases[] = {
        {"changed on disk", [&] { swapTheUpdater(); }, mismatch},
        {"an older genuine updater with its own signature in its place",
         [&] {
             folder.write("Quorvane Update 5.2/Quorvane updater.sh", "#!/bin/sh\necho the Quorvane 5.1 updater\n");
             ASSERT_TRUE(vendor.sign(updater));
         },
         mismatch},
        {"its own signature by another key", [&] { ASSERT_TRUE(stranger.sign(updater)); },
         "the signature was made with another key"},
        {"the kept record altered",
         [&] { folder.write("Data/Version.signed.ini", VouchingDescriptor("5.3", updater)); },
         "the update information kept with it is not genuine: the signature does not match the file"},
        {"the kept record gone", [&] { QFile::remove(record()); },
         "the update information kept with it, " + record() + ", cannot be read: it is missing"},
        {"a named pipe in its place",
         [&] {
             QFile::remove(updater);
             ASSERT_EQ(::mkfifo(updater.toLocal8Bit().constData(), 0700), 0);
         },
         "it could not be copied to be checked: it is not an ordinary file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The genuine updater and its record, then the damage.
        ASSERT_TRUE(QFile::remove(updater));
        ASSERT_TRUE(QFile::copy(PATCHWELL_BIN_DIR "/updater-standin.sh", updater));
        ASSERT_TRUE(vendor.sign(updater));
        folder.write("Data/Version.signed.ini", VouchingDescriptor("5.2", updater));
        ASSERT_TRUE(vendor.sign(record()));
        c.damage();
        boxes.shown.clear();
        intClosing = 0;
        tmrUnload.stop();
        handoff().cmdInstall_Click();

        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.front().prompt, refusal(c.reason));
        EXPECT_EQ(boxes.shown.front().style, vbOKOnly | vbCritical);
        EXPECT_EQ(boxes.shown.front().title, "Patchwell");
        expectRefusedAndUnloading();
        EXPECT_TRUE(product.running()) << "the product was asked to close for an update that does not start";
    }
}

TEST_F(SignedInstallHandoffTest, AnUpdaterChangedWhileTheProductClosesIsNotWhatStarts)
{
    const std::string signedBytes = folder.read("Quorvane Update 5.2/Quorvane updater.sh");
    ProductStandin product({"--ignore-close"});
    boxes.answer = [&](const MessageBoxRequest& request) {
        if (request.prompt == kUnableToClose) {
            // Checked and found genuine before; changed while the user closes the product.
            swapTheUpdater();
            product.endByHand();
            return int(vbRetry);
        }
        // Any other box fails at once; Cancel ends the hand-off instead of asking again.
        ADD_FAILURE() << "an unexpected box: " << request.prompt;
        return int(vbCancel);
    };
    handoff().cmdInstall_Click();

    EXPECT_EQ(boxes.prompts(), QStringList({kUnableToClose}));
    expectTheCheckedCopyStarted(signedBytes);
}

TEST_F(SignedInstallHandoffTest, ASwapperRacingFiftyInstallsStartsNothingUnverified)
{
    // Two updaters that say which one ran, and from where: the genuine one,
    // signed, and an impostor that a local process keeps putting in its place.
    const QString log = folder.file("started.log");
    auto script = [&](const char* who) {
        return "#!/bin/sh\necho \"" + std::string(who) + " $0\" >> '" + log.toStdString() + "'\n";
    };
    folder.write("genuine", script("genuine"));
    folder.write("impostor", script("impostor"));
    for (const char* name : {"genuine", "impostor"})
        QFile::setPermissions(folder.file(name),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    MinisignKey::SignOptions beside;
    beside.signatureFile = updater + ".minisig";
    ASSERT_TRUE(vendor.sign(folder.file("genuine"), beside));
    folder.write("Data/Version.signed.ini", VouchingDescriptor("5.2", folder.file("genuine")));
    ASSERT_TRUE(vendor.sign(record()));
    QFile::remove(updater);
    ASSERT_TRUE(QFile::copy(folder.file("genuine"), updater));

    // The swapper renames a fresh link to either file over the updater, as fast as it can.
    QProcess swapper;
    swapper.start("/usr/bin/python3", {"-c",
                                       "import os, sys\n"
                                       "target, sources, spare = sys.argv[1], sys.argv[2:4], sys.argv[1] + '.swap'\n"
                                       "print('swapping', flush=True)\n"
                                       "while True:\n"
                                       "    for source in sources:\n"
                                       "        os.link(source, spare)\n"
                                       "        os.replace(spare, target)\n",
                                       updater, folder.file("genuine"), folder.file("impostor")});
    ASSERT_TRUE(swapper.waitForReadyRead(10000)) << swapper.readAllStandardError().toStdString();

    int refused = 0;
    for (int install = 0; install < 50; ++install) {
        boxes.shown.clear();
        intClosing = 0;
        tmrUnload.stop();
        handoff().cmdInstall_Click();
        for (const QString& prompt : boxes.prompts()) {
            EXPECT_EQ(prompt, refusal("it is not the update that the update information kept with it describes "
                                      "(its length or BLAKE2b-512 digest differs)"));
            ++refused;
        }
        EXPECT_EQ(intClosing, 1);
    }
    swapper.kill();
    swapper.waitForFinished(5000);

    // Every updater started has written its line once it has ended; the
    // impostor, had it run, would have written its own.
    const int started = 50 - refused;
    auto lines = [&] {
        return QString::fromStdString(folder.exists("started.log") ? folder.read("started.log") : "")
            .split('\n', Qt::SkipEmptyParts);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines().size() >= started; }, 10000)) << lines().size();
    QTest::qWait(300); // an updater started without a mark of its own has time to write
    EXPECT_EQ(lines().size(), started);
    for (const QString& line : lines()) {
        EXPECT_TRUE(line.startsWith("genuine " + runtime.file("patchwell-copies/copy-"))) << qPrintable(line);
    }
    EXPECT_GT(refused, 0) << "the swapper never got the impostor copied: the race did not happen";
    EXPECT_GT(started, 0) << "the genuine updater never started";

    // The copies of refused updates are gone; those of started ones stay
    // while their updaters may run, and go once they are old.
    EXPECT_EQ(copyFolders().size(), started);
    {
        const clock::Override later(QDateTime::currentDateTime().addSecs(2 * 3600));
        PrivateCopy::RemoveStale(std::chrono::hours(1));
    }
    EXPECT_TRUE(copyFolders().isEmpty());
}

TEST_F(SignedInstallHandoffTest, ACloseWhileALargeUpdaterIsCheckedIsHeardAtOnceAndStartsNothing)
{
    // An updater of 1 GiB (its end sparse), vouched for by its record alone.
    {
        QFile file(updater);
        ASSERT_TRUE(file.resize(qint64(1) << 30));
    }
    QFile::remove(updater + ".minisig");
    folder.write("Data/Version.signed.ini", VouchingDescriptor("5.2", updater));
    ASSERT_TRUE(vendor.sign(record()));

    // The check reads the whole file off the window's thread: the window's
    // events run meanwhile, and a close gives the check up at once.
    QElapsedTimer clock;
    qint64 closedAt = -1;
    QTimer::singleShot(100, &window, [&] {
        intClosing = 1;
        closedAt = clock.elapsed();
    });
    clock.start();
    handoff().cmdInstall_Click();
    const qint64 returnedAt = clock.elapsed();
    ASSERT_GE(closedAt, 0) << "no event ran while the updater was checked";
    EXPECT_LT(returnedAt - closedAt, 500) << "returned " << returnedAt << " ms after the start";
    EXPECT_TRUE(boxes.shown.empty()) << boxes.prompts().join('\n').toStdString();
    EXPECT_TRUE(updaterStayedIdle());
}

// With the assistant: the real character, at its fastest pace.
class InstallHandoffWithAssistantTest : public InstallHandoffTest {
protected:
    void SetUp() override
    {
        InstallHandoffTest::SetUp();
        AssistantControl::SetPace(0);
        const Result<void> loaded = control.LoadCharacter("Merlin", PATCHWELL_CHARACTER_FILE);
        ASSERT_TRUE(loaded) << loaded.reason();
        objMerlin = control.Character("Merlin");
        ASSERT_NE(objMerlin, nullptr);
        strShowWizard = "1";
        QObject::connect(objMerlin, &AssistantCharacter::requestStarted, [this](const QString& request) {
            log << request;
            if (onRequest)
                onRequest(request);
        });
        QObject::connect(objMerlin, &AssistantCharacter::requestFinished, [this](const QString& request) {
            if (request == "Speak")
                spoken << balloonText();
        });
        QObject::connect(objMerlin, &AssistantCharacter::visibleChanged,
                         [this](bool visible) { log << (visible ? "visible" : "hidden"); });
    }
    void TearDown() override
    {
        AssistantControl::SetPace(1);
        InstallHandoffTest::TearDown();
    }

    static QString balloonText()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* balloon = qobject_cast<assistant::SpeechBalloon*>(widget))
                return balloon->text();
        }
        return "<no balloon>";
    }

    /// Cancel's and the close box's handler, as the main window runs it.
    void closeBox()
    {
        intClosing = 1;
        cmdCancel->setEnabled(false);
        objMerlin->StopAll();
        objMerlin->Hide();
        tmrUnload.start();
    }

    AssistantControl control;
    QStringList log;
    QStringList spoken;
    std::function<void(const QString&)> onRequest;
};

TEST_F(InstallHandoffWithAssistantTest, SearchesWhileItPausesThenAnnouncesTheUpdater)
{
    window.move(200, 150);
    ProductStandin product;
    EventPasses passes;
    handoff().cmdInstall_Click();

    EXPECT_EQ(spoken, QStringList({"I'm checking whether Quorvane is currently running on this computer . . .",
                                   "I will now run the Quorvane 5.2 Updater and end Patchwell. . ."}));
    EXPECT_TRUE(log.contains("Play Searching"));
    EXPECT_GE(passes.count, 6 * kPausePasses) << "five pauses while searching and one after the close request";
    EXPECT_TRUE(product.waitForExit());
    EXPECT_TRUE(boxes.shown.empty());
    expectStartedAndUnloading();
    EXPECT_FALSE(objMerlin->Visible());
    // Beside the window: 252 pixels right of and 42 below its corner.
    const QPoint corner = window.frameGeometry().topLeft();
    EXPECT_EQ(objMerlin->Left(), corner.x() + 252);
    EXPECT_EQ(objMerlin->Top(), corner.y() + 42);
}

TEST_F(InstallHandoffWithAssistantTest, StepsOutOfTheMessageBoxsWayWhenItStandsInIt)
{
    // The screen is 1024 pixels high: the box's band runs from 324 to 585
    // pixels down, and the assistant steps up to 377.
    const struct {
        int windowTop;
        int topDuringBox;
    } cases[] = {{400, 377}, {100, 142}, {282, 377}, {543, 377}, {544, 586}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowTop);
        window.move(200, c.windowTop);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().top() == c.windowTop; }, 5000));
        ProductStandin product({"--ignore-close"});
        boxes.shown.clear();
        intClosing = 0;
        tmrUnload.stop();
        int topDuringBox = -1;
        boxes.answer = [&](const MessageBoxRequest& request) {
            EXPECT_EQ(request.prompt, kUnableToClose);
            // The move is not waited for; give the glide its time.
            static_cast<void>(QTest::qWaitFor([&] { return objMerlin->Top() == c.topDuringBox; }, 5000));
            topDuringBox = objMerlin->Top();
            EXPECT_EQ(objMerlin->Left(), 200 + 252);
            product.endByHand();
            return int(vbRetry);
        };
        handoff().cmdInstall_Click();
        EXPECT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(topDuringBox, c.topDuringBox);
        EXPECT_TRUE(updaterStarted());
        QFile::remove(updater + ".started");
    }
}

TEST_F(InstallHandoffWithAssistantTest, TheSearchIsStoppedEvenWhileItStillWaitsBehindTheShow)
{
    // The character appears slowly, so that the pauses end while it still
    // appears and the search still waits: stopping must drop the search, not
    // cut the appearing short and leave the search to play through the box.
    int shows = 0;
    onRequest = [&](const QString& request) {
        if (request == "Show" && ++shows == 2)
            AssistantControl::SetPace(20);
    };
    ProductStandin product({"--ignore-close"});
    QStringList seenAtTheBox;
    boxes.answer = [&](const MessageBoxRequest& request) {
        EXPECT_EQ(request.prompt, kUnableToClose);
        seenAtTheBox = log;
        AssistantControl::SetPace(0);
        product.endByHand();
        return int(vbRetry);
    };
    handoff().cmdInstall_Click();

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(shows, 3) << qPrintable(log.join(", "));
    EXPECT_EQ(seenAtTheBox.count("Show"), 2) << "the second Show still runs when the box is up";
    EXPECT_FALSE(log.contains("Play Searching")) << qPrintable(log.join(", "));
    EXPECT_TRUE(updaterStarted());
}

TEST_F(InstallHandoffWithAssistantTest, ACloseRequestWhileItSpeaksOrSearchesStopsTheHandoff)
{
    for (const QString moment : {"Speak", "Play Searching"}) {
        SCOPED_TRACE(qPrintable(moment));
        ProductStandin product;
        intClosing = 0;
        tmrUnload.stop();
        log.clear();
        onRequest = [&](const QString& request) {
            if (request == moment)
                closeBox();
        };
        handoff().cmdInstall_Click();
        onRequest = nullptr;

        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_TRUE(updaterStayedIdle());
        EXPECT_TRUE(product.running()) << "the product was asked to close";
        EXPECT_EQ(log.count("Speak"), 1) << "only the first words were spoken";
        EXPECT_EQ(log.contains("Play Searching"), moment == "Play Searching");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !objMerlin->Visible(); }, 5000));
    }
}

TEST_F(InstallHandoffWithAssistantTest, SwitchedOffItIsSilencedButNeverShownAndNothingPauses)
{
    strShowWizard = "0";
    EventPasses passes;
    handoff().cmdInstall_Click();

    EXPECT_EQ(passes.count, 0);
    EXPECT_FALSE(log.contains("visible")) << qPrintable(log.join(", "));
    EXPECT_FALSE(log.contains("Speak"));
    EXPECT_TRUE(spoken.isEmpty());
    expectStartedAndUnloading();
}

} // namespace
