/*
 * Carries progress reports and Cancel answers between computing code and one display shared by the
 * process. Outside a worker scope, a report goes through the installed callback to the control;
 * inside one, it uses only thread-local pointers, noting the percentage and answering from the
 * cancel flag. ReportPercent first scales its value to the current stage, and a countdown limits
 * how many reports reach the display. Worker, restored and stage scopes put back what they
 * replaced, so they must end in the reverse order of opening.
 */
#include "util/zdProgress.h"

#include "util/CSkinProgress.h"

#include <algorithm>
#include <memory>

namespace {
struct ProgressModule {
    // Counts the adapters alive, including those made inside a DisplayOffScope, which show
    // nothing.
    int32_t activeCount = 0;
    std::unique_ptr<CSkinProgress> control;
    zdProgressCallbackFn callback = nullptr;
    void* userData = nullptr;
    int32_t countdownReset = 0;
    int32_t countdown = 0;
    // ReportPercent never arrives at -1, so its first percentage after a display opens always
    // counts as new.
    int lastPercent = -1;
};

// The fields have no lock. The reporting and cancel functions test for a worker scope before they
// come here, which keeps threads inside such a scope away from them.
ProgressModule& Module() {
    static ProgressModule module;
    return module;
}

// The cancel flag of the worker scope this thread runs in, or null.
thread_local const std::atomic<bool>* t_workerCancel = nullptr;
// Where the worker scope this thread runs in notes the percentages reported, or null.
thread_local std::atomic<int>* t_workerPercent = nullptr;
// How many display-off scopes this thread is in.
thread_local int t_displayOffDepth = 0;

// The share of the bar that this thread's current stage fills (percent of the whole).
thread_local double t_stageFrom = 0.0;
thread_local double t_stageTo = 100.0;
std::atomic<zdProgress::StageHook> g_stageHook{nullptr};

// Has the callback's signature so that GetCallback can hand it out. A negative value leaves the
// noted percentage alone, which lets Step and IsCancelled ask for the cancel answer only. Relaxed
// order is enough, as neither atomic announces other data.
int WorkerCallback(void*, int value) {
    if (value >= 0 && t_workerPercent)
        t_workerPercent->store(std::min(value, 100), std::memory_order_relaxed);
    return t_workerCancel && t_workerCancel->load(std::memory_order_relaxed) ? 0 : 1;
}
} // namespace

zdProgress::WorkerScope::WorkerScope(const std::atomic<bool>& cancel, std::atomic<int>* percent)
    : m_outer(t_workerCancel), m_outerPercent(t_workerPercent) {
    // Only the address is kept, so the flag must outlive the scope.
    t_workerCancel = &cancel;
    if (percent)
        t_workerPercent = percent;
}

zdProgress::WorkerScope::~WorkerScope() {
    t_workerCancel = m_outer;
    t_workerPercent = m_outerPercent;
}

zdProgress::ScopeState zdProgress::CurrentScope() {
    return {t_workerCancel, t_workerPercent};
}

zdProgress::RestoredScope::RestoredScope(const ScopeState& state) : m_replaced(CurrentScope()) {
    // Null pointers are put in place too: a state taken outside any worker scope sends this
    // thread's reports to the display again.
    t_workerCancel = state.cancel;
    t_workerPercent = state.percent;
}

zdProgress::RestoredScope::~RestoredScope() {
    t_workerCancel = m_replaced.cancel;
    t_workerPercent = m_replaced.percent;
}

zdProgress::Stage::Stage(const char* name, int from, int to)
    : m_outerFrom(t_stageFrom), m_outerTo(t_stageTo) {
    // Bar percent per percent of the enclosing stage. Inside a stage that fills 50 to 100 this is
    // 0.5, so a nested stage of 20 to 60 fills 60 to 80.
    const double span = (m_outerTo - m_outerFrom) / 100.0;
    t_stageFrom = m_outerFrom + span * std::clamp(from, 0, 100);
    // An end below the start is raised to it, giving a stage of no width instead of one that runs
    // backwards.
    t_stageTo = m_outerFrom + span * std::clamp(std::max(from, to), 0, 100);
    if (const StageHook hook = g_stageHook.load())
        hook(name);
    // Must follow the two assignments above, as the report is scaled by them and so lands on the
    // new stage's start.
    m_cancelled = !ReportPercent(0);
}

zdProgress::Stage::~Stage() {
    t_stageFrom = m_outerFrom;
    t_stageTo = m_outerTo;
}

void zdProgress::SetStageHook(StageHook hook) {
    g_stageHook.store(hook);
}

zdProgress::DisplayOffScope::DisplayOffScope() {
    ++t_displayOffDepth;
}

zdProgress::DisplayOffScope::~DisplayOffScope() {
    --t_displayOffDepth;
}

int zdProgressCallback(void* userData, int value) {
    // The data is the address of the module's pointer, not of the control, so once the display is
    // removed the slot reads as null and the answer is to continue.
    auto* controlSlot = static_cast<std::unique_ptr<CSkinProgress>*>(userData);
    if (t_displayOffDepth > 0 || !controlSlot || !*controlSlot)
        return 1;
    CSkinProgress& control = **controlSlot;
    if (value < 0)
        control.StepIt(true);
    else
        control.SetPos(std::min(value, 100), true);
    // Handling events here lets a press of Cancel show in the test below; other event handlers may
    // run inside a report as well.
    control.PumpMessages();
    return control.IsCancelled() ? 0 : 1;
}

zdProgress::zdProgress(const QString& title) {
    ProgressModule& m = Module();
    // Raised before the early return, because the destructor lowers it whether or not a display
    // was made.
    ++m.activeCount;
    if (t_displayOffDepth > 0)
        return;
    m.control = std::make_unique<CSkinProgress>(title, true, true, kBouncePeriodMs);
    m.control->SetRange(0, 100, 1, false, true);
    m.control->SetStart(0, true);
    m.callback = zdProgressCallback;
    m.userData = &m.control;
    m.countdownReset = kCountdownReset;
    // Zero lets the first unit of work through at once, since the countdown is lowered before it
    // is tested.
    m.countdown = 0;
    m.lastPercent = -1;
}

zdProgress::~zdProgress() {
    --Module().activeCount;
    m_working.Cancel();
    RemoveDisplay();
}

void zdProgress::RemoveDisplay() {
    ProgressModule& m = Module();
    m.callback = nullptr;
    m.userData = nullptr;
    m.control.reset();
}

// The active count stays raised until the destructor runs, so GetActiveCount still includes a
// closed adapter.
void zdProgress::Close() {
    m_working.Cancel();
    RemoveDisplay();
}

bool zdProgress::SetPercent(int percent) {
    if (t_workerCancel)
        return WorkerCallback(nullptr, percent) != 0;
    // Neither stage scaling nor the countdown applies here: each call goes to the callback as
    // given. With no callback the work continues.
    const ProgressModule& m = Module();
    return !m.callback || m.callback(m.userData, percent) == 1;
}

bool zdProgress::Step() {
    if (t_workerCancel)
        return WorkerCallback(nullptr, -1) != 0;
    const ProgressModule& m = Module();
    return !m.callback || m.callback(m.userData, -1) == 1;
}

bool zdProgress::IsCancelled() {
    if (t_workerCancel)
        return WorkerCallback(nullptr, -1) == 0;
    const ProgressModule& m = Module();
    return m.activeCount > 0 && m.control && m.control->IsCancelled();
}

bool zdProgress::SetText(const QString&, bool) {
    return false;
}

int32_t zdProgress::GetActiveCount() {
    return Module().activeCount;
}
bool zdProgress::IsDisplayOff() {
    return t_displayOffDepth > 0;
}
zdProgressCallbackFn zdProgress::GetCallback() {
    if (t_workerCancel)
        return WorkerCallback;
    return Module().callback;
}
utProgressBar& zdProgress::Reporter() {
    // Holds no state, so one instance serves all callers; each call looks up the scope and stage
    // of the thread it is made on.
    class StaticReporter : public utProgressBar {
    public:
        bool SetPercent(int percent) override { return ReportPercent(percent); }
        bool Step() override { return ReportUnitOfWork(); }
        bool IsCancelled() override { return CancelPressed(); }
        bool SetText(const QString&, bool) override { return false; }
    };
    static StaticReporter reporter;
    return reporter;
}

bool zdProgress::InWorkerScope() {
    return t_workerCancel != nullptr;
}
bool zdProgress::CancelPressed() {
    if (t_workerCancel)
        return t_workerCancel->load(std::memory_order_relaxed);
    const ProgressModule& m = Module();
    return m.control && m.control->IsCancelled();
}
CSkinProgress* zdProgress::GetControl() {
    return Module().control.get();
}

bool zdProgress::ReportPercent(int percent) {
    // In a stage that fills 40 to 60, a report of 25 becomes 45; the cast drops any fraction.
    percent = static_cast<int>(t_stageFrom + (t_stageTo - t_stageFrom) * std::clamp(percent, 0, 100) / 100.0);
    if (t_workerCancel)
        return WorkerCallback(nullptr, percent) != 0;
    // The display pumps the event queue: only a new percentage, or every so many reports, reaches it.
    ProgressModule& m = Module();
    // The countdown moves only when the percentage repeats. After a report gets through, 300
    // repeats are answered with "continue" and the 301st goes to the display, so a press of Cancel
    // may go unnoticed until then.
    if (percent == m.lastPercent && --m.countdown >= 0)
        return true;
    m.lastPercent = percent;
    m.countdown = m.countdownReset;
    return !m.callback || m.callback(m.userData, percent) != 0;
}

bool zdProgress::ReportUnitOfWork() {
    if (t_workerCancel)
        return WorkerCallback(nullptr, -1) != 0;
    ProgressModule& m = Module();
    // Shares its countdown with ReportPercent, so a report from either one holds back the next 300
    // units.
    if (--m.countdown >= 0)
        return true;
    m.countdown = m.countdownReset;
    return !m.callback || m.callback(m.userData, -1) != 0;
}
