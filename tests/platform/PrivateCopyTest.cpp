// The private copy that the hand-off checks and starts.
#include "platform/PrivateCopy.h"
#include "platform/Clock.h"

#include "common/OwnRuntimeFolder.h"
#include "common/TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace patchwell;

namespace {

// lstat reads a link's own mode rather than its target's; the mask keeps the permission bits
// together with setuid, setgid and sticky.
mode_t ModeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.toLocal8Bit().constData(), &status), 0) << qPrintable(path);
    return status.st_mode & 07777;
}

/// A runtime folder of the test's own, and a folder with the files to copy.
class PrivateCopyTest : public OwnRuntimeFolderTest {
protected:
    TempFolder files;
};

// Each copy is made at runtime/patchwell-copies/<folder>/<name>, with both folders at 0700; an
// executable source or a link to one gives a 0700 copy, a plain text file gives 0600.
TEST_F(PrivateCopyTest, HoldsTheBytesInAFolderOnlyTheUserCanEnterAndGoesWithIt)
{
    files.write("setup.run", "#!/bin/sh\necho 3.30\n");
    // The source has no write bit and also grants other users access, yet the copy is 0700, so its
    // mode is not simply taken from the source.
    QFile::setPermissions(files.file("setup.run"), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadOther | QFileDevice::ExeOther);
    files.write("notes.txt", "not a program");
    ASSERT_TRUE(QFile::link(files.file("setup.run"), files.file("link to setup")));
    const struct {
        const char* name;
        mode_t mode;
    } cases[] = {{"setup.run", 0700}, {"notes.txt", 0600}, {"link to setup", 0700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString folder;
        {
            // made is destroyed at the end of this block, and the check below shows that this
            // removes the copy together with its folder.
            Result<std::unique_ptr<PrivateCopy>> made = PrivateCopy::Make(files.file(c.name));
            ASSERT_TRUE(made) << made.reason();
            const QString copy = (*made)->path();
            folder = QFileInfo(copy).path();
            EXPECT_EQ(QFileInfo(copy).fileName(), c.name);
            EXPECT_EQ(QFileInfo(folder).path(), runtime.file("patchwell-copies"));
            EXPECT_EQ(ModeOf(runtime.file("patchwell-copies")), 0700u);
            EXPECT_EQ(ModeOf(folder), 0700u);
            EXPECT_EQ(ModeOf(copy), c.mode);
            QFile in(copy);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll().toStdString(), files.read(c.name));
        }
        EXPECT_FALSE(QFileInfo::exists(folder)) << "a copy that was not kept is removed with its folder";
    }
}

TEST_F(PrivateCopyTest, AnythingButAnOrdinaryFileOfAnUpdatesSizeIsRefusedAtOnce)
{
    // Opening a FIFO for reading would wait for a writer; the five-second check shows Make refuses
    // it without waiting.
    ASSERT_EQ(::mkfifo(files.file("pipe").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(files.path()).mkdir("folder"));
    {
        QFile sparse(files.file("sparse"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // Resizing to one byte over kMaxSize makes a large sparse file without writing any of its
        // bytes.
        ASSERT_TRUE(sparse.resize(PrivateCopy::kMaxSize + 1));
    }
    const struct {
        const char* name;
        QString reason;
    } cases[] = {
        {"pipe", "it is not an ordinary file"},
        {"folder", "it is not an ordinary file"},
        {"sparse", "it is larger than any update"},
        {"missing", "it cannot be opened: no such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const Result<std::unique_ptr<PrivateCopy>> made = PrivateCopy::Make(files.file(c.name));
        EXPECT_LT(clock.elapsed(), 5000);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.reason(), c.reason);
    }
    // Not even a hidden entry remains, so no refused case left a partly made folder.
    EXPECT_EQ(QDir(runtime.file("patchwell-copies")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList())
        << "nothing is left behind";
}

TEST_F(PrivateCopyTest, AFolderOfCopiesThatIsNotTheUsersOwnIsRefused)
{
    TempFolder elsewhere;
    // patchwell-copies is replaced by a link to another folder; Make must refuse it and write
    // nothing into the link's target.
    ASSERT_TRUE(QFile::link(elsewhere.path(), runtime.file("patchwell-copies")));
    files.write("setup.run", "#!/bin/sh\n");
    const Result<std::unique_ptr<PrivateCopy>> made = PrivateCopy::Make(files.file("setup.run"));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.reason(), runtime.file("patchwell-copies") + " is not a folder of this user's own");
    EXPECT_TRUE(elsewhere.entries().isEmpty());
}

// Keep stops the copy from being removed when its owner is destroyed; RemoveStale then removes
// only copies' folders older than the given age.
TEST_F(PrivateCopyTest, AKeptCopyStaysUntilItIsOld)
{
    files.write("setup.run", "#!/bin/sh\n");
    QString kept;
    {
        Result<std::unique_ptr<PrivateCopy>> made = PrivateCopy::Make(files.file("setup.run"));
        ASSERT_TRUE(made) << made.reason();
        kept = (*made)->path();
        (*made)->Keep();
    }
    // Beside it, what is not a copy's folder stays whatever its age.
    const QString root = runtime.file("patchwell-copies");
    ASSERT_TRUE(QDir(root).mkdir("copy-other"));
    files.write("stray", "");
    // A plain file named copy-abcdef and a folder named copy-other are not taken for a copy's
    // folder and must survive RemoveStale.
    ASSERT_TRUE(QFile::copy(files.file("stray"), root + "/copy-abcdef"));

    PrivateCopy::RemoveStale(std::chrono::hours(1));
    EXPECT_TRUE(QFileInfo::exists(kept)) << "a copy started a moment ago stays";
    {
        // The override puts the program's clock two hours ahead only within this block, making the
        // kept copy older than the one-hour limit.
        const clock::Override later(QDateTime::currentDateTime().addSecs(2 * 3600));
        PrivateCopy::RemoveStale(std::chrono::hours(1));
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(kept).path()));
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"copy-abcdef", "copy-other"}));
}

} // namespace
