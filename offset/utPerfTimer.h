#pragma once
// Stopwatch over the steady clock's nanosecond counter.  One signed count: 0 after a reset; while
// running the counter value at which the timing started (positive); when stopped minus the
// elapsed counts (0 or negative).  A value on the stack, not locked: Lock and Unlock are the
// points where a derived timer shared between threads takes its own lock; here they do nothing.
//
// The counter frequency and the cost of a start and stop pair (the overhead, taken off every
// interval so that back-to-back Start and Stop read 0, never a negative time) are measured once
// for the program, on the first Reset; std::call_once makes that safe when the first timers are
// reset on several threads at once.
#include <cstdint>

class utPerfTimer {
public:
    using Counter = int64_t (*)();

    utPerfTimer() = default;
    // Over another counter (nanoseconds; tests step one by hand).
    explicit utPerfTimer(Counter counter) : m_counter(counter) {}
    utPerfTimer(const utPerfTimer& other);
    utPerfTimer& operator=(const utPerfTimer& other);
    virtual ~utPerfTimer() = default;

    // Zeroes the timer (calibrating the program's timers on first use) and optionally starts it.
    void Reset(bool start);
    // Without `restart` a stopped timer continues from its elapsed time; otherwise (and for a
    // running or reset timer) the timing starts now.
    void Start(bool restart);
    // Stops a running timer, less the overhead; a timer not running is left as it is.
    void Stop();
    bool IsRunning() const { return m_count > 0; }
    // Elapsed seconds, also while running (the timer keeps running).
    long double GetSeconds() const;

    // The program's counter frequency (counts a second) and start/stop overhead (0 or negative).
    static int64_t GetFrequency();
    static int64_t GetOverhead();

protected:
    virtual void Lock() const {}
    virtual void Unlock() const {}

private:
    static int64_t SteadyNow();
    static void Calibrate();
    int64_t Now() const { return m_counter(); }
    void StopCount(int64_t now);

    int64_t m_count = 0;
    Counter m_counter = &SteadyNow;
};
