#pragma once

#include "ftp/DownloadResult.h"
#include "ftp/FtpOptions.h"
#include "platform/Result.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

/// The download of one remote file, block by block, into a sink, with its
/// progress told to an observer that may also ask to stop.
namespace patchwell {

class FtpConnection;

/// The block of a download: the observer hears of each block, and a cancel is
/// seen before the next one.
inline constexpr std::uint32_t kTransferBlockSize = 4096;

/// While a download's blocks follow each other faster than this, the observer
/// keeps the window alive once per interval instead of before each block;
/// slower blocks each have it done first. A click or a timer waits at most this
/// long, far less than anyone can notice.
inline constexpr std::chrono::microseconds kEventInterval{250};

/// Where a download's bytes go, in the pieces the network delivers them.
class DownloadSink {
public:
    virtual ~DownloadSink() = default;
    /// Keeps `bytes`, after those kept before; fails, with the reason, when it
    /// cannot, which ends the download as a local failure.
    virtual Result<void> Write(std::string_view bytes) = 0;
    /// Just before the first Write(): the file's size and time as the server
    /// gave them (see DownloadResult), for a sink that keeps what a later resume
    /// of its bytes needs even when the program is killed part-way.
    virtual void Begin(std::optional<std::int64_t> size, std::optional<std::int64_t> modified)
    {
        (void)size;
        (void)modified;
    }
};

/// Who watches a download: keeps the window alive while it runs, hears of its
/// progress and may ask to stop. Every call comes on the download's thread.
class DownloadObserver {
public:
    virtual ~DownloadObserver() = default;
    /// A download begins: a stop asked for before it no longer counts.
    virtual void DownloadStarting() {}
    /// Lets pending window events run: before the blocks (see kEventInterval)
    /// and whenever the network keeps a block waiting.
    virtual void KeepAlive() {}
    /// Whether the user asked to stop; looked at before every block and while
    /// the network keeps one waiting.
    virtual bool CancelRequested() const { return false; }
    /// After every block, and once more after the last one with the same total:
    /// `done` bytes of the file so far (a resumed download's count the kept
    /// bytes too); `size` and `name` as the download was given them.
    virtual void BlockReceived(std::int32_t size, std::int32_t done, const QString& name)
    {
        (void)size;
        (void)done;
        (void)name;
    }
    /// The download has ended as `outcome` says.
    virtual void DownloadEnded(DownloadOutcome outcome) { (void)outcome; }
};

/// Downloads the remote file `strFile` (leading and trailing blanks ignored)
/// over `hConnect` into `sink`, in blocks of kTransferBlockSize bytes, while
/// `observer` hears of every block (with `strFile` as given and `lngFileSize`,
/// the size a lookup reported, which serves the display only) and keeps the
/// window alive. `vMode` 0 asks for a text transfer, any other value for the
/// exact bytes, which are accepted only when their number is the size that the
/// server gives for the file (see FtpFile).
///
/// It ends as soon as the observer asks to stop. The result says how the
/// download ended and why; it is true only when the whole file arrived and the
/// sink kept every byte. What the sink holds after a failure or a cancel is for
/// the caller to give up, or to keep for a resume. The result gives the file's
/// size and, where the server gives one, its modification time, which a resume
/// needs.
///
/// A resume: `from.offset` above 0 continues an exact-bytes download of the
/// same file that ended early (a drop, a stall, a cancel, the program killed),
/// whose first `from.offset` bytes the caller kept with the size and time that
/// the result gave then (`expectedSize`, `remoteModified`); `from.keptTail`
/// holds the last few KiB of them. The sink then receives only the bytes from
/// the offset on, to append to the kept ones; the observer's counts start at
/// the offset, so the progress display starts at the amount kept. The result's
/// `resume` says what became of it:
///  - Resumed: the server sent the rest; complete means the whole file is now
///    in the caller's hands, to be checked exactly as a fresh download is;
///  - FileChanged, Refused: nothing was fetched (the file changed on the
///    server, or the server cannot resume): start again from byte 0 with an
///    empty sink;
///  - NotHonoured: the server did not start where asked; the sink may have
///    received bytes that do not belong after the kept ones, so give up all of
///    them and start again from byte 0.
/// A text transfer cannot be resumed.
DownloadResult DownloadFile(FtpConnection* hConnect, const QString& strFile, std::int32_t lngFileSize,
                            std::int16_t vMode, DownloadSink& sink, DownloadObserver& observer,
                            const FtpResume& from = {});

} // namespace patchwell
