// The 2D view of the open job answers its own commands through the main frame, and draws the
// application's machine bed around the job's material in the job's units.
#include "app/AppDrawingViewTarget.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gui/gxCadViewWidget.h"
#include "machining/mcMachineProperties.h"
#include "machining/mcMaterialBlock.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

namespace AppDrawingViewTargetTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kZoomMachineBed = 33048;
constexpr int kZoomToDrawing = 32800;
constexpr double kInchMM = 25.4;
constexpr QRgb kOutsideBed = 0xDCDCDC; // RGB 220, 220, 220
constexpr QRgb kBed = 0xC8C8C8;
constexpr QRgb kMaterial = 0xFFFFFF;

class OpenJob : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.Frame().resize(1000, 700);
        harness.Frame().show();
        AppTestHarness::ProcessEvents();
        widget = AppDrawingViewTarget::ActiveDrawingView(&harness.Frame());
        ASSERT_NE(widget, nullptr);
    }
    // The job's block outlives the application: a later test must not find this one's (inches).
    void TearDown() override {
        SetMaterial(true);
        GetAppMaterialBlock().SetEmpty();
    }
    // A block (job units) with its lower left corner on the origin.
    static void SetMaterial(bool inMM, double width = 600, double height = 400) {
        ASSERT_TRUE(GetAppMaterialBlock().Setup(inMM, width, height, 0.5, BLC, gePoint2(0, 0), Z_TOP));
    }
    mcMachineProperties& Machine() { return *harness.App().GetMachineProperties(); }
    QRgb PixelAt(const gePoint2& world) {
        widget->View().InvalidateView(true);
        widget->RenderDirty();
        const QPointF p = widget->View().WorldToScreen(world);
        return widget->Image().pixel(int(p.x()), int(p.y())) & 0xFFFFFFu; // RGB, no alpha
    }

    AppTestHarness harness;
    gxCadViewWidget* widget = nullptr;
};
} // namespace

TEST(DefaultMachine, IsTheRouterBedWithItsBoxSwitchedOff) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    const mcMachineProperties* machine = harness.App().GetMachineProperties();
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->name, QStringLiteral("Router 4x8"));
    EXPECT_DOUBLE_EQ(machine->width, 2500.0);
    EXPECT_DOUBLE_EQ(machine->height, 1200.0);
    EXPECT_TRUE(machine->InMM);
    EXPECT_EQ(machine->colour, 0xC8C8C8);
    EXPECT_FALSE(machine->drawBedBox);
    EXPECT_TRUE(machine->secondFlag);
    EXPECT_FALSE(harness.IsEnabled(kZoomMachineBed)) << "no job, no view";
}

TEST_F(OpenJob, DocumentGivesTheBedInTheJobsUnits) {
    struct Case {
        bool inMM;
        double width, height;
    };
    for (const Case c : {Case{true, 2500.0, 1200.0}, Case{false, 2500.0 / kInchMM, 1200.0 / kInchMM}}) {
        SetMaterial(c.inMM);
        gxMachineBed bed;
        ASSERT_TRUE(harness.App().GetTolvaneCadDoc()->GetMachineBed(bed));
        EXPECT_NEAR(bed.bed.min.x, 0.0, 1e-12);
        EXPECT_NEAR(bed.bed.max.x, c.width, 1e-9) << (c.inMM ? "mm" : "inch");
        EXPECT_NEAR(bed.bed.max.y, c.height, 1e-9) << (c.inMM ? "mm" : "inch");
        EXPECT_EQ(bed.colour, 0xC8C8C8u);
        EXPECT_FALSE(bed.drawBedBox);
        EXPECT_TRUE(bed.drawShadow);
    }
}

TEST_F(OpenJob, ZoomMachineBedShowsTheWholeBedInAnInchJob) {
    SetMaterial(false, 20, 10);
    ASSERT_TRUE(harness.IsEnabled(kZoomMachineBed));
    ASSERT_TRUE(harness.Run(kZoomMachineBed));
    const geBox2 bed(gePoint2(0, 0), gePoint2(2500 / kInchMM, 1200 / kInchMM));
    const geBox2& visible = widget->View().GetVisibleBox();
    EXPECT_TRUE(visible.IsInside(bed));
    // The bed fills the view but for the 5 % margin along its tighter axis.
    const double fill = std::max(bed.XLength() / visible.XLength(), bed.YLength() / visible.YLength());
    EXPECT_GT(fill, 0.9);
    EXPECT_LT(fill, 1.0);
}

TEST_F(OpenJob, ZoomToDrawingBringsTheMaterialBackIntoView) {
    SetMaterial(true);
    ASSERT_TRUE(harness.Run(kZoomMachineBed));
    const geBox2 material(gePoint2(0, 0), gePoint2(600, 400));
    ASSERT_GT(widget->View().GetVisibleBox().XLength(), 2 * material.XLength());
    ASSERT_TRUE(harness.Run(kZoomToDrawing));
    const geBox2& visible = widget->View().GetVisibleBox();
    EXPECT_TRUE(visible.IsInside(material));
    EXPECT_LT(visible.XLength(), 2 * material.XLength()) << "fitted to the material, not the bed";
}

TEST_F(OpenJob, BedIsDrawnAroundTheMaterialOnlyWhenItsBoxIsOn) {
    struct Case {
        const char* name;
        bool inMM;
        double materialWidth, materialHeight; // job units
        gePoint2 onBed;                       // on the bed, off the material
        gePoint2 leftOfBed;                   // in the zoom's margin, some pixels off the bed
    };
    const Case cases[] = {
        {"mm", true, 600, 400, {1500, 600}, {-40, 200}},
        {"inch", false, 20, 10, {60, 30}, {-1.5, 5}}, // a bed of 98.4 x 47.2 inches
    };
    for (const Case& c : cases) {
        SetMaterial(c.inMM, c.materialWidth, c.materialHeight);
        const gePoint2 onMaterial(c.materialWidth / 2, c.materialHeight / 2);

        Machine().drawBedBox = true;
        ASSERT_TRUE(harness.Run(kZoomMachineBed));
        EXPECT_EQ(PixelAt(onMaterial), kMaterial) << c.name;
        EXPECT_EQ(PixelAt(c.onBed), kBed) << c.name;
        EXPECT_EQ(PixelAt(c.leftOfBed), kOutsideBed) << c.name;

        Machine().drawBedBox = false; // the material's area stands for the bed
        EXPECT_EQ(PixelAt(onMaterial), kMaterial) << c.name;
        EXPECT_EQ(PixelAt(c.onBed), kOutsideBed) << c.name;
    }
}
} // namespace AppDrawingViewTargetTest
