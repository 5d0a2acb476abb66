#include "util/zdProgress.h"

#include "util/CSkinProgress.h"

#include <algorithm>
#include <memory>

namespace {
struct ProgressModule {
    int32_t activeCount = 0;
    std::unique_ptr<CSkinProgress> control;
    zdProgressCallbackFn callback = nullptr;
    void* userData = nullptr;
    int32_t countdownReset = 0;
    int32_t countdown = 0;
};

ProgressModule& Module() {
    static ProgressModule module;
    return module;
}

// The cancel flag of the worker scope this thread runs in, or null.
thread_local const std::atomic<bool>* t_workerCancel = nullptr;
// How many display-off scopes this thread is in.
thread_local int t_displayOffDepth = 0;

int WorkerCallback(void*, int) {
    return t_workerCancel && t_workerCancel->load(std::memory_order_relaxed) ? 0 : 1;
}
} // namespace

zdProgress::WorkerScope::WorkerScope(const std::atomic<bool>& cancel) : m_outer(t_workerCancel) {
    t_workerCancel = &cancel;
}

zdProgress::WorkerScope::~WorkerScope() {
    t_workerCancel = m_outer;
}

zdProgress::DisplayOffScope::DisplayOffScope() {
    ++t_displayOffDepth;
}

zdProgress::DisplayOffScope::~DisplayOffScope() {
    --t_displayOffDepth;
}

int zdProgressCallback(void* userData, int value) {
    auto* controlSlot = static_cast<std::unique_ptr<CSkinProgress>*>(userData);
    if (t_displayOffDepth > 0 || !controlSlot || !*controlSlot)
        return 1;
    CSkinProgress& control = **controlSlot;
    if (value < 0)
        control.StepIt(true);
    else
        control.SetPos(std::min(value, 100), true);
    control.PumpMessages();
    return control.IsCancelled() ? 0 : 1;
}

zdProgress::zdProgress(const QString& title) {
    ProgressModule& m = Module();
    ++m.activeCount;
    if (t_displayOffDepth > 0)
        return;
    m.control = std::make_unique<CSkinProgress>(title, true, true, kBouncePeriodMs);
    m.control->SetRange(0, 100, 1, false, true);
    m.control->SetStart(0, true);
    m.callback = zdProgressCallback;
    m.userData = &m.control;
    m.countdownReset = kCountdownReset;
    m.countdown = 0;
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

void zdProgress::Close() {
    m_working.Cancel();
    RemoveDisplay();
}

bool zdProgress::SetPercent(int percent) {
    if (t_workerCancel)
        return WorkerCallback(nullptr, percent) != 0;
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
CSkinProgress* zdProgress::GetControl() {
    return Module().control.get();
}

bool zdProgress::ReportUnitOfWork() {
    if (t_workerCancel)
        return WorkerCallback(nullptr, -1) != 0;
    ProgressModule& m = Module();
    if (--m.countdown >= 0)
        return true;
    m.countdown = m.countdownReset;
    return !m.callback || m.callback(m.userData, -1) != 0;
}
