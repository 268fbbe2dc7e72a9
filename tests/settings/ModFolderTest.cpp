#include "settings/modFolder.h"

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

TEST(ModFolder, StripNullCutsAtTheFirstNul)
{
    EXPECT_EQ(StripNull("plain"), "plain");
    EXPECT_EQ(StripNull(""), "");
    QString buffer = "/home/user/setup.exe";
    buffer.append(QString(256 - buffer.size(), QChar(u'\0')));
    EXPECT_EQ(StripNull(buffer), "/home/user/setup.exe");
    EXPECT_EQ(StripNull(QString("a") + QChar(u'\0') + "b"), "a");
}

TEST(ModFolder, AddFilterAppendsDescriptionAndPatternEachEndedByNul)
{
    const QChar nul(u'\0');
    EXPECT_EQ(AddFilter("", "All (*.exe)", "*.exe"), QString("All (*.exe)") + nul + "*.exe" + nul);
    EXPECT_EQ(AddFilter("", "Everything"), QString("Everything") + nul + "*.*" + nul);
    const QString two = AddFilter(AddFilter("", "A", "*.a"), "B", "*.b");
    EXPECT_EQ(two, QString("A") + nul + "*.a" + nul + "B" + nul + "*.b" + nul);
}

} // namespace
