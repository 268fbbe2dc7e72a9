#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

/// Which proxy a connection to an FTP server goes through.
namespace patchwell {

/// Reads one environment variable: its value, or nothing when it is not set.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

/// The process's own environment.
std::optional<std::string> ProcessEnvironment(const char* name);

/// The proxy for a connection to `host` (a name or address as the server's
/// setting gives it, an IPv6 address with or without its brackets): `chosen`
/// when it is not empty. Otherwise the one that the environment names for FTP,
/// read as libcurl reads it: `ftp_proxy`, else `FTP_PROXY`, else `all_proxy`,
/// else `ALL_PROXY` (an empty variable counts as unset), unless `no_proxy`
/// (else `NO_PROXY`) exempts the host. That list is "*" for every host, or names
/// separated by commas or blanks: a name matches itself and the names below it
/// (`example.com` matches `ftp.example.com`, a leading dot is ignored, letter
/// case too), an address matches itself, and an address with a prefix length
/// (`192.0.2.0/24`, `2001:db8::/32`) every address in that network. Empty: a
/// direct connection.
std::string FtpProxyFor(const std::string& host, const std::string& chosen,
                        const EnvironmentReader& environment = ProcessEnvironment);

/// Why `proxy` cannot be used, or nothing when it can (an empty one is a direct
/// connection): a proxy is named as "[KIND://][USER:PASSWORD@]HOST[:PORT]", the
/// kind one of http (the default), https, socks4, socks4a, socks5 and socks5h,
/// with no blank or control character.
std::optional<QString> ProxyProblem(const std::string& proxy);

/// `proxy` as it may be shown: without the user name and password that it may
/// carry ("http://user:secret@proxy:3128" shows as "http://proxy:3128").
QString ProxyForDisplay(const std::string& proxy);

/// `text` with the user name and password of `proxy`, wherever they appear in
/// it, left out, as ProxyForDisplay() leaves them out.
QString WithoutProxyCredentials(const QString& text, const std::string& proxy);

} // namespace patchwell
