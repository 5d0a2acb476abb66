#pragma once
// Presses the progress bar's Cancel button, on the GUI thread, the first time the work running in
// the background (utBackgroundWork) reports more than a given percentage: Cancel then lands in the
// middle of the work, not before it starts.  Afterwards it tells how long the work went on after
// the press.
#include "util/gui/utProgressWidget.h"
#include "util/utBackgroundWork.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <chrono>
#include <optional>

class CancelPastProgress {
public:
    // For work that reports no share (a converter's run): Cancel as soon as its bar shows.
    static constexpr int kOnceTheBarShows = -2;

    explicit CancelPastProgress(int percent) : m_percent(percent) {
        m_poll.setInterval(1);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { PressWhenPast(); });
        m_poll.start();
    }

    bool Pressed() const { return m_pressedAt.has_value(); }
    // The percentage the work had reported when Cancel was pressed, or -1.
    int PressedAtPercent() const { return m_pressedPercent; }
    // From the press to now (call it right after the calculation returns), in seconds.
    double SecondsSincePress() const {
        if (!m_pressedAt)
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - *m_pressedAt).count();
    }

private:
    static QToolButton* CancelButton() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* bar = top->findChild<utProgressWidget*>(); bar && bar->CancelButton())
                return bar->CancelButton();
        return nullptr;
    }

    void PressWhenPast() {
        const int percent = utBackgroundWork::ReportedPercent();
        if (m_pressedAt || percent <= m_percent)
            return;
        QToolButton* cancel = CancelButton();
        if (!cancel)
            return;
        m_pressedPercent = percent;
        m_pressedAt = std::chrono::steady_clock::now();
        m_poll.stop();
        cancel->click();
    }

    int m_percent;
    int m_pressedPercent = -1;
    std::optional<std::chrono::steady_clock::time_point> m_pressedAt;
    QTimer m_poll;
};
