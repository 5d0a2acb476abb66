#pragma once
// A progress bar that presses Cancel the first time the work reports more than a given
// percentage, for calculations called directly (no window, no background run): Cancel then lands
// in the middle of the work, not before it starts.  It notes how far the work went on reporting
// after the press and, through SecondsSincePress, how long it ran on.
#include "util/utProgressBar.h"

#include <algorithm>
#include <chrono>
#include <optional>

class CancelPastPercent : public utProgressBar {
public:
    explicit CancelPastPercent(int percent) : m_percent(percent) {}

    bool SetPercent(int percent) override {
        if (m_pressedAt) {
            m_highestAfterPress = std::max(m_highestAfterPress, percent);
            return false;
        }
        if (percent > m_percent) {
            m_pressedPercent = percent;
            m_highestAfterPress = percent;
            m_pressedAt = std::chrono::steady_clock::now();
            return false;
        }
        return true;
    }
    bool Step() override { return !m_pressedAt; }
    bool IsCancelled() override { return m_pressedAt.has_value(); }
    bool SetText(const QString&, bool) override { return true; }

    bool Pressed() const { return m_pressedAt.has_value(); }
    // The percentage reported when Cancel was pressed, or -1.
    int PressedAtPercent() const { return m_pressedPercent; }
    // The highest percentage reported from the press on (the press's own included), or -1.
    int HighestAfterPress() const { return m_highestAfterPress; }
    // From the press to now (call it right after the work returns), in seconds; -1 without a press.
    double SecondsSincePress() const {
        if (!m_pressedAt)
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - *m_pressedAt).count();
    }

private:
    int m_percent;
    int m_pressedPercent = -1;
    int m_highestAfterPress = -1;
    std::optional<std::chrono::steady_clock::time_point> m_pressedAt;
};
