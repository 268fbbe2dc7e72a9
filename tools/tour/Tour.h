#pragma once

#include <QDir>
#include <QString>

#include <functional>

class QImage;

/// The screenshot tour: a program that shows Patchwell's windows under a
/// virtual screen and saves a picture of each moment worth judging. Each
/// section of the tour is a function that takes the Tour and returns whether
/// all went as expected.
class Tour {
public:
    explicit Tour(const QString& outputFolder);

    /// Lets events run for `ms` milliseconds.
    void wait(int ms);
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
