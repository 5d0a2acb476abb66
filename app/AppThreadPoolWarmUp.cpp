/*
 * Gets a pool to create its threads early by starting as many tasks as it may have threads and
 * holding each until all have arrived or its wait runs out, so that a held thread cannot take a
 * second task.
 */
#include "app/AppThreadPoolWarmUp.h"

#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
// A pool busy with other work runs the tasks one after another; none waits longer than this.
constexpr std::chrono::milliseconds kMeetingWait(200);

struct Meeting {
    std::mutex mutex;
    std::condition_variable allThere;
    int expected = 0;
    int arrived = 0;
};
} // namespace

void AppThreadPoolWarmUp::Start(QThreadPool& pool, const std::function<void(QThread*)>& started) {
    const int threads = pool.maxThreadCount();
    if (threads <= 0)
        return;
    // Shared ownership, as Start returns without waiting and the tasks may outlive the call.
    auto meeting = std::make_shared<Meeting>();
    meeting->expected = threads;
    for (int i = 0; i < threads; ++i)
        pool.start([meeting, started] {
            // Called before the lock is taken, so `started` can run on several threads at once.
            if (started)
                started(QThread::currentThread());
            std::unique_lock lock(meeting->mutex);
            if (++meeting->arrived == meeting->expected)
                meeting->allThere.notify_all();
            else
                meeting->allThere.wait_for(lock, kMeetingWait,
                                           [&] { return meeting->arrived >= meeting->expected; });
        });
}
