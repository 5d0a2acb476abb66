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

namespace {
thread_local bool t_onWorker = false;

std::function<void()>& WorkerStartHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

bool utBackgroundWork::OnWorker() {
    return t_onWorker;
}

void utBackgroundWork::SetWorkerStartHook(std::function<void()> hook) {
    WorkerStartHook() = std::move(hook);
}

utBackgroundOutcome utBackgroundWork::Run(const QString& title, const std::function<void()>& work) {
    if (!QCoreApplication::instance() || !utIsGuiThread() || zdProgress::GetActiveCount() > 0) {
        work();
        return utBackgroundOutcome::Done;
    }
    zdProgress progress(title);
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    QEventLoop loop;
    const std::function<void()> hook = WorkerStartHook();
    std::thread worker([&] {
        t_onWorker = true;
        {
            const zdProgress::WorkerScope scope(cancel);
            try {
                if (hook)
                    hook();
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer tick;
    tick.setInterval(kPollMilliseconds);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (CSkinProgress* bar = zdProgress::GetControl()) {
            bar->StepIt(true);
            if (bar->IsCancelled())
                cancel = true;
        }
    });
    tick.start();
    if (!finished)
        loop.exec();
    tick.stop();
    worker.join();
    // A press on Cancel still waiting in the queue counts as well.
    if (CSkinProgress* bar = zdProgress::GetControl(); bar && bar->IsCancelled())
        cancel = true;
    progress.Close();
    if (failure)
        std::rethrow_exception(failure);
    return cancel ? utBackgroundOutcome::Cancelled : utBackgroundOutcome::Done;
}
