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
#include "model/TolvaneModelManager.h"
#include "model/cmMeshModel.h"
#include "support/AppTestHarness.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QToolBar>
#include <QWheelEvent>
#include <QtTest/QTest>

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
        // The panes settle round the view first (layout requests travel up one level a round):
        // a click's pixel is where the drawing then stays.
        for (int i = 0; i < 10; ++i)
            harness.ProcessEvents();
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

namespace DrawingViewMouseTest {

// While work runs off the GUI thread the user may look: the views zoom, the look-only commands
// and the toolbars stay enabled; whatever would change the job (commands, the tools' mouse
// and keys) waits.
TEST_F(DrawingViewMouse, WhileWorkRunsTheViewZoomsButNothingEditsTheJob) {
    gxCadObject* square = AddSquare(50, 50, 40);
    const QPoint edge = Pixel(50, 70);
    Mouse(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, edge, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(square->IsSelected());
    const int undoBefore = document->GetUndoManager().GetUndoCount();
    const geBox2 before = square->GetBoundingBox();

    SetAppWorking(true);
    harness.ProcessEvents();
    const struct {
        int id;
        bool enabled;
    } commands[] = {
        {kGxCmdZoomToDrawing, true},
        {32917, true},  // Display 3D View
        {32974, true},  // Show Drawing Tab
        {57634, true},  // Copy
        {57607, true},  // Print
        {33061, false}, // Delete
        {57600, false}, // New
        {57602, false}, // Close
        {57603, false}, // Save
        {57643, false}, // Undo
        {33259, false}, // Layer dialog
        {57665, false}, // Exit
    };
    for (const auto& c : commands)
        EXPECT_EQ(harness.IsEnabled(c.id), c.enabled) << c.id;
    int toolbarsEnabled = 0, saveButtonsEnabled = 0;
    for (QToolBar* bar : harness.Frame().findChildren<QToolBar*>()) {
        toolbarsEnabled += bar->isEnabled() ? 1 : 0;
        for (QAction* action : bar->actions())
            saveButtonsEnabled += action == harness.App().Registry().FindAction(57603) && action->isEnabled();
    }
    EXPECT_GT(toolbarsEnabled, 0) << "the toolbars stay open for their look-only buttons";
    EXPECT_EQ(saveButtonsEnabled, 0) << "the update pass greys what edits at once";

    Drag(edge, edge + QPoint(60, -30));
    QTest::keyClick(view->viewport(), Qt::Key_Right);
    harness.ProcessEvents();
    const geBox2 after = square->GetBoundingBox();
    EXPECT_NEAR(after.min.x, before.min.x, kPositionTolerance) << "the drag moved nothing";
    EXPECT_NEAR(after.min.y, before.min.y, kPositionTolerance);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore);

    const double scale = view->View().GetScale();
    const QPoint centre(view->viewport()->width() / 2, view->viewport()->height() / 2);
    QWheelEvent wheel(QPointF(centre), QPointF(view->viewport()->mapToGlobal(centre)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    harness.ProcessEvents();
    EXPECT_GT(view->View().GetScale(), scale) << "the wheel zooms in";

    SetAppWorking(false);
    harness.ProcessEvents();
    EXPECT_TRUE(harness.IsEnabled(33061)) << "Delete again";
}

} // namespace DrawingViewMouseTest

namespace DrawingViewMouseTest {

// A component's picture answers anywhere over it, a vector only on its line: a boundary drawn
// over the component is picked on its line, the picture everywhere else.
TEST_F(DrawingViewMouse, AVectorOverAComponentIsPickedOnItsLine) {
    cmMeshModel grid(40, 40, 40.0, 40.0);
    grid.SetOrigin(30.0f, 30.0f, 0.0f);
    grid.FillHeights(3.0f);
    ASSERT_NE(document->GetModelManager().CreateComponent(grid, cmCreateComponentOptions{}), nullptr);
    gxCadObject* boundary = AddSquare(40, 40, 20); // drawn after the component, over it
    harness.ProcessEvents();
    const struct {
        const char* where;
        gePoint2 at;
        bool vector;
    } cases[] = {
        {"left edge", {40, 50}, true},
        {"top edge", {50, 60}, true},
        {"inside the boundary", {50, 50}, false},
        {"picture beside the boundary", {35, 35}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const QPoint at = Pixel(c.at.x, c.at.y);
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        const gxCadObject* picked = document->GetSelectionList()->GetHead();
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(document->GetSelectionList()->GetCount(), 1);
        EXPECT_EQ(picked == boundary, c.vector);
        EXPECT_EQ(picked->IsComponentPreview(), !c.vector);
        QTest::keyClick(view->viewport(), Qt::Key_Escape);
        harness.ProcessEvents();
    }
}

} // namespace DrawingViewMouseTest

namespace DrawingViewMouseTest {

// Clicking an object selects it; a click on the selected object brings its handles, and the next
// takes them away again.  The status bar says so at each step, so that no click is a secret.
TEST_F(DrawingViewMouse, AClickOnTheSelectedObjectBringsItsHandlesAsTheStatusBarSays) {
    gxCadObject* square = AddSquare(50, 50, 100);
    const QPoint edge = Pixel(50, 80); // away from the handles at the corner and the edge's middle
    const auto click = [&] {
        Mouse(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, edge, Qt::LeftButton, Qt::NoButton);
    };
    const auto handles = [&] {
        bool mode = false;
        return document->IsSelectToolActive(&mode) && mode;
    };
    const auto says = [&] { return harness.Frame().StatusPaneText(0); };
    click();
    ASSERT_TRUE(square->IsSelected());
    EXPECT_FALSE(handles()) << "the first click selects";
    EXPECT_TRUE(says().contains(QStringLiteral("Click the selection again for handles")))
        << says().toStdString();
    click();
    EXPECT_TRUE(square->IsSelected());
    EXPECT_TRUE(handles()) << "a click on the selected object brings its handles";
    EXPECT_TRUE(says().contains(QStringLiteral("Drag a handle"))) << says().toStdString();
    click();
    EXPECT_TRUE(square->IsSelected());
    EXPECT_FALSE(handles()) << "and the next takes them away";
    EXPECT_TRUE(says().contains(QStringLiteral("Click the selection again"))) << says().toStdString();
    QTest::keyClick(view->viewport(), Qt::Key_Escape);
    harness.ProcessEvents();
    EXPECT_TRUE(says().isEmpty()) << "nothing selected, nothing to say: " << says().toStdString();
}

} // namespace DrawingViewMouseTest
