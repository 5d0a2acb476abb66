#include "app/AppThreadPoolWarmUp.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>
#include <mutex>
#include <set>

namespace AppThreadPoolWarmUpTest {

// Every thread the pool may run is made, whatever its size, and the warm-up ends on its own.
TEST(AppThreadPoolWarmUp, MakesEveryThreadOfThePool) {
    for (int size : {1, 2, 4, 8}) {
        SCOPED_TRACE(size);
        QThreadPool pool;
        pool.setMaxThreadCount(size);
        std::mutex mutex;
        std::set<QThread*> threads;
        AppThreadPoolWarmUp::Start(pool, [&](QThread* thread) {
            std::lock_guard lock(mutex);
            threads.insert(thread);
        });
        ASSERT_TRUE(pool.waitForDone(5000));
        EXPECT_EQ(int(threads.size()), size);
    }
}

// A pool whose threads are all held by other work runs the warm-up's tasks later, one by one:
// none waits for the others for long, and the pool's own work is not held up.
TEST(AppThreadPoolWarmUp, ABusyPoolFinishesWithoutWaitingForTheWholeMeeting) {
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    QSemaphore release;
    QSemaphore running;
    for (int i = 0; i < 2; ++i)
        pool.start([&] {
            running.release();
            release.acquire();
        });
    ASSERT_TRUE(running.tryAcquire(2, 5000));
    int tasks = 0;
    std::mutex mutex;
    AppThreadPoolWarmUp::Start(pool, [&](QThread*) {
        std::lock_guard lock(mutex);
        ++tasks;
    });
    pool.setMaxThreadCount(1); // only one thread left once the holders finish: the tasks meet one at a time
    release.release(2);
    ASSERT_TRUE(pool.waitForDone(5000));
    EXPECT_EQ(tasks, 2);
}

} // namespace AppThreadPoolWarmUpTest
