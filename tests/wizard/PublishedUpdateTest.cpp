// What patchwell-publish writes, served by a real FTP server, through the real
// window's update check: the set as published gives a verified update; a set
// with any file altered afterwards is refused and nothing is kept.
#include "update/MinisignSignature.h"

#include "OnlineWizardTest.h"
#include "common/Minisign.h"

#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

// The defaults carry the vendor's public key once SetUp appends it, and it is the installation's
// defaults, not the user's Patchwell.ini written by settings(), that switch verification on.
const std::string kDefaults = "[Patchwell]\nAppName=Quorvane\nHOST=127.0.0.1\nUSER=vendor\nSEECONFIG=1\nShowWizard=1\n";
const QString kRejected =
    QStringLiteral("The update UPDATES/SETUP.RUN was rejected because it could not be verified as genuine: ");

// Each test gets a fresh vendor key pair and a set made by the real patchwell-publish tool, so the
// server offers exactly what the tool writes.
class PublishedUpdateTest : public OnlineWizardTest {
protected:
    void SetUp() override
    {
        OnlineWizardTest::SetUp();
        install.writeText("Patchwell/PatchwellDefaults.ini",
                          kDefaults + "UpdatePublicKey=" + vendor.publicKey().toStdString() + "\n");
        // The publish tool signs this file; the --name value Updates/setup.run matches FILES1 in
        // the default settings(), so the wizard asks for the published file.
        published.write("setup.run", kUpdate);
        QProcess tool;
        tool.start(QStringLiteral(PATCHWELL_BIN_DIR "/patchwell-publish"),
                   {"--key", vendor.secretKeyFile(), "--version", "3.30", "--file", published.file("setup.run"), "--to",
                    published.file("set"), "--name", "Updates/setup.run"});
        // The tool gets up to 30 seconds; a nonzero exit fails SetUp and prints the tool's stderr.
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    /// The published set, as the server's files.
    void serveThePublishedSet()
    {
        // Every file under set/, subfolders included, is served at its path relative to set/, e.g.
        // set/Updates/setup.run becomes Updates/setup.run.
        QDirIterator it(published.file("set"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            serve(QDir(published.file("set")).relativeFilePath(file), in.readAll().toStdString());
        }
    }

    /// The update check against the set on the server, from a fresh start.
    void checkForUpdates()
    {
        startServer();
        settings();
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(check());
    }

    TempFolder keys;
    // keys is declared before vendor, so its folder exists when the key pair is made there.
    MinisignKey vendor{keys.path(), "vendor"};
    TempFolder published;
};

TEST_F(PublishedUpdateTest, ThePublishedSetGivesAVerifiedUpdate)
{
    ASSERT_NO_FATAL_FAILURE(serveThePublishedSet());
    ASSERT_NO_FATAL_FAILURE(checkForUpdates());
    EXPECT_EQ(label("lblInfo")->text(), "Patchwell successfull !");
    EXPECT_TRUE(form->runState().blnUpdateReady);
    EXPECT_EQ(install.readText(data("Update/setup.run")), kUpdate);
    const QString update = install.folder.file(data("Update/setup.run"));
    // The kept .minisig must still verify the kept update against the vendor's key.
    EXPECT_TRUE(CheckSignatureFile(update, update + ".minisig", vendor.publicKey()).genuine);
    EXPECT_EQ(ReadIni(install.folder.file(data("Version.ini")), "Version", "Version"), "3.30");
}

TEST_F(PublishedUpdateTest, AnAlteredUpdateOrUpdateSignatureIsRefusedAndNothingIsKept)
{
    // Each case serves the genuine set, then rewrites one served file. The 41 bytes are kUpdate's
    // length: 10 for the shebang line plus 31 for the echo line, so one more newline makes 42.
    const struct {
        const char* name;
        const char* file;
        std::function<std::string(std::string)> alter;
        const char* reason;
    } cases[] = {
        {"a byte more in the update", "Updates/setup.run", [](std::string bytes) { return bytes + "\n"; },
         "it is longer than the 41 bytes that the update information gives"},
        {"the update's trusted comment", "Updates/setup.run.minisig",
         [](std::string bytes) {
             // Replacing the 6 characters of "\tfile:" with 7 lengthens the trusted comment by one
             // byte, so it no longer matches the signature over it.
             const std::size_t at = bytes.find("\tfile:");
             return bytes.replace(at, 6, "\tfile:x");
         },
         "the signature's trusted comment has been altered"},
        {"the descriptor's signature in the update's place", "Updates/setup.run.minisig",
         [this](std::string) { return published.read("set/Version.ini.minisig"); },
         "the signature does not match the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(serveThePublishedSet());
        // The altered bytes replace the served file under the same name.
        serve(c.file, c.alter(serverRoot.read(c.file)));
        ASSERT_NO_FATAL_FAILURE(checkForUpdates());
        EXPECT_TRUE(label("lblInfo")->text().startsWith(kRejected + c.reason))
            << label("lblInfo")->text().toStdString();
        EXPECT_FALSE(form->runState().blnUpdateReady);
        EXPECT_FALSE(install.exists(data("Update/setup.run")));
        EXPECT_NE(ReadIni(install.folder.file(data("Version.ini")), "Version", "Version"), "3.30")
            << "the descriptor of a refused update is not kept";
        // Form, server, message boxes and exit codes are cleared so that the next case starts from
        // a fresh window and server.
        form.reset();
        server.reset();
        install.boxes.clear();
        install.exitCodes.clear();
    }
}

// The descriptor's own signature (Version.ini.minisig) is checked before any of
// its keys is used.
TEST_F(PublishedUpdateTest, AnAlteredDescriptorIsRefusedAndNothingIsKept)
{
    ASSERT_NO_FATAL_FAILURE(serveThePublishedSet());
    // The line is added after signing, so Version.ini no longer matches Version.ini.minisig.
    serve("Version.ini", serverRoot.read("Version.ini") + "LastVersion=3.29\r\n");
    ASSERT_NO_FATAL_FAILURE(checkForUpdates());
    EXPECT_EQ(label("lblInfo")->text(), "The update information Version.ini was rejected because it could not be "
                                        "verified as genuine: the signature does not match the file.  Nothing was "
                                        "changed.");
    EXPECT_FALSE(form->runState().blnUpdateReady);
    EXPECT_FALSE(install.exists(data("Update/setup.run")));
    // No fetched copy of the refused descriptor is left behind either.
    EXPECT_FALSE(install.exists(data("Version2.ini")));
}

} // namespace
