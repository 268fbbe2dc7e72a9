#pragma once

#include <QDateTime>

#include <functional>

/// The present date and time, from one place: everything the program dates (the
/// last check, the "Never" record, the greeting by the time of day) asks here,
/// so that a test can set the clock and assert exactly what is written.
namespace patchwell::clock {

/// The local date and time now.
QDateTime Now();

/// Makes Now() answer with `source` until the returned object is destroyed,
/// when the system clock is back. For tests.
class Override {
public:
    explicit Override(std::function<QDateTime()> source);
    /// A clock that stands still at `fixed`.
    explicit Override(const QDateTime& fixed);
    ~Override();

    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    std::function<QDateTime()> previous_;
};

} // namespace patchwell::clock
