/*
 * Downloads the same remote file once per stage, each stage adding one more piece of the real
 * transfer loop, and reports where the time went. MeasurePhases runs the stages in enum order;
 * runStage opens a fresh FTP session for each, times the block loop with a PhaseClock, and, when a
 * staged file was written, separately times its commit. Every stage reuses `target`, which is
 * deleted after each commit, and one failed stage discards the whole measurement.
 */
#include "DownloadPhases.h"

#include "platform/StagedFile.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpFile.h"
#include "ftp/FtpSession.h"
#include "wizard/TransferProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <limits>

#include <sys/resource.h>

using namespace patchwell;

namespace {

// The order matters: runStage switches features on with `>=`, so each later stage keeps everything
// the earlier ones had. The one exception is that EventsPaced replaces EventsEveryBlock's
// per-block event handling rather than adding to it.
enum class Stage { NetworkReads, FileWrites, EventsEveryBlock, EventsPaced, Progress };

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Sums user and system time across all of the process's threads, in seconds.
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

/// Times a stretch of work on the clock and on the processor.
class PhaseClock {
public:
    PhaseClock() { restart(); }
    void restart()
    {
        clock_.start();
        processor_ = processorSeconds();
    }
    // Returns both figures measured since the last restart().
    PhaseTime elapsed() const { return {clock_.nsecsElapsed() / 1e9, processorSeconds() - processor_}; }

private:
    QElapsedTimer clock_;
    double processor_ = 0;
};

struct StageTime {
    PhaseTime loop;
    PhaseTime flushAndRename;
};

std::optional<StageTime> runStage(Stage stage, const QString& host, const QString& user, const QString& password,
                                  const QString& file, const QString& target, TransferProgress& progress)
{
    FtpSession session;
    if (!session.Open(host, user, password))
        return std::nullopt;
    FtpConnection* connection = session.hConnect.get();
    const Result<FtpFindData> found = connection->FindFirstFile(file);
    if (!found)
        return std::nullopt;
    // progress.ResetProgress() runs before the clock starts, so resetting the display is never
    // part of a stage's time.
    const auto lngFileSize = static_cast<std::int32_t>(found->nFileSizeLow);
    progress.ResetProgress();

    PhaseClock clock;
    std::unique_ptr<FtpFile> remote = connection->OpenFile(file, FtpTransferType::Binary);
    std::string reason;
    std::unique_ptr<StagedFile> local;
    // Stages before FileWrites create no staged file, so the sink below just reports success and
    // drops the bytes.
    if (stage >= Stage::FileWrites) {
        local = StagedFile::Create(QFile::encodeName(target).toStdString(), reason);
        if (!local)
            return std::nullopt;
    }
    remote->SetSink([&](const char* data, std::size_t size) {
        return !local || static_cast<bool>(local->Write(std::string_view(data, size)));
    });

    QElapsedTimer sinceEvents;
    std::int64_t received = 0;
    for (;;) {
        if (stage == Stage::EventsEveryBlock) {
            QCoreApplication::processEvents();
        } else if (stage >= Stage::EventsPaced
                   && (!sinceEvents.isValid()
                       || sinceEvents.nsecsElapsed() >= std::chrono::nanoseconds(kEventInterval).count())) {
            QCoreApplication::processEvents();
            sinceEvents.start();
        }
        const Result<std::uint32_t> taken = remote->Take(kTransferBlockSize);
        if (!taken)
            return std::nullopt;
        const std::uint32_t count = *taken;
        received += count;
        if (stage >= Stage::Progress)
            progress.ProgressBar(
                lngFileSize,
                static_cast<std::int32_t>(std::min<std::int64_t>(received, std::numeric_limits<std::int32_t>::max())),
                file);
        // A zero-byte take ends the loop, but only after the progress call above, so the display's
        // last update shows the full total.
        if (count == 0)
            break;
    }
    // The remote file is closed before the clock is read, so closing it counts towards the loop
    // figure.
    remote.reset();
    StageTime time;
    time.loop = clock.elapsed();
    if (local) {
        clock.restart();
        if (!local->Commit())
            return std::nullopt;
        time.flushAndRename = clock.elapsed();
        // Removing the committed copy happens after the flush-and-rename time has been read, so
        // the next stage starts with no target file.
        QFile::remove(target);
    }
    return time;
}

} // namespace

std::optional<DownloadPhases> MeasurePhases(const QString& host, const QString& user, const QString& password,
                                            const QString& file, const QString& target, TransferProgress& progress)
{
    DownloadPhases phases;
    const struct {
        Stage stage;
        PhaseTime* loop;
    } stages[] = {
        {Stage::NetworkReads, &phases.networkReads},
        {Stage::FileWrites, &phases.fileWrites},
        {Stage::EventsEveryBlock, &phases.eventsEveryBlock},
        {Stage::EventsPaced, &phases.eventsPaced},
        {Stage::Progress, &phases.progress},
    };
    for (const auto& s : stages) {
        const std::optional<StageTime> time = runStage(s.stage, host, user, password, file, target, progress);
        if (!time)
            return std::nullopt;
        *s.loop = time->loop;
        // Every stage from FileWrites on commits a file, but only the FileWrites commit is kept as
        // the flush-and-rename figure.
        if (s.stage == Stage::FileWrites)
            phases.flushAndRename = time->flushAndRename;
    }
    return phases;
}
