// The 3D view's shared drawing services (arrows, origin axes, box) and the plane and cylinder
// drawables, drawn into a recording view.
#include "geometry/z3dCylinder.h"
#include "geometry/z3dGraphicsView.h"
#include "geometry/z3dPlane.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace z3dDrawingServicesTest {

namespace {

// A strip keeps the colour that was current when it was drawn, so a later SetDrawColour leaves the
// strips already recorded as they are.
struct Strip {
    std::vector<gePoint3> points;
    z3dColour colour;
};

// The call with its arrays copied: the caller's arrays are gone after the call.
struct FaceCall {
    // Copied by value, so its vertex and normal pointers still aim at the caller's arrays. Read
    // just the plain values here (kind, colour, alpha, faceCount, wireframe) and take the geometry
    // from the two vectors below.
    z3dFaces faces;
    std::vector<gePoint3> vertices;
    std::vector<geVector3> normals;
};

// Overrides the low-level drawing calls that the inherited shape methods end in, so a test sees
// each shape as the strips and face calls it was broken into, in drawing order. Nothing clears the
// vectors: a test that wants a fresh record makes a new view.
class RecordingView : public z3dGraphicsView {
public:
    void SetDrawColour(z3dColour colour) override { m_colour = colour; }
    void DrawPolyline(const gePoint3* points, int count) override {
        strips.push_back({std::vector<gePoint3>(points, points + count), m_colour});
    }
    void DrawFaces(const z3dFaces& faces) override {
        // Corners lie face after face, with one normal to a face: two quads are read as 8 vertices
        // and 2 normals. A call with no faces copies nothing.
        const int corners = faces.kind == z3dFaces::Kind::Quads ? 4 : 3;
        faceCalls.push_back(
            {faces, std::vector<gePoint3>(faces.vertices, faces.vertices + faces.faceCount * corners),
             std::vector<geVector3>(faces.normals, faces.normals + faces.faceCount)});
    }
    std::vector<Strip> strips;
    std::vector<FaceCall> faceCalls;

private:
    // Differs from the colours the tests expect, so a shape drawn before its colour is set fails
    // the colour checks.
    z3dColour m_colour = 0xFFFFFFFF;
};

// The length of 10 includes the head: the shaft takes the first 9 units and the head the last one.
z3dArrowStyle TenUnitArrow(bool filled) {
    z3dArrowStyle style; // shaft 1, head 2 wide and 1 long
    style.length = 10.0;
    style.letterGap = style.letterWidth = style.letterHeight = 1.0;
    style.colour = 0xC8;
    style.filled = filled;
    return style;
}

// ASSERT_EQ leaves this helper but not the calling test. It has to come before the loop, or a
// short actual list would be indexed past its end.
void ExpectPoints(const std::vector<gePoint3>& actual, const std::vector<gePoint3>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-12) << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, 1e-12) << i;
    }
}

// The storing archive is still open when the loading one starts on the same bytes, so this relies
// on each write reaching the array at once. The loaded object is a new one, owned by the returned
// pointer.
template <class T> std::unique_ptr<T> RoundTrip(const T& object) {
    QByteArray bytes;
    Archive out(bytes, Archive::Mode::Store);
    out.WriteObject(&object);
    Archive in(bytes, Archive::Mode::Load);
    return std::unique_ptr<T>(in.ReadObject<T>());
}

} // namespace

TEST(z3dArrows, AnOutlinedArrowIsItsNinePointsThenItsClosedLetter) {
    RecordingView view;
    view.DrawArrowX(gePoint3(1, 2, 3), TenUnitArrow(false));
    ASSERT_EQ(view.strips.size(), 2u);
    // The tip lies at x = 1 + 10 = 11 and the head starts one unit before it, at 10. Half the
    // shaft's width puts its edges at y = 2.5 and 1.5, and half the head's width gives 3 and 1.
    // The walk goes out along the +Y side and returns along the other.
    ExpectPoints(view.strips[0].points, {{1, 2, 3},
                                         {1, 2.5, 3},
                                         {10, 2.5, 3},
                                         {10, 3, 3},
                                         {11, 2, 3},
                                         {10, 1, 3},
                                         {10, 1.5, 3},
                                         {1, 1.5, 3},
                                         {1, 2, 3}});
    const std::vector<gePoint3>& letter = view.strips[1].points;
    ASSERT_EQ(letter.size(), 13u);              // twelve strokes back to the start
    EXPECT_NEAR(letter.front().x, 12.0, 1e-12); // after the tip and the gap
    EXPECT_NEAR(letter.back().x, letter.front().x, 1e-12);
    EXPECT_NEAR(letter.back().y, letter.front().y, 1e-12);
    EXPECT_EQ(view.strips[1].colour, 0xC8u);
    EXPECT_TRUE(view.faceCalls.empty());

    // The Y arrow is the X arrow mirrored in the diagonal; its letter sits beyond the tip.
    RecordingView yView;
    yView.DrawArrowY(gePoint3(0, 0, 0), TenUnitArrow(false));
    ASSERT_EQ(yView.strips.size(), 2u);
    // Index 4 is the tip, the middle one of the nine outline points.
    EXPECT_EQ(yView.strips[0].points[4], gePoint3(0, 10, 0));
    ASSERT_EQ(yView.strips[1].points.size(), 9u);
    // A letter of width 1 centred on the axis starts at x = -0.5, and the tip at 10 plus the gap
    // of 1 gives y = 11.
    EXPECT_EQ(yView.strips[1].points.front(), gePoint3(-0.5, 11, 0));
    EXPECT_NEAR(yView.strips[1].points.back().x, -0.5, 1e-12);
    EXPECT_NEAR(yView.strips[1].points.back().y, 11, 1e-12);
}

TEST(z3dArrows, AFilledArrowIsAShaftQuadAndAHeadTriangleFacingUp) {
    RecordingView view;
    view.DrawArrowX(gePoint3(0, 0, 0), TenUnitArrow(true));
    ASSERT_EQ(view.faceCalls.size(), 2u);
    EXPECT_EQ(view.faceCalls[0].faces.kind, z3dFaces::Kind::Quads);
    // The shaft stops at 9, where the head's base begins, so the two faces meet without
    // overlapping. Both run anticlockwise seen from +Z, which is the winding that faces up.
    ExpectPoints(view.faceCalls[0].vertices, {{0, -0.5, 0}, {9, -0.5, 0}, {9, 0.5, 0}, {0, 0.5, 0}});
    EXPECT_EQ(view.faceCalls[1].faces.kind, z3dFaces::Kind::Triangles);
    ExpectPoints(view.faceCalls[1].vertices, {{9, -1, 0}, {10, 0, 0}, {9, 1, 0}});
    for (const FaceCall& call : view.faceCalls) {
        EXPECT_EQ(call.faces.alpha, 255);
        EXPECT_EQ(call.faces.colour, 0xC8u);
    }
    ASSERT_EQ(view.strips.size(), 1u); // the letter only
}

TEST(z3dOriginAxes, EachAxisIsTwoHalfArrowsInItsColour) {
    RecordingView view;
    view.DrawOriginAxes(1, 2, 3, 4);
    ASSERT_EQ(view.strips.size(), 6u);
    const z3dColour colours[3] = {200u, 200u << 8, 200u << 16};
    for (size_t i = 0; i < 6; ++i) {
        // Two strips belong to an axis, so i / 2 maps strips 0 and 1 to X, 2 and 3 to Y, 4 and 5
        // to Z. The value 200 moves up one byte from axis to axis.
        EXPECT_EQ(view.strips[i].colour, colours[i / 2]);
        ASSERT_EQ(view.strips[i].points.size(), 5u);
    }
    // X towards Z first: O, (a + b + d) X, (a + b) X + (a + c) Z, (a + b) X + a Z, a X + a Z.
    ExpectPoints(view.strips[0].points, {{0, 0, 0}, {7, 0, 0}, {3, 0, 4}, {3, 0, 1}, {1, 0, 1}});
    // The other half of the X arrow leans towards Y, so the barb's a + c = 1 + 3 = 4 turns up in y
    // instead of z.
    EXPECT_EQ(view.strips[1].points[2], gePoint3(3, 4, 0));
}

TEST(z3dDrawBox, TheTwelveEdgesAreOneStripOfSixteenCorners) {
    RecordingView view;
    view.DrawBox(geBox3());
    // A default box is empty and must draw nothing at all, not even a strip without points.
    EXPECT_TRUE(view.strips.empty());
    view.DrawBox(geBox3(gePoint3(0, 0, 0), gePoint3(1, 2, 3)));
    ASSERT_EQ(view.strips.size(), 1u);
    const std::vector<gePoint3>& c = view.strips[0].points;
    // Three edges meet at each corner of a box, so one unbroken strip can't cover them without
    // retracing. Sixteen corners make 15 segments: the 12 edges and three of them a second time.
    ASSERT_EQ(c.size(), 16u);
    EXPECT_EQ(c[2], gePoint3(1, 2, 0));
    EXPECT_EQ(c[9], gePoint3(1, 2, 3));
    EXPECT_EQ(c[15], gePoint3(0, 0, 3));
}

TEST(z3dPlane, CornersFollowOrientationAndFace) {
    z3dPlane plane;
    plane.width = 10;
    plane.height = 4;
    struct Case {
        int orientation;
        bool front;
        gePoint3 second;
        bool drawn;
    };
    // Orientation 1 reverses the winding and so does the back face, so the two together cancel
    // out: {1, false} starts along the width again, like {0, true}. Orientations outside 0 to 2
    // yield no corners.
    const Case cases[] = {{0, true, {10, 0, 0}, true},  {2, true, {10, 0, 0}, true},
                          {1, true, {0, 4, 0}, true},   {0, false, {0, 4, 0}, true},
                          {1, false, {10, 0, 0}, true}, {3, true, {}, false},
                          {-1, true, {}, false}};
    for (const Case& c : cases) {
        plane.orientation = c.orientation;
        plane.front = c.front;
        std::array<gePoint3, 5> corners;
        ASSERT_EQ(plane.GetCorners(corners), c.drawn) << c.orientation;
        if (!c.drawn)
            continue;
        EXPECT_EQ(corners[1], c.second) << c.orientation << c.front;
        // Reversing the winding swaps the second and fourth corners and leaves the third where it
        // is. The fifth repeats the first, so the array can be drawn as a closed polyline.
        EXPECT_EQ(corners[2], gePoint3(10, 4, 0));
        EXPECT_EQ(corners[4], corners[0]);
    }
}

TEST(z3dPlane, DrawsATranslucentQuadFacingItsSideOrNothingForAnUnknownOrientation) {
    z3dPlane plane;
    plane.front = false;
    plane.opacity = 0.5f;
    RecordingView view;
    EXPECT_TRUE(plane.Draw(&view));
    ASSERT_EQ(view.faceCalls.size(), 1u);
    // 0.5 * 255 = 127.5, and rounding would have given 128.
    EXPECT_EQ(view.faceCalls[0].faces.alpha, 127); // truncated
    EXPECT_EQ(view.faceCalls[0].normals.at(0).z, -1.0);

    plane.outlineOnly = true;
    RecordingView outline;
    plane.Draw(&outline);
    EXPECT_TRUE(outline.faceCalls.empty());
    ASSERT_EQ(outline.strips.size(), 1u);
    EXPECT_EQ(outline.strips[0].points.size(), 5u);

    plane.orientation = 3;
    RecordingView none;
    // The result is true although nothing was drawn, so it doesn't tell a caller whether there was
    // any output.
    EXPECT_TRUE(plane.Draw(&none));
    EXPECT_TRUE(none.strips.empty() && none.faceCalls.empty());
}

TEST(z3dPlane, AnInexactGridOverhangsOnlyPastAShareOfItsSpacing) {
    struct Case {
        double width;
        bool exact;
        size_t linesAlongV;
        double lastU;
    };
    // With lines one unit apart, a width of 10.4 leaves 0.4 of a spacing after the line at 10,
    // enough for a twelfth line at 11. The 0.04 left by 10.04 is too little, so the grid ends at
    // 10. An exact grid never gets the extra line, whatever is left over.
    for (const Case& c : {Case{10.4, false, 12, 11}, Case{10.04, false, 11, 10}, Case{10.4, true, 11, 10}}) {
        z3dPlane plane;
        plane.showGrid = true;
        plane.width = c.width;
        plane.height = 2;
        plane.exactGrid = c.exact;
        const std::vector<gePoint3> lines = plane.GridLines();
        ASSERT_EQ(lines.size(), (c.linesAlongV + 3) * 2) << c.width; // three lines along u
        // Each line is a pair of points and those along v come first, so the last of twelve starts
        // at index 11 * 2 = 22.
        EXPECT_NEAR(lines[(c.linesAlongV - 1) * 2].x, c.lastU, 1e-12) << c.width;
        EXPECT_NEAR(lines[0].z, 0.01, 1e-12); // above the filled quad
        // The lines along u run the grid's extent, past the plane when it overhangs.
        EXPECT_NEAR(lines.back().x, c.exact ? c.width : c.lastU, 1e-12);
    }
}

TEST(z3dPlane, StoresVersionTwoReadsVersionOneAndRefusesNewer) {
    z3dPlane plane;
    plane.orientation = 1;
    plane.outlineOnly = true;
    plane.gridSpacing = 2.5;
    plane.origin = gePoint3(1, 2, 3);
    const auto back = RoundTrip(plane);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->orientation, 1);
    EXPECT_TRUE(back->outlineOnly);
    EXPECT_EQ(back->gridSpacing, 2.5);
    EXPECT_EQ(back->origin, gePoint3(1, 2, 3));
    // The size was left at its default of 100, so the origin's x = 1 and y = 2 give 101 and 102.
    // In z the bounds are widened by 0.0001, which keeps the flat plane's box from having no
    // depth.
    EXPECT_EQ(back->GetBounds().max.x, 101);
    EXPECT_EQ(back->GetBounds().max.y, 102);
    EXPECT_NEAR(back->GetBounds().max.z, 3.0001, 1e-12);

    QByteArray bytes;
    Archive out(bytes, Archive::Mode::Store);
    // Calling Serialize directly, without WriteObject, puts the version number at the very start,
    // where the test can overwrite its first byte.
    plane.Serialize(out);
    // The sum is 144 bytes. A change of any field's size or number breaks it and calls for a new
    // version. The last byte is the outlineOnly flag, which version one lacks.
    EXPECT_EQ(bytes.size(), 4 + 4 + 24 + 1 + 4 + 4 + 1 + 8 + 1 + 4 + 24 + 24 + 8 + 24 + 8 + 1);
    QByteArray versionOne = bytes.left(bytes.size() - 1);
    versionOne[0] = 1;
    z3dPlane old;
    // Set beforehand, so the check below proves that loading version one resets the flag instead
    // of leaving it alone.
    old.outlineOnly = true;
    Archive in(versionOne, Archive::Mode::Load);
    old.Serialize(in);
    EXPECT_FALSE(old.outlineOnly);
    EXPECT_EQ(old.orientation, 1);

    bytes[0] = 3;
    // Caught by hand because the message is checked as well as the type.
    try {
        Archive newer(bytes, Archive::Mode::Load);
        old.Serialize(newer);
        FAIL() << "no error";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "z3dPlane::Serialize - wrong version");
    }
}

TEST(z3dCylinder, KeepsEveryStoredValueAndBoundsAcrossItsAxis) {
    z3dCylinder cylinder;
    // Index 2 means the cylinder runs along Z, so the radius of 2 widens the bounds in x and y but
    // not in z, which keeps the ends at -5 and 5.
    cylinder.axisIndex = 2;
    cylinder.start = gePoint3(0, 0, -5);
    cylinder.end = gePoint3(0, 0, 5);
    cylinder.radius = 2;
    cylinder.spareValue = 0.75;
    cylinder.spareFlag = true;
    cylinder.spareCount = 7;
    cylinder.opacity = 0.2f;
    const auto back = RoundTrip(cylinder);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->spareValue, 0.75);
    EXPECT_TRUE(back->spareFlag);
    EXPECT_EQ(back->spareCount, 7);
    EXPECT_EQ(back->axisIndex, 2);
    EXPECT_EQ(back->GetBounds().min, gePoint3(-2, -2, -5));
    EXPECT_EQ(back->GetBounds().max, gePoint3(2, 2, 5));

    RecordingView view;
    EXPECT_TRUE(back->Draw(&view));
    ASSERT_EQ(view.faceCalls.size(), 1u);
    // Draw still makes its one call with a face count of 0, so the settings it passes can be
    // checked.
    EXPECT_EQ(view.faceCalls[0].faces.faceCount, 0); // nothing fills the mesh
    EXPECT_TRUE(view.faceCalls[0].faces.wireframe);
    EXPECT_EQ(view.faceCalls[0].faces.alpha, 51);

    QByteArray bytes;
    Archive out(bytes, Archive::Mode::Store);
    cylinder.Serialize(out);
    bytes[0] = 2;
    Archive newer(bytes, Archive::Mode::Load);
    EXPECT_THROW(cylinder.Serialize(newer), WrongVersionError);
}

// A window of 100 x 60 pixels: the rectangles and spans the frame-image blits restore.
class SizedView : public z3dGraphicsView {
public:
    int GetPixelWidth() const override { return 100; }
    int GetPixelHeight() const override { return 60; }
};

TEST(z3dGraphicsViewClamps, RectsStayInTheWindowAndKeepTheirOrder) {
    // The limits are the last pixels, 100 - 1 = 99 and 60 - 1 = 59. A rectangle turned round is
    // not swapped: 30 to 10 becomes 10 to 10.
    const struct {
        z3dPixelRect in, out;
    } cases[] = {
        {{10, 5, 20, 15}, {10, 5, 20, 15}},     // inside: unchanged
        {{-5, -3, 120, 70}, {0, 0, 99, 59}},    // over every edge
        {{150, 80, 200, 90}, {99, 59, 99, 59}}, // wholly beyond: the last pixel
        {{-20, -20, -10, -10}, {0, 0, 0, 0}},   // wholly before: the first pixel
        {{30, 40, 10, 20}, {10, 20, 10, 20}},   // turned round: left and top lowered
    };
    const SizedView view;
    for (const auto& c : cases) {
        z3dPixelRect rect = c.in;
        view.ClampRect(rect);
        EXPECT_EQ((std::array<int, 4>{rect.left, rect.top, rect.right, rect.bottom}),
                  (std::array<int, 4>{c.out.left, c.out.top, c.out.right, c.out.bottom}))
            << c.in.left << "," << c.in.top << " - " << c.in.right << "," << c.in.bottom;
    }
}

TEST(z3dGraphicsViewClamps, SpansAreCutToTheWindowAndMayBeLeftEmpty) {
    // Unlike ClampRect, a start beyond the window is not pulled back: 150 to 200 becomes 150 to
    // 99, and a loop from x0 to x1 doesn't run.
    const struct {
        std::array<int, 4> in, out;
    } cases[] = {
        {{10, 5, 20, 15}, {10, 5, 20, 15}},
        {{-5, -3, 120, 70}, {0, 0, 99, 59}},
        {{150, 80, 200, 90}, {150, 80, 99, 59}}, // beyond: nothing left (x0 > x1)
        {{30, 40, 10, 20}, {30, 40, 10, 20}},    // the order is not mended
    };
    const SizedView view;
    for (const auto& c : cases) {
        std::array<int, 4> span = c.in;
        view.ClampSpan(span[0], span[1], span[2], span[3]);
        EXPECT_EQ(span, c.out);
    }
    // A view without a window leaves nothing of any span.
    int x0 = 0, y0 = 0, x1 = 10, y1 = 10;
    // With a width of 0 the last pixel would be -1, which lies before x0 = 0.
    z3dGraphicsView().ClampSpan(x0, y0, x1, y1);
    EXPECT_TRUE(x0 > x1 && y0 > y1);
}

} // namespace z3dDrawingServicesTest
