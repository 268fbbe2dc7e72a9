#pragma once

#include <QString>

#include <optional>
#include <string>

/// Where an FTP server is and how a remote file is named in a request to it.
namespace patchwell {

/// The FTP service's port, used when the server name carries none.
inline constexpr int kFtpDefaultPort = 21;

/// A server as the settings name it: a host name or IPv4 address, or an IPv6
/// address in brackets, optionally followed by ":" and a port.
struct FtpServerAddress {
    std::string host; ///< as written, brackets of an IPv6 address included
    int port = kFtpDefaultPort;

    /// "ftp://host:port", the start of every request to this server.
    std::string url() const;
};

/// Reads a server name such as "ftp.example.com", "ftp.example.com:2121",
/// "192.0.2.7:21" or "[2001:db8::1]:2121". Returns nothing for a name that could
/// not reach a server and could change what a request does: an empty name, blanks
/// or characters that do not belong in a host name, a port that is not 1 to 65535.
std::optional<FtpServerAddress> ParseFtpServer(const QString& strHost);

/// The path part of a request for `strRemoteName`, relative to the folder in which
/// the server placed the login (a name that starts with "/" is absolute on the
/// server). "/" separates folders; every other character that is not plainly safe
/// in an address is percent-encoded, so the name is taken literally. Text is sent
/// in the program's single-byte character set.
std::string FtpRequestPath(const QString& strRemoteName);

/// `text` without its leading and trailing blanks (spaces; other white space is
/// kept, as in a name it is part of the name).
QString TrimBlanks(const QString& text);

} // namespace patchwell
