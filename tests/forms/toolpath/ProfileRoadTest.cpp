// The everyday road through the program's commands: a 300 x 200 x 18 mm job, a rectangle and a
// circle, the Profile command's form, Calculate, the Save command through the LinuxCNC definition.
// LinuxCNC's rs274 must accept the file, and replaying its moves into an independent height grid
// must show the parts cut free without a single cut inside them.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "GougeChecker.h"
#include "Rs274Runner.h"
#include "forms/toolpath/ToolpathSaveForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcPostProcessorList.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace ProfileRoadTest {

using namespace toolpathformtest;

constexpr double kToolDiameter = 6.0;    // mm
constexpr double kCutDepth = 12.0;       // mm below the top
constexpr double kGridCell = 0.25;       // mm
constexpr double kGougeTolerance = 0.01; // mm
struct Rect {
    double x0, y0, x1, y1;
};
constexpr Rect kRectangle{40, 40, 140, 90};
constexpr double kCircleX = 220, kCircleY = 120, kCircleRadius = 30; // mm

class ProfileRoad : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        // The real profile form behind its command (the fixture put its test strategy there).
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        uiProfileMachineForm::NameCounter().SetValue(1);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 300, 200, 18, BLC, gePoint2(0, 0), Z_TOP));
    }
};

bool InsideAPart(double x, double y) {
    const bool inRectangle = x > kRectangle.x0 && x < kRectangle.x1 && y > kRectangle.y0 && y < kRectangle.y1;
    return inRectangle || std::hypot(x - kCircleX, y - kCircleY) < kCircleRadius;
}

// A new toolpath joins those already shown: the older ones keep their ticks in the list, with the
// preview form taking the form's place after Calculate or without it.
TEST_F(ProfileRoad, OlderToolpathsKeepTheirTicksAfterACalculate) {
    document.Select(document.AddRectangle(kRectangle.x0, kRectangle.y0, kRectangle.x1, kRectangle.y1));
    for (const bool swapTo3d : {false, true}) {
        SCOPED_TRACE(swapTo3d ? "preview form after Calculate" : "form stays");
        AppDefaults::SetSwapTo3dWhenCalcToolpath(swapTo3d);
        const int before = GetAppToolpathManager().GetCount();
        ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
        auto* form = Active<uiProfileMachineForm>();
        ASSERT_NE(form, nullptr) << Boxes();
        form->UseTool(TestEndMill(kToolDiameter, "End Mill (6 mm)"));
        form->UpdateControls();
        Type(kIdStrategyCutDepth, QStringLiteral("3"));
        Click(kIdCalculate);
        ASSERT_EQ(GetAppToolpathManager().GetCount(), before + 1) << Boxes();
        CloseForms();
    }
    AppDefaults::SetSwapTo3dWhenCalcToolpath(false);
    CListCtrlEx* list = harness.Frame().ToolpathList();
    for (int i = 0; i < GetAppToolpathManager().GetCount(); ++i) {
        EXPECT_TRUE(GetAppToolpathManager().GetToolpath(i)->IsVisible()) << i;
        EXPECT_TRUE(list->GetCheck(i)) << i;
    }
}

TEST_F(ProfileRoad, DrawCalculateSaveAndCheckTheCuts) {
    document.Select(document.AddRectangle(kRectangle.x0, kRectangle.y0, kRectangle.x1, kRectangle.y1));
    auto* circle = new gxCadContour(zdContour::CreateCircle(kCircleX, kCircleY, kCircleRadius, 0.001, 0.0));
    document.layer->AddObject(circle, false);
    document.Select(circle);

    ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
    auto* form = Active<uiProfileMachineForm>();
    ASSERT_NE(form, nullptr) << Boxes();
    mcToolData data;
    data.InMM = true;
    data.ToolDia = kToolDiameter;
    data.Stepdown = 4.0;
    data.Stepover = 2.4;
    data.FeedRate = 1000.0;
    data.PlungeRate = 500.0;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = 1;
    data.SetName("End Mill (6 mm)");
    form->UseTool(std::make_unique<mcEndMillTool>(data));
    form->UpdateControls();
    Type(kIdStrategyCutDepth, QString::number(kCutDepth));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    EXPECT_EQ(GetAppToolpathManager().GetToolpath(0)->GetName(), QStringLiteral("Profile 1"));
    CloseForms();

    mcPostProcessorList& posts = mcPostProcessorList::Instance();
    for (int i = 0; i < posts.GetCount(); ++i)
        if (posts.GetEntries()[size_t(i)].name == QLatin1String("LinuxCNC (mm)"))
            posts.SetSelectedIndex(i);
    ASSERT_NE(posts.GetSelectedPost(), nullptr);
    ASSERT_EQ(posts.GetSelectedPost()->name, QStringLiteral("LinuxCNC (mm)"));
    ASSERT_TRUE(harness.Run(kSaveToolpathCommand));
    ASSERT_NE(Active<ToolpathSaveForm>(), nullptr);
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("profile.ngc"));
    harness.Hooks().fileAnswers.push_back(saved);
    Click(kIdSaveButton);
    ASSERT_TRUE(QFile::exists(saved)) << Boxes();

    const QString tools = dir.filePath(QStringLiteral("tools.tbl"));
    {
        QFile table(tools);
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("T1 P1 Z0 D6 ;end mill\n");
    }
    const Rs274Runner runner(dir.path(), tools);
    ASSERT_TRUE(runner.Available()) << "rs274 is needed for this check";
    const Rs274Runner::Result result = runner.Run(saved);
    ASSERT_TRUE(result.accepted) << result.messages.toStdString();
    const std::vector<Rs274Motion> motions = Rs274Runner::ParseCanonical(result.canonical);
    ASSERT_FALSE(motions.empty());

    GougeGrid grid(0, 0, 300, 200, kGridCell, 0.0);
    grid.Replay(motions, GougeTool::EndMill(kToolDiameter), 0.0, 0.0, 20.0);
    const GougeGrid::Worst inside = grid.CutBelow(
        InsideAPart, [](double, double) { return 0.0; }, kGougeTolerance);
    EXPECT_EQ(inside.cells, 0) << "cut " << inside.excess << " mm deep at " << inside.x << ", " << inside.y;
    // Both parts are cut round to the full depth, just outside their outlines.
    EXPECT_NEAR(grid.HeightAt(kRectangle.x0 - 1.0, 65.0), -kCutDepth, kGougeTolerance);
    EXPECT_NEAR(grid.HeightAt(kCircleX + kCircleRadius + 1.0, kCircleY), -kCutDepth, kGougeTolerance);
}

} // namespace ProfileRoadTest
