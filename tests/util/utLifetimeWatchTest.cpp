#include "util/utLifetimeWatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace utLifetimeWatchTest {

// Remembers the tokens it was told ended.
class RecordingWatcher final : public utLifetimeWatcher {
public:
    void LifetimeEnded(uint32_t token) override { ended.push_back(token); }
    std::vector<uint32_t> ended;
};

// A drawing holds one watch per object, and most are never watched: it must stay small.
TEST(utLifetimeWatch, TakesTwoWords) {
    EXPECT_LE(sizeof(utLifetimeWatch), 16u);
}

struct Step {
    int watcher;    // index into the row's three watchers
    uint32_t token; // 0: unwatch
};

struct WatchCase {
    const char* name;
    std::vector<Step> steps;
    // Per watcher: the token it holds at the end (0: none), and so the one it is told of.
    uint32_t expected[3];
};

// Several interpreters may lend one object at once, and each may stop watching in any order.
TEST(utLifetimeWatch, EveryWatcherHearsOnceWithItsOwnToken) {
    const WatchCase cases[] = {
        {"Unwatched", {}, {0, 0, 0}},
        {"One", {{0, 7}}, {7, 0, 0}},
        {"Two", {{0, 7}, {1, 8}}, {7, 8, 0}},
        {"Three", {{0, 7}, {1, 8}, {2, 9}}, {7, 8, 9}},
        {"FirstLeavesOfTwo", {{0, 7}, {1, 8}, {0, 0}}, {0, 8, 0}},
        {"SecondLeavesOfTwo", {{0, 7}, {1, 8}, {1, 0}}, {7, 0, 0}},
        {"MiddleLeavesOfThree", {{0, 7}, {1, 8}, {2, 9}, {1, 0}}, {7, 0, 9}},
        {"AllLeave", {{0, 7}, {1, 8}, {2, 9}, {2, 0}, {0, 0}, {1, 0}}, {0, 0, 0}},
        {"LeavesAndComesBack", {{0, 7}, {1, 8}, {0, 0}, {0, 5}}, {5, 8, 0}},
        {"OneNotWatchingLeaves", {{0, 7}, {1, 0}}, {7, 0, 0}},
        {"OneNotWatchingLeavesOfTwo", {{0, 7}, {1, 8}, {2, 0}}, {7, 8, 0}},
    };
    for (const WatchCase& row : cases) {
        SCOPED_TRACE(row.name);
        RecordingWatcher watchers[3];
        {
            auto watch = std::make_unique<utLifetimeWatch>();
            for (const Step& step : row.steps) {
                if (step.token)
                    watch->Watch(watchers[step.watcher], {step.token, step.token + 100});
                else
                    watch->Unwatch(watchers[step.watcher]);
            }
            for (int i = 0; i < 3; ++i) {
                const utLifetimeTicket ticket = watch->TicketOf(watchers[i]);
                EXPECT_EQ(ticket.token, row.expected[i]) << "watcher " << i;
                EXPECT_EQ(ticket.tag, row.expected[i] ? row.expected[i] + 100 : 0u) << "watcher " << i;
                EXPECT_TRUE(watchers[i].ended.empty()) << "watcher " << i;
            }
        }
        for (int i = 0; i < 3; ++i) {
            const std::vector<uint32_t> told =
                row.expected[i] ? std::vector<uint32_t>{row.expected[i]} : std::vector<uint32_t>{};
            EXPECT_EQ(watchers[i].ended, told) << "watcher " << i;
        }
    }
}

} // namespace utLifetimeWatchTest
