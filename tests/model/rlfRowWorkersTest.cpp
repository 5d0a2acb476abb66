#include "model/rlfRowWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// Each task runs exactly once whatever the thread count, and on one thread in index order.
TEST(rlfRowWorkers, RunsEveryTaskOnceOnAnyNumberOfThreads) {
    const struct {
        const char* name;
        int count;
        int threads;
    } cases[] = {
        {"one thread", 100, 1}, {"four threads", 1000, 4}, {"more threads than tasks", 3, 8},
        {"no tasks", 0, 4},     {"one task", 1, 4},
    };
    for (const auto& [name, count, threads] : cases) {
        SCOPED_TRACE(name);
        std::vector<std::atomic<int>> runs(size_t(count > 0 ? count : 1));
        std::vector<int> order;
        std::mutex orderMutex;
        rlfRowWorkers::Run(count, threads, [&](int i) {
            ++runs[size_t(i)];
            const std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(i);
        });
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(runs[size_t(i)].load(), 1) << i;
        ASSERT_EQ(order.size(), size_t(count));
        if (threads == 1) {
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(order[size_t(i)], i);
            }
        }
    }
}

// The workers take tasks beside the calling thread, run after run (two tasks that each wait for
// the other finish only on two threads at once); a run asked for from inside a task runs on that
// task's thread instead of waiting for the busy workers.
TEST(rlfRowWorkers, RunsTasksAtOnceOnSeveralThreadsAndNestedRunsInPlace) {
    for (int run = 0; run < 20; ++run) {
        std::atomic<int> arrived{0};
        std::atomic<int> inner{0};
        std::atomic<bool> metTheOther{true};
        rlfRowWorkers::Run(2, 4, [&](int) {
            const std::thread::id outer = std::this_thread::get_id();
            rlfRowWorkers::Run(3, 4, [&](int) {
                EXPECT_EQ(std::this_thread::get_id(), outer);
                ++inner;
            });
            ++arrived;
            // Bounded, so that a serial run fails instead of hanging.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (arrived.load() < 2 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            if (arrived.load() < 2)
                metTheOther = false;
        });
        EXPECT_TRUE(metTheOther.load()) << run;
        EXPECT_EQ(inner.load(), 2 * 3);
    }
}
