// Which proxy a connection takes: the vendor's, else the environment's as
// libcurl reads it, with its exemptions; and how a proxy is shown.
#include "ftp/FtpProxy.h"

#include <gtest/gtest.h>

#include <map>

using namespace patchwell;

namespace {

EnvironmentReader environmentOf(std::map<std::string, std::string> variables)
{
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end())
            return std::nullopt;
        return found->second;
    };
}

TEST(FtpProxy, TheVendorsProxyElseTheEnvironmentsForFtp)
{
    struct Case {
        const char* name;
        std::string host;
        std::string chosen;
        std::map<std::string, std::string> environment;
        std::string proxy;
    };
    const std::string socks = "socks5h://proxy:1080";
    const std::string http = "http://proxy:3128";
    const Case cases[] = {
        {"nothing anywhere: direct", "ftp.example.com", "", {}, ""},
        {"the vendor's", "ftp.example.com", socks, {{"ALL_PROXY", http}}, socks},
        {"the vendor's, whatever NO_PROXY says", "ftp.example.com", socks, {{"NO_PROXY", "*"}}, socks},
        {"ftp_proxy", "ftp.example.com", "", {{"ftp_proxy", http}, {"ALL_PROXY", socks}}, http},
        {"FTP_PROXY", "ftp.example.com", "", {{"FTP_PROXY", http}}, http},
        {"ftp_proxy before FTP_PROXY", "h", "", {{"ftp_proxy", http}, {"FTP_PROXY", socks}}, http},
        {"all_proxy", "ftp.example.com", "", {{"all_proxy", socks}}, socks},
        {"all_proxy before ALL_PROXY", "h", "", {{"all_proxy", socks}, {"ALL_PROXY", http}}, socks},
        {"an empty variable counts as unset", "h", "", {{"ftp_proxy", ""}, {"ALL_PROXY", http}}, http},
        {"http_proxy is for HTTP only", "h", "", {{"http_proxy", http}}, ""},
        {"NO_PROXY *", "ftp.example.com", "", {{"ALL_PROXY", http}, {"NO_PROXY", "*"}}, ""},
        {"no_proxy before NO_PROXY",
         "ftp.example.com",
         "",
         {{"ALL_PROXY", http}, {"no_proxy", "other.org"}, {"NO_PROXY", "*"}},
         http},
        {"the name itself", "ftp.example.com", "", {{"ALL_PROXY", http}, {"NO_PROXY", "ftp.example.com"}}, ""},
        {"a name below", "ftp.example.com", "", {{"ALL_PROXY", http}, {"NO_PROXY", "example.com"}}, ""},
        {"a leading dot", "ftp.example.com", "", {{"ALL_PROXY", http}, {"NO_PROXY", ".example.com"}}, ""},
        {"letter case", "FTP.Example.COM", "", {{"ALL_PROXY", http}, {"NO_PROXY", "example.com"}}, ""},
        {"a name that only ends alike",
         "ftp.notexample.com",
         "",
         {{"ALL_PROXY", http}, {"NO_PROXY", "example.com"}},
         http},
        {"commas and blanks",
         "ftp.example.com",
         "",
         {{"ALL_PROXY", http}, {"NO_PROXY", "localhost, other.org ,example.com"}},
         ""},
        {"an address", "192.0.2.7", "", {{"ALL_PROXY", http}, {"NO_PROXY", "192.0.2.7"}}, ""},
        {"another address", "192.0.2.8", "", {{"ALL_PROXY", http}, {"NO_PROXY", "192.0.2.7"}}, http},
        {"a network", "192.0.2.200", "", {{"ALL_PROXY", http}, {"NO_PROXY", "192.0.2.0/24"}}, ""},
        {"outside the network", "192.0.3.1", "", {{"ALL_PROXY", http}, {"NO_PROXY", "192.0.2.0/24"}}, http},
        {"an IPv6 address in brackets", "[2001:db8::7]", "", {{"ALL_PROXY", http}, {"NO_PROXY", "2001:db8::7"}}, ""},
        {"an IPv6 network", "[2001:db8::7]", "", {{"ALL_PROXY", http}, {"NO_PROXY", "2001:db8::/33"}}, ""},
        {"outside an IPv6 network", "[2001:db9::7]", "", {{"ALL_PROXY", http}, {"NO_PROXY", "2001:db8::/33"}}, http},
        {"a name is no address", "ftp.example.com", "", {{"ALL_PROXY", http}, {"NO_PROXY", "192.0.2.0/24"}}, http},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FtpProxyFor(c.host, c.chosen, environmentOf(c.environment)), c.proxy);
    }
}

TEST(FtpProxy, AProxyIsShownWithoutItsPasswordAndAnUnknownKindIsRefused)
{
    EXPECT_EQ(ProxyForDisplay("http://user:s3cret@proxy:3128"), "http://proxy:3128");
    EXPECT_EQ(ProxyForDisplay("user:s3cret@proxy:3128"), "proxy:3128");
    EXPECT_EQ(ProxyForDisplay("socks5h://proxy:1080"), "socks5h://proxy:1080");
    EXPECT_EQ(
        WithoutProxyCredentials("Unsupported proxy 'http://user:s3cret@proxy:3128'", "http://user:s3cret@proxy:3128"),
        "Unsupported proxy 'http://proxy:3128'");

    for (const char* usable : {"", "proxy:3128", "http://proxy:3128", "HTTPS://proxy", "socks4://p", "socks4a://p",
                               "socks5://p:1080", "socks5h://u:p@p:1080"})
        EXPECT_EQ(ProxyProblem(usable), std::nullopt) << usable;
    EXPECT_EQ(ProxyProblem("ftp://proxy:21").value_or(""),
              "the proxy setting \"ftp://proxy:21\" cannot be used: the known kinds of proxy are http, https, socks4, "
              "socks4a, socks5 and socks5h");
    EXPECT_TRUE(ProxyProblem("http://proxy :3128").has_value());
    EXPECT_TRUE(ProxyProblem("http://proxy\n:3128").has_value());
}

} // namespace
