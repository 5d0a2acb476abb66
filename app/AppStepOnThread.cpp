/*
 * Runs a step on its own thread and gathers its reports under a mutex, until Finish joins the
 * thread and hands them to the caller's sink.
 */
#include "app/AppStepOnThread.h"

// m_thread is the last member, so the keeper and result exist before the step uses them.
AppStepOnThread::AppStepOnThread(Step step)
    : m_thread([this, step = std::move(step)] { m_result = step(m_keeper); }) {}

AppStepOnThread::~AppStepOnThread() {
    if (m_thread.joinable())
        m_thread.join();
}

bool AppStepOnThread::Finish(utDiagnosticSink& sink) {
    if (m_thread.joinable())
        m_thread.join();
    for (const utDiagnostic& diagnostic : m_keeper.TakeAll())
        sink.Report(diagnostic);
    return m_result;
}

void AppStepOnThread::Keeper::Report(const utDiagnostic& diagnostic) {
    const std::lock_guard lock(m_mutex);
    m_reports.push_back(diagnostic);
}

std::vector<utDiagnostic> AppStepOnThread::Keeper::TakeAll() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_reports, {});
}
