// The drawing-panel form base: the group box framing the form and its look, and closing through
// the form host.
#include "forms/drawing/uiDrawingPanelDialog.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneFormHost.h"
#include "forms/drawing/CCircleForm.h"
#include "support/AppTestHarness.h"
#include "support/utGuiTestApp.h"
#include "support/utTestFolders.h"
#include "util/gui/utXPGroupBox.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>
#include <vector>

namespace uiDrawingPanelDialogTest {

namespace {
// Stands in for a real form with a single control, and makes three members of the base callable
// from the tests through the using lines.
class FramedForm : public uiDrawingPanelDialog {
public:
    FramedForm(TolvaneFormHost& host, bool showGroupBox) : uiDrawingPanelDialog(host) {
        // Set in the constructor because CreateControls, run later, calls CreateFrame, whose
        // result depends on it.
        SetShowGroupBox(showGroupBox);
    }
    void CreateControls() override { CreateFrame()->addWidget(Add(1182, new QLineEdit(this))); }
    using uiDrawingPanelDialog::CloseOverFoldedGroups;
    using uiDrawingPanelDialog::CloseShownAlone;
    using uiDrawingPanelDialog::SetClearsCommandGroups;
};

// What a drawing form asks of the application, recorded.
class RecordingFormHost : public TolvaneFormHost {
public:
    std::vector<bool> drawingFormsClosed; // with the command groups shown again or not
    std::vector<const utTaskPanelDlg*> formsClosed;
    std::vector<const utTaskPanelDlg*> givenShortcuts;

    // The overrides only note the call and neither close nor delete the form, so the tests can
    // keep their forms on the stack and compare addresses afterwards.
    void CloseDrawingForm(bool showCommands) override { drawingFormsClosed.push_back(showCommands); }
    void CloseForm(utTaskPanelDlg& form) override { formsClosed.push_back(&form); }
    void AddFormAccelerators(utTaskPanelDlg& form) override { givenShortcuts.push_back(&form); }
};
} // namespace

TEST(uiDrawingPanelDialog, GroupBoxFramesTheControlsAndPaintsTheBody) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    TolvaneAppToolbox* toolbox = harness.Frame().DrawingToolbox();
    auto* form = new FramedForm(TolvaneApp::FormHost(), true);
    ASSERT_NE(toolbox->ShowForm(form, 236, 119, 236), nullptr);
    utXPGroupBox* box = form->GetGroupBox();
    ASSERT_NE(box, nullptr);
    // The box has to be reachable by its id as well as through the getter, and both have to give
    // the same widget.
    EXPECT_EQ(form->GetDlgItem(kDrawingPanelGroupBoxId), box);
    // Holds at any depth, so the control may sit in a layout or container inside the box.
    EXPECT_TRUE(box->isAncestorOf(form->GetDlgItem(1182)));
    EXPECT_EQ(box->GetStyle(), kDrawingPanelGroupBoxStyle);
    EXPECT_EQ(box->GetCaptionBandColour(), QColor(240, 240, 240));
    EXPECT_EQ(box->GetBodyColour(), QColor(255, 255, 255));
    EXPECT_TRUE(box->GetCaptionFont().bold());
    EXPECT_TRUE(form->GetHostPaints()) << "the box paints the form's body";
}

TEST(uiDrawingPanelDialog, WithoutGroupBoxTheFormPaintsItself) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    auto* form = new FramedForm(TolvaneApp::FormHost(), false);
    ASSERT_NE(harness.Frame().DrawingToolbox()->ShowForm(form, 236, 119, 236), nullptr);
    EXPECT_EQ(form->GetGroupBox(), nullptr);
    EXPECT_EQ(form->GetDlgItem(kDrawingPanelGroupBoxId), nullptr);
    EXPECT_FALSE(form->GetHostPaints());
    // The control must still be made and found by its id; only the box around it is left out.
    EXPECT_NE(form->GetDlgItem(1182), nullptr);
}

// Without the application: a form closes through the host it was made with.
TEST(uiDrawingPanelDialog, ClosesThroughItsHost) {
    // Widgets need a running Qt application, which this supplies without starting a TolvaneApp.
    // The ASSERT below makes sure none exists, so a close can be seen only through the recording
    // host.
    utEnsureTestApp();
    utClearSettings();
    ASSERT_EQ(TolvaneApp::Instance(), nullptr);
    RecordingFormHost host;
    struct Case {
        bool clearsCommandGroups;
    };
    for (const Case& c : {Case{true}, Case{false}}) {
        // Emptied in each round, so the comparison below demands exactly one call and not just a
        // matching last one.
        host.drawingFormsClosed.clear();
        FramedForm form(host, true);
        form.SetClearsCommandGroups(c.clearsCommandGroups);
        form.CloseShownAlone();
        // The braces make a list of one value, not a size: for the first case the host must have
        // been called once with true, for the second once with false.
        EXPECT_EQ(host.drawingFormsClosed, std::vector<bool>{c.clearsCommandGroups})
            << "the command groups come back when the form had cleared them";
    }
    host.formsClosed.clear();
    FramedForm folded(host, false);
    // This way of closing goes to CloseForm with the form itself, and not to CloseDrawingForm with
    // a flag.
    folded.CloseOverFoldedGroups();
    EXPECT_EQ(host.formsClosed, std::vector<const utTaskPanelDlg*>{&folded});
}

// Without the application: a drawing form takes its shortcuts from its host as it is made.
TEST(uiDrawingPanelDialog, DrawingFormTakesTheShortcutsOfItsHost) {
    utEnsureTestApp();
    utClearSettings();
    ASSERT_EQ(TolvaneApp::Instance(), nullptr);
    RecordingFormHost host;
    // Constructing the form is enough. It is never shown, so the recorded call can come only from
    // the constructor, and exactly one is expected.
    CCircleForm form(host, nullptr);
    EXPECT_EQ(host.givenShortcuts, std::vector<const utTaskPanelDlg*>{&form});
}

} // namespace uiDrawingPanelDialogTest
