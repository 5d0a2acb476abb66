// The tab form between "Edit Tabs ...." and "Close": tabs added, counted and deleted on the
// selected vectors, and the profile form back with its values, its tool and the tabs in its
// toolpath.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiTabForm.h"
#include "machining/mcEndMillTool.h"

#include <QCheckBox>
#include <QRadioButton>

namespace uiTabFormTest {

using namespace toolpathformtest;

// Goes from the profile form to the tab form and back, and also opens the tab form alone. Tabs are
// added to whatever vectors are selected, so the tests select a rectangle first, except the one
// that expects the message. The active form is looked up again after each switch, and the tabs are
// counted on the selection, not on the form.
class TabForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        uiProfileMachineForm::NameCounter().SetValue(1);
    }
    // Returns null when the command fails or another form is active. The tool is built here
    // instead of being picked from a list, so the values do not depend on stored tools.
    uiProfileMachineForm* OpenProfile() {
        if (!harness.Run(kProfileToolpathCommand))
            return nullptr;
        auto* form = Active<uiProfileMachineForm>();
        if (!form)
            return nullptr;
        mcToolData data;
        data.InMM = true;
        data.ToolDia = 6.0;
        data.Stepdown = 4.0;
        data.Stepover = 2.4;
        data.FeedRate = 1000.0;
        data.PlungeRate = 500.0;
        data.RateUnits = MM_MIN;
        data.SpindleSpeed = 18000;
        data.ToolNumber = 1;
        data.SetName("End Mill (6 mm)");
        // The form takes ownership of the tool.
        form->UseTool(std::make_unique<mcEndMillTool>(data));
        form->UpdateControls();
        return form;
    }
};

TEST_F(TabForm, AddCountDeleteAndBackToTheProfile) {
    document.Select(document.AddRectangle(20, 20, 120, 70));
    uiProfileMachineForm* profile = OpenProfile();
    ASSERT_NE(profile, nullptr);
    Type(kIdStrategyCutDepth, QStringLiteral("8"));
    profile->Page(kPageTabs)->Item<QCheckBox>(kIdTabsUse)->click(); // as the user does: the tab fields follow
    profile->Page(kPageTabs)->Item<QLineEdit>(kIdTabsThickness)->setText(QStringLiteral("2"));
    profile->Page(kPageTabs)->Item<QPushButton>(kIdTabsEdit)->click();
    // Lets the switch of forms finish before the active form is asked for.
    harness.ProcessEvents();

    auto* tabs = Active<uiTabForm>();
    ASSERT_NE(tabs, nullptr) << Boxes();
    harness.Control<QRadioButton>(kIdTabConstantNumber)->setChecked(true);
    Type(kIdTabNumber, QStringLiteral("3"));
    Click(kIdTabAdd);
    EXPECT_EQ(uiTabForm::CountSelectedTabs(), 3);
    Click(kIdTabDeleteAll);
    // Deleting first keeps the next count plain: the 4 tabs added below would otherwise join the 3
    // already there.
    EXPECT_EQ(uiTabForm::CountSelectedTabs(), 0);
    Type(kIdTabNumber, QStringLiteral("4"));
    Click(kIdTabAdd);
    EXPECT_EQ(uiTabForm::CountSelectedTabs(), 4);

    Click(kIdTabClose);
    // Looked up afresh, since the form that comes back need not be the object profile points to.
    auto* back = Active<uiProfileMachineForm>();
    ASSERT_NE(back, nullptr);
    EXPECT_DOUBLE_EQ(back->Record().profile.CutDepth, 8.0);
    EXPECT_DOUBLE_EQ(back->Record().profile.TabThickness, 2.0);
    EXPECT_TRUE(back->Record().profile.UseTabs);
    // The last number typed on the tab form has to reach the profile's record, beside the values
    // entered before leaving it.
    EXPECT_EQ(back->Record().tabs.NumTabs, 4);
    ASSERT_NE(back->GetSelectorTool(nullptr), nullptr) << "the tool came back";
    // The field is checked as well as the record, as one could be restored without the other.
    EXPECT_DOUBLE_EQ(harness.Control<QLineEdit>(kIdStrategyCutDepth)->text().toDouble(), 8.0);

    // Calculating shows that the restored form is usable, with its tool and the selected rectangle
    // still in place.
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
}

TEST_F(TabForm, NothingSelectedIsSaid) {
    // "Add tabs to selected vectors" opens the form without a profile behind it.
    ASSERT_TRUE(harness.Run(kAddTabsCommand));
    harness.ProcessEvents();
    ASSERT_NE(Active<uiTabForm>(), nullptr);
    Click(kIdTabAdd);
    // Asserted before back() is called, which is undefined on an empty container.
    ASSERT_FALSE(harness_hooks().boxes.empty());
    EXPECT_EQ(harness_hooks().boxes.back().text, uiToolpathText(kTextNoVectorsSelected));
    Click(kIdTabClose);
    EXPECT_EQ(ActiveForm(), nullptr) << "without a block the form closes to the command groups";
}

TEST_F(TabForm, ConstantDistanceClampsItsCounts) {
    // The corners (20, 20) and (120, 70) give sides of 100 and 50, so 2 * (100 + 50) = 300.
    document.Select(document.AddRectangle(20, 20, 120, 70)); // 300 mm round
    // The null stands for the missing profile: the form is opened on its own.
    ASSERT_TRUE(uiTabForm::Show(new uiTabForm(TolvaneApp::FormHost(), nullptr)));
    harness.ProcessEvents();
    harness.Control<QRadioButton>(kIdTabConstantDistance)->setChecked(true);
    // 300 / 50 = 6 tabs, which is above the maximum of 4 typed below, so the maximum decides.
    Type(kIdTabDistance, QStringLiteral("50"));
    Type(kIdTabMinimum, QStringLiteral("1"));
    Type(kIdTabMaximum, QStringLiteral("4"));
    Click(kIdTabAdd);
    EXPECT_EQ(uiTabForm::CountSelectedTabs(), 4) << "six by distance, at most four";
}

} // namespace uiTabFormTest
