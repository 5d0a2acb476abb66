#include "app/AppStepOnThread.h"

#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace AppStepOnThreadTest {

utDiagnostic Named(const char* id) {
    utDiagnostic diagnostic;
    diagnostic.messageId = id;
    diagnostic.text = QString::fromLatin1(id);
    return diagnostic;
}

// The step runs on a thread of its own; Finish passes its reports on the caller's thread, in the
// order reported, once, and answers the step's result.
TEST(AppStepOnThread, FinishPassesTheReportsOnInOrderOnTheCallersThread) {
    struct Case {
        std::vector<const char*> reported;
        bool result;
    };
    const Case cases[] = {
        {{}, true}, {{"TextNoPostProcessors"}, false}, {{"First", "Second", "Third"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported.size());
        std::thread::id stepThread;
        AppStepOnThread step([&](utDiagnosticSink& reports) {
            stepThread = std::this_thread::get_id();
            for (const char* id : c.reported)
                reports.Report(Named(id));
            return c.result;
        });
        RecordingSink sink;
        EXPECT_EQ(step.Finish(sink), c.result);
        EXPECT_NE(stepThread, std::this_thread::get_id());
        QStringList expected;
        for (const char* id : c.reported)
            expected << QString::fromLatin1(id);
        EXPECT_EQ(sink.Ids(), expected);
        for (std::thread::id thread : sink.threads)
            EXPECT_EQ(thread, std::this_thread::get_id());
        RecordingSink again;
        EXPECT_EQ(step.Finish(again), c.result);
        EXPECT_TRUE(again.reports.empty());
    }
}

// A start that ends before the step's place waits for the step and shows nothing of it.
TEST(AppStepOnThread, DroppedUnfinishedTheStepStillEnds) {
    std::atomic<bool> ended = false;
    {
        AppStepOnThread step([&](utDiagnosticSink& reports) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            reports.Report(Named("Late"));
            ended = true;
            return true;
        });
    }
    EXPECT_TRUE(ended);
}

} // namespace AppStepOnThreadTest
