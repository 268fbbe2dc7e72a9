// A downloaded update on its way into the kept set: the bytes that a signed
// descriptor vouches for are counted and hashed as they arrive, and the whole
// set (the update, its signature, the descriptor kept as signed, the kept
// descriptor) changes as one or not at all.
#include "update/KeptSet.h"
#include "platform/NativePath.h"
#include "platform/StagedFile.h"
#include "update/PendingUpdate.h"

#include "common/TempFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace patchwell;

namespace {

// 41 bytes long, as asserted in the mismatch cases, which build inputs one byte longer, one byte
// shorter and one byte different.
const std::string kNew = "#!/bin/sh\necho the Quorvane 3.30 updater\n";

// Binds an update to the exact length and BLAKE2b digest of these bytes.
UpdateBinding BindingOf(const std::string& bytes)
{
    return UpdateBinding{static_cast<std::int64_t>(bytes.size()), Blake2bOf(bytes)};
}

/// A data folder with an earlier kept set: an update with its signature, the
/// kept descriptor and the fetched one that is to take its place.
class KeptSetTest : public ::testing::Test {
protected:
    // Owner read/write/execute plus group read. This lets the first test check that the
    // replacement update keeps these permissions.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkdir("Update"));
        folder.write("Update/setup.run", "the earlier update");
        folder.write("Update/setup.run.minisig", "the earlier signature");
        folder.write("Version.ini", "[Version]\nVersion=3.28\n");
        folder.write("Version2.ini", "[Version]\nVersion=3.30\n");
        QFile::setPermissions(folder.file("Update/setup.run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup);
    }

    // The data folder path with a trailing slash, as KeptSetChange is given it.
    QString data() const { return folder.path() + "/"; }

    /// The update downloaded through the pending update's sink, in pieces.
    std::unique_ptr<PendingUpdate> download(const std::string& bytes, const std::optional<UpdateBinding>& binding,
                                            Result<void>* written = nullptr)
    {
        // A nullopt binding creates a pending update that vouches for no particular bytes.
        Result<std::unique_ptr<PendingUpdate>> created =
            PendingUpdate::Create(folder.file("Update/setup.run"), binding, UpdateSource{});
        EXPECT_TRUE(created) << created.reason();
        if (!created)
            return nullptr;
        std::unique_ptr<PendingUpdate> pending = created.take();
        Result<void> result = Result<void>::Done();
        // Writes 7 bytes at a time, so 41 bytes take five full writes and a last write of 6. The
        // loop stops at the first failed write, and result keeps that failure.
        for (std::size_t at = 0; at < bytes.size() && result; at += 7)
            result = pending->Sink().Write(std::string_view(bytes).substr(at, 7));
        if (written != nullptr)
            *written = result;
        return pending;
    }

    // Checks the earlier contents and also the exact listings, hidden entries included, so any
    // leftover temporary or journal file fails the check.
    void expectTheEarlierSet() const
    {
        EXPECT_EQ(folder.read("Update/setup.run"), "the earlier update");
        EXPECT_EQ(folder.read("Update/setup.run.minisig"), "the earlier signature");
        EXPECT_EQ(folder.read("Version.ini"), "[Version]\nVersion=3.28\n");
        EXPECT_EQ(QDir(folder.file("Update")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"setup.run", "setup.run.minisig"}));
        EXPECT_EQ(folder.entries(), QStringList({"Update", "Version.ini", "Version2.ini"}));
    }

    TempFolder folder;
};

TEST_F(KeptSetTest, AVouchedUpdateIsKeptWithItsSetAndNothingElseIsLeft)
{
    std::unique_ptr<PendingUpdate> pending = download(kNew, BindingOf(kNew));
    ASSERT_TRUE(pending);
    // The order is check the binding, seal, then hand the file to the change with Take. The digest
    // is read before sealing, from the hash built during the writes.
    ASSERT_TRUE(pending->CheckBinding());
    ASSERT_NE(pending->Digest(), nullptr);
    EXPECT_EQ(*pending->Digest(), Blake2bOf(kNew)) << "computed as the bytes arrived";
    ASSERT_TRUE(pending->Seal());
    EXPECT_EQ(folder.read("Update/setup.run"), "the earlier update") << "nothing is in place before the set changes";

    KeptSetChange change(data());
    change.Update(pending->Take());
    ASSERT_TRUE(change.Write(folder.file("Update/setup.run.minisig"), "the new signature"));
    ASSERT_TRUE(change.Write(folder.file("Version.signed.ini"), "[Version]\nVersion=3.30\n"));
    change.KeepDescriptor(folder.file("Version2.ini"), folder.file("Version.ini"));
    // Commit applies the update, the two written files and the descriptor move together.
    const FileSet::Outcome outcome = change.Commit();
    ASSERT_TRUE(outcome) << outcome.reason;

    EXPECT_EQ(folder.read("Update/setup.run"), kNew);
    EXPECT_EQ(folder.read("Update/setup.run.minisig"), "the new signature");
    EXPECT_EQ(folder.read("Version.ini"), "[Version]\nVersion=3.30\n");
    EXPECT_EQ(folder.read("Version.signed.ini"), "[Version]\nVersion=3.30\n");
    // Version2.ini is gone because KeepDescriptor moved it onto Version.ini, and
    // Version.signed.ini comes from the second Write.
    EXPECT_EQ(folder.entries(), QStringList({"Update", "Version.ini", "Version.signed.ini"}))
        << "the fetched descriptor was renamed, the journal is gone";
    EXPECT_EQ(QDir(folder.file("Update")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"setup.run", "setup.run.minisig"}));
    // The 0x7777 mask keeps all of Qt's permission bits. The User flags describe the current user,
    // who owns the file here, so they match the Owner flags.
    EXPECT_EQ(QFileInfo(folder.file("Update/setup.run")).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                  | QFile::ExeUser | QFile::ReadGroup)
        << "the permissions it had, runnable by its owner";
}

TEST_F(KeptSetTest, BytesTheDescriptorDoesNotVouchForAreRefusedAndNothingChanges)
{
    const struct {
        const char* name;
        std::string bytes;
        bool refusedWhileArriving;
        const char* reason;
    } cases[] = {
        {"one byte more", kNew + "x", true, "it is longer than the 41 bytes that the update information gives"},
        {"one byte less", kNew.substr(0, kNew.size() - 1), false,
         "it is 40 bytes long, not the 41 bytes that the update information gives"},
        {"the same length, another byte", "!" + kNew.substr(1), false,
         "its BLAKE2b-512 digest is not the one that the update information gives"},
    };
    ASSERT_EQ(kNew.size(), 41u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Result<void> written = Result<void>::Done();
            std::unique_ptr<PendingUpdate> pending = download(c.bytes, BindingOf(kNew), &written);
            ASSERT_TRUE(pending);
            EXPECT_EQ(pending->TooLong(), c.refusedWhileArriving);
            const Result<void> bound = c.refusedWhileArriving ? written : pending->CheckBinding();
            EXPECT_FALSE(bound);
            EXPECT_EQ(bound.reason(), c.reason);
        }
        expectTheEarlierSet();
    }
}

TEST_F(KeptSetTest, ASetThatCannotChangeWhollyIsRefusedBeforeAnythingChanges)
{
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> undo;
        const char* reason;
    } cases[] = {
        {"a read-only kept descriptor", [&] { QFile::setPermissions(folder.file("Version.ini"), QFile::ReadOwner); },
         [&] { QFile::setPermissions(folder.file("Version.ini"), QFile::ReadOwner | QFile::WriteOwner); },
         "is read-only"},
        {"a folder in the kept descriptor's place",
         [&] {
             QFile::rename(folder.file("Version.ini"), folder.file("aside"));
             QDir(folder.path()).mkdir("Version.ini");
         },
         [&] {
             QDir(folder.path()).rmdir("Version.ini");
             QFile::rename(folder.file("aside"), folder.file("Version.ini"));
         },
         "is not an ordinary file"},
    };
    // In each case Commit must report NothingChanged and name Version.ini as the failed target.
    // The reason must contain the case's text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        {
            // With no binding there is nothing to check, so the download is sealed directly.
            std::unique_ptr<PendingUpdate> pending = download(kNew, std::nullopt);
            ASSERT_TRUE(pending && pending->Seal());
            KeptSetChange change(data());
            change.Update(pending->Take());
            ASSERT_TRUE(change.Write(folder.file("Update/setup.run.minisig"), "the new signature"));
            change.KeepDescriptor(folder.file("Version2.ini"), folder.file("Version.ini"));
            const FileSet::Outcome outcome = change.Commit();
            EXPECT_EQ(outcome.state, FileSet::Outcome::State::NothingChanged);
            EXPECT_EQ(outcome.failedTarget, NativePath(folder.file("Version.ini")));
            EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
        }
        // The obstacle is undone before checking, so the earlier set can be read and listed as it
        // was.
        c.undo();
        expectTheEarlierSet();
    }
}

// A symbolic link in the data folder that points outside it is refused, and the file it points to
// keeps its contents.
TEST_F(KeptSetTest, NoFileOfTheDataFolderIsWrittenThroughALinkThatLeadsOutOfIt)
{
    TempFolder outside;
    outside.write("victim", "not Patchwell's");
    QFile::remove(folder.file("Update/setup.run.minisig"));
    ASSERT_TRUE(QFile::link(outside.file("victim"), folder.file("Update/setup.run.minisig")));
    KeptSetChange change(data());
    const Result<void> written = change.Write(folder.file("Update/setup.run.minisig"), "the new signature");
    EXPECT_FALSE(written);
    EXPECT_EQ(written.reason(), folder.file("Update/setup.run.minisig")
                                    + " is a link, or lies behind one, that leads outside the folder " + folder.path());
    EXPECT_EQ(outside.read("victim"), "not Patchwell's");

    // A link inside the data folder is followed, as for any file.
    QFile::remove(folder.file("Update/setup.run.minisig"));
    // A link to a file inside the data folder is written through, even though its target does not
    // exist yet.
    ASSERT_TRUE(QFile::link(folder.file("Update/kept.minisig"), folder.file("Update/setup.run.minisig")));
    EXPECT_TRUE(change.Write(folder.file("Update/setup.run.minisig"), "the new signature"));
}

} // namespace
