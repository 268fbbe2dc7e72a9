#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>

/// The product stand-in (build/bin/product-standin) run for one test: a real
/// top-level window on the X display, titled like the product's main window
/// unless told otherwise. It is killed when the test ends if it still runs.
class ProductStandin {
public:
    /// Starts the stand-in with `arguments` and waits until its window is on the
    /// screen; window() is then its X11 window id.
    explicit ProductStandin(const QStringList& arguments = {})
    {
        const QString mark = dir_.filePath(QStringLiteral("window-id"));
        process_.setProgram(QStringLiteral(PATCHWELL_BIN_DIR "/product-standin"));
        process_.setArguments(QStringList{QStringLiteral("--mark"), mark} + arguments);
        process_.start();
        EXPECT_TRUE(process_.waitForStarted(10000)) << qPrintable(process_.errorString());
        QFile file(mark);
        const bool up = QTest::qWaitFor([&] { return file.exists() && file.size() > 0; }, 10000);
        EXPECT_TRUE(up) << "the product stand-in did not show its window: "
                        << process_.readAllStandardError().constData();
        if (up && file.open(QIODevice::ReadOnly))
            window_ = static_cast<std::uint32_t>(file.readAll().trimmed().toULong());
    }

    ~ProductStandin()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    ProductStandin(const ProductStandin&) = delete;
    ProductStandin& operator=(const ProductStandin&) = delete;

    std::uint32_t window() const { return window_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }

    /// Waits up to `ms` for the stand-in to end by itself.
    bool waitForExit(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return !running(); }, ms);
    }

    /// Ends the stand-in as a user would who closes it by hand, and waits for it.
    void endByHand()
    {
        process_.terminate();
        EXPECT_TRUE(waitForExit());
    }

    /// What the stand-in wrote to its standard error so far (it reports each
    /// close request that it refuses).
    QByteArray errorOutput()
    {
        error_ += process_.readAllStandardError();
        return error_;
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray error_;
    std::uint32_t window_ = 0;
};
