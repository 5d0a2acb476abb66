/*
 * Keeps the GUI alive during long work by moving the work to a second thread while the calling GUI
 * thread sits in a nested event loop. Atomics carry cancel, percentage and completion between the
 * two meanwhile. A timer steps the bar and copies a press on Cancel into the flag the worker
 * reads. The worker ends the loop with a queued quit, and the join comes before its result is
 * looked at.
 */
#include "util/utBackgroundWork.h"

#include "util/CSkinProgress.h"
#include "util/utDiagnostics.h"
#include "util/zdProgress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>
#include <utility>

namespace {
thread_local bool t_onWorker = false;
thread_local const std::atomic<bool>* t_cancel = nullptr;
// The running work's percentage, while a run waits on the GUI thread.
const std::atomic<int>* s_runPercent = nullptr;

std::function<void()>& WorkerStartHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

bool utBackgroundWork::OnWorker() {
    return t_onWorker;
}

bool utBackgroundWork::CancelRequested() {
    return t_cancel && t_cancel->load();
}

void utBackgroundWork::OnGuiThread(const std::function<void()>& step) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call from the GUI thread to itself would wait for ever, so the step runs
    // in place there.
    if (!app || utIsGuiThread() || !t_onWorker) {
        step();
        return;
    }
    QMetaObject::invokeMethod(app, step, Qt::BlockingQueuedConnection);
}

int utBackgroundWork::ReportedPercent() {
    return s_runPercent && utIsGuiThread() ? s_runPercent->load() : -1;
}

void utBackgroundWork::SetWorkerStartHook(std::function<void()> hook) {
    WorkerStartHook() = std::move(hook);
}

utBackgroundOutcome utBackgroundWork::Run(const QString& title, const std::function<void()>& work) {
    // Work run in place returns Done even when an outer run was cancelled; on the worker
    // CancelRequested still tells.
    if (!QCoreApplication::instance() || !utIsGuiThread() || zdProgress::GetActiveCount() > 0) {
        work();
        return utBackgroundOutcome::Done;
    }
    zdProgress progress(title);
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::atomic<int> percent{-1};
    const std::atomic<int>* outerPercent = std::exchange(s_runPercent, &percent);
    std::exception_ptr failure;
    QEventLoop loop;
    const std::function<void()> hook = WorkerStartHook();
    const auto lookAtCancel = [&cancel] {
        if (CSkinProgress* bar = zdProgress::GetControl(); bar && bar->IsCancelled())
            cancel = true;
    };
    std::thread worker([&] {
        t_onWorker = true;
        t_cancel = &cancel;
        {
            const zdProgress::WorkerScope scope(cancel, &percent);
            try {
                if (hook) {
                    hook();
                    // Whatever the hook did on the GUI thread (a press on Cancel) is seen before
                    // the work begins.
                    QMetaObject::invokeMethod(QCoreApplication::instance(), lookAtCancel,
                                              Qt::BlockingQueuedConnection);
                }
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // Set before the quit is posted: when the test below reads false, the quit is yet to come
        // or already queued, and exec receives it either way.
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer tick;
    tick.setInterval(kPollMilliseconds);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (CSkinProgress* bar = zdProgress::GetControl())
            bar->StepIt(true);
        lookAtCancel();
    });
    tick.start();
    if (!finished)
        loop.exec();
    tick.stop();
    // The worker refers to locals of this call and writes failure, so it must have ended before
    // either is read or destroyed.
    worker.join();
    // percent dies with this call, so the pointer is put back before any return or rethrow.
    s_runPercent = outerPercent;
    // A press on Cancel still waiting in the queue counts as well.
    lookAtCancel();
    progress.Close();
    if (failure)
        std::rethrow_exception(failure);
    // A press on Cancel counts even if the work ran to its end; an exception takes precedence over
    // both outcomes.
    return cancel ? utBackgroundOutcome::Cancelled : utBackgroundOutcome::Done;
}
