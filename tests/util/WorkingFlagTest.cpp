/*
 * Checks a scope guard that marks an operation as running: it sets a caller's char to 1, disables
 * a window and raises a counter, and undoes this on Cancel or at the end of its scope. The counter
 * belongs to the whole program and outlives a test, so a guard left active would upset the tests
 * after it. The last test watches the same counter through a handler.
 */
#include "support/utRecordingHooks.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"
#include "util/utWorkingFlag.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QVariant>

namespace WorkingFlagTest {

namespace {
// Stands in for a widget: an object with an "enabled" property.
class FakeWindow : public QObject {
public:
    // The class declares no such property, so this makes a dynamic one. It starts as true so that
    // the guard's change to false can be seen.
    FakeWindow() { setProperty("enabled", true); }
    bool IsEnabled() const { return property("enabled").toBool(); }
};
} // namespace

TEST(utWorkingFlag, MarksTheOperationForItsScope) {
    char busy = 0;
    FakeWindow window;
    {
        utWorkingFlag flag(&busy, &window);
        EXPECT_EQ(busy, 1);
        EXPECT_FALSE(window.IsEnabled());
        EXPECT_EQ(AppWorkingCount(), 1);
    }
    EXPECT_EQ(busy, 0);
    EXPECT_TRUE(window.IsEnabled());
    EXPECT_EQ(AppWorkingCount(), 0);
}

TEST(utWorkingFlag, WithoutFlagAndWindowOnlyRaisesAndLowersTheCounter) {
    {
        utWorkingFlag flag(nullptr, nullptr);
        EXPECT_TRUE(IsAppWorking());
    }
    EXPECT_FALSE(IsAppWorking());
}

TEST(utWorkingFlag, CancelEndsItOnce) {
    char busy = 0;
    utWorkingFlag flag(&busy, nullptr);
    flag.Cancel();
    EXPECT_FALSE(flag.IsActive());
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(AppWorkingCount(), 0);
    busy = 1; // the caller's own use after the end is left alone
    // A second Cancel that acted again would turn busy back to 0 and take the counter below zero.
    flag.Cancel();
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(AppWorkingCount(), 0);
}

TEST(utWorkingFlag, NestedUseLeavesTheOuterOperationMarked) {
    char busy = 0;
    FakeWindow window;
    utWorkingFlag outer(&busy, &window);
    {
        // The inner guard finds busy already at 1 and the window already disabled. Its end
        // therefore only takes the counter from 2 to 1.
        utWorkingFlag inner(&busy, &window);
        EXPECT_EQ(busy, 1);
        EXPECT_EQ(AppWorkingCount(), 2);
    }
    EXPECT_EQ(busy, 1);
    EXPECT_FALSE(window.IsEnabled());
    EXPECT_EQ(AppWorkingCount(), 1);
    outer.Cancel();
    EXPECT_EQ(busy, 0);
    EXPECT_TRUE(window.IsEnabled());
}

TEST(utWorkingFlag, AForeignValueIsReportedAndLeftAlone) {
    utRecordingHooks hooks;
    char busy = 0;
    {
        utWorkingFlag flag(&busy, nullptr);
        // 5 is neither 0 nor the 1 that the guard wrote, so the guard reports it and does not
        // overwrite it, yet still lowers the counter.
        busy = 5;
    }
    EXPECT_EQ(busy, 5);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text,
              QStringLiteral(
                  "Internal Error: (utWorkingFlag::Cancel) Please Save your Work and restart the program!"));
    EXPECT_EQ(AppWorkingCount(), 0);
}

TEST(utWorkingFlag, AWindowDeletedMeanwhileIsForgotten) {
    auto window = std::make_unique<FakeWindow>();
    utWorkingFlag flag(nullptr, window.get());
    window.reset();
    flag.Cancel();
    EXPECT_EQ(AppWorkingCount(), 0);
}

TEST(AppWorkingCounter, HandlerRunsOnTheEdgesOnly) {
    std::vector<bool> calls;
    SetAppWorkingHandler([&](bool working) { calls.push_back(working); });
    {
        utWorkingFlag a(nullptr, nullptr);
        utWorkingFlag b(nullptr, nullptr);
    }
    // The handler holds a reference to calls, so it is removed before the vector goes. The counter
    // ran 0, 1, 2, 1, 0, and only the first and last steps were reported.
    SetAppWorkingHandler(nullptr);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

} // namespace WorkingFlagTest
