// The prism carving form as a user runs it: its command, "Set Depth for Full Prism" over the
// selection, the truncation question answered No then Yes, and Edit Toolpath reopening the prism
// on its values.
#include "ToolpathFormTestSupport.h"

#include "calc/calcPrism.h"
#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"
#include "machining/mcVBitTool.h"

#include <QRadioButton>

namespace uiBevelCarveFormTest {

using namespace toolpathformtest;

// Each test starts with one selected rectangle, no default bit on disk and the name counter at 1,
// so the expected name, depths and disabled Calculate do not depend on what ran before. Tests then
// open the form by its command and drive it through control ids.
class BevelCarveForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiBevelCarveForm::NameCounter().SetValue(1);
        // Without this a bit saved as the default by an earlier run could be loaded at opening,
        // and Calculate would not start disabled.
        QFile::remove(calcDefaultToolPath(kBevelCarveFormTraits.defaultToolFile));
        document.Select(document.AddRectangle(10, 10, 30, 70)); // 20 wide: a full prism is 10 deep
    }
    // Returns null when the command fails or another form is active, so callers assert on the
    // result. At the default 30 mm the 90 degree cone is 15 deep, enough for the full 10; a test
    // that wants the cone to be the limit passes a smaller diameter.
    uiBevelCarveForm* OpenWithVBit(double diameter = 30.0) {
        if (!harness.Run(kPrismToolpathCommand))
            return nullptr;
        auto* form = Active<uiBevelCarveForm>();
        if (form) {
            mcToolData data = TestCutterData(diameter, "90 deg V-Bit", 20.0);
            form->UseTool(std::make_unique<mcVBitTool>(90.0, data));
            form->UpdateControls();
        }
        return form;
    }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
};

TEST_F(BevelCarveForm, TheFullPrismDepthComesFromTheSelectionAndTheBit) {
    ASSERT_TRUE(harness.Run(kPrismToolpathCommand));
    ASSERT_NE(Active<uiBevelCarveForm>(), nullptr);
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("Prism Carve 1"));
    EXPECT_FALSE(harness.Control<QWidget>(kIdCalculate)->isEnabled()) << "no V-bit yet";
    CloseForms();
    ASSERT_NE(OpenWithVBit(), nullptr);
    Click(kIdPrismFullDepth);
    EXPECT_NEAR(Text(kIdStrategyCutDepth).toDouble(), 10.0, 1e-3);
}

TEST_F(BevelCarveForm, ATruncatedPrismIsAskedAboutAndEditingReplacesItInPlace) {
    ASSERT_NE(OpenWithVBit(), nullptr);
    Type(kIdStrategyCutDepth, QStringLiteral("8"));
    // The answer is queued ahead of the click because the question is put while Calculate runs.
    harness.Hooks().answers.push_back(IDNO);
    Click(kIdCalculate);
    ASSERT_EQ(harness_hooks().boxes.size(), 1u) << Boxes();
    EXPECT_TRUE(harness_hooks().boxes[0].text.contains(QStringLiteral("The prism will be truncated")));
    EXPECT_TRUE(harness_hooks().boxes[0].text.contains(QStringLiteral("10.000 mm")));
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0) << "No: nothing made, nothing more said";

    harness.Hooks().answers.push_back(IDYES);
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
    EXPECT_EQ(made->GetName(), QStringLiteral("Prism Carve 1"));
    EXPECT_NEAR(made->GetStatistics().minZ, -8.0, 1e-4);
    // A copy, since it is compared with the replacement after the first toolpath has been
    // superseded.
    const GUID id = made->GetId();
    CloseForms();

    ASSERT_EQ(EditToolpath(GetAppToolpathManager(), 0, calcAppEditingForms(), calcEditOptions{}),
              calcEditOutcome::FormOpened);
    harness.ProcessEvents();
    ASSERT_NE(Active<uiBevelCarveForm>(), nullptr);
    EXPECT_DOUBLE_EQ(Text(kIdStrategyCutDepth).toDouble(), 8.0);
    // From 8 to the full 10: no truncation is left to ask about, so no answer is queued for this
    // Calculate.
    Click(kIdPrismFullDepth);
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << "replaced, not added";
    mcToolpath* replaced = GetAppToolpathManager().GetToolpath(0);
    EXPECT_TRUE(utUuidEqual(&replaced->GetId(), &id));
    EXPECT_NEAR(replaced->GetStatistics().minZ, -10.0, 1e-3);
}

// A 12 mm bit's cone is 6 deep, short of the full prism's 10: the button stops at the cone and
// says so, and a deeper prism is refused rather than cut with the shank.
TEST_F(BevelCarveForm, ANarrowBitsConeLimitsThePrismDepth) {
    ASSERT_NE(OpenWithVBit(12.0), nullptr);
    Click(kIdPrismFullDepth);
    EXPECT_NEAR(Text(kIdStrategyCutDepth).toDouble(), 6.0, 1e-3);
    ASSERT_EQ(harness_hooks().boxes.size(), 1u) << Boxes();
    EXPECT_TRUE(harness_hooks().boxes[0].text.contains(QStringLiteral("needs a Prism Depth of 10.000 mm")));

    // 8 is within the full prism's 10 but beyond the cone's 6, so it is the bit and not the shape
    // that stops it.
    Type(kIdStrategyCutDepth, QStringLiteral("8"));
    Click(kIdCalculate);
    // Boxes accumulate over the test, so the refusal is the second one, at index 1.
    ASSERT_EQ(harness_hooks().boxes.size(), 2u) << Boxes();
    EXPECT_TRUE(harness_hooks().boxes[1].text.contains(QStringLiteral("cuts only 6.000 mm deep")));
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
}

} // namespace uiBevelCarveFormTest
