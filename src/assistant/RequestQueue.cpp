/*
 * Runs requests in the order they were added, one at a time. add appends to a deque and schedules
 * startNext from the event loop. startNext moves the front request into running_ and hands it to
 * the performer. The performer's finished call clears running_, emits ended and schedules the next
 * request. Stopping interrupts the performer and then reports the request finished itself.
 */
#include "assistant/RequestQueue.h"

#include <QTimer>

#include <algorithm>

namespace patchwell::assistant {

RequestQueue::RequestQueue(RequestPerformer& performer, QObject* parent)
    : QObject(parent)
    , performer_(performer)
{}

quint64 RequestQueue::add(Request::Kind kind, const QString& text, QPoint target)
{
    // Ids start at 1 and rise with each add, so 0 never names a request.
    waiting_.push_back(Request{++lastId_, kind, text, target});
    scheduleNext();
    emit changed();
    return lastId_;
}

void RequestQueue::stop(quint64 id)
{
    if (running_ && running_->id == id) {
        stopRunning();
        return;
    }
    const auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [id](const Request& r) { return r.id == id; });
    if (waiting == waiting_.end())
        return;
    waiting_.erase(waiting);
    emit changed();
}

void RequestQueue::stopRunning()
{
    if (!running_)
        return;
    const quint64 id = running_->id;
    performer_.interrupt();
    // finished clears running_, emits ended and lets the next waiting request start from the event
    // loop.
    finished(id);
}

void RequestQueue::stopAll()
{
    const bool dropped = !waiting_.empty();
    waiting_.clear();
    stopRunning();
    if (dropped)
        emit changed();
}

void RequestQueue::finished(quint64 id)
{
    if (!running_ || running_->id != id)
        return;
    const Request done = *running_;
    running_.reset();
    emit ended(done);
    scheduleNext();
    emit changed();
}

void RequestQueue::skipToHide()
{
    if (running_ && running_->kind == Request::Kind::Hide)
        return;
    const auto hide =
        std::find_if(waiting_.begin(), waiting_.end(), [](const Request& r) { return r.kind == Request::Kind::Hide; });
    // With no waiting Hide, find_if gives end and every waiting request is dropped; with a Hide at
    // the front nothing is dropped.
    const bool dropped = hide != waiting_.begin();
    waiting_.erase(waiting_.begin(), hide);
    stopRunning();
    if (dropped)
        emit changed();
}

bool RequestQueue::holds(Request::Kind kind) const
{
    return (running_ && running_->kind == kind)
           || std::any_of(waiting_.begin(), waiting_.end(), [kind](const Request& r) { return r.kind == kind; });
}

std::vector<QPoint> RequestQueue::waitingTargets() const
{
    std::vector<QPoint> targets;
    for (const Request& r : waiting_)
        if (r.kind == Request::Kind::MoveTo)
            targets.push_back(r.target);
    return targets;
}

void RequestQueue::scheduleNext()
{
    // scheduled_ stops several adds in one event-loop turn from queueing more than one startNext.
    if (scheduled_ || running_ || waiting_.empty())
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, &RequestQueue::startNext);
}

void RequestQueue::startNext()
{
    scheduled_ = false;
    if (running_ || waiting_.empty())
        return;
    running_ = waiting_.front();
    waiting_.pop_front();
    const Request request = *running_;
    emit started(request);
    emit changed();
    if (running_ && running_->id == request.id) // a listener may have stopped it already
        performer_.perform(request);
}

} // namespace patchwell::assistant
