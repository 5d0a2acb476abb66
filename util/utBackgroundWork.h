#pragma once
// Runs a long piece of work (a calculation, an import, a save) on a worker thread while the GUI
// thread keeps handling events: the window repaints and its menus open.  The program's progress
// bar (zdProgress) shows meanwhile with its Cancel button; the working counter it raises keeps
// commands, forms and the main window from changing or closing the job until the work ends.
//
// The work itself must only read the job: whatever it makes is handed back to the caller, who
// puts it into the document on the GUI thread after the run, and only when the run was not
// cancelled.  On the worker the kernels' progress reports (zdProgress) answer from the Cancel
// button through the worker's cancel flag, and the default diagnostic sink hands its messages
// and questions to the GUI thread, which answers them while it waits.
//
// Off the GUI thread, without an application, or inside another run or progress display, the
// work runs in place as plain serial code.
#include <QString>

#include <functional>

enum class utBackgroundOutcome { Done, Cancelled };

class utBackgroundWork {
public:
    // How often the waiting GUI thread moves the bar and looks at Cancel.
    static constexpr int kPollMilliseconds = 20;

    // Runs `work` and waits for it; an exception from the work is rethrown here.  Cancelled when
    // Cancel was pressed before the end of the work was seen: the caller then drops its result.
    static utBackgroundOutcome Run(const QString& title, const std::function<void()>& work);

    // Whether the calling thread is the worker of a run.
    static bool OnWorker();
    // On a run's worker: whether Cancel has been pressed, so the work should stop and leave
    // nothing behind.  False anywhere else.
    static bool CancelRequested();
    // Runs `step` on the GUI thread and waits for it: in place there (or without an
    // application), handed over from a run's worker.  For what the work must show or ask
    // mid-way (an audit dialog, a question).
    static void OnGuiThread(const std::function<void()>& step);

    // On the GUI thread while a run waits: the last percentage its work reported through zdProgress,
    // or -1 (none yet, or no run).
    static int ReportedPercent();

    // Tests: called on the worker before each run's work (null: none).  Lets a test act on the
    // GUI thread (press Cancel, look at the window) while the work has surely not ended.
    static void SetWorkerStartHook(std::function<void()> hook);
};
