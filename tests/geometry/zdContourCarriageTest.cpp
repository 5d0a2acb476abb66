/*
 * Checks a place on a contour that is kept as a span index and a parameter from 0 to 1 within that
 * span. The cases set it by index or by nearest point, turn it into coordinates, move it by a
 * length along the contour and pass it through an archive. The contour is handed to each call that
 * needs one, so an index may fit one contour and lie past the end of another.
 */
#include "ContourTestSupport.h"

#include "geometry/zdContourCarriage.h"
#include "geometry/zdLineSpan.h"
#include "platform/Archive.h"

#include <cmath>

namespace zdContourCarriageTest {

TEST(zdContourCarriage, Construction) {
    EXPECT_TRUE(zdContourCarriage().IsInvalid());
    // The parameter 1.5 lies outside 0 to 1 and -1 is no index; either fault makes the whole
    // carriage invalid.
    EXPECT_TRUE(zdContourCarriage(2, 1.5).IsInvalid());
    EXPECT_TRUE(zdContourCarriage(-1, 0.5).IsInvalid());
    const zdContourCarriage c(2, 0.25);
    EXPECT_EQ(c.SpanIndex(), 2);
    EXPECT_EQ(c.SpanParameter(), 0.25);
    const zdContourCarriage copy(c);
    EXPECT_EQ(copy.SpanIndex(), 2);

    const auto square = MakeSquare();
    const zdContourCarriage near(square.get(), gePoint2(11, 7.5));
    // Side 1 runs up x = 10 and is 10 long. The point (11, 7.5) falls on it at (10, 7.5), hence
    // the parameter 7.5 / 10.
    EXPECT_EQ(near.SpanIndex(), 1);
    EXPECT_NEAR(near.SpanParameter(), 0.75, 1e-12);
    EXPECT_TRUE(zdContourCarriage(nullptr, gePoint2(0, 0)).IsInvalid());
    EXPECT_TRUE(zdContourCarriage(square.get(), gePoint2()).IsInvalid());
}

TEST(zdContourCarriage, PositionAndUpdate) {
    const auto square = MakeSquare();
    zdContourCarriage c(3, 0.5);
    ExpectNear2(c.Position(square.get()), 0, 5);
    EXPECT_TRUE(zdContourCarriage().Position(square.get()).IsInvalid());
    // The constructor sees no contour, so index 4 can only be found to lie past the last side, 3,
    // once the square is given.
    EXPECT_TRUE(zdContourCarriage(4, 0.5).Position(square.get()).IsInvalid());
    EXPECT_TRUE(c.Position(nullptr).IsInvalid());
    ExpectNear2(c.UpdatePosition(square.get(), gePoint2(3, -1)), 3, 0);
    EXPECT_EQ(c.SpanIndex(), 0);
    EXPECT_NEAR(c.SpanParameter(), 0.3, 1e-12);
    // A failed update must leave the index that the last good one set.
    EXPECT_TRUE(c.UpdatePosition(square.get(), gePoint2()).IsInvalid());
    EXPECT_EQ(c.SpanIndex(), 0);
}

TEST(zdContourCarriage, MovesOffAnOpenLine) {
    const auto line = MakePolyline({{0, 0}, {10, 0}}, 0.01);
    // From the middle, 5 lies ahead and 5 behind. An overrun of 0.05 is forgiven and one of 0.2 is
    // not, yet both stop at the end of the line: false means the distance was not used up, not
    // that nothing moved.
    struct Case {
        double distance;
        bool result;
        int index;
        double parameter;
    } cases[] = {{5.05, true, 0, 1.0},  {5.2, false, 0, 1.0},  {2.5, true, 0, 0.75},
                 {-5.05, true, 0, 0.0}, {-5.2, false, 0, 0.0}, {-2.5, true, 0, 0.25}};
    for (const Case& k : cases) {
        zdContourCarriage c(0, 0.5);
        EXPECT_EQ(c.Move(line.get(), k.distance), k.result) << k.distance;
        EXPECT_EQ(c.SpanIndex(), k.index) << k.distance;
        EXPECT_NEAR(c.SpanParameter(), k.parameter, 1e-12) << k.distance;
    }
}

TEST(zdContourCarriage, MovesRoundAClosedSquare) {
    const auto square = MakeSquare();
    zdContourCarriage c(3, 0.5);
    // 5 is left on side 3 and the other 5 reach the middle of side 0, so the index has to wrap
    // from 3 to 0.
    ASSERT_TRUE(c.MoveForward(square.get(), 10));
    EXPECT_EQ(c.SpanIndex(), 0);
    EXPECT_NEAR(c.SpanParameter(), 0.5, 1e-12);
    ASSERT_TRUE(c.MoveBackward(square.get(), 10));
    EXPECT_EQ(c.SpanIndex(), 3);
    EXPECT_NEAR(c.SpanParameter(), 0.5, 1e-12);

    zdContourCarriage lap(0, 0.0);
    // A lap is 40, so 85 is two laps and 5 more, half of side 0. With 95, two laps and 15, the
    // move is refused: even a closed contour does not take just any distance.
    EXPECT_TRUE(lap.MoveForward(square.get(), 85));
    EXPECT_EQ(lap.SpanIndex(), 0);
    EXPECT_NEAR(lap.SpanParameter(), 0.5, 1e-12);
    zdContourCarriage tooFar(0, 0.0);
    EXPECT_FALSE(tooFar.MoveForward(square.get(), 95));
}

TEST(zdContourCarriage, RefusedMoves) {
    const auto square = MakeSquare();
    zdContourCarriage invalid;
    EXPECT_FALSE(invalid.Move(square.get(), 0));
    zdContourCarriage c(1, 0.5);
    EXPECT_TRUE(c.Move(square.get(), 0));
    EXPECT_EQ(c.SpanIndex(), 1);
    EXPECT_FALSE(c.Move(nullptr, 1));
    EXPECT_FALSE(c.Move(MakePolyline({}).get(), 1));
    // The method gives the direction, so a negative length is refused and not turned round.
    EXPECT_FALSE(c.MoveForward(square.get(), -1));
    EXPECT_FALSE(c.MoveBackward(square.get(), std::nan("")));
    zdContourCarriage past(9, 0.5);
    EXPECT_FALSE(past.MoveForward(square.get(), 1));
    EXPECT_EQ(past.SpanIndex(), 9);
}

TEST(zdContourCarriage, ZeroLengthSpansAreSteppedOver) {
    zdContour c(0.001);
    c.AddLine(gePoint2(0, 0), gePoint2(5, 0));
    c.AppendSpan(std::make_unique<zdLineSpan>(gePoint3(5, 0, 0), gePoint3(5, 0, 0)));
    c.LineTo(gePoint2(10, 0));
    ASSERT_EQ(c.Count(), 3);
    zdContourCarriage k(0, 0.0);
    // 5 goes on the first span, nothing on the zero-length one and 2.5 of the last span's 5, which
    // gives 0.5.
    ASSERT_TRUE(k.MoveForward(&c, 7.5));
    EXPECT_EQ(k.SpanIndex(), 2);
    EXPECT_NEAR(k.SpanParameter(), 0.5, 1e-12);
    zdContourCarriage at(0, 0.0);
    // The move ends exactly where the zero-length span lies; dividing the rest, 0, by its length,
    // 0, would give NaN. Which span the carriage ends on is left open.
    ASSERT_TRUE(at.MoveForward(&c, 5.0));
    EXPECT_TRUE(std::isfinite(at.SpanParameter()));
}

// Distances run along an arc's length, though its parameter does not run evenly with the angle:
// moving by a share of a half circle's length went to a point at another angle (a 3D tab laid on
// a circle's path came out shorter than asked).
TEST(zdContourCarriage, MovesAlongAnArcByItsLength) {
    zdContour halfCircle(0.001);
    halfCircle.AppendPoint(10, 0);
    ASSERT_TRUE(halfCircle.ArcTo(gePoint2(-10, 0), 1.0));
    const double length = 10.0 * M_PI;
    for (double share : {0.1, 0.25, 0.5, 0.8}) {
        SCOPED_TRACE(share);
        zdContourCarriage c(0, 0.0);
        ASSERT_TRUE(c.Move(&halfCircle, share * length));
        // A bulge of 1 is a half circle, so a share of the length is the same share of 180
        // degrees: 0.25 ends at 45 degrees, near (7.07, 7.07).
        const double angle = share * M_PI;
        ExpectNear2(c.Position(&halfCircle), 10 * std::cos(angle), 10 * std::sin(angle), 1e-3);
        // And back from there by the same length, to the start.
        ASSERT_TRUE(c.Move(&halfCircle, -share * length));
        ExpectNear2(c.Position(&halfCircle), 10, 0, 1e-3);
    }
    // From a point found on the arc.
    zdContourCarriage mid(&halfCircle, gePoint2(0, 12));
    // The point (0, 12) is nearest to the top of the arc, half way along, and a quarter more ends
    // at 135 degrees.
    ASSERT_TRUE(mid.Move(&halfCircle, 0.25 * length));
    ExpectNear2(mid.Position(&halfCircle), 10 * std::cos(0.75 * M_PI), 10 * std::sin(0.75 * M_PI), 1e-3);
}

TEST(zdContourCarriage, ArchiveForm) {
    // The stored form is pinned in both directions: these bytes must load as 3 and 0.25, and
    // storing those values must give the same bytes back.
    const QByteArray fixture = QByteArray::fromHex("01000000 03000000 000000000000D03F");
    {
        Archive ar(fixture, Archive::Mode::Load);
        zdContourCarriage c;
        c.Serialize(ar);
        EXPECT_EQ(c.SpanIndex(), 3);
        EXPECT_EQ(c.SpanParameter(), 0.25);
        EXPECT_EQ(ar.BytesLeft(), 0u);
    }
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        zdContourCarriage c(3, 0.25);
        c.Serialize(ar);
    }
    EXPECT_EQ(bytes, fixture);
    QByteArray newer = fixture;
    newer[0] = 2;
    Archive ar(newer, Archive::Mode::Load);
    zdContourCarriage c;
    try {
        c.Serialize(ar);
        FAIL() << "no error";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "zdContourCarriage::Serialize - wrong version");
    }
    // Each shortened form, from no bytes to one byte too few, has to throw, so a partly read
    // carriage cannot pass unnoticed.
    for (qsizetype n = 0; n < fixture.size(); ++n) {
        Archive cut(fixture.left(n), Archive::Mode::Load);
        zdContourCarriage k;
        EXPECT_THROW(k.Serialize(cut), ArchiveError) << n;
    }
}

} // namespace zdContourCarriageTest
