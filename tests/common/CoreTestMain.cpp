// Test program entry for the layers without a window: a QCoreApplication around
// GoogleTest, so that tests can run event loops, and no window system at all.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
