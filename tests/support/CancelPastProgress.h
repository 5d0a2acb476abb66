#pragma once
// Presses the progress bar's Cancel button, on the GUI thread, the first time the work running in
// the background (utBackgroundWork) reports more than a given percentage: Cancel then lands in the
// middle of the work, not before it starts.  Afterwards it tells how long the work went on after
// the press.
#include "util/gui/utProgressWidget.h"
#include "util/utBackgroundWork.h"
#include "util/zdProgress.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstring>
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

    static QToolButton* CancelButton() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* bar = top->findChild<utProgressWidget*>(); bar && bar->CancelButton())
                return bar->CancelButton();
        return nullptr;
    }

private:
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

// Presses Cancel, on the GUI thread, as the work running in the background opens the stage of
// that name (zdProgress::Stage): Cancel then lands in a late stage that a percentage would not
// reach surely.  The work waits for the press before it goes on.
class CancelInStage {
public:
    explicit CancelInStage(const char* stage) {
        s_stage = stage;
        s_pressedAt.reset();
        zdProgress::SetStageHook(&OnStage);
    }
    ~CancelInStage() { zdProgress::SetStageHook(nullptr); }
    CancelInStage(const CancelInStage&) = delete;
    CancelInStage& operator=(const CancelInStage&) = delete;

    bool Pressed() const { return s_pressedAt.has_value(); }
    double SecondsSincePress() const {
        if (!s_pressedAt)
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - *s_pressedAt).count();
    }

private:
    static void OnStage(const char* name) {
        if (s_pressedAt || !utBackgroundWork::OnWorker() || std::strcmp(name, s_stage) != 0)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [] {
                if (QToolButton* cancel = CancelPastProgress::CancelButton()) {
                    s_pressedAt = std::chrono::steady_clock::now();
                    cancel->click();
                }
            },
            Qt::BlockingQueuedConnection);
    }

    static inline const char* s_stage = "";
    static inline std::optional<std::chrono::steady_clock::time_point> s_pressedAt;
};
