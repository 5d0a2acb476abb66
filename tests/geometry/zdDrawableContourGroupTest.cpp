/*
 * Draws contour groups into a view that records polylines, then compares the strips with what
 * GetPolygon gives for the same contour and tolerance. Point counts stand in for the tolerance
 * used, since a finer tolerance cuts a circle into more points. The archive tests load a
 * hand-built byte form, store it again and compare the bytes, then damage it to see it refused.
 * The unit flag set through SetAppInMM is shared by the whole process, so the test that changes it
 * leaves it at true.
 */
#include "geometry/zdDrawableContourGroup.h"
#include "RegionTestSupport.h"
#include "geometry/z3dGraphicsView.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

namespace zdDrawableContourGroupTest {

namespace {

struct Strip {
    std::vector<gePoint2> points;
    double z;
    int colour;
};

// Stands in for a real view. The last colour set is stamped on each strip that follows, so a strip
// drawn before any SetDrawColour would carry -1.
class RecordingView : public z3dGraphicsView {
public:
    void SetDrawColour(z3dColour colour) override {
        m_colour = colour;
        ++colourCalls;
    }
    bool DrawPolyline2D(const std::vector<gePoint2>& points, double z, int count) override {
        // A count of zero or less means the whole array. A positive count takes only the leading
        // points and must not exceed points.size(), or the copy below runs past the end.
        const size_t n = count <= 0 ? points.size() : size_t(count);
        strips.push_back({std::vector<gePoint2>(points.begin(), points.begin() + long(n)), z, m_colour});
        return true;
    }
    std::vector<Strip> strips;
    int colourCalls = 0;

private:
    int m_colour = -1;
};

// Version 1, a group of no contours (version 3, count 0, stored flag, nil UUID), tolerance 0.03,
// height 2, colour 0x00FF8000.
QByteArray Fixture() {
    // Numbers are stored lowest byte first, so 0E00 is 14, the length of the class name after it,
    // and the closing 0080FF00 is the colour 0x00FF8000.
    return Hex("01000000") + Hex("FFFF 0100 0E00") + QByteArray("zdContourGroup") +
           Hex("03000000 00000000 01") + QByteArray(16, '\0') + Hex("B81E85EB51B89E3F") +
           Hex("0000000000000040") + Hex("0080FF00");
}
} // namespace

TEST(zdDrawableContourGroup, DrawsEveryContourAsAStripAtItsHeight) {
    zdDrawableContourGroup d(
        GroupOf({RectContour(0, 0, 10, 5).release(), zdContour::CreateCircle(20, 0, 3, 0.01, 0).release()}),
        utJobContext::Millimetres());
    EXPECT_EQ(d.DrawTolerance(), 0.03);
    d.SetHeight(-1.5);
    d.SetColour(0xFF);
    RecordingView view;
    EXPECT_TRUE(d.Draw(&view));
    ASSERT_EQ(view.strips.size(), 2u);
    // Four corners plus the first one repeated to close the outline.
    EXPECT_EQ(view.strips[0].points.size(), 5u);
    EXPECT_EQ(view.strips[0].points.front(), view.strips[0].points.back());
    EXPECT_EQ(view.strips[0].z, -1.5);
    EXPECT_EQ(view.strips[0].colour, 0xFF);
    std::vector<gePoint2> expected;
    // The returned count is compared, not expected.size(), because the array may hold more points
    // than the polygon uses.
    const int n = d.Group()->GetTail()->GetPolygon(expected, 0.03);
    EXPECT_EQ(int(view.strips[1].points.size()), n) << "the reused array's old points are not drawn";
    EXPECT_FALSE(d.Draw(nullptr));
}

TEST(zdDrawableContourGroup, InchJobsDrawAtTheToleranceInInches) {
    zdDrawableContourGroup d(GroupOf({zdContour::CreateCircle(0, 0, 1, 0.0001, 0).release()}),
                             utJobContext::Inches());
    std::vector<gePoint2> points;
    // The tolerance of 0.03 is in millimetres, so an inch job needs 0.03 / 25.4, about 0.00118.
    const int inInches = d.Group()->GetHead()->GetPolygon(points, 0.03 / 25.4);
    RecordingView view;
    d.Draw(&view);
    ASSERT_EQ(view.strips.size(), 1u);
    EXPECT_EQ(int(view.strips[0].points.size()), inInches);
    // Shows that the two tolerances give different counts; if they were equal, the check above
    // would pass with the wrong unit too.
    EXPECT_GT(inInches, d.Group()->GetHead()->GetPolygon(points, 0.03));
}

TEST(zdDrawableContourGroup, TheGivenJobsUnitsWinOverTheProcessFlag) {
    zdDrawableContourGroup d(GroupOf({zdContour::CreateCircle(0, 0, 1, 0.0001, 0).release()}),
                             utJobContext::Millimetres());
    std::vector<gePoint2> points;
    const int inInches = d.Group()->GetHead()->GetPolygon(points, 0.03 / 25.4);
    const int inMM = d.Group()->GetHead()->GetPolygon(points, 0.03);
    // Without different counts the test could not tell which unit a draw had used.
    ASSERT_NE(inInches, inMM);
    RecordingView inchView, mmView;
    // The flag is set to the opposite of the job passed in for each draw, so a draw that followed
    // the flag would give the other count.
    SetAppInMM(true);
    d.Draw(&inchView, utJobContext::Inches());
    SetAppInMM(false);
    d.Draw(&mmView, utJobContext::Millimetres());
    // Put back before the assertions, because a failing ASSERT returns at once and would leave the
    // flag changed for later tests.
    SetAppInMM(true);
    ASSERT_EQ(inchView.strips.size(), 1u);
    ASSERT_EQ(mmView.strips.size(), 1u);
    EXPECT_EQ(int(inchView.strips[0].points.size()), inInches);
    EXPECT_EQ(int(mmView.strips[0].points.size()), inMM);
}

TEST(zdDrawableContourGroup, EmptyGroupDrawsNothing) {
    zdDrawableContourGroup d(std::make_unique<zdContourGroup>(true), utJobContext::Millimetres());
    RecordingView view;
    EXPECT_TRUE(d.Draw(&view));
    EXPECT_TRUE(view.strips.empty());
    // Having no contours is not a failure: the calculation succeeds and the box simply stays
    // invalid.
    EXPECT_TRUE(d.CalculateBounds());
    EXPECT_TRUE(d.GetBounds().IsInvalid());
    zdDrawableContourGroup none;
    EXPECT_TRUE(none.Draw(&view));
    EXPECT_TRUE(none.GetBounds().IsInvalid());
}

TEST(zdDrawableContourGroup, BoundsSitJustBelowTheLines) {
    zdDrawableContourGroup d(RectGroup(0, 0, 10, 5), utJobContext::Millimetres());
    d.SetHeight(2.0);
    const geBox3& box = d.GetBounds();
    // The box is flat, with both z values at 2.0 - 0.0001 = 1.9999.
    EXPECT_EQ(box.min, gePoint3(0, 0, 2.0 - 0.0001));
    EXPECT_EQ(box.max, gePoint3(10, 5, 2.0 - 0.0001));
    d.SetHeight(5.0);
    EXPECT_EQ(d.GetBounds().min.z, 2.0 - 0.0001) << "cached until invalidated";
    // SetHeight does not refresh the box, so code that needs bounds after a height change must
    // call this first.
    d.InvalidateBounds();
    EXPECT_EQ(d.GetBounds().min.z, 5.0 - 0.0001);
    EXPECT_FALSE(d.IsSurface());
}

TEST(zdDrawableContourGroup, ReadsAndWritesTheFixture) {
    zdDrawableContourGroup d;
    Archive in(Fixture(), Archive::Mode::Load);
    d.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    ASSERT_TRUE(d.Group());
    EXPECT_TRUE(d.Group()->IsEmpty());
    EXPECT_EQ(d.DrawTolerance(), 0.03);
    EXPECT_EQ(d.Height(), 2.0);
    EXPECT_EQ(d.Colour(), 0x00FF8000);
    QByteArray out;
    Archive ar(out, Archive::Mode::Store);
    d.Serialize(ar);
    EXPECT_EQ(out.toHex(), Fixture().toHex());
}

TEST(zdDrawableContourGroup, ContoursSurviveStoringAndLoading) {
    zdDrawableContourGroup d(RectGroup(0, 0, 10, 5), utJobContext::Millimetres());
    d.SetColour(7);
    QByteArray bytes;
    Archive out(bytes, Archive::Mode::Store);
    // Goes through the object calls, which also record the class, whereas the fixture test calls
    // Serialize directly. ReadObject returns a raw pointer that the caller must own.
    out.WriteObject(&d);
    Archive in(bytes, Archive::Mode::Load);
    std::unique_ptr<zdDrawableContourGroup> back(in.ReadObject<zdDrawableContourGroup>());
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->Group());
    EXPECT_EQ(back->Group()->Count(), 1);
    EXPECT_EQ(back->Colour(), 7);
    // The height was never set, so the lines lie at 0 and the box at -0.0001.
    EXPECT_EQ(back->GetBounds().max, gePoint3(10, 5, -0.0001));
}

TEST(zdDrawableContourGroup, ALoadedGroupDrawsInTheJobTheArchiveIsReadFor) {
    for (const bool inMM : {true, false}) {
        zdDrawableContourGroup d;
        Archive in(Fixture(), Archive::Mode::Load);
        // The same bytes load for either unit, so the job comes from the archive object and must
        // be set before Serialize.
        in.SetJobInMM(inMM);
        d.Serialize(in);
        EXPECT_EQ(d.Job(), utJobContext::InUnits(inMM));
    }
}

TEST(zdDrawableContourGroup, BadArchivesAreRefused) {
    const QByteArray fixture = Fixture();
    // Tries each proper prefix, from no bytes to one byte short of the full form.
    for (int n = 0; n < fixture.size(); ++n) {
        zdDrawableContourGroup d;
        Archive in(fixture.left(n), Archive::Mode::Load);
        EXPECT_THROW(d.Serialize(in), ArchiveError) << n;
    }
    QByteArray newer = fixture;
    // Changes the lowest byte of the version, turning 1 into 2.
    newer[0] = 2;
    zdDrawableContourGroup d;
    try {
        Archive in(newer, Archive::Mode::Load);
        d.Serialize(in);
        FAIL() << "no error";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "zdDrawableContourGroup::Serialize - wrong version");
    }
    // Another class where the group belongs.
    QByteArray stranger = Hex("01000000") + Hex("FFFF 0100 0900") + QByteArray("zdContour");
    // The zero padding keeps the load from running out of data straight after the class name, so
    // the wrong class itself has to be refused.
    Archive in(stranger + QByteArray(64, '\0'), Archive::Mode::Load);
    EXPECT_THROW(d.Serialize(in), ArchiveError);
}

} // namespace zdDrawableContourGroupTest
