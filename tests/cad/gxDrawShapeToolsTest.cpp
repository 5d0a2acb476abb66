#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "cad/gxCadLayer.h"
#include "cad/gxDrawShapeTools.h"
#include "cad/gxSelectionList.h"
#include "cad/gxShapeBuilders.h"
#include "cad/umUndoRedoManager.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "support/utRecordingHooks.h"

#include <QObject>
#include <cmath>

namespace gxDrawShapeToolsTest {

using namespace cadtest;

namespace {

// Compares to within 1e-9, as the points come out of floating-point arithmetic; the text names the
// failing case.
void ExpectAt(const gePoint2& p, double x, double y, const char* what = "") {
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

// Lists the start of each span, so a closed shape yields each corner once. The end of the last
// span is not in the list, which is why closure is checked separately.
std::vector<gePoint2> Starts(const zdContour& c) {
    std::vector<gePoint2> points;
    c.ForEachSpan([&](const zdSpan& s) { points.push_back(s.StartPoint2D()); });
    return points;
}

class ShapeDocument : public SnapDocument {
public:
    gxCadToolManager* GetToolManager() override { return &tools; }
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        return undo.AddState(std::move(state));
    }
    umUndoRedoManager undo;
    gxCadToolManager tools;
};

// The polygon form as the tool sees it.
class FakePolygonForm : public QObject, public gxPolygonFormLink {
public:
    // Accepts whatever object it is offered, so the tests never depend on the real form's rules.
    bool CanEdit(const gxCadObject* object) const override { return object != nullptr; }
    void ReadFields() override { ++reads; }
    void SetCentreAndRadius(const gePoint2& c, double r) override {
        centre = c;
        radius = r;
    }
    // Notes the point and reports success without making a polygon, so a test can check the call
    // but finds no new object in the layer.
    bool CreateAtPoint(const gePoint2& p, bool) override {
        createdAt = p;
        return true;
    }
    int GetSides() const override { return sides; }

    int sides = 6;
    int reads = 0;
    gePoint2 centre, createdAt;
    double radius = 0;
};

class gxDrawShapeToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        // Starts from default snap settings, then stops shapes drawn earlier in a test from
        // attracting the cursor.
        gxSnapManager::Instance().Settings() = gxSnapSettings{};
        gxSnapManager::Instance().Settings().snapGeometry = false;
        document.manager.CreateDefaultLayer();
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetHost(&host);
    }
    // The provider is static and its lambda refers to a form living inside one test body. Left in
    // place, it would hand later tests a form that no longer exists.
    void TearDown() override { gxCadTool::SetOpenFormProvider({}); }

    QPoint Px(const gePoint2& p) const { return view.WorldToPixel(p); }
    gePoint2 Pt(const QPoint& p) const { return view.ScreenToWorld(p.x(), p.y()); }
    // Plays a whole drag: press, a move to the midpoint, a move to the end, release. The modifier
    // flags are held throughout, while the button flag is gone by the release. With both ends
    // equal it acts as a click.
    void Drag(gxCadTool& tool, const QPoint& from, const QPoint& to, unsigned flags = 0) {
        tool.OnLButtonDown(view, flags | MK_LBUTTON, from, Pt(from));
        tool.OnMouseMove(view, flags | MK_LBUTTON, (from + to) / 2, Pt((from + to) / 2));
        tool.OnMouseMove(view, flags | MK_LBUTTON, to, Pt(to));
        tool.OnLButtonUp(view, flags, to, Pt(to));
    }
    // Looks at the tail of the layer, where the last added object sits, so a test can draw several
    // shapes in turn. Gives null when nothing has been drawn.
    const gxCadContour* Newest() {
        gxCadLayer* layer = document.manager.GetActiveLayer();
        if (layer->IsEmpty())
            return nullptr;
        gxCadObjectPosition pos = layer->GetTailPosition();
        return dynamic_cast<const gxCadContour*>(layer->GetNext(pos));
    }

    utRecordingHooks hooks;
    ShapeDocument document;
    gxCadView view;
    RecordingHost host;
};

} // namespace

// ---- Builders -----------------------------------------------------------------------------------

TEST(gxShapeBuilders, ShapesRunAnticlockwiseFromTheirDocumentedStart) {
    const utJobContext mm = utJobContext::Millimetres();
    auto rectangle = BuildRectanglePolyline(30, 20, {0, 0}, 0, mm);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(Starts(*rectangle->GetContour()), (std::vector<gePoint2>{{0, 0}, {30, 0}, {30, 20}, {0, 20}}));
    EXPECT_TRUE(rectangle->IsClosed());
    EXPECT_DOUBLE_EQ(rectangle->GetContour()->Tolerance(), 0.001);

    // Four sides and four corners make eight spans. The contour starts 2 up the left side, so its
    // first span is the bottom-left corner arc, and the negative radius appears there as a
    // negative bulge.
    auto rounded = BuildRectanglePolyline(30, 20, {0, 0}, -2, mm);
    ASSERT_EQ(rounded->GetSpanCount(), 8);
    ExpectAt(rounded->GetContour()->StartPoint2D(), 0, 2);
    EXPECT_DOUBLE_EQ(static_cast<const zdArcSpan*>(rounded->GetContour()->GetFirstSpan())->Bulge(),
                     -kZdQuarterCircleBulge);
    // Two corners of radius 11 need 22 along a side, but the height is only 20, so the radius is
    // dropped and the rectangle is still made.
    EXPECT_EQ(BuildRectanglePolyline(30, 20, {0, 0}, 11, mm)->GetSpanCount(), 4)
        << "too large: square corners";

    // The 20 is a diameter: the start at the top is 10 above the centre, at y = 60.
    auto circle = CreateCircleObject(20, {50, 50}, mm);
    ASSERT_NE(circle, nullptr);
    ExpectAt(circle->GetContour()->StartPoint2D(), 50, 60);
    EXPECT_EQ(circle->GetSpanCount(), 4);
    // The tolerance follows the job's units: 0.001 mm is about 0.00004 inch.
    EXPECT_DOUBLE_EQ(CreateCircleObject(20, {0, 0}, utJobContext::Inches())->GetContour()->Tolerance(),
                     0.00004);

    // The point is the lower-left corner of the box, not the centre. A box 20 by 10 from the
    // origin has its centre at (10, 5) and its top at (10, 10).
    auto ellipse = BuildEllipseContour(20, 10, {0, 0}, mm);
    ASSERT_EQ(ellipse->GetSpanCount(), 4);
    ExpectAt(ellipse->GetContour()->StartPoint2D(), 10, 10, "the top");
    const auto* first = static_cast<const zdBezierSpan*>(ellipse->GetContour()->GetFirstSpan());
    // Anticlockwise from the top, the first span ends at the left extreme, (0, 5). Its first arm
    // runs left from the top and its second meets x = 0 from above, each a fraction of the full
    // width or height rather than of half of it.
    ExpectAt(first->Control1(), 10 - 20 * kGxEllipseArmFraction, 10);
    ExpectAt(first->Control2(), 0, 5 + 10 * kGxEllipseArmFraction);

    auto hexagon = CreatePolygonObject({0, 0}, 10, 6, mm);
    ASSERT_EQ(hexagon->GetSpanCount(), 6);
    const gePoint2 p0 = hexagon->GetContour()->StartPoint2D();
    // Corners are 360 / 6 = 60 degrees apart. Starting half a step, 30 degrees, past straight down
    // puts the last corner the same distance on the other side, so the closing edge is level.
    EXPECT_NEAR(std::atan2(p0.y, p0.x) * 180 / M_PI, 30 - 90, 1e-9);
    EXPECT_NEAR(hexagon->GetContour()->GetLastSpan()->StartPoint2D().y, p0.y, 1e-9) << "horizontal bottom";
    EXPECT_TRUE(hexagon->IsClosed());

    auto star = CreateStarObject({0, 0}, 10, 4, 5, mm);
    // Outer and inner points alternate, giving two spans for each of the five points. The contour
    // starts at an inner point, so the first outer one is the end of the first span.
    ASSERT_EQ(star->GetSpanCount(), 10);
    ExpectAt(star->GetContour()->GetFirstSpan()->EndPoint2D(), 0, 10, "first outer point straight up");
    EXPECT_TRUE(star->IsClosed());
    EXPECT_GT(star->GetContour()->GetSignedArea(), 0.0) << "anticlockwise";
}

TEST(gxShapeBuilders, ImpossibleShapesAreRefused) {
    const utJobContext mm = utJobContext::Millimetres();
    EXPECT_EQ(CreateCircleObject(0, {0, 0}, mm), nullptr);
    // A default-built point is refused as a centre although {0, 0} is accepted above, so the two
    // are not the same: the default stands for no point at all.
    EXPECT_EQ(CreateCircleObject(10, gePoint2(), mm), nullptr);
    EXPECT_EQ(BuildRectanglePolyline(0, 10, {0, 0}, 0, mm), nullptr);
    EXPECT_EQ(BuildEllipseContour(10, -1, {0, 0}, mm), nullptr);
    EXPECT_EQ(CreatePolygonObject({0, 0}, 10, 2, mm), nullptr);
    // Equal outer and inner radii leave no points to the star, so the inner one has to differ.
    EXPECT_EQ(CreateStarObject({0, 0}, 4, 4, 5, mm), nullptr);
    EXPECT_EQ(CreateStarObject({0, 0}, 10, 4, 2, mm), nullptr);
}

// ---- Tools --------------------------------------------------------------------------------------

TEST_F(gxDrawShapeToolsTest, ARectangleDragMakesFourLinesSelectedInOneStep) {
    gxDrawRectangleTool tool(&document);
    Drag(tool, Px({0, 0}), Px({30, 20}));
    const gxCadContour* rectangle = Newest();
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(Starts(*rectangle->GetContour()), (std::vector<gePoint2>{{0, 0}, {30, 0}, {30, 20}, {0, 20}}));
    EXPECT_TRUE(rectangle->IsSelected());
    // Creating the rectangle and selecting it make one undo step between them.
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoCreateRectangle);
    // The release has to give the mouse back, or later events would keep going to this tool.
    EXPECT_FALSE(tool.HasMouseCapture());
}

TEST_F(gxDrawShapeToolsTest, ShiftCentresTheRectangleAndCtrlMakesItSquare) {
    struct Case {
        unsigned flags;
        geBox2 expected;
        const char* what;
    };
    // Both drags run 10 across and 5 up from (20, 15). Shift mirrors that about the press, 20 ± 10
    // by 15 ± 5. Ctrl takes the larger distance both ways, so the top moves from 20 to 25.
    const Case cases[] = {
        {MK_SHIFT, geBox2({10, 10}, {30, 20}), "Shift: centred on the press"},
        {MK_CONTROL, geBox2({20, 15}, {30, 25}), "Ctrl: a square of the larger drag"},
    };
    for (const Case& c : cases) {
        gxDrawRectangleTool tool(&document);
        Drag(tool, Px({20, 15}), Px({30, 20}), c.flags);
        const gxCadContour* rectangle = Newest();
        ASSERT_NE(rectangle, nullptr) << c.what;
        const geBox2 box = rectangle->GetContour()->BoundingBox2D();
        ExpectAt(box.min, c.expected.min.x, c.expected.min.y, c.what);
        ExpectAt(box.max, c.expected.max.x, c.expected.max.y, c.what);
        document.manager.GetActiveLayer()->DeleteAllObjects();
        // Each rectangle is selected as it is drawn, so once the layer has deleted it the
        // selection list must be emptied too, before the next case.
        document.selection.ClearWithoutDeselect();
    }
}

TEST_F(gxDrawShapeToolsTest, AFourPixelDragIsAClick) {
    gxDrawRectangleTool tool(&document);
    // In a straight line this offset is 5.66 pixels, yet it still counts as a click. One more
    // pixel across, in the second drag, is enough to draw.
    Drag(tool, Px({10, 10}), Px({10, 10}) + QPoint(4, -4));
    EXPECT_EQ(Newest(), nullptr);
    EXPECT_EQ(document.undo.GetUndoCount(), 0);
    Drag(tool, Px({10, 10}), Px({10, 10}) + QPoint(5, -4));
    EXPECT_NE(Newest(), nullptr) << "5 pixels make a shape";
}

TEST_F(gxDrawShapeToolsTest, ACircleDragFromTheCentreTakesTheRadiusToTheCursor) {
    gxDrawCircleTool tool(&document);
    Drag(tool, Px({50, 50}), Px({60, 50}));
    const gxCadContour* circle = Newest();
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetSpanCount(), 4);
    ExpectAt(circle->GetContour()->StartPoint2D(), 50, 60, "radius 10, starting at the top");
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoCreateCircle);
}

TEST_F(gxDrawShapeToolsTest, TheZoomToolZoomsAboutAClickAndToADraggedBox) {
    gxZoomTool tool(&document);
    const double scale = view.GetScale();
    Drag(tool, QPoint(200, 150), QPoint(200, 150));
    EXPECT_NEAR(view.GetScale(), scale * 2.5, 1e-9);
    // 0.4 is 1 / 2.5, so a Shift click exactly undoes the zoom of a plain one.
    Drag(tool, QPoint(200, 150), QPoint(200, 150), MK_SHIFT);
    EXPECT_NEAR(view.GetScale(), scale * 2.5 * 0.4, 1e-9);
    // Restores the fixture's framing, so that Px places the corners of the box in a known view.
    ShowMaterial(view);
    Drag(tool, Px({0, 0}), Px({20, 15}));
    // The 20 units of width grow by 5% to 21 and fill 400 pixels, about 19.05 pixels to the unit.
    EXPECT_NEAR(view.GetScale(), 400 / (20 * 1.05), 1e-9) << "the box with a 5% margin";
}

TEST_F(gxDrawShapeToolsTest, ThePolygonToolNeedsItsForm) {
    gxDrawPolygonTool tool(&document);
    Drag(tool, Px({20, 15}), Px({25, 15}));
    EXPECT_EQ(Newest(), nullptr) << "no form: nothing";

    FakePolygonForm form;
    // Set only after the first drag, so the same gesture is tried without a form and then with
    // one. The lambda holds a reference to the local form, and TearDown removes it.
    gxCadTool::SetOpenFormProvider([&form] { return &form; });
    Drag(tool, Px({20, 15}), Px({25, 15}));
    const gxCadContour* hexagon = Newest();
    ASSERT_NE(hexagon, nullptr);
    // The six sides come from the form's own value, not from the tool.
    EXPECT_EQ(hexagon->GetSpanCount(), 6);
    EXPECT_NEAR(form.radius, std::hypot(10, 0) / 2, 1e-9) << "the form follows the drag";
    ExpectAt(form.centre, 20, 15);
    EXPECT_GT(form.reads, 0);
    // Still a single step, so the earlier drag without a form left nothing to undo.
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoCreatePolygon);

    // A click away from everything: the form creates its polygon there.
    const QPoint empty = Px({35, 5});
    // Press and release fall on one pixel, 15 units from the polygon's centre and well outside its
    // radius of 5. The tool then passes the point to the form instead of drawing.
    Drag(tool, empty, empty);
    ExpectAt(form.createdAt, Pt(empty).x, Pt(empty).y);
}

TEST_F(gxDrawShapeToolsTest, EscapeReturnsToTheSelectTool) {
    // Added first, this tool is the active one and stays so when the select tool joins it; Escape
    // therefore has something to switch away from.
    document.tools.AddTool(std::make_unique<gxDrawRectangleTool>(&document));
    RecordingTool* select = nullptr;
    {
        auto owned = std::make_unique<RecordingTool>(QStringLiteral("gxSelectTool"), &document);
        // The plain pointer is taken before ownership moves to the tool manager and serves only
        // for the comparison at the end.
        select = owned.get();
        document.tools.AddTool(std::move(owned));
    }
    gxCadTool* rectangle = document.tools.GetActiveTool();
    rectangle->OnKeyDown(view, gxKey::Escape, 1, 0, QPoint(), gePoint2());
    EXPECT_EQ(document.tools.GetActiveTool(), select);
}

TEST_F(gxDrawShapeToolsTest, AHiddenActiveLayerIsShownForANewShape) {
    // Drawing on a hidden layer would leave the new shape out of sight, so the tool has to turn
    // the layer back on.
    document.manager.GetActiveLayer()->SetVisible(false);
    gxDrawRectangleTool tool(&document);
    Drag(tool, Px({0, 0}), Px({10, 10}));
    EXPECT_TRUE(document.manager.GetActiveLayer()->IsVisible());
}

} // namespace gxDrawShapeToolsTest
