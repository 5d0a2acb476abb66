// The 2D view under the mouse as a user drives it: a selected object dragged moves, as one undo
// step.
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "geometry/zdContour.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

namespace DrawingViewMouseTest {

namespace {
constexpr int kFileNew = 57600;
constexpr double kPositionTolerance = 1e-6; // mm

class DrawingViewMouse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        view = harness.App().Get2dView();
        ASSERT_NE(view, nullptr);
    }
    // A closed square drawn on the active layer, as the drawing tools leave it.
    gxCadObject* AddSquare(double x, double y, double side) {
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(x, y);
        contour->LineTo(gePoint3(x + side, y, 0));
        contour->LineTo(gePoint3(x + side, y + side, 0));
        contour->LineTo(gePoint3(x, y + side, 0));
        contour->LineTo(gePoint3(x, y, 0));
        auto* object = new gxCadContour(std::move(contour));
        document->GetLayerManager()->GetActiveLayer()->AddObject(object, true);
        document->RedrawDrawingView(true);
        return object;
    }
    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* target = view->viewport();
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        harness.ProcessEvents();
    }
    void Drag(const QPoint& from, const QPoint& to) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const int steps = 5;
        for (int i = 1; i <= steps; ++i)
            Mouse(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    QPoint Pixel(double x, double y) { return view->View().WorldToPixel(gePoint2(x, y)); }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
    gxCadViewWidget* view = nullptr;
};
} // namespace

TEST_F(DrawingViewMouse, DraggingASelectedObjectMovesItAsOneUndoStep) {
    gxCadObject* square = AddSquare(50, 50, 40);
    // Selected by a click on its edge.
    const QPoint edge = Pixel(50, 70);
    Mouse(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, edge, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(square->IsSelected());
    const int undoBefore = document->GetUndoManager().GetUndoCount();
    const geBox2 before = square->GetBoundingBox();

    Drag(edge, edge + QPoint(60, -30));
    const geBox2 after = square->GetBoundingBox();
    const gePoint2 moved = view->View().ScreenToWorld(edge.x() + 60, edge.y() - 30);
    const gePoint2 start = view->View().ScreenToWorld(edge.x(), edge.y());
    EXPECT_NEAR(after.min.x - before.min.x, moved.x - start.x, 0.5) << "moved with the mouse";
    EXPECT_NEAR(after.min.y - before.min.y, moved.y - start.y, 0.5);
    EXPECT_GT(after.min.x, before.min.x);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore + 1) << "one undo step";

    ASSERT_TRUE(harness.Run(kDocCmdEditUndo));
    const geBox2 undone = square->GetBoundingBox();
    EXPECT_NEAR(undone.min.x, before.min.x, kPositionTolerance);
    EXPECT_NEAR(undone.min.y, before.min.y, kPositionTolerance);
}

} // namespace DrawingViewMouseTest

namespace DrawingViewMouseTest {

TEST_F(DrawingViewMouse, ZoomToDrawingShowsWhatLiesOutsideTheMaterial) {
    gxCadObject* far = AddSquare(2000, 1500, 100); // well outside the new job's material
    ASSERT_TRUE(harness.Run(kGxCmdZoomToDrawing));
    const QRect client(0, 0, view->View().GetClientWidth(), view->View().GetClientHeight());
    const geBox2 box = far->GetBoundingBox();
    EXPECT_TRUE(client.contains(Pixel(box.min.x, box.min.y))) << "the far square's corners are in view";
    EXPECT_TRUE(client.contains(Pixel(box.max.x, box.max.y)));
    const geBox2 material = document->GetMaterialBox2D();
    EXPECT_TRUE(client.contains(Pixel(material.min.x, material.min.y))) << "and so is the material";
}

} // namespace DrawingViewMouseTest
