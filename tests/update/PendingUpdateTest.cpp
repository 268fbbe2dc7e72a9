// A downloaded update that waits beside its place until it is accepted: what
// Place() puts where, and what stays as it was when it is given up or fails.
#include "update/PendingUpdate.h"

#include "common/TempFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

// Wraps TempFolder::entries so every check of what a folder holds reads the same way; the expected
// lists are written in name order, and any file that PendingUpdate leaves behind, waiting or
// otherwise, makes them differ.
QStringList Entries(const TempFolder& folder)
{
    return folder.entries();
}

/// Fills the waiting file as a download would.
void Download(const PendingUpdate& pending, const std::string& bytes)
{
    // Writes to the waiting file at pending.path() and truncates it first, so no earlier bytes
    // remain. A failed ASSERT_TRUE here only returns from this helper, which is why each caller
    // wraps it in ASSERT_NO_FATAL_FAILURE.
    QFile file(pending.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

TEST(PendingUpdateTest, PlaceReplacesTheUpdateAndItsSignatureAndLeavesNothingElse)
{
    TempFolder folder;
    folder.write("setup.run", "the earlier update");
    folder.write("setup.run.minisig", "the earlier signature");
    // Owner read, write and execute plus group read; after Place() the new setup.run is checked
    // for exactly these bits.
    QFile::setPermissions(folder.file("setup.run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup);
    // The settings may name a link: the file it points to is replaced and the link stays.
    ASSERT_TRUE(QFile::link(folder.file("setup.run"), folder.file("current.run")));

    // Create is given the link's path, not the file's. The checks that follow show that the
    // download waits in the target's folder and that setup.run stays as it was until Place().
    Result<std::unique_ptr<PendingUpdate>> created = PendingUpdate::Create(folder.file("current.run"));
    ASSERT_TRUE(created) << created.reason();
    const std::unique_ptr<PendingUpdate> pending = created.take();
    EXPECT_EQ(QFileInfo(pending->path()).path(), folder.path()) << "beside the update, so that one rename places it";
    ASSERT_NO_FATAL_FAILURE(Download(*pending, "the new update"));
    EXPECT_EQ(folder.read("setup.run"), "the earlier update") << "nothing changes before Place()";

    // Place writes the signature beside the name that Create was given (current.run.minisig),
    // while the update's bytes reach setup.run through the link.
    const Result<void> placed = pending->Place("the new signature");
    ASSERT_TRUE(placed) << placed.reason();
    EXPECT_EQ(folder.read("setup.run"), "the new update");
    EXPECT_EQ(folder.read("current.run.minisig"), "the new signature");
    EXPECT_TRUE(QFileInfo(folder.file("current.run")).isSymLink());
    EXPECT_EQ(QFileInfo(folder.file("setup.run")).permissions() & 0x7077, // owner, group and others
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup)
        << "the update keeps the permissions it had";
    // setup.run.minisig keeps the earlier signature, and no waiting or temporary file remains, so
    // the folder holds exactly these four names.
    EXPECT_EQ(Entries(folder), QStringList({"current.run", "current.run.minisig", "setup.run", "setup.run.minisig"}));
}

TEST(PendingUpdateTest, AnUpdateGivenUpOrNotPlacedLeavesTheEarlierOneAsItWas)
{
    TempFolder folder;
    folder.write("setup.run", "the earlier update");
    folder.write("setup.run.minisig", "the earlier signature");
    // The listing before any attempt; each failed or abandoned attempt below must end with this
    // same listing.
    const QStringList before = Entries(folder);

    // Given up after its download.
    {
        // take() is used without checking the Result, since Create succeeds on a writable ordinary
        // file. Leaving the block destroys the PendingUpdate without calling Place(), and the
        // check after the block shows that the waiting file is gone.
        const std::unique_ptr<PendingUpdate> pending = PendingUpdate::Create(folder.file("setup.run")).take();
        ASSERT_NO_FATAL_FAILURE(Download(*pending, "a rejected update"));
    }
    EXPECT_EQ(Entries(folder), before);
    EXPECT_EQ(folder.read("setup.run"), "the earlier update");

    // The signature cannot be saved (it is read-only).
    QFile::setPermissions(folder.file("setup.run.minisig"), QFile::ReadOwner);
    {
        const std::unique_ptr<PendingUpdate> pending = PendingUpdate::Create(folder.file("setup.run")).take();
        ASSERT_NO_FATAL_FAILURE(Download(*pending, "the new update"));
        // Place fails while saving the signature, and the reason starts with the signature's path.
        // Afterwards setup.run still holds the earlier update, so a signature that cannot be saved
        // never lets the update be replaced.
        const Result<void> placed = pending->Place("the new signature");
        EXPECT_FALSE(placed);
        EXPECT_TRUE(placed.reason().startsWith("the signature cannot be saved as " + folder.file("setup.run.minisig")
                                               + ": "))
            << placed.reason();
    }
    // Owner write is given back, so the next case starts with a signature file that can be
    // written.
    QFile::setPermissions(folder.file("setup.run.minisig"), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Entries(folder), before);
    EXPECT_EQ(folder.read("setup.run"), "the earlier update");
    EXPECT_EQ(folder.read("setup.run.minisig"), "the earlier signature");

    // The update cannot take its place (a folder took the name meanwhile): the
    // earlier signature is put back.
    {
        const std::unique_ptr<PendingUpdate> pending = PendingUpdate::Create(folder.file("setup.run")).take();
        ASSERT_NO_FATAL_FAILURE(Download(*pending, "the new update"));
        // The real update is moved aside and a folder that is not empty takes its name, so the
        // download cannot be renamed into place after the new signature has been written.
        ASSERT_TRUE(QFile::rename(folder.file("setup.run"), folder.file("kept aside")));
        ASSERT_TRUE(QDir(folder.path()).mkpath("setup.run/inside"));
        const Result<void> placed = pending->Place("the new signature");
        EXPECT_FALSE(placed);
        EXPECT_TRUE(placed.reason().startsWith("the download cannot be put in the place of ")) << placed.reason();
    }
    // The signature written by Place is rolled back to the earlier text. The folder named
    // setup.run and the file kept aside remain, and neither the waiting download nor any other
    // file is left.
    EXPECT_EQ(folder.read("setup.run.minisig"), "the earlier signature");
    EXPECT_EQ(Entries(folder), QStringList({"kept aside", "setup.run", "setup.run.minisig"}));
}

TEST(PendingUpdateTest, AnUpdateThatCannotBeKeptThereIsRefusedAtOnce)
{
    TempFolder folder;
    folder.write("read-only.run", "an update");
    QFile::setPermissions(folder.file("read-only.run"), QFile::ReadOwner);
    ASSERT_TRUE(QDir(folder.path()).mkdir("a folder"));
    // Each target is one way for Create to fail before any download starts: a parent folder that
    // does not exist, a read-only file, and a folder where a file should be. The reasons are
    // compared in full.
    const struct {
        QString target;
        QString reason;
    } cases[] = {
        {folder.file("missing/setup.run"),
         "no file can be made in the folder " + folder.file("missing") + ": No such file or directory"},
        {folder.file("read-only.run"), "the file " + folder.file("read-only.run") + " is read-only"},
        {folder.file("a folder"), folder.file("a folder") + " is not an ordinary file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const Result<std::unique_ptr<PendingUpdate>> created = PendingUpdate::Create(c.target);
        EXPECT_FALSE(created);
        EXPECT_EQ(created.reason(), c.reason);
    }
    // The failed Create calls leave nothing behind: no waiting file, and no "missing" folder was
    // made.
    EXPECT_EQ(Entries(folder), QStringList({"a folder", "read-only.run"}));
}

} // namespace
