// Checking files against signatures made by the minisign tool itself: genuine
// files in both of its forms, every way a signature can fail to vouch for a
// file, damaged signature files and keys, files that are not ordinary files,
// and a large file that is hashed without being held in memory.
#include "update/MinisignSignature.h"

#include "common/Minisign.h"
#include "common/SignedDescriptor.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace patchwell;

namespace {

// The script every case signs and checks; tests write it back into setup.run before signing, so
// each signature covers exactly these bytes unless a case swaps them afterwards.
const std::string kUpdate = "#!/bin/sh\necho the Quorvane 3.30 updater\n";

// One temporary folder holds the files, their signatures and the vendor's key; further keys are
// made in the same folder by the tests that need them.
class MinisignSignatureTest : public ::testing::Test {
protected:
    /// Writes `bytes` as `name` in the folder and returns its path.
    QString file(const QString& name, const std::string& bytes) const
    {
        // Writing an existing name overwrites it, which the tests use to change a file after it
        // was signed.
        folder.write(name, bytes);
        return folder.file(name);
    }

    /// The signature file that minisign makes for `name`.
    QByteArray signatureOf(const QString& name, const MinisignKey& key, MinisignKey::SignOptions options = {}) const
    {
        // The pre-increment names the signatures .sig-1, .sig-2 and so on, so two signatures of
        // one file never share a file; this also replaces any signatureFile the caller set, since
        // options arrive by copy.
        options.signatureFile = folder.file(name + ".sig-" + QString::number(++signatures_));
        // EXPECT rather than ASSERT because the helper returns a value: a failed signing is
        // recorded and an empty or partial signature comes back, which the caller's check then
        // refuses.
        EXPECT_TRUE(key.sign(folder.file(name), options));
        QFile signature(options.signatureFile);
        EXPECT_TRUE(signature.open(QIODevice::ReadOnly));
        return signature.readAll();
    }

    /// The signature's lines, to be damaged one by one.
    static QList<QByteArray> lines(const QByteArray& signature) { return signature.split('\n'); }

    TempFolder folder;
    MinisignKey vendor{folder.path(), "vendor"};
    // Mutable so that the const signatureOf can count.
    mutable int signatures_ = 0;
};

TEST_F(MinisignSignatureTest, AGenuineFileIsAcceptedInBothFormsWithItsTrustedComment)
{
    const QString update = file("setup.run", kUpdate);
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy form" : "prehashed form");
        // The flag from the loop picks minisign's legacy form on the second pass; the trusted
        // comment holds a tab, so it must come back unchanged, not cut at the blank.
        const QByteArray signature = signatureOf("setup.run", vendor, {{}, legacy, "Quorvane 3.30\tfile:setup.run"});
        const SignatureCheck check = CheckSignature(update, signature, vendor.publicKey());
        EXPECT_TRUE(check.genuine) << check.reason.toStdString();
        EXPECT_EQ(check.reason, "");
        EXPECT_EQ(check.trustedComment, "Quorvane 3.30\tfile:setup.run");

        // Line ends as an editor on Windows leaves them, and blanks around the key.
        QByteArray windowsLines = signature;
        // The signature itself is unchanged apart from line ends, so acceptance shows that the
        // parser drops a trailing carriage return and the key's surrounding blanks.
        windowsLines.replace("\n", "\r\n");
        EXPECT_TRUE(CheckSignature(update, windowsLines, "  " + vendor.publicKey() + " ").genuine);
    }
    // An empty file has a signature too.
    const QString empty = file("empty.run", "");
    // An empty file still has a digest to sign, so the check must not treat zero bytes as
    // unreadable.
    EXPECT_TRUE(CheckSignature(empty, signatureOf("empty.run", vendor), vendor.publicKey()).genuine);
}

TEST_F(MinisignSignatureTest, AnyOfSeveralKeysVouchesAndOneThatIsNoKeyVouchesForNothing)
{
    const MinisignKey next(folder.path(), "next");
    const MinisignKey stranger(folder.path(), "stranger");
    const QString update = file("setup.run", kUpdate);
    // The key list is split on any whitespace: a tab and a space separate the two keys, and the
    // trailing newline adds no empty key.
    const QString both = vendor.publicKey() + "\t " + next.publicKey() + "\n";
    for (const MinisignKey* signer : {static_cast<const MinisignKey*>(&vendor), &next}) {
        SCOPED_TRACE(signer == &vendor ? "the old key" : "the new key");
        EXPECT_TRUE(CheckSignature(update, signatureOf("setup.run", *signer), both).genuine);
    }
    // The stranger's key id matches neither listed key, so the refusal names another key rather
    // than a mismatch.
    EXPECT_EQ(CheckSignature(update, signatureOf("setup.run", stranger), both).reason,
              "the signature was made with another key");
    // One token that is not a key spoils the whole list, even though the vendor's own key is in it
    // and made the signature.
    EXPECT_EQ(CheckSignature(update, signatureOf("setup.run", vendor), both + " not-a-key").reason,
              "the vendor's public key is not a minisign public key");
    // A list of blanks alone holds no key at all.
    EXPECT_EQ(CheckSignature(update, signatureOf("setup.run", vendor), "  ").reason,
              "the vendor's public key is not a minisign public key");
}

TEST_F(MinisignSignatureTest, BytesInMemoryAndAFileOfAKnownDigestAreCheckedInBothForms)
{
    const QString update = file("setup.run", kUpdate);
    const QByteArray bytes = QByteArray::fromStdString(kUpdate);
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy form" : "prehashed form");
        const QByteArray signature = signatureOf("setup.run", vendor, {{}, legacy, {}});
        EXPECT_TRUE(CheckSignatureOfBytes(bytes, signature, vendor.publicKey()).genuine);
        // One byte more changes the digest, so the same signature no longer matches.
        EXPECT_EQ(CheckSignatureOfBytes(bytes + "\n", signature, vendor.publicKey()).reason,
                  "the signature does not match the file");

        // With the digest known, the current form reads nothing of the file:
        // the file's bytes no longer count, the digest does.
        const Blake2bDigest digest = Blake2bOf(kUpdate);
        SignatureCheckOptions known;
        known.knownDigest = &digest;
        file("setup.run", "changed after its digest was taken");
        // The prehashed form signs the digest, so the known one is used and the changed file
        // passes; the legacy form signs the bytes themselves and must read the file, so it fails:
        // genuine equals not legacy.
        EXPECT_EQ(CheckSignature(update, signature, vendor.publicKey(), known).genuine, !legacy);
        // Put back for the next pass, which signs the file on disk again.
        file("setup.run", kUpdate);
    }
}

TEST_F(MinisignSignatureTest, DigestsAreTheOnesThatB2sumPrints)
{
    // Three 256 KiB blocks, then 17 bytes, then the script, so the size is not a whole number of
    // such blocks and a final short piece is hashed as well.
    const QString large = file("large.bin", std::string(3 * 256 * 1024 + 17, 'x') + kUpdate);
    const QString update = file("setup.run", kUpdate);
    for (const QString& path : {update, large}) {
        SCOPED_TRACE(path.toStdString());
        const Result<FileDigest> read = DigestOfFile(path);
        ASSERT_TRUE(read) << read.reason();
        EXPECT_EQ(read->size, QFileInfo(path).size());
        // B2sum is the reference: the printed text of the digest must match it exactly.
        EXPECT_EQ(Blake2bText(read->digest), B2sum(path));
        // Parsing forgives surrounding blanks, capital hex digits and a trailing carriage return.
        EXPECT_EQ(ParseBlake2bText("  " + B2sum(path).toUpper() + "\r"), read->digest);
    }
    EXPECT_EQ(Blake2bText(Blake2bOf(kUpdate)), B2sum(update));
    // Refused: empty text, one hex digit short, one too many, a first character that is not hex,
    // and a blank in place of the character at index 64, which keeps the length but breaks the
    // digits.
    for (const QString& text : {QString(), B2sum(update).chopped(1), B2sum(update) + "0", "g" + B2sum(update).mid(1),
                                B2sum(update).left(64) + " " + B2sum(update).mid(65)}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(ParseBlake2bText(text));
    }
    // Stopped before the first read: the flag is already set, so the large file is never hashed
    // through.
    std::atomic<bool> stop{true};
    EXPECT_EQ(DigestOfFile(large, &stop).reason(), "the check was stopped");
}

TEST_F(MinisignSignatureTest, ASignatureThatDoesNotVouchForTheFileIsRefusedWithItsReason)
{
    const MinisignKey stranger(folder.path(), "stranger");
    const QString update = file("setup.run", kUpdate);
    file("other.run", "#!/bin/sh\necho something else\n");

    /// A signature by the stranger's key that claims the vendor's key id.
    auto posingAsTheVendor = [&] {
        QList<QByteArray> parts = lines(signatureOf("setup.run", stranger));
        // In minisign's format the second line is the base64 signature line; its first two bytes
        // name the algorithm and the next eight the key id.
        QByteArray signatureLine = QByteArray::fromBase64(parts[1]);
        const QByteArray vendorKey = QByteArray::fromBase64(vendor.publicKey().toLatin1());
        // Only the id is swapped: the key lookup then finds the vendor's key, but the signature
        // bytes were made by the stranger, so verification fails on the content.
        signatureLine.replace(2, 8, vendorKey.mid(2, 8));
        parts[1] = signatureLine.toBase64();
        return parts.join('\n');
    };
    auto withTrustedComment = [&](const QByteArray& comment) {
        QList<QByteArray> parts = lines(signatureOf("setup.run", vendor, {{}, false, "Quorvane 3.30"}));
        // The trusted comment is edited after signing; the global signature no longer covers it.
        parts[2] = "trusted comment: " + comment;
        return parts.join('\n');
    };

    struct Case {
        const char* name;
        // A function, not a value, so that signing happens inside the loop after setup.run has
        // been reset.
        std::function<QByteArray()> signature;
        std::string fileBytes; // what the file holds when it is checked
        const char* reason;
    };
    const std::string tampered = "#!/bin/sh\necho the Quorvane 3.30 updater; rm -rf ~\n";
    const Case cases[] = {
        {"a tampered file", [&] { return signatureOf("setup.run", vendor); }, tampered,
         "the signature does not match the file"},
        {"a tampered file, legacy form",
         [&] {
             return signatureOf("setup.run", vendor, {{}, true, {}});
         },
         tampered, "the signature does not match the file"},
        {"the signature of another file", [&] { return signatureOf("other.run", vendor); }, kUpdate,
         "the signature does not match the file"},
        {"another key", [&] { return signatureOf("setup.run", stranger); }, kUpdate,
         "the signature was made with another key"},
        {"another key with the vendor's key id", posingAsTheVendor, kUpdate, "the signature does not match the file"},
        {"an altered trusted comment", [&] { return withTrustedComment("Quorvane 9.99"); }, kUpdate,
         "the signature's trusted comment has been altered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Order matters: reset to the genuine bytes, sign them, then write what the case checks,
        // so the tampered cases sign the real script and are checked against the altered one.
        file("setup.run", kUpdate);
        const QByteArray signature = c.signature();
        file("setup.run", c.fileBytes);
        const SignatureCheck check = CheckSignature(update, signature, vendor.publicKey());
        EXPECT_FALSE(check.genuine);
        EXPECT_EQ(check.reason.toStdString(), c.reason);
        // A refused signature yields no trusted comment, so nothing unverified is passed on.
        EXPECT_EQ(check.trustedComment, "");
    }
}

TEST_F(MinisignSignatureTest, DamagedSignatureFilesAreRefused)
{
    const QString update = file("setup.run", kUpdate);
    const QByteArray good = signatureOf("setup.run", vendor);
    // Split on line breaks; joining the changed list puts them back where they were, so one
    // altered line is the only damage.
    const QList<QByteArray> parts = lines(good);
    auto replaced = [&](int index, const QByteArray& line) {
        QList<QByteArray> changed = parts;
        changed[index] = line;
        return changed.join('\n');
    };
    QByteArray unknownAlgorithm = QByteArray::fromBase64(parts[1]);
    // The second algorithm byte becomes 'x'; the line keeps its length and base64 form, so it is
    // refused for the algorithm, not as damage.
    unknownAlgorithm[1] = 'x';

    // Every structural fault shares one message; only an unknown algorithm and excess size have
    // their own.
    const char* damaged = "the signature file is damaged or not a minisign signature";
    const struct {
        const char* name;
        QByteArray signature;
        std::string reason;
    } cases[] = {
        {"empty", "", damaged},
        {"two lines only", parts[0] + "\n" + parts[1] + "\n", damaged},
        {"a fifth line", good + "untrusted comment: more\n", damaged},
        {"a signature line cut short", replaced(1, parts[1].left(parts[1].size() - 4)), damaged},
        {"a signature line one byte longer", replaced(1, (QByteArray::fromBase64(parts[1]) + "x").toBase64()), damaged},
        {"a character that is not base64", replaced(1, "*" + parts[1].mid(1)), damaged},
        {"the global signature without its padding", replaced(3, QByteArray(parts[3]).replace("=", "")), damaged},
        {"no untrusted comment line", replaced(0, "comment: " + parts[0]), damaged},
        {"no trusted comment prefix", replaced(2, parts[2].mid(9)), damaged},
        {"a line with a NUL", replaced(2, parts[2] + QByteArray(1, '\0')), damaged},
        {"an unknown algorithm", replaced(1, unknownAlgorithm.toBase64()),
         "the signature uses an algorithm that Patchwell does not know"},
        {"too large", good + QByteArray(5000, '\n'), "the signature file is larger than 4096 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SignatureCheck check = CheckSignature(update, c.signature, vendor.publicKey());
        EXPECT_FALSE(check.genuine);
        EXPECT_EQ(check.reason.toStdString(), c.reason);
    }
}

TEST_F(MinisignSignatureTest, AKeyThatIsNotAMinisignPublicKeyVouchesForNothing)
{
    const QString update = file("setup.run", kUpdate);
    const QByteArray signature = signatureOf("setup.run", vendor);
    const QByteArray key = QByteArray::fromBase64(vendor.publicKey().toLatin1());
    QByteArray otherAlgorithm = key;
    // The second algorithm byte of the key is changed, so the key no longer names its own
    // algorithm.
    otherAlgorithm[1] = 'D';
    // Refused: no key, a comment line alone, the decoded key one byte short, another algorithm,
    // and one base64 character too many.
    for (const QString& publicKey :
         {QString(), QString("untrusted comment: minisign public key"), QString::fromLatin1(key.left(41).toBase64()),
          QString::fromLatin1(otherAlgorithm.toBase64()), vendor.publicKey() + "A"}) {
        SCOPED_TRACE(publicKey.toStdString());
        const SignatureCheck check = CheckSignature(update, signature, publicKey);
        EXPECT_FALSE(check.genuine);
        EXPECT_EQ(check.reason, "the vendor's public key is not a minisign public key");
    }
}

TEST_F(MinisignSignatureTest, OnlyOrdinaryFilesAreReadAndNothingWaitsOnAPipe)
{
    file("setup.run", kUpdate);
    const QByteArray signature = signatureOf("setup.run", vendor);
    folder.write("setup.run.minisig", signature.toStdString());
    // No writer ever opens this pipe, so reading from it would wait forever; the timer below shows
    // that the check refuses it instead.
    ASSERT_EQ(::mkfifo(folder.file("pipe").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));
    // 5000 bytes, over the 4096-byte limit for a signature file.
    folder.write("huge.minisig", std::string(5000, 'x'));

    // Every check runs while the array is built, so the timer spans all of them.
    QElapsedTimer timer;
    timer.start();
    const struct {
        const char* name;
        SignatureCheck check;
        std::string reason;
    } cases[] = {
        {"the file is a pipe", CheckSignature(folder.file("pipe"), signature, vendor.publicKey()),
         "the file cannot be read: it is not an ordinary file"},
        {"the file is a folder", CheckSignature(folder.file("folder"), signature, vendor.publicKey()),
         "the file cannot be read: it is not an ordinary file"},
        {"the file is missing", CheckSignature(folder.file("gone.run"), signature, vendor.publicKey()),
         "the file cannot be read: No such file or directory"},
        {"the signature file is a pipe",
         CheckSignatureFile(folder.file("setup.run"), folder.file("pipe"), vendor.publicKey()),
         "its signature " + folder.file("pipe").toStdString() + " cannot be read: it is not an ordinary file"},
        {"the signature file is missing",
         CheckSignatureFile(folder.file("setup.run"), folder.file("gone.minisig"), vendor.publicKey()),
         "its signature " + folder.file("gone.minisig").toStdString() + " cannot be read: No such file or directory"},
        {"the signature file is too large",
         CheckSignatureFile(folder.file("setup.run"), folder.file("huge.minisig"), vendor.publicKey()),
         "its signature " + folder.file("huge.minisig").toStdString()
             + " cannot be read: it is larger than 4096 bytes"},
    };
    EXPECT_LT(timer.elapsed(), 5000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.check.genuine);
        EXPECT_EQ(c.check.reason.toStdString(), c.reason);
    }
    // The same signature, read from its file beside the update.
    EXPECT_TRUE(
        CheckSignatureFile(folder.file("setup.run"), folder.file("setup.run.minisig"), vendor.publicKey()).genuine);
}

long PeakMemoryKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // The peak resident size, counted in KiB on Linux; being a high-water mark, it grows only if
    // the check holds more than the process held before.
    return usage.ru_maxrss;
}

TEST_F(MinisignSignatureTest, ALargeFileIsHashedInPiecesAndTheLegacyFormHasALimit)
{
    // Sparse files: large on paper, quick to make.
    constexpr off_t kLarge = 320LL * 1024 * 1024;
    folder.write("large.run", "");
    // Truncating an empty file gives 320 MiB of zeros without writing them, quick to make;
    // minisign reads them to sign.
    ASSERT_EQ(::truncate(folder.file("large.run").toLocal8Bit().constData(), kLarge), 0);
    const QByteArray signature = signatureOf("large.run", vendor);
    const long before = PeakMemoryKiB();
    const SignatureCheck check = CheckSignature(folder.file("large.run"), signature, vendor.publicKey());
    EXPECT_TRUE(check.genuine) << check.reason.toStdString();
    // Under 32 MiB of growth for a 320 MiB file shows the file was read in pieces, not held whole.
    EXPECT_LT(PeakMemoryKiB() - before, 32 * 1024) << "the file was held in memory";

    folder.write("legacy.run", "");
    // One byte over the legacy form's limit, so the refusal comes from the size alone, whatever
    // the bytes.
    ASSERT_EQ(::truncate(folder.file("legacy.run").toLocal8Bit().constData(), kMaxLegacySignedFileSize + 1), 0);
    const SignatureCheck legacy = CheckSignature(folder.file("legacy.run"),
                                                 signatureOf("legacy.run", vendor, {{}, true, {}}), vendor.publicKey());
    EXPECT_FALSE(legacy.genuine);
    EXPECT_EQ(legacy.reason,
              "the signature is in minisign's legacy form, which Patchwell accepts only for files of up to 64 MiB");
}

} // namespace
