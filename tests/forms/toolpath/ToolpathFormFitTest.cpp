// In a 1280 x 800 window every toolpath form fits the width of its pane: the
// pane scrolls a tall form vertically but never cuts one off at the side, and the pane keeps a
// width the user drags it to.
#include "ToolpathFormTestSupport.h"

#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "support/FormPaneFit.h"

namespace ToolpathFormFitTest {

using namespace toolpathformtest;
using namespace formpanefit;

namespace {
constexpr int kFileNew = 57600;

struct FormCommand {
    int id;
    const char* name;
};
constexpr FormCommand kForms[] = {
    {kSetupMaterialCommand, "Material Setup"},
    {kProfileToolpathCommand, "Profile"},
    {kPocketToolpathCommand, "Pocket"},
    {kVCarveToolpathCommand, "V-carve"},
    {kDrillingToolpathCommand, "Drilling"},
    {kSaveToolpathCommand, "Save Toolpaths"},
    {kToolpathSummaryCommand, "Toolpath Summary"},
};

class FormFit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        mcMaterialBlock block;
        block.Setup(true, 200, 120, 18, BLC, gePoint2(0, 0), Z_TOP);
        NewDocumentRequest pending(QString(), block);
        ASSERT_TRUE(harness.Run(kFileNew));
        Settle();
        ASSERT_NE(harness.App().GetTolvaneCadDoc(), nullptr);
    }
    void TearDown() override {
        for (TolvaneAppToolbox* toolbox :
             {harness.Frame().ToolpathToolbox(), harness.Frame().DrawingToolbox()})
            if (toolbox)
                toolbox->RemoveActiveForm();
        Settle();
    }
    // The hosted form of any toolbox.
    utTaskPanelDlg* ActiveForm() {
        for (TolvaneAppToolbox* toolbox :
             {harness.Frame().ToolpathToolbox(), harness.Frame().DrawingToolbox()})
            if (toolbox && toolbox->GetActiveForm())
                return toolbox->GetActiveForm();
        return nullptr;
    }
    // Layout requests travel up one level for each round of events.
    void Settle() {
        for (int i = 0; i < 10; ++i)
            harness.ProcessEvents();
    }

    AppTestHarness harness;
};
} // namespace

TEST_F(FormFit, EveryFormFitsItsPaneAtTheSmallWindowSize) {
    for (const FormCommand& command : kForms) {
        ASSERT_TRUE(harness.Run(command.id)) << command.name;
        Settle();
        utTaskPanelDlg* form = ActiveForm();
        ASSERT_NE(form, nullptr) << command.name;
        ExpectFitsItsPane(*form, command.name);
        TearDown();
    }
}

TEST_F(FormFit, ThePaneKeepsTheWidthTheUserGivesIt) {
    ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
    Settle();
    utTaskPanelDlg* form = ActiveForm();
    ASSERT_NE(form, nullptr);
    QDockWidget* pane = PaneOf(form);
    ASSERT_NE(pane, nullptr);
    const int before = pane->width();
    harness.Frame().resizeDocks({pane}, {before + 150}, Qt::Horizontal);
    Settle();
    EXPECT_GE(pane->width(), before + 140) << "widened by the user";
    EXPECT_GE(form->width(), ScrollerOf(form)->viewport()->width() - 40) << "the form takes the room";
    ExpectFitsItsPane(*form, "widened");
}

} // namespace ToolpathFormFitTest
