// transfer-bench: downloads one file from an FTP server through Patchwell's own
// download path, with the real transfer frame shown in a window of the main
// window's size, and through the curl command-line tool, alternately; prints
// the time of each and this process's peak memory. bench/transfer runs it.
//
//   transfer-bench --host HOST:PORT --user NAME --password SECRET --file NAME
//                  --out FOLDER [--rounds N] [--curl PATH]
#include "settings/ProgramState.h"
#include "transfer/FtpHandles.h"
#include "transfer/TransferFrame.h"
#include "transfer/TransferProgress.h"
#include "transfer/modFTP.h"
#include "wizard/frmPatchwell.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace patchwell;

namespace {

struct ProcessorTime {
    double user = 0;
    double system = 0;
};

ProcessorTime processorTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6, usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6};
}

struct Run {
    bool ok = false;
    double seconds = 0;
    ProcessorTime processor; // this process's, for ours
};

/// Our path, as the update run drives it: connect and log in, look the file up,
/// then GetFiles with the frame shown and the one-second timer on.
Run downloadOurs(const QString& host, const QString& user, const QString& password, const QString& file,
                 const QString& target, TransferFrame& frame, TransferProgress& progress)
{
    QElapsedTimer clock;
    clock.start();
    const ProcessorTime before = processorTime();
    FtpSession session;
    session.hInternet = InternetSession::Open();
    session.hConnect = session.hInternet ? session.hInternet->Connect(host, user, password) : nullptr;
    if (!session.hConnect)
        return {};
    const std::optional<FtpFindData> found = session.hConnect->FindFirstFile(file);
    if (!found)
        return {};
    const auto size = static_cast<std::int32_t>(found->nFileSizeLow);
    programState().lngTotalSize = size;
    progress.ResetProgress();
    frame.setVisible(true);
    progress.Timer().start();
    progress.lngTicks = 0;
    bool blnDownloading = false;
    const bool ok = static_cast<bool>(GetFiles(session.hConnect.get(), file, target, size, 1, progress, blnDownloading));
    progress.Timer().stop();
    session.Close();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const ProcessorTime after = processorTime();
    return {ok && QFileInfo(target).size() == size, seconds,
            {after.user - before.user, after.system - before.system}};
}

/// The curl tool on the same server, active mode, to a file in the same folder;
/// its own time from connect to the last byte.
Run downloadWithCurl(const QString& curl, const QString& host, const QString& user, const QString& password,
                     const QString& file, const QString& target, qint64 expected)
{
    QProcess process;
    process.start(curl, {"--silent", "--show-error", "--ftp-port", "-", "--user", user + ":" + password,
                         "--output", target, "--write-out", "%{time_total}",
                         "ftp://" + host + "/" + file});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", process.readAllStandardError().constData());
        return {};
    }
    const double seconds = process.readAllStandardOutput().trimmed().toDouble();
    return {QFileInfo(target).size() == expected, seconds, {}};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {"host", "FTP server, HOST:PORT.", "host"},
        {"user", "User name.", "user"},
        {"password", "Password.", "password"},
        {"file", "Remote file name.", "name"},
        {"out", "Folder for the downloaded copies.", "folder"},
        {"rounds", "Downloads with each tool (default 5).", "n", "5"},
        {"curl", "The curl tool (default curl).", "path", "curl"},
    });
    parser.process(app);
    for (const char* required : {"host", "user", "password", "file", "out"}) {
        if (!parser.isSet(required)) {
            std::fprintf(stderr, "transfer-bench: --%s is required\n", required);
            return 2;
        }
    }
    const QString host = parser.value("host");
    const QString user = parser.value("user");
    const QString password = parser.value("password");
    const QString file = parser.value("file");
    const QString folder = parser.value("out");
    const int rounds = std::max(1, parser.value("rounds").toInt());

    // The real main window, shown, with its transfer frame visible as a download shows it.
    frmPatchwell window;
    TransferFrame& frame = *window.frmTransfert;
    TransferProgress& progress = *window.progress;
    window.show();
    frame.setVisible(true);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();

    std::vector<double> ours;
    std::vector<double> theirs;
    qint64 bytes = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString ourTarget = folder + "/patchwell.bin";
        const QString curlTarget = folder + "/curl.bin";
        const Run a = downloadOurs(host, user, password, file, ourTarget, frame, progress);
        bytes = QFileInfo(ourTarget).size();
        const Run b = downloadWithCurl(parser.value("curl"), host, user, password, file, curlTarget, bytes);
        QFile::remove(ourTarget);
        QFile::remove(curlTarget);
        if (!a.ok || !b.ok) {
            std::fprintf(stderr, "transfer-bench: round %d failed (patchwell %s, curl %s)\n", round + 1,
                         a.ok ? "ok" : "failed", b.ok ? "ok" : "failed");
            return 1;
        }
        std::printf("round %d: patchwell %.3f s (processor: user %.3f s, system %.3f s), curl %.3f s\n", round + 1,
                    a.seconds, a.processor.user, a.processor.system, b.seconds);
        std::fflush(stdout);
        ours.push_back(a.seconds);
        theirs.push_back(b.seconds);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("bytes %lld patchwell-median %.4f curl-median %.4f peak-rss-kib %ld\n", static_cast<long long>(bytes),
                median(ours), median(theirs), usage.ru_maxrss);
    return 0;
}
