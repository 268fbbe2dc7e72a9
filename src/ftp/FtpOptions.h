#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/// The FTP client: a small set of handles over libcurl that behave as the
/// platform's internet client library does for FTP. `InternetSession` is the
/// opened library (`hInternet`), `FtpConnection` a logged-in connection to one
/// server (`hConnect`), `FtpFile` one remote file open for reading. Closing a
/// handle is destroying it; a null handle is simply absent.
///
/// Data connections are active (the server connects back to us) unless the
/// session is encrypted (FtpSecurity), there is no proxy, and the remote current
/// folder is never changed: names are taken relative to the folder in which the
/// server placed the login. Nothing is ever
/// written to the server.
///
/// Every call blocks until its work is done and must be made on one thread. A
/// handle stays safe to use after the handle it came from was closed: its
/// operations then fail.
namespace patchwell {

/// A connect that reaches no server gives up after this long.
inline constexpr std::chrono::seconds kFtpConnectTimeout{20};
/// The longest wait for any reply of the server, and for the server to open a
/// data connection to us.
inline constexpr std::chrono::seconds kFtpResponseTimeout{20};
/// A download during which no byte arrives for this long fails.
inline constexpr std::chrono::seconds kFtpStallTimeout{30};
/// Closing a connection says goodbye to the server and waits this long at most
/// for its answer: a server that no longer answers does not hold the closing up.
inline constexpr std::chrono::seconds kFtpFarewellTimeout{1};
/// How much the network layer receives at a time. Reads hand it out in the
/// caller's smaller blocks; memory use does not depend on a file's size.
inline constexpr std::size_t kFtpReceiveBufferSize = 128 * 1024;

/// The time limits of a session. The program uses the defaults above; a test
/// may shorten them.
struct FtpTimeouts {
    std::chrono::milliseconds connect = kFtpConnectTimeout;
    std::chrono::seconds response = kFtpResponseTimeout;
    std::chrono::milliseconds stall = kFtpStallTimeout;
};

/// Whether the session is encrypted. By default it is plain FTP with active data
/// connections. With `tls` the session speaks FTP over explicit TLS and insists
/// on it: a server that does not offer it is refused before the user name and
/// password are sent, nothing falls back to plain text, the data connections are
/// passive and encrypted too, and the server's certificate must be valid for its
/// name and issued by an authority the system trusts, or, when `caFile` is
/// given, by one of the certificates in that file alone.
struct FtpSecurity {
    bool tls = false;
    std::string caFile;
};

/// How a file is transferred: as text (the server may convert line ends) or as
/// the exact bytes.
enum class FtpTransferType { Ascii, Binary };

/// What a lookup learns about a remote file.
struct FtpFindData {
    /// Bytes, as the server gives them: from its SIZE reply, else from its
    /// listing (MLST, else LIST). Nothing when it gives no plain size.
    std::optional<std::int64_t> size;
    std::uint32_t nFileSizeLow = 0; ///< the low 32 bits of `size` (0 when there is none)
};

class FtpConnection;
class FtpFile;
struct FtpSessionState;
struct FtpTransfer;
class FtpCore;

/// The opened client library (`InternetOpenA`: no proxy, no special flags).
class InternetSession {
public:
    /// Opens the library; nullptr when it cannot be initialised. Connections made
    /// from it are secured as `security` says.
    static std::unique_ptr<InternetSession> Open(const FtpTimeouts& timeouts = {}, const FtpSecurity& security = {});

    /// Closes the session; connections made from it fail from then on.
    ~InternetSession();

    InternetSession(const InternetSession&) = delete;
    InternetSession& operator=(const InternetSession&) = delete;

    /// Connects to `strHost` (`InternetConnectA` for FTP: "name" or "name:port",
    /// port 21 by default) and logs in as `strUser` with `strPassword`. Returns a
    /// connection only when the server was reached and the login accepted,
    /// nullptr otherwise. An empty user name logs in anonymously. User names and
    /// passwords holding line breaks or other control characters are refused
    /// without contacting the server, since they would change the conversation.
    std::unique_ptr<FtpConnection> Connect(const QString& strHost, const QString& strUser, const QString& strPassword);

    /// Why the last Connect() failed, as a phrase in lower case that carries the
    /// FTP client's own words in brackets ("the server refused the login (...)");
    /// empty after a connect that worked.
    QString LastError() const;

private:
    explicit InternetSession(std::shared_ptr<FtpSessionState> state);
    std::shared_ptr<FtpSessionState> state_;
    QString lastError_;
};

/// A logged-in FTP connection (`hConnect`). One file at a time can be open on it;
/// lookups and opens fail while a file is open. When the server closes an idle
/// connection, the next operation connects and logs in again.
class FtpConnection {
public:
    /// Logs out and closes the connection, waiting at most kFtpFarewellTimeout
    /// for the server's goodbye. An open file fails from then on.
    ~FtpConnection();

    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    /// Looks `strName` up on the server (`FtpFindFirstFileA`). Returns what it
    /// learns, or nothing when the server says the file is not there (or is a
    /// folder), or cannot be asked. Blocks until the server has answered.
    std::optional<FtpFindData> FindFirstFile(const QString& strName);

    /// Starts reading `strName` (`FtpOpenFileA` with `GENERIC_READ`). Returns
    /// nullptr only when the connection cannot start a transfer (closed, or a
    /// file already open); a file that the server refuses shows as a failing read.
    std::unique_ptr<FtpFile> OpenFile(const QString& strName, FtpTransferType type);

    /// Why the last FindFirstFile() found nothing, as a phrase in lower case.
    QString LastError() const;

private:
    friend class InternetSession;
    explicit FtpConnection(std::shared_ptr<FtpCore> core);
    std::shared_ptr<FtpCore> core_;
    QString lastError_;
};

/// A remote file open for reading. Closing it before the end abandons the
/// transfer.
///
/// An exact-bytes (binary) transfer is accepted only when its length is
/// certain: before it starts, the server is asked for the file's size (SIZE;
/// where that is no plain decimal number, MLST; where that gives none, LIST),
/// and the data connection is then read to its end whatever was announced. A
/// file that has no size to be had is not transferred; one that arrives longer
/// or shorter than its size fails. A text transfer may change line ends, so its
/// length is not compared.
class FtpFile {
public:
    /// Called now and then while a read waits for the network (about 60 times
    /// a second), for example to keep a window alive. Returning false abandons
    /// the transfer: the read, and every later one, fails.
    using WaitHook = std::function<bool()>;

    /// Takes bytes as they arrive, in the pieces the network delivers them;
    /// returns false when it cannot, which fails the transfer.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    ~FtpFile();

    FtpFile(const FtpFile&) = delete;
    FtpFile& operator=(const FtpFile&) = delete;

    /// Reads up to `size` bytes (`InternetReadFile`). True with `bytesRead` > 0
    /// for data, true with 0 at the end of a whole file, false when the transfer
    /// failed (the server refused the file or gave no size for it, the
    /// connection broke or stalled, the file arrived longer or shorter than its
    /// size, the wait was stopped, or the connection was closed). Bytes that
    /// arrived before a failure are delivered first.
    bool Read(char* buffer, std::uint32_t size, std::uint32_t& bytesRead);

    /// Hands the file's bytes to `sink` as they arrive, in the network's own
    /// pieces and without copying them, instead of keeping them for Read().
    /// Set it before the first Take(); Read() is not used with a sink.
    void SetSink(Sink sink);

    /// With a sink: counts off up to `size` of the bytes that have arrived and
    /// were not counted yet, waiting for more when there are none, exactly as
    /// Read() would have read them. Same results as Read().
    bool Take(std::uint32_t size, std::uint32_t& bytesTaken);

    /// The file's size as the server gave it, once the first Read() or Take()
    /// has asked (exact-bytes transfers only).
    std::optional<std::int64_t> Size() const;

    /// Why the transfer failed, as a phrase in lower case ("the server refused
    /// the file (...)", with the FTP client's own words in brackets); empty while
    /// it has not failed.
    QString LastError() const;

    void SetWaitHook(WaitHook hook);

private:
    friend class FtpConnection;
    explicit FtpFile(std::unique_ptr<FtpTransfer> transfer);
    std::unique_ptr<FtpTransfer> transfer_;
};

} // namespace patchwell
