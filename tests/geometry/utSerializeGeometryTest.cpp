/*
 * Checks the byte layout of stored points, matrices and boxes, and that loading gives back equal
 * values. One function serves both directions: the archive's mode decides whether it writes its
 * argument or overwrites it. Expected bytes are spelled out, so a change of layout fails here even
 * if storing and loading still agree with each other.
 */
#include "geometry/utSerializeGeometry.h"
#include "platform/Archive.h"
#include "support/ByteFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace utSerializeGeometryTest {

namespace {

QByteArray Store(const std::function<void(Archive&)>& write) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    write(ar);
    return bytes;
}
} // namespace

TEST(utSerializeGeometry, PointsAreDoublesInOrder) {
    gePoint3 p(1, 2, 0);
    const QByteArray bytes = Store([&](Archive& ar) { utSerializePoint3(p, ar); });
    // A double takes 8 bytes with the lowest first, so 2.0 ends in 40 and the 24 bytes follow x,
    // y, z.
    EXPECT_EQ(bytes, Hex("000000000000F03F 0000000000000040 0000000000000000"));
    gePoint3 back;
    Archive in(bytes, Archive::Mode::Load);
    utSerializePoint3(back, in);
    EXPECT_EQ(back, p);

    gePoint2 q(0.5, -1);
    EXPECT_EQ(Store([&](Archive& ar) { utSerializePoint2(q, ar); }),
              Hex("000000000000E03F 000000000000F0BF"));
}

TEST(utSerializeGeometry, MatricesAreRawBlocksRowByRow) {
    geMatrix3 m = TranslationMatrix2D({2, 0});
    const QByteArray bytes = Store([&](Archive& ar) { utSerializeMatrix3(m, ar); });
    // Nine doubles of 8 bytes with no header; the third starts at byte 2 * 8 = 16.
    ASSERT_EQ(bytes.size(), 72);
    // m02, the third double of the first row, holds the translation.
    EXPECT_EQ(bytes.mid(16, 8), Hex("0000000000000040"));
    geMatrix3 back;
    Archive in(bytes, Archive::Mode::Load);
    utSerializeMatrix3(back, in);
    EXPECT_EQ(back, m);

    geMatrix4 m4 = TranslationMatrix3D({0, 0, 2});
    const QByteArray bytes4 = Store([&](Archive& ar) { utSerializeMatrix4(m4, ar); });
    ASSERT_EQ(bytes4.size(), 128);
    // Row 2, column 3 of a four-column matrix is element 2 * 4 + 3 = 11.
    EXPECT_EQ(bytes4.mid(8 * 11, 8), Hex("0000000000000040")); // m23
    geMatrix4 back4;
    Archive in4(bytes4, Archive::Mode::Load);
    utSerializeMatrix4(back4, in4);
    EXPECT_EQ(back4, m4);
}

TEST(utSerializeGeometry, BoxesNormaliseAndStayEmpty) {
    geBox2 empty;
    const QByteArray emptyBytes = Store([&](Archive& ar) { utSerializeBox2(empty, ar); });
    const QByteArray max = Hex("FFFFFFFFFFFFEF7F");
    EXPECT_EQ(emptyBytes, max + max + max + max);
    // Starts as a valid box, so the load itself must make it empty. Sorting the corners must not
    // turn the stored empty box into a real one.
    geBox2 back(gePoint2(1, 1), gePoint2(2, 2));
    Archive in(emptyBytes, Archive::Mode::Load);
    utSerializeBox2(back, in);
    EXPECT_TRUE(back.IsInvalid());

    // Stored with its corners swapped: (2, 2) then (0, 0).
    const QByteArray swapped = Hex("0000000000000040 0000000000000040 0000000000000000 0000000000000000");
    Archive in2(swapped, Archive::Mode::Load);
    utSerializeBox2(back, in2);
    EXPECT_EQ(back, geBox2(gePoint2(0, 0), gePoint2(2, 2)));

    geBox2 box(gePoint2(-1, 0), gePoint2(3, 4));
    const QByteArray bytes = Store([&](Archive& ar) { utSerializeBox2(box, ar); });
    // Cuts the data at each length from 0 to one byte short of the whole, including cuts between
    // two doubles, where the values read so far are complete. Each must throw rather than pass as
    // a shorter box.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        Archive cut(bytes.left(n), Archive::Mode::Load);
        EXPECT_THROW(utSerializeBox2(back, cut), ArchiveError);
    }
    Archive whole(bytes, Archive::Mode::Load);
    utSerializeBox2(back, whole);
    EXPECT_EQ(back, box);
}

} // namespace utSerializeGeometryTest
