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

/// Called now and then while a request waits for the network (about 60 times a
/// second), for example to keep a window alive. Returning false stops the
/// request: it fails.
using FtpWaitHook = std::function<bool()>;

} // namespace patchwell
