#include "util/utReleaseInParallel.h"

#include "util/utTaskPool.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace utReleaseInParallelTest {

namespace {
// Notes the thread each one is freed on.
struct Freed {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> count{0};
};
struct Tracker {
    explicit Tracker(Freed& f) : freed(f) {}
    ~Tracker() {
        ++freed.count;
        const std::lock_guard<std::mutex> lock(freed.mutex);
        freed.threads.insert(std::this_thread::get_id());
    }
    Freed& freed;
};
} // namespace

// Everything is freed and the vector left empty, with Cancel pressed or not (freeing has to
// finish); a long vector off the calling thread, wherever the pool has threads for it, a short
// one in place.
TEST(utReleaseInParallel, FreesEverythingWhateverCancelSays) {
    struct Case {
        const char* name;
        int items;
        bool cancelPressed;
    };
    const bool poolHasThreads = utTaskPool::ThreadsFor(0) > 1;
    for (const Case& c : {Case{"short, in place", 100, false}, Case{"long", 5000, false},
                          Case{"long, after Cancel", 5000, true}}) {
        SCOPED_TRACE(c.name);
        Freed freed;
        std::vector<std::unique_ptr<Tracker>> items;
        for (int i = 0; i < c.items; ++i)
            items.push_back(std::make_unique<Tracker>(freed));
        {
            std::atomic<bool> cancel{c.cancelPressed};
            const zdProgress::WorkerScope scope(cancel);
            utReleaseInParallel(items);
        }
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(freed.count.load(), c.items);
        const bool longVector = size_t(c.items) >= kReleaseInParallelMinItems;
        EXPECT_EQ(freed.threads.contains(std::this_thread::get_id()), !(longVector && poolHasThreads));
    }
}

} // namespace utReleaseInParallelTest
