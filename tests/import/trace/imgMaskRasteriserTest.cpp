/*
 * Checks the filling of closed contours into a packed one-bit mask, where a box in drawing units
 * is stretched over the mask's columns and rows. Tests build a Mask, draw into its view with
 * imgRasteriseContour or imgRasteriseContourGroup, and compare pixels or raw bytes with a simple
 * rule. The expected results share some conventions: corners round to the nearest pixel with
 * halves going up, pixels under the outline count as filled, and nested contours follow the
 * even-odd rule. Drawing only adds bits, and a refused call returns false without touching the
 * mask.
 */
#include "import/trace/imgMaskRasteriser.h"

#include "geometry/geBox2.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace imgMaskRasteriserTest {

// Mask bits of w x h pixels, every byte `fill`.
struct Mask {
    // Owns the storage that view points into, so it must keep its size once the constructor has
    // run; reallocating it would leave view.bits dangling.
    std::vector<uint8_t> bytes;
    imgMaskBits view;

    Mask(int w, int h, uint8_t fill = 0) {
        const int row = imgMaskBits::BytesPerRow(w);
        bytes.assign(size_t(row) * size_t(h), fill);
        // The view gets the padded row length, not width / 8, so its byte count equals rows times
        // stride.
        view = {bytes.data(), bytes.size(), w, h, row};
    }
    // True where the pixel is expected set.
    void ExpectPixels(const std::function<bool(int, int)>& expected) const {
        // Clear pixels are compared as well as set ones, so stray drawing fails too. Padding bits
        // beyond the width are not looked at.
        for (int r = 0; r < view.height; ++r)
            for (int c = 0; c < view.width; ++c)
                EXPECT_EQ(view.Get(c, r), expected(c, r)) << "column " << c << " row " << r;
    }
};

// A closed rectangle (drawing units), anticlockwise unless `clockwise`.
std::unique_ptr<zdContour> Rectangle(double x0, double y0, double x1, double y1, bool clockwise = false) {
    // Both branches start at (x0, y0) and leave the last side to the shared LineTo, which returns
    // to the start and closes the contour. With y upwards, going up first gives the clockwise
    // turning and going right first the anticlockwise one.
    auto c = std::make_unique<zdContour>(-1, 0.001);
    if (clockwise) {
        c->AddLine(gePoint2(x0, y0), gePoint2(x0, y1));
        c->LineTo(x1, y1);
        c->LineTo(x1, y0);
    } else {
        c->AddLine(gePoint2(x0, y0), gePoint2(x1, y0));
        c->LineTo(x1, y1);
        c->LineTo(x0, y1);
    }
    c->LineTo(x0, y0);
    return c;
}

std::unique_ptr<zdContour> OpenLine(double x0, double y0, double x1, double y1) {
    auto c = std::make_unique<zdContour>(-1, 0.001);
    // The two ends differ and nothing leads back, so the contour stays open and has no inside to
    // fill.
    c->AddLine(gePoint2(x0, y0), gePoint2(x1, y1));
    return c;
}

TEST(imgMaskRasteriser, RowsArePaddedToAnEvenNumberOfBytes) {
    struct Case {
        int width;
        int bytesPerRow;
    };
    // Rows grow in steps of 16 pixels: 17 pixels need three bytes and get four, 33 need five and
    // get six.
    const Case cases[] = {{0, 0}, {1, 2}, {8, 2}, {16, 2}, {17, 4}, {32, 4}, {33, 6}, {48, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(imgMaskBits::BytesPerRow(c.width), c.bytesPerRow) << "width " << c.width;
}

TEST(imgMaskRasteriser, SquareOverTheLeftHalfFillsTheLeftHalfOfEveryRowOutlineIncluded) {
    // 20 x 6 pixels of 1 mm over x 10..30, y 20..26; the square's right side runs along the corners
    // left of column 9, whose pixels lie under its outline; its other sides are outside the mask.
    Mask mask(20, 6);
    const geBox2 box(gePoint2(10, 20), gePoint2(30, 26));
    // The temporary contour lives until the end of the full expression, so the raw pointer from
    // get() is valid for the whole call.
    ASSERT_TRUE(imgRasteriseContour(mask.view, box, Rectangle(8, 18, 19, 28).get()));
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        // The stride is 4: 20 pixels take three bytes, padded to an even number.
        const uint8_t* row = mask.bytes.data() + 4 * r;
        EXPECT_EQ(row[0], 0xFF); // the leftmost pixel in the high bit
        // The top two bits are columns 8 and 9. The right side at x = 19 lies (19 - 10) / 1 = 9
        // pixels from the box's left edge, and column 9 is included as outline.
        EXPECT_EQ(row[1], 0xC0);
        EXPECT_EQ(row[2], 0x00);
        EXPECT_EQ(row[3], 0x00); // padding
    }
}

TEST(imgMaskRasteriser, RowZeroLiesAtTheBoxsMinimumY) {
    // 4 x 4 pixels of 2.5 mm: a band over y -10..-5 (rows 0 and 1, with row 2 under the outline).
    Mask mask(4, 4);
    const geBox2 box(gePoint2(0, -10), gePoint2(10, 0));
    // The upper side at y = -5 falls on (-5 + 10) / 2.5 = row 2, while the lower side at -15 would
    // be row -2, outside the mask. A flipped y axis would fill the rows at the other end instead.
    ASSERT_TRUE(imgRasteriseContour(mask.view, box, Rectangle(-5, -15, 15, -5).get()));
    mask.ExpectPixels([](int, int r) { return r <= 2; });
}

TEST(imgMaskRasteriser, NestedContoursFillOnlyTheRing) {
    // Either turning of the inner contour: the even-odd rule ignores direction.
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        Mask mask(20, 20);
        zdContourGroup group;
        group.AddTail(Rectangle(2, 2, 17, 17));
        group.AddTail(Rectangle(6, 6, 13, 13, clockwise));
        ASSERT_TRUE(imgRasteriseContourGroup(mask.view, geBox2(gePoint2(0, 0), gePoint2(20, 20)), &group));
        // The hole keeps the pixels under its own outline (columns and rows 6 and 13).
        mask.ExpectPixels([](int c, int r) {
            // The outer square covers 16 x 16 pixels and the cleared middle 6 x 6, so 256 - 36 =
            // 220 pixels are set.
            const bool outer = c >= 2 && c <= 17 && r >= 2 && r <= 17;
            const bool hole = c >= 7 && c <= 12 && r >= 7 && r <= 12;
            return outer && !hole;
        });
    }
}

TEST(imgMaskRasteriser, OneClosedContourAmongOpenOnesFillsItsInside) {
    Mask mask(10, 10);
    zdContourGroup group;
    // This diagonal passes through pixels such as (0, 0) and (9, 9), which are expected clear: an
    // open contour in a group is skipped, outline included, and does not make the group fail.
    group.AddTail(OpenLine(0, 0, 10, 10));
    group.AddTail(Rectangle(2, 3, 6, 8));
    ASSERT_TRUE(imgRasteriseContourGroup(mask.view, geBox2(gePoint2(0, 0), gePoint2(10, 10)), &group));
    mask.ExpectPixels([](int c, int r) { return c >= 2 && c <= 6 && r >= 3 && r <= 8; });
}

TEST(imgMaskRasteriser, BitsAlreadySetStay) {
    Mask mask(12, 8, 0x5A);
    // A copy is needed because the call changes mask.bytes in place.
    const std::vector<uint8_t> before = mask.bytes;
    ASSERT_TRUE(
        imgRasteriseContour(mask.view, geBox2(gePoint2(0, 0), gePoint2(12, 8)), Rectangle(3, 2, 7, 5).get()));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 12; ++c) {
            // Reads the old pixel by hand, with two bytes per row for 12 pixels. Column 9 is bit
            // 0x40 of the second byte, which is set in 0x5A.
            const bool was = (before[size_t(r) * 2 + size_t(c / 8)] & (0x80 >> (c % 8))) != 0;
            const bool drawn = c >= 3 && c <= 7 && r >= 2 && r <= 5;
            EXPECT_EQ(mask.view.Get(c, r), was || drawn) << "column " << c << " row " << r;
        }
}

TEST(imgMaskRasteriser, CornersLeftOfTheBoxRoundDownwardsNotTowardsZero) {
    // Regression: "+0.5 and drop the fraction" put a side 0.6 pixel left of the box on column 0
    // (and one 0.6 pixel below it on row 0).
    Mask mask(8, 8);
    const geBox2 box(gePoint2(0, 0), gePoint2(8, 8));
    // -0.6 + 0.5 = -0.1, which rounds down to column -1, off the mask; dropping the fraction would
    // give column 0. The call still returns true, as a contour wholly outside the box is no
    // refusal.
    EXPECT_TRUE(imgRasteriseContour(mask.view, box, Rectangle(-3, 2, -0.6, 6).get()));
    EXPECT_TRUE(imgRasteriseContour(mask.view, box, Rectangle(2, -3, 6, -0.6).get()));
    mask.ExpectPixels([](int, int) { return false; });
    // Halves go upwards: 0.5 left of column 1's corner is column 1's corner.
    EXPECT_TRUE(imgRasteriseContour(mask.view, box, Rectangle(-3, 2, 0.5, 3).get()));
    // The mask was still empty before the last call, so these pixels come from it alone. Its right
    // side gives 0.5 + 0.5 = 1, hence column 1.
    mask.ExpectPixels([](int c, int r) { return c <= 1 && r >= 2 && r <= 3; });
}

TEST(imgMaskRasteriser, RefusalsLeaveTheMaskUnchanged) {
    const geBox2 box(gePoint2(0, 0), gePoint2(10, 10));
    auto square = Rectangle(2, 2, 8, 8);
    zdContourGroup openOnly;
    openOnly.AddTail(OpenLine(1, 1, 9, 9));
    openOnly.AddTail(OpenLine(1, 9, 9, 1));
    zdContourGroup empty;
    auto open = OpenLine(1, 1, 9, 9);
    zdContourGroup farOut; // a drawable square beside one reaching past 2^52 pixels
    // The drawable square comes first, so a rasteriser that drew contours before checking all the
    // points would leave its pixels behind and fail the comparison below.
    farOut.AddTail(Rectangle(2, 2, 8, 8));
    farOut.AddTail(Rectangle(0, 0, 1e17, 5));
    zdContour none(-1, 0.001);
    zdContour point(-1, 0.001); // closed, but no area nor outline
    point.AppendPoint(5.0, 5.0);
    // The group takes ownership of what it is given, so it needs a point contour of its own; the
    // one above serves the single-contour case.
    auto pointCopy = std::make_unique<zdContour>(-1, 0.001);
    pointCopy->AppendPoint(5.0, 5.0);
    zdContourGroup pointOnly;
    pointOnly.AddTail(std::move(pointCopy));

    struct Case {
        const char* name;
        std::function<bool(imgMaskBits&)> run;
    };
    const Case cases[] = {
        {"only open vectors", [&](imgMaskBits& m) { return imgRasteriseContourGroup(m, box, &openOnly); }},
        {"empty group", [&](imgMaskBits& m) { return imgRasteriseContourGroup(m, box, &empty); }},
        {"a point too far out", [&](imgMaskBits& m) { return imgRasteriseContourGroup(m, box, &farOut); }},
        {"no group", [&](imgMaskBits& m) { return imgRasteriseContourGroup(m, box, nullptr); }},
        {"open contour", [&](imgMaskBits& m) { return imgRasteriseContour(m, box, open.get()); }},
        {"empty contour", [&](imgMaskBits& m) { return imgRasteriseContour(m, box, &none); }},
        {"single-point contour", [&](imgMaskBits& m) { return imgRasteriseContour(m, box, &point); }},
        {"group of one point", [&](imgMaskBits& m) { return imgRasteriseContourGroup(m, box, &pointOnly); }},
        {"no contour", [&](imgMaskBits& m) { return imgRasteriseContour(m, box, nullptr); }},
        {"invalid box", [&](imgMaskBits& m) { return imgRasteriseContour(m, geBox2(), square.get()); }},
        {"box of zero width",
         [&](imgMaskBits& m) {
             // A box without width gives no scale from drawing units to columns; the next case is
             // the same for rows.
             return imgRasteriseContour(m, geBox2(gePoint2(0, 0), gePoint2(0, 10)), square.get());
         }},
        {"box of zero height",
         [&](imgMaskBits& m) {
             return imgRasteriseContour(m, geBox2(gePoint2(0, 0), gePoint2(10, 0)), square.get());
         }},
        {"no bits",
         [&](imgMaskBits& m) {
             // Only the view is copied; it still refers to the mask's bytes, so a write through
             // the altered view would show up in the comparison.
             imgMaskBits none = m;
             none.bits = nullptr;
             return imgRasteriseContour(none, box, square.get());
         }},
        {"odd bytes per row",
         [&](imgMaskBits& m) {
             imgMaskBits odd = m;
             // Ten pixels need two bytes, so a stride of 1 is too short as well as odd.
             odd.bytesPerRow = 1;
             return imgRasteriseContour(odd, box, square.get());
         }},
        {"fewer bytes than rows",
         [&](imgMaskBits& m) {
             imgMaskBits shortBits = m;
             // Ten rows of two bytes need 20 bytes; 19 leaves the last row one short.
             shortBits.byteCount -= 1;
             return imgRasteriseContour(shortBits, box, square.get());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh mask. The fill has both set and clear bits, so wrongly setting or
        // clearing pixels would be noticed.
        Mask mask(10, 10, 0x21);
        const std::vector<uint8_t> before = mask.bytes;
        EXPECT_FALSE(c.run(mask.view));
        EXPECT_EQ(mask.bytes, before);
    }
}

TEST(imgMaskRasteriser, AContourSmallerThanAPixelSetsThePixelUnderIt) {
    Mask mask(10, 10);
    // All corners round to the same pixel: 4.1 and 4.3 to column 4, 6.1 and 6.3 to row 6. The area
    // vanishes, but the outline still marks that pixel.
    ASSERT_TRUE(imgRasteriseContour(mask.view, geBox2(gePoint2(0, 0), gePoint2(10, 10)),
                                    Rectangle(4.1, 6.1, 4.3, 6.3).get()));
    mask.ExpectPixels([](int c, int r) { return c == 4 && r == 6; });
}

} // namespace imgMaskRasteriserTest
