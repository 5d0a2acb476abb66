/*
 * Checks which snap wins when several are in reach, along with length rounding, cursor resources
 * and the saving of settings. RunSnap passes one cursor position to the shared gxSnapManager
 * instance and gathers the returned code, the snapped point and the cursor resource in a
 * SnapResult. The priority tests place guides, grid and geometry around one position and then
 * switch the winner off to see what comes next. Settings live in shared objects, so a switch made
 * in a test stays in force for its later lines.
 */
#include "SnapTestSupport.h"

#include <cmath>

namespace gxSnapManagerTest {

using namespace cadtest;

namespace {

gxSnapManager& Manager() {
    return gxSnapManager::Instance();
}

struct SnapResult {
    int code;
    gePoint2 point;
    int cursor;
};

// Leaving out the reference passes a default-built point, which the constraint test relies on to
// mean that there is no reference point.
SnapResult RunSnap(gxCadDocument* document, const gePoint2& p, double tol,
                   const gePoint2& reference = gePoint2()) {
    // The cursor starts at -1, which matches none of the expected resources, so a Snap that fails
    // to set it is noticed.
    SnapResult r{-1, gePoint2(), -1};
    r.code = Manager().Snap(document, p, r.point, tol, &r.cursor, reference);
    return r;
}

// Squared distance, computed here rather than through the code under test.
double DistSq(const gePoint2& a, const gePoint2& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

// The rounding step grows with the size argument. At 0.3 the value 12.4 goes to 12 (whole
// numbers), at 60 the value 137 goes to 100 (hundreds), and at 0.07 the values 0.74 and 0.76 part
// at 0.75 to 0.5 and 1.0 (halves). 12.5 shows that a tie goes up, and -12.6 that negative values
// round by the same step.
TEST(gxSnapManager, QuantiseLengthPicksRoundSteps) {
    struct Case {
        double value, size, expected;
    } cases[] = {
        {12.4, 0.3, 12.0},     {12.6, 0.3, 13.0},        {-12.6, 0.3, -13.0},
        {12.4, 1.5, 10.0},     {12.5, 0.3, 13.0},        {137.0, 60.0, 100.0},
        {151.0, 60.0, 200.0},  {37.0, 30.0, 25.0},       {31.0, 15.0, 40.0},
        {0.74, 0.07, 0.5},     {0.76, 0.07, 1.0},        {0.1234, 0.02, 0.1},
        {0.1234, 0.002, 0.12}, {0.12345, 0.0002, 0.123}, {0.123456, 0.00005, 0.12346},
        {0.0, 0.3, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gxSnapManager::QuantiseLength(c.value, c.size), c.expected, 1e-9)
            << c.value << " " << c.size;
}

TEST(gxSnapManager, CursorResourcesFollowTheCodes) {
    EXPECT_EQ(gxSnapCursorResource(kGxSnapNone), 475);
    EXPECT_EQ(gxSnapCursorResource(kGxSnapVerticalGuide), 465);
    EXPECT_EQ(gxSnapCursorResource(kGxSnapIntersection), 467);
    EXPECT_EQ(gxSnapCursorResource(kGxSnapGridPoint), 468);
    EXPECT_EQ(gxSnapCursorResource(kGxSnapArcCentre), gxSnapCursorResource(kGxSnapObjectCentre));
    EXPECT_EQ(gxSnapCursorResource(kGxSnapAngle), 474);
    // A code outside the known range falls back to the same cursor as no snap.
    EXPECT_EQ(gxSnapCursorResource(99), 475);
}

// A null document is a valid argument: the point comes back as it was passed in, with the no-snap
// code and cursor.
TEST(gxSnapManager, WithoutDocumentNothingSnaps) {
    const SnapResult r = RunSnap(nullptr, {3.0, 4.0}, 1.0, {0.0, 0.0});
    EXPECT_EQ(r.code, kGxSnapNone);
    EXPECT_EQ(r.point, gePoint2(3.0, 4.0));
    EXPECT_EQ(r.cursor, 475);
}

class gxSnapPriority : public SnapFixture {};

// The cursor is 0.1 from the guide and about 0.14 from the grid point (5, 0), so both are within
// 0.4. A vertical guide fixes x alone, which is why y stays at 0.1.
TEST_F(gxSnapPriority, GuideBeatsGridPoint) {
    GridOn(5.0);
    AddGuide(5.2, 0.0, 90.0);
    const SnapResult r = RunSnap(document.get(), {5.1, 0.1}, 0.4);
    EXPECT_EQ(r.code, kGxSnapVerticalGuide);
    EXPECT_EQ(r.point, gePoint2(5.2, 0.1));
    EXPECT_EQ(r.cursor, 465);
}

// The cursor is 0.3 from the line x = 10 and 0.2 from y = 5. With both guides in reach, both
// coordinates are fixed.
TEST_F(gxSnapPriority, TwoGuidesGiveTheirCrossing) {
    AddGuide(10.0, 0.0, 90.0);
    AddGuide(0.0, 5.0, 0.0);
    const SnapResult r = RunSnap(document.get(), {10.3, 4.8}, 0.4);
    EXPECT_EQ(r.code, kGxSnapIntersection);
    EXPECT_EQ(r.point, gePoint2(10.0, 5.0));
}

TEST_F(gxSnapPriority, GuidesOffLeaveTheGridToSnap) {
    GridOn(5.0);
    AddGuide(5.2, 0.0, 90.0);
    // The guide stays in the document and is merely switched off, so the same cursor position now
    // falls through to the grid point.
    document->guides.SetGuidesOn(false);
    const SnapResult r = RunSnap(document.get(), {5.1, 0.1}, 0.4);
    EXPECT_EQ(r.code, kGxSnapGridPoint);
    EXPECT_EQ(r.point, gePoint2(5.0, 0.0));
}

TEST_F(gxSnapPriority, GridBeatsGeometryAndGeometryBeatsConstraints) {
    document->manager.GetActiveLayer()->AddObject(ContourObject(Square(0.2, 0.1, 10.0)).release(), false);
    GridOn(5.0);
    // The grid point (0, 0) and the square's corner (0.2, 0.1) are both in reach.
    EXPECT_EQ(RunSnap(document.get(), {0.1, 0.05}, 0.5).code, kGxSnapGridPoint);
    // The grid's switch is in gxSnapGrid's own settings, apart from those of the manager.
    gxSnapGrid::Settings().snapOn = false;
    // The reference (20, 0) puts a horizontal constraint in reach too, 0.05 away. The corner,
    // about 0.11 away, still wins, so the order of the sources decides and not the distance.
    const SnapResult corner = RunSnap(document.get(), {0.1, 0.05}, 0.5, {20.0, 0.0});
    EXPECT_EQ(corner.code, kGxSnapSpanEnd);
    EXPECT_EQ(corner.point, gePoint2(0.2, 0.1));
    Manager().Settings().snapGeometry = false;
    EXPECT_EQ(RunSnap(document.get(), {0.1, 0.05}, 0.5, {20.0, 0.0}).code, kGxSnapHorizontalConstraint);
}

// A constraint changes one coordinate and keeps the other: (9, 3.2) becomes (9, 3). At (2.3, 3.2)
// both directions are within 0.5, yet only y is pulled, to (2.3, 3). The last row is 5 and 6 units
// off and also more than 3 degrees from the diagonal, so an angle snap cannot step in.
TEST_F(gxSnapPriority, ReferencePointConstraintsHorizontalBeforeVertical) {
    const gePoint2 reference(2.0, 3.0);
    struct Case {
        const char* name;
        gePoint2 cursor;
        int code;
        gePoint2 expected;
    } cases[] = {
        {"level with the reference", {9.0, 3.2}, kGxSnapHorizontalConstraint, {9.0, 3.0}},
        {"above the reference", {2.3, 8.0}, kGxSnapVerticalConstraint, {2.0, 8.0}},
        {"near both: horizontal wins", {2.3, 3.2}, kGxSnapHorizontalConstraint, {2.3, 3.0}},
        {"far from both", {7.0, 9.0}, kGxSnapNone, {7.0, 9.0}},
    };
    for (const Case& c : cases) {
        const SnapResult r = RunSnap(document.get(), c.cursor, 0.5, reference);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.point, c.expected) << c.name;
    }
    EXPECT_EQ(RunSnap(document.get(), {9.0, 3.2}, 0.5).code, kGxSnapNone) << "no reference point";
    Manager().Settings().snapConstraints = false;
    EXPECT_EQ(RunSnap(document.get(), {9.0, 3.2}, 0.5, reference).code, kGxSnapNone) << "constraints off";
}

// Two limits apply together: the angle may be off by 3 degrees at most, and the snapped point must
// lie within the tolerance passed to Snap.
TEST_F(gxSnapPriority, AngleSnapsTo45DegreesOnlyWithinThePixelTolerance) {
    const gePoint2 origin(0.0, 0.0);
    auto at = [](double deg, double length) {
        const double a = deg * kGeRadiansPerDegree;
        return gePoint2(length * std::cos(a), length * std::sin(a));
    };
    // 44 degrees at distance 10 lies 0.1745 from the 45-degree point.
    const SnapResult near = RunSnap(document.get(), at(44.0, 10.0), 0.2, origin);
    EXPECT_EQ(near.code, kGxSnapAngle);
    EXPECT_NEAR(near.point.x, at(45.0, 10.0).x, 1e-12);
    EXPECT_NEAR(near.point.y, at(45.0, 10.0).y, 1e-12);
    // The snap turns the point about the reference and keeps its distance, here 10, so the squared
    // distance is 100.
    EXPECT_NEAR(DistSq(near.point, origin), 100.0, 1e-9);
    EXPECT_EQ(RunSnap(document.get(), at(44.0, 10.0), 0.15, origin).code, kGxSnapNone)
        << "snapped point beyond the tolerance";
    // A generous distance tolerance of 5 does not make up for an angle that is too far off.
    EXPECT_EQ(RunSnap(document.get(), at(41.0, 10.0), 5.0, origin).code, kGxSnapNone)
        << "4 degrees off exceeds the 3-degree tolerance";
    Manager().Settings().snapAngular = false;
    EXPECT_EQ(RunSnap(document.get(), at(44.0, 10.0), 0.2, origin).code, kGxSnapNone);
}

TEST_F(gxSnapPriority, SnapToAngleRefusesZeroSteps) {
    gePoint2 q(1.0, 1.0);
    Manager().Settings().angleToleranceDeg = 0.0;
    EXPECT_FALSE(Manager().SnapToAngle({10.0, 0.1}, {0.0, 0.0}, q, 1.0));
    Manager().Settings().angleToleranceDeg = 3.0;
    EXPECT_TRUE(Manager().SnapToAngle({10.0, 0.1}, {0.0, 0.0}, q, 1.0));
    EXPECT_NEAR(q.x, 10.0005, 1e-3);
    EXPECT_EQ(q.y, 0.0);
}

TEST_F(gxSnapPriority, SettingsRoundTripThroughTheStore) {
    Manager().Settings().angleStepDeg = 22.5;
    Manager().Settings().snapLengths = false;
    Manager().SaveSettings();
    // Going back to the defaults before loading means that the changed values below can only come
    // from the store.
    Manager().Settings() = gxSnapSettings{};
    Manager().LoadSettings();
    EXPECT_EQ(Manager().Settings().angleStepDeg, 22.5);
    EXPECT_FALSE(Manager().Settings().snapLengths);
    EXPECT_TRUE(Manager().Settings().snapGeometry);
    EXPECT_EQ(utSettings::Value("gxSnapManager", "gxSM_SnapLengths").toInt(), 0);

    Manager().GeomSnap().spanMidPoints = false;
    Manager().GeomSnap().SaveSettings();
    Manager().GeomSnap() = gxGeomSnap{};
    // Loading through the manager also brings back the geometry snap options, although they were
    // saved by their own SaveSettings.
    Manager().LoadSettings();
    EXPECT_FALSE(Manager().GeomSnap().spanMidPoints);
}

} // namespace gxSnapManagerTest
