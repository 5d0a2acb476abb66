#include "offset/utPerfTimer.h"

#include <algorithm>
#include <chrono>

int64_t utPerfTimer::Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void utPerfTimer::Reset(bool start) {
    m_count = 0;
    m_running = false;
    if (start)
        Start();
}

void utPerfTimer::Start() {
    if (m_running)
        return;
    m_count -= Now();
    m_running = true;
}

void utPerfTimer::Stop() {
    if (!m_running)
        return;
    m_count = std::max<int64_t>(0, m_count + Now());
    m_running = false;
}

double utPerfTimer::GetSeconds() const {
    utPerfTimer copy = *this;
    copy.Stop();
    return static_cast<double>(copy.m_count) * 1e-9;
}
