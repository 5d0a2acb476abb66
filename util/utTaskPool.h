#pragma once
// Runs independent tasks 0 .. count-1 on a few threads and waits for all of them.  Tasks are handed
// out in index order to whichever thread is free; each task writes only its own slot of the
// caller's results, so what the caller joins (in index order) never depends on the timing.
//
// The calling thread only waits (unless Options::callerTakesTasks): it keeps whatever it owns (a
// progress display, message boxes) and polls the caller's hook about every kPollMilliseconds
// (between its own tasks, when it takes some, and within them through KeepGoing); the hook
// answering false sets the cancel flag every running task sees (and, through
// zdProgress::WorkerScope, every kernel's progress report on the worker threads), and no further
// task starts.  With one thread the tasks run on the calling thread itself, exactly as plain serial
// code, without the hook.
//
// An exception from a task is caught on its thread and rethrown on the calling thread after all
// threads have stopped (the first one by task index).
//
// The worker threads are kept for the whole process (started on first need, as many as the largest
// run asked for), so a run of short tasks pays no thread start-up.  Runs from several threads at
// once share them, in the order they came.  A run started from inside a task runs serially on that
// worker, as with one thread.
#include <atomic>
#include <cstddef>
#include <functional>

class utTaskPool {
public:
    static constexpr int kPollMilliseconds = 20;

    struct Options {
        // Threads to use, the calling thread among them when it takes tasks; 0 or less: the
        // processors this process may run on (ThreadsFor).  Never more than tasks.
        int threads = 0;
        // Polled on the calling thread while it waits; false cancels.  May be empty: inside a
        // zdProgress::WorkerScope (a background run) the scope's Cancel is polled then, and the
        // share of tasks taken is reported as its percentage.
        std::function<bool()> keepWaiting;
        // The calling thread takes tasks too, polling keepWaiting between them, instead of only
        // waiting: for runs of short tasks, where waking the workers costs as much as the work.
        // Tasks on the calling thread see the cancel flag through zdProgress::WorkerScope as well.
        // Once no task is left to start, it spins briefly for the other threads' last ones before
        // it sleeps.
        bool callerTakesTasks = false;
    };

    using Task = std::function<void(size_t index, const std::atomic<bool>& cancelled)>;

    // False when cancelled (some tasks may not have run).
    static bool Run(size_t count, const Task& task, const Options& options);
    // For long tasks of a run whose calling thread takes tasks, between their steps: on the calling
    // thread it polls the run's hook as the caller does between tasks (about every
    // kPollMilliseconds) and, when the hook answers false, cancels the run; on any other thread it
    // only reads the cancel flag.  Answers whether the run goes on.  A task the caller takes would
    // otherwise leave the hook unasked (Cancel unheard, progress still) until it ends.
    static bool KeepGoing(const std::atomic<bool>& cancelled);
    // The thread count Options::threads stands for.
    static int ThreadsFor(int requested);
};
