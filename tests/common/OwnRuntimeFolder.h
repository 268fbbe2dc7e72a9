#pragma once

#include "common/TempFolder.h"

#include <QByteArray>

#include <gtest/gtest.h>

/// A test with a runtime folder ($XDG_RUNTIME_DIR) of its own, given back as it
/// was when the test ends.
class OwnRuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", previous_); }

    TempFolder runtime;

private:
    QByteArray previous_;
};
