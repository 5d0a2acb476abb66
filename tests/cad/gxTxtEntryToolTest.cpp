// The text form's tool: no rotation handles, and the form's layout box drawn behind the
// selection in light grey.
#include "CadViewTestSupport.h"

#include "cad/gxCadLayer.h"
#include "cad/gxSelectionList.h"
#include "cad/gxShapeFormLinks.h"
#include "cad/gxTxtEntryTool.h"

#include <gtest/gtest.h>

namespace gxTxtEntryToolTest {

using namespace cadtest;

namespace {
class FakeTextForm : public QObject, public gxTextFormLink {
public:
    // The box is filled in even when the form reports that it is not shown, so a caller that
    // ignored the return value would still draw it.
    bool GetShownLayoutBox(geBox2& out) const override {
        out = box;
        return shown;
    }
    geBox2 box{gePoint2(1, 2), gePoint2(11, 7)};
    bool shown = true;
};

class gxTxtEntryToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        document.manager.CreateDefaultLayer();
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetCanvas(&canvas);
        // The provider is kept by the class, not by this tool, and the lambda captures the
        // fixture, so TearDown has to clear it before the fixture is gone.
        gxCadTool::SetOpenFormProvider([this] { return &form; });
        gxCadObject* square = ContourObject(Square(2, 3, 5)).release();
        EXPECT_TRUE(document.manager.GetActiveLayer()->AddObject(square, false));
        EXPECT_TRUE(document.selection.Add(square, true, false));
    }
    void TearDown() override { gxCadTool::SetOpenFormProvider({}); }
    // The light grey polylines drawn.
    int LayoutBoxesDrawn() const {
        int boxes = 0;
        COLORREF pen = 0;
        // The calls are replayed in order, because a polyline is drawn with the pen set most
        // recently before it.
        for (const CanvasCall& call : canvas.calls) {
            if (call.what == "pen")
                pen = call.colour;
            // A closed rectangle has five points, the first corner being repeated at the end.
            // Colour and raster mode tell the layout box apart from the selection's own drawing.
            if (call.what == "polyline" && pen == kGxTextLayoutBoxColour && call.mode == gxRasterMode::Copy &&
                call.points.size() == 5)
                ++boxes;
        }
        return boxes;
    }

    ViewDocument document;
    gxCadView view;
    RecordingCanvas canvas;
    FakeTextForm form;
    gxTxtEntryTool tool{&document, gxSelectToolOptions{}};
};
} // namespace

TEST_F(gxTxtEntryToolTest, TheFormsLayoutBoxIsDrawnBehindTheSelection) {
    // The second argument tells whether the pass is the one behind the objects; the box belongs to
    // that pass alone.
    tool.Draw(view, false);
    EXPECT_EQ(LayoutBoxesDrawn(), 0) << "not over the objects";
    tool.Draw(view, true);
    EXPECT_EQ(LayoutBoxesDrawn(), 1);
    form.shown = false;
    tool.Draw(view, true);
    document.selection.Clear();
    form.shown = true;
    tool.Draw(view, true);
    // The canvas keeps its calls from all the draws, so a count still at 1 means that neither of
    // the last two draws added a box.
    EXPECT_EQ(LayoutBoxesDrawn(), 1) << "not without the form's box or without a selection";
}

TEST_F(gxTxtEntryToolTest, TextIsNeverRotatedHere) {
    tool.SetTransformMode(true, false);
    EXPECT_FALSE(tool.IsTransformAllowed(kGxTransformRotate));
    // One forbidden part refuses the whole combination, even though moving alone is allowed.
    EXPECT_FALSE(tool.IsTransformAllowed(kGxTransformRotate | kGxTransformMove));
    EXPECT_TRUE(tool.IsTransformAllowed(kGxTransformMove));
    EXPECT_TRUE(tool.IsTransformAllowed(kGxTransformScale));
}

} // namespace gxTxtEntryToolTest
