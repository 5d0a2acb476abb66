/*
 * Checks the progress bar in two layers: the pure text and pixel arithmetic of utProgressLayout,
 * and the state kept by CSkinProgress. Bar tests that look at output first create a
 * utFakeProgressViews, which must exist before the bar so that the bar gets a fake window whose
 * last update can be read. Tests that depend on time also put a ManualClock in place before the
 * bar and advance it between calls, so no test has to wait.
 */
#include "utFakeProgressView.h"
#include "util/CSkinProgress.h"
#include "util/utProgressLayout.h"

#include <gtest/gtest.h>

namespace ProgressTest {

namespace {
// A clock the test moves by hand.
class ManualClock {
public:
    ManualClock() {
        // The clock function holds a pointer to this object, so the destructor has to take it out
        // again. Tests declare the clock before the bar, which keeps it alive until the bar is
        // gone.
        CSkinProgress::SetClock([this] { return now; });
    }
    ~ManualClock() { CSkinProgress::SetClock(nullptr); }
    // In milliseconds: adding 10000 is read back as 10.0 elapsed seconds.
    int64_t now = 1000000;
};

// A fixed 7 pixels per character makes the cut positions independent of installed fonts.
int CharWidth(const QString& text) {
    return int(text.size()) * 7;
}
} // namespace

TEST(utProgressLayout, PercentAndPaneText) {
    EXPECT_EQ(utProgressLayout::PercentText(0, 100, 45), QStringLiteral("45%"));
    // Two thirds is 66.67 percent and is cut, not rounded, to 66.
    EXPECT_EQ(utProgressLayout::Percent(0, 3, 2), 66);
    EXPECT_EQ(utProgressLayout::Percent(10, 10, 10), 0); // equal bounds
    EXPECT_EQ(utProgressLayout::PaneText(QStringLiteral("  Saving"), 1, 0, 100, 45),
              QStringLiteral("Saving (45%)"));
    EXPECT_EQ(utProgressLayout::PaneText(QStringLiteral("Saving"), 0, 0, 100, 45), QStringLiteral("Saving"));
    // Blank text without a percentage becomes a single space, not an empty string; with a
    // percentage, as in the next check, no space is left before the bracket.
    EXPECT_EQ(utProgressLayout::PaneText(QStringLiteral("   "), 0, 0, 100, 45), QStringLiteral(" "));
    EXPECT_EQ(utProgressLayout::PaneText(QString(), 1, 5, 5, 5), QStringLiteral("(0%)"));
}

TEST(utProgressLayout, LongMessagesAreCutWithAnEllipsis) {
    const QString suffix = QStringLiteral(" (50%)");
    EXPECT_EQ(utProgressLayout::FitText(QStringLiteral("Short"), suffix, 200, CharWidth),
              QStringLiteral("Short (50%)"));
    // There is room for 14 characters: the suffix takes 6 and the dots 3, which leaves 5 for
    // Calcu.
    const QString fitted =
        utProgressLayout::FitText(QStringLiteral("Calculating toolpaths"), suffix, 14 * 7, CharWidth);
    EXPECT_EQ(fitted, QStringLiteral("Calcu... (50%)"));
    // Even when nothing fits, the dots and the suffix are kept, so the result may be wider than
    // the limit.
    EXPECT_EQ(utProgressLayout::FitText(QStringLiteral("Calculating"), suffix, 5, CharWidth),
              QStringLiteral("... (50%)"));
    EXPECT_EQ(utProgressLayout::BarLeft(500, 4, 300), 300);
    EXPECT_EQ(utProgressLayout::BarLeft(0, 0, 300), 2);
    EXPECT_EQ(utProgressLayout::BarLeft(100, 4, 300), 108);
}

TEST(utProgressLayout, FilledPartPixels) {
    // 200 pixels, slices of 10: the end runs from 10 to 190, limited to 190.
    auto px = utProgressLayout::BarPixels(0, 100, 0, 50, 200, 10);
    // Half of the 180 pixels between 10 and 190, added to the first 10, gives 100.
    EXPECT_EQ(px.end, 100);
    EXPECT_EQ(px.start, 0);
    EXPECT_EQ(px.usable, 190);
    px = utProgressLayout::BarPixels(0, 100, 0, 100, 200, 10);
    EXPECT_EQ(px.end, 190);
    px = utProgressLayout::BarPixels(0, 100, 60, 60, 200, 10);
    // The end is 10 + 180 * 60 / 100 = 118, so the start is held at 108 and one slice stays
    // visible.
    EXPECT_EQ(px.start, px.end - 10);                      // the start never passes the end less a slice
    px = utProgressLayout::BarPixels(7, 7, 7, 7, 200, 10); // equal bounds divide by nothing
    EXPECT_EQ(px.end, 10);
    // 180 * 1500000000 does not fit in 32 bits, so the product needs a wider type. The result is
    // 10 + 135 = 145.
    px = utProgressLayout::BarPixels(0, 2000000000, 0, 1500000000, 200, 10); // no overflow
    EXPECT_EQ(px.end, 145);
}

TEST(CSkinProgress, SetPercentClampsAndShows) {
    utFakeProgressViews views;
    CSkinProgress bar(QStringLiteral("Saving"));
    EXPECT_EQ(views.created, 1);
    EXPECT_TRUE(bar.HasWindow());
    EXPECT_TRUE(bar.SetPercent(150));
    EXPECT_EQ(views.Last().paneText, QStringLiteral("Saving (100%)"));
    EXPECT_TRUE(bar.SetPercent(-5));
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_EQ(views.Last().paneText, QStringLiteral("Saving (0%)"));
    EXPECT_TRUE(bar.SetPercent(45));
    EXPECT_EQ(views.Last().end, 45);
}

TEST(CSkinProgress, StepAdvancesUpToTheUpperBound) {
    CSkinProgress bar(QStringLiteral("x"), 3);
    EXPECT_FALSE(bar.HasWindow()); // no GUI: reports only dispatch events
    EXPECT_EQ(bar.StepIt(true), 0);
    EXPECT_TRUE(bar.Step());
    EXPECT_TRUE(bar.Step());
    // StepIt has already moved to 1, so this third Step starts at the upper bound 3. It stays
    // there and still returns true, because reaching the end is not a cancel.
    EXPECT_TRUE(bar.Step());
    EXPECT_EQ(bar.GetPos(), 3);
    EXPECT_EQ(bar.GetPercent(), 100);
}

TEST(CSkinProgress, PositionsStayInTheRangeAndInOrder) {
    CSkinProgress bar(QStringLiteral("x"));
    bar.SetRange(10, 20, 2, false, true);
    EXPECT_EQ(bar.SetPos(50, true), 0);
    EXPECT_EQ(bar.GetPos(), 20);
    bar.SetStart(15, true);
    bar.SetPos(12, true);
    EXPECT_EQ(bar.GetPos(), 15); // not before the start
    bar.SetStart(30, true);
    EXPECT_EQ(bar.GetStart(), 15); // not after the end
    // Rescaling keeps the proportion: 15 is halfway from 10 to 20, so start and position both
    // become 50.
    bar.SetRange(0, 100, 1, true, true);
    EXPECT_EQ(bar.GetStart(), 50);
    EXPECT_EQ(bar.GetPos(), 50);
}

TEST(CSkinProgress, EqualBoundsShowZeroPercent) {
    CSkinProgress bar(QStringLiteral("x"));
    bar.SetRange(5, 5, 1, true, true);
    EXPECT_EQ(bar.GetPercent(), 0);
    EXPECT_EQ(bar.GetPaneText(), QStringLiteral("x (0%)"));
}

TEST(CSkinProgress, CancelCountsOnlyWithACancelButton) {
    utFakeProgressViews views;
    views.pressCancel = [] { return true; };
    CSkinProgress without(QStringLiteral("x"));
    EXPECT_FALSE(views.lastHadCancel);
    EXPECT_TRUE(without.SetPercent(10));
    EXPECT_FALSE(without.IsCancelled());

    // The press is reported from the third query on, so Step has to keep asking. The loop limit of
    // 100 ends the test if the cancel is never noticed.
    views.pressCancel = [&] { return views.cancelQueries >= 3; };
    CSkinProgress with(QStringLiteral("x"), 100, 1, true);
    EXPECT_TRUE(views.lastHadCancel);
    bool cancelled = false;
    int reports = 0;
    while (!cancelled && reports < 100) {
        cancelled = !with.Step();
        ++reports;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_LT(reports, 100);
    EXPECT_TRUE(with.IsCancelled());
    views.pressCancel = nullptr;
    EXPECT_TRUE(with.IsCancelled()); // stays cancelled
}

TEST(CSkinProgress, SetTextReplacesTheMessage) {
    utFakeProgressViews views;
    CSkinProgress bar(QStringLiteral("One"));
    const size_t before = views.shown.size();
    EXPECT_TRUE(bar.SetText(QStringLiteral("Two"), false));
    EXPECT_EQ(views.shown.size(), before);
    EXPECT_TRUE(bar.SetText(QStringLiteral("Three"), true));
    EXPECT_EQ(views.Last().paneText, QStringLiteral("Three (0%)"));
    bar.SetText(QString());
    EXPECT_EQ(views.Last().paneText, QStringLiteral("(0%)"));
}

TEST(CSkinProgress, ElapsedAndRemainingTime) {
    ManualClock clock;
    utFakeProgressViews views;
    CSkinProgress bar(QStringLiteral("x"));
    EXPECT_EQ(bar.GetRemainingSeconds(), -1); // nothing done yet
    clock.now += 10000;
    bar.SetPercent(25);
    EXPECT_DOUBLE_EQ(bar.GetElapsedSeconds(), 10.0);
    // 25 percent took 10 seconds, so the other 75 percent is estimated at 10 * 75 / 25 = 30.
    EXPECT_DOUBLE_EQ(bar.GetRemainingSeconds(), 30.0);
    EXPECT_DOUBLE_EQ(views.Last().elapsedSeconds, 10.0);
    EXPECT_DOUBLE_EQ(views.Last().remainingSeconds, 30.0);
    clock.now += 30000;
    bar.SetPercent(100);
    EXPECT_DOUBLE_EQ(bar.GetRemainingSeconds(), 0.0);
}

TEST(CSkinProgress, BouncingMovesAtMostOnceAUnitAndTwentyUnitsAtATime) {
    ManualClock clock;
    CSkinProgress bar(QStringLiteral("Working"), true, true, 2000); // 20 ms a unit
    EXPECT_TRUE(bar.IsBouncing());
    EXPECT_EQ(bar.GetPaneText(), QStringLiteral("Working")); // no percentage
    EXPECT_EQ(bar.GetRemainingSeconds(), -1);
    bar.StepIt(true);
    EXPECT_EQ(bar.GetPos(), 1);
    clock.now += 5;
    bar.StepIt(true);
    EXPECT_EQ(bar.GetPos(), 1); // within one unit: unchanged
    // 60000 ms would be 3000 units of 20 ms, but one call moves at most 20, from 1 to 21.
    clock.now += 60000;
    bar.StepIt(true);
    EXPECT_EQ(bar.GetPos(), 21); // a long pause moves 20 units
    // The calls reach 41, 61 and 81; the last would reach 101 and is reflected at 100 to 99. The
    // 40 ms after that are two units downwards.
    for (int i = 0; i < 4; ++i) {
        clock.now += 60000;
        bar.StepIt(true);
    }
    EXPECT_EQ(bar.GetPos(), 99); // turned at the top
    clock.now += 40;
    bar.StepIt(true);
    EXPECT_EQ(bar.GetPos(), 97); // and on the way back
}

TEST(CSkinProgress, ShortPeriodsUseTheMinimumUnit) {
    ManualClock clock;
    CSkinProgress bar(QStringLiteral("x"), false, true, 100); // 1 ms asked, 10 ms used
    bar.StepIt(true);
    clock.now += 9;
    bar.StepIt(true);
    EXPECT_EQ(bar.GetPos(), 1);
    // The 9 ms that caused no move still count, so 1 ms more completes the 10 ms unit. A call
    // without a move must therefore not restart the time measurement.
    clock.now += 1;
    bar.StepIt(true);
    EXPECT_EQ(bar.GetPos(), 2);
}

TEST(CSkinProgress, WindowGoesWithTheBar) {
    utFakeProgressViews views;
    { CSkinProgress bar(QStringLiteral("x")); }
    EXPECT_EQ(views.destroyed, 1);
}

} // namespace ProgressTest
