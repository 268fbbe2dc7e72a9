#pragma once

#include <QObject>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

/// Measures how long the window takes to answer input while it is busy: a
/// thread of its own sends the window synthetic mouse clicks through the X
/// server (with an extra button that no widget acts on), and the window's
/// handling of each is timed from the moment it was sent. Needs the xcb
/// platform.
class InputDelayProbe : public QObject {
public:
    /// Clicks every `interval` into `window` (a shown top-level window) while
    /// it runs.
    explicit InputDelayProbe(QWidget& window, std::chrono::microseconds interval = std::chrono::milliseconds(1));
    ~InputDelayProbe() override;

    InputDelayProbe(const InputDelayProbe&) = delete;
    InputDelayProbe& operator=(const InputDelayProbe&) = delete;

    /// Whether clicks can be sent (an X display is there).
    bool usable() const { return connection_ != nullptr; }

    void start();
    /// Stops sending and lets the clicks already sent arrive.
    void stop();

    /// Delays in milliseconds of the clicks that arrived.
    const std::vector<double>& delays() const { return delays_; }
    /// Clicks sent so far.
    std::size_t sent() const { return sent_.load(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxClicks = 1 << 16;

    void send();

    QWidget& window_;
    std::chrono::microseconds interval_;
    struct xcb_connection_t* connection_ = nullptr;
    unsigned int windowId_ = 0;
    std::vector<Clock::time_point> sentAt_;
    std::atomic<std::size_t> sent_{0};
    std::atomic<bool> running_{false};
    std::thread sender_;
    std::vector<double> delays_;
    std::vector<bool> seen_;
};
