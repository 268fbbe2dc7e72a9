#pragma once

#include "transfer/DownloadResult.h"
#include "transfer/FtpHandles.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

class QLabel;

/// The FTP session of the main window and the download of one file through it.
namespace patchwell {

class TransferProgress;

/// The block of a download: the progress shows each block, and a cancel is
/// seen before the next one.
inline constexpr std::uint32_t kTransferBlockSize = 4096;

/// While a download's blocks follow each other faster than this, the window's
/// pending events run once per interval instead of before each block; slower
/// blocks each have them run first. A click or a timer waits at most this
/// long, far less than anyone can notice.
inline constexpr std::chrono::microseconds kEventInterval{250};

/// The main window's FTP session: the opened client library and the connection
/// to the update server. Both are null until FTPConnect() opens them.
struct FtpSession {
    std::unique_ptr<InternetSession> hInternet;
    std::unique_ptr<FtpConnection> hConnect;

    /// Closes the connection, then the library, whichever of them is open; a
    /// closed session may be closed again.
    void Close();
};

/// Connects `session` to the update server named by the settings in use (keys
/// Host, User and Pass of section [Patchwell], the password stored scrambled),
/// with the hourglass pointer while it works. `lblEnd` reads "Internet
/// connect..." while connecting and "You are connected to the Patchwell Server."
/// once connected; after a failure it keeps the first text. True only when
/// both handles were obtained; a session that was open before is closed first.
/// It shows no message itself: after a failure, `strReason` (when given)
/// receives why, as a phrase in lower case without a full stop that carries
/// the FTP client's own words in brackets, for example "the server refused the
/// login (Access denied: 530)"; after a success it is emptied.
///
/// The session is encrypted when the installation's defaults ask for it
/// (VendorTrust: FtpTls, FtpCaFile); a server that does not offer encryption,
/// or whose certificate cannot be verified, is a failed connect with its reason.
///
/// Blocks while it connects: the connect gives up after kFtpConnectTimeout when
/// no server answers.
bool FTPConnect(FtpSession& session, QLabel& lblEnd, QString* strReason = nullptr);

/// Downloads the remote file `strFile` (leading and trailing blanks ignored)
/// over `hConnect` into the local file `strNewFile`, in blocks of
/// kTransferBlockSize bytes, while `progress` shows it after every block (it
/// receives `strFile` as given and `lngFileSize`, the size the lookup reported,
/// which serves the display only) and the window stays live: pending events run
/// before the blocks (see kEventInterval) and whenever the network keeps a block
/// waiting. `vMode` 0 asks for a text transfer, any other value for the exact
/// bytes, which are accepted only when their number is the size that the server
/// gives for the file (see FtpFile).
///
/// Sets `blnDownloading` (and never clears it). Clears the program-wide
/// `blnCancelDownload` at the start and stops as soon as it finds it set.
///
/// The download goes to a file beside `strNewFile` that takes its place only
/// when the whole file has arrived: a file that was there before survives a
/// cancelled, broken or failed download untouched, and nothing is left behind.
///
/// Shows no message: the result says how the download ended and why (see
/// DownloadResult), and is true only when the file arrived whole. A cancelled
/// download resets the frame. The remote file is opened before the local one
/// is prepared, and nothing is fetched when the local file cannot be created.
DownloadResult GetFiles(FtpConnection* hConnect, const QString& strFile, const QString& strNewFile,
                        std::int32_t lngFileSize, std::int16_t vMode, TransferProgress& progress, bool& blnDownloading);

} // namespace patchwell
