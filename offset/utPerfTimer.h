#pragma once
// Stopwatch over the steady clock.  One signed count of nanoseconds: the negated start count while it
// runs, the elapsed count when stopped.
#include <cstdint>

class utPerfTimer {
public:
    utPerfTimer() = default;

    // Zeroes the timer and optionally starts it.
    void Reset(bool start);
    // Starts the timer, or continues it from the elapsed count.
    void Start();
    void Stop();
    bool IsRunning() const { return m_running; }
    // Elapsed seconds, also while running.
    double GetSeconds() const;

private:
    static int64_t Now();

    int64_t m_count = 0;
    bool m_running = false;
};
