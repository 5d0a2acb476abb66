// With "Show 2D previews" on, Calculate in a strategy form leaves the toolpath's preview on the job's
// preview layer and the 2D view draws it in the preview colour along the cut.
#include "ToolpathFormTestSupport.h"

#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadToolpathPreview.h"
#include "forms/toolpath/uiGravixForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiQuickEngraveDialog.h"
#include "machining/mcVBitTool.h"

namespace ToolpathPreviewDrawingTest {

using namespace toolpathformtest;

namespace {
// Runs toolpath forms on a selected rectangle and checks the preview they leave, both as an object
// in the document and as pixels in the 2D view. The fixture starts the application, creates a
// document with a known block, and draws and selects the rectangle. A test then opens a form by
// its command, gives it a tool and calculates. The pixel helpers fit the view to the material,
// render it and count points in the preview colour, so their thresholds depend on the window size
// and geometry set up here.
constexpr int kFileNew = 57600;
constexpr int kZoomWorkpiece = 33047;
constexpr double kTool = 6.0; // mm
// The selected rectangle, mm.
constexpr double kX0 = 40, kY0 = 30, kX1 = 160, kY1 = 90;

class PreviewDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        // The pixel counts are read from the 2D view, so calculating must not switch to the 3D
        // one.
        AppDefaults::SetSwapTo3dWhenCalcToolpath(false);
        // Tests of the opposite setting turn this off themselves, after SetUp has run.
        AppDefaults::SetCreate2dToolpathPreviews(true);
        // A fixed window size keeps the scale of the fitted view, and with it the pixel counts,
        // comparable between runs.
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        mcMaterialBlock block;
        block.Setup(true, 200, 120, 18, BLC, gePoint2(0, 0), Z_TOP);
        // The request is not passed to the command, so it has to stay alive while the command runs
        // for the new document to get this block.
        NewDocumentRequest pending(QString(), block);
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        // The outline starts at (40, 30), runs counter-clockwise and ends on its starting point,
        // which closes it.
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(kX0, kY0);
        for (const gePoint3& to :
             {gePoint3(kX1, kY0, 0), gePoint3(kX1, kY1, 0), gePoint3(kX0, kY1, 0), gePoint3(kX0, kY0, 0)})
            contour->LineTo(to);
        auto* rectangle = new gxCadContour(std::move(contour));
        document->GetLayerManager()->GetActiveLayer()->AddObject(rectangle, true);
        // The strategy forms work on the selection, so the rectangle is selected before a test
        // opens one.
        document->GetSelectionList()->Add(rectangle, true, false);
    }
    // Runs even when an assertion stopped SetUp early, hence the check for the toolbox. The form
    // goes first and its pending events are run, so that it is no longer open when the toolpaths
    // are deleted. Emptying the application-wide manager lets the next test expect a count of
    // exactly one.
    void TearDown() override {
        if (harness.Frame().ToolpathToolbox())
            harness.Frame().ToolpathToolbox()->RemoveActiveForm();
        harness.ProcessEvents();
        GetAppToolpathManager().DeleteAllToolpaths();
    }
    void Calculate() {
        harness.Control<QAbstractButton>(kIdCalculate)->click();
        harness.ProcessEvents();
        // The count is also one after a repeated calculation, because the toolpath is replaced and
        // not added. On failure the text of the last message box is printed, which usually tells
        // why the form refused.
        ASSERT_EQ(GetAppToolpathManager().GetCount(), 1)
            << (harness.Hooks().boxes.empty() ? "" : harness.Hooks().boxes.back().text.toStdString());
    }
    // The view fitted to the material and drawn; how many pixels show the preview colour along
    // the vertical line x (mm) between the rectangle's bottom and top.
    int PreviewPixelsAlong(double x) {
        EXPECT_TRUE(harness.Run(kZoomWorkpiece));
        gxCadViewWidget* view = harness.App().Get2dView();
        // Renders what has changed since the last drawing; the image read next would otherwise be
        // out of date.
        view->RenderDirty();
        const QImage& image = view->Image();
        const QRgb wanted = PreviewRgb();
        int found = 0;
        // Samples y from 40 to 80 in steps of 1 mm, which gives 41 points. Staying 10 mm away from
        // the corners keeps the horizontal runs of a profile out of the count.
        for (double y = kY0 + 10; y <= kY1 - 10; y += 1.0) {
            const QPoint at = view->View().WorldToPixel(gePoint2(x, y));
            // Looks two pixels to either side, since rounding to whole pixels can put the line
            // beside the computed column.
            for (int dx = -2; dx <= 2; ++dx)
                if (image.valid(at.x() + dx, at.y()) && image.pixel(at.x() + dx, at.y()) == wanted) {
                    ++found;
                    // Stops at the first match, so a sample counts once however thick the line is
                    // and the result cannot exceed 41.
                    break;
                }
        }
        return found;
    }

    // Pixels of the preview colour in the whole fitted view.
    int PreviewPixels() {
        EXPECT_TRUE(harness.Run(kZoomWorkpiece));
        gxCadViewWidget* view = harness.App().Get2dView();
        view->RenderDirty();
        const QImage& image = view->Image();
        const QRgb wanted = PreviewRgb();
        int found = 0;
        // Each comparison adds 0 or 1. Everything in this exact colour is counted, wherever it
        // lies in the view.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                found += image.pixel(x, y) == wanted;
        return found;
    }
    // COLORREF and QRgb store red and blue in opposite order, so the colour is rebuilt channel by
    // channel. qRgb also sets full alpha, which the comparison with an opaque image pixel needs.
    static QRgb PreviewRgb() {
        const COLORREF colour = gxCadToolpathPreview::kPreviewColour;
        return qRgb(gxRedOf(colour), gxGreenOf(colour), gxBlueOf(colour));
    }

    AppTestHarness harness;
    // Set by SetUp once the new document exists. It is borrowed from the application and not
    // deleted here.
    TolvaneCadDoc* document = nullptr;
};
} // namespace

TEST_F(PreviewDrawing, AProfileShowsItsCentreLineOutsideTheVectors) {
    ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
    // The cast gives null when another kind of form is active, so the assertion below also checks
    // that the command opened the right one.
    auto* form = dynamic_cast<uiProfileMachineForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    form->UseTool(TestEndMill(kTool, "End Mill (6 mm)"));
    form->UpdateControls();
    harness.Control<QLineEdit>(kIdStrategyCutDepth)->setText(QStringLiteral("3"));
    Calculate();
    const mcToolpath* toolpath = GetAppToolpathManager().GetToolpath(0);
    const gxCadToolpathPreview* preview = document->FindToolpathPreview(toolpath->GetId());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetKind(), gxCadToolpathPreview::kConstantWidth);
    EXPECT_NEAR(preview->GetToolWidth(), kTool, 1e-9);
    // The outside profile's centre line runs half a tool outside the left edge, not on it.
    EXPECT_GE(PreviewPixelsAlong(kX0 - kTool / 2), 30);
    // At x = 60 the profile has only its horizontal runs, at y = 27 and y = 93. Both lie outside
    // the sampled range of 40 to 80, so nothing may be found.
    EXPECT_EQ(PreviewPixelsAlong(kX0 + 20), 0);

    // Calculate again: the preview is replaced, not doubled.
    Calculate();
    // The earlier preview pointer is not used from here on, since the second calculation replaced
    // that object. The layer is counted directly, because a lookup by id would not reveal a
    // duplicate.
    int previews = 0;
    for (gxCadObject* object : document->GetLayerManager()->GetToolpathPreviewLayer(false)->Objects())
        previews += dynamic_cast<gxCadToolpathPreview*>(object) != nullptr;
    EXPECT_EQ(previews, 1);
}

TEST_F(PreviewDrawing, AVCarvingShowsItsVaryingWidthOutline) {
    ASSERT_TRUE(harness.Run(kVCarveToolpathCommand));
    auto* form = dynamic_cast<uiGravixForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    form->UseTool(std::make_unique<mcVBitTool>(90.0, TestCutterData(30.0, "V-Bit", 3.0)));
    // Without a flat bottom the V-bit alone cuts the shape, and its width of cut varies with
    // depth.
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(false);
    form->UpdateControls();
    harness.Control<QAbstractButton>(kIdCalculate)->click();
    harness.ProcessEvents();
    // Calculates without the shared helper, which insists on exactly one toolpath; here one or
    // more will do.
    ASSERT_GE(GetAppToolpathManager().GetCount(), 1);
    const gxCadToolpathPreview* preview =
        document->FindToolpathPreview(GetAppToolpathManager().GetToolpath(0)->GetId());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetKind(), gxCadToolpathPreview::kVariableWidth);
    EXPECT_GE(PreviewPixels(), 200) << "the carving's outline is drawn";
}

TEST_F(PreviewDrawing, APocketShowsItsCutsInsideTheVectors) {
    ASSERT_TRUE(harness.Run(kPocketToolpathCommand));
    auto* form = dynamic_cast<uiPocketMachineForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    form->UseTool(TestEndMill(kTool, "End Mill (6 mm)"));
    form->UpdateControls();
    Calculate();
    const gxCadToolpathPreview* preview =
        document->FindToolpathPreview(GetAppToolpathManager().GetToolpath(0)->GetId());
    ASSERT_NE(preview, nullptr);
    EXPECT_NEAR(preview->GetToolWidth(), kTool, 1e-9);
    // The box is that of the tool's centre line, which stays half a tool, 3 mm, inside the
    // rectangle: x from 43 to 157. The small margins absorb rounding.
    const geBox2& box = preview->GetBoundingBox();
    EXPECT_GE(box.min.x, kX0 + kTool / 2 - 1e-6) << "the cuts stay inside the rectangle";
    EXPECT_LE(box.max.x, kX1 - kTool / 2 + 1e-6);
    // Checked for nearness and not just as a limit, so the cuts must really reach the edge pass at
    // y = 33.
    EXPECT_NEAR(box.min.y, kY0 + kTool / 2, 0.01);
    EXPECT_GE(PreviewPixels(), 1000) << "drawn across the pocket";
}

TEST_F(PreviewDrawing, AQuickEngraveFillShowsItsPassesAsLinesWithoutStartMarks) {
    // Written before the command runs, so that the form opens with the outline off and calculates
    // just the fill.
    utWriteProfileBool(QString::fromLatin1(kQuickEngraveSection), QStringLiteral("DoOutline"), false);
    ASSERT_TRUE(harness.Run(kQuickEngraveCommand));
    auto* form = dynamic_cast<uiQuickEngraveDialog*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    form->UseTool(TestEndMill(kTool, "End Mill (6 mm)"));
    form->UpdateControls();
    harness.Control<QLineEdit>(kIdQuickDepth)->setText(QStringLiteral("0.5"));
    Calculate();
    const gxCadToolpathPreview* preview =
        document->FindToolpathPreview(GetAppToolpathManager().GetToolpath(0)->GetId());
    ASSERT_NE(preview, nullptr);
    // The fill is shown as plain lines, without a band as wide as the tool.
    EXPECT_EQ(preview->GetKind(), gxCadToolpathPreview::kNoWidth);
    EXPECT_FALSE(preview->GetShowStart());
    EXPECT_GE(PreviewPixels(), 200) << "the passes are drawn";
}

TEST_F(PreviewDrawing, WithoutPreviewsAQuickEngravingStaysOpenWithItsSimulation) {
    // Overrides what SetUp chose, before the form opens and calculates.
    AppDefaults::SetCreate2dToolpathPreviews(false);
    ASSERT_TRUE(harness.Run(kQuickEngraveCommand));
    auto* form = dynamic_cast<uiQuickEngraveDialog*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    form->UseTool(TestEndMill(kTool, "End Mill (6 mm)"));
    form->UpdateControls();
    harness.Control<QLineEdit>(kIdQuickDepth)->setText(QStringLiteral("0.5"));
    Calculate();
    EXPECT_EQ(document->FindToolpathPreview(GetAppToolpathManager().GetToolpath(0)->GetId()), nullptr);
    // With no preview to look at, the simulation is what shows the result.
    EXPECT_TRUE(document->HasSimulation());
    EXPECT_EQ(harness.Frame().ToolpathToolbox()->GetActiveForm(), form) << "it stays open for saving";
}

TEST_F(PreviewDrawing, NothingIsLeftWhenPreviewsAreSwitchedOff) {
    AppDefaults::SetCreate2dToolpathPreviews(false);
    ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
    auto* form = dynamic_cast<uiProfileMachineForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    form->UseTool(TestEndMill(kTool, "End Mill (6 mm)"));
    form->UpdateControls();
    harness.Control<QLineEdit>(kIdStrategyCutDepth)->setText(QStringLiteral("3"));
    Calculate();
    EXPECT_EQ(document->FindToolpathPreview(GetAppToolpathManager().GetToolpath(0)->GetId()), nullptr);
    // A count of zero also shows that the rectangle, its selection and the material are not drawn
    // in the preview colour, so the counts in the profile test come from the preview itself.
    EXPECT_EQ(PreviewPixels(), 0);
}

} // namespace ToolpathPreviewDrawingTest
