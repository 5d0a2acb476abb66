/*
 * Compares digests, given as upper-case hexadecimal text, with known answers for strings and for
 * height grids. The string tests fix the algorithm itself, and the grid tests then show which
 * bytes of a grid are fed to it. One object may serve for many digests, as each call begins anew.
 */
#include "util/utFloatGrid.h"
#include "util/utMD5.h"

#include <gtest/gtest.h>

#include <cmath>

namespace MD5Test {

TEST(utMD5, DigestStringAnswersTheRfc1321TestSuite) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    // One object is used for the whole table, so state left over from one text would spoil the
    // next digest.
    utMD5 md5;
    for (const Case& c : cases)
        EXPECT_STREQ(md5.DigestString(c.text), c.digest) << '"' << c.text << '"';
    // A null pointer counts as the empty text and gives the digest of the first row.
    EXPECT_STREQ(md5.DigestString(nullptr), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(utMD5, EachDigestStartsAFreshContext) {
    utMD5 md5;
    // The digest of "abc" is thrown away; if its bytes stayed in the context, the next call would
    // digest "abca".
    md5.DigestString("abc");
    EXPECT_STREQ(md5.DigestString("a"), "0CC175B9C0F1B6A831C399E269772661");
}

TEST(utMD5, DigestMeshIsTheDigestOfTheLittleEndianHeightArray) {
    // 1.0f lies in memory as 00 00 80 3F; the digest of four of them was taken independently.
    utFloatGrid grid, row;
    ASSERT_TRUE(grid.Allocate(2, 2));
    ASSERT_TRUE(row.Allocate(4, 1));
    grid.Fill(1.0f);
    row.Fill(1.0f);
    utMD5 a, b;
    EXPECT_STREQ(a.DigestMesh(grid), "CF47ECB9BC3FB05F137C4157807B304D");
    EXPECT_STREQ(b.DigestMesh(row), a.DigestMesh(grid)); // only the heights enter, not the shape
}

TEST(utMD5, ChangingOneHeightInItsLastBitChangesTheDigest) {
    utFloatGrid grid, other;
    ASSERT_TRUE(grid.Allocate(300, 40)); // several feeding chunks
    ASSERT_TRUE(other.Allocate(300, 40));
    // Quarter steps and whole numbers are exact in a float, so both grids hold the same bits.
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 300; ++i)
            grid.At(i, j) = other.At(i, j) = float(i) * 0.25f - float(j);
    utMD5 a, b;
    // Held as a std::string, so the comparisons below look at the text and not at pointers.
    const std::string first = a.DigestMesh(grid);
    EXPECT_EQ(first, b.DigestMesh(other));
    // The very last height, 299 * 0.25 - 39 = 35.75, moves to the next float above it. A digest
    // that dropped the tail of the 48000 bytes would not notice.
    other.At(299, 39) = std::nextafter(other.At(299, 39), 1e9f);
    EXPECT_NE(first, b.DigestMesh(other));
}

TEST(utMD5, GridWithoutHeightsDigestsTheEmptyMessage) {
    // Allocate is not called, so there is no array to read and the result must equal that of an
    // empty string.
    utFloatGrid grid;
    utMD5 md5;
    EXPECT_STREQ(md5.DigestMesh(grid), "D41D8CD98F00B204E9800998ECF8427E");
}

} // namespace MD5Test
