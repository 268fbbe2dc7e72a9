#pragma once

#include "assistant/Request.h"

#include <QObject>

#include <deque>
#include <optional>
#include <vector>

namespace patchwell::assistant {

/// The character's requests in the order issued, carried out one after the
/// other. Adding returns at once; the next request starts from the event loop,
/// so callers never find their own request running inside the call that added it.
class RequestQueue : public QObject {
    Q_OBJECT
public:
    explicit RequestQueue(RequestPerformer& performer, QObject* parent = nullptr);

    /// Queues a request; returns its id.
    quint64 add(Request::Kind kind, const QString& text = {}, QPoint target = {});
    /// Ends the request with this id: the running one is ended, a waiting one
    /// dropped; one that is done or unknown is left alone. The queue goes on.
    void stop(quint64 id);
    /// Ends the running request and drops every waiting one.
    void stopAll();
    /// Ends the running request and drops the waiting ones up to the first
    /// Hide, which stays, with whatever follows it; a running Hide goes on.
    void skipToHide();
    /// The performer's report that request `id` is done. Stale ids are ignored.
    void finished(quint64 id);

    /// Whether requests wait behind the running one.
    bool hasWaiting() const { return !waiting_.empty(); }
    /// Whether a request of this kind is running or waiting.
    bool holds(Request::Kind kind) const;
    const std::optional<Request>& running() const { return running_; }
    /// The places of the MoveTo requests that wait, in order.
    std::vector<QPoint> waitingTargets() const;

signals:
    void started(const patchwell::assistant::Request& request);
    void ended(const patchwell::assistant::Request& request);
    /// Something was added, started, ended or dropped.
    void changed();

private:
    /// Ends the running request.
    void stopRunning();
    void scheduleNext();
    void startNext();

    RequestPerformer& performer_;
    std::deque<Request> waiting_;
    std::optional<Request> running_;
    bool scheduled_ = false;
    quint64 lastId_ = 0;
};

} // namespace patchwell::assistant
