// The profile form: its controls and the records they stand for in millimetres and inches, the
// advanced pages, Calculate on a selected rectangle, editing the toolpath it made, and a refused
// field that stops Calculate.
#include "ToolpathFormTestSupport.h"

#include "forms/toolpath/uiProfileMachineForm.h"
#include "machining/mcEndMillTool.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTabWidget>

namespace uiProfileMachineFormTest {

using namespace toolpathformtest;

std::unique_ptr<mcTool> EndMill(bool inMM) {
    mcToolData data;
    data.InMM = inMM;
    data.ToolDia = inMM ? 6.0 : 0.25;
    data.Stepdown = inMM ? 3.0 : 0.125;
    data.Stepover = inMM ? 2.4 : 0.1;
    data.FeedRate = inMM ? 1000.0 : 40.0;
    data.PlungeRate = inMM ? 500.0 : 20.0;
    data.RateUnits = inMM ? MM_MIN : INCHES_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = 1;
    data.SetName("End Mill");
    return std::make_unique<mcEndMillTool>(data);
}

class ProfileForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiProfileMachineForm::NameCounter().SetValue(1);
    }
    uiProfileMachineForm* Open(mcToolpath* editing = nullptr) {
        auto* form = new uiProfileMachineForm(true);
        if (editing)
            EXPECT_TRUE(form->LoadFromToolpath(editing));
        if (!uiMachiningTemplateDialog::ShowInToolpathToolbox(form, uiProfileMachineForm::kDialogId,
                                                              uiProfileMachineForm::kTitleStringId,
                                                              uiProfileMachineForm::kDialogId))
            return nullptr;
        harness.ProcessEvents();
        return Active<uiProfileMachineForm>();
    }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
    QLineEdit* PageEdit(uiProfileMachineForm& form, int page, int id) { return form.Page(page)->Item<QLineEdit>(id); }
    QCheckBox* PageCheck(uiProfileMachineForm& form, int page, int id) { return form.Page(page)->Item<QCheckBox>(id); }
};

struct UnitCase {
    const char* name;
    bool inMM;
    const char *cutDepth, *allowance, *tabLength, *tabThickness, *leadLength, *rampDistance;
    double cutDepthValue, allowanceValue, tabLengthValue, tabThicknessValue, leadValue, rampValue;
};

// Controls to records and back, in a millimetre and an inch job.
TEST_F(ProfileForm, EveryControlMapsToItsRecordField) {
    const UnitCase cases[] = {
        {"mm", true, "-6.5", "-0.2", "10", "2.5", "12", "40", 6.5, -0.2, 10.0, 2.5, 12.0, 40.0},
        {"inch", false, "0.75", "0.01", "0.5", "0.125", "1", "4", 0.75, 0.01, 0.5, 0.125, 1.0, 4.0},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetAppInMM(c.inMM);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(c.inMM, c.inMM ? 200 : 8, c.inMM ? 100 : 4, c.inMM ? 18 : 0.75, BLC,
                                                gePoint2(0, 0), Z_TOP));
        uiProfileMachineForm* form = Open();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Records().job.InMM(), c.inMM);
        harness.Control<QLineEdit>(kIdProfileCutDepth)->setText(QString::fromLatin1(c.cutDepth));
        harness.Control<QLineEdit>(kIdProfileAllowance)->setText(QString::fromLatin1(c.allowance));
        harness.Control<QRadioButton>(kIdProfileSideInside)->setChecked(true);
        harness.Control<QRadioButton>(kIdProfileConventional)->setChecked(true);
        harness.Control<QCheckBox>(kIdProfileKeepStartPoints)->setChecked(true);
        PageCheck(*form, kPageTabs, kIdTabsUse)->setChecked(true);
        PageEdit(*form, kPageTabs, kIdTabsLength)->setText(QString::fromLatin1(c.tabLength));
        PageEdit(*form, kPageTabs, kIdTabsThickness)->setText(QString::fromLatin1(c.tabThickness));
        PageCheck(*form, kPageLeads, kIdLeadsUse)->setChecked(true);
        PageEdit(*form, kPageLeads, kIdLeadsLength)->setText(QString::fromLatin1(c.leadLength));
        PageCheck(*form, kPageRamps, kIdRampsUse)->setChecked(true);
        PageEdit(*form, kPageRamps, kIdRampsDistance)->setText(QString::fromLatin1(c.rampDistance));
        PageCheck(*form, kPageCorners, kIdCornersSquare)->setChecked(true);
        ASSERT_TRUE(form->UpdateData(true));
        const uiProfileFormRecords& r = form->Records();
        EXPECT_DOUBLE_EQ(r.profile.CutDepth, c.cutDepthValue) << "absolute value taken";
        EXPECT_DOUBLE_EQ(r.profile.Allowance, c.allowanceValue) << "signed";
        EXPECT_EQ(r.profile.ProfileSide, PROFILE_INSIDE);
        EXPECT_EQ(r.profile.CutDirection, CONVENTIONAL_DIRECTION);
        EXPECT_TRUE(r.profile.KeepStartPoints);
        EXPECT_TRUE(r.profile.UseTabs);
        EXPECT_DOUBLE_EQ(r.profile.TabLength, c.tabLengthValue);
        EXPECT_DOUBLE_EQ(r.profile.TabThickness, c.tabThicknessValue);
        EXPECT_TRUE(r.leads.DoLeadIn);
        EXPECT_DOUBLE_EQ(r.leads.LeadLength, c.leadValue);
        EXPECT_TRUE(r.ramping.DoRamping);
        EXPECT_DOUBLE_EQ(r.ramping.RampDistance, c.rampValue);
        EXPECT_TRUE(r.profile.CreateSquareCorners);
        EXPECT_FALSE(r.profile.CornerSharpen);

        // And back: the records written into cleared controls.
        harness.Control<QLineEdit>(kIdProfileCutDepth)->clear();
        PageEdit(*form, kPageTabs, kIdTabsThickness)->clear();
        harness.Control<QRadioButton>(kIdProfileSideOn)->setChecked(true);
        form->UpdateData(false);
        EXPECT_DOUBLE_EQ(Text(kIdProfileCutDepth).toDouble(), c.cutDepthValue);
        EXPECT_DOUBLE_EQ(PageEdit(*form, kPageTabs, kIdTabsThickness)->text().toDouble(), c.tabThicknessValue);
        EXPECT_TRUE(harness.Control<QRadioButton>(kIdProfileSideInside)->isChecked());
        CloseForms();
    }
    SetAppInMM(true);
}

TEST_F(ProfileForm, AdvancedPagesAreATabControl) {
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    auto* pages = harness.Control<QTabWidget>(kIdProfileAdvanced);
    ASSERT_NE(pages, nullptr);
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Tabs"), QStringLiteral("Leads"), QStringLiteral("Ramps"),
                                   QStringLiteral("Corners")}));
    EXPECT_FALSE(PageCheck(*form, kPageTabs, kIdTabsUse)->isChecked()) << "a new form starts without tabs";
}

TEST_F(ProfileForm, WithoutAToolCalculateIsDisabled) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(harness.Control<QLabel>(kIdProfileToolName)->text(), QStringLiteral("No tool selected"));
    EXPECT_FALSE(harness.Control<QPushButton>(kIdCalculate)->isEnabled());
    EXPECT_FALSE(harness.Control<QPushButton>(kIdProfileEditTool)->isEnabled());
}

// Calculate makes "Profile 1"; editing it shows the same values and Calculate replaces it.
TEST_F(ProfileForm, CalculateThenEditReplacesInPlace) {
    document.Select(document.AddRectangle(20, 20, 120, 70));
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->UseTool(EndMill(true));
    form->UpdateControls();
    harness.Control<QLineEdit>(kIdProfileCutDepth)->setText(QStringLiteral("6"));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
    EXPECT_EQ(made->GetName(), QStringLiteral("Profile 1"));
    EXPECT_LE(made->GetStatistics().minZ, -6.0 + 1e-9);
    EXPECT_GE(made->GetStatistics().minZ, -6.0 - 1e-9);
    const GUID id = made->GetId();
    CloseForms();

    uiProfileMachineForm* editing = Open(made);
    ASSERT_NE(editing, nullptr);
    EXPECT_DOUBLE_EQ(Text(kIdProfileCutDepth).toDouble(), 6.0);
    EXPECT_EQ(Text(kIdProfileName), QStringLiteral("Profile 1"));
    EXPECT_TRUE(harness.Control<QRadioButton>(kIdProfileSideOutside)->isChecked());
    harness.Control<QLineEdit>(kIdProfileCutDepth)->setText(QStringLiteral("9"));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << "replaced, not added";
    mcToolpath* replaced = GetAppToolpathManager().GetToolpath(0);
    EXPECT_TRUE(utUuidEqual(&replaced->GetId(), &id));
    EXPECT_NEAR(replaced->GetStatistics().minZ, -9.0, 1e-9);
}

// A field that is not a number stops Calculate with its message; no toolpath from an old value.
TEST_F(ProfileForm, RefusedFieldStopsCalculate) {
    document.Select(document.AddRectangle(20, 20, 120, 70));
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->UseTool(EndMill(true));
    form->UpdateControls();
    PageEdit(*form, kPageTabs, kIdTabsThickness)->setText(QStringLiteral("thick"));
    Click(kIdCalculate);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
    ASSERT_FALSE(harness_hooks().boxes.empty());
    EXPECT_EQ(harness_hooks().boxes.back().text, uiToolpathText(kTextEnterANumber));
}

} // namespace uiProfileMachineFormTest
