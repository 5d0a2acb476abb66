/*
 * Tests progress display and cancelling against fake views. On the display's thread a zdProgress
 * object puts up a control and a callback; reports from a computation reach the view's
 * pressCancel, and its answer comes back as true to go on or false to stop. A worker thread goes
 * through a WorkerScope instead, which ties its reports to an atomic cancel flag and an optional
 * percentage. Display-off scopes silence the thread they are opened on. The active and working
 * counts outlive single objects, so each test has to leave them at zero.
 */
#include "util/zdProgress.h"
#include "utFakeProgressView.h"
#include "util/CSkinProgress.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zdProgressTest {

namespace {
// A long computation in the kernels' manner: report before each unit of work, stop when told.
int RunComputation(int units) {
    // Counts finished units only: a refusal comes before the unit it concerns, so a cancelled run
    // returns less than `units`.
    int done = 0;
    for (; done < units; ++done)
        if (!zdProgress::ReportUnitOfWork())
            break;
    return done;
}

// TearDown runs after the locals of the test body are gone, so a zdProgress or display-off scope
// that failed to undo its effect shows up there, before it can disturb the next test.
class zdProgressTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_FALSE(zdProgress::IsDisplayOff());
        EXPECT_EQ(zdProgress::GetActiveCount(), 0);
        EXPECT_EQ(AppWorkingCount(), 0);
    }
    // As a fixture member it outlives the zdProgress objects local to a test, so their views can
    // still be counted when they are destroyed.
    utFakeProgressViews m_views;
};
} // namespace

TEST_F(zdProgressTest, ShowsABouncingBarWithCancelAndRaisesTheWorkingCounter) {
    {
        zdProgress progress(QStringLiteral("Calculating offsets"));
        EXPECT_EQ(zdProgress::GetActiveCount(), 1);
        EXPECT_TRUE(IsAppWorking());
        ASSERT_NE(zdProgress::GetControl(), nullptr);
        EXPECT_TRUE(zdProgress::GetControl()->IsBouncing());
        EXPECT_TRUE(m_views.lastHadCancel);
        EXPECT_EQ(m_views.Last().paneText, QStringLiteral("Calculating offsets"));
        EXPECT_EQ(zdProgress::GetCallback(), &zdProgressCallback);
        EXPECT_TRUE(progress.SetPercent(40));
        EXPECT_EQ(m_views.Last().end, 40);
        EXPECT_TRUE(progress.Step());
        EXPECT_FALSE(progress.IsCancelled());
    }
    // Leaving the block takes the callback and control away and destroys the view exactly once.
    EXPECT_EQ(zdProgress::GetCallback(), nullptr);
    EXPECT_EQ(zdProgress::GetControl(), nullptr);
    EXPECT_EQ(m_views.destroyed, 1);
}

TEST_F(zdProgressTest, CancelReachesALongComputation) {
    zdProgress progress(QStringLiteral("Voronoi"));
    int reports = 0;
    // Says no four times and yes from the fifth question on. Not every unit asks, so the run gets
    // a million units to make sure the fifth question comes well before its end.
    m_views.pressCancel = [&] { return ++reports > 4; };
    const int done = RunComputation(1000000);
    EXPECT_LT(done, 1000000);
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_FALSE(progress.Step());
    progress.Close();
}

TEST_F(zdProgressTest, KernelsReportTheFirstUnitAndThenEvery301st) {
    zdProgress progress(QStringLiteral("x"));
    int reports = 0;
    m_views.pressCancel = [&] {
        ++reports;
        return false;
    };
    RunComputation(1);
    const int afterFirst = reports;
    EXPECT_GT(afterFirst, 0);
    // The unit count carries on between calls. Unit 1 asked, units 2 to 301 stay silent, and unit
    // 302, which is 301 after the first, asks again.
    RunComputation(300);
    EXPECT_EQ(reports, afterFirst);
    RunComputation(1);
    EXPECT_GT(reports, afterFirst);
}

TEST_F(zdProgressTest, WithTheDisplayOffProgressOnlyCountsAndMarksWorking) {
    // Opened before the progress object so that no view is created for it; the active count and
    // the working mark go up all the same.
    zdProgress::DisplayOffScope off;
    zdProgress progress(QStringLiteral("x"));
    EXPECT_EQ(zdProgress::GetActiveCount(), 1);
    EXPECT_TRUE(IsAppWorking());
    EXPECT_EQ(zdProgress::GetControl(), nullptr);
    EXPECT_EQ(m_views.created, 0);
    EXPECT_FALSE(progress.IsCancelled());
    EXPECT_TRUE(progress.SetPercent(50));
    EXPECT_TRUE(progress.Step());
    // With no display to refuse a unit, the computation runs to its end.
    EXPECT_EQ(RunComputation(1000), 1000);
}

TEST_F(zdProgressTest, CallbackSaysContinueWhileTheDisplayIsOff) {
    zdProgress progress(QStringLiteral("x"));
    m_views.pressCancel = [] { return true; };
    {
        zdProgress::DisplayOffScope off;
        zdProgress::DisplayOffScope nested;
        // The answer 1 means continue, although pressCancel would cancel at once.
        EXPECT_EQ(zdProgressCallback(nullptr, 5), 1);
        EXPECT_TRUE(progress.Step());
    }
    EXPECT_FALSE(zdProgress::IsDisplayOff());
    // The same call that returned true inside the scopes now hears Cancel, since both scopes have
    // ended.
    EXPECT_FALSE(progress.Step());
}

// A level of a run that fails (here: throws) leaves its display-off scope like any other: the
// rest of the run shows progress and hears Cancel again.
TEST_F(zdProgressTest, AFailingLevelGivesProgressAndCancelBack) {
    try {
        zdProgress::DisplayOffScope off;
        // Stack unwinding destroys the scope before the handler is entered, so the handler has
        // nothing to restore.
        throw std::runtime_error("the level failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(zdProgress::IsDisplayOff());
    zdProgress progress(QStringLiteral("Roughing"));
    EXPECT_NE(zdProgress::GetControl(), nullptr);
    m_views.pressCancel = [] { return true; };
    EXPECT_FALSE(progress.Step()) << "Cancel reaches the run";
}

// Another thread switching its display off leaves this thread's progress and Cancel alone.
TEST_F(zdProgressTest, ASecondThreadsDisplayOffStaysOnThatThread) {
    zdProgress progress(QStringLiteral("x"));
    m_views.pressCancel = [] { return true; };
    std::mutex mutex;
    std::condition_variable changed;
    // The two threads meet through `entered` and `release`, both guarded by the mutex, so that
    // this thread makes its checks while the other one still has its display off.
    bool entered = false, release = false, offThere = false;
    std::thread other([&] {
        zdProgress::DisplayOffScope off;
        std::unique_lock lock(mutex);
        offThere = zdProgress::IsDisplayOff();
        entered = true;
        changed.notify_all();
        // Waiting gives up the mutex but keeps the display-off scope open; the predicate covers
        // spurious wake-ups.
        changed.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    // Can be read without the lock: it was written before `entered` was seen under the mutex and
    // is not written again. These checks use EXPECT because an early return would destroy a
    // joinable std::thread, which terminates the program.
    EXPECT_TRUE(offThere);
    EXPECT_FALSE(zdProgress::IsDisplayOff());
    EXPECT_FALSE(progress.Step()) << "Cancel still reaches this thread's run";
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    other.join();
}

// A worker's percentages reach the flag's owner; an inner scope without a place for them (a task
// pool's) passes them on to the outer one, and leaving the scopes gives the places back.
TEST_F(zdProgressTest, AWorkersPercentagesReachTheOwnerOfItsScope) {
    std::atomic<bool> cancel{false};
    // The value -1 lies outside the reported range and stands for no report yet.
    std::atomic<int> percent{-1};
    std::thread worker([&] {
        {
            const zdProgress::WorkerScope scope(cancel, &percent);
            EXPECT_TRUE(zdProgress::ReportPercent(30));
            {
                const std::atomic<bool> inner{false};
                // Has its own cancel flag but no place for percentages, so the 140 lands in the
                // outer `percent`, limited to 100.
                const zdProgress::WorkerScope pool(inner);
                EXPECT_TRUE(zdProgress::ReportPercent(140));
            }
            EXPECT_EQ(percent.load(), 100) << "clamped";
            EXPECT_FALSE(zdProgress::CancelPressed());
            cancel = true;
            EXPECT_TRUE(zdProgress::CancelPressed());
            // The report is refused but its value is still stored, which is why 50 is left at the
            // end; the 70 sent outside the scope never arrives.
            EXPECT_FALSE(zdProgress::ReportPercent(50)) << "Cancel answers the report";
        }
        EXPECT_TRUE(zdProgress::ReportPercent(70)) << "outside the scope nothing is cancelled";
        EXPECT_FALSE(zdProgress::CancelPressed());
    });
    worker.join();
    EXPECT_EQ(percent.load(), 50);
}

// Stages run one after another fill their shares of the bar (nested ones within their outer
// stage's), and one opened after Cancel says so before its work starts.
TEST_F(zdProgressTest, StagesFillTheirSharesOfTheBarAndLookAtCancel) {
    std::atomic<bool> cancel{false};
    std::atomic<int> percent{-1};
    // Filled by the worker alone and read after join, so it needs no lock.
    std::vector<int> seen;
    std::thread worker([&] {
        const zdProgress::WorkerScope scope(cancel, &percent);
        const auto report = [&](int p) {
            zdProgress::ReportPercent(p);
            seen.push_back(percent.load());
        };
        {
            const zdProgress::Stage first("first", 0, 40);
            EXPECT_FALSE(first.Cancelled());
            // In a share of 0 to 40, 50 percent becomes 20 and 100 percent becomes 40.
            report(50);
            report(100);
        }
        {
            const zdProgress::Stage second("second", 40, 100);
            report(0);
            {
                // Half to all of the outer 40 to 100 is 70 to 100, so 50 percent here shows as 85.
                // Once this stage ends, reports scale to the outer share again.
                const zdProgress::Stage inner("inner", 50, 100);
                report(50);
            }
            report(100);
        }
        // With no stage open the percentage passes through unscaled.
        report(30);
        cancel = true;
        const zdProgress::Stage late("late", 50, 100);
        EXPECT_TRUE(late.Cancelled());
    });
    worker.join();
    EXPECT_EQ(seen, (std::vector<int>{20, 40, 40, 85, 100, 30}));
}

// On the display's thread a report reaches the bar when its percentage changes, not on every call.
TEST_F(zdProgressTest, ThePercentageReachesTheBarWhenItChanges) {
    zdProgress progress(QStringLiteral("x"));
    int cancelAsked = 0;
    m_views.pressCancel = [&] {
        ++cancelAsked;
        return false;
    };
    EXPECT_TRUE(zdProgress::ReportPercent(10));
    EXPECT_EQ(zdProgress::GetControl()->GetPos(), 10);
    // Taken after the first 10, so that the fifty repeats can be shown to ask nothing.
    const int asked = cancelAsked;
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(zdProgress::ReportPercent(10));
    EXPECT_EQ(cancelAsked, asked) << "the same percentage again stays off the display";
    EXPECT_TRUE(zdProgress::ReportPercent(11));
    EXPECT_EQ(zdProgress::GetControl()->GetPos(), 11);
    EXPECT_FALSE(zdProgress::CancelPressed());
    m_views.pressCancel = [] { return true; };
    // Needs a new percentage: a repeated 11 would stay off the display and not hear Cancel.
    EXPECT_FALSE(zdProgress::ReportPercent(12));
    EXPECT_TRUE(zdProgress::CancelPressed());
}

TEST_F(zdProgressTest, SetTextNeverChangesTheBar) {
    zdProgress progress(QStringLiteral("Title"));
    // Returns false, and the pane keeps the text given to the constructor.
    EXPECT_FALSE(progress.SetText(QStringLiteral("Other")));
    EXPECT_EQ(zdProgress::GetControl()->GetPaneText(), QStringLiteral("Title"));
}

TEST_F(zdProgressTest, CloseEndsTheDisplayButTheAdapterCountsUntilDeleted) {
    // Held by pointer so that Close and deletion are separate steps with checks between them.
    // Close ends the working mark; the active count drops only on deletion.
    auto progress = std::make_unique<zdProgress>(QStringLiteral("x"));
    m_views.pressCancel = [] { return true; };
    progress->Close();
    EXPECT_FALSE(IsAppWorking());
    EXPECT_FALSE(progress->IsCancelled());
    EXPECT_TRUE(progress->Step()); // no callback any more
    EXPECT_EQ(zdProgress::GetActiveCount(), 1);
    progress.reset();
    EXPECT_EQ(zdProgress::GetActiveCount(), 0);
    EXPECT_EQ(AppWorkingCount(), 0); // lowered once only
}

} // namespace zdProgressTest
