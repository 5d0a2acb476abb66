// The geometry sink fed directly: chaining, closing, heights, arcs, shells and layer switches.
#include "ImportTestSupport.h"

#include "import/OdGiConveyorGeometryDumper.h"
#include "import/odaAuditInfo.h"

#include <cmath>
#include <numbers>

using namespace importtest;

namespace {

// Gives each test a manager with one layer, "Walls". Tests put the sink in an inner block so that
// its destructor has run before the contours are read: no other call marks the end of the last
// chain.
class SinkTest : public ::testing::Test {
protected:
    SinkTest() { manager.AddLayer(std::make_unique<gxCadLayer>(QStringLiteral("Walls")), -1); }

    std::vector<const gxCadContour*> All() { return AllContours(manager); }
    // EXPECT_EQ is used because ASSERT macros cannot return from a function with a result. With no
    // contour this returns null, so callers assert the pointer before using it.
    const gxCadContour* Only() {
        auto all = All();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? nullptr : all.front();
    }
    // The default of -99 keeps a missing attribute apart from a stored height of 0.
    double Height(const gxCadContour* c) { return c->GetDouble(QStringLiteral("DXF_Z"), -99.0); }

    gxCadLayerManager manager;
    // Declared before audit, which keeps its address: members are destroyed in reverse order, so
    // the collector outlives audit.
    odaAuditReportCollector collector;
    odaAuditInfo audit{&collector};
};

odaLwPolyline Square(bool repeatLast) {
    odaLwPolyline p;
    p.vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    if (repeatLast)
        p.vertices.push_back({0, 0});
    // Sized after the optional fifth vertex is added, so there is one bulge per vertex; 0 makes
    // each side straight.
    p.bulges.assign(p.vertices.size(), 0.0);
    p.closed = true;
    return p;
}

TEST_F(SinkTest, ClosedPolylineWithRepeatedLastVertexGetsNoClosingSpan) {
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        // The fifth vertex already returns to (0, 0). A closing span on top of it would have no
        // length and raise the count to 5.
        sink.AddLightweightPolyline(Square(true), nullptr);
    }
    const gxCadContour* c = Only();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetSpanCount(), 4);
    EXPECT_TRUE(c->IsClosed());
}

TEST_F(SinkTest, ClosingSpanCarriesTheLastVertexBulge) {
    odaLwPolyline p = Square(false);
    p.bulges[3] = 1.0; // half circle from (0, 10) back to (0, 0), bulging to x = -5
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        sink.AddLightweightPolyline(p, nullptr);
    }
    const gxCadContour* c = Only();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetSpanCount(), 4);
    EXPECT_TRUE(c->GetContour()->ContainsArcs());
    EXPECT_NEAR(c->GetContour()->BoundingBox2D().min.x, -5.0, 2e-3); // boxes come from the flattened arcs
}

TEST_F(SinkTest, DownwardExtrusionMirrorsXAndKeepsArcShapes) {
    odaLwPolyline p;
    p.vertices = {{1, 0}, {3, 0}};
    p.bulges = {1.0, 0.0}; // half circle below the chord
    // The mirror turns (1, 0)-(3, 0) into (-1, 0)-(-3, 0), which runs the other way along x. A
    // bulge left at 1.0 would then swing up to y = 1 instead of down to -1.
    p.normal = geVector3(0, 0, -1);
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        sink.AddLightweightPolyline(p, nullptr);
    }
    const gxCadContour* c = Only();
    ASSERT_TRUE(c);
    const geBox2 box = c->GetContour()->BoundingBox2D();
    EXPECT_NEAR(box.min.x, -3.0, 1e-9);
    EXPECT_NEAR(box.max.x, -1.0, 1e-9);
    EXPECT_NEAR(box.min.y, -1.0, 1e-6); // still below: the bulge was negated with the mirror
    EXPECT_NEAR(box.max.y, 0.0, 1e-9);
}

TEST_F(SinkTest, FourTouchingPiecesMakeOneClosedContour) {
    const gePoint3 corners[] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0.0005, 0.0005, 0}};
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        // Each call passes two neighbouring corners, so every piece starts exactly where the one
        // before it ended and the sink can join them.
        for (int i = 0; i < 4; ++i)
            sink.AddPolylineOutput(2, &corners[i]);
    }
    const gxCadContour* c = Only();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetSpanCount(), 4);
    // The last end lies 0.0007 from the start: inside the chaining gap, outside the closing
    // test of a 0.001 contour.
    EXPECT_FALSE(c->IsClosed());
}

TEST_F(SinkTest, LayerSwitchEndsTheChainEvenWhenTouching) {
    const gePoint3 pts[] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}};
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        sink.SetCurrentLayer(QStringLiteral("Walls"));
        sink.AddPolylineOutput(2, &pts[0]);
        sink.SetCurrentLayer(QStringLiteral("Doors"));
        // Both pieces meet at (4, 0, 0), so without the layer change they would join into one
        // contour of two spans.
        sink.AddPolylineOutput(2, &pts[1]);
    }
    EXPECT_EQ(All().size(), 2u);
    EXPECT_EQ(Contours(*manager.FindLayerByName(QStringLiteral("Walls"))).size(), 1u);
    EXPECT_EQ(Contours(*manager.FindLayerByName(QStringLiteral("Doors"))).size(), 1u);
}

// Layer names of a drawing ignore case; a name missing from the table gets its layer rather than
// landing on whatever layer is active.
TEST_F(SinkTest, LayerFoundIgnoringCaseAndMadeOnFirstUse) {
    gxCadLayer* other = manager.GetLayerWithName(QStringLiteral("Active"));
    // Making an unrelated layer active exposes a fallback: a contour sent to the active layer
    // would leave it filled.
    manager.SetActiveLayer(other);
    const gePoint3 a[] = {{0, 0, 0}, {1, 0, 0}};
    const gePoint3 b[] = {{0, 5, 0}, {1, 5, 0}};
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        sink.SetCurrentLayer(QStringLiteral("WALLS"));
        sink.AddPolylineOutput(2, a);
        sink.SetCurrentLayer(QStringLiteral("Ghost"));
        sink.AddPolylineOutput(2, b);
    }
    EXPECT_EQ(Contours(*manager.FindLayerByName(QStringLiteral("Walls"))).size(), 1u);
    // FindLayerByName itself minds case, so null here shows that the sink matched "WALLS" to
    // "Walls" and did not add a second layer.
    EXPECT_EQ(manager.FindLayerByName(QStringLiteral("WALLS")), nullptr);
    ASSERT_NE(manager.FindLayerByName(QStringLiteral("Ghost")), nullptr);
    EXPECT_EQ(Contours(*manager.FindLayerByName(QStringLiteral("Ghost"))).size(), 1u);
    EXPECT_TRUE(other->IsEmpty());
}

TEST_F(SinkTest, HeightsGoToTheAttribute) {
    odaLwPolyline raised = Square(false);
    raised.elevation = 3.0;
    odaLwPolyline open;
    open.vertices = {{20, 0}, {30, 0}};
    open.bulges = {0, 0};
    open.elevation = 3.0;
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        sink.AddCircle(gePoint3(50, 50, 5), 2.0, geVector3(0, 0, 1));
        sink.AddLightweightPolyline(raised, nullptr);
        sink.AddLightweightPolyline(open, nullptr);
        // Continues the open chain at z 0: the heights differ.
        sink.AddArcThroughPoints(gePoint3(30, 0, 0), gePoint3(35, 5, 0), gePoint3(40, 0, 0));
    }
    const auto all = All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(Height(all[0]), 5.0);
    EXPECT_EQ(Height(all[1]), 3.0);
    // The line ends at (30, 0) with height 3.0 and the arc starts there at height 0, yet they form
    // one contour: the difference in height does not split the chain. The line's 3.0 is not kept
    // for the whole.
    EXPECT_EQ(Height(all[2]), 0.0);
    for (const gxCadContour* c : all) {
        // Both start at 1 so that the zeros below must come from GetZRange. The contours stay flat
        // at z 0, and the height lives in the attribute alone.
        double lo = 1, hi = 1;
        ASSERT_TRUE(c->GetContour()->GetZRange(lo, hi));
        EXPECT_EQ(lo, 0.0);
        EXPECT_EQ(hi, 0.0);
    }
}

TEST_F(SinkTest, ArcWithCoincidentEndsIsAFullCircleBetweenFirstAndSecondPoint) {
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        sink.AddArcThroughPoints(gePoint3(0, 0, 0), gePoint3(10, 0, 0), gePoint3(0, 0, 0));
    }
    const gxCadContour* c = Only();
    ASSERT_TRUE(c);
    // With equal ends, the first and second points span a diameter: centre (5, 0) and radius 5,
    // hence x from 0 to 10 and y up to 5.
    const geBox2 box = c->GetContour()->BoundingBox2D();
    EXPECT_NEAR(box.min.x, 0.0, 1e-6);
    EXPECT_NEAR(box.max.x, 10.0, 1e-6);
    EXPECT_NEAR(box.max.y, 5.0, 1e-6);
}

TEST_F(SinkTest, ArcWithZeroSweepIsAFullCircle) {
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        sink.AddArc(gePoint3(0, 0, 0), 2.0, geVector3(0, 0, 1), geVector3(1, 0, 0), 0.0);
    }
    const gxCadContour* c = Only();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->IsClosed());
    // A sweep of 0 counts as a whole turn, so the length is 2 x pi x 2 = 4 x pi.
    EXPECT_NEAR(c->GetLength(), 4.0 * std::numbers::pi, 1e-2);
}

// Uses no fixture, so the manager starts without layers, and the sink is never told a layer name.
TEST(OdGiConveyorGeometryDumper, EmptyTargetGetsTheDxfDataLayer) {
    gxCadLayerManager manager;
    const gePoint3 pts[] = {{0, 0, 0}, {1, 0, 0}};
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        sink.AddPolylineOutput(2, pts);
    }
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.Layers().front()->GetName(), QStringLiteral("DXF Data"));
    EXPECT_EQ(manager.Layers().front()->GetCount(), 1);
}

// A face of three or more vertices is a closed outline (it used to lose its closing edge).
TEST_F(SinkTest, TriangularShellFaceIsClosed) {
    const gePoint3 v[] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
    // A face is a vertex count followed by that many indices, so one triangle takes four entries.
    // The edge from vertex 2 back to vertex 0 is implied.
    const int32_t faces[] = {3, 0, 1, 2};
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        sink.AddShell(3, v, 4, faces);
    }
    const gxCadContour* c = Only();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetSpanCount(), 3);
    EXPECT_TRUE(c->IsClosed());
}

// Indices outside the vertex list and runs longer than the face list are dropped and reported;
// the good faces still come through.
TEST_F(SinkTest, ShellFacesWithBadIndicesAreDroppedAndReported) {
    const gePoint3 v[] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
    // Read in runs: 3 with index 7 is dropped, as only 0 to 2 exist; -3 with 0, 1, 2 is good, its
    // size being taken without the sign; 3 with index -1 is dropped; 1000000 asks for far more
    // entries than the one left. That makes three rejected faces and one contour.
    const int32_t faces[] = {3, 0, 1, 7, -3, 0, 1, 2, 3, -1, 0, 1, 1000000, 0};
    {
        OdGiConveyorGeometryDumper sink(&manager, true, &audit);
        sink.AddShell(3, v, int(std::size(faces)), faces);
        EXPECT_EQ(sink.RejectedFaces(), 3);
    }
    EXPECT_EQ(All().size(), 1u);
    // Each rejected face files one report, which reaches the collector through the audit object
    // given to the sink.
    EXPECT_EQ(collector.Reports().size(), 3u);
    for (const odaAuditReport& r : collector.Reports())
        EXPECT_TRUE(r.error);
}

} // namespace
