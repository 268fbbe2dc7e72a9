// The wizard on the networks it meets, through its real window against a real
// FTP server: a server that is slow to answer never freezes the window and
// Cancel acts at once; every order of the server's replies downloads whole; the
// vendor's proxy and passive connections; a proxy that fails says why on page 3.
#include "wizard/TransferFrame.h"

#include "OnlineWizardTest.h"
#include "common/LoopbackPort.h"
#include "common/Proxies.h"
#include "common/Wait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

/// How soon Cancel or the close box must end the program, from the click.
constexpr qint64 kActsWithinMs = 500;

// The vendor's defaults point the wizard at the loopback server, so every test here reaches the
// local FtpServer unless a proxy is placed in between.
const std::string kSampleDefaults =
    "[Patchwell]\nAppName=Quorvane\nHOST=127.0.0.1\nUSER=vendor\nSEECONFIG=1\nShowWizard=1\n";

class NetworkWizardTest : public OnlineWizardTest {
protected:
    /// The vendor's defaults file with `keys` added.
    void vendorKeys(const std::string& keys)
    {
        // Each call writes the whole file again, so in a loop the previous round's FtpProxy or
        // FtpPassive is replaced rather than added to.
        install.writeText("Patchwell/PatchwellDefaults.ini", kSampleDefaults + keys);
    }

    /// `press` once, `delayMs` after the current page's work has begun inside
    /// the click that follows; the clock starts at the press.
    void pressLater(int delayMs, std::function<void()> press)
    {
        // The form is the timer's context, so the press is dropped if the form is destroyed first.
        // The timer fires from the event loop while the next click is still being handled, so the
        // press lands in the middle of the page's work.
        QTimer::singleShot(delayMs, form.get(), [this, press] {
            // Elapsed time is measured from the interrupt itself, not from the Next click that
            // started the page.
            sincePress.start();
            press();
        });
    }

    QElapsedTimer sincePress;
};

// The name labels the test instance and its printed parameter. closeBox picks the close box over a
// click on Cancel.
struct Interrupt {
    const char* name;
    bool closeBox;
};

void PrintTo(const Interrupt& interrupt, std::ostream* out)
{
    *out << interrupt.name;
}

class SlowServer : public NetworkWizardTest, public ::testing::WithParamInterface<Interrupt> {
protected:
    void interrupt()
    {
        if (GetParam().closeBox)
            form->close();
        else
            QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
    }
};

TEST_P(SlowServer, ALoginThatNeverAnswersEndsWithinHalfASecondOfTheClick)
{
    FtpServer::Options options;
    // The server holds back its reply to PASS, so the login is still waiting when the press comes
    // 400 ms after Next.
    options.delay = "PASS:30";
    startServer(options);
    settings();
    ASSERT_NO_FATAL_FAILURE(startOnPage1());
    ASSERT_NO_FATAL_FAILURE(next());
    QString whileConnecting;
    pressLater(400, [&] {
        // The status line is read at the moment of the press to show that the interrupt came
        // during the login, and not after it failed or ended.
        whileConnecting = label("lblEnd")->text();
        interrupt();
    });
    QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }, 5000));
    // The timing is printed as well as checked, so slow runs show up in the log.
    std::cout << "the program ended " << sincePress.elapsed() << " ms after the click\n";
    EXPECT_LT(sincePress.elapsed(), kActsWithinMs);
    EXPECT_EQ(whileConnecting, "Internet connect...") << "the click came during the login";
    // No transfer had begun, so neither Cancel nor the close box asks before closing.
    EXPECT_TRUE(install.boxes.empty());
    EXPECT_NE(label("lblCaption")->text(), "Connection error!") << "the page stopped rather than failing";
    EXPECT_EQ(install.exitCodes, std::vector<int>{0});
}

TEST_P(SlowServer, ALateSizeOnPage4EndsWithinHalfASecondOfTheClick)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    FtpServer::Options options;
    // connect() leaves the wizard on page 3. The next click starts the update check, and there the
    // held-back SIZE reply keeps the descriptor's lookup waiting.
    options.delay = "SIZE:19";
    startServer(options);
    settings();
    ASSERT_NO_FATAL_FAILURE(connect());
    QString whileChecking;
    pressLater(400, [&] {
        whileChecking = label("lblEnd")->text();
        interrupt();
    });
    QTest::mouseClick(button("cmdNext"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return install.ended(); }, 5000));
    std::cout << "the program ended " << sincePress.elapsed() << " ms after the click\n";
    EXPECT_LT(sincePress.elapsed(), kActsWithinMs);
    EXPECT_EQ(whileChecking, "Check update....") << "the click came during the descriptor's lookup";
    EXPECT_TRUE(install.boxes.empty()) << "no transfer had started: Cancel closes without asking";
    EXPECT_FALSE(install.exists(data("Version2.ini")));
}

// Each SlowServer test runs twice, once pressing Cancel and once closing the window.
INSTANTIATE_TEST_SUITE_P(Clicks, SlowServer, ::testing::Values(Interrupt{"Cancel", false}, Interrupt{"CloseBox", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(NetworkWizardTest, OnceATransferStartedCancelDuringALookupAsksAndYesEndsTheRun)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", kUpdate);
    // Once the descriptor has been sent, the server answers nothing more: the
    // update file's lookup waits.
    FtpServer::Options options;
    options.hangAfter = "Version.ini";
    startServer(options);
    settings();
    // An older local descriptor, 3.20 against the server's 3.30, makes the check want the update.
    // It must still read 3.20 after the cancel.
    install.writeText(data("Version.ini"), "[Version]\nVersion=3.20\n");
    ASSERT_NO_FATAL_FAILURE(connect());
    QTimer watch;
    watch.setInterval(10);
    // The watch polls the server's event log with a zero wait, so it never blocks the wizard's
    // work. On the first sight of the sent descriptor it stops and schedules the press 300 ms
    // later, while the update file's lookup hangs.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (server->waitForEvent("sent Version.ini ", 0)) {
            watch.stop();
            pressLater(300, [&] {
                install.nextAnswer = vbYes;
                QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
            });
        }
    });
    watch.start();
    ASSERT_NO_FATAL_FAILURE(check());
    // check() must come back within 3 s of the press, even though the hung lookup would never
    // answer.
    EXPECT_LT(sincePress.elapsed(), 3000);
    ASSERT_EQ(install.boxes.size(), 1u);
    EXPECT_EQ(install.boxes[0].prompt, "Do you really want cancel the update ?");
    EXPECT_EQ(label("lblInfo")->text(), "The download of UPDATES/SETUP.RUN was cancelled.  Nothing was changed.");
    EXPECT_EQ(install.readText(data("Version.ini")), "[Version]\nVersion=3.20\n");
    EXPECT_FALSE(install.exists(data("Update/setup.run")));
    EXPECT_TRUE(install.exitCodes.empty()) << "the wizard stays until Finish";
}

struct ReplyOrder {
    const char* name;
    const char* order;
};

void PrintTo(const ReplyOrder& order, std::ostream* out)
{
    *out << order.name;
}

class ReplyOrdersThroughTheWindow : public NetworkWizardTest, public ::testing::WithParamInterface<ReplyOrder> {};

TEST_P(ReplyOrdersThroughTheWindow, TheDescriptorAndTheUpdateArriveWhole)
{
    // One run each in the suite; `--gtest_repeat=50` runs the loop by hand.
    const std::string update(3 * 1024 * 1024 + 5, 'u');
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", update);
    FtpServer::Options options;
    // Each order sets how the server times the active data connection against its 150 reply, so
    // the client must take either one first.
    options.activeOrder = GetParam().order;
    startServer(options);
    settings();
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_EQ(label("lblInfo")->text(), "Patchwell successfull !") << label("lblInfo")->text().toStdString();
    EXPECT_TRUE(form->runState().blnUpdateReady);
    // The strings are compared inside EXPECT_TRUE so that a mismatch does not print two 3 MB
    // strings.
    EXPECT_TRUE(install.readText(data("Update/setup.run")) == update);
}

INSTANTIATE_TEST_SUITE_P(Orders, ReplyOrdersThroughTheWindow,
                         ::testing::Values(ReplyOrder{"ConnectOnPort", "on-port"},
                                           ReplyOrder{"ConnectBefore150", "connect-first"},
                                           ReplyOrder{"Reply150BeforeConnect", "reply-first"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(NetworkWizardTest, TheVendorsProxyCarriesTheWholeCheck)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", kUpdate);
    FtpServer::Options options;
    options.peer = kProxyOutgoingAddress; // the server serves the proxy alone
    startServer(options);
    settings();
    SocksProxy proxy;
    // The server answers the proxy's address alone, so a finished check proves that the descriptor
    // and the update both went through the proxy.
    vendorKeys("FtpProxy=" + proxy.url().toStdString() + "\n");
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_TRUE(form->runState().blnUpdateReady);
    EXPECT_EQ(install.readText(data("Update/setup.run")), kUpdate);
}

TEST_F(NetworkWizardTest, FtpPassiveOneUsesPassiveConnections)
{
    serve("Version.ini", "[Version]\nVersion=3.30\n");
    serve("Updates/setup.run", kUpdate);
    FtpServer::Options options;
    // With PORT and EPRT refused, only passive data connections can work.
    options.refuse = "PORT,EPRT";
    startServer(options);
    settings();
    // FtpPassive=0 must fail with a message that names the setting to change, and FtpPassive=1
    // must download. The server stays up across both rounds.
    for (const char* passive : {"0", "1"}) {
        SCOPED_TRACE(std::string("FtpPassive=") + passive);
        vendorKeys(std::string("FtpPassive=") + passive + "\n");
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());
        const bool isPassive = passive == std::string("1");
        EXPECT_EQ(form->runState().blnUpdateReady, isPassive);
        if (!isPassive) {
            EXPECT_TRUE(label("lblInfo")->text().startsWith(
                "The download of VERSION.INI failed: the server does not take active data connections ("))
                << label("lblInfo")->text().toStdString();
            EXPECT_TRUE(label("lblInfo")->text().contains("FtpPassive=1"));
        }
        form.reset();
    }
}

TEST_F(NetworkWizardTest, AProxyThatFailsGivesItsReasonOnPage3)
{
    startServer();
    settings();
    SocksProxy locked("someone", "secret");
    GarbageServer garbage;
    // A loopback port found free, with nothing listening on it, stands for a proxy that is down.
    const std::string down = "socks5h://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    const std::string nonsense = "http://127.0.0.1:" + std::to_string(garbage.port());
    struct Case {
        const char* name;
        std::string proxy;
        std::string info;
    };
    const Case cases[] = {
        {"down", down, "Patchwell could not connect: the proxy " + down + " cannot be reached ("},
        {"refuses", locked.url().toStdString(),
         "Patchwell could not connect: the proxy " + locked.url().toStdString()
             + " refused the connection to the server ("},
        {"talks nonsense", nonsense,
         "Patchwell could not connect: the proxy " + nonsense + " does not answer as a proxy does ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vendorKeys("FtpProxy=" + c.proxy + "\n");
        ASSERT_NO_FATAL_FAILURE(startOnPage1());
        ASSERT_NO_FATAL_FAILURE(next());
        ASSERT_NO_FATAL_FAILURE(next());
        EXPECT_EQ(label("lblCaption")->text(), "Connection error!");
        const QString info = label("lblInfo2")->text();
        // Only the fixed start and the closing ")." are checked, because the reason inside the
        // parentheses comes from the failing connection and varies.
        EXPECT_TRUE(info.startsWith(QString::fromStdString(c.info))) << info.toStdString();
        EXPECT_TRUE(info.endsWith(").")) << info.toStdString();
        form.reset();
    }
}

} // namespace
