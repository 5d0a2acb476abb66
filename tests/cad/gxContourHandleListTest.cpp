/*
 * Builds small contours, lays a handle list over each and checks which handles appear, how they
 * are found, selected, aligned and dragged, and how node commands reshape the contour beneath. The
 * contours are added to a layer of the fixture's manager, while a handle list refers to one object
 * and its contour. A drag moves the handles first, and the contour follows when ApplyHandleEdits
 * is called with the list. Node commands change the contour directly and can leave the list out of
 * date, so the tests build a new list for the next contour.
 */
#include "CadTestSupport.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxContourHandleList.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"

#include <cmath>
#include <numbers>

namespace gxContourHandleListTest {

using namespace cadtest;

namespace {

void ExpectAt(const gePoint2& p, double x, double y, const char* what = "") {
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

// Turns a list into its kind numbers in contour order, so that a whole layout can be compared at
// once. As the expected lists below show, 0 is the start node, 1 an inner node, 2 the end node of
// an open contour, 3 an arc's mid point, and 4 and 5 a Bezier span's two control points.
std::vector<int> Kinds(const gxContourHandleList& list) {
    std::vector<int> kinds;
    for (int i = 0; i < list.Count(); ++i)
        kinds.push_back(list.ContourHandleAt(i)->Kind());
    return kinds;
}

// A closed contour of four Bezier spans through (10,0), (0,10), (-10,0), (0,-10), smooth at
// every node.
std::unique_ptr<zdContour> BezierLoop() {
    auto c = std::make_unique<zdContour>(-1, 0.001);
    // The control points lie this far from each node along its tangent, one on each side. About
    // (0, 10) they are (5.5, 10) and (-5.5, 10), in line with the node, which is what makes it
    // smooth.
    const double k = 5.5;
    EXPECT_TRUE(c->AddBezier(gePoint2(10, 0), gePoint2(0, 10), gePoint2(10, k), gePoint2(k, 10)));
    EXPECT_TRUE(c->AddBezier(gePoint2(0, 10), gePoint2(-10, 0), gePoint2(-k, 10), gePoint2(-10, k)));
    EXPECT_TRUE(c->AddBezier(gePoint2(-10, 0), gePoint2(0, -10), gePoint2(-10, -k), gePoint2(-k, -10)));
    EXPECT_TRUE(c->AddBezier(gePoint2(0, -10), gePoint2(10, 0), gePoint2(k, -10), gePoint2(10, -k)));
    return c;
}

// Two Bezier spans meeting at (10, 0) with tangents that differ by `degrees`.
std::unique_ptr<zdContour> BentBeziers(double degrees) {
    auto c = std::make_unique<zdContour>(-1, 0.001);
    const double a = degrees * std::numbers::pi / 180.0;
    // The incoming control stays 3 units from the node and is turned about it by the angle. 0
    // degrees gives (7, 0), in line with the outgoing (13, 0), and 30 degrees gives about (7.40,
    // -1.5).
    const gePoint2 in(10 - 3 * std::cos(a), -3 * std::sin(a));
    EXPECT_TRUE(c->AddBezier(gePoint2(0, 0), gePoint2(10, 0), gePoint2(3, 0), in));
    EXPECT_TRUE(c->AddBezier(gePoint2(10, 0), gePoint2(20, 0), gePoint2(13, 0), gePoint2(17, 0)));
    return c;
}

class gxContourHandleListTest : public ::testing::Test {
protected:
    // Add puts its objects into the active layer, so a layer has to exist before any test body
    // runs.
    void SetUp() override { manager.CreateDefaultLayer(); }

    // Hands the object to the layer and returns a plain pointer for the test to use. The caller
    // must not delete it.
    gxCadContour* Add(std::unique_ptr<zdContour> contour) {
        gxCadContour* object = ContourObject(std::move(contour)).release();
        EXPECT_TRUE(manager.GetActiveLayer()->AddObject(object, false));
        return object;
    }
    std::unique_ptr<gxContourHandleList> Handles(gxCadContour* object) {
        return std::make_unique<gxContourHandleList>(object, object->GetContour());
    }
    // Looks a node up by its place, so tests need not count handles. The tolerance is tiny, so a
    // point that is not on a handle gives null, and the cast keeps it null.
    gxContourHandle* NodeAt(gxContourHandleList& list, const gePoint2& p) {
        return static_cast<gxContourHandle*>(list.FindNearest(p, 1e-6));
    }

    gxCadLayerManager manager;
};

} // namespace

// ---- Building -----------------------------------------------------------------------------------

TEST_F(gxContourHandleListTest, HandleKindsFollowTheSpans) {
    struct Case {
        const char* what;
        std::unique_ptr<zdContour> contour;
        std::vector<int> kinds;
    };
    // Filled by push_back because the cases hold unique pointers. A braced list would have to copy
    // its elements, which these do not allow.
    std::vector<Case> cases;
    cases.push_back({"three open lines", Polyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}}), {0, 1, 1, 2}});
    cases.push_back({"four closed Beziers", BezierLoop(), {0, 4, 5, 1, 4, 5, 1, 4, 5, 1, 4, 5}});
    cases.push_back(
        {"a circle of four arcs", zdContour::CreateCircle(0, 0, 10, 0.001, 0), {0, 3, 1, 3, 1, 3, 1, 3}});
    // The closed square has four nodes and no end node, since its last span ends on the start
    // node. The open polyline above, also with four points, ends in kind 2 instead.
    cases.push_back({"a closed square", Square(0, 0, 10), {0, 1, 1, 1}});
    for (Case& c : cases) {
        gxCadContour* object = Add(std::move(c.contour));
        auto list = Handles(object);
        EXPECT_FALSE(list->IsInvalid()) << c.what;
        EXPECT_EQ(Kinds(*list), c.kinds) << c.what;
    }
}

TEST_F(gxContourHandleListTest, NeighboursWrapRoundOnClosedContoursOnly) {
    auto open = Handles(Add(Polyline({{0, 0}, {10, 0}, {10, 10}})));
    // On an open contour the walk stops with null at both ends, so code that asks for a neighbour
    // has to check for it.
    EXPECT_EQ(open->PreviousHandle(open->HandleAt(0)), nullptr);
    EXPECT_EQ(open->NextHandle(open->HandleAt(2)), nullptr);

    auto loop = Handles(Add(BezierLoop()));
    gxContourHandle* before = loop->PreviousHandle(loop->HandleAt(0));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->Kind(), kGxSecondControl) << "the last span's second control point";
    // The loop has 12 handles, a node and two controls for each of its four spans, so index 11 is
    // the last and is followed by the start node.
    EXPECT_EQ(loop->NextHandle(loop->HandleAt(11)), loop->HandleAt(0));
}

TEST_F(gxContourHandleListTest, ArcMidPointsSitOnTheArcs) {
    auto list = Handles(Add(zdContour::CreateCircle(0, 0, 10, 0.001, 0)));
    // The mid point of a quarter arc lies at 45 degrees, so both coordinates have the size 10 /
    // 1.414 = 7.07. The first arc runs from the top towards negative x.
    const double h = 10 / std::sqrt(2.0);
    ExpectAt(list->HandleAt(0)->Position(), 0, 10, "starts at the top");
    ExpectAt(list->HandleAt(1)->Position(), -h, h, "first arc's mid point");
}

TEST_F(gxContourHandleListTest, NodesAreSmoothUnderAboutOneDegree) {
    struct Case {
        double degrees;
        bool smooth;
    };
    // The limit lies between 1 and 2 degrees, and the cases stand on both sides of it.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{30, false}}) {
        auto list = Handles(Add(BentBeziers(c.degrees)));
        gxContourHandle* node = NodeAt(*list, {10, 0});
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->IsSmooth(), c.smooth) << c.degrees << " degrees";
        // The control points report the same answer as the node between them, because a drag of
        // either one has to know whether the other must turn with it.
        EXPECT_EQ(list->PreviousHandle(node)->IsSmooth(), c.smooth) << "incoming control, " << c.degrees;
        EXPECT_EQ(list->NextHandle(node)->IsSmooth(), c.smooth) << "outgoing control, " << c.degrees;
    }
}

// ---- The base list's operations -----------------------------------------------------------------

TEST_F(gxContourHandleListTest, NearestHandleSearchAndBoxSelection) {
    // Two handles at the same place: the closed square's last span ends where the first starts,
    // and an open contour that returns onto its start has its end node there too.
    auto list = Handles(Add(Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0.0005}})));
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ(list->FindNearest({0, 0.0002}, 1), list->HandleAt(0)) << "the earlier of two near ones";
    // A tolerance of 0 still accepts a distance of exactly 0, so the comparison includes its
    // limit.
    EXPECT_EQ(list->FindNearest({10, 0}, 0), list->HandleAt(1)) << "tolerance 0: exactly on it";
    EXPECT_EQ(list->FindNearest({10, 0.001}, 0), nullptr);
    EXPECT_EQ(list->FindNearest({5, 5}, 1), nullptr);

    // (10, 0) is a corner of this box and (10, 10) lies on its left edge. Neither counts as
    // inside, so nothing is selected and the call returns false.
    EXPECT_FALSE(list->SelectInBox(geBox2({10, 0}, {12, 12}), false)) << "handles on the edge stay out";
    EXPECT_TRUE(list->SelectInBox(geBox2({9, -1}, {11, 11}), false));
    EXPECT_EQ(list->CountSelected(), 2);
    // The box holds (10, 10) alone, which was selected, so toggling takes it out and leaves (10,
    // 0). The result is true because something changed, even though the selection shrank.
    EXPECT_TRUE(list->SelectInBox(geBox2({9, 9}, {11, 11}), true)) << "toggle";
    EXPECT_EQ(list->CountSelected(), 1);
    EXPECT_EQ(list->FirstSelected(), list->HandleAt(1));
}

TEST_F(gxContourHandleListTest, AligningNeedsTwoSelectedHandles) {
    auto list = Handles(Add(Polyline({{0, 0}, {10, 2}, {20, 5}})));
    // The last argument says whether the neighbouring control points are selected along with the
    // handle. False keeps the selection to this one.
    list->HandleAt(1)->SetSelected(true, list.get(), false);
    list->AlignSelected(false, 0);
    ExpectAt(list->HandleAt(1)->Position(), 10, 2, "one handle: nothing");
    list->HandleAt(2)->SetSelected(true, list.get(), false);
    // Here the handles are brought to a common y and keep their x. Mode 2 takes the lower of the
    // two values, 2 and 5, so the second handle moves down and the first stays.
    list->AlignSelected(false, 2);
    ExpectAt(list->HandleAt(1)->Position(), 10, 2);
    ExpectAt(list->HandleAt(2)->Position(), 20, 2);
}

// ---- Dragging -----------------------------------------------------------------------------------

TEST_F(gxContourHandleListTest, ASmoothControlPointTurnsItsOppositeAboutTheNode) {
    gxCadContour* object = Add(BentBeziers(0));
    auto list = Handles(object);
    gxContourHandle* node = NodeAt(*list, {10, 0});
    gxContourHandle* out = list->NextHandle(node);
    gxContourHandle* in = list->PreviousHandle(node);
    ASSERT_TRUE(node->IsSmooth());
    out->SetSelected(true, list.get(), false);
    list->MoveSelectedBy(-3, 3); // (13, 0) -> (10, 3)
    // The incoming control started at (7, 0), 3 units from the node. The outgoing one now points
    // straight up from (10, 0), so its opposite must point straight down at the same distance.
    ExpectAt(in->Position(), 10, -3, "the incoming control keeps its distance, opposite the moved one");
    ASSERT_TRUE(object->ApplyHandleEdits(*list));
    // Once the edit is applied, the positions reached become the start for a further drag, and the
    // smooth flags are worked out again from them. The node must still count as smooth, or the
    // next drag would no longer turn the opposite control.
    list->StoreStartPositions();
    list->RefreshSmoothFlags();
    EXPECT_TRUE(list->IsSmoothNode(node));
}

TEST_F(gxContourHandleListTest, SeveralMovingHandlesDoNotCoupleOrReshapeArcs) {
    gxCadContour* object = Add(zdContour::CreateCircle(0, 0, 10, 0.001, 0));
    auto list = Handles(object);
    // The arc mid point alone: it lands on the new arc's mid point, not on the cursor.
    list->HandleAt(1)->SetSelected(true, list.get(), false);
    const gePoint2 before = list->HandleAt(1)->Position();
    list->MoveSelectedBy(-1, 1);
    ASSERT_TRUE(object->ApplyHandleEdits(*list));
    // The span is fetched after the edit was applied, so it shows the new shape. The handle must
    // agree with it, or the next drag would start from a place that is not on the arc.
    const auto* arc = static_cast<const zdArcSpan*>(object->GetContour()->GetFirstSpan());
    ExpectAt(list->HandleAt(1)->Position(), arc->ArcMidPoint().x, arc->ArcMidPoint().y, "on the arc");
    // The bulge of an arc is the tangent of a quarter of its angle. For the original quarter
    // circle that is tan(22.5 degrees) = 0.414, and moving the mid point outwards must raise it.
    EXPECT_GT(std::fabs(arc->Bulge()), std::sqrt(2.0) - 1.0) << "the arc bulges further";
    (void)before;

    // With a node selected as well, the arc keeps its bulge.
    list->StoreStartPositions();
    list->DeselectAll();
    // Copied as a number before the second edit, and the span is fetched anew afterwards, so the
    // comparison does not depend on the old span living on.
    const double bulge = arc->Bulge();
    list->HandleAt(1)->SetSelected(true, list.get(), false);
    list->HandleAt(2)->SetSelected(true, list.get(), false);
    // The mid point moves together with the node at the arc's end. If it reshaped the arc as it
    // does alone, the result would depend on both moves at once.
    list->MoveSelectedBy(-1, 0);
    ASSERT_TRUE(object->ApplyHandleEdits(*list));
    EXPECT_NEAR(static_cast<const zdArcSpan*>(object->GetContour()->GetFirstSpan())->Bulge(), bulge, 1e-12);
}

TEST_F(gxContourHandleListTest, ANodeSelectedWithNeighboursTakesItsControlsAlong) {
    auto list = Handles(Add(BezierLoop()));
    // Handle 3 is the node at (0, 10). Its neighbours are the second control of the span before it
    // and the first control of the span after it, which makes three selected handles.
    list->HandleAt(3)->SetSelected(true, list.get(), true);
    EXPECT_EQ(list->CountSelected(), 3);
    EXPECT_TRUE(list->HandleAt(2)->IsSelected());
    EXPECT_TRUE(list->HandleAt(4)->IsSelected());
    list->DeselectAll();
    list->HandleAt(0)->SetSelected(true, list.get(), true);
    EXPECT_TRUE(list->HandleAt(11)->IsSelected()) << "wraps round to the last span's control";
}

// ---- Node commands ------------------------------------------------------------------------------

TEST_F(gxContourHandleListTest, DeletingNodes) {
    gxCadContour* open = Add(Polyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}}));
    auto list = Handles(open);
    // The start node of an open contour has no span before it to join with, so the span after it
    // goes and the contour begins at the next node.
    EXPECT_TRUE(list->DeleteNode(NodeAt(*list, {0, 0})));
    EXPECT_EQ(open->GetSpanCount(), 2) << "the start node takes the first line";
    ExpectAt(open->GetContour()->StartPoint2D(), 10, 0);

    gxCadContour* two = Add(Polyline({{0, 0}, {10, 0}, {10, 10}}));
    list = Handles(two);
    EXPECT_TRUE(list->DeleteNode(NodeAt(*list, {10, 0})));
    // The two lines around the inner node become one line from (0, 0) to (10, 10).
    ASSERT_EQ(two->GetSpanCount(), 1);
    ExpectAt(two->GetContour()->GetFirstSpan()->EndPoint2D(), 10, 10);
    EXPECT_TRUE(list->IsInvalid()) << "the structure changed: the list is stale";
}

TEST_F(gxContourHandleListTest, DeletingSelectedNodes) {
    gxCadContour* object = Add(Polyline({{0, 0}, {10, 0}, {20, 5}}));
    auto list = Handles(object);
    list->HandleAt(0)->SetSelected(true, list.get(), false);
    // The refusal is reported as false, and the contour stays as it was for the next selection.
    EXPECT_FALSE(list->DeleteSelectedNodes()) << "only the first node of an open contour";
    for (int i : {0, 1, 2})
        list->HandleAt(i)->SetSelected(true, list.get(), false);
    ASSERT_TRUE(list->DeleteSelectedNodes());
    // In a run of selected nodes the outer two stay as the ends of the line that replaces
    // everything between them. The result is a single line from (0, 0) to (20, 5).
    ASSERT_EQ(object->GetSpanCount(), 1) << "three consecutive nodes lose the middle one";
    ExpectAt(object->GetContour()->StartPoint2D(), 0, 0);
    ExpectAt(object->GetContour()->EndPoint2D(), 20, 5);

    // Both ends of a curved span selected: it becomes a line.
    auto curve = std::make_unique<zdContour>(-1, 0.001);
    ASSERT_TRUE(curve->AddBezier(gePoint2(0, 0), gePoint2(10, 0), gePoint2(3, 3), gePoint2(7, 3)));
    ASSERT_TRUE(curve->AddLine(gePoint2(10, 0), gePoint2(10, 10)));
    gxCadContour* bent = Add(std::move(curve));
    list = Handles(bent);
    NodeAt(*list, {0, 0})->SetSelected(true, list.get(), false);
    NodeAt(*list, {10, 0})->SetSelected(true, list.get(), false);
    ASSERT_TRUE(list->DeleteSelectedNodes());
    // With two neighbouring nodes selected there is no node between them to remove. The nodes
    // stay, and the span between them loses its curve.
    EXPECT_TRUE(bent->GetContour()->GetFirstSpan()->IsStraight());
}

TEST_F(gxContourHandleListTest, CuttingAtNodes) {
    gxCadContour* square = Add(Square(0, 0, 10));
    auto list = Handles(square);
    // Cutting a closed contour yields no second piece, so null here is a success. The same object
    // is opened, with its start and its end both on the node.
    EXPECT_EQ(list->CutAtNode(NodeAt(*list, {10, 10}), &manager), nullptr);
    EXPECT_FALSE(square->IsClosed());
    ExpectAt(square->GetContour()->StartPoint2D(), 10, 10, "opens at the node");
    ExpectAt(square->GetContour()->EndPoint2D(), 10, 10);

    gxCadContour* line = Add(Polyline({{0, 20}, {10, 20}, {20, 20}}));
    list = Handles(line);
    // On an open contour the cut makes two. The object keeps the part before the node, and the
    // returned piece begins at the node and is placed in the same layer.
    gxCadContour* piece = list->CutAtNode(NodeAt(*list, {10, 20}), &manager);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(line->GetSpanCount(), 1);
    EXPECT_EQ(piece->GetSpanCount(), 1);
    ExpectAt(piece->GetContour()->StartPoint2D(), 10, 20);
    EXPECT_EQ(piece->GetLayerId(), line->GetLayerId());
}

TEST_F(gxContourHandleListTest, MakingTheStartPoint) {
    gxCadContour* square = Add(Square(0, 0, 10));
    auto list = Handles(square);
    // On a closed contour each node can become the start without changing the shape.
    EXPECT_TRUE(list->MakeStartPoint(NodeAt(*list, {10, 10})));
    ExpectAt(square->GetContour()->StartPoint2D(), 10, 10);
    gxCadContour* open = Add(Polyline({{0, 0}, {10, 0}, {10, 10}}));
    list = Handles(open);
    // An open contour can start at one of its two ends, so choosing the end node turns its
    // direction round.
    EXPECT_TRUE(list->MakeStartPoint(NodeAt(*list, {10, 10})));
    ExpectAt(open->GetContour()->StartPoint2D(), 10, 10, "reversed");
}

TEST_F(gxContourHandleListTest, TabsKeepTheirWorldPositionThroughNodeCommands) {
    struct Case {
        const char* what;
        std::function<void(gxContourHandleList&, gxCadContour&)> command;
    };
    const std::vector<Case> cases = {
        {"delete the first node",
         [this](gxContourHandleList& l, gxCadContour&) {
             l.DeleteNode(NodeAt(l, {0, 0}));
         }},
        {"delete an interior node",
         [this](gxContourHandleList& l, gxCadContour&) {
             l.DeleteNode(NodeAt(l, {10, 0}));
         }},
        {"make the start point (reverse)",
         [this](gxContourHandleList& l, gxCadContour&) {
             l.MakeStartPoint(NodeAt(l, {30, 10}));
         }},
    };
    for (const Case& c : cases) {
        // A fresh contour for each case, because every command changes the one it works on. The
        // tab sits in the middle of the last line, which all three commands keep in place.
        gxCadContour* object = Add(Polyline({{0, 0}, {10, 0}, {10, 10}, {30, 10}}));
        ASSERT_NE(object->AddTabAt({20, 10}), nullptr);
        auto list = Handles(object);
        c.command(*list, *object);
        ASSERT_EQ(object->CountTabs(), 1) << c.what;
        // The contour before the tab changes its length: deleting (10, 0) turns 20 units of line
        // into one diagonal of 14.14, and reversing counts from the other end. A tab that kept its
        // old distance along the contour would slide away from (20, 10).
        ExpectAt(object->Tabs().front()->Position(object->GetContour()), 20, 10, c.what);
    }
}

TEST_F(gxContourHandleListTest, ACutHandsTheTabsBeyondItToTheNewPiece) {
    gxCadContour* object = Add(Polyline({{0, 0}, {10, 0}, {20, 0}}));
    ASSERT_NE(object->AddTabAt({5, 0}), nullptr);
    ASSERT_NE(object->AddTabAt({15, 0}), nullptr);
    auto list = Handles(object);
    // The cut at x = 10 falls between the two tabs, so each piece must end up with exactly one.
    gxCadContour* piece = list->CutAtNode(NodeAt(*list, {10, 0}), &manager);
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(object->CountTabs(), 1);
    ASSERT_EQ(piece->CountTabs(), 1);
    ExpectAt(object->Tabs().front()->Position(object->GetContour()), 5, 0);
    // The tab is now measured on the piece, which starts at (10, 0). It has to be placed anew
    // there, 5 units from the start and not 15, to stay at the same point in the drawing.
    ExpectAt(piece->Tabs().front()->Position(piece->GetContour()), 15, 0);
}

} // namespace gxContourHandleListTest
