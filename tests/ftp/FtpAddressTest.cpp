#include "ftp/FtpAddress.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

struct ServerCase {
    const char* setting;
    const char* host; // nullptr: refused
    int port;
};

void PrintTo(const ServerCase& c, std::ostream* out)
{
    *out << '"' << c.setting << '"';
}

class ServerNames : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ServerNames, GiveHostAndPortOrNothing)
{
    const ServerCase& c = GetParam();
    const std::optional<FtpServerAddress> address = ParseFtpServer(QString::fromUtf8(c.setting));
    if (c.host == nullptr) {
        EXPECT_FALSE(address) << c.setting;
        return;
    }
    ASSERT_TRUE(address) << c.setting;
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
}

INSTANTIATE_TEST_SUITE_P(Settings, ServerNames,
                         ::testing::Values(ServerCase{"ftp.quorvane.example", "ftp.quorvane.example", 21},
                                           ServerCase{"ftp.quorvane.example:2121", "ftp.quorvane.example", 2121},
                                           ServerCase{"192.0.2.7", "192.0.2.7", 21},
                                           ServerCase{"127.0.0.1:65535", "127.0.0.1", 65535},
                                           ServerCase{"[2001:db8::1]", "[2001:db8::1]", 21},
                                           ServerCase{"[::1]:990", "[::1]", 990}, ServerCase{"", nullptr, 0},
                                           ServerCase{"host:", nullptr, 0}, ServerCase{"host:0", nullptr, 0},
                                           ServerCase{"host:65536", nullptr, 0}, ServerCase{"host:21x", nullptr, 0},
                                           ServerCase{" host", nullptr, 0}, ServerCase{"user@host", nullptr, 0},
                                           ServerCase{"host/path", nullptr, 0}, ServerCase{"host?x", nullptr, 0},
                                           ServerCase{"host#x", nullptr, 0}, ServerCase{"ftp://host", nullptr, 0},
                                           ServerCase{"::1", nullptr, 0}, ServerCase{"[::1", nullptr, 0},
                                           ServerCase{"[::1]x", nullptr, 0}, ServerCase{"[h@st]", nullptr, 0}),
                         [](const auto& param) { return CaseName(param.index, param.param.setting); });

TEST(FtpRequestPath, TakesEveryNameLiterally)
{
    EXPECT_EQ(FtpRequestPath("Version.ini"), "Version.ini");
    EXPECT_EQ(FtpRequestPath("updates/Quorvane Update.exe"), "updates/Quorvane%20Update.exe");
    EXPECT_EQ(FtpRequestPath("/pub/a.txt"), "/pub/a.txt");
    EXPECT_EQ(FtpRequestPath("50%;a#b?c"), "50%25%3Ba%23b%3Fc");
    EXPECT_EQ(FtpRequestPath("a\r\nDELE b"), "a%0D%0ADELE%20b");
    EXPECT_EQ(FtpRequestPath(QString::fromUtf8("Mise à jour.exe")), "Mise%20%E0%20jour.exe"); // single-byte set
}

TEST(TrimBlanks, RemovesOnlyBlanksAtTheEnds)
{
    EXPECT_EQ(TrimBlanks("  Update.exe  "), "Update.exe");
    EXPECT_EQ(TrimBlanks("Quorvane Update.exe"), "Quorvane Update.exe");
    EXPECT_EQ(TrimBlanks("\tUpdate.exe "), "\tUpdate.exe");
    EXPECT_EQ(TrimBlanks("   "), "");
}

} // namespace
