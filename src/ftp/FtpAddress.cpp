/*
 * Turns a server name from the settings into a host and port, and a remote file name into the path
 * part of a request. Both reject or encode any character that could change what a request does.
 */
#include "ftp/FtpAddress.h"

#include "settings/Latin1.h"

#include <algorithm>

namespace patchwell {
namespace {

bool isHostNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'
           || c == u'_';
}

bool isIpv6Character(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.';
}

std::optional<int> parsePort(QStringView text)
{
    // At most five digits keeps the running value far from overflowing an int; 99999 then fails
    // the range check below.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        port = port * 10 + (c.unicode() - u'0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool isSafeInPath(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~' || c == '/';
}

} // namespace

std::string FtpServerAddress::url() const
{
    return "ftp://" + host + ":" + std::to_string(port);
}

std::optional<FtpServerAddress> ParseFtpServer(const QString& strHost)
{
    QStringView host(strHost);
    QStringView portText;
    // Only a bracketed address can contain colons. Its host keeps the brackets, and the port may
    // only follow directly as ":digits".
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        const QStringView inside = host.mid(1, close - 1);
        if (inside.isEmpty() || !std::all_of(inside.begin(), inside.end(), isIpv6Character))
            return std::nullopt;
        const QStringView rest = host.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            portText = rest.mid(1);
            if (portText.isEmpty())
                return std::nullopt;
        }
        host = host.left(close + 1);
    } else {
        // The first colon splits off the port. An unbracketed IPv6 address therefore leaves colons
        // in the port text, and parsePort rejects it.
        const qsizetype colon = host.indexOf(u':');
        if (colon >= 0) {
            portText = host.mid(colon + 1);
            host = host.left(colon);
            // A trailing colon with nothing after it, as in "host:", is refused rather than read
            // as the default port.
            if (portText.isEmpty())
                return std::nullopt;
        }
        if (host.isEmpty() || !std::all_of(host.begin(), host.end(), isHostNameCharacter))
            return std::nullopt;
    }

    FtpServerAddress address;
    address.host = host.toLatin1().toStdString();
    // No port text leaves the default, 21.
    if (!portText.isEmpty()) {
        const std::optional<int> port = parsePort(portText);
        if (!port)
            return std::nullopt;
        address.port = *port;
    }
    return address;
}

std::string FtpRequestPath(const QString& strRemoteName)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string bytes = latin1::toBytes(strRemoteName);
    std::string path;
    // Every byte grows to at most three characters when encoded.
    path.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (isSafeInPath(c)) {
            path += byte;
        } else {
            path += '%';
            // The high and low halves of the byte become two hex digits: a space, 0x20, gives
            // "%20".
            path += kHex[c >> 4];
            path += kHex[c & 0x0F];
        }
    }
    return path;
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only spaces are trimmed; tabs and other white space at either end stay.
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace patchwell
