#pragma once
// Frees what a vector owns on the task pool's threads and leaves it empty.  Thousands of diagrams
// or toolpaths take a noticeable while to free on one thread, and after Cancel that while is the
// user's wait; so the freeing runs on every thread and does not stop for Cancel (it has to finish:
// what it frees is gone either way).  Small vectors are freed in place, where waking the threads
// would cost more than it saves.
#include "util/utTaskPool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

// Vectors shorter than this are freed on the calling thread.
constexpr size_t kReleaseInParallelMinItems = 256;

template <class T> void utReleaseInParallel(std::vector<T>& items) {
    if (items.size() >= kReleaseInParallelMinItems) {
        constexpr size_t kItemsPerTask = 64;
        const size_t tasks = (items.size() + kItemsPerTask - 1) / kItemsPerTask;
        utTaskPool::Options options;
        options.keepWaiting = [] { return true; };
        utTaskPool::Run(
            tasks,
            [&items](size_t task, const std::atomic<bool>&) {
                const size_t end = std::min(items.size(), (task + 1) * kItemsPerTask);
                for (size_t i = task * kItemsPerTask; i < end; ++i) {
                    const T freed(std::move(items[i])); // left behind empty, freed here
                }
            },
            options);
    }
    items.clear();
}

// Frees the vector as utReleaseInParallel does when the scope is left, by any path.
template <class T> class utReleaseInParallelOnExit {
public:
    explicit utReleaseInParallelOnExit(std::vector<T>& items) : m_items(items) {}
    ~utReleaseInParallelOnExit() { utReleaseInParallel(m_items); }
    utReleaseInParallelOnExit(const utReleaseInParallelOnExit&) = delete;
    utReleaseInParallelOnExit& operator=(const utReleaseInParallelOnExit&) = delete;

private:
    std::vector<T>& m_items;
};
