/*
 * Measures input lag by sending the window synthetic X clicks from a separate thread and timing
 * how long each takes to reach the GUI thread. The constructor opens the probe's own X connection
 * and installs an application-wide event filter. start() launches the sender thread, which numbers
 * each click through its timestamp. eventFilter pairs each arriving click with its send time and
 * records the delay. stop() joins the thread and then pumps events until the clicks still in
 * flight have landed.
 */
#include "InputDelayProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>

namespace {

/// X's first extra mouse button ("back"): no widget of the window acts on it.
constexpr xcb_button_t kProbeButton = 8;

} // namespace

InputDelayProbe::InputDelayProbe(QWidget& window, std::chrono::microseconds interval)
    : window_(window)
    , interval_(interval)
{
    // This connection is used only by the sender thread.
    connection_ = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    windowId_ = static_cast<unsigned int>(window_.winId());
    // Both slot arrays are sized once, up front, so the sender thread can write by index without
    // reallocating them.
    sentAt_.resize(kMaxClicks);
    seen_.resize(kMaxClicks);
    QCoreApplication::instance()->installEventFilter(this);
}

InputDelayProbe::~InputDelayProbe()
{
    stop();
    QCoreApplication::instance()->removeEventFilter(this);
    if (connection_ != nullptr)
        xcb_disconnect(connection_);
}

void InputDelayProbe::start()
{
    if (!usable() || running_)
        return;
    running_ = true;
    // Sleeping until an accumulated deadline keeps the pace steady. If one send runs late, the
    // sends after it skip their sleep until they catch up.
    sender_ = std::thread([this] {
        Clock::time_point next = Clock::now();
        while (running_ && sent_ < kMaxClicks) {
            send();
            next += interval_;
            std::this_thread::sleep_until(next);
        }
    });
}

void InputDelayProbe::stop()
{
    if (!running_)
        return;
    running_ = false;
    sender_.join();
    // Let the clicks on their way arrive.
    const QDeadlineTimer deadline(2000);
    // Waits at most 2000 ms, pumping events in slices of up to 10 ms. Clicks that never arrive
    // just leave fewer delays than sends.
    while (delays_.size() < sent_ && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void InputDelayProbe::send()
{
    const std::size_t index = sent_;
    // The click's number travels in its time stamp.
    auto event = [&](std::uint8_t type) {
        xcb_button_press_event_t click;
        std::memset(&click, 0, sizeof click);
        click.response_type = type;
        click.detail = kProbeButton;
        // The timestamp is the index plus one, so a timestamp of 0 never matches. For example, the
        // third click (index 2) carries timestamp 3 and is matched back to slot 2.
        click.time = static_cast<xcb_timestamp_t>(index + 1);
        click.event = windowId_;
        click.event_x = 2;
        click.event_y = 2;
        click.same_screen = 1;
        return click;
    };
    const xcb_button_press_event_t press = event(XCB_BUTTON_PRESS);
    const xcb_button_release_event_t release = event(XCB_BUTTON_RELEASE);
    // The send time is stored before the atomic `sent_` count is raised. Since the filter accepts
    // only numbers up to `sent_`, any slot it reads has already been written.
    sentAt_[index] = Clock::now();
    sent_ = index + 1;
    xcb_send_event(connection_, 0, windowId_, XCB_EVENT_MASK_BUTTON_PRESS, reinterpret_cast<const char*>(&press));
    xcb_send_event(connection_, 0, windowId_, XCB_EVENT_MASK_BUTTON_RELEASE, reinterpret_cast<const char*>(&release));
    xcb_flush(connection_);
}

bool InputDelayProbe::eventFilter(QObject* watched, QEvent* event)
{
    // Only the copy of the event delivered to the QWindow is counted, and `seen_` ignores any
    // repeat of a number that was already recorded.
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QWindow*>(watched) != nullptr) {
        const auto* click = static_cast<QMouseEvent*>(event);
        const std::size_t number = static_cast<std::size_t>(click->timestamp());
        if (click->button() == Qt::BackButton && number >= 1 && number <= sent_ && !seen_[number - 1]) {
            seen_[number - 1] = true;
            delays_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt_[number - 1]).count());
            // Returning true consumes the click, so the window never acts on it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
