/*
 * Tests the working count that SetAppWorking raises and lowers around long work, and what the
 * program refuses while it is above zero: toolpath commands, toolbox clicks, and closing the frame
 * or a form. The count nests, so the panes change state only when it leaves zero and when it
 * returns there. Most tests run without a document, where a toolpath command that gets through
 * answers with a beep; a recorded beep therefore means the command ran, and none means it was held
 * back. A command needs a registered form before it is enabled at all, so the fixture registers
 * one for the command it uses.
 */
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "support/AppTestHarness.h"
#include "util/gui/utProgressWidget.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utAppServices.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

namespace WorkingCountTest {

namespace {
constexpr int kProfileToolpath = 32896;

// Counts the enabled-state changes of a widget.
class EnableChangeCounter : public QObject {
public:
    // The widget's events pass through this object from here on. Qt drops the filter by itself
    // when the counter is destroyed, so it may live shorter than the widget.
    explicit EnableChangeCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            ++changes;
        // False passes the event on, so the widget behaves as it would without the counter.
        return false;
    }
    int changes = 0;
};

// A form for each toolpath command, as the toolpath forms' library registers them: a command
// without one stays greyed.
void RegisterStandInForms(TolvaneApp& app, std::initializer_list<int> commands) {
    for (int id : commands) {
        TolvaneFormHost::FormSpec spec;
        // Registering is enough to enable the command. The maker can return null because the tests
        // run these commands without a document, and they beep instead of opening a form.
        spec.make = [] { return static_cast<utTaskPanelDlg*>(nullptr); };
        app.RegisterToolpathForm(id, spec);
    }
}

class WorkingCount : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        RegisterStandInForms(harness.App(), {kProfileToolpath});
    }

    // Raises the count for the rest of the test.
    void Raise() { SetAppWorking(true); }

    AppTestHarness harness;
};

// What a toolpath command plays when no document is open; the tests compare whole lists with it,
// so an extra beep fails them too.
const utRecordingHooks::BeepRecord kNoDocumentBeep{3000, 250};
} // namespace

TEST_F(WorkingCount, RaisedTwiceDisablesTheFormPanesOnceAndLoweredTwiceEnablesThemOnce) {
    MainFrame& frame = harness.Frame();
    ASSERT_NE(frame.DrawingToolbox(), nullptr);
    EnableChangeCounter pane(frame.DrawingToolbox());
    SetAppWorking(true);
    SetAppWorking(true);
    // The second raise takes the count from 1 to 2 and must not touch the pane again.
    EXPECT_EQ(pane.changes, 1);
    EXPECT_FALSE(frame.DrawingToolbox()->isEnabled());
    EXPECT_TRUE(frame.menuBar()->isEnabled()) << "the menus open; the commands that edit are disabled";
    EXPECT_TRUE(frame.MdiArea()->isEnabled()) << "the views stay open to look at";
    EXPECT_TRUE(frame.StartupToolbox()->isEnabled()) << "the start-up toolbox is never disabled";
    // From 2 to 1 work is still going on, so the pane stays disabled.
    SetAppWorking(false);
    EXPECT_FALSE(frame.DrawingToolbox()->isEnabled());
    SetAppWorking(false);
    // One change on the way down and one on the way up, although the count was set four times.
    EXPECT_EQ(pane.changes, 2);
    EXPECT_TRUE(frame.DrawingToolbox()->isEnabled());
    EXPECT_TRUE(harness.Hooks().boxes.empty());
}

TEST_F(WorkingCount, LoweringBelowZeroReportsAndLeavesZero) {
    SetAppWorking(true);
    SetAppWorking(false);
    // The count is already back at zero here, so this call would make it -1; it is reported in a
    // box and the count stays 0.
    SetAppWorking(false);
    EXPECT_EQ(AppWorkingCount(), 0);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, QStringLiteral("Internal Error: Working count went negative"));
    EXPECT_TRUE(harness.Frame().menuBar()->isEnabled());
}

TEST_F(WorkingCount, CommandsAreIgnoredWhileWorking) {
    Raise();
    EXPECT_FALSE(harness.IsEnabled(kProfileToolpath));
    EXPECT_FALSE(harness.Run(kProfileToolpath));
    // Post gives no result to check, so the missing beep is the evidence.
    harness.Post(kProfileToolpath);
    EXPECT_TRUE(harness.Hooks().beeps.empty());
    SetAppWorking(false);
    harness.Post(kProfileToolpath);
    // Exactly one beep also shows that the command posted during the work was dropped and not kept
    // for later.
    EXPECT_EQ(harness.Hooks().beeps, std::vector<utRecordingHooks::BeepRecord>{kNoDocumentBeep});
}

TEST_F(WorkingCount, CloseBoxIsRefusedWhileWorking) {
    MainFrame& frame = harness.Frame();
    int closed = 0;
    // Counts the closes the frame announces: a refused close must not send the signal.
    QObject::connect(&frame, &MainFrame::closed, [&closed] { ++closed; });
    frame.show();
    Raise();
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(closed, 0);
    SetAppWorking(false);
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(closed, 1);
}

TEST_F(WorkingCount, ToolboxClicksAreIgnoredWhileWorking) {
    TolvaneAppToolbox* startup = harness.Frame().StartupToolbox();
    Raise();
    startup->GetTaskPanel()->OnClick(kProfileToolpath);
    // The click's command is run from the event loop, so without this the empty list of beeps
    // would prove nothing.
    harness.ProcessEvents();
    EXPECT_TRUE(harness.Hooks().beeps.empty());
    SetAppWorking(false);
    startup->GetTaskPanel()->OnClick(kProfileToolpath);
    harness.ProcessEvents();
    EXPECT_EQ(harness.Hooks().beeps.size(), 1u) << "the same click runs once the work is done";
}

TEST_F(WorkingCount, ClosingAFormWhileWorkingShowsTheRefusalAndKeepsIt) {
    TolvaneAppToolbox* toolbox = harness.Frame().DrawingToolbox();
    auto* form = new utTaskPanelDlg;
    ASSERT_NE(toolbox->ShowForm(form, 230, 164, 230), nullptr);
    Raise();
    // The toolbox refuses aloud, with a box, while the frame's CloseForm below refuses in silence.
    // The box count staying at 1 tells the two apart.
    EXPECT_FALSE(toolbox->RemoveActiveForm());
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text,
              QStringLiteral("Error: Removing dialog box while app is working !"));
    EXPECT_EQ(toolbox->GetActiveForm(), form);
    harness.Frame().CloseForm(form);
    EXPECT_EQ(harness.Hooks().boxes.size(), 1u) << "the frame's close is ignored without a message";
    EXPECT_EQ(toolbox->GetActiveForm(), form);
    SetAppWorking(false);
    // The same call that was ignored above works once the count is back at zero.
    harness.Frame().CloseForm(form);
    EXPECT_FALSE(toolbox->HasActiveForm());
}

TEST_F(WorkingCount, FocusReturnsAfterTheWork) {
    MainFrame& frame = harness.Frame();
    frame.show();
    frame.activateWindow();
    QWidget* focus = frame.MdiArea();
    focus->setFocus();
    harness.ProcessEvents();
    Raise();
    SetAppWorking(false);
    harness.ProcessEvents();
    EXPECT_EQ(QApplication::focusWidget(), focus);
}

TEST(ToolpathCommands, WithoutDocumentBeepAndOpenNothing) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    const int commands[] = {32894, 32896, 33029, 33067, 33059, 33137, 33239,
                            33241, 33243, 33213, 33203, 33063, 32902, 32957};
    for (int id : commands)
        EXPECT_FALSE(harness.IsEnabled(id)) << id << ": no form, greyed";
    // This list must name the same ids as the array above; one left out would stay greyed and fail
    // in the loop below.
    RegisterStandInForms(harness.App(), {32894, 32896, 33029, 33067, 33059, 33137, 33239, 33241, 33243, 33213,
                                         33203, 33063, 32902, 32957});
    for (int id : commands) {
        // Cleared in each round, so every command has to give its own single beep.
        harness.Hooks().beeps.clear();
        EXPECT_TRUE(harness.IsEnabled(id)) << id;
        EXPECT_TRUE(harness.Run(id)) << id;
        EXPECT_EQ(harness.Hooks().beeps, std::vector<utRecordingHooks::BeepRecord>{kNoDocumentBeep}) << id;
    }
    harness.ProcessEvents();
    EXPECT_FALSE(harness.Frame().IsPaneVisible(kToolpathPaneId));
    EXPECT_TRUE(harness.Frame().IsStartupMode());
    EXPECT_TRUE(harness.Hooks().boxes.empty());
}

TEST(ToolpathCommands, UnhandledCommandIsDisabled) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    EXPECT_FALSE(harness.IsEnabled(32787)) << "the drawing tools arrive with the document";
    EXPECT_FALSE(harness.Run(32787));
    EXPECT_TRUE(harness.IsEnabled(33500)) << "accepted and ignored";
}

} // namespace WorkingCountTest

namespace WorkingCountTest {

TEST_F(WorkingCount, ProgressBarShowsInTheStatusBarAndHoldsTheWork) {
    MainFrame& frame = harness.Frame();
    ASSERT_NE(frame.DrawingToolbox(), nullptr);
    {
        // The object holds the working count for as long as it lives, so the end of this scope is
        // the end of the work.
        zdProgress progress(QStringLiteral("Calculating"));
        progress.SetPercent(40);
        EXPECT_TRUE(IsAppWorking());
        EXPECT_FALSE(frame.DrawingToolbox()->isEnabled());
        // The bar is looked for among the status bar's children, where it has to be for the user
        // to see it.
        EXPECT_NE(frame.statusBar()->findChild<utProgressWidget*>(), nullptr);
    }
    harness.ProcessEvents();
    EXPECT_FALSE(IsAppWorking());
    EXPECT_TRUE(frame.DrawingToolbox()->isEnabled());
}

} // namespace WorkingCountTest
