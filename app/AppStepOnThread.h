#pragma once
// A start-up step that needs no window, run on a thread of its own while the main thread builds
// the window.  What the step reports is kept and passed on, in its order, when the main thread
// reaches the place where the step used to run, so the user sees the same messages at the same
// point of the start.  A start that ends before then drops them, as it never reached the step.
#include "util/utDiagnostics.h"

#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class AppStepOnThread {
public:
    using Step = std::function<bool(utDiagnosticSink& reports)>;

    // Starts `step` at once on its own thread.
    explicit AppStepOnThread(Step step);
    // Waits for the step; what it reported and was not passed on is dropped.
    ~AppStepOnThread();
    AppStepOnThread(const AppStepOnThread&) = delete;
    AppStepOnThread& operator=(const AppStepOnThread&) = delete;

    // Waits for the step, passes what it reported to `sink` in order (once), and answers the
    // step's result.
    bool Finish(utDiagnosticSink& sink);

private:
    // Keeps the reports; a question gets the style's default answer, as on any worker thread.
    class Keeper : public utDiagnosticSink {
    public:
        void Report(const utDiagnostic& diagnostic) override;
        std::vector<utDiagnostic> TakeAll();

    private:
        std::mutex m_mutex;
        std::vector<utDiagnostic> m_reports;
    };

    Keeper m_keeper;
    bool m_result = false;
    std::thread m_thread;
};
