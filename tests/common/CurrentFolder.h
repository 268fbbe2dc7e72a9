/*
 * Switches the process's current folder for one scope and restores the saved one when the object
 * is destroyed.
 */
#pragma once

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

/// The process's current folder for one test, restored afterwards.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& path)
        : saved_(QDir::currentPath())
    {
        // A failed switch records a non-fatal failure, and the test goes on in the old folder.
        EXPECT_TRUE(QDir::setCurrent(path));
    }
    ~CurrentFolder() { QDir::setCurrent(saved_); }

    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString saved_;
};
