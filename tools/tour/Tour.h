#pragma once

#include <QDir>
#include <QString>

#include <functional>

class QImage;
class QWidget;

/// The screenshot tour: a program that shows Patchwell's windows under a
/// virtual screen and saves a picture of each moment worth judging. Each
/// section of the tour is a function that takes the Tour and returns whether
/// all went as expected.
class Tour {
public:
    explicit Tour(const QString& outputFolder);

    /// Lets events run for `ms` milliseconds: for a moment into an animation.
    void wait(int ms);
    /// Lets events run until `window` is on the screen, framed by the window
    /// manager where one runs, and drawn as it is now; false when it did not
    /// come on the screen within 10 seconds.
    bool settle(QWidget& window);
    /// Lets events run until `done` holds or `timeoutMs` pass; returns whether it held.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    /// Saves the whole screen as `name`.png in the output folder.
    bool shot(const QString& name);
    /// Saves an image made by the section itself as `name`.png.
    bool save(const QString& name, const QImage& image);
    /// Notes a failure; the tour goes on but ends with a non-zero status.
    void fail(const QString& what);

    bool failed() const { return failed_; }
    QString folder() const { return out_.path(); }

private:
    QDir out_;
    bool failed_ = false;
};

struct TourSection {
    const char* name;
    std::function<void(Tour&)> run;
};
