/*
 * Tracks a position within a range, or a marker bouncing to and fro over time, and shows it in a
 * progress view. Methods that change the state end in Refresh, which hands the view a complete
 * snapshot from GetState. Cancelling is polled: SetPercent and Step dispatch pending events and
 * return false once the user has cancelled, so the working loop has to test their result and stop
 * itself.
 */
#include "util/CSkinProgress.h"

#include "util/utProgressLayout.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>

namespace {
// One clock is shared by all progress objects; while it is empty, Now uses the steady clock.
CSkinProgress::Clock& ClockFunction() {
    static CSkinProgress::Clock clock;
    return clock;
}

constexpr int kMaxPercent = 100;
constexpr int kBounceRange = 100;
} // namespace

// Best set before a progress object is constructed, since its start time stays on the earlier
// clock and elapsed times would mix the two.
void CSkinProgress::SetClock(Clock clock) {
    ClockFunction() = std::move(clock);
}

int64_t CSkinProgress::Now() {
    if (ClockFunction())
        return ClockFunction()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

CSkinProgress::CSkinProgress(const QString& text, int upper, int textMode, bool cancelButton)
    : m_text(text), m_textMode(textMode), m_upper(upper), m_cancelButton(cancelButton), m_startTime(Now()),
      m_view(utCreateProgressView(cancelButton)) {
    Refresh(true);
}

// The period is split into 100 units: 5000 ms gives 50 ms a unit, unless kMinBounceUnitMs is
// larger. A period under 100 ms divides to zero, so the minimum applies.
CSkinProgress::CSkinProgress(const QString& text, bool cancelButton, bool bounce, int periodMs)
    : m_text(text), m_textMode(0), m_upper(kBounceRange), m_cancelButton(cancelButton), m_bounce(bounce),
      m_bounceUnitMs(std::max(periodMs / kBounceRange, kMinBounceUnitMs)), m_startTime(Now()),
      m_view(utCreateProgressView(cancelButton)) {
    // With the next move due at once, the first StepIt moves the marker without waiting.
    m_lastMove = m_nextMove = m_startTime;
    Refresh(true);
}

CSkinProgress::~CSkinProgress() = default;

int CSkinProgress::GetPercent() const {
    return utProgressLayout::Percent(m_lower, m_upper, m_end);
}

QString CSkinProgress::GetPaneText() const {
    return utProgressLayout::PaneText(m_text, m_textMode, m_lower, m_upper, m_end);
}

double CSkinProgress::GetElapsedSeconds() const {
    return double(Now() - m_startTime) / 1000.0;
}

// Assumes the rest runs at the average pace so far: 30 s at 25 percent leaves 30 * 75 / 25 = 90 s.
// It returns -1 when there is no basis for an estimate, which also avoids dividing by zero.
double CSkinProgress::GetRemainingSeconds() const {
    const int percent = GetPercent();
    if (m_bounce || percent <= 0)
        return -1;
    return GetElapsedSeconds() * (kMaxPercent - percent) / percent;
}

utProgressState CSkinProgress::GetState() const {
    utProgressState state;
    state.paneText = GetPaneText();
    qsizetype blanks = 0;
    while (blanks < m_text.size() && m_text[blanks] == QLatin1Char(' '))
        ++blanks;
    state.message = m_text.mid(blanks);
    if (m_textMode == 1)
        state.suffix =
            QStringLiteral(" (") + utProgressLayout::PercentText(m_lower, m_upper, m_end) + QLatin1Char(')');
    state.lower = m_lower;
    state.upper = m_upper;
    state.start = m_start;
    state.end = m_end;
    state.bounce = m_bounce;
    state.elapsedSeconds = GetElapsedSeconds();
    state.remainingSeconds = GetRemainingSeconds();
    return state;
}

void CSkinProgress::Refresh(bool redraw) {
    if (redraw && m_view)
        m_view->Show(GetState());
}

bool CSkinProgress::SetPercent(int percent) {
    SetPos(std::clamp(percent, 0, kMaxPercent), true);
    PumpMessages();
    return !IsCancelled();
}

bool CSkinProgress::Step() {
    StepIt(true);
    PumpMessages();
    return !IsCancelled();
}

// A press is remembered in m_cancelled, so the answer stays true afterwards without asking the
// view again. Without a cancel button it is always false.
bool CSkinProgress::IsCancelled() {
    if (m_cancelButton && !m_cancelled && m_view && m_view->IsCancelPressed())
        m_cancelled = true;
    return m_cancelButton && m_cancelled;
}

bool CSkinProgress::SetText(const QString& text, bool redraw) {
    m_text = text;
    Refresh(redraw);
    return true;
}

void CSkinProgress::SetRange(int lower, int upper, int step, bool rescale, bool redraw) {
    // Has to run before m_lower and m_upper change, as the mapping reads the old range. Going from
    // 0..100 to 0..200 moves 50 to 100; the products are 64-bit to avoid overflow, and an empty
    // old range maps to lower. Without rescaling, the positions keep their numbers.
    if (rescale) {
        const int64_t oldSpan = int64_t(m_upper) - m_lower;
        const int64_t newSpan = int64_t(upper) - lower;
        const auto map = [&](int pos) {
            return oldSpan ? int(lower + (int64_t(pos) - m_lower) * newSpan / oldSpan) : lower;
        };
        m_start = map(m_start);
        m_end = map(m_end);
    }
    m_lower = lower;
    m_upper = upper;
    m_step = step;
    Refresh(redraw);
}

int CSkinProgress::SetPos(int pos, bool redraw) {
    const int previous = m_end;
    // The min and max allow a range given in descending order, since std::clamp needs its bounds
    // sorted. The end never falls below m_start, just as SetStart never passes m_end.
    m_end = std::max(std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper)), m_start);
    Refresh(redraw);
    return previous;
}

int CSkinProgress::SetStart(int pos, bool redraw) {
    const int previous = m_start;
    m_start = std::min(std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper)), m_end);
    Refresh(redraw);
    return previous;
}

int CSkinProgress::StepIt(bool redraw) {
    const int previous = m_end;
    if (!m_bounce) {
        m_end = std::max({std::min(m_end + m_step, m_upper), m_lower, m_start});
        Refresh(redraw);
        return previous;
    }
    const int64_t now = Now();
    // Calls that come too early do nothing, so a tight loop can call this freely without speeding
    // up the marker.
    if (now < m_nextMove)
        return previous;
    // Time passed sets the distance: 70 ms at 20 ms a unit moves 3 units. The cap stops a long
    // pause from causing a huge jump.
    const int units = int(std::clamp<int64_t>((now - m_lastMove) / m_bounceUnitMs, 1, kMaxBounceUnits));
    m_bouncePos += m_bounceDirection * units;
    // The marker turns at 0 and 99: from 98, a move of 3 reaches 101, is set to 99 and heads back.
    if (m_bouncePos < 0) {
        m_bouncePos = 0;
        m_bounceDirection = 1;
    } else if (m_bouncePos >= kBounceRange) {
        m_bouncePos = kBounceRange - 1;
        m_bounceDirection = -1;
    }
    m_lastMove = now;
    m_nextMove = now + m_bounceUnitMs;
    SetPos(m_bouncePos, redraw);
    return previous;
}

void CSkinProgress::PumpMessages() {
    // The one place that dispatches events in the middle of work.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Polled after the events, so a press just dispatched is recorded at once.
    IsCancelled();
}
