#pragma once
// The progress bar of long operations: a ranged or bouncing bar with an optional Cancel
// button, shown in the main window's status bar when the GUI provides a window for it.  Each
// report dispatches the program's pending events, which keeps it responsive and lets the
// click on Cancel arrive while the operation runs on the GUI thread.
#include "util/utProgressBar.h"
#include "util/utProgressState.h"
#include "util/utProgressView.h"

#include <cstdint>
#include <functional>
#include <memory>

class CSkinProgress : public utProgressBar {
public:
    using Clock = std::function<int64_t()>; // milliseconds of a steady clock

    // Ranged bar over 0..upper; text mode 1 shows the percentage after the message.
    explicit CSkinProgress(const QString& text, int upper = 100, int textMode = 1, bool cancelButton = false);
    // Bouncing bar: the filled part grows and shrinks back and forth across the bar in about
    // `periodMs` (one movement unit is periodMs / 100, at least 10 ms).
    CSkinProgress(const QString& text, bool cancelButton, bool bounce, int periodMs);
    ~CSkinProgress() override;

    bool SetPercent(int percent) override;
    bool Step() override;
    bool IsCancelled() override;
    bool SetText(const QString& text, bool redraw = true) override;

    // With `rescale` the filled part keeps its proportions in the new range.
    void SetRange(int lower, int upper, int step, bool rescale, bool redraw);
    // Both clamp into the range; the end stays at or after the start.  They answer the old value.
    int SetPos(int pos, bool redraw);
    int SetStart(int pos, bool redraw);
    // Ranged: the end advances by the step; bouncing: one movement when it is due.  Answers the
    // previous end.
    int StepIt(bool redraw);
    // Dispatches every pending event, then notices a press on Cancel.
    void PumpMessages();

    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }
    int GetStart() const { return m_start; }
    int GetPos() const { return m_end; }
    int GetPercent() const;
    bool IsBouncing() const { return m_bounce; }
    bool HasWindow() const { return bool(m_view); }
    QString GetPaneText() const;
    double GetElapsedSeconds() const;
    // Estimated from the percentage so far; -1 when it cannot be (nothing done yet, bouncing).
    double GetRemainingSeconds() const;
    utProgressState GetState() const;

    // The clock the bar times itself with (null: the steady clock).
    static void SetClock(Clock clock);

    static constexpr int kMaxBounceUnits = 20;
    static constexpr int kMinBounceUnitMs = 10;

private:
    void Refresh(bool redraw);
    static int64_t Now();

    QString m_text;
    int m_textMode = 1;
    int m_lower = 0, m_upper = 100, m_step = 1;
    int m_start = 0, m_end = 0;
    bool m_cancelButton = false;
    bool m_cancelled = false;
    bool m_bounce = false;
    int m_bounceUnitMs = kMinBounceUnitMs;
    int64_t m_lastMove = 0, m_nextMove = 0;
    int m_bouncePos = 0;
    int m_bounceDirection = 1;
    int64_t m_startTime = 0;
    std::unique_ptr<utProgressView> m_view;
};
