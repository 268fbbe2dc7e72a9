// The FTP client on the networks it meets, against a real server on loopback:
// every order of a server's data connection and its reply, passive connections,
// real SOCKS and HTTP proxies, IPv6, downloads that resume at an offset, and
// waits on a server that does not answer, stopped by the caller.
#include "common/FtpServer.h"
#include "common/LoopbackPort.h"
#include "common/Proxies.h"
#include "common/TempFolder.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpSession.h"
#include "ftp/InternetSession.h"
#include "ftp/MemorySink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utime.h>

using namespace patchwell;

namespace {

const std::string kDescriptor = "[Version]\nVersion=3.95\n\n"; // 24 bytes, as in the report

std::string randomBytes(std::size_t size, quint32 seed)
{
    QRandomGenerator generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

/// Sets an environment variable for the life of the object, then restores it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

/// Remembers what a download told its observer.
class Watcher : public DownloadObserver {
public:
    void BlockReceived(std::int32_t, std::int32_t done, const QString&) override
    {
        if (!firstDone)
            firstDone = done;
    }
    std::optional<std::int32_t> firstDone;
};

class FtpNetworkTest : public ::testing::Test {
protected:
    /// A session with `server` (or `host`, when given) as `network` says.
    static Result<void> open(FtpSession& session, const FtpServer& server, const FtpNetwork& network = {},
                             const FtpTimeouts& timeouts = {}, const QString& host = {})
    {
        return session.Open(host.isEmpty() ? server.host() : host, server.options().user, server.options().password, {},
                            timeouts, network);
    }

    /// Downloads `name` through `session` into `sink`, as the update run does.
    static DownloadResult fetch(FtpSession& session, const QString& name, MemorySink& sink, const FtpResume& from = {},
                                DownloadObserver* observer = nullptr)
    {
        DownloadObserver quiet;
        return DownloadFile(session.hConnect.get(), name, 0, 1, sink, observer ? *observer : quiet, from);
    }

    /// Fetches `name` whole and returns its bytes, or why not.
    static std::string fetchWhole(FtpSession& session, const QString& name)
    {
        MemorySink sink(64 * 1024 * 1024, "the file");
        const DownloadResult result = fetch(session, name, sink);
        if (!result)
            return "failed: " + result.reason.toStdString();
        return std::string(sink.bytes().constData(), static_cast<std::size_t>(sink.bytes().size()));
    }

    TempFolder remote;
};

// --- the order of a server's data connection and its reply ---------------------

struct ReplyOrder {
    const char* name;
    const char* order;
};

void PrintTo(const ReplyOrder& order, std::ostream* out)
{
    *out << order.name;
}

class ReplyOrders : public FtpNetworkTest, public ::testing::WithParamInterface<ReplyOrder> {};

TEST_P(ReplyOrders, EverySmallAndLargeFileArrivesWhole)
{
    // A "150" that reaches libcurl before the server's connect, in the same
    // step that sent RETR, used to end the download with nothing: about one
    // transfer in twelve here, so twenty sessions of two transfers each catch
    // it. PATCHWELL_REPLY_ORDER_RUNS runs more sessions by hand.
    const int runs = std::max(20, qEnvironmentVariableIntValue("PATCHWELL_REPLY_ORDER_RUNS"));
    const std::string large = randomBytes(1024 * 1024 + 17, 19);
    remote.write("Version.ini", kDescriptor);
    remote.write("Update.exe", large);
    FtpServer::Options options;
    options.activeOrder = GetParam().order;
    FtpServer server(remote.path(), options);

    int whole = 0;
    for (int run = 0; run < runs; ++run) {
        FtpSession session;
        ASSERT_TRUE(open(session, server));
        ASSERT_TRUE(session.hConnect->FindFirstFile("Version.ini"));
        const std::string small = fetchWhole(session, "Version.ini");
        EXPECT_EQ(small, kDescriptor) << "run " << run;
        ASSERT_TRUE(session.hConnect->FindFirstFile("Update.exe"));
        const std::string big = fetchWhole(session, "Update.exe");
        EXPECT_TRUE(big == large) << "run " << run << ": " << big.substr(0, 200);
        whole += small == kDescriptor && big == large ? 1 : 0;
    }
    std::cout << GetParam().name << ": " << whole << " of " << runs << " runs whole\n";
}

INSTANTIATE_TEST_SUITE_P(Orders, ReplyOrders,
                         ::testing::Values(ReplyOrder{"ConnectOnPort", "on-port"},
                                           ReplyOrder{"ConnectBefore150", "connect-first"},
                                           ReplyOrder{"Reply150BeforeConnect", "reply-first"}),
                         [](const auto& param) { return std::string(param.param.name); });

// --- active and passive data connections ---------------------------------------

TEST_F(FtpNetworkTest, PassiveConnectionsWorkWhereTheServerTakesNoActiveOnes)
{
    remote.write("Version.ini", kDescriptor);
    FtpServer::Options options;
    options.refuse = "PORT,EPRT,EPSV"; // passive falls back from EPSV to PASV
    FtpServer server(remote.path(), options);

    FtpSession active;
    ASSERT_TRUE(open(active, server));
    const std::string refused = fetchWhole(active, "Version.ini");
    EXPECT_NE(refused.find("the server does not take active data connections ("), std::string::npos) << refused;
    EXPECT_NE(refused.find("FtpPassive=1"), std::string::npos) << refused;

    FtpSession passive;
    FtpNetwork network;
    network.passive = true;
    ASSERT_TRUE(open(passive, server, network));
    EXPECT_EQ(fetchWhole(passive, "Version.ini"), kDescriptor);
}

TEST_F(FtpNetworkTest, AnActiveConnectionThatNeverComesFailsInItsTimeNamingFtpPassive)
{
    remote.write("Version.ini", kDescriptor);
    FtpServer::Options options;
    options.activeOrder = "reply-only";
    FtpServer server(remote.path(), options);
    FtpTimeouts quick;
    quick.accept = std::chrono::milliseconds(1000);
    FtpSession session;
    ASSERT_TRUE(open(session, server, {}, quick));

    QElapsedTimer clock;
    clock.start();
    const std::string failed = fetchWhole(session, "Version.ini");
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(failed, "failed: no data connection came from the server within 1 second: a firewall may block it; "
                      "FtpPassive=1 in the vendor's defaults avoids that");
}

// --- proxies ---------------------------------------------------------------------

struct WorkingProxy {
    const char* name;
    bool socks;
};

void PrintTo(const WorkingProxy& proxy, std::ostream* out)
{
    *out << proxy.name;
}

class WorkingProxies : public FtpNetworkTest, public ::testing::WithParamInterface<WorkingProxy> {};

TEST_P(WorkingProxies, CarryTheSessionAndItsPassiveDataConnections)
{
    const std::string large = randomBytes(300 * 1024, 7);
    remote.write("Update.exe", large);
    FtpServer::Options options;
    options.peer = kProxyOutgoingAddress; // the server serves the proxy alone
    FtpServer server(remote.path(), options);
    std::unique_ptr<ProxyProcess> proxy;
    QString url;
    if (GetParam().socks) {
        auto socks = std::make_unique<SocksProxy>();
        url = socks->url();
        proxy = std::move(socks);
    } else {
        auto http = std::make_unique<HttpProxy>();
        url = http->url();
        proxy = std::move(http);
    }

    FtpSession direct;
    EXPECT_FALSE(open(direct, server)) << "the test itself is turned away";
    ASSERT_TRUE(server.waitForEvent("stranger 127.0.0.1"));

    FtpNetwork network;
    network.proxy = url.toStdString();
    FtpSession proxied;
    const Result<void> opened = open(proxied, server, network);
    ASSERT_TRUE(opened) << opened.reason();
    EXPECT_TRUE(fetchWhole(proxied, "Update.exe") == large);
    EXPECT_TRUE(server.waitForEvent("sent Update.exe 307200"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkingProxies,
                         ::testing::Values(WorkingProxy{"Socks5", true}, WorkingProxy{"HttpTunnel", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(FtpNetworkTest, TheEnvironmentsProxyCountsAndTheVendorsTakesPrecedence)
{
    remote.write("Version.ini", kDescriptor);
    FtpServer::Options options;
    options.peer = kProxyOutgoingAddress;
    FtpServer server(remote.path(), options);
    HttpProxy http;
    SocksProxy socks;
    const std::string httpUrl = http.url().toStdString();
    const ScopedVariable noFtpProxy("ftp_proxy", nullptr);
    const ScopedVariable noUpperFtpProxy("FTP_PROXY", nullptr);
    const ScopedVariable noLowerAllProxy("all_proxy", nullptr);
    const ScopedVariable allProxy("ALL_PROXY", httpUrl.c_str());
    const ScopedVariable noLowerNoProxy("no_proxy", nullptr);

    {
        SCOPED_TRACE("ALL_PROXY");
        FtpSession session;
        ASSERT_TRUE(open(session, server));
        EXPECT_EQ(fetchWhole(session, "Version.ini"), kDescriptor);
    }
    {
        SCOPED_TRACE("NO_PROXY exempts the server: the connection is direct, and turned away");
        const ScopedVariable noProxy("NO_PROXY", "example.com, 127.0.0.0/8");
        FtpSession session;
        EXPECT_FALSE(open(session, server));
        EXPECT_TRUE(server.waitForEvent("stranger 127.0.0.1"));
    }
    {
        SCOPED_TRACE("the vendor's proxy, where the environment names a dead one");
        const std::string dead = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort());
        const ScopedVariable ftpProxy("ftp_proxy", dead.c_str());
        const ScopedVariable noProxy("NO_PROXY", "127.0.0.1");
        FtpNetwork network;
        network.proxy = socks.url().toStdString();
        FtpSession session;
        const Result<void> opened = open(session, server, network);
        ASSERT_TRUE(opened) << opened.reason();
        EXPECT_EQ(fetchWhole(session, "Version.ini"), kDescriptor);
    }
}

TEST_F(FtpNetworkTest, AProxyThatIsDownRefusesOrTalksNonsenseSaysSo)
{
    FtpServer server(remote.path());
    SocksProxy locked("someone", "secret");
    HttpProxy strict(true);
    GarbageServer garbage;
    const QString down = QStringLiteral("socks5h://127.0.0.1:%1").arg(FreeLoopbackPort());
    struct Case {
        const char* name;
        QString proxy;
        QString reason;
    };
    const Case cases[] = {
        {"down", down, "the proxy " + down + " cannot be reached ("},
        {"SOCKS refuses", locked.url(), "the proxy " + locked.url() + " refused the connection to the server ("},
        {"HTTP refuses", strict.url(), "the proxy " + strict.url() + " refused the connection to the server ("},
        {"SOCKS garbage", QStringLiteral("socks5h://127.0.0.1:%1").arg(garbage.port()),
         QStringLiteral("the proxy socks5h://127.0.0.1:%1 does not answer as a proxy does (").arg(garbage.port())},
        {"HTTP garbage", QStringLiteral("http://127.0.0.1:%1").arg(garbage.port()),
         QStringLiteral("the proxy http://127.0.0.1:%1 does not answer as a proxy does (").arg(garbage.port())},
        {"a password is never shown", QStringLiteral("http://me:t0pSecret@127.0.0.1:%1").arg(garbage.port()),
         QStringLiteral("the proxy http://127.0.0.1:%1 does not answer as a proxy does (").arg(garbage.port())},
        {"an unknown kind", "ftp://127.0.0.1:21", "the proxy setting \"ftp://127.0.0.1:21\" cannot be used: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpNetwork network;
        network.proxy = c.proxy.toStdString();
        FtpSession session;
        QElapsedTimer clock;
        clock.start();
        const Result<void> opened = open(session, server, network);
        EXPECT_LT(clock.elapsed(), 5000);
        ASSERT_FALSE(opened);
        EXPECT_TRUE(opened.reason().startsWith(c.reason)) << opened.reason();
        EXPECT_FALSE(opened.reason().contains("t0pSecret")) << opened.reason();
    }
}

// --- IPv6 ------------------------------------------------------------------------

TEST_F(FtpNetworkTest, AnIpv6ServerServesActiveAndPassiveConnections)
{
    const std::string large = randomBytes(200 * 1024, 3);
    remote.write("Update.exe", large);
    FtpServer::Options options;
    options.listen = "::1";
    options.activeOrder = "reply-first";
    FtpServer server(remote.path(), options);
    ASSERT_TRUE(server.host().startsWith("[::1]:")) << server.host();
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        FtpNetwork network;
        network.passive = passive;
        FtpSession session;
        const Result<void> opened = open(session, server, network);
        ASSERT_TRUE(opened) << opened.reason();
        EXPECT_TRUE(fetchWhole(session, "Update.exe") == large);
    }
}

TEST_F(FtpNetworkTest, AServerNameThatResolvesToIpv6)
{
    // The name comes with a resolver that knows it: the test
    // ftp_session_tests.Ipv6ServerName runs this one under nss_wrapper, with a
    // hosts file of its own.
    const QString name = qEnvironmentVariable("PATCHWELL_IPV6_NAME");
    if (name.isEmpty())
        GTEST_SKIP() << "runs as ftp_session_tests.Ipv6ServerName, where PATCHWELL_IPV6_NAME resolves to ::1";
    remote.write("Version.ini", kDescriptor);
    FtpServer::Options options;
    options.listen = "::1";
    FtpServer server(remote.path(), options);
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        FtpNetwork network;
        network.passive = passive;
        FtpSession session;
        const Result<void> opened =
            open(session, server, network, {}, QStringLiteral("%1:%2").arg(name).arg(server.port()));
        ASSERT_TRUE(opened) << opened.reason();
        EXPECT_EQ(fetchWhole(session, "Version.ini"), kDescriptor);
    }
}

// --- downloads that resume -----------------------------------------------------------

/// A file on the server with a known modification time, and what a first
/// download that ended early kept of it.
class ResumeTest : public FtpNetworkTest {
protected:
    static constexpr std::int64_t kModified = 1706702400; // 31 Jan 2024 12:00:00 UTC
    static constexpr qsizetype kKept = 200 * 1024;

    void SetUp() override
    {
        file = randomBytes(300 * 1024 + 5, 11);
        remote.write("Update.exe", file);
        const utimbuf times{kModified, kModified};
        ASSERT_EQ(::utime(QFile::encodeName(remote.file("Update.exe")).constData(), &times), 0);
    }

    /// Downloads until the sink is full: the bytes kept and the result.
    DownloadResult firstPart(FtpSession& session, MemorySink& sink)
    {
        const DownloadResult cut = fetch(session, "Update.exe", sink);
        EXPECT_EQ(cut.outcome, DownloadOutcome::LocalFailed);
        return cut;
    }

    /// The resume point after `kept`, with the size and time `first` gave.
    static FtpResume after(const QByteArray& kept, const DownloadResult& first)
    {
        FtpResume from;
        from.offset = kept.size();
        from.size = first.expectedSize.value_or(0);
        from.modified = first.remoteModified;
        from.keptTail = kept.right(4096).toStdString();
        return from;
    }

    std::string file;
};

TEST_F(ResumeTest, OnlyTheRestCrossesTheWireAndTheFileIsWhole)
{
    FtpServer server(remote.path());
    FtpSession session;
    ASSERT_TRUE(open(session, server));
    MemorySink firstSink(kKept, "the first part");
    const DownloadResult first = firstPart(session, firstSink);
    EXPECT_EQ(first.expectedSize, static_cast<std::int64_t>(file.size()));
    EXPECT_EQ(first.remoteModified, kModified);
    const QByteArray kept = firstSink.bytes();
    ASSERT_GT(kept.size(), 4096);
    ASSERT_LT(kept.size(), static_cast<qsizetype>(file.size()));

    MemorySink rest(64 * 1024 * 1024, "the rest");
    Watcher watcher;
    const DownloadResult resumed = fetch(session, "Update.exe", rest, after(kept, first), &watcher);
    ASSERT_TRUE(resumed) << resumed.reason;
    EXPECT_EQ(resumed.resume, FtpResumeOutcome::Resumed);
    EXPECT_EQ(resumed.startOffset, kept.size());
    EXPECT_EQ(resumed.bytesReceived, static_cast<std::int64_t>(file.size()) - kept.size());
    EXPECT_TRUE((kept + rest.bytes()).toStdString() == file);
    ASSERT_TRUE(watcher.firstDone);
    EXPECT_GE(*watcher.firstDone, kept.size()) << "the progress starts at the amount kept";
    // The server sent the rest and the kept tail again, nothing more.
    const QString sent = QStringLiteral("sent Update.exe %1").arg(file.size() - kept.size() + 4096);
    EXPECT_TRUE(server.waitForEvent(sent)) << server.seen().join(", ").toStdString();
}

struct ResumeFailure {
    const char* name;
    const char* rest; ///< the server's REST mode
    bool tail;        ///< whether the kept tail is given
    std::int64_t sizeChange;
    std::int64_t timeChange;
    FtpResumeOutcome outcome;
    const char* reason;
    bool deliversNothing;
};

void PrintTo(const ResumeFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class ResumeFailures : public ResumeTest, public ::testing::WithParamInterface<ResumeFailure> {};

TEST_P(ResumeFailures, SayWhyAndNeverLineUpWrongBytes)
{
    const ResumeFailure& c = GetParam();
    FtpServer::Options options;
    options.rest = c.rest;
    FtpServer server(remote.path(), options);
    FtpSession session;
    ASSERT_TRUE(open(session, server));
    MemorySink firstSink(kKept, "the first part");
    const DownloadResult first = firstPart(session, firstSink);
    FtpResume from = after(firstSink.bytes(), first);
    if (!c.tail)
        from.keptTail.clear();
    from.size += c.sizeChange;
    if (c.timeChange != 0)
        from.modified = *from.modified + c.timeChange;

    MemorySink rest(64 * 1024 * 1024, "the rest");
    const DownloadResult resumed = fetch(session, "Update.exe", rest, from);
    EXPECT_EQ(resumed.outcome, DownloadOutcome::RemoteFailed);
    EXPECT_EQ(resumed.resume, c.outcome);
    EXPECT_TRUE(resumed.reason.startsWith(c.reason)) << resumed.reason;
    if (c.deliversNothing) {
        EXPECT_EQ(rest.bytes().size(), 0);
    }
    EXPECT_LT(rest.bytes().size(), static_cast<qsizetype>(file.size()) - firstSink.bytes().size())
        << "never the rest of a file that does not line up";
    // The connection serves the next request.
    EXPECT_TRUE(session.hConnect->FindFirstFile("Update.exe"));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ResumeFailures,
    ::testing::Values(ResumeFailure{"RestRefused", "refuse", true, 0, 0, FtpResumeOutcome::Refused,
                                    "the server cannot resume the file at byte ", true},
                      ResumeFailure{"RestIgnoredCaughtByTheKeptTail", "ignore", true, 0, 0,
                                    FtpResumeOutcome::NotHonoured, "the server did not resume the file at byte ", true},
                      ResumeFailure{"RestIgnoredCaughtByTheLength", "ignore", false, 0, 0,
                                    FtpResumeOutcome::NotHonoured, "the server did not resume the file at byte ",
                                    false},
                      ResumeFailure{"SizeChanged", "", true, 1, 0, FtpResumeOutcome::FileChanged,
                                    "the file on the server is no longer the one whose first ", true},
                      ResumeFailure{"TimeChanged", "", true, 0, 60, FtpResumeOutcome::FileChanged,
                                    "the file on the server is no longer the one whose first ", true}),
    [](const auto& param) { return std::string(param.param.name); });

// --- waits on a server that does not answer ------------------------------------------

TEST_F(FtpNetworkTest, ALoginOrALookupThatNeverAnswersStopsWhenTheCallerSays)
{
    remote.write("Version.ini", kDescriptor);
    FtpServer::Options options;
    options.delay = "PASS:30";
    FtpServer silentLogin(remote.path(), options);
    options.delay = "SIZE:30";
    FtpServer silentSize(remote.path(), options);
    QElapsedTimer clock;
    int calls = 0;
    const FtpWaitHook stopAfter300ms = [&] {
        ++calls;
        return clock.elapsed() < 300;
    };

    FtpSession session;
    clock.start();
    const Result<void> login =
        session.Open(silentLogin.host(), options.user, options.password, {}, {}, {}, stopAfter300ms);
    EXPECT_FALSE(login);
    EXPECT_EQ(login.reason(), "the connect was stopped");
    EXPECT_LT(clock.elapsed(), 800);
    // Every 16 ms on a quiet machine; a few times in 300 ms on the busiest.
    EXPECT_GE(calls, 3) << "the hook keeps being called while the login waits";

    ASSERT_TRUE(open(session, silentSize));
    calls = 0;
    clock.restart();
    const Result<FtpFindData> found = session.hConnect->FindFirstFile("Version.ini", stopAfter300ms);
    EXPECT_FALSE(found);
    EXPECT_EQ(found.reason(), "the lookup was stopped");
    EXPECT_LT(clock.elapsed(), 800);
    EXPECT_GE(calls, 3);
}

} // namespace
