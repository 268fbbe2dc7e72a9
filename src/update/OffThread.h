#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace patchwell {

/// How long a wait for work off the window's thread lasts before the window's
/// events run again: far below what anyone notices.
inline constexpr std::chrono::milliseconds kOffThreadSlice{4};

/// Runs `work` on a thread of its own (reading and hashing a large file) and
/// waits for its answer, calling `keepAlive` every kOffThreadSlice meanwhile so
/// that the window repaints and its buttons work. When `keepAlive` returns
/// false (the user cancelled, the window closes) the wait is given up: `work` is
/// told through its flag, which it must heed within moments, and nothing is
/// returned. `work` must touch nothing of the window.
template <typename T>
std::optional<T> RunOffThread(const std::function<T(const std::atomic<bool>& stop)>& work,
                              const std::function<bool()>& keepAlive)
{
    std::atomic<bool> stop{false};
    std::packaged_task<T()> task([&] { return work(stop); });
    std::future<T> answer = task.get_future();
    std::thread worker(std::move(task));
    bool givenUp = false;
    while (answer.wait_for(kOffThreadSlice) != std::future_status::ready) {
        if (keepAlive && !keepAlive()) {
            givenUp = true;
            stop = true;
            break;
        }
    }
    worker.join();
    if (givenUp)
        return std::nullopt;
    return answer.get();
}

} // namespace patchwell
