// transfer-bench: downloads one file from an FTP server through Patchwell's own
// download path, with the real main window and its transfer frame shown, and
// through the curl command-line tool, alternately; prints the time of each and
// this process's peak memory. On request it also times the phases of a
// download (DownloadPhases.h) and the window's answer to input during
// downloads (InputDelayProbe.h). bench/transfer runs it and explains the figures.
//
//   transfer-bench --host HOST:PORT --user NAME --password SECRET --file NAME
//                  --out FOLDER [--rounds N] [--curl PATH] [--phases] [--probe-rounds N]
//                  [--verify FILE --verify-data FOLDER --verify-key KEY [--verify-rounds N]]
//
// Output, one line each: "round ..." per round; with --phases, "phase NAME
// SECONDS processor SECONDS" per phase (medians over the rounds); with --probe-rounds,
// "input-delay-p99-ms D p50 D clicks N of M"; with --verify, "verify-delay-p99-ms
// D p50 D clicks N of M seconds S" (the window's answer while the waiting update
// FILE is checked as Install checks it, against the signed record in the data
// folder FOLDER and the public key KEY; S the median time of a check); last,
// "bytes B patchwell-median S patchwell-min S patchwell-max S curl-median S
// curl-min S curl-max S peak-rss-kib K" (the memory before phases and probes).
#include "DownloadPhases.h"
#include "InputDelayProbe.h"

#include "ftp/FtpSession.h"
#include "update/GetFiles.h"
#include "update/WaitingUpdateCheck.h"
#include "wizard/RunState.h"
#include "wizard/TransferFrame.h"
#include "wizard/TransferProgress.h"
#include "wizard/TransferWatch.h"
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
#include <cmath>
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
/// then GetFiles with the frame shown and the one-second timer on. `probe`, when
/// given, sends clicks for as long as GetFiles runs.
Run downloadOurs(const QString& host, const QString& user, const QString& password, const QString& file,
                 const QString& target, TransferFrame& frame, TransferProgress& progress,
                 InputDelayProbe* probe = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    const ProcessorTime before = processorTime();
    FtpSession session;
    if (!session.Open(host, user, password))
        return {};
    const Result<FtpFindData> found = session.hConnect->FindFirstFile(file);
    if (!found)
        return {};
    const auto size = static_cast<std::int32_t>(found->nFileSizeLow);
    progress.lngTotalSize = size;
    progress.ResetProgress();
    frame.setVisible(true);
    progress.Timer().start();
    progress.lngTicks = 0;
    RunState run;
    TransferWatch watch(progress, run);
    if (probe != nullptr)
        probe->start();
    const DownloadResult result = GetFiles(session.hConnect.get(), file, target, size, 1, watch);
    if (probe != nullptr)
        probe->stop();
    if (!result)
        std::fprintf(stderr, "transfer-bench: %s\n", result.reason.toLocal8Bit().constData());
    const bool ok = static_cast<bool>(result);
    // The last byte is written: the goodbye to the server is not timed, as
    // curl's own clock does not time its goodbye either.
    const double seconds = clock.nsecsElapsed() / 1e9;
    const ProcessorTime after = processorTime();
    progress.Timer().stop();
    session.Close();
    return {ok && QFileInfo(target).size() == size, seconds, {after.user - before.user, after.system - before.system}};
}

/// The curl tool on the same server, active mode, to a file in the same folder;
/// its own time from connect to the last byte.
Run downloadWithCurl(const QString& curl, const QString& host, const QString& user, const QString& password,
                     const QString& file, const QString& target, qint64 expected)
{
    QProcess process;
    process.start(curl, {"--silent", "--show-error", "--ftp-port", "-", "--user", user + ":" + password, "--output",
                         target, "--write-out", "%{time_total}", "ftp://" + host + "/" + file});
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

/// The value below which `share` of `values` lie (nearest rank).
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

long peakMemoryKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// Medians of the phases over several measurements.
bool reportPhases(const QString& host, const QString& user, const QString& password, const QString& file,
                  const QString& target, TransferProgress& progress, int rounds)
{
    std::vector<DownloadPhases> all;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<DownloadPhases> phases = MeasurePhases(host, user, password, file, target, progress);
        if (!phases)
            return false;
        all.push_back(*phases);
    }
    const struct {
        const char* name;
        PhaseTime DownloadPhases::*field;
    } fields[] = {
        {"network-reads", &DownloadPhases::networkReads},
        {"file-writes", &DownloadPhases::fileWrites},
        {"flush-and-rename", &DownloadPhases::flushAndRename},
        {"events-every-block", &DownloadPhases::eventsEveryBlock},
        {"events-paced", &DownloadPhases::eventsPaced},
        {"progress", &DownloadPhases::progress},
    };
    for (const auto& f : fields) {
        std::vector<double> seconds;
        std::vector<double> processor;
        for (const DownloadPhases& phases : all) {
            seconds.push_back((phases.*f.field).seconds);
            processor.push_back((phases.*f.field).processor);
        }
        std::printf("phase %s %.4f processor %.4f\n", f.name, median(seconds), median(processor));
    }
    std::fflush(stdout);
    return true;
}

/// The window's answer to input while the waiting update `file` is checked as
/// Install checks it (off the window's thread, the window's events running).
bool reportVerifying(QWidget& window, const QString& file, const QString& dataFolder, const QString& key, int rounds)
{
    InputDelayProbe probe(window);
    if (!probe.usable()) {
        std::fprintf(stderr, "transfer-bench: no X display to send input to\n");
        return false;
    }
    std::vector<double> seconds;
    for (int round = 0; round < std::max(1, rounds); ++round) {
        QElapsedTimer clock;
        clock.start();
        probe.start();
        const SignatureCheck check =
            CheckWaitingUpdate(file, WaitingUpdateRecord::For(file, dataFolder + "/"), key, [] {
                QCoreApplication::processEvents();
                return true;
            });
        probe.stop();
        seconds.push_back(clock.nsecsElapsed() / 1e9);
        if (!check) {
            std::fprintf(stderr, "transfer-bench: the update was not verified: %s\n", qPrintable(check.reason));
            return false;
        }
    }
    if (probe.delays().empty()) {
        std::fprintf(stderr, "transfer-bench: none of %zu clicks reached the window\n", probe.sent());
        return false;
    }
    std::printf("verify-delay-p99-ms %.3f p50 %.3f clicks %zu of %zu seconds %.3f\n", percentile(probe.delays(), 0.99),
                percentile(probe.delays(), 0.5), probe.delays().size(), probe.sent(), median(seconds));
    std::fflush(stdout);
    return true;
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
        {"phases", "Also time the phases of a download."},
        {"probe-rounds", "Also measure the answer to input during so many downloads.", "n", "0"},
        {"verify", "Also measure the answer to input while this waiting update is checked.", "file"},
        {"verify-data", "The data folder with the update's signed record.", "folder"},
        {"verify-key", "The vendor's public key.", "key"},
        {"verify-rounds", "Checks while measuring (default 3).", "n", "3"},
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
    TransferFrame& frame = window.transferFrame();
    TransferProgress& progress = window.transferProgress();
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

    const long peakKib = peakMemoryKib();

    const QString target = folder + "/patchwell.bin";
    if (parser.isSet("phases") && !reportPhases(host, user, password, file, target, progress, rounds)) {
        std::fprintf(stderr, "transfer-bench: a download failed while timing the phases\n");
        return 1;
    }

    if (const int probeRounds = parser.value("probe-rounds").toInt(); probeRounds > 0) {
        InputDelayProbe probe(window);
        if (!probe.usable()) {
            std::fprintf(stderr, "transfer-bench: no X display to send input to\n");
            return 1;
        }
        for (int round = 0; round < probeRounds; ++round) {
            const Run run = downloadOurs(host, user, password, file, target, frame, progress, &probe);
            QFile::remove(target);
            if (!run.ok) {
                std::fprintf(stderr, "transfer-bench: a download failed while measuring the input delay\n");
                return 1;
            }
        }
        if (probe.delays().empty()) {
            std::fprintf(stderr, "transfer-bench: none of %zu clicks reached the window\n", probe.sent());
            return 1;
        }
        std::printf("input-delay-p99-ms %.3f p50 %.3f clicks %zu of %zu\n", percentile(probe.delays(), 0.99),
                    percentile(probe.delays(), 0.5), probe.delays().size(), probe.sent());
    }

    if (parser.isSet("verify")
        && !reportVerifying(window, parser.value("verify"), parser.value("verify-data"), parser.value("verify-key"),
                            parser.value("verify-rounds").toInt()))
        return 1;

    const auto [oursMin, oursMax] = std::minmax_element(ours.begin(), ours.end());
    const auto [theirsMin, theirsMax] = std::minmax_element(theirs.begin(), theirs.end());
    std::printf("bytes %lld patchwell-median %.4f patchwell-min %.4f patchwell-max %.4f curl-median %.4f "
                "curl-min %.4f curl-max %.4f peak-rss-kib %ld\n",
                static_cast<long long>(bytes), median(ours), *oursMin, *oursMax, median(theirs), *theirsMin, *theirsMax,
                peakKib);
    return 0;
}
