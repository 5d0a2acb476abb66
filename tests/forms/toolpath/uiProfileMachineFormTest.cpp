// The profile form: its controls and the records they stand for in millimetres and inches, the
// advanced pages, Calculate on a selected rectangle, editing the toolpath it made, and a refused
// field that stops Calculate.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "forms/toolpath/uiProfileMachineForm.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcToolpathMove.h"
#include "machining/mcToolpathOutput.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

namespace uiProfileMachineFormTest {

using namespace toolpathformtest;

// The inch tool is a tool of its own with round inch sizes, not the metric one converted. Later
// tests build on the metric numbers: a radius of 3 mm for the offsets, and a step down of 3 mm,
// which makes a 6 mm cut two passes.
std::unique_ptr<mcTool> EndMill(bool inMM) {
    mcToolData data;
    data.InMM = inMM;
    data.ToolDia = inMM ? 6.0 : 0.25;
    data.Stepdown = inMM ? 3.0 : 0.125;
    data.Stepover = inMM ? 2.4 : 0.1;
    data.FeedRate = inMM ? 1000.0 : 40.0;
    data.PlungeRate = inMM ? 500.0 : 20.0;
    // The rate unit has to change together with the feed and plunge numbers, as 1000 and 40 mean
    // nothing without it.
    data.RateUnits = inMM ? MM_MIN : INCHES_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = 1;
    data.SetName("End Mill");
    return std::make_unique<mcEndMillTool>(data);
}

// Prepares the name counter and offers two ways to a control: Text goes by id through the harness,
// while PageEdit and PageCheck ask one of the advanced pages, which are dialogs with items of
// their own.
class ProfileForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        // The counter is shared by all profile forms, so it is set back for names such as "Profile
        // 1" to hold in whatever order the tests run.
        uiProfileMachineForm::NameCounter().SetValue(1);
    }
    // An existing toolpath is loaded before the form is shown. The mode passed here is for a new
    // form; a loaded toolpath brings its own. Returns nullptr when the form is not shown, and
    // otherwise the form that is active after the pending events have run.
    uiProfileMachineForm* Open(mcToolpath* editing = nullptr, int mode = PROFILE_NORMAL) {
        auto* form = new uiProfileMachineForm(TolvaneApp::FormHost(), mode, true);
        if (editing) {
            // Non-fatal on purpose, since a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(form->LoadFromToolpath(editing));
        }
        if (!uiProfileMachineForm::Show(form))
            return nullptr;
        harness.ProcessEvents();
        return Active<uiProfileMachineForm>();
    }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
    QLineEdit* PageEdit(uiProfileMachineForm& form, int page, int id) {
        return form.Page(page)->Item<QLineEdit>(id);
    }
    QCheckBox* PageCheck(uiProfileMachineForm& form, int page, int id) {
        return form.Page(page)->Item<QCheckBox>(id);
    }
};

// Typed texts first, then the numbers the records must hold, in the same order. The cut depth
// loses its sign ("-6.5" gives 6.5) and the allowance keeps it.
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
        // The units have to be set before the form is opened, because its record takes them from
        // the job at that moment, as the check on the record's job confirms.
        SetAppInMM(c.inMM);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(c.inMM, c.inMM ? 200 : 8, c.inMM ? 100 : 4,
                                                c.inMM ? 18 : 0.75, BLC, gePoint2(0, 0), Z_TOP));
        uiProfileMachineForm* form = Open();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Record().job.InMM(), c.inMM);
        harness.Control<QLineEdit>(kIdStrategyCutDepth)->setText(QString::fromLatin1(c.cutDepth));
        harness.Control<QLineEdit>(kIdProfileAllowance)->setText(QString::fromLatin1(c.allowance));
        // Inside and conventional are picked because a form that ignored these radios would have
        // to hold exactly these two values already to pass.
        harness.Control<QRadioButton>(kIdProfileSideInside)->setChecked(true);
        harness.Control<QRadioButton>(kIdProfileConventional)->setChecked(true);
        harness.Control<QCheckBox>(kIdProfileKeepStartPoints)->setChecked(true);
        // Set from code, the controls take their new state whether or not the page has them
        // enabled, so the order of these lines is free. Tests that click have to keep to an order.
        PageCheck(*form, kPageTabs, kIdTabsUse)->setChecked(true);
        PageEdit(*form, kPageTabs, kIdTabsLength)->setText(QString::fromLatin1(c.tabLength));
        PageEdit(*form, kPageTabs, kIdTabsThickness)->setText(QString::fromLatin1(c.tabThickness));
        PageCheck(*form, kPageLeads, kIdLeadsUse)->setChecked(true);
        PageEdit(*form, kPageLeads, kIdLeadsLength)->setText(QString::fromLatin1(c.leadLength));
        PageCheck(*form, kPageRamps, kIdRampsUse)->setChecked(true);
        PageEdit(*form, kPageRamps, kIdRampsDistance)->setText(QString::fromLatin1(c.rampDistance));
        PageCheck(*form, kPageCorners, kIdCornersSquare)->setChecked(true);
        ASSERT_TRUE(form->UpdateData(true));
        const uiProfileFormRecords& r = form->Record();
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
        // Choosing square corners on the corners page must leave the sharpening choice off.
        EXPECT_FALSE(r.profile.CornerSharpen);

        // And back: the records written into cleared controls.
        harness.Control<QLineEdit>(kIdStrategyCutDepth)->clear();
        PageEdit(*form, kPageTabs, kIdTabsThickness)->clear();
        // The side is moved away from the recorded one, so the inside radio can be checked again
        // below only if UpdateData(false) sets it.
        harness.Control<QRadioButton>(kIdProfileSideOn)->setChecked(true);
        form->UpdateData(false);
        EXPECT_DOUBLE_EQ(Text(kIdStrategyCutDepth).toDouble(), c.cutDepthValue);
        EXPECT_DOUBLE_EQ(PageEdit(*form, kPageTabs, kIdTabsThickness)->text().toDouble(),
                         c.tabThicknessValue);
        EXPECT_TRUE(harness.Control<QRadioButton>(kIdProfileSideInside)->isChecked());
        // The next case opens its own form in other units, so this one has to be gone first.
        CloseForms();
    }
    // This fixture does not restore the units when a test ends, so the inch setting of the last
    // case is undone here.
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
    // The order of the titles is compared as well as the set, so a page that changes place is
    // noticed.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Tabs"), QStringLiteral("Leads"), QStringLiteral("Ramps"),
                                   QStringLiteral("Order"), QStringLiteral("Corners")}));
    EXPECT_FALSE(PageCheck(*form, kPageTabs, kIdTabsUse)->isChecked()) << "a new form starts without tabs";
}

TEST_F(ProfileForm, AddingTabsShowsTheVectorsTabsInTheDrawingWhileTheFormIsOpen) {
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    // A reference to the live view, so the later checks see its current state without fetching it
    // again.
    const gxCadView& view = *document.GetDrawingView();
    EXPECT_FALSE(view.IsShowingTabs());
    EXPECT_FALSE(form->Page(kPageTabs)->Item<QLineEdit>(kIdTabsLength)->isEnabled());
    // A click, so that the form's own handler runs. No UpdateData or UpdateControls is called
    // before the drawing is checked, which means the tick alone must show the tabs.
    PageCheck(*form, kPageTabs, kIdTabsUse)->click();
    harness.ProcessEvents();
    EXPECT_TRUE(view.IsShowingTabs());
    EXPECT_TRUE(form->Page(kPageTabs)->Item<QLineEdit>(kIdTabsLength)->isEnabled());
    // A lower bound, because the test needs the drawing to be refreshed but does not fix how
    // often.
    EXPECT_GE(document.redraws, 1);
    CloseForms();
    // Showing the tabs is a state of the drawing view and would outlive the form, so closing the
    // form has to switch it off again.
    EXPECT_FALSE(view.IsShowingTabs()) << "closing the form hides them";
}

// With no tool there is nothing to edit either, so the edit button is checked together with
// Calculate.
TEST_F(ProfileForm, WithoutAToolCalculateIsDisabled) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(harness.Control<QLabel>(kIdToolName)->text(), QStringLiteral("No tool selected"));
    EXPECT_FALSE(harness.Control<QPushButton>(kIdCalculate)->isEnabled());
    EXPECT_FALSE(harness.Control<QPushButton>(kIdEditTool)->isEnabled());
}

// Calculate makes "Profile 1"; editing it shows the same values and Calculate replaces it.
TEST_F(ProfileForm, CalculateThenEditReplacesInPlace) {
    document.Select(document.AddRectangle(20, 20, 120, 70));
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->UseTool(EndMill(true));
    // UseTool is called from code, so Calculate becomes available only once the controls are
    // refreshed; a click on a disabled button does nothing.
    form->UpdateControls();
    harness.Control<QLineEdit>(kIdStrategyCutDepth)->setText(QStringLiteral("6"));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
    EXPECT_EQ(made->GetName(), QStringLiteral("Profile 1"));
    // The two one-sided checks together hold the lowest point to -6 within 1e-9: neither too
    // shallow nor too deep.
    EXPECT_LE(made->GetStatistics().minZ, -6.0 + 1e-9);
    EXPECT_GE(made->GetStatistics().minZ, -6.0 - 1e-9);
    // Copied before the edit, because "made" no longer stands for the toolpath once it has been
    // replaced.
    const GUID id = made->GetId();
    CloseForms();
    // Cleared so that the count of one below can come only from the form, which finds the
    // toolpath's vectors and selects them again.
    document.selection.Clear();

    uiProfileMachineForm* editing = Open(made);
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(document.selection.GetCount(), 1) << "its vectors are selected again";
    EXPECT_DOUBLE_EQ(Text(kIdStrategyCutDepth).toDouble(), 6.0);
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("Profile 1"));
    EXPECT_TRUE(harness.Control<QRadioButton>(kIdProfileSideOutside)->isChecked());
    // A new depth tells the second result from the first: -9 shows a fresh calculation, while the
    // unchanged id shows that it took the old one's place.
    harness.Control<QLineEdit>(kIdStrategyCutDepth)->setText(QStringLiteral("9"));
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
    // The tabs are not switched on in this form, as a new form starts without them. The field is
    // still read and refused, so a bad entry is reported even while its option is off.
    PageEdit(*form, kPageTabs, kIdTabsThickness)->setText(QStringLiteral("thick"));
    Click(kIdCalculate);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
    ASSERT_FALSE(harness_hooks().boxes.empty());
    EXPECT_EQ(harness_hooks().boxes.back().text, uiToolpathText(kTextEnterANumber));
}

// The order page edits the ordering record: a new form shows the preset (left to right, bottom to
// top, grid), the ticks reach the toolpath and the settings, and editing shows them again.
TEST_F(ProfileForm, OrderPageMapsToTheOrderingRecord) {
    document.Select(document.AddRectangle(20, 20, 120, 70));
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    // Ties each box on the page to its sequence type and to its state in a new form. The loops
    // below run over this table, so a box added to the page needs a row here to be covered.
    const struct {
        int id;
        int type;
        bool preset;
    } boxes[] = {{kIdOrderSelection, kSequenceSelectionOrder, false},
                 {kIdOrderLeftToRight, kSequenceLeftToRight, true},
                 {kIdOrderBottomToTop, kSequenceBottomToTop, true},
                 {kIdOrderGrid, kSequenceGrid, true},
                 {kIdOrderShortestPath, kSequenceShortestPath, false}};
    for (const auto& box : boxes)
        EXPECT_EQ(PageCheck(*form, kPageOrder, box.id)->isChecked(), box.preset) << box.id;

    form->UseTool(EndMill(true));
    form->UpdateControls();
    // The pair chosen differs from the preset in both directions: left to right and bottom to top
    // are taken away, shortest path is added and the grid stays.
    for (const auto& box : boxes)
        PageCheck(*form, kPageOrder, box.id)
            ->setChecked(box.type == kSequenceGrid || box.type == kSequenceShortestPath);
    ASSERT_TRUE(form->UpdateData(true));
    EXPECT_EQ(form->Record().sequencing.SequenceTypes(),
              (std::vector<int>{kSequenceGrid, kSequenceShortestPath}));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
    // The stored text carries the types in their order, so this pins the saved format itself,
    // beyond what reading the record back would show.
    EXPECT_EQ(made->GetString(QStringLiteral("_mcsdSequenceOptions"), QString(), false),
              QStringLiteral("V1|2|6|8|"));
    // A fresh record loads the settings under the form's name without any form, so this shows that
    // Calculate saved the choice and not just that a form remembers it.
    mcSequencingData saved;
    saved.LoadSettings(QStringLiteral("uiProfileMachineForm"));
    EXPECT_EQ(saved.SequenceTypes(), (std::vector<int>{kSequenceGrid, kSequenceShortestPath}));
    CloseForms();

    uiProfileMachineForm* editing = Open(made);
    ASSERT_NE(editing, nullptr);
    // The same condition as when the boxes were set, so each box must match, the cleared ones as
    // well as the ticked ones.
    for (const auto& box : boxes)
        EXPECT_EQ(PageCheck(*editing, kPageOrder, box.id)->isChecked(),
                  box.type == kSequenceGrid || box.type == kSequenceShortestPath)
            << box.id;
    CloseForms();

    // A new form starts from the last choice; none ticked leaves the record empty.
    uiProfileMachineForm* next = Open();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(PageCheck(*next, kPageOrder, kIdOrderGrid)->isChecked());
    // The preset has this box ticked, so finding it clear proves that the saved choice wins over
    // the preset.
    EXPECT_FALSE(PageCheck(*next, kPageOrder, kIdOrderLeftToRight)->isChecked());
    for (const auto& box : boxes)
        PageCheck(*next, kPageOrder, box.id)->setChecked(false);
    ASSERT_TRUE(next->UpdateData(true));
    // Clearing every box is a valid choice: the data is accepted and the record stays empty
    // instead of falling back to the preset.
    EXPECT_EQ(next->Record().sequencing.GetSequenceTypeCount(), 0);
}

// What one mode must give a new form: dialog, title and icon ids, the first default name, the side
// that an inlay enforces, and the titles of its pages in order. The side is compared for the
// inlays alone, as the plain profile keeps the user's last one.
struct ModeCase {
    const char* name;
    int mode;
    int dialogId, titleId, iconId;
    const char* defaultName;
    mcProfileSide side;
    QStringList pages;
};

// Each mode: its ids, its default name from the shared counter, its fixed side (the side radios
// hidden in the inlays) and its pages.
TEST_F(ProfileForm, ModesGiveTheirIdsSideAndPages) {
    // Only the plain profile has all five pages. The inlays go without "Corners", and the stepped
    // one also without "Leads".
    const QStringList all{"Tabs", "Leads", "Ramps", "Order", "Corners"};
    const ModeCase cases[] = {
        {"profile", PROFILE_NORMAL, 276, 348, 276, "Profile 1", PROFILE_OUTSIDE, all},
        {"male",
         PROFILE_MALE_INLAY,
         276,
         688,
         578,
         "Male Inlay 1",
         PROFILE_OUTSIDE,
         {"Tabs", "Leads", "Ramps", "Order"}},
        {"stepped",
         PROFILE_STEPPED_MALE_INLAY,
         563,
         698,
         578,
         "Stepped Male Inlay 1",
         PROFILE_OUTSIDE,
         {"Tabs", "Ramps", "Order"}},
        {"female",
         PROFILE_FEMALE_INLAY,
         276,
         689,
         579,
         "Hole Inlay 1",
         PROFILE_INSIDE,
         {"Tabs", "Leads", "Ramps", "Order"}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One counter serves all the modes, so without the reset the second row would already get
        // a higher number than the 1 that every row expects.
        uiProfileMachineForm::NameCounter().SetValue(1);
        // The last profile was cut on the vectors with sharp corners: an inlay fixes both.
        const calcFormSettings last(QStringLiteral("uiProfileMachineForm"), utJobContext::Millimetres());
        // Written again for each mode, so no row depends on what the one before it left in the
        // settings.
        last.WriteInt(QStringLiteral("ProfileType"), PROFILE_ON);
        last.WriteBool(QStringLiteral("SquareCorners"), true);
        uiProfileMachineForm* form = Open(nullptr, c.mode);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetDialogId(), c.dialogId);
        EXPECT_EQ(form->GetCaptionStringId(), c.titleId);
        EXPECT_EQ(form->GetBitmapId(), c.iconId);
        // Its group's caption says the mode's title.
        const auto* caption =
            form->parentWidget()->findChild<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly);
        // The lookup was limited to direct children of the form's parent, so this is the caption
        // of the form's own group and not one found deeper down.
        ASSERT_NE(caption, nullptr);
        EXPECT_FALSE(caption->isHidden());
        EXPECT_FALSE(caption->text().isEmpty());
        // The expected text is fetched by the title id instead of being spelled out, so the test
        // does not depend on the wording.
        EXPECT_EQ(caption->text(), harness.App().Strings().Text(unsigned(c.titleId)));
        // The profile wears its command's picture, the inlay modes the inlay command's.
        EXPECT_NE(caption->findChild<QLabel*>(QStringLiteral("captionIcon")), nullptr);
        EXPECT_EQ(Text(kIdStrategyName), QString::fromLatin1(c.defaultName));
        EXPECT_EQ(form->Record().profile.ProfileMode, c.mode);
        auto* pages = harness.Control<QTabWidget>(kIdProfileAdvanced);
        QStringList titles;
        for (int i = 0; i < pages->count(); ++i)
            titles << pages->tabText(i);
        EXPECT_EQ(titles, c.pages);
        // Reads the controls into the record, which is the point where an inlay could pick up the
        // saved side or the square corners. The checks on the record below need this step.
        ASSERT_TRUE(form->UpdateData(true));
        if (c.mode != PROFILE_NORMAL) {
            // The settings said "on the vectors", so a male inlay that ends up outside and a
            // female one that ends up inside have overridden them.
            EXPECT_EQ(form->Record().profile.ProfileSide, c.side);
            EXPECT_FALSE(form->Record().profile.CreateSquareCorners);
            EXPECT_TRUE(harness.Control<QRadioButton>(kIdProfileSideOn)->isHidden());
        } else {
            EXPECT_EQ(form->Record().profile.ProfileSide, PROFILE_ON) << "the profile keeps the last side";
            EXPECT_FALSE(harness.Control<QRadioButton>(kIdProfileSideOn)->isHidden());
        }
        // Item gives null for a control the dialog does not have. The step fields therefore have
        // to be absent in the other modes and not just hidden.
        EXPECT_EQ(form->Item<QLineEdit>(kIdProfileStepDepth) != nullptr,
                  c.mode == PROFILE_STEPPED_MALE_INLAY);
        CloseForms();
    }
}

// The stepped inlay's step depth and width map to the record in millimetres and inches (absolute
// values), and a cut depth not deeper than the step is refused before any calculation.
TEST_F(ProfileForm, SteppedInlayStepsMapAndAreChecked) {
    // Each row types one of the two values with a minus sign, the depth in millimetres and the
    // width in inches, so taking the absolute value is checked for both fields.
    struct StepCase {
        const char* name;
        bool inMM;
        const char *depth, *width;
        double depthValue, widthValue;
    } cases[] = {{"mm", true, "-2", "3.5", 2.0, 3.5}, {"inch", false, "0.1", "-0.125", 0.1, 0.125}};
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetAppInMM(c.inMM);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(c.inMM, c.inMM ? 200 : 8, c.inMM ? 100 : 4,
                                                c.inMM ? 18 : 0.75, BLC, gePoint2(0, 0), Z_TOP));
        uiProfileMachineForm* form = Open(nullptr, PROFILE_STEPPED_MALE_INLAY);
        ASSERT_NE(form, nullptr);
        form->Item<QLineEdit>(kIdProfileStepDepth)->setText(QString::fromLatin1(c.depth));
        form->Item<QLineEdit>(kIdProfileStepWidth)->setText(QString::fromLatin1(c.width));
        ASSERT_TRUE(form->UpdateData(true));
        EXPECT_DOUBLE_EQ(form->Record().profile.InlayStepDepth, c.depthValue);
        EXPECT_DOUBLE_EQ(form->Record().profile.InlayStepWidth, c.widthValue);
        // One field is emptied and filled again from the record, to show that the way back works
        // for the step fields too. The value returned is the positive one.
        form->Item<QLineEdit>(kIdProfileStepWidth)->clear();
        form->UpdateData(false);
        EXPECT_DOUBLE_EQ(form->Item<QLineEdit>(kIdProfileStepWidth)->text().toDouble(), c.widthValue);
        CloseForms();
    }
    // The refusals below use the metric tool and metric numbers, so both the units and the block
    // are put back after the inch row.
    SetAppInMM(true);
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 200, 100, 18, BLC, gePoint2(0, 0), Z_TOP));

    document.Select(document.AddRectangle(20, 20, 120, 70));
    // Each row breaks one rule. A cut of 2 with a step of 2 shows that equality already counts as
    // not deeper; the other rows keep the cut of 6 well below the step and set one step value to
    // zero, so their own message has to appear.
    const struct {
        const char* name;
        const char *cut, *depth, *width;
        unsigned message;
    } refusals[] = {{"cut equals step", "2", "2", "3", 699},
                    {"no step depth", "6", "0", "3", 701},
                    {"no step width", "6", "2", "0", 700}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        uiProfileMachineForm* form = Open(nullptr, PROFILE_STEPPED_MALE_INLAY);
        ASSERT_NE(form, nullptr);
        form->UseTool(EndMill(true));
        form->UpdateControls();
        Type(kIdStrategyCutDepth, QString::fromLatin1(r.cut));
        form->Item<QLineEdit>(kIdProfileStepDepth)->setText(QString::fromLatin1(r.depth));
        form->Item<QLineEdit>(kIdProfileStepWidth)->setText(QString::fromLatin1(r.width));
        // The messages of earlier rows are still in the list. Comparing with the count before the
        // click makes sure that the last one belongs to this row.
        const size_t before = harness_hooks().boxes.size();
        Click(kIdCalculate);
        EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
        ASSERT_GT(harness_hooks().boxes.size(), before);
        EXPECT_EQ(harness_hooks().boxes.back().text, uiToolpathText(r.message));
        CloseForms();
    }
}

// Calculate in an inlay mode makes the inlay: the hole inside the vectors, the insert outside,
// the stepped insert as the two passes, widened by the step width.
TEST_F(ProfileForm, InlayModesCalculateTheInlay) {
    // Half the diameter of the 6 mm end mill. The checks below are about the path of the tool's
    // centre, which runs one radius away from the edge it cuts.
    constexpr double kToolRadius = 3.0; // mm, EndMill(true)
    constexpr double kStepWidth = 4.0;  // mm
    constexpr double kTol = 0.05;       // mm, the offset's arc tolerance
    // The margin is signed so that one formula fits all rows. For the rectangle from 20 to 120 in
    // X, the female path runs from 23 to 117 (margin -3), the male from 17 to 123 (3) and the
    // stepped from 13 to 127 (3 + 4 = 7).
    struct InlayCase {
        const char* name;
        int mode;
        const char* firstName;
        double margin; // mm the toolpath's XY extent lies outside the rectangle (negative: inside)
    } cases[] = {{"female", PROFILE_FEMALE_INLAY, "Hole Inlay 1", -kToolRadius},
                 {"male", PROFILE_MALE_INLAY, "Male Inlay 1", kToolRadius},
                 {"stepped", PROFILE_STEPPED_MALE_INLAY, "Stepped Male Inlay 1", kToolRadius + kStepWidth}};
    document.Select(document.AddRectangle(20, 20, 120, 70));
    for (const InlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        GetAppToolpathManager().DeleteAllToolpaths();
        // All three modes draw their number from the same counter, and every expected name ends in
        // 1.
        uiProfileMachineForm::NameCounter().SetValue(1);
        uiProfileMachineForm* form = Open(nullptr, c.mode);
        ASSERT_NE(form, nullptr);
        form->UseTool(EndMill(true));
        form->UpdateControls();
        Type(kIdStrategyCutDepth, QStringLiteral("6"));
        // The step fields exist in this mode alone. Item would give null in the others, so the
        // condition guards the calls as well as choosing the input.
        if (c.mode == PROFILE_STEPPED_MALE_INLAY) {
            form->Item<QLineEdit>(kIdProfileStepDepth)->setText(QStringLiteral("2"));
            // Typed from the constant that also enters the expected margin, so the input and the
            // expectation cannot drift apart.
            form->Item<QLineEdit>(kIdProfileStepWidth)->setText(QString::number(kStepWidth));
        }
        Click(kIdCalculate);
        ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
        mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
        EXPECT_EQ(made->GetName(), QString::fromLatin1(c.firstName));
        // The stepped insert is made in two passes but still counts as one toolpath, because the
        // passes sit inside a composite. The other modes must not produce one.
        EXPECT_EQ(dynamic_cast<mcCompositeToolpath*>(made) != nullptr, c.mode == PROFILE_STEPPED_MALE_INLAY);
        // The outermost extent is measured, so for the stepped insert this shows the pass widened
        // by the step width; the narrower pass lies inside it.
        const geBox2 box = made->GetXYBounds();
        EXPECT_NEAR(box.MinX(), 20.0 - c.margin, kTol);
        EXPECT_NEAR(box.MaxX(), 120.0 + c.margin, kTol);
        EXPECT_NEAR(box.MinY(), 20.0 - c.margin, kTol);
        EXPECT_NEAR(box.MaxY(), 70.0 + c.margin, kTol);
        EXPECT_NEAR(made->GetStatistics().minZ, -6.0, 1e-9);
        CloseForms();

        // Editing it opens the form in the stored mode, with that mode's title.
        ASSERT_EQ(EditToolpath(GetAppToolpathManager(), 0, calcAppEditingForms()),
                  calcEditOutcome::FormOpened);
        harness.ProcessEvents();
        auto* editing = Active<uiProfileMachineForm>();
        ASSERT_NE(editing, nullptr);
        // The form was opened through the editing table without naming a mode, so the mode can
        // only have come from the toolpath.
        EXPECT_EQ(editing->Record().profile.ProfileMode, c.mode);
        EXPECT_EQ(editing->GetCaptionStringId(), uiProfileMode(c.mode).titleStringId);
        EXPECT_EQ(editing->Item<QLineEdit>(kIdProfileStepWidth) != nullptr,
                  c.mode == PROFILE_STEPPED_MALE_INLAY);
        EXPECT_TRUE(harness.Control<QRadioButton>(kIdProfileSideOn)->isHidden());
        CloseForms();
    }
}

// The moves a toolpath streams, in order.
class ProfileMoveRecorder : public mcToolpathOutput {
public:
    // Announces arcs and nothing else, so that a circular lead reaches the recorder as an arc move
    // whose radius and sweep can be checked.
    bool SupportsFeature(int32_t feature) const override { return feature == kFeatureArcs; }
    bool BeginOutput(mcToolpathOutputInfo*, mcToolpathMoveSource*, utParameterList*) override { return true; }
    bool BeginToolpath(mcToolpathOutputInfo*) override { return true; }
    // The move is copied, so the list stays valid after the call whatever the caller does with its
    // own object. Returning true, as the other callbacks do, accepts the move.
    bool OutputMove(const mcToolpathMove* move, bool) override {
        moves.push_back(*move);
        return true;
    }
    bool EndOutput() override { return true; }
    std::vector<mcToolpathMove> moves;
};

// Distance (job units) from a point to the outline of an axis-aligned rectangle, the point outside.
double DistanceOutsideRectangle(double x, double y, double x0, double y0, double x1, double y1) {
    // Zero while x lies between the two sides, otherwise the distance to the nearer one. For the
    // rectangle (20, 20) to (120, 70), the point (17, 40) gives dx 3 and dy 0, hence 3; the point
    // (17, 16) gives 3 and 4, hence 5 to the corner. A point inside would give 0, which is why the
    // caller must be outside.
    const double dx = std::max({x0 - x, 0.0, x - x1});
    const double dy = std::max({y0 - y, 0.0, y - y1});
    return std::hypot(dx, dy);
}

// Seven texts and the seven numbers they stand for, in the same order. Angles are in degrees in
// both jobs, while the other values are in the job's unit.
struct LeadRampUnitCase {
    const char* name;
    bool inMM;
    // Texts typed into the leads page (angle, radius, length, overcut) and the ramps page
    // (distance, angle, longest ramp), read back as the numbers below.
    const char *leadAngle, *leadRadius, *leadLength, *overcut, *rampDistance, *rampAngle, *rampMax;
    double leadAngleValue, leadRadiusValue, leadLengthValue, overcutValue, rampDistanceValue, rampAngleValue,
        rampMaxValue;
};

// Every control of the leads and ramps pages reaches its record key on Calculate and comes back
// when the toolpath is edited, in a millimetre and in an inch job.
TEST_F(ProfileForm, LeadAndRampControlsMapToTheirKeys) {
    const LeadRampUnitCase cases[] = {
        {"mm", true, "45", "20", "12", "2", "40", "15", "30", 45, 20, 12, 2, 40, 15, 30},
        {"inch", false, "60", "0.75", "0.5", "0.1", "1.5", "12", "1.25", 60, 0.75, 0.5, 0.1, 1.5, 12, 1.25},
    };
    for (const LeadRampUnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetAppInMM(c.inMM);
        GetAppToolpathManager().DeleteAllToolpaths();
        // Converts millimetres to the job's unit, so block and rectangle have the same physical
        // size in both cases: 200 mm become about 7.87 inches. The tool and the typed values are
        // given per unit instead.
        const double scale = c.inMM ? 1.0 : 1.0 / 25.4;
        ASSERT_TRUE(GetAppMaterialBlock().Setup(c.inMM, 200 * scale, 100 * scale, 18 * scale, BLC,
                                                gePoint2(0, 0), Z_TOP));
        // The previous case's rectangle would otherwise stay selected in the old unit's size and
        // be calculated along with the new one.
        document.selection.Clear();
        document.Select(document.AddRectangle(20 * scale, 20 * scale, 120 * scale, 70 * scale));
        uiProfileMachineForm* form = Open();
        ASSERT_NE(form, nullptr);
        form->UseTool(EndMill(c.inMM));
        form->UpdateControls();
        const auto set = [&](int page, int id, const char* text) {
            PageEdit(*form, page, id)->setText(QString::fromLatin1(text));
        };
        // Clicked as a user would, so each choice passes the enabling rules; a new form starts from
        // the previous case's settings.
        const auto tick = [&](int page, int id) {
            // The common base of check boxes and radio buttons lets one helper serve both. The
            // test for the checked state matters for check boxes, where a second click would
            // switch the option off again.
            auto* button = form->Page(page)->Item<QAbstractButton>(id);
            if (!button->isChecked())
                button->click();
        };
        // The main switch comes first: a click on a disabled button does nothing, and the choices
        // below it are enabled only while leads are on.
        tick(kPageLeads, kIdLeadsUse);
        tick(kPageLeads, kIdLeadsCircular);
        tick(kPageLeads, kIdLeadsOut);
        set(kPageLeads, kIdLeadsAngle, c.leadAngle);
        set(kPageLeads, kIdLeadsRadius, c.leadRadius);
        set(kPageLeads, kIdLeadsLength, c.leadLength);
        set(kPageLeads, kIdLeadsOvercut, c.overcut);
        // The order matters because these are clicks. "Ramp on Lead In" can be ticked only while
        // leads are on, so the leads page comes first; once ticked, it disables the choice between
        // distance and angle, so the angle is chosen before it.
        tick(kPageRamps, kIdRampsUse);
        tick(kPageRamps, kIdRampsZigZag);
        tick(kPageRamps, kIdRampsByAngle);
        tick(kPageRamps, kIdRampsOnLeadIn);
        set(kPageRamps, kIdRampsDistance, c.rampDistance);
        set(kPageRamps, kIdRampsAngle, c.rampAngle);
        set(kPageRamps, kIdRampsMaxDistance, c.rampMax);
        // No UpdateData is called before this, so the click itself has to read both pages into the
        // records and on into the toolpath.
        Click(kIdCalculate);
        ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
        mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
        // Two of these keys share the name "DoRamping" and differ only in their prefix, one for
        // each record, so both are checked.
        const struct {
            const char* key;
            bool value;
        } flags[] = {{"_mcldDoRamping", true},
                     {"_mcldDoLeadOut", true},
                     {"_mcrdDoRamping", true},
                     {"_mcrdRampOnLeadIn", true}};
        // The fallback is the opposite of the expected value, so a missing key fails whichever way
        // the flag should be.
        for (const auto& key : flags)
            EXPECT_EQ(made->GetBool(QString::fromLatin1(key.key), !key.value, false), key.value) << key.key;
        // The circular, zig zag and angle choices are stored as numbers, and the fallback of -1
        // shows a key that is missing.
        const struct {
            const char* key;
            int value;
        } choices[] = {{"_mcldLeadType", CIRCULAR_LEAD},
                       {"_mcrdRampingType", RAMP_ZIG_ZAG},
                       {"_mcrdRampingConstraint", CONSTRAIN_ANGLE}};
        for (const auto& key : choices)
            EXPECT_EQ(made->GetInt(QString::fromLatin1(key.key), -1, false), key.value) << key.key;
        const struct {
            const char* key;
            double value;
        } numbers[] = {
            {"_mcldLinearAngle", c.leadAngleValue},           {"_mcldCircularRadius", c.leadRadiusValue},
            {"_mcldLeadLength", c.leadLengthValue},           {"_mcldOvercutDistance", c.overcutValue},
            {"_mcrdRampingDistance", c.rampDistanceValue},    {"_mcrdRampingAngle", c.rampAngleValue},
            {"_mcrdRampingAngleMaxDistance", c.rampMaxValue},
        };
        // None of the expected lengths or angles is negative, so the fallback of -1 cannot be
        // taken for a stored value.
        for (const auto& key : numbers)
            EXPECT_NEAR(made->GetDouble(QString::fromLatin1(key.key), -1.0, false), key.value, 1e-9)
                << key.key;
        // The fallback is again the opposite, which matters in the inch case: a missing key must
        // not pass for false.
        EXPECT_EQ(made->GetBool(QStringLiteral("_mcldInMM"), !c.inMM, false), c.inMM);
        CloseForms();

        // Editing shows every value again.
        uiProfileMachineForm* editing = Open(made);
        ASSERT_NE(editing, nullptr);
        // The fields are compared as numbers, so trailing zeros in the printed text make no
        // difference in either unit.
        const auto text = [&](int page, int id) { return PageEdit(*editing, page, id)->text().toDouble(); };
        const auto checked = [&](int page, int id) {
            return editing->Page(page)->Item<QAbstractButton>(id)->isChecked();
        };
        EXPECT_TRUE(checked(kPageLeads, kIdLeadsUse));
        EXPECT_TRUE(checked(kPageLeads, kIdLeadsCircular));
        // The other radio of the pair is checked as well, as it has to give way when the circular
        // one is set.
        EXPECT_FALSE(checked(kPageLeads, kIdLeadsStraight));
        EXPECT_TRUE(checked(kPageLeads, kIdLeadsOut));
        EXPECT_DOUBLE_EQ(text(kPageLeads, kIdLeadsAngle), c.leadAngleValue);
        EXPECT_DOUBLE_EQ(text(kPageLeads, kIdLeadsRadius), c.leadRadiusValue);
        EXPECT_DOUBLE_EQ(text(kPageLeads, kIdLeadsLength), c.leadLengthValue);
        EXPECT_DOUBLE_EQ(text(kPageLeads, kIdLeadsOvercut), c.overcutValue);
        EXPECT_TRUE(checked(kPageRamps, kIdRampsUse));
        EXPECT_TRUE(checked(kPageRamps, kIdRampsZigZag));
        EXPECT_TRUE(checked(kPageRamps, kIdRampsOnLeadIn));
        EXPECT_TRUE(checked(kPageRamps, kIdRampsByAngle));
        EXPECT_DOUBLE_EQ(text(kPageRamps, kIdRampsDistance), c.rampDistanceValue);
        EXPECT_DOUBLE_EQ(text(kPageRamps, kIdRampsAngle), c.rampAngleValue);
        EXPECT_DOUBLE_EQ(text(kPageRamps, kIdRampsMaxDistance), c.rampMaxValue);
        CloseForms();
    }
    SetAppInMM(true);
}

// A new form starts from the last calculation's lead and ramp choices, but with both switched off.
TEST_F(ProfileForm, NewFormKeepsLeadAndRampChoicesButStartsOff) {
    // The first form is there to leave its choices behind. All the checks are made on the second
    // one.
    document.Select(document.AddRectangle(20, 20, 120, 70));
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->UseTool(EndMill(true));
    form->UpdateControls();
    // Each page's main switch is clicked before its type, since the type radios take clicks only
    // while their page is switched on.
    form->Page(kPageLeads)->Item<QAbstractButton>(kIdLeadsUse)->click();
    form->Page(kPageLeads)->Item<QAbstractButton>(kIdLeadsCircular)->click();
    PageEdit(*form, kPageLeads, kIdLeadsRadius)->setText(QStringLiteral("15"));
    form->Page(kPageRamps)->Item<QAbstractButton>(kIdRampsUse)->click();
    form->Page(kPageRamps)->Item<QAbstractButton>(kIdRampsZigZag)->click();
    PageEdit(*form, kPageRamps, kIdRampsDistance)->setText(QStringLiteral("35"));
    // Calculating is the step that hands the choices on to the next form. Just closing the form is
    // not what is tested here.
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    CloseForms();

    uiProfileMachineForm* next = Open();
    ASSERT_NE(next, nullptr);
    // Both switches are off although the first form had them on, while type, radius and distance
    // below are kept. The settings are thus split into what carries over and what starts afresh.
    EXPECT_FALSE(PageCheck(*next, kPageLeads, kIdLeadsUse)->isChecked());
    EXPECT_FALSE(PageCheck(*next, kPageRamps, kIdRampsUse)->isChecked());
    EXPECT_TRUE(next->Page(kPageLeads)->Item<QRadioButton>(kIdLeadsCircular)->isChecked());
    EXPECT_DOUBLE_EQ(PageEdit(*next, kPageLeads, kIdLeadsRadius)->text().toDouble(), 15.0);
    EXPECT_TRUE(next->Page(kPageRamps)->Item<QRadioButton>(kIdRampsZigZag)->isChecked());
    EXPECT_DOUBLE_EQ(PageEdit(*next, kPageRamps, kIdRampsDistance)->text().toDouble(), 35.0);
    // Circular is chosen, which would enable the radius on its own, so this shows that the main
    // switch still decides.
    EXPECT_FALSE(PageEdit(*next, kPageLeads, kIdLeadsRadius)->isEnabled()) << "leads are off";
}

// The lead diagram by type, overcut and lead out; none without leads or without a length.
TEST(ProfileLeadPicture, FollowsTheLeadChoices) {
    // The first two rows each lack one condition: leads switched off despite a length, then leads
    // on with a length of zero. The other eight are the full set of type, overcut and lead out,
    // and each has a picture of its own. Zero stands for no picture.
    const struct {
        bool on;
        double length;
        mcLeadType type;
        double overcut;
        bool leadOut;
        int picture;
    } cases[] = {
        {false, 10, LINEAR_LEAD, 0, false, 0},    {true, 0, LINEAR_LEAD, 0, false, 0},
        {true, 10, LINEAR_LEAD, 0, false, 402},   {true, 10, LINEAR_LEAD, 0, true, 401},
        {true, 10, LINEAR_LEAD, 2, false, 400},   {true, 10, LINEAR_LEAD, 2, true, 399},
        {true, 10, CIRCULAR_LEAD, 0, false, 397}, {true, 10, CIRCULAR_LEAD, 0, true, 405},
        {true, 10, CIRCULAR_LEAD, 2, false, 404}, {true, 10, CIRCULAR_LEAD, 2, true, 403},
    };
    for (const auto& c : cases) {
        // The picture is worked out from the record alone, so no form is opened and the fields can
        // be set directly.
        mcLeadInOutData leads(utJobContext::Millimetres());
        leads.DoLeadIn = c.on;
        leads.LeadLength = c.length;
        leads.LeadType = c.type;
        leads.OvercutDistance = c.overcut;
        leads.DoLeadOut = c.leadOut;
        EXPECT_EQ(uiProfileLeadPicture(leads), c.picture) << c.picture;
    }
}

TEST(ProfileRampPictures, FollowTheRampChoices) {
    // With ramps on, the first picture follows the type (384 smooth, 383 zig zag) and the second
    // the constraint. Ramping on the lead in replaces the second one, 396 or 395, whatever the
    // constraint says, but only with leads on. A spiral and a ramp switched off have a single
    // picture. In the last row the lead-in tick without leads gives 386, the same picture as a zig
    // zag by distance.
    const struct {
        const char* name;
        bool on;
        mcRampType type;
        mcRampConstraint constraint;
        bool leadsOn, onLeadIn;
        std::vector<int> pictures;
    } cases[] = {
        {"off", false, RAMP_LINEAR, CONSTRAIN_DISTANCE, false, false, {393}},
        {"smooth by distance", true, RAMP_LINEAR, CONSTRAIN_DISTANCE, false, false, {384, 388}},
        {"smooth by angle", true, RAMP_LINEAR, CONSTRAIN_ANGLE, false, false, {384, 390}},
        {"zig zag by distance", true, RAMP_ZIG_ZAG, CONSTRAIN_DISTANCE, false, false, {383, 386}},
        {"zig zag by angle", true, RAMP_ZIG_ZAG, CONSTRAIN_ANGLE, false, false, {383, 387}},
        {"spiral", true, RAMP_SPIRAL, CONSTRAIN_ANGLE, false, false, {394}},
        {"smooth on the lead in", true, RAMP_LINEAR, CONSTRAIN_ANGLE, true, true, {384, 396}},
        {"zig zag on the lead in", true, RAMP_ZIG_ZAG, CONSTRAIN_DISTANCE, true, true, {383, 395}},
        {"on the lead in without leads", true, RAMP_ZIG_ZAG, CONSTRAIN_ANGLE, false, true, {383, 386}},
    };
    // The fields are named at the call because several are plain booleans in a row, which could
    // otherwise be swapped unnoticed.
    for (const auto& c : cases)
        EXPECT_EQ(uiProfileRampPictures({.rampsOn = c.on,
                                         .type = c.type,
                                         .constraint = c.constraint,
                                         .leadsOn = c.leadsOn,
                                         .onLeadIn = c.onLeadIn}),
                  c.pictures)
            << c.name;
}

// The pages show the diagram their choices pick and hide the others.
TEST_F(ProfileForm, PagesShowTheirChosenDiagrams) {
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    utTaskPanelDlg& leads = *form->Page(kPageLeads);
    // Collects the ids in the range whose controls are not hidden, in rising order, so the result
    // can be compared as a whole. Every id from first to last must exist on the page, since the
    // control is used without a null check.
    const auto shown = [](utTaskPanelDlg& page, int first, int last) {
        std::vector<int> ids;
        for (int id = first; id <= last; ++id)
            if (!page.GetDlgItem(id)->isHidden())
                ids.push_back(id);
        return ids;
    };
    // A new form starts with the leads off, so this page shows no diagram, whereas the ramps page
    // below has a picture of its own for "off".
    EXPECT_EQ(shown(leads, kLeadPictureFirst, kLeadPictureLast), std::vector<int>{});
    leads.Item<QAbstractButton>(kIdLeadsUse)->click();
    leads.Item<QAbstractButton>(kIdLeadsCircular)->click();
    // No refresh is asked for after the texts are set. The page has to follow the change of a
    // field by itself, which the later change of the length to 0 relies on as well.
    leads.Item<QLineEdit>(kIdLeadsLength)->setText(QStringLiteral("10"));
    leads.Item<QLineEdit>(kIdLeadsOvercut)->setText(QStringLiteral("0"));
    // The picture that the lead table gives for a circular lead without overcut and without a lead
    // out.
    EXPECT_EQ(shown(leads, kLeadPictureFirst, kLeadPictureLast), std::vector<int>{397});
    leads.Item<QLineEdit>(kIdLeadsLength)->setText(QStringLiteral("0"));
    EXPECT_EQ(shown(leads, kLeadPictureFirst, kLeadPictureLast), std::vector<int>{})
        << "no length, no diagram";
    utTaskPanelDlg& ramps = *form->Page(kPageRamps);
    EXPECT_EQ(shown(ramps, kRampPictureFirst, kRampPictureLast), std::vector<int>{393});
    ramps.Item<QAbstractButton>(kIdRampsUse)->click();
    ramps.Item<QAbstractButton>(kIdRampsZigZag)->click();
    ramps.Item<QAbstractButton>(kIdRampsByDistance)->click();
    // One picture for the type and one for the constraint, matching the row "zig zag by distance"
    // of the ramp table.
    EXPECT_EQ(shown(ramps, kRampPictureFirst, kRampPictureLast), (std::vector<int>{383, 386}));
}

// The enabling rules of the two pages.
TEST_F(ProfileForm, LeadAndRampPagesEnableByTheirChoices) {
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    utTaskPanelDlg& leads = *form->Page(kPageLeads);
    utTaskPanelDlg& ramps = *form->Page(kPageRamps);
    // Looks the control up as a plain widget, so labels and unit texts can be checked with the
    // same helper as fields and buttons.
    const auto enabled = [](utTaskPanelDlg& page, int id) { return page.GetDlgItem(id)->isEnabled(); };
    // Clicks only when the state has to change, so asking for the state a box already has does not
    // toggle it. Being a click, it has no effect on a disabled button.
    const auto set = [](utTaskPanelDlg& page, int id, bool on) {
        auto* button = page.Item<QAbstractButton>(id);
        if (button->isChecked() != on)
            button->click();
    };
    // The first two flags are the choices made and the other three the expected states. The
    // "length" flag also stands for the overcut and the lead out, which are enabled together with
    // it.
    const struct {
        const char* name;
        bool on, circular;
        bool length, angle, radius;
    } leadCases[] = {
        {"off", false, false, false, false, false},
        {"straight", true, false, true, true, false},
        {"circular", true, true, true, false, true},
    };
    for (const auto& c : leadCases) {
        SCOPED_TRACE(c.name);
        set(leads, kIdLeadsUse, c.on);
        set(leads, c.circular ? kIdLeadsCircular : kIdLeadsStraight, true);
        EXPECT_EQ(enabled(leads, kIdLeadsLength), c.length);
        EXPECT_EQ(enabled(leads, kIdLeadsOvercut), c.length);
        EXPECT_EQ(enabled(leads, kIdLeadsOut), c.length);
        // Angle and radius exclude each other: a straight lead is described by an angle and a
        // circular one by a radius, and neither can be used while leads are off. Their label and
        // unit text must follow them.
        EXPECT_EQ(enabled(leads, kIdLeadsAngle), c.angle);
        EXPECT_EQ(enabled(leads, kIdLeadsAngleLabel), c.angle);
        EXPECT_EQ(enabled(leads, kIdLeadsRadius), c.radius);
        EXPECT_EQ(enabled(leads, kIdLeadsRadiusUnit), c.radius);
    }

    // The settings come first: leads, ramps, type, lead-in tick and constraint. The expected
    // states of the spiral radio, the lead-in box and the three fields follow.
    const struct {
        const char* name;
        bool leadsOn, rampsOn;
        int type;
        bool onLeadIn, byAngle;
        bool spiralEnabled, onLeadInEnabled, distance, angle, maxDistance;
    } rampCases[] = {
        {"off", false, false, kIdRampsSmooth, false, false, false, false, false, false, false},
        {"smooth by distance", false, true, kIdRampsSmooth, false, false, true, false, true, false, false},
        {"smooth by angle", false, true, kIdRampsSmooth, false, true, true, false, false, true, false},
        {"zig zag by angle", false, true, kIdRampsZigZag, false, true, true, false, false, true, true},
        {"spiral", false, true, kIdRampsSpiral, false, false, true, false, false, false, false},
        {"zig zag after a lead", true, true, kIdRampsZigZag, false, false, false, true, true, false, false},
        {"on the lead in", true, true, kIdRampsZigZag, true, true, false, true, false, false, false},
    };
    // The same form runs through all the rows, so each row must reach its state from the one
    // before it. Leads are set first because they decide which ramp choices take clicks; ramps are
    // switched on for the setting up and get the row's own state at the very end.
    for (const auto& c : rampCases) {
        SCOPED_TRACE(c.name);
        set(leads, kIdLeadsUse, c.leadsOn);
        set(ramps, kIdRampsUse, true); // the type radios only take clicks while enabled
        set(ramps, kIdRampsSpiral, false);
        set(ramps, c.type, true);
        set(ramps, c.byAngle ? kIdRampsByAngle : kIdRampsByDistance, true);
        set(ramps, kIdRampsOnLeadIn, c.onLeadIn);
        set(ramps, kIdRampsUse, c.rampsOn);
        // The main switch has to stay usable in every state, or ramps that are off could not be
        // switched on again.
        EXPECT_TRUE(enabled(ramps, kIdRampsUse));
        EXPECT_EQ(enabled(ramps, kIdRampsZigZag), c.rampsOn);
        // A spiral goes with ramps that are on and leads that are off, so both lead rows expect it
        // disabled.
        EXPECT_EQ(enabled(ramps, kIdRampsSpiral), c.spiralEnabled);
        EXPECT_EQ(enabled(ramps, kIdRampsOnLeadIn), c.onLeadInEnabled);
        // The choice between distance and angle makes sense only for a ramp that has one: not for
        // a spiral, and not on the lead in.
        EXPECT_EQ(enabled(ramps, kIdRampsByAngle), c.rampsOn && c.type != kIdRampsSpiral && !c.onLeadIn);
        EXPECT_EQ(enabled(ramps, kIdRampsDistance), c.distance);
        EXPECT_EQ(enabled(ramps, kIdRampsAngle), c.angle);
        // The longest ramp belongs to a zig zag by angle alone; a smooth ramp by angle enables the
        // angle but not this field.
        EXPECT_EQ(enabled(ramps, kIdRampsMaxDistance), c.maxDistance);
    }
}

// With leads on a spiral ramp becomes a zig zag; "Ramp on Lead In" goes without leads or with a
// spiral.
TEST_F(ProfileForm, SpiralAndRampOnLeadInYieldToTheLeads) {
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    utTaskPanelDlg& leads = *form->Page(kPageLeads);
    utTaskPanelDlg& ramps = *form->Page(kPageRamps);
    // setChecked and not click: the lead-in box is disabled without leads and would ignore a
    // click. Forcing the state tests what UpdateData makes of a combination the page does not
    // offer.
    ramps.Item<QCheckBox>(kIdRampsUse)->setChecked(true);
    ramps.Item<QRadioButton>(kIdRampsSpiral)->setChecked(true);
    ramps.Item<QCheckBox>(kIdRampsOnLeadIn)->setChecked(true);
    ASSERT_TRUE(form->UpdateData(true));
    EXPECT_EQ(form->Record().ramping.RampType, RAMP_SPIRAL);
    // The record drops the option, but the box on the page keeps its tick. That tick is what
    // brings the option back once leads are on.
    EXPECT_FALSE(form->Record().ramping.RampOnLeadIn) << "no leads";

    leads.Item<QCheckBox>(kIdLeadsUse)->setChecked(true);
    ASSERT_TRUE(form->UpdateData(true));
    // The spiral radio is still the one checked. The change to a zig zag happens while the
    // controls are read, so the record and the page differ until the record is written back.
    EXPECT_EQ(form->Record().ramping.RampType, RAMP_ZIG_ZAG);
    EXPECT_TRUE(form->Record().ramping.RampOnLeadIn);
    // Writing the record back brings the page into line with it, and the zig zag radio takes over
    // from the spiral.
    form->UpdateData(false);
    EXPECT_TRUE(ramps.Item<QRadioButton>(kIdRampsZigZag)->isChecked());
}

// A refused field on either page stops Calculate with its message and brings the page forward.
TEST_F(ProfileForm, RefusedLeadOrRampFieldStopsCalculate) {
    // All the number fields of both pages. A new form starts with leads and ramps off, so these
    // are refused even while their page's option is not in use.
    const struct {
        int page, id;
    } fields[] = {{kPageLeads, kIdLeadsAngle},      {kPageLeads, kIdLeadsRadius},
                  {kPageLeads, kIdLeadsLength},     {kPageLeads, kIdLeadsOvercut},
                  {kPageRamps, kIdRampsDistance},   {kPageRamps, kIdRampsAngle},
                  {kPageRamps, kIdRampsMaxDistance}};
    // Vectors and a tool are in place for every round, so the bad field is the only reason for
    // Calculate to stop.
    document.Select(document.AddRectangle(20, 20, 120, 70));
    for (const auto& field : fields) {
        SCOPED_TRACE(field.id);
        // A fresh form for each field, so the bad text of the round before cannot be the one that
        // is refused.
        uiProfileMachineForm* form = Open();
        ASSERT_NE(form, nullptr);
        form->UseTool(EndMill(true));
        form->UpdateControls();
        // The messages pile up over the rounds, so a new one is recognised by the growth of the
        // list and not by its last text alone.
        const std::size_t before = harness_hooks().boxes.size();
        PageEdit(*form, field.page, field.id)->setText(QStringLiteral("deep"));
        Click(kIdCalculate);
        EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
        ASSERT_GT(harness_hooks().boxes.size(), before);
        EXPECT_EQ(harness_hooks().boxes.back().text, uiToolpathText(kTextEnterANumber));
        // The message does not say which field is meant, so the page that holds it has to be the
        // current one when Calculate stops.
        EXPECT_EQ(harness.Control<QTabWidget>(kIdProfileAdvanced)->currentWidget(), form->Page(field.page));
        CloseForms();
    }
}

// Calculate with a lead: the first cut is the lead, from its free end onto the profile pass.
TEST_F(ProfileForm, CalculatedToolpathStartsWithTheLead) {
    // The default side is outside, so the tool's centre runs this far from the rectangle and the
    // distances below are measured from its outline.
    constexpr double kToolRadius = 3.0;  // mm, the end mill's
    constexpr double kLeadLength = 10.0; // mm
    constexpr double kLeadRadius = 20.0; // mm
    constexpr double kTolerance = 0.01;  // mm
    const struct {
        const char* name;
        int typeId;
        bool arc;
    } cases[] = {{"straight", kIdLeadsStraight, false}, {"circular", kIdLeadsCircular, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both toolpaths and selection are cleared, because each round adds its own rectangle and
        // expects exactly one toolpath at index 0.
        GetAppToolpathManager().DeleteAllToolpaths();
        document.selection.Clear();
        document.Select(document.AddRectangle(20, 20, 120, 70));
        uiProfileMachineForm* form = Open();
        ASSERT_NE(form, nullptr);
        form->UseTool(EndMill(true));
        form->UpdateControls();
        // Equal to the end mill's step down, so there is a single pass and the first plunge leads
        // into it.
        harness.Control<QLineEdit>(kIdStrategyCutDepth)->setText(QStringLiteral("3"));
        utTaskPanelDlg& leads = *form->Page(kPageLeads);
        leads.Item<QAbstractButton>(kIdLeadsUse)->click();
        leads.Item<QAbstractButton>(c.typeId)->click();
        leads.Item<QLineEdit>(kIdLeadsLength)->setText(QString::number(kLeadLength));
        // Set for the straight lead as well, where the field is disabled and the radius must have
        // no influence on the result.
        leads.Item<QLineEdit>(kIdLeadsRadius)->setText(QString::number(kLeadRadius));
        Click(kIdCalculate);
        ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
        ProfileMoveRecorder out;
        ASSERT_TRUE(GetAppToolpathManager().GetToolpath(0)->OutputMoves(&out, GetAppMaterialBlock()));
        // The first plunge takes the tool down at the free end of the lead. The move after it is
        // therefore the lead itself, and the plunge's position is where it starts.
        const auto plunge = std::find_if(out.moves.begin(), out.moves.end(), [](const mcToolpathMove& m) {
            return m.kind == mcMoveKind::plunge;
        });
        // The order of the two checks matters: stepping past the end is undefined, so the plunge
        // must be known to exist before the move after it is looked at.
        ASSERT_NE(plunge, out.moves.end());
        ASSERT_NE(plunge + 1, out.moves.end());
        const mcToolpathMove& lead = *(plunge + 1);
        // Measured at the plunge for the start of the lead, and at the end point of the next move
        // for where the lead joins the pass.
        const double startGap = DistanceOutsideRectangle(plunge->x, plunge->y, 20, 20, 120, 70);
        const double endGap = DistanceOutsideRectangle(lead.x, lead.y, 20, 20, 120, 70);
        EXPECT_NEAR(endGap, kToolRadius, kTolerance) << "the lead ends on the pass";
        // A loose bound that fits both types, because a circular lead bends away from the side and
        // gains less distance than its length. The straight case is pinned exactly further down.
        EXPECT_GT(startGap, kToolRadius + 1.0) << "and starts away from it";
        if (c.arc) {
            ASSERT_TRUE(lead.IsArc());
            EXPECT_NEAR(lead.arcRadius, kLeadRadius, kTolerance);
            // The typed length is the length along the arc, sweep in radians times radius: 10 mm
            // at a radius of 20 is half a radian, about 28.65 degrees. The sweep is signed by its
            // direction, so its size is taken.
            EXPECT_NEAR(std::fabs(lead.arcSweep) * std::numbers::pi / 180.0 * kLeadRadius, kLeadLength,
                        kTolerance);
        } else {
            EXPECT_EQ(lead.kind, mcMoveKind::feed);
            EXPECT_NEAR(std::hypot(lead.x - plunge->x, lead.y - plunge->y), kLeadLength, kTolerance);
            // The lead is 10 mm long and the gap grows by the full 10 mm, from 3 to 13. That is
            // possible only if it runs at a right angle to the side; any slant would make the gap
            // smaller.
            EXPECT_NEAR(startGap, kToolRadius + kLeadLength, kTolerance) << "square to the side";
        }
        CloseForms();
    }
}

// Calculate with a ramp: no pass is reached by a straight plunge; the tool descends while moving.
TEST_F(ProfileForm, CalculatedRampReplacesThePlunge) {
    constexpr double kPassDepth = 3.0; // mm, the end mill's step down
    constexpr double kTolerance = 1e-6;
    document.Select(document.AddRectangle(20, 20, 120, 70));
    uiProfileMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->UseTool(EndMill(true));
    form->UpdateControls();
    // Twice the step down of 3 mm, so the tool has to go down two times and the second descent is
    // checked as well as the first.
    harness.Control<QLineEdit>(kIdStrategyCutDepth)->setText(QStringLiteral("6"));
    utTaskPanelDlg& ramps = *form->Page(kPageRamps);
    ramps.Item<QAbstractButton>(kIdRampsUse)->click();
    ramps.Item<QAbstractButton>(kIdRampsZigZag)->click();
    ramps.Item<QAbstractButton>(kIdRampsByAngle)->click();
    // At 10 degrees a pass of 3 mm takes 3 / tan 10, about 17 mm of travel, which stays under the
    // longest ramp of 30 set next, so the angle is what shapes the ramp.
    ramps.Item<QLineEdit>(kIdRampsAngle)->setText(QStringLiteral("10"));
    ramps.Item<QLineEdit>(kIdRampsMaxDistance)->setText(QStringLiteral("30"));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    EXPECT_EQ(form->Record().ramping.RampType, RAMP_ZIG_ZAG);
    ProfileMoveRecorder out;
    ASSERT_TRUE(GetAppToolpathManager().GetToolpath(0)->OutputMoves(&out, GetAppMaterialBlock()));
    int descending = 0;
    // Starts at the second move, as each move is judged by the change from the one before it.
    for (std::size_t i = 1; i < out.moves.size(); ++i) {
        const mcToolpathMove& from = out.moves[i - 1];
        const mcToolpathMove& to = out.moves[i];
        // Vertical means hardly any travel in XY, whatever kind the move claims to be, so a plunge
        // issued as an ordinary feed would be caught too.
        const bool vertical = std::hypot(to.x - from.x, to.y - from.y) < kTolerance;
        // Looks at moves that go down and end below Z 0. Coming straight down through the air
        // above the material is allowed and must not count as a plunge.
        if (to.z < from.z - kTolerance && to.z < -kTolerance) {
            EXPECT_FALSE(vertical) << "a straight plunge to " << to.z;
            ++descending;
        }
    }
    // A lower bound, because one zig zag may go down in more than one move. It also keeps the test
    // from passing on a toolpath in which nothing descends at all.
    EXPECT_GE(descending, 2) << "each of the two passes is ramped into (" << kPassDepth << " mm each)";
}

} // namespace uiProfileMachineFormTest
