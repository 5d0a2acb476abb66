#include "util/utTaskPool.h"

#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace utTaskPoolTest {

TEST(utTaskPool, RunsEveryTaskOnceWhateverTheThreadCount) {
    for (bool callerTakesTasks : {false, true})
        for (int threads : {1, 2, 8}) {
            std::vector<std::atomic<int>> runs(50);
            utTaskPool::Options options;
            options.threads = threads;
            options.callerTakesTasks = callerTakesTasks;
            EXPECT_TRUE(utTaskPool::Run(
                runs.size(), [&](size_t i, const std::atomic<bool>&) { ++runs[i]; }, options));
            for (const auto& r : runs)
                EXPECT_EQ(r.load(), 1) << threads << " threads, caller takes tasks " << callerTakesTasks;
        }
}

// A calling thread that takes tasks runs them under the cancel flag like a worker, polls its hook
// between them, and a false answer stops the run.
TEST(utTaskPool, ACallerTakingTasksStillPollsAndCancels) {
    constexpr size_t kTasks = 200; // of 2 ms each: far longer than one poll period on two threads
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> started{0}, onCaller{0}, polls{0};
    utTaskPool::Options options;
    options.threads = 2;
    options.callerTakesTasks = true;
    options.keepWaiting = [&] { return ++polls < 2; };
    const bool finished = utTaskPool::Run(
        kTasks,
        [&](size_t, const std::atomic<bool>&) {
            ++started;
            if (std::this_thread::get_id() == caller) {
                ++onCaller;
                EXPECT_TRUE(zdProgress::GetCallback() != nullptr);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        options);
    EXPECT_FALSE(finished);
    EXPECT_GE(polls.load(), 2);
    EXPECT_GT(onCaller.load(), 0);
    EXPECT_LT(started.load(), static_cast<int>(kTasks));
}

// A caller that takes tasks is one of the threads asked for: "all processors" never runs more
// threads than there are.  Each task waits for every other to start (or a moment longer, when
// there are fewer threads than tasks), so each thread takes at most one before the last.
TEST(utTaskPool, ACallerTakingTasksCountsAsOneOfTheThreads) {
    const int processors = utTaskPool::ThreadsFor(0);
    const size_t tasks = size_t(processors) + 1;
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<std::thread::id> threads;
    size_t started = 0;
    utTaskPool::Options options;
    options.callerTakesTasks = true;
    EXPECT_TRUE(utTaskPool::Run(
        tasks,
        [&](size_t, const std::atomic<bool>&) {
            std::unique_lock<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
            ++started;
            arrived.notify_all();
            arrived.wait_for(lock, std::chrono::milliseconds(100), [&] { return started == tasks; });
        },
        options));
    EXPECT_LE(threads.size(), size_t(processors));
}

// The calling thread, its own tasks done, returns only once the other threads' last tasks have
// ended, however long they take: a short one it catches spinning, a long one it sleeps for.
TEST(utTaskPool, ACallerTakingTasksReturnsOnlyOnceTheOthersLastTasksEnd) {
    for (int lastTaskMs : {0, 1, 30}) {
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> otherStarted{false}, otherEnded{false};
        utTaskPool::Options options;
        options.threads = 2;
        options.callerTakesTasks = true;
        EXPECT_TRUE(utTaskPool::Run(
            2,
            [&](size_t, const std::atomic<bool>&) {
                if (std::this_thread::get_id() == caller) {
                    // Leaves the other task to the worker: ends once that one has begun.
                    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (!otherStarted && std::chrono::steady_clock::now() < giveUp)
                        std::this_thread::yield();
                    return;
                }
                otherStarted = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(lastTaskMs));
                otherEnded = true;
            },
            options));
        EXPECT_TRUE(otherStarted) << lastTaskMs << " ms";
        EXPECT_TRUE(otherEnded) << lastTaskMs << " ms";
    }
}

#ifdef __linux__
// "All cores" means the processors the process may run on (taskset, a container's cpuset), not
// every processor of the machine: more threads than those only take turns.
TEST(utTaskPool, AllCoresFollowTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(utTaskPool::ThreadsFor(0), CPU_COUNT(&saved));
    EXPECT_EQ(utTaskPool::ThreadsFor(3), 3) << "an explicit count stands";
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const int allowedOne = utTaskPool::ThreadsFor(0);
    const int negative = utTaskPool::ThreadsFor(-1);
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(allowedOne, 1);
    EXPECT_EQ(negative, 1);
}
#endif

TEST(utTaskPool, NoTasksIsDone) {
    EXPECT_TRUE(utTaskPool::Run(0, [](size_t, const std::atomic<bool>&) { FAIL(); }, {}));
}

TEST(utTaskPool, ATaskExceptionReachesTheCaller) {
    for (bool callerTakesTasks : {false, true}) {
        utTaskPool::Options options;
        options.threads = 4;
        options.callerTakesTasks = callerTakesTasks;
        EXPECT_THROW(utTaskPool::Run(
                         20,
                         [](size_t i, const std::atomic<bool>&) {
                             if (i == 7)
                                 throw std::runtime_error("task 7");
                         },
                         options),
                     std::runtime_error)
            << "caller takes tasks " << callerTakesTasks;
    }
}

// The waiting thread's hook cancels: running tasks see the flag, and so does the progress report
// the kernels make on the worker threads.
TEST(utTaskPool, CancelFromTheWaitingThreadReachesTheWorkers) {
    std::atomic<int> sawCancel{0}, started{0};
    utTaskPool::Options options;
    options.threads = 2;
    options.keepWaiting = [&] { return started.load() < 2; };
    const bool finished = utTaskPool::Run(
        100,
        [&](size_t, const std::atomic<bool>& cancelled) {
            ++started;
            while (zdProgress::ReportUnitOfWork())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(cancelled.load());
            EXPECT_TRUE(zdProgress::GetCallback() != nullptr);
            ++sawCancel;
        },
        options);
    EXPECT_FALSE(finished);
    EXPECT_EQ(sawCancel.load(), started.load());
    EXPECT_LT(started.load(), 100);
}

// Every run's tasks land on threads that earlier runs already started: short tasks pay no thread
// start-up per run.
std::atomic<int> threadsSeen{0};
struct SeenThread {
    SeenThread() { ++threadsSeen; }
};
thread_local SeenThread seenThread; // built once per thread, on its first use there

// Inside a background run (a worker scope) a run without a hook of its own reports the share of
// its tasks taken, and the run's Cancel, set half way, stops it: for both ways of waiting.
TEST(utTaskPool, WithoutAHookTheBackgroundRunsCancelStopsIt) {
    constexpr size_t kTasks = 400; // of 2 ms each on two threads: many poll periods
    for (bool callerTakesTasks : {false, true}) {
        std::atomic<bool> cancel{false};
        std::atomic<int> percent{-1};
        std::atomic<size_t> ran{0};
        bool finished = true;
        std::thread background([&] {
            const zdProgress::WorkerScope scope(cancel, &percent);
            utTaskPool::Options options;
            options.threads = 2;
            options.callerTakesTasks = callerTakesTasks;
            finished = utTaskPool::Run(
                kTasks,
                [&](size_t, const std::atomic<bool>&) {
                    if (++ran == kTasks / 2)
                        cancel = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                },
                options);
        });
        background.join();
        EXPECT_FALSE(finished) << "caller takes tasks " << callerTakesTasks;
        EXPECT_LT(ran.load(), kTasks) << "caller takes tasks " << callerTakesTasks;
        EXPECT_GT(percent.load(), 20) << "caller takes tasks " << callerTakesTasks;
        EXPECT_LT(percent.load(), 100) << "caller takes tasks " << callerTakesTasks;
    }
}

// The pool grows to the most workers any run asks for; no test here asks for more than this.
constexpr int kMostWorkersAnyTestAsks = 32;

TEST(utTaskPool, LaterRunsReuseTheWorkerThreads) {
    // As many as the pool can hold after any other test, so every worker takes a task in each run
    // whichever tests ran before.
    constexpr int kThreads = kMostWorkersAnyTestAsks;
    auto runOnEveryThread = [&] {
        // Each task waits for the others, so each of the threads takes exactly one.
        std::latch all(kThreads);
        utTaskPool::Options options;
        options.threads = kThreads;
        EXPECT_TRUE(utTaskPool::Run(
            kThreads,
            [&](size_t, const std::atomic<bool>&) {
                (void)&seenThread;
                all.arrive_and_wait();
            },
            options));
    };
    runOnEveryThread();
    const int afterFirst = threadsSeen.load();
    EXPECT_GE(afterFirst, kThreads);
    for (int k = 0; k < 3; ++k)
        runOnEveryThread();
    EXPECT_EQ(threadsSeen.load(), afterFirst);
}

// A caller that takes tasks and finds none left waits only for the workers running one: while
// another run holds every worker, the queued share no worker has picked up is taken back instead
// of keeping the caller until a worker is free (as when other processes hold the cores).
TEST(utTaskPool, ACallerThatTookEveryTaskWaitsForNoIdleShare) {
    constexpr int kHeld = kMostWorkersAnyTestAsks; // the pool then holds no free worker
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool release = false;
    std::thread holder([&] {
        utTaskPool::Options options;
        options.threads = kHeld;
        utTaskPool::Run(
            kHeld,
            [&](size_t, const std::atomic<bool>&) {
                std::unique_lock<std::mutex> lock(mutex);
                ++holding;
                changed.notify_all();
                changed.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
            },
            options);
    });
    const auto releaseHolder = [&] {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            release = true;
        }
        changed.notify_all();
        holder.join();
    };
    bool allHeld = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        allHeld = changed.wait_for(lock, std::chrono::seconds(10), [&] { return holding == kHeld; });
    }
    if (!allHeld) {
        // Leaving with the holder still running would end the whole test program.
        releaseHolder();
        FAIL() << "the pool did not give the holder " << kHeld << " workers";
    }
    std::vector<std::atomic<int>> runs(20);
    utTaskPool::Options options;
    options.threads = 4;
    options.callerTakesTasks = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(utTaskPool::Run(
        runs.size(), [&](size_t i, const std::atomic<bool>&) { ++runs[i]; }, options));
    const auto waited = std::chrono::steady_clock::now() - start;
    releaseHolder();
    EXPECT_LT(waited, std::chrono::seconds(5)) << "waited for the held workers";
    for (const auto& r : runs)
        EXPECT_EQ(r.load(), 1);
}

// A run started inside a task finishes, runs each of its tasks once, and leaves the outer run whole.
TEST(utTaskPool, RunsInsideATaskComplete) {
    constexpr size_t kOuter = 8, kInner = 16;
    std::vector<std::atomic<int>> runs(kOuter * kInner);
    utTaskPool::Options options;
    options.threads = 4;
    EXPECT_TRUE(utTaskPool::Run(
        kOuter,
        [&](size_t i, const std::atomic<bool>&) {
            EXPECT_TRUE(utTaskPool::Run(
                kInner, [&](size_t j, const std::atomic<bool>&) { ++runs[i * kInner + j]; }, options));
        },
        options));
    for (const auto& r : runs)
        EXPECT_EQ(r.load(), 1);
}

} // namespace utTaskPoolTest

// A run whose calling thread takes long tasks: polled from within them through KeepGoing, the
// caller's hook stops the run, the caller's own task as well, whether it answers Cancel itself or
// from the background run the work was started in (the hook then answers from that run's scope,
// not from the scope of the task it is polled within).
TEST(utTaskPool, KeepGoingStopsTheCallersOwnLongTask) {
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* name;
        bool backgroundRun; // else the hook answers a flag of its own
    };
    for (const Case& c : {Case{"the caller's hook", false}, Case{"a background run's Cancel", true}}) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> cancel{false};
        std::atomic<int> stopped{0}, timedOut{0};
        bool finished = true;
        auto longTask = [&](size_t, const std::atomic<bool>& cancelled) {
            const auto start = Clock::now();
            while (utTaskPool::KeepGoing(cancelled)) {
                if (Clock::now() - start > std::chrono::seconds(5)) {
                    ++timedOut;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ++stopped;
        };
        std::thread run([&] {
            utTaskPool::Options options;
            options.threads = 2;
            options.callerTakesTasks = true;
            if (c.backgroundRun) {
                const zdProgress::WorkerScope scope(cancel);
                options.keepWaiting = [] { return !zdProgress::CancelPressed(); };
                finished = utTaskPool::Run(2, longTask, options);
            } else {
                options.keepWaiting = [&] { return !cancel.load(); };
                finished = utTaskPool::Run(2, longTask, options);
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel = true;
        run.join();
        EXPECT_FALSE(finished);
        EXPECT_EQ(stopped.load(), 2);
        EXPECT_EQ(timedOut.load(), 0);
    }
}
