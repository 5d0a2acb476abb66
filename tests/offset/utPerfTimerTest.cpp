#include "offset/utPerfTimer.h"

#include <gtest/gtest.h>

namespace utPerfTimerTest {

TEST(utPerfTimer, ResetTimerIsStoppedAtZero) {
    utPerfTimer t;
    t.Reset(false);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.GetSeconds(), 0.0);
}

TEST(utPerfTimer, ReadingWhileRunningLeavesItRunningAndTimeOnlyGrows) {
    utPerfTimer t;
    t.Reset(true);
    EXPECT_TRUE(t.IsRunning());
    const double first = t.GetSeconds();
    EXPECT_GE(first, 0.0);
    EXPECT_TRUE(t.IsRunning());
    t.Stop();
    const double stopped = t.GetSeconds();
    EXPECT_GE(stopped, first);
    EXPECT_EQ(t.GetSeconds(), stopped); // a stopped timer holds still
    t.Start();                          // continues from the elapsed count
    t.Stop();
    EXPECT_GE(t.GetSeconds(), stopped);
    t.Reset(false);
    EXPECT_EQ(t.GetSeconds(), 0.0);
}

} // namespace utPerfTimerTest
