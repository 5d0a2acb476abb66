// The V-carving form: a flat depth kept in the settings with its units, the flat bottom switch,
// the flat-depth check, and a carving calculated from the form.
#include "ToolpathFormTestSupport.h"

#include "forms/toolpath/uiGravixForm.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcVBitTool.h"

#include <QCheckBox>
#include <QRadioButton>

namespace uiGravixFormTest {

using namespace toolpathformtest;

mcToolData CutterData(double diameter) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = 20.0;
    data.Stepover = 0.4 * diameter;
    data.FeedRate = 1000.0;
    data.PlungeRate = 500.0;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = 1;
    data.SetName("V-Bit");
    return data;
}

class GravixForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiGravixForm::NameCounter().SetValue(1);
    }
    void TearDown() override {
        ToolpathFormTest::TearDown();
        SetAppInMM(true);
    }
    uiGravixForm* Open() {
        auto* form = new uiGravixForm(true);
        if (!uiMachiningTemplateDialog::ShowInToolpathToolbox(form, uiGravixForm::kDialogId,
                                                              uiGravixForm::kTitleStringId, uiGravixForm::kDialogId))
            return nullptr;
        harness.ProcessEvents();
        return Active<uiGravixForm>();
    }
};

TEST_F(GravixForm, ItsCommandOpensIt) {
    uiRegisterToolpathForms(harness.App());
    ASSERT_TRUE(harness.Run(kVCarveToolpathCommand));
    EXPECT_NE(Active<uiGravixForm>(), nullptr);
}

// 6.35 mm saved in a millimetre job is 0.25 in an inch job, never 6.35 inches.
TEST_F(GravixForm, FlatDepthInTheSettingsKeepsItsUnits) {
    const calcFormSettings metric(QString::fromLatin1(kGravixFormSection), utJobContext::Millimetres());
    metric.WriteLength(QStringLiteral("FlatDepth"), 6.35);
    metric.WriteBool(QStringLiteral("DoFlatBottom"), true);
    SetAppInMM(false);
    ASSERT_TRUE(GetAppMaterialBlock().Setup(false, 8, 4, 0.75, BLC, gePoint2(0, 0), Z_TOP));
    uiGravixForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_NEAR(form->Record().FlatDepth, 0.25, 1e-9);
    EXPECT_NEAR(harness.Control<QLineEdit>(kIdGravixFlatDepth)->text().toDouble(), 0.25, 1e-9);
}

TEST_F(GravixForm, FlatBottomSwitchAndItsDepthCheck) {
    document.Select(document.AddRectangle(20, 20, 60, 40));
    uiGravixForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->UseCarveTool(std::make_unique<mcVBitTool>(90.0, CutterData(12.0)));
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(false);
    form->UpdateControls();
    EXPECT_FALSE(harness.Control<QLineEdit>(kIdGravixFlatDepth)->isEnabled());
    EXPECT_FALSE(harness.Control<QRadioButton>(kIdGravixRaster)->isEnabled()) << "no flat tool in use";
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->click();
    EXPECT_TRUE(harness.Control<QLineEdit>(kIdGravixFlatDepth)->isEnabled());
    Type(kIdGravixFlatDepth, QStringLiteral("0"));
    Click(kIdCalculate);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
    ASSERT_FALSE(harness_hooks().boxes.empty());
    EXPECT_EQ(harness_hooks().boxes.back().text,
              QStringLiteral("Flat Depth must be greater than zero if creating flat bottom"));
}

TEST_F(GravixForm, CarvingWithAndWithoutAFlatBottom) {
    document.Select(document.AddRectangle(20, 20, 60, 40));
    uiGravixForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->UseCarveTool(std::make_unique<mcVBitTool>(90.0, CutterData(30.0)));
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(false);
    form->UpdateControls();
    Click(kIdCalculate);
    ASSERT_GE(GetAppToolpathManager().GetCount(), 1) << Boxes();
    mcToolpath* carving = GetAppToolpathManager().GetToolpath(0);
    EXPECT_EQ(carving->GetName(), QStringLiteral("Gravix 1"));
    // A 40 x 20 rectangle carved with a 90 degree bit wide enough goes down to half its width.
    EXPECT_NEAR(carving->GetStatistics().minZ, -10.0, 0.05);

    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(true);
    Type(kIdGravixFlatDepth, QStringLiteral("3"));
    Click(kIdCalculate);
    ASSERT_GE(GetAppToolpathManager().GetCount(), 1) << Boxes();
    double lowest = 0.0;
    for (int i = 0; i < GetAppToolpathManager().GetCount(); ++i)
        lowest = std::min(lowest, GetAppToolpathManager().GetToolpath(i)->GetStatistics().minZ);
    EXPECT_NEAR(lowest, -3.0, 1e-6) << "the flat bottom limits the depth";
}

} // namespace uiGravixFormTest
