#pragma once

// Driving the built program as a user does: its own process on an X server with
// a window manager, found by its windows' titles and pressed with xdotool.
#include "common/Wait.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

/// A program run for the test, stopped when the test ends if it still runs.
class Running {
public:
    Running(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {})
    {
        if (!environment.isEmpty())
            process.setProcessEnvironment(environment);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(10000)) << qPrintable(program + ": " + process.errorString());
    }
    ~Running()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool running() const { return process.state() != QProcess::NotRunning; }
    QProcess process;
};

/// xdotool's output without its final line break (a window's name keeps its
/// blanks), or nothing when it failed.
inline QString Xdotool(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
        return {};
    QString output = QString::fromUtf8(xdotool.readAllStandardOutput());
    if (output.endsWith(u'\n'))
        output.chop(1);
    return output;
}

/// Whether a window manager runs and answers: the root window names its
/// supporting window, and that window exists.
inline bool WindowManagerReady()
{
    QProcess root;
    root.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
    if (!root.waitForFinished(5000))
        return false;
    const QString line = QString::fromUtf8(root.readAllStandardOutput());
    const qsizetype hash = line.indexOf(QLatin1String("# "));
    if (hash < 0)
        return false;
    QProcess check;
    check.start(QStringLiteral("xprop"), {"-id", line.mid(hash + 2).trimmed(), "_NET_WM_NAME"});
    return check.waitForFinished(5000) && check.exitCode() == 0;
}

/// The id of a shown top-level window with exactly this title, or "" when there is none now.
inline QString ShownWindow(const QString& title)
{
    for (const QString& candidate : Xdotool({"search", "--onlyvisible", "--name", "."}).split('\n')) {
        if (!candidate.isEmpty() && Xdotool({"getwindowname", candidate}) == title)
            return candidate;
    }
    return {};
}

/// Waits for a shown top-level window with exactly this title; its id, or "".
inline QString WaitForWindow(const QString& title)
{
    QString id;
    const bool found = WaitUntil([&] { return !(id = ShownWindow(title)).isEmpty(); }, 15000);
    QStringList shown;
    if (!found) {
        for (const QString& candidate : Xdotool({"search", "--name", "."}).split('\n'))
            shown << candidate + " \"" + Xdotool({"getwindowname", candidate}) + "\"";
    }
    EXPECT_TRUE(found) << qPrintable("no window titled \"" + title + "\" among: " + shown.join(", "));
    return id;
}

/// Presses `key` in the window `id`, once it has the focus.
inline void Press(const QString& id, const QString& key)
{
    Xdotool({"windowactivate", "--sync", id});
    Xdotool({"key", "--clearmodifiers", key});
}

/// One window manager for all the tests of a program, ready before the first
/// window is mapped: a window mapped while one manager ends and the next starts
/// may never be shown. `Base` is the test's own fixture.
template <class Base = ::testing::Test> class WithWindowManager : public Base {
protected:
    static void SetUpTestSuite()
    {
        windowManager = std::make_unique<Running>(QStringLiteral("openbox"), QStringList{});
        ASSERT_TRUE(WaitUntil(WindowManagerReady, 15000)) << "openbox did not start";
    }
    static void TearDownTestSuite() { windowManager.reset(); }

    static inline std::unique_ptr<Running> windowManager;
};
