// The vendor's settings: read from the vendor's own file at every reading, never
// from the user's settings or from a copy of the defaults in the program's folder.
#include "settings/VendorTrust.h"
#include "settings/ProgramState.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

/// A program folder with the user's settings and a stale copy of the defaults
/// beside the program, and the vendor's own file in a folder of its own.
class VendorTrustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath("program"));
        ASSERT_TRUE(QDir(folder.path()).mkpath("etc"));
        programState() = ProgramState{};
        programState().strAppPath = folder.file("program");
        qunsetenv(kVendorDefaultsVariable);
    }

    void TearDown() override
    {
        qunsetenv(kVendorDefaultsVariable);
        programState() = ProgramState{};
    }

    /// The launcher names the vendor's file.
    void nameTheVendorsFile(const QByteArray& path) { qputenv(kVendorDefaultsVariable, path); }

    QString vendorsFile() const { return folder.file("etc/PatchwellDefaults.ini"); }

    /// Every vendor-only key set to `value` in `file`, after `lead`.
    void writeEveryKey(const QString& file, const std::string& value, const std::string& lead = "[Patchwell]\n") const
    {
        std::string text = lead;
        for (const char* key : kVendorOnlyKeys)
            text += std::string(key) + "=" + value + "\n";
        folder.write(file, text);
    }

    TempFolder folder;
};

TEST_F(VendorTrustTest, EveryVendorKeyComesFromTheVendorsFileAloneOnceTheLauncherNamesIt)
{
    writeEveryKey("etc/PatchwellDefaults.ini", "from the vendor");
    writeEveryKey("program/PatchwellDefaults.ini", "stale copy");
    writeEveryKey("program/Patchwell.ini", "the user's", "[Patchwell]\nSEECONFIG=1\n");
    nameTheVendorsFile(vendorsFile().toLocal8Bit());
    EXPECT_EQ(DefaultsFilePath(), vendorsFile());
    for (const char* key : kVendorOnlyKeys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ReadVendorSetting(QString::fromLatin1(key)), "from the vendor");
    }

    // A key that the vendor's file lacks is missing, whatever the copies say.
    folder.write("etc/PatchwellDefaults.ini", "[Patchwell]\nHOST=ftp.example\n");
    for (const char* key : kVendorOnlyKeys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ReadVendorSetting(QString::fromLatin1(key)), "");
    }
    const VendorTrust trust = ReadVendorTrust();
    EXPECT_FALSE(trust.verifiesUpdates());
    EXPECT_FALSE(trust.ftpTls);
    EXPECT_FALSE(trust.ftpPassive.has_value());
    EXPECT_EQ(trust.ftpProxy, "");
}

TEST_F(VendorTrustTest, WithoutAnAbsolutePathFromTheLauncherTheFileBesideTheProgramIsTheVendors)
{
    writeEveryKey("program/PatchwellDefaults.ini", "beside the program");
    writeEveryKey("program/Patchwell.ini", "the user's");
    for (const QByteArray& named : {QByteArray(), QByteArray("etc/PatchwellDefaults.ini")}) {
        SCOPED_TRACE(named.isEmpty() ? "not named" : "a relative name");
        if (!named.isEmpty())
            nameTheVendorsFile(named);
        EXPECT_EQ(DefaultsFilePath(), folder.file("program/PatchwellDefaults.ini"));
        EXPECT_EQ(ReadVendorSetting(u"UpdatePublicKey"), "beside the program");
    }
}

TEST_F(VendorTrustTest, AKeyChangedInTheVendorsFileIsReadAtTheNextReading)
{
    nameTheVendorsFile(vendorsFile().toLocal8Bit());
    folder.write("etc/PatchwellDefaults.ini", "[Patchwell]\nUpdatePublicKey=RWQold\n");
    EXPECT_EQ(ReadVendorTrust().updatePublicKey, "RWQold");
    folder.write("etc/PatchwellDefaults.ini", "[Patchwell]\nUpdatePublicKey= RWQnew RWQnext \n");
    EXPECT_EQ(ReadVendorTrust().updatePublicKey, "RWQnew RWQnext");
}

TEST_F(VendorTrustTest, TheConnectionSettingsReadAsTheVendorWroteThem)
{
    nameTheVendorsFile(vendorsFile().toLocal8Bit());
    const struct {
        const char* lines;
        bool tls;
        std::optional<bool> passive;
        QString caFile;
        QString proxy;
    } cases[] = {
        {"FtpTls=1\nFtpPassive=1\n", true, true, "", ""},
        {"FtpTls=0\nFtpPassive=0\nFtpProxy= socks5h://proxy.example:1080 \n", false, false, "",
         "socks5h://proxy.example:1080"},
        {"FtpTls=yes\nFtpPassive=yes\nFtpCaFile=certs/vendor.pem\n", true, std::nullopt,
         folder.file("etc/certs/vendor.pem"), ""},
        {"FtpCaFile=/srv/ca.pem\n", false, std::nullopt, "/srv/ca.pem", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        folder.write("etc/PatchwellDefaults.ini", std::string("[Patchwell]\n") + c.lines);
        const VendorTrust trust = ReadVendorTrust();
        EXPECT_EQ(trust.ftpTls, c.tls);
        EXPECT_EQ(trust.ftpPassive, c.passive);
        EXPECT_EQ(trust.ftpCaFile, c.caFile);
        EXPECT_EQ(trust.ftpProxy, c.proxy);
    }
}

} // namespace
