// Sheet layout, lookup of the sheet under a point, and the stored records.
#include "CadTestSupport.h"

#include "cad/gxCadSheetManager.h"

namespace gxCadSheetTest {

using namespace cadtest;

namespace {
// Mapping the origin through a sheet's transform leaves only its translation, so the tests compare
// slot positions without reading matrix entries.
gePoint2 Offset(const gxCadSheet& sheet) {
    return sheet.GetTransform() * gePoint2(0, 0);
}
} // namespace

TEST(gxCadSheetManager, LaysSheetsOutBesideAndAboveTheMaterial) {
    gxCadSheetManager sheets;
    EXPECT_EQ(sheets.GetCount(), 1);
    // The last argument is the gap factor. Zero selects a default that works out at 5% of the
    // width, here 0.05 * 100 = 5.
    sheets.Layout({0, 0}, 100, 50, 0);
    ASSERT_TRUE(sheets.SetSheetCount(5));
    // Columns are 100 + 5 = 105 apart and rows 50 + 5 = 55 apart. The slot at the origin belongs
    // to the material, so sheet 0 starts beside it and sheet 1 opens the next row.
    const gePoint2 expected[5] = {{105, 0}, {0, 55}, {105, 55}, {0, 110}, {105, 110}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheets.GetSheet(i)->GetIndex(), i);
        EXPECT_EQ(sheets.GetSheet(i)->GetGap(), 5.0);
        EXPECT_EQ(Offset(*sheets.GetSheet(i)), expected[i]);
    }
    // The label stands centred under the slot.
    EXPECT_EQ(sheets.GetSheet(1)->GetLabelAnchor(), gePoint2(50, 52.5));
    EXPECT_EQ(sheets.GetSheet(5), nullptr);
    EXPECT_EQ(sheets.GetSheet(-1), nullptr);

    // Shrinking the count must not shift the sheets that stay: sheet 1 keeps its place above the
    // material.
    ASSERT_TRUE(sheets.SetSheetCount(2));
    EXPECT_EQ(Offset(*sheets.GetSheet(1)), gePoint2(0, 55));

    // A gap factor of its own; a zero width falls back to a 1 x 1 sheet.
    gxCadSheet sheet(1);
    sheet.Layout({0, 0}, 100, 50, 0.1, 3);
    EXPECT_EQ(sheet.GetGap(), 10.0);
    // The fallback replaces both sides, although the height of 50 was usable: the gap becomes 0.05
    // * 1 and the row step 1 + 0.05.
    sheet.Layout({0, 0}, 0, 50, 0, 2);
    EXPECT_EQ(sheet.GetGap(), 0.05);
    EXPECT_EQ(Offset(sheet), gePoint2(0, 1.05));

    // A count of zero is refused and the two existing sheets stay.
    EXPECT_FALSE(sheets.SetSheetCount(0));
    EXPECT_EQ(sheets.GetCount(), 2);
}

TEST(gxCadSheet, ASheetNumberedBeyondItsLayoutStillGetsAColumn) {
    // Sheet 3 of a one-sheet layout (an odd file): no division by a zero column count.
    gxCadSheet sheet(3);
    sheet.Layout({0, 0}, 10, 10, 0, 1);
    EXPECT_EQ(Offset(sheet), gePoint2(0, 3 * 10.5));
}

TEST(gxCadSheetManager, SheetAtPointAndBounds) {
    gxCadSheetManager sheets;
    sheets.Layout({0, 0}, 100, 50, 0);
    sheets.SetSheetCount(3);
    // The flag decides whether sheet 0 takes part. It covers x 105 to 205 and y 0 to 50, so the
    // same point finds it with true and nothing with false.
    EXPECT_EQ(sheets.SheetAtPoint({150, 25}, true), 0);
    EXPECT_EQ(sheets.SheetAtPoint({150, 25}, false), -1);
    EXPECT_EQ(sheets.SheetAtPoint({150, 80}, false), 2);
    EXPECT_EQ(sheets.SheetAtPoint({50, 80}, false), 1);
    EXPECT_EQ(sheets.SheetAtPoint({105, 25}, true), -1); // on the edge is not inside
    // A default-constructed point is invalid and lies on no sheet.
    EXPECT_EQ(sheets.SheetAtPoint(gePoint2(), true), -1);
    geBox2 box;
    sheets.GetSheetsBounds(box);
    EXPECT_EQ(box.min, gePoint2(0, 0));
    // The far corner is that of sheet 2: 105 + 100 and 55 + 50.
    EXPECT_EQ(box.max, gePoint2(205, 105));
}

TEST(gxCadSheetArchive, SheetRecordsOfBothVersions) {
    gxCadSheet sheet(2);
    sheet.Layout({0, 0}, 10, 10, 0, 3);
    const QByteArray bytes = Store(sheet);
    // Version, index, nine doubles of the matrix, two of the label anchor and one for the gap.
    EXPECT_EQ(bytes.size(), 4 + 4 + 72 + 16 + 8);
    EXPECT_EQ(bytes.left(8).toHex(' '), Hex("02000000 02000000").toHex(' '));
    gxCadSheet read;
    Load(read, bytes);
    EXPECT_EQ(read.GetIndex(), 2);
    EXPECT_EQ(read.GetTransform(), sheet.GetTransform());
    EXPECT_EQ(read.GetLabelAnchor(), sheet.GetLabelAnchor());
    EXPECT_EQ(read.GetGap(), 0.5);

    // The gap is the last field, so cutting 8 bytes and setting the low byte of the version to 1
    // gives a valid older record, which loads with a gap of 0.
    QByteArray version1 = bytes.left(bytes.size() - 8);
    version1[0] = 1;
    gxCadSheet old;
    Load(old, version1);
    EXPECT_EQ(old.GetGap(), 0.0);
    EXPECT_EQ(old.GetTransform(), sheet.GetTransform());

    QByteArray newer = bytes;
    newer[0] = 3;
    EXPECT_EQ(LoadError<gxCadSheet>(newer), "gxCadSheet::Serialize - wrong version");
}

} // namespace gxCadSheetTest
