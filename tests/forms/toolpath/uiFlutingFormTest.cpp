// The fluting form as a user runs it: its command, the ramp controls following the flute type,
// the percentage arrows, a refused percentage, Calculate along an open line, and Edit Toolpath
// reopening the flute on its values to replace it in place.
#include "ToolpathFormTestSupport.h"

#include "calc/calcFluting.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"
#include "machining/mcContourGroupToolpath.h"
#include "util/gui/utUpDownButtons.h"

#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace uiFlutingFormTest {

using namespace toolpathformtest;

// SetUp puts back the name counter and removes the saved default tool, which is why the form opens
// as Fluting 1 with Calculate off. Tests that calculate select a line first, then open the form,
// set the flute type and type the depths.
class FlutingForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiFlutingForm::NameCounter().SetValue(1);
        QFile::remove(calcDefaultToolPath(kFlutingFormTraits.defaultToolFile));
    }
    // Null when the command fails or the form is not active. The end mill is given directly
    // instead of through the tool database, so no test here depends on one.
    uiFlutingForm* OpenWithEndMill() {
        // Shown, so that clicks land where the user's would.
        harness.Frame().resize(1280, 1000);
        harness.Frame().show();
        if (!harness.Run(kFlutingToolpathCommand))
            return nullptr;
        auto* form = Active<uiFlutingForm>();
        if (form) {
            form->UseTool(TestEndMill(6.0, "6 mm End Mill")); // 3 mm pass depth
            form->UpdateControls();
        }
        return form;
    }
    // On the button's circle: a radio button takes clicks on its circle and text only.
    void ClickRadio(int id) {
        auto* radio = harness.Control<QRadioButton>(id);
        // The point is 6 pixels from the left edge at half height; a click in the middle of a wide
        // button could fall beyond its text and change nothing.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        harness.ProcessEvents();
    }
    void SelectLine(double x0, double y0, double x1, double y1) {
        // An open contour of two points. It is moved into the CAD object, so the local pointer is
        // empty afterwards.
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(x0, y0);
        contour->LineTo(gePoint3(x1, y1, 0));
        auto* object = new gxCadContour(std::move(contour));
        document.layer->AddObject(object, false);
        document.Select(object);
    }
    bool Enabled(int id) { return harness.Control<QWidget>(id)->isEnabled(); }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
};

TEST_F(FlutingForm, ItsCommandOpensItWithTheStartsOfVectorsMarked) {
    ASSERT_TRUE(harness.Run(kFlutingToolpathCommand));
    ASSERT_NE(Active<uiFlutingForm>(), nullptr);
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("Fluting 1"));
    EXPECT_FALSE(Enabled(kIdCalculate)) << "no tool yet";
    // The marks are a static state of the view that follows the form: opening turns them on, and
    // closing must turn them off or they would stay on the drawing.
    EXPECT_TRUE(gxCadView::IsShowingStartPoints());
    CloseForms();
    EXPECT_FALSE(gxCadView::IsShowingStartPoints());
}

TEST_F(FlutingForm, RampControlsFollowTheFluteTypeAndTheArrowsStopAtTheEnds) {
    ASSERT_NE(OpenWithEndMill(), nullptr);
    // With this type neither a ramp length nor a percentage applies, so all four controls are off.
    // The start type is chosen before the percentage radio below, which is disabled until then and
    // would ignore the click.
    ClickRadio(kIdFluteOverLength);
    for (int id : {kIdFluteByLength, kIdFluteByPercent, kIdFluteRampPercent, kIdFluteRampLength})
        EXPECT_FALSE(Enabled(id)) << id;
    ClickRadio(kIdFluteAtStart);
    ClickRadio(kIdFluteByPercent);
    EXPECT_TRUE(Enabled(kIdFluteRampPercent));
    EXPECT_FALSE(Enabled(kIdFluteRampLength));
    ClickRadio(kIdFluteByLength);
    EXPECT_FALSE(Enabled(kIdFluteRampPercent));
    EXPECT_TRUE(Enabled(kIdFluteRampLength));

    ClickRadio(kIdFluteByPercent);
    auto* spin = harness.Control<utUpDownButtons>(kIdFluteRampPercentSpin);
    ASSERT_NE(spin, nullptr);
    // One step from the end and two clicks: 99 goes to 100 and stays there. Below, 2 goes to 1 and
    // stays, so the arrows do not reach the 0 that Calculate refuses.
    Type(kIdFluteRampPercent, QStringLiteral("99"));
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(Text(kIdFluteRampPercent), QStringLiteral("100"));
    Type(kIdFluteRampPercent, QStringLiteral("2"));
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(Text(kIdFluteRampPercent), QStringLiteral("1"));
}

TEST_F(FlutingForm, ARampPercentOfNothingIsRefusedAndAHundredAccepted) {
    SelectLine(10, 50, 110, 50);
    ASSERT_NE(OpenWithEndMill(), nullptr);
    ClickRadio(kIdFluteAtStart);
    ClickRadio(kIdFluteByPercent);
    Type(kIdStrategyCutDepth, QStringLiteral("2"));
    // 0 is outside the range, while 100 is still allowed. The same form is used for both, so the
    // refusal must leave it able to calculate.
    Type(kIdFluteRampPercent, QStringLiteral("0"));
    Click(kIdCalculate);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
    ASSERT_EQ(harness_hooks().boxes.size(), 1u);
    EXPECT_TRUE(harness_hooks().boxes[0].text.contains(QStringLiteral("Ramp % is invalid")));
    Type(kIdFluteRampPercent, QStringLiteral("100"));
    Click(kIdCalculate);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
}

TEST_F(FlutingForm, CalculateAlongAnOpenLineThenEditReplacesInPlace) {
    SelectLine(10, 50, 110, 50);
    ASSERT_NE(OpenWithEndMill(), nullptr);
    ClickRadio(kIdFluteAtStart);
    ClickRadio(kIdFluteByPercent);
    Type(kIdStrategyCutDepth, QStringLiteral("6"));
    Type(kIdFluteRampPercent, QStringLiteral("25"));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    auto* made = dynamic_cast<mcContourGroupToolpath*>(GetAppToolpathManager().GetToolpath(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), QStringLiteral("Fluting 1"));
    // 6 is twice the tool's pass depth, and the lowest point is still the full cut depth.
    EXPECT_NEAR(made->GetStatistics().minZ, -6.0, 1e-6);
    // Copied before the form closes and the toolpath is replaced, so the comparison does not read
    // from the old object.
    const GUID id = made->GetId();
    CloseForms();

    ASSERT_EQ(EditToolpath(GetAppToolpathManager(), 0, calcAppEditingForms(), calcEditOptions{}),
              calcEditOutcome::FormOpened);
    harness.ProcessEvents();
    ASSERT_NE(Active<uiFlutingForm>(), nullptr);
    EXPECT_DOUBLE_EQ(Text(kIdStrategyCutDepth).toDouble(), 6.0);
    // Compared as text, so the percentage must come back as a plain 25 without decimals.
    EXPECT_EQ(Text(kIdFluteRampPercent), QStringLiteral("25"));
    EXPECT_TRUE(harness.Control<QRadioButton>(kIdFluteAtStart)->isChecked());
    // Only the depth changes; the id must stay while the lowest point moves from -6 to -4.
    Type(kIdStrategyCutDepth, QStringLiteral("4"));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << "replaced, not added";
    mcToolpath* replaced = GetAppToolpathManager().GetToolpath(0);
    EXPECT_TRUE(utUuidEqual(&replaced->GetId(), &id));
    EXPECT_NEAR(replaced->GetStatistics().minZ, -4.0, 1e-6);
}

} // namespace uiFlutingFormTest
