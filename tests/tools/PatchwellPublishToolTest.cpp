// patchwell-publish, run as a vendor runs it: the set it writes verifies with
// Debian's minisign and with Patchwell's own checker; it refuses what it must
// before the server's folder changes; and it uploads to a real FTP server.
#include "settings/modINI.h"
#include "update/MinisignSignature.h"

#include "common/Minisign.h"
#include "common/TempFolder.h"

#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

using namespace patchwell;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

/// Runs a program to its end, with `input` on its standard input and `extra`
/// added to its environment; a program that hangs is killed and fails the test.
ToolRun RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                   const QMap<QString, QString>& extra = {}, int milliseconds = 60000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("PATCHWELL_PUBLISH_KEY_PASSWORD");
    environment.remove("PATCHWELL_PUBLISH_FTP_PASSWORD");
    for (auto it = extra.begin(); it != extra.end(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(milliseconds)) {
        ADD_FAILURE() << program.toStdString() << " did not end within " << milliseconds << " ms";
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return ToolRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
}

ToolRun Publish(const QStringList& arguments, const QByteArray& input = {}, const QMap<QString, QString>& extra = {})
{
    return RunProgram(QStringLiteral(PATCHWELL_BIN_DIR "/patchwell-publish"), arguments, input, extra);
}

/// Every file under `folder` (hidden ones included) with its bytes, and every
/// folder as an entry of its own: what a server would serve.
QMap<QString, QByteArray> Contents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        QFile file(path);
        contents.insert(name, it.fileInfo().isDir()            ? QByteArray("<folder>")
                              : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                               : QByteArray("<unreadable>"));
    }
    return contents;
}

/// `arguments` with the value of `option` replaced.
QStringList With(QStringList arguments, const QString& option, const QString& value)
{
    arguments[arguments.indexOf(option) + 1] = value;
    return arguments;
}

class PublishTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        work.write("QuorvaneUpdate.run", kUpdate);
        work.write("Version4.gif", "GIF89a picture");
        work.write("Version4.ico", "icon");
    }

    /// The usual call: the update published as Updates/QuorvaneUpdate.run into server/.
    QStringList call(const QString& version, const QStringList& more = {}) const
    {
        return QStringList{"--key",  vendor.secretKeyFile(),          "--version", version,
                           "--file", work.file("QuorvaneUpdate.run"), "--to",      server(),
                           "--name", "Updates/QuorvaneUpdate.run"}
               + more;
    }

    QString server() const { return work.file("server"); }
    QString inServer(const QString& name) const { return server() + "/" + name; }
    QString descriptorValue(const char* key) const
    {
        return ReadIni(inServer("Version.ini"), "Version", QString::fromLatin1(key));
    }

    static bool MinisignVerifies(const MinisignKey& key, const QString& file)
    {
        return RunProgram("minisign", {"-V", "-p", key.publicKeyFile(), "-m", file}).exitCode == 0;
    }

    /// The first word that b2sum prints for `file`.
    static QString B2sum(const QString& file) { return RunProgram("b2sum", {file}).out.section(' ', 0, 0); }

    static inline const std::string kUpdate = "#!/bin/sh\necho the Quorvane 3.30 updater\n";

    TempFolder work;
    TempFolder keys;
    MinisignKey vendor{keys.path(), "vendor"};
};

TEST_F(PublishTool, WritesASetThatMinisignAndPatchwellVerify)
{
    const ToolRun run = Publish(call("3.30", {"--notice-logo", work.file("Version4.gif"), "--notice-icon",
                                              work.file("Version4.ico"), "--last-version", "3.95", "--last-year-period",
                                              "2024/2025", "--year-period", "2025/2026", "--expires", "2099-12-31"}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Contents(server()).keys(),
              QStringList({"Updates", "Updates/QuorvaneUpdate.run", "Updates/QuorvaneUpdate.run.minisig", "Version.ini",
                           "Version.ini.minisig", "Version4.gif", "Version4.ico"}));
    EXPECT_EQ(work.read("server/Updates/QuorvaneUpdate.run"), kUpdate);
    EXPECT_EQ(work.read("server/Version4.gif"), "GIF89a picture");

    // The descriptor: the version, the update's length and digest as b2sum prints it, and the notice's keys.
    EXPECT_EQ(descriptorValue("Version"), "3.30");
    EXPECT_EQ(descriptorValue("UpdateSize"), QString::number(kUpdate.size()));
    const QString digest = descriptorValue("UpdateBlake2b");
    EXPECT_EQ(digest.size(), 128);
    EXPECT_EQ(digest, B2sum(inServer("Updates/QuorvaneUpdate.run")));
    EXPECT_EQ(descriptorValue("Expires"), "2099-12-31");
    EXPECT_EQ(descriptorValue("Logo"), "Version4.gif");
    EXPECT_EQ(descriptorValue("Icon"), "Version4.ico");
    EXPECT_EQ(descriptorValue("LastVersion"), "3.95");
    EXPECT_EQ(descriptorValue("LastYearPeriod"), "2024/2025");
    EXPECT_EQ(descriptorValue("yearPeriod"), "2025/2026");
    EXPECT_EQ(work.read("server/Version.ini").rfind("[Version]\r\nVersion=3.30\r\n", 0), 0u)
        << "lines end as on Windows";

    // Both signatures, in minisign's current form, with minisign's own trusted comment.
    for (const QString& name : {QString("Updates/QuorvaneUpdate.run"), QString("Version.ini")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(MinisignVerifies(vendor, inServer(name)));
        const SignatureCheck check =
            CheckSignatureFile(inServer(name), inServer(name + ".minisig"), vendor.publicKey());
        EXPECT_TRUE(check.genuine) << check.reason.toStdString();
        EXPECT_TRUE(check.trustedComment.startsWith("timestamp:"));
        EXPECT_TRUE(check.trustedComment.endsWith("\tfile:" + name.section('/', -1) + "\thashed"));
    }
    EXPECT_TRUE(run.out.contains("UpdatePublicKey for it: " + vendor.publicKey())) << run.out.toStdString();

    // A descriptor or update changed afterwards no longer verifies.
    work.write("server/Version.ini", work.read("server/Version.ini") + "Version=9.99\r\n");
    EXPECT_FALSE(MinisignVerifies(vendor, inServer("Version.ini")));
    EXPECT_FALSE(CheckSignatureFile(inServer("Version.ini"), inServer("Version.ini.minisig"), vendor.publicKey()));
}

TEST_F(PublishTool, AnEncryptedKeyIsUsedOnlyWithItsPassword)
{
    // minisign asks twice for the new key's password, and reads it from its input.
    ASSERT_EQ(RunProgram("minisign", {"-G", "-f", "-p", keys.file("locked.pub"), "-s", keys.file("locked.key")},
                         "correct horse\ncorrect horse\n")
                  .exitCode,
              0);
    const QStringList arguments = With(call("3.30"), "--key", keys.file("locked.key"));

    const ToolRun wrong = Publish(arguments, "battery staple\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("wrong password for the key " + keys.file("locked.key"))) << wrong.err.toStdString();
    EXPECT_FALSE(QFile::exists(server()));

    const ToolRun none = Publish(arguments, "");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("is encrypted, and no password was given")) << none.err.toStdString();

    const ToolRun right = Publish(arguments, {}, {{"PATCHWELL_PUBLISH_KEY_PASSWORD", "correct horse"}});
    ASSERT_EQ(right.exitCode, 0) << right.err.toStdString();
    EXPECT_EQ(RunProgram("minisign", {"-V", "-p", keys.file("locked.pub"), "-m", inServer("Version.ini")}).exitCode, 0);
    EXPECT_EQ(
        RunProgram("minisign", {"-V", "-p", keys.file("locked.pub"), "-m", inServer("Updates/QuorvaneUpdate.run")})
            .exitCode,
        0);
}

TEST_F(PublishTool, OnlyANewerVersionReplacesTheSetAndWhatElseTheFolderHoldsStays)
{
    ASSERT_EQ(Publish(call("3.30")).exitCode, 0);
    work.write("server/welcome.txt", "the vendor's own file");
    ASSERT_TRUE(QDir().mkpath(inServer("Docs")));
    work.write("server/Docs/notes.txt", "notes");
    const QMap<QString, QByteArray> published = Contents(server());

    // 3.100 reads as 3.1, older than 3.30, as Patchwell compares versions.
    for (const char* version : {"3.30", "3.3", "3.29", "3.100"}) {
        SCOPED_TRACE(version);
        const ToolRun run = Publish(call(version));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("is not newer than version 3.30 already in")) << run.err.toStdString();
        EXPECT_EQ(Contents(server()), published);
    }

    work.write("QuorvaneUpdate.run", "#!/bin/sh\necho the Quorvane 3.9 updater\n");
    ASSERT_EQ(Publish(call("3.9")).exitCode, 0);
    EXPECT_EQ(descriptorValue("Version"), "3.9");
    EXPECT_EQ(work.read("server/Updates/QuorvaneUpdate.run"), "#!/bin/sh\necho the Quorvane 3.9 updater\n");
    EXPECT_TRUE(MinisignVerifies(vendor, inServer("Updates/QuorvaneUpdate.run")));
    EXPECT_EQ(work.read("server/welcome.txt"), "the vendor's own file");
    EXPECT_EQ(work.read("server/Docs/notes.txt"), "notes");
    // Nothing of the work left beside the folder.
    QStringList beside = QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    beside.sort();
    EXPECT_EQ(beside, QStringList({"QuorvaneUpdate.run", "Version4.gif", "Version4.ico", "server"}));
}

TEST_F(PublishTool, WrongCallsAreRefusedBeforeAnythingIsRead)
{
    const struct {
        const char* name;
        QStringList arguments;
        const char* says;
    } cases[] = {
        {"no key", {"--version", "3.30", "--file", "x", "--to", "y"}, "--key is required"},
        {"a name outside the folder", With(call("3.30"), "--name", "../QuorvaneUpdate.run"), "without \"..\""},
        {"an absolute name", With(call("3.30"), "--name", "/srv/QuorvaneUpdate.run"), "must be a relative path"},
        {"the descriptor's name", With(call("3.30"), "--name", "Version.ini"), "the descriptor's own name"},
        {"a version without a number", call("V3"), "does not begin with a number"},
        {"a logo without an icon", call("4.00", {"--notice-logo", "Version4.gif"}), "needs both --notice-logo"},
        {"a date of another form", call("3.30", {"--expires", "31/12/2099"}), "needs a date such as"},
        {"a date that has passed", call("3.30", {"--expires", "2001-01-01"}), "has already passed"},
        {"a line break in a value", call("4.00", {"--year-period", "2025\n[Version]"}), "control character"},
        {"a character Patchwell cannot hold", call("4.00", {"--year-period", "2025\u20ac"}), "ISO 8859-1"},
        {"a password in the address", call("3.30", {"--upload", "ftp://vendor:secret@127.0.0.1/"}),
         "must not carry a password"},
        {"another kind of address", call("3.30", {"--upload", "sftp://vendor@127.0.0.1/"}), "--upload needs"},
        {"a certificate without TLS", call("3.30", {"--upload", "ftp://127.0.0.1/", "--ca-file", "ca.pem"}),
         "--ca-file goes with an ftps://"},
        {"an option twice", call("3.30", {"--version", "3.31"}), "--version is given twice"},
        {"an unknown option", call("3.30", {"--force"}), "unknown option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = Publish(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Usage:"));
        EXPECT_FALSE(QFile::exists(server()));
    }
}

TEST_F(PublishTool, HostileFilesFailAtOnceAndTheFolderStaysAsItWas)
{
    ASSERT_EQ(Publish(call("3.30")).exitCode, 0);
    const QMap<QString, QByteArray> published = Contents(server());
    ASSERT_EQ(::mkfifo(QFile::encodeName(work.file("pipe")).constData(), 0644), 0);
    std::string key = keys.read("vendor.key");
    // A character of the secret key's own bytes.
    char& damaged = key[key.find('\n') + 1 + 140];
    damaged = damaged == 'A' ? 'B' : 'A';
    work.write("damaged.key", key);
    ASSERT_TRUE(QFile::link(server(), work.file("link-to-server")));

    const struct {
        const char* name;
        QStringList arguments;
        const char* says;
    } cases[] = {
        {"the update is a named pipe", With(call("3.31"), "--file", work.file("pipe")), "is not an ordinary file"},
        {"the key is a named pipe", With(call("3.31"), "--key", work.file("pipe")), "is a named pipe"},
        {"a damaged key", With(call("3.31"), "--key", work.file("damaged.key")), "damaged"},
        {"a missing update", With(call("3.31"), "--file", work.file("gone.run")), "gone.run"},
        {"the folder is a link", With(call("3.31"), "--to", work.file("link-to-server")), "is not a folder but a link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = Publish(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_EQ(Contents(server()), published);
    }

    // The descriptor already published is a named pipe: not waited on, and nothing replaced.
    ASSERT_TRUE(QFile::remove(inServer("Version.ini")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(inServer("Version.ini")).constData(), 0644), 0);
    const ToolRun run = Publish(call("3.31"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("the version already published cannot be read")) << run.err.toStdString();
}

/// A writable FTP server of this test's own (writable_ftp_server.py) on
/// 127.0.0.1, serving a folder of its own to one user; its event lines say what
/// arrived and in which order.
class WritableFtpServer {
public:
    explicit WritableFtpServer(const QString& root)
    {
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(PATCHWELL_SOURCE_DIR "/tests/tools/writable_ftp_server.py"), "--root", root,
                        "--user", "vendor", "--password", kPassword});
        const std::optional<QString> first = nextLine(10000);
        port_ = first ? first->toInt() : 0;
        EXPECT_GT(port_, 0) << "the FTP server did not start: " << process_.readAllStandardError().toStdString();
    }
    ~WritableFtpServer()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    WritableFtpServer(const WritableFtpServer&) = delete;
    WritableFtpServer& operator=(const WritableFtpServer&) = delete;

    QString address(const QString& scheme, const QString& folder) const
    {
        return QStringLiteral("%1://vendor@127.0.0.1:%2/%3").arg(scheme).arg(port_).arg(folder);
    }

    /// The event lines that came since the last call (the tool has ended by then).
    QStringList events()
    {
        QStringList lines;
        while (const std::optional<QString> line = nextLine(200))
            lines << *line;
        return lines;
    }

    static inline const QString kPassword = QStringLiteral("upload s3cret");

private:
    std::optional<QString> nextLine(int milliseconds)
    {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(milliseconds))
                return std::nullopt;
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
    int port_ = 0;
};

TEST_F(PublishTool, UploadsTheNewFilesEachWholeAndTheDescriptorLast)
{
    TempFolder remote;
    WritableFtpServer ftp(remote.path());
    ASSERT_TRUE(QDir().mkpath(server()));
    work.write("server/welcome.txt", "kept locally, not uploaded");
    const QStringList arguments = call("3.30", {"--upload", ftp.address("ftp", "quorvane")});
    const QMap<QString, QString> password = {{"PATCHWELL_PUBLISH_FTP_PASSWORD", WritableFtpServer::kPassword}};

    // A wrong password: nothing uploaded, and the local folder as it was.
    const ToolRun refused = Publish(arguments, {}, {{"PATCHWELL_PUBLISH_FTP_PASSWORD", "wrong"}});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("could not be uploaded to ftp://127.0.0.1:")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("was left as it was")) << refused.err.toStdString();
    EXPECT_EQ(Contents(server()).keys(), QStringList({"welcome.txt"}));
    EXPECT_EQ(ftp.events(), QStringList({"login-failed vendor"}));

    // FTP over TLS required, from a server without it: no login, nothing sent in clear.
    const ToolRun plain = Publish(call("3.30", {"--upload", ftp.address("ftps", "quorvane")}), {}, password);
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(ftp.events().isEmpty()) << "the password went to a server without TLS";
    EXPECT_TRUE(Contents(remote.path()).isEmpty());

    const ToolRun run = Publish(arguments, {}, password);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Each file went up under a temporary name and took its own at once; the descriptor came last.
    const QStringList events = ftp.events();
    QStringList arrived;
    for (const QString& event : events) {
        if (event.startsWith("renamed "))
            arrived << event.section(' ', 2);
    }
    EXPECT_EQ(arrived,
              QStringList({"quorvane/Updates/QuorvaneUpdate.run", "quorvane/Updates/QuorvaneUpdate.run.minisig",
                           "quorvane/Version.ini.minisig", "quorvane/Version.ini"}))
        << events.join('\n').toStdString();
    // What the server holds is the published set, byte for byte, without leftovers.
    QMap<QString, QByteArray> published = Contents(server());
    published.remove("welcome.txt");
    EXPECT_EQ(Contents(remote.file("quorvane")), published);
    EXPECT_TRUE(MinisignVerifies(vendor, remote.file("quorvane/Version.ini")));
    EXPECT_TRUE(MinisignVerifies(vendor, remote.file("quorvane/Updates/QuorvaneUpdate.run")));
}

} // namespace
