// The drawing-panel form base: the group box framing the form and its look.
#include "forms/drawing/uiDrawingPanelDialog.h"

#include "app/MainFrame.h"
#include "app/TolvaneAppToolbox.h"
#include "support/AppTestHarness.h"
#include "util/gui/utXPGroupBox.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>

namespace uiDrawingPanelDialogTest {

namespace {
class FramedForm : public uiDrawingPanelDialog {
public:
    explicit FramedForm(bool showGroupBox) { SetShowGroupBox(showGroupBox); }
    void CreateControls() override { CreateFrame()->addWidget(Add(1182, new QLineEdit(this))); }
};
} // namespace

TEST(uiDrawingPanelDialog, GroupBoxFramesTheControlsAndPaintsTheBody) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    TolvaneAppToolbox* toolbox = harness.Frame().DrawingToolbox();
    auto* form = new FramedForm(true);
    ASSERT_NE(toolbox->ShowForm(form, 236, 119, 236), nullptr);
    utXPGroupBox* box = form->GetGroupBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(form->GetDlgItem(kDrawingPanelGroupBoxId), box);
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
    auto* form = new FramedForm(false);
    ASSERT_NE(harness.Frame().DrawingToolbox()->ShowForm(form, 236, 119, 236), nullptr);
    EXPECT_EQ(form->GetGroupBox(), nullptr);
    EXPECT_EQ(form->GetDlgItem(kDrawingPanelGroupBoxId), nullptr);
    EXPECT_FALSE(form->GetHostPaints());
    EXPECT_NE(form->GetDlgItem(1182), nullptr);
}

} // namespace uiDrawingPanelDialogTest
