/*
 * Picks the proxy for a connection to an FTP server: an explicit choice as given, otherwise the
 * first set, non-empty one of ftp_proxy, FTP_PROXY, all_proxy and ALL_PROXY, unless no_proxy (or
 * NO_PROXY) exempts the host. The host is matched as an address against networks, or as a name
 * against names and their parent domains. The environment is read through an EnvironmentReader,
 * with ProcessEnvironment() reading the process's own. A proxy setting is also checked for a
 * usable form, and its user name and password are removed before it is shown.
 */
#include "ftp/FtpProxy.h"

#include "settings/Latin1.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace patchwell {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first, so std::equal never reads past the end of `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

/// A variable that is set and not empty.
std::optional<std::string> nonEmpty(const EnvironmentReader& environment, const char* name)
{
    std::optional<std::string> value = environment(name);
    // An empty variable counts as unset, so an empty ftp_proxy lets FTP_PROXY be used.
    if (value && value->empty())
        return std::nullopt;
    return value;
}

/// An address in its network form: 4 bytes for IPv4, 16 for IPv6.
struct Address {
    int family = 0;
    std::array<unsigned char, 16> bytes{};
    std::size_t length() const { return family == AF_INET ? 4 : 16; }
};

std::optional<Address> addressOf(const std::string& text)
{
    Address address;
    if (::inet_pton(AF_INET, text.c_str(), address.bytes.data()) == 1) {
        address.family = AF_INET;
        return address;
    }
    if (::inet_pton(AF_INET6, text.c_str(), address.bytes.data()) == 1) {
        address.family = AF_INET6;
        return address;
    }
    return std::nullopt;
}

/// Whether `host` lies in the network `pattern` ("192.0.2.7", "192.0.2.0/24",
/// "2001:db8::/32"); a missing prefix length means the address alone.
bool inNetwork(const Address& host, std::string_view pattern)
{
    std::string network(pattern);
    // With no "/length" every bit must match, so the pattern names one address; "/0" matches every
    // address of the same family.
    std::size_t bits = host.length() * 8;
    if (const std::size_t slash = network.find('/'); slash != std::string::npos) {
        const std::string length = network.substr(slash + 1);
        network.resize(slash);
        // The length must be one to three digits, so "/", "/x" or "/0024" make the pattern match
        // nothing rather than everything.
        if (length.empty() || length.size() > 3 || !std::all_of(length.begin(), length.end(), ::isdigit))
            return false;
        bits = static_cast<std::size_t>(std::atoi(length.c_str()));
        if (bits > host.length() * 8)
            return false;
    }
    const std::optional<Address> net = addressOf(network);
    if (!net || net->family != host.family)
        return false;
    const std::size_t whole = bits / 8;
    if (std::memcmp(host.bytes.data(), net->bytes.data(), whole) != 0)
        return false;
    const std::size_t rest = bits % 8;
    if (rest == 0)
        return true;
    const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return ((host.bytes[whole] ^ net->bytes[whole]) & mask) == 0;
}

/// Whether the name `pattern` covers the host name `host`: the name itself or
/// one below it.
bool coversName(std::string_view host, std::string_view pattern)
{
    if (!pattern.empty() && pattern.back() == '.')
        pattern.remove_suffix(1);
    // A leading or trailing dot is dropped, so ".example.com" and "example.com." cover what
    // "example.com" covers.
    if (!pattern.empty() && pattern.front() == '.')
        pattern.remove_prefix(1);
    if (pattern.empty() || pattern.size() > host.size())
        return false;
    if (pattern.size() == host.size())
        return equalsIgnoringCase(host, pattern);
    // The character before the matching tail must be a dot, so "example.com" covers
    // "ftp.example.com" but not "myexample.com".
    return host[host.size() - pattern.size() - 1] == '.'
           && equalsIgnoringCase(host.substr(host.size() - pattern.size()), pattern);
}

/// Whether the no_proxy list `list` exempts `host`.
bool exempts(const std::string& list, std::string host)
{
    // A list that is exactly "*" exempts every host, whatever the host.
    if (list == "*")
        return true;
    // An IPv6 host in URL brackets, "[2001:db8::1]", is matched as the bare address.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        return false;
    const std::optional<Address> address = addressOf(host);
    if (!address && host.back() == '.')
        host.pop_back();

    std::string_view rest(list);
    while (!rest.empty()) {
        // Patterns are separated by commas, blanks or tabs; a run of them is skipped as one, and
        // any empty piece is passed over.
        const std::size_t end = std::min(rest.find_first_of(", \t"), rest.size());
        const std::string_view pattern = rest.substr(0, end);
        rest.remove_prefix(end);
        while (!rest.empty() && (rest.front() == ',' || isBlank(rest.front())))
            rest.remove_prefix(1);
        if (pattern.empty())
            continue;
        if (address ? inNetwork(*address, pattern) : coversName(host, pattern))
            return true;
    }
    return false;
}

/// Where the user name and password of `proxy` are: "user:secret@" after the
/// scheme, or nothing.
std::string_view credentialsOf(std::string_view proxy)
{
    const std::size_t scheme = proxy.find("://");
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t hostEnd = std::min(proxy.find('/', start), proxy.size());
    const std::size_t at = proxy.rfind('@', hostEnd);
    if (at == std::string_view::npos || at < start)
        return {};
    return proxy.substr(start, at + 1 - start);
}

} // namespace

std::optional<std::string> ProcessEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::string FtpProxyFor(const std::string& host, const std::string& chosen, const EnvironmentReader& environment)
{
    // A chosen proxy is used as given: no_proxy does not apply to it.
    if (!chosen.empty())
        return chosen;
    std::optional<std::string> proxy = nonEmpty(environment, "ftp_proxy");
    // Each later name is read only while no proxy has been found, so the order here decides which
    // variable wins.
    for (const char* name : {"FTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        if (!proxy)
            proxy = nonEmpty(environment, name);
    }
    if (!proxy)
        return {};
    std::optional<std::string> noProxy = nonEmpty(environment, "no_proxy");
    if (!noProxy)
        noProxy = nonEmpty(environment, "NO_PROXY");
    if (noProxy && exempts(*noProxy, host))
        return {};
    return *proxy;
}

std::optional<QString> ProxyProblem(const std::string& proxy)
{
    if (proxy.empty())
        return std::nullopt;
    // Any byte up to 0x20 (a blank or a control character) or DEL makes the setting unusable.
    if (std::any_of(proxy.begin(), proxy.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; })) {
        return QStringLiteral("the proxy setting \"%1\" cannot be used: it holds a blank or a control character")
            .arg(ProxyForDisplay(proxy));
    }
    const std::size_t scheme = proxy.find("://");
    if (scheme == std::string::npos)
        return std::nullopt; // an HTTP proxy
    const std::string_view kind = std::string_view(proxy).substr(0, scheme);
    for (const char* known : {"http", "https", "socks4", "socks4a", "socks5", "socks5h"}) {
        if (equalsIgnoringCase(kind, known))
            return std::nullopt;
    }
    return QStringLiteral("the proxy setting \"%1\" cannot be used: the known kinds of proxy are http, "
                          "https, socks4, socks4a, socks5 and socks5h")
        .arg(ProxyForDisplay(proxy));
}

QString ProxyForDisplay(const std::string& proxy)
{
    return WithoutProxyCredentials(latin1::toText(proxy), proxy);
}

QString WithoutProxyCredentials(const QString& text, const std::string& proxy)
{
    const std::string_view credentials = credentialsOf(proxy);
    if (credentials.empty())
        return text;
    QString shown = text;
    // Every occurrence of the credentials text, with its trailing '@', is removed, wherever it
    // appears in `text`.
    shown.replace(latin1::toText(credentials), QString());
    return shown;
}

} // namespace patchwell
