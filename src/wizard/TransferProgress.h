#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>

/// The live progress of a download in the transfer frame: per cent and bar,
/// kilobytes, average speed and time left.
namespace patchwell {

class TransferFrame;

/// "Time remaining : M minutes S seconds" for `seconds`, the minutes rounded
/// down (towards minus infinity), so -5 seconds read "-1 minutes 55 seconds".
QString FormatTimeLeft(std::int32_t seconds);

/// The per cent that `done` bytes of `size` make, rounded to the nearest whole
/// number (a half to the even neighbour) and held in 16 bits: values beyond that
/// range are limited to it. Nothing when `size` is 0 or less (no total known).
std::optional<std::int16_t> ProgressPercent(std::int32_t size, std::int32_t done);

/// The text of `Lbl_FileSize` for `done` bytes of `size`, in the user's locale:
/// kilobytes of 1000 with one decimal above 20000 bytes ("10.0Kb / 20.0 Kb"),
/// else kilobytes of 1024 with three ("9.766Kb / 19.531 Kb").
QString FormatFileSizeText(std::int32_t size, std::int32_t done);

/// Keeps the transfer frame up to date while files are transferred. It owns the
/// one-second timer `Timer` (off as built; the update run switches it on and off
/// around each file) and the transfer's counts: the tick count `lngTicks` and the
/// byte counts `lngTotalSize`, `lngBytesDone` and `lngBytesLastTick`.
///
/// ProgressBar() runs once per block and takes the new values at once, but the
/// labels are redrawn at most once per screen frame (kFrameInterval): values
/// that follow a drawing within a frame are drawn at the frame's end, so the
/// last values are always shown within a frame, and a fast download does not
/// spend its time painting (nor reading the clock). Flush() shows the latest
/// values immediately.
class TransferProgress : public QObject {
    Q_OBJECT
public:
    /// How often, at most, the frame is redrawn during a transfer.
    static constexpr std::chrono::milliseconds kFrameInterval{16};
    /// The interval of `Timer`.
    static constexpr std::chrono::milliseconds kTickInterval{1000};

    explicit TransferProgress(TransferFrame& frame, QObject* parent = nullptr);

    /// After a block: `Size` is the expected size in bytes, `Done` the bytes
    /// received so far, `Files` the remote file name. Does nothing when `Done`
    /// is 0. Sets `lngBytesDone`, and the frame's caption ("Transfering " and
    /// the name, trimmed, in capitals), the bar's width and per-cent text, the
    /// text colour of `txtPercent` (black below 50 %, white from 50 %) and
    /// `Lbl_FileSize`. Lets pending events run after it has drawn.
    ///
    /// When no total is known (`Size` 0 or less) the bar and the per cent stay
    /// as they are; a per cent beyond the 16-bit range is limited to it.
    void ProgressBar(std::int32_t Size, std::int32_t Done, const QString& Files);

    /// The tick of `Timer`: counts the tick and, when bytes arrived since the
    /// previous one, shows the average speed since the file began and the time
    /// left at that speed.
    void Timer_Timer();

    /// Empties the frame for the next file: the bar back to 15 twips, the texts
    /// of `txtPercent`, `Lbl_FileSize`, `Lbl_Averages` and `lbl_Time` emptied.
    void ResetProgress();

    /// Shows the values of the last ProgressBar() call now.
    void Flush();

    /// Empties the frame after a run that ended without the file it was
    /// transferring: as ResetProgress(), and the caption back to the frame's
    /// own, so that no figure of a transfer that came to nothing stays.
    void ClearFrame();

    /// The one-second timer, named "Timer".
    QTimer& Timer() { return timer_; }

    /// Ticks of `Timer` since the current file's transfer began; set to 0
    /// before each file.
    std::int32_t lngTicks = 0;
    /// The expected size of the current file in bytes, as its lookup reported.
    std::int32_t lngTotalSize = 0;
    /// Bytes of the current file received so far, as last given to ProgressBar().
    /// Kept from one file to the next until it is next written.
    std::int32_t lngBytesDone = 0;
    /// `lngBytesDone` as it was at the previous tick.
    std::int32_t lngBytesLastTick = 0;
    /// Bytes of the current file that an earlier, interrupted download kept:
    /// they count as done, but not towards the average speed. 0 for a whole
    /// download; set with `lngTicks` before each file.
    std::int32_t lngBytesKept = 0;

private:
    struct Values {
        std::int32_t size = 0;
        std::int32_t done = 0;
        QString files;
    };

    void show();

    QPointer<TransferFrame> frame_;
    QTimer timer_;
    QTimer frameClock_;
    Values latest_;
    bool pending_ = false;
};

} // namespace patchwell
