/*
 * Implements the Tour helpers: running the Qt event loop for a fixed time or until a condition
 * holds, waiting until a window is exposed and painted, and saving a grab of the primary screen or
 * a given image as PNG in the output folder. Failures go to stderr and set failed_, so a section
 * can keep going.
 */
#include "Tour.h"

#include "platform/WindowFrame.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

Tour::Tour(const QString& outputFolder)
    : out_(outputFolder)
{
    // The result is not checked, so a folder that cannot be made only shows up later as failed
    // saves.
    QDir().mkpath(outputFolder);
}

void Tour::wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Tour::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // The timeout is checked before each 5 ms pause, so a false result comes at most about one
        // pause after timeoutMs.
        wait(5);
    }
    return true;
}

bool Tour::settle(QWidget& window)
{
    const bool shown = waitUntil(
        [&] { return window.isVisible() && window.windowHandle() != nullptr && window.windowHandle()->isExposed(); },
        10000);
    // Runs even when the wait timed out, so a window that never showed is still painted and
    // synced.
    patchwell::WaitForWindowFrame(window);
    window.repaint(); // paints now, and hands the picture to the window system
    QGuiApplication::sync();
    return shown;
}

bool Tour::shot(const QString& name)
{
    // Let the latest frame reach the screen first.
    QGuiApplication::sync();
    wait(15);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        fail("no screen to photograph");
        return false;
    }
    // Window id 0 grabs the whole screen, not just one window.
    return save(name, screen->grabWindow(0).toImage());
}

bool Tour::save(const QString& name, const QImage& image)
{
    const QString file = out_.filePath(name + ".png");
    // A null image is rejected here so it is reported as a failure.
    if (image.isNull() || !image.save(file)) {
        fail("cannot save " + file);
        return false;
    }
    std::printf("tour: %s\n", qPrintable(file));
    return true;
}

void Tour::fail(const QString& what)
{
    std::fprintf(stderr, "tour: FAILED: %s\n", qPrintable(what));
    failed_ = true;
}
