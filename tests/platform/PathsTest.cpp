/*
 * Tests GetLongPath, which rebuilds an absolute path from the entries that exist on disk, dropping
 * a trailing slash and repeated slashes. It keeps link names unresolved, compares names exactly,
 * and returns an empty string for a relative, empty or missing path. GetShortPath gives back a
 * path that exists and an empty string otherwise.
 */
#include "platform/Paths.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

TEST(GetLongPath, RebuildsAnExistingPath)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("Payroll Data/Sub"));
    // Inputs and expected results both start from the canonical path, so links in the temporary
    // folder's own location do not enter the comparison.
    const QString base = QDir(folder.path()).canonicalPath();
    EXPECT_EQ(GetLongPath(base + "/Payroll Data/Sub"), base + "/Payroll Data/Sub");
    EXPECT_EQ(GetLongPath(base + "/Payroll Data/Sub/"), base + "/Payroll Data/Sub");
    EXPECT_EQ(GetLongPath(base + "//Payroll Data"), base + "/Payroll Data");
    EXPECT_EQ(GetLongPath("/"), "/");
}

TEST(GetLongPath, IsEmptyWhenAnyFolderIsMissing)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("First"));
    EXPECT_EQ(GetLongPath(folder.path() + "/First/Second"), "");
    EXPECT_EQ(GetLongPath(folder.path() + "/Missing/First"), "");
    // "first" does not match the folder "First", so the lookup is case-sensitive.
    EXPECT_EQ(GetLongPath(folder.path() + "/first"), ""); // names are compared exactly
    EXPECT_EQ(GetLongPath("relative/path"), "");
    EXPECT_EQ(GetLongPath(""), "");
}

// A link keeps its own name rather than its target's, even when its target does not exist.
TEST(GetLongPath, KeepsTheNameOfALink)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("Real"));
    ASSERT_TRUE(QFile::link(folder.file("Real"), folder.file("Alias")));
    const QString base = QDir(folder.path()).canonicalPath();
    EXPECT_EQ(GetLongPath(base + "/Alias"), base + "/Alias");
    ASSERT_TRUE(QFile::link(folder.file("Gone"), folder.file("Dangling")));
    EXPECT_EQ(GetLongPath(base + "/Dangling"), base + "/Dangling");
}

TEST(GetShortPath, IsThePathWhenItExists)
{
    TempFolder folder;
    folder.write("setup file.exe", "x");
    EXPECT_EQ(GetShortPath(folder.file("setup file.exe")), folder.file("setup file.exe"));
    EXPECT_EQ(GetShortPath(folder.path()), folder.path());
    // A file that does not exist gives an empty string rather than the path.
    EXPECT_EQ(GetShortPath(folder.file("missing.exe")), "");
    EXPECT_EQ(GetShortPath(""), "");
}

} // namespace
