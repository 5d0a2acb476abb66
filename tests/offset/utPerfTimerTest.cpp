/*
 * Checks a timer that adds up start-stop intervals, on its default counter and on one stepped by
 * hand, where the expected sums are exact. The frequency and the overhead are static values shared
 * by all timers.
 */
#include "offset/utPerfTimer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace utPerfTimerTest {

namespace {
// A counter the test steps by hand (nanoseconds).
int64_t g_now = 1000000000;
int64_t HandCounter() {
    return g_now;
}
} // namespace

TEST(utPerfTimer, ATimerNeverStartedStaysAtZero) {
    utPerfTimer t;
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.GetSeconds(), 0.0L);
    t.Reset(false);
    EXPECT_EQ(t.GetSeconds(), 0.0L);
}

TEST(utPerfTimer, StartThenStopAtOnceIsNeverNegative) {
    utPerfTimer t;
    t.Reset(true);
    t.Stop();
    // Taking the overhead off so short an interval must not push the reading below zero.
    EXPECT_GE(t.GetSeconds(), 0.0L);
    EXPECT_LE(utPerfTimer::GetOverhead(), 0);
    EXPECT_EQ(utPerfTimer::GetFrequency(), 1000000000);
}

TEST(utPerfTimer, StartWithoutRestartAddsTheIntervalsAndRestartForgetsThem) {
    // The overhead is reported as zero or negative nanoseconds; this turns it into positive
    // seconds, taken off once per interval.
    const long double overhead = -utPerfTimer::GetOverhead() / 1e9L;
    utPerfTimer t(&HandCounter);
    t.Reset(false);
    t.Start(false);
    g_now += 2000000000; // 2 s
    t.Stop();
    EXPECT_NEAR(double(t.GetSeconds()), 2.0 - double(overhead), 1e-9);
    g_now += 5000000000; // stopped: not counted
    t.Start(false);
    g_now += 1000000000;
    EXPECT_TRUE(t.IsRunning());
    // 2 s + 1 s = 3 s over two intervals, hence twice the overhead; reading must not stop the
    // timer.
    EXPECT_NEAR(double(t.GetSeconds()), 3.0 - 2 * double(overhead), 1e-9) << "read while running";
    EXPECT_TRUE(t.IsRunning());
    t.Stop();
    EXPECT_NEAR(double(t.GetSeconds()), 3.0 - 2 * double(overhead), 1e-9);
    // Restarting drops the 3 s gathered so far, so only the next 0.5 s counts.
    t.Start(true);
    g_now += 500000000;
    t.Stop();
    EXPECT_NEAR(double(t.GetSeconds()), 0.5 - double(overhead), 1e-9);
}

TEST(utPerfTimer, FirstUseFromSeveralThreadsAgreesOnTheCalibration) {
    std::vector<std::thread> threads;
    std::vector<int64_t> frequencies(4), overheads(4);
    for (size_t i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            utPerfTimer t;
            t.Reset(true);
            t.Stop();
            // Each thread writes only its own element, so no lock is needed; the values are
            // compared after the joins.
            frequencies[i] = utPerfTimer::GetFrequency();
            overheads[i] = utPerfTimer::GetOverhead();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(frequencies[i], frequencies[0]);
        EXPECT_EQ(overheads[i], overheads[0]);
    }
}

} // namespace utPerfTimerTest
