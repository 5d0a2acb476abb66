/*
 * Times intervals by storing the start count and subtracting the present count on Stop, so the
 * sign of one number tells running from stopped. Reset, Start and the two static getters first
 * calibrate the overhead through one shared call_once flag; StopCount then takes it off each
 * interval.
 */
#include "offset/utPerfTimer.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace {
// Counts a second of the steady clock's counter (nanoseconds).
constexpr int64_t kCounterFrequency = 1000000000;

std::once_flag g_calibrated;
std::atomic<int64_t> g_frequency{0};
std::atomic<int64_t> g_overhead{0};
} // namespace

int64_t utPerfTimer::SteadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t utPerfTimer::GetFrequency() {
    std::call_once(g_calibrated, &utPerfTimer::Calibrate);
    return g_frequency.load();
}

int64_t utPerfTimer::GetOverhead() {
    std::call_once(g_calibrated, &utPerfTimer::Calibrate);
    return g_overhead.load();
}

void utPerfTimer::Calibrate() {
    g_frequency = kCounterFrequency > 0 ? kCounterFrequency : 1;
    // One start and stop at once: what the pair itself costs (the overhead is still 0 here).
    utPerfTimer probe;
    // The probe uses SteadyNow and StopCount directly, because Start would enter the same
    // call_once from inside it and deadlock.
    probe.m_count = SteadyNow();
    probe.StopCount(SteadyNow());
    g_overhead = probe.m_count;
}

utPerfTimer::utPerfTimer(const utPerfTimer& other) : m_counter(other.m_counter) {
    other.Lock();
    m_count = other.m_count;
    other.Unlock();
}

utPerfTimer& utPerfTimer::operator=(const utPerfTimer& other) {
    if (this == &other)
        return *this;
    // Each lock is released before the other is taken, so two timers assigned to each other on two
    // threads cannot deadlock.
    other.Lock();
    const int64_t count = other.m_count;
    other.Unlock();
    Lock();
    m_count = count;
    m_counter = other.m_counter;
    Unlock();
    return *this;
}

void utPerfTimer::Reset(bool start) {
    std::call_once(g_calibrated, &utPerfTimer::Calibrate);
    Lock();
    m_count = 0;
    Unlock();
    if (start)
        Start(true);
}

void utPerfTimer::Start(bool restart) {
    std::call_once(g_calibrated, &utPerfTimer::Calibrate);
    const int64_t now = Now();
    Lock();
    if (!restart && m_count < 0)
        m_count += now; // the start that many counts ago
    else
        m_count = now;
    Unlock();
}

void utPerfTimer::StopCount(int64_t now) {
    if (m_count <= 0)
        return;
    // Started at 1000 and stopped at 1500 with an overhead of -40, the count goes to -500 and then
    // -460: 460 counts elapsed.
    m_count -= now;
    const int64_t overhead = g_overhead.load();
    // Both are negative: an interval shorter than the overhead is none.
    m_count = -m_count < -overhead ? 0 : m_count - overhead;
}

void utPerfTimer::Stop() {
    // Read before locking, so a wait for the lock is not timed.
    const int64_t now = Now();
    Lock();
    StopCount(now);
    Unlock();
}

long double utPerfTimer::GetSeconds() const {
    utPerfTimer copy(*this);
    copy.Stop();
    const int64_t frequency = GetFrequency();
    return static_cast<long double>(-copy.m_count) / static_cast<long double>(frequency > 0 ? frequency : 1);
}
