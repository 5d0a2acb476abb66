// The node-edit tool's drag picture on the view's pixels: drawn in XOR while a node is dragged,
// and gone again, pixel for pixel, when the drag ends as a click.
#include "cad/CadViewTestSupport.h"

#include "cad/gui/gxPainterCanvas.h"
#include "cad/gxCadLayer.h"
#include "cad/gxHandleEditTool.h"
#include "cad/gxHandleList.h"
#include "support/utGuiTestApp.h"
#include "support/utRecordingHooks.h"

#include <QImage>

namespace gxHandleEditToolPaintTest {

using namespace cadtest;

namespace {
class ImageHost : public RecordingHost {
public:
    // The canvas paints straight onto the given image, so the image must outlive the host. The
    // base's pointer aims at this host's own member.
    explicit ImageHost(QImage& image) : canvas(image) { windowCanvas = &canvas; }
    gxPainterCanvas canvas;
};
} // namespace

TEST(gxHandleEditToolPaint, TheDragPictureIsRemovedWhenTheDragEndsAsAClick) {
    utEnsureTestApp();
    utRecordingHooks hooks;
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    ImageHost host(image);
    TestDocument document;
    document.manager.CreateDefaultLayer();
    gxCadView view;
    ShowMaterial(view);
    view.SetDocument(&document);
    view.SetHost(&host);
    // Vertex 1 at (15, 5) is the corner between the first two spans, so dragging it changes the
    // picture of both.
    gxCadContour* zigzag = ContourObject(Polyline({{5, 5}, {15, 5}, {15, 15}, {25, 15}})).release();
    ASSERT_TRUE(document.manager.GetActiveLayer()->AddObject(zigzag, false));
    ASSERT_TRUE(document.selection.Add(zigzag, true, false));
    gxHandleEditTool tool(&document);
    tool.Activate(&view);
    ASSERT_NE(tool.GetHandleList(), nullptr);

    const QPoint node = view.WorldToPixel({15, 5});
    // Taken after the tool is activated, so anything activation has already drawn belongs to the
    // expected picture.
    const QImage before = image.copy();
    tool.OnLButtonDown(view, MK_LBUTTON, node, view.ScreenToWorld(node.x(), node.y()));
    const QPoint away = node + QPoint(30, -20);
    tool.OnMouseMove(view, MK_LBUTTON, away, view.ScreenToWorld(away.x(), away.y()));
    // Painting is ended before the image is compared; the next mouse move draws on the same canvas
    // again.
    host.canvas.End();
    EXPECT_NE(image, before) << "the dragged spans and node are shown";
    // Two pixels from where the button went down, not on the same spot: a release this near still
    // has to count as a click.
    const QPoint back = node + QPoint(2, 0);
    tool.OnMouseMove(view, MK_LBUTTON, back, view.ScreenToWorld(back.x(), back.y()));
    tool.OnLButtonUp(view, 0, back, view.ScreenToWorld(back.x(), back.y()));
    host.canvas.End();
    EXPECT_EQ(image, before) << "a click: the XOR picture is gone, nothing was changed";
    // Span 1 starts at the dragged node, so its x shows whether the contour itself was moved.
    EXPECT_NEAR(zigzag->GetContour()->GetSpanByIndex(1)->StartPoint2D().x, 15, 1e-9);
    tool.Deactivate(&view);
}

} // namespace gxHandleEditToolPaintTest
