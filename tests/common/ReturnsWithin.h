#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>

/// Runs `call` on a thread of its own and waits at most `limit` for it to return.
/// A call that hangs because it opened one of the named pipes `fifos` for reading
/// (which waits for a writer for ever) is then freed by opening that pipe for
/// writing, so that the test fails instead of hanging. True when the call
/// returned in time.
template <typename Call>
[[nodiscard]] bool ReturnsWithin(std::chrono::milliseconds limit, const QStringList& fifos, Call call)
{
    std::packaged_task<void()> task(std::move(call));
    std::future<void> finished = task.get_future();
    std::thread worker(std::move(task));
    const bool inTime = finished.wait_for(limit) == std::future_status::ready;
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        for (const QString& fifo : fifos) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
    worker.join();
    return inTime;
}
