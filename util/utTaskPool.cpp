#include "util/utTaskPool.h"

#include "util/zdProgress.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

int utTaskPool::ThreadsFor(int requested) {
    if (requested > 0)
        return requested;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool utTaskPool::Run(size_t count, const Task& task, const Options& options) {
    std::atomic<bool> cancelled{false};
    const size_t threads = std::min(count, static_cast<size_t>(ThreadsFor(options.threads)));
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i)
            task(i, cancelled);
        return true;
    }

    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors(count);
    std::mutex mutex;
    std::condition_variable finished;
    size_t running = 0; // workers started and not yet done
    auto work = [&] {
        {
            const zdProgress::WorkerScope scope(cancelled);
            for (size_t i = next++; i < count && !cancelled.load(); i = next++) {
                try {
                    task(i, cancelled);
                } catch (...) {
                    errors[i] = std::current_exception();
                    cancelled = true;
                }
            }
        }
        const std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0)
            finished.notify_one();
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (size_t t = 0; t < threads; ++t) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started take every task.
            const std::lock_guard<std::mutex> lock(mutex);
            --running;
            break;
        }
    }
    if (pool.empty()) {
        for (size_t i = 0; i < count; ++i)
            task(i, cancelled);
        return true;
    }
    bool userCancelled = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds), [&] { return running == 0; })) {
            if (userCancelled || !options.keepWaiting)
                continue;
            lock.unlock();
            if (!options.keepWaiting()) {
                userCancelled = true;
                cancelled = true;
            }
            lock.lock();
        }
    }
    for (std::thread& t : pool)
        t.join();
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
    return !userCancelled;
}
