// The drilling form: its controls and the record keys they stand for in millimetres and inches,
// the peck controls, Calculate on selected circles, editing the toolpath it made, and a refused
// field that stops Calculate.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "forms/toolpath/uiDrillForm.h"

#include <QCheckBox>

namespace uiDrillFormTest {

using namespace toolpathformtest;

// Tests either run the drilling command or build the form directly through Open, which can also
// load a toolpath for editing. The name counter and default drill are reset before each test, and
// the job's units after it.
class DrillForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiDrillForm::NameCounter().SetValue(1);
        QFile::remove(calcDefaultToolPath(kCalcDrillingToolFile));
    }
    // The inch case changes the application's units, which outlive the fixture; putting
    // millimetres back keeps them from reaching later tests, even when an assertion ends that case
    // early.
    void TearDown() override {
        ToolpathFormTest::TearDown();
        SetAppInMM(true);
    }
    // Loading comes before showing, so the dialog comes up with the toolpath's values already in
    // the form. The form returned is the active one rather than the pointer just made, which also
    // proves that the toolbox brought it up.
    uiDrillForm* Open(mcToolpath* editing = nullptr) {
        auto* form = new uiDrillForm(TolvaneApp::FormHost(), true);
        if (editing) {
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(form->LoadFromToolpath(editing));
        }
        if (!uiMachiningTemplateDialog::ShowInToolpathToolbox(
                TolvaneApp::FormHost(), form, uiDrillForm::kDialogId, uiDrillForm::kTitleStringId,
                uiDrillForm::kDialogId))
            return nullptr;
        harness.ProcessEvents();
        return Active<uiDrillForm>();
    }
    // The drill goes in after the form is shown, and UpdateControls follows so that the controls
    // are set with the drill in place.
    uiDrillForm* OpenWithDrill() {
        uiDrillForm* form = Open();
        if (form) {
            form->UseTool(TestDrill());
            form->UpdateControls();
        }
        return form;
    }
    void SelectCircle(double cx, double cy, double radius) {
        auto* object = new gxCadContour(zdContour::CreateCircle(cx, cy, radius, 0.001, 0.0));
        // The object joins the layer before it is selected, so the selection refers to something
        // the document already holds.
        document.layer->AddObject(object, false);
        document.Select(object);
    }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
    bool Enabled(int id) { return harness.Control<QWidget>(id)->isEnabled(); }
};

TEST_F(DrillForm, ItsCommandOpensIt) {
    ASSERT_TRUE(harness.Run(kDrillingToolpathCommand));
    ASSERT_NE(Active<uiDrillForm>(), nullptr);
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("Drill 1"));
    EXPECT_EQ(harness.Control<QLabel>(kIdToolName)->text(), QStringLiteral("No tool selected"));
    EXPECT_FALSE(Enabled(kIdCalculate));
    EXPECT_TRUE(harness.Control<QWidget>(kIdDrillProjectToolpath)->isHidden());
}

// One job unit's typed texts and the numbers they must become. Values are in the job's own units;
// the cut depth is typed as -3 in the millimetre row and stored as 3.
struct UnitCase {
    const char* name;
    bool inMM;
    const char *startDepth, *cutDepth, *retractGap;
    double startValue, cutValue, gapValue;
    // Shown in the job's units: for the inch row 2 / 25.4 = 0.0787.
    const char* peckDepthText; // the test drill's 2 mm pass depth
};

// Controls to the stored record keys and back, in a millimetre and an inch job.
TEST_F(DrillForm, EveryControlMapsToItsRecordKey) {
    const UnitCase cases[] = {
        {"mm", true, "2", "-3", "1.5", 2.0, 3.0, 1.5, "2.0 mm"},
        {"inch", false, "0.125", "0.5", "0.0625", 0.125, 0.5, 0.0625, "0.0787 inches"},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Units and block are set before the form opens, so that it is built for this case's job.
        SetAppInMM(c.inMM);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(c.inMM, c.inMM ? 200 : 8, c.inMM ? 100 : 4,
                                                c.inMM ? 18 : 0.75, BLC, gePoint2(0, 0), Z_TOP));
        uiDrillForm* form = OpenWithDrill();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(harness.Control<QLabel>(kIdDrillRetractUnits)->text(),
                  c.inMM ? QStringLiteral("mm") : QStringLiteral("inches"));
        EXPECT_EQ(harness.Control<QLabel>(kIdDrillPeckDepthText)->text(),
                  QString::fromLatin1(c.peckDepthText));
        Type(kIdStrategyStartDepth, QString::fromLatin1(c.startDepth));
        Type(kIdStrategyCutDepth, QString::fromLatin1(c.cutDepth));
        Type(kIdDrillRetractGap, QString::fromLatin1(c.retractGap));
        Type(kIdStrategyName, QStringLiteral("Holes"));
        harness.Control<QCheckBox>(kIdDrillPeck)->setChecked(true);
        harness.Control<QCheckBox>(kIdStrategySelectionOrder)->setChecked(true);
        // True carries the controls into the record; false, further down, carries the record back
        // to the controls.
        ASSERT_TRUE(form->UpdateData(true));

        utParameterObject stored;
        ASSERT_TRUE(form->Record().WriteParameters(&stored));
        // The fallback of -1e9 is a value none of the cases expects, so a key that was not written
        // fails the comparison.
        const auto number = [&](const char* key) {
            return stored.GetDouble(QString::fromLatin1(key), -1e9, false);
        };
        const auto flag = [&](const char* key) {
            return stored.GetBool(QString::fromLatin1(key), false, false);
        };
        EXPECT_EQ(flag("_dpdInMM"), c.inMM);
        EXPECT_DOUBLE_EQ(number("_dpdStartDepth"), c.startValue);
        EXPECT_DOUBLE_EQ(number("_dpdCutDepth"), c.cutValue) << "absolute value taken";
        EXPECT_DOUBLE_EQ(number("_dpdRetractGap"), c.gapValue);
        EXPECT_TRUE(flag("_dpdPeckDrill"));
        EXPECT_TRUE(flag("_dpdUseSelectionOrder"));
        EXPECT_EQ(stored.GetString(QStringLiteral("_dpdToolpathName"), QString(), false),
                  QStringLiteral("Holes"));
        // Selection order on leaves a single sequence type, while off gives four with 10 still
        // first; the vectors are compared in order.
        EXPECT_EQ(form->Sequencing().SequenceTypes(), std::vector<int>{10});

        // The fields are emptied and the switch turned off first, so what UpdateData(false) shows
        // can only have come from the record.
        for (int id : {int(kIdStrategyStartDepth), int(kIdStrategyCutDepth), int(kIdDrillRetractGap)})
            harness.Control<QLineEdit>(id)->clear();
        harness.Control<QCheckBox>(kIdDrillPeck)->setChecked(false);
        form->UpdateData(false);
        EXPECT_DOUBLE_EQ(Text(kIdStrategyStartDepth).toDouble(), c.startValue);
        EXPECT_DOUBLE_EQ(Text(kIdStrategyCutDepth).toDouble(), c.cutValue);
        EXPECT_DOUBLE_EQ(Text(kIdDrillRetractGap).toDouble(), c.gapValue);
        EXPECT_TRUE(harness.Control<QCheckBox>(kIdDrillPeck)->isChecked());

        harness.Control<QCheckBox>(kIdStrategySelectionOrder)->setChecked(false);
        ASSERT_TRUE(form->UpdateData(true));
        EXPECT_EQ(form->Sequencing().SequenceTypes(), (std::vector<int>{10, 0, 2, 6}));
        // The next case changes the units, so this case's form must not stay open under them.
        CloseForms();
    }
}

TEST_F(DrillForm, PeckControlsFollowTheSwitch) {
    ASSERT_NE(OpenWithDrill(), nullptr);
    // Starting from a known on state makes the first click below an off, whatever state the form
    // opened in. The clicks matter: setChecked does not emit clicked, so a handler on that signal
    // would not run.
    harness.Control<QCheckBox>(kIdDrillPeck)->setChecked(true);
    Click(kIdDrillPeck); // off
    for (int id : {kIdDrillRetractGap, kIdDrillPeckDepthText, kIdDrillPeckNote})
        EXPECT_FALSE(Enabled(id)) << id;
    Click(kIdDrillPeck); // on
    for (int id : {kIdDrillRetractGap, kIdDrillPeckDepthText, kIdDrillPeckNote})
        EXPECT_TRUE(Enabled(id)) << id;
}

// Two circles drilled from 2 below the surface to 5 below it, in pecks of the drill's pass depth
// with the retract 1.5 above the start level; editing shows the same values and replaces in place.
TEST_F(DrillForm, CalculateOnCirclesThenEditReplacesInPlace) {
    SelectCircle(50, 50, 5);
    SelectCircle(150, 50, 5);
    ASSERT_NE(OpenWithDrill(), nullptr);
    Type(kIdStrategyStartDepth, QStringLiteral("2"));
    Type(kIdStrategyCutDepth, QStringLiteral("3"));
    Type(kIdDrillRetractGap, QStringLiteral("1.5"));
    harness.Control<QCheckBox>(kIdDrillPeck)->setChecked(true);
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    auto* made = dynamic_cast<mcDrillingToolpath*>(GetAppToolpathManager().GetToolpath(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), QStringLiteral("Drill 1"));
    // Start 2 plus cut 3 puts the bottom at -5; the top is the start level at -2, and the retract
    // level is -2 + 1.5 = -0.5.
    EXPECT_NEAR(made->GetStatistics().minZ, -5.0, 1e-9);
    EXPECT_NEAR(made->TopZ(), -2.0, 1e-9);
    EXPECT_NEAR(made->RetractZ(), -0.5, 1e-9);
    EXPECT_NEAR(made->PeckDepth(), 2.0, 1e-9);
    const geBox3& box = made->GetBounds(); // the holes and the home position at the origin
    EXPECT_NEAR(box.max.x, 150.0, 1e-6);
    EXPECT_NEAR(box.max.y, 50.0, 1e-6);
    const GUID id = made->GetId();
    CloseForms();

    // Open loads the toolpath, and no drill is handed over here, unlike the first time.
    ASSERT_NE(Open(made), nullptr);
    EXPECT_DOUBLE_EQ(Text(kIdStrategyCutDepth).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(Text(kIdDrillRetractGap).toDouble(), 1.5);
    EXPECT_TRUE(harness.Control<QCheckBox>(kIdDrillPeck)->isChecked());
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("Drill 1"));
    harness.Control<QCheckBox>(kIdDrillPeck)->setChecked(false);
    Type(kIdStrategyCutDepth, QStringLiteral("6"));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << "replaced, not added";
    auto* replaced = dynamic_cast<mcDrillingToolpath*>(GetAppToolpathManager().GetToolpath(0));
    ASSERT_NE(replaced, nullptr);
    EXPECT_TRUE(utUuidEqual(&replaced->GetId(), &id));
    // The start depth of 2 was not retyped and still counts: 2 + 6 = 8.
    EXPECT_NEAR(replaced->GetStatistics().minZ, -8.0, 1e-9);
    EXPECT_NEAR(replaced->PeckDepth(), kCalcNoPeckDepth, 1e-9) << "one plunge";
}

TEST_F(DrillForm, RefusedFieldStopsCalculate) {
    SelectCircle(50, 50, 5);
    ASSERT_NE(OpenWithDrill(), nullptr);
    // Circle and drill are both in place, so the text that is no number is the one thing left to
    // refuse.
    Type(kIdDrillRetractGap, QStringLiteral("gap"));
    Click(kIdCalculate);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
    ASSERT_FALSE(harness_hooks().boxes.empty());
    EXPECT_EQ(harness_hooks().boxes.back().text, uiToolpathText(kTextEnterANumber));
}

} // namespace uiDrillFormTest
