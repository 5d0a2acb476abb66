#pragma once
// Progress of the geometry computations (Voronoi diagrams, offsets and what is built on them).
// The kernels report through one global callback; whoever starts such a computation opens a
// zdProgress, which installs the callback and shows a bouncing bar with a Cancel button for
// the computation's lifetime.  There is one display for all adapters: open one only when
// GetActiveCount() is 0; nested code reports through the callback already installed.
#include "util/utProgressBar.h"
#include "util/utWorkingFlag.h"

#include <atomic>
#include <cstdint>

class CSkinProgress;

// 1 to continue, 0 to abandon the work.  `value` < 0 steps the bar, else sets its percentage.
using zdProgressCallbackFn = int (*)(void* userData, int value);
int zdProgressCallback(void* userData, int value);

class zdProgress : public utProgressBar {
public:
    explicit zdProgress(const QString& title);
    ~zdProgress() override;
    zdProgress(const zdProgress&) = delete;
    zdProgress& operator=(const zdProgress&) = delete;

    bool SetPercent(int percent) override;
    bool Step() override;
    bool IsCancelled() override;
    // The bar keeps its title: does nothing and answers false.
    bool SetText(const QString& text, bool redraw = true) override;

    // Ends the display and lowers the working counter; the owner calls it when the
    // computation ends, before deleting the adapter.
    void Close();

    static int32_t GetActiveCount();
    // For the scope's lifetime, on the thread that made it (code that drives a display of its
    // own, such as a run over many levels): new adapters show nothing and the callback answers
    // "continue".  Scopes nest; leaving the last one, by any path, gives progress and Cancel
    // back, and other threads never see it.
    class DisplayOffScope {
    public:
        DisplayOffScope();
        ~DisplayOffScope();
        DisplayOffScope(const DisplayOffScope&) = delete;
        DisplayOffScope& operator=(const DisplayOffScope&) = delete;
    };
    // True inside a DisplayOffScope on this thread.
    static bool IsDisplayOff();
    // The installed callback, or null.
    static zdProgressCallbackFn GetCallback();
    // The kernels call this before each unit of work: every so many units it reports a step
    // through the callback.  False when the work is to be abandoned.
    static bool ReportUnitOfWork();
    // For kernels that know how far they are: sets the bar's percentage through the installed
    // callback (on a worker, notes it for the thread that owns the display).  False when the work
    // is to be abandoned.
    static bool ReportPercent(int percent);
    // True inside a WorkerScope on this thread.
    static bool InWorkerScope();
    // Whether Cancel has been pressed, without reporting any work: in a worker scope its flag,
    // else the display's button.  Never looks at the display from a worker.
    static bool CancelPressed();
    // The control shown, or null.
    static CSkinProgress* GetControl();

    // On a worker thread, for the scope's lifetime: ReportUnitOfWork, Step, SetPercent, IsCancelled
    // and the callback GetCallback gives answer from `cancel` (set: abandon) instead of the display,
    // which belongs to the GUI thread.  The thread that owns the display polls it and sets the flag.
    // The percentages reported meanwhile go to `percent` when given (else to the outer scope's).
    class WorkerScope {
    public:
        explicit WorkerScope(const std::atomic<bool>& cancel, std::atomic<int>* percent = nullptr);
        ~WorkerScope();
        WorkerScope(const WorkerScope&) = delete;
        WorkerScope& operator=(const WorkerScope&) = delete;

    private:
        const std::atomic<bool>* m_outer;
        std::atomic<int>* m_outerPercent;
    };

    // The worker scope this thread runs in now (null members outside any), for RestoredScope.
    struct ScopeState {
        const std::atomic<bool>* cancel = nullptr;
        std::atomic<int>* percent = nullptr;
    };
    static ScopeState CurrentScope();
    // For its lifetime, on this thread: the worker scope `state` was taken in, as if the scopes
    // opened since had not been (a task pool's calling thread asks its run's hook, which answers
    // from the scope the run was started in, from within a task's own scope).
    class RestoredScope {
    public:
        explicit RestoredScope(const ScopeState& state);
        ~RestoredScope();
        RestoredScope(const RestoredScope&) = delete;
        RestoredScope& operator=(const RestoredScope&) = delete;

    private:
        ScopeState m_replaced;
    };

    // For the scope's lifetime, on this thread: a stage of a longer piece of work.  The stage's
    // own 0 to 100 % (ReportPercent, and the Reporter) fill only [from, to] of the bar, within
    // the enclosing stage's share, so stages run one after another move the bar on instead of
    // filling it again.  Opening a stage looks at Cancel: Cancelled() tells the work to stop
    // before it starts the stage.
    class Stage {
    public:
        Stage(const char* name, int from, int to);
        ~Stage();
        Stage(const Stage&) = delete;
        Stage& operator=(const Stage&) = delete;
        bool Cancelled() const { return m_cancelled; }

    private:
        double m_outerFrom;
        double m_outerTo;
        bool m_cancelled = false;
    };
    // Tests: called with a stage's name on the thread that opens it, before Cancel is looked at
    // (null: none).
    using StageHook = void (*)(const char* name);
    static void SetStageHook(StageHook hook);

    // The installed progress as a utProgressBar, for calculations that take one and were handed
    // none (a form's calculation in a background run): percentages and steps go through
    // ReportPercent and ReportUnitOfWork, IsCancelled is CancelPressed.
    static utProgressBar& Reporter();

    static constexpr int32_t kCountdownReset = 300;
    static constexpr int kBouncePeriodMs = 2000;

private:
    void RemoveDisplay();

    utWorkingFlag m_working{nullptr, nullptr};
};
