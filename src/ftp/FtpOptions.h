#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

/// What every part of the FTP client shares: its time limits, whether a session
/// is encrypted, how a file is transferred, and what a lookup learns.
namespace patchwell {

/// A connect that reaches no server gives up after this long.
inline constexpr std::chrono::seconds kFtpConnectTimeout{20};
/// The longest wait for any reply of the server, and for the server to open a
/// data connection to us.
inline constexpr std::chrono::seconds kFtpResponseTimeout{20};
/// An active data connection that the server has not opened this long after it
/// was asked to fails: a firewall or router between them commonly stops it.
inline constexpr std::chrono::seconds kFtpAcceptTimeout{15};
/// A download during which no byte arrives for this long fails.
inline constexpr std::chrono::seconds kFtpStallTimeout{30};
/// A download that receives fewer bytes a second than this, on average over
/// kFtpTrickleTime, fails: a server that trickles a byte every few seconds
/// passes the stall rule and would otherwise never end.
inline constexpr long kFtpTrickleBytesPerSecond = 128;
inline constexpr std::chrono::seconds kFtpTrickleTime{60};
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
    std::chrono::milliseconds accept = kFtpAcceptTimeout;
    long trickleBytesPerSecond = kFtpTrickleBytesPerSecond;
    std::chrono::seconds trickle = kFtpTrickleTime;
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

/// How the session reaches the server through the network around it. By
/// default data connections are active (the server connects back to us) and the
/// proxy is the one the environment names for FTP, as libcurl reads it:
/// `ftp_proxy` (or `FTP_PROXY`), else `all_proxy` (or `ALL_PROXY`), unless
/// `no_proxy` (or `NO_PROXY`) exempts the server. Through a proxy, and in an
/// encrypted session, data connections are always passive; an HTTP proxy is
/// asked for a tunnel (CONNECT) for every connection.
struct FtpNetwork {
    /// Passive data connections (EPSV, then PASV), which the client opens
    /// itself, in place of active ones.
    bool passive = false;
    /// The proxy for every connection to the server, taking the place of the
    /// environment's: "socks5h://proxy:1080", "http://proxy:3128". Empty: the
    /// environment's.
    std::string proxy;
};

/// How a file is transferred: as text (the server may convert line ends) or as
/// the exact bytes.
enum class FtpTransferType { Ascii, Binary };

/// Where a download of the exact bytes starts again, after an earlier one of
/// the same file ended early and its first `offset` bytes were kept. The server
/// is asked for the rest (REST) only when the file is still the one those bytes
/// came from: the same size and, where the server gave one then, the same
/// modification time.
struct FtpResume {
    /// The bytes kept: the download delivers the file from here on. 0: the
    /// whole file, and nothing else below counts.
    std::int64_t offset = 0;
    /// The file's size on the server when they were fetched.
    std::int64_t size = 0;
    /// Its modification time then (seconds since 1970, UTC), if the server gave one.
    std::optional<std::int64_t> modified;
    /// The last kept bytes (at most `offset`; a few KiB are plenty). The server
    /// is asked to start that much earlier and must send them again first: a
    /// server that starts anywhere else is caught before anything is delivered.
    std::string keptTail;
};

/// What became of a download asked to start at an offset.
enum class FtpResumeOutcome {
    NotAsked,    ///< it started at byte 0, or the server could not be asked
    Resumed,     ///< the server sent the rest, from the offset on
    FileChanged, ///< the file on the server is not the one the kept bytes came from: nothing was fetched
    Refused,     ///< the server cannot start at an offset (it refused REST): nothing was fetched
    /// The server accepted the offset but did not start there: either caught
    /// by the kept bytes before anything was delivered, or by its sending more
    /// than the rest of the file, after some bytes were delivered.
    NotHonoured,
};

/// What a lookup learns about a remote file.
struct FtpFindData {
    /// Bytes, as the server gives them: from its SIZE reply, else from its
    /// listing (MLST, else LIST). Nothing when it gives no plain size.
    std::optional<std::int64_t> size;
    std::uint32_t nFileSizeLow = 0; ///< the low 32 bits of `size` (0 when there is none)
};

/// Called now and then while a request waits for the network (about 60 times a
/// second), for example to keep a window alive. Returning false stops the
/// request: it fails.
using FtpWaitHook = std::function<bool()>;

} // namespace patchwell
