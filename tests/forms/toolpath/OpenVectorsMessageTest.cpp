// Open vectors in a toolpath: the profile cuts them on the line; a calculation that makes nothing
// of them says that the vectors are open and how many, instead of suggesting the tool does not
// fit.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "forms/toolpath/uiProfileMachineForm.h"

namespace OpenVectorsMessageTest {

using namespace toolpathformtest;

class OpenVectors : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiRegisterToolpathForms(TolvaneApp::FormHost());
    }
    gxCadContour* AddOpenLine(double x0, double y0, double x1, double y1) {
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(x0, y0);
        contour->LineTo(gePoint3(x1, y1, 0));
        auto* object = new gxCadContour(std::move(contour));
        document.layer->AddObject(object, false);
        return object;
    }
};

TEST_F(OpenVectors, AnOutsideProfileOfTouchingOpenLinesCutsThemOnTheLine) {
    // Two lines that touch at a corner: open, as a drawing's separate LINEs are.
    document.Select(AddOpenLine(20, 20, 80, 20));
    document.Select(AddOpenLine(80, 20, 80, 70));
    ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
    auto* form = Active<uiProfileMachineForm>();
    ASSERT_NE(form, nullptr);
    form->UseTool(TestEndMill(6.0, "End Mill (6 mm)"));
    form->UpdateControls();
    Click(kIdProfileSideOutside);
    Type(kIdStrategyCutDepth, QStringLiteral("3"));
    harness.Hooks().boxes.clear();
    Click(kIdCalculate);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    for (const auto& box : harness.Hooks().boxes)
        EXPECT_FALSE(box.text.contains(QStringLiteral("Check tool can fit"))) << box.text.toStdString();
}

TEST_F(OpenVectors, ACalculationThatMakesNothingOfOpenVectorsSaysHowManyAreOpen) {
    document.Select(AddOpenLine(20, 20, 80, 20));
    document.Select(AddOpenLine(80, 20, 80, 70));
    document.Select(document.AddRectangle(100, 10, 150, 60));
    uiSelectionCalculationOptions options;
    options.interactive = true;
    harness.Hooks().boxes.clear();
    const mcToolpath* made = uiCreateToolpathFromSelection(
        &document, GetAppToolpathManager(), options, [](const zdContourGroup&, const zeEntityGroup&) {
            return std::vector<std::unique_ptr<mcToolpath>>{};
        });
    EXPECT_EQ(made, nullptr);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    const QString text = harness.Hooks().boxes.front().text;
    EXPECT_TRUE(text.contains(QStringLiteral("2 of the 3 selected vectors are open"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Check tool can fit"))) << text.toStdString();
}

} // namespace OpenVectorsMessageTest
