#include "util/zdProgress.h"
#include "utFakeProgressView.h"
#include "util/CSkinProgress.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

namespace zdProgressTest {

namespace {
// A long computation in the kernels' manner: report before each unit of work, stop when told.
int RunComputation(int units) {
    int done = 0;
    for (; done < units; ++done)
        if (!zdProgress::ReportUnitOfWork())
            break;
    return done;
}

class zdProgressTest : public ::testing::Test {
protected:
    void TearDown() override {
        zdProgress::SetSuppressed(false);
        EXPECT_EQ(zdProgress::GetActiveCount(), 0);
        EXPECT_EQ(AppWorkingCount(), 0);
    }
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
    EXPECT_EQ(zdProgress::GetCallback(), nullptr);
    EXPECT_EQ(zdProgress::GetControl(), nullptr);
    EXPECT_EQ(m_views.destroyed, 1);
}

TEST_F(zdProgressTest, CancelReachesALongComputation) {
    zdProgress progress(QStringLiteral("Voronoi"));
    int reports = 0;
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
    RunComputation(300);
    EXPECT_EQ(reports, afterFirst);
    RunComputation(1);
    EXPECT_GT(reports, afterFirst);
}

TEST_F(zdProgressTest, SuppressedProgressOnlyCountsAndMarksWorking) {
    zdProgress::SetSuppressed(true);
    {
        zdProgress progress(QStringLiteral("x"));
        EXPECT_EQ(zdProgress::GetActiveCount(), 1);
        EXPECT_TRUE(IsAppWorking());
        EXPECT_EQ(zdProgress::GetControl(), nullptr);
        EXPECT_EQ(m_views.created, 0);
        EXPECT_FALSE(progress.IsCancelled());
        EXPECT_TRUE(progress.SetPercent(50));
        EXPECT_TRUE(progress.Step());
        EXPECT_EQ(RunComputation(1000), 1000);
    }
}

TEST_F(zdProgressTest, CallbackSaysContinueWhileSuppressed) {
    zdProgress progress(QStringLiteral("x"));
    m_views.pressCancel = [] { return true; };
    zdProgress::SetSuppressed(true);
    EXPECT_EQ(zdProgressCallback(nullptr, 5), 1);
    EXPECT_TRUE(progress.Step());
    zdProgress::SetSuppressed(false);
    EXPECT_FALSE(progress.Step());
}

TEST_F(zdProgressTest, SetTextNeverChangesTheBar) {
    zdProgress progress(QStringLiteral("Title"));
    EXPECT_FALSE(progress.SetText(QStringLiteral("Other")));
    EXPECT_EQ(zdProgress::GetControl()->GetPaneText(), QStringLiteral("Title"));
}

TEST_F(zdProgressTest, CloseEndsTheDisplayButTheAdapterCountsUntilDeleted) {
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
