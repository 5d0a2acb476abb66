/*
 * Checks the packed move format against bytes laid down by hand: writers, readers, the walker's
 * choice of records, and the validating, storing and loading of a block. Many cases start from one
 * sample block, used whole, cut short or with four bytes patched. Each damaged copy goes through
 * validation, assignment, a raw walk and loading, and has to leave the block empty. Offsets are
 * sums of record sizes, so reordering the sample means changing them too.
 */
#include "machining/mcMoveBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "mcMachiningTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace mcMoveBlockTest {

namespace {

// A line record field by field.
FixtureBytes& Line(FixtureBytes& b, int32_t kind, float x0, float y0, float z0, float x1, float y1, float z1,
                   int32_t length = 32) {
    // Kind, six floats and length make 4 + 24 + 4 = 32 bytes, so the length field lies at offset
    // 28, which the patched copies below rely on.
    return b.I32(kind).F32(x0).F32(y0).F32(z0).F32(x1).F32(y1).F32(z1).I32(length);
}

// Start at (0,0,10), rapid to (10,0,10), plunge to -3, an arc of two pieces, a kind-5 record,
// retract, end marker.
QByteArray SampleBlock() {
    // Records begin at 0, 32, 64, 96 (arc), 184 and 216 (its pieces), 248 (kind 5), 312 and 344,
    // which gives 376 bytes in all.
    FixtureBytes b;
    Line(b, kMoveStart, 0, 0, 10, 0, 0, 10);
    Line(b, kMoveRapid, 0, 0, 10, 10, 0, 10);
    Line(b, kMovePlunge, 10, 0, 10, 10, 0, -3);
    // The length 88 covers the header alone; the two feed pieces follow as records of their own.
    // Bulge is the tangent of a quarter of the sweep, tan(90 / 4) = 0.4142, and the midpoint is 10
    // * cos 45 = 7.0710678 in both X and Y.
    b.I32(kMoveArc).F32(10).F32(0).F32(-3).F32(0).F32(10).F32(-3).I32(88);
    b.F64(10).F64(0.4142135623730951).F32(0).F32(0).F32(-3).F32(7.0710678f).F32(7.0710678f).F32(-3);
    b.F64(90).I32(2).I32(0);
    Line(b, kMoveFeed, 10, 0, -3, 7.0710678f, 7.0710678f, -3);
    Line(b, kMoveFeed, 7.0710678f, 7.0710678f, -3, 0, 10, -3);
    // The kind and 60 bytes of filler make 64. The filler covers the place of the length field, so
    // the size has to follow from the kind.
    b.I32(kMoveSkipped);
    for (int i = 0; i < 15; ++i)
        b.I32(0x7F7F7F7F); // never read, so it may look like anything
    Line(b, kMoveRetract, 0, 10, -3, 0, 10, 10);
    Line(b, kMoveEnd, 0, 10, 10, 0, 10, 10);
    return b.Bytes();
}

std::vector<uint8_t> ToVector(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()),
            reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size()};
}

std::vector<int32_t> VisitedKinds(const QByteArray& bytes, mcMoveWalkOptions options = {}) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::vector<int32_t> kinds;
    for (mcMoveWalker walk(data, size_t(bytes.size()), options); !walk.AtEnd(); walk.Next())
        kinds.push_back(ReadRecordKind(walk.Current()));
    return kinds;
}

// Works on its own copy, so one good sample serves for many damaged ones. Four bytes replace four,
// which leaves all later offsets unchanged.
QByteArray Patched(QByteArray bytes, qsizetype offset, int32_t value) {
    bytes.replace(offset, 4, QByteArray(reinterpret_cast<const char*>(&value), 4));
    return bytes;
}

} // namespace

TEST(mcMoveRecord, WritersLayTheRecordsOutByteForByte) {
    const gePoint3 a(0, 0, 10), b(10, 0, 10);
    std::vector<uint8_t> buffer(32 + 32 + 88);
    size_t offset = 0;
    offset += size_t(WritePointRecord(kMoveStart, a, buffer.data(), offset));
    offset += size_t(WriteLineRecord(kMoveRapid, a, b, buffer.data(), offset));
    offset += size_t(WriteArcRecord(kMoveArc, gePoint3(10, 0, -3), gePoint3(0, 10, -3), buffer.data(), offset,
                                    10, 0.4142135623730951, gePoint3(0, 0, -3),
                                    gePoint3(7.0710678, 7.0710678, -3), 90, 2));
    ASSERT_EQ(offset, buffer.size());

    FixtureBytes expected;
    Line(expected, kMoveStart, 0, 0, 10, 0, 0, 10);
    Line(expected, kMoveRapid, 0, 0, 10, 10, 0, 10);
    expected.I32(kMoveArc).F32(10).F32(0).F32(-3).F32(0).F32(10).F32(-3).I32(88);
    expected.F64(10).F64(0.4142135623730951).F32(0).F32(0).F32(-3).F32(7.0710678f).F32(7.0710678f).F32(-3);
    expected.F64(90).I32(2).I32(0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size())),
              expected.Bytes());
    // The start marker of a block at (0, 0, 10), as it lies in a file.
    EXPECT_EQ(expected.Bytes().left(32).toHex(),
              QByteArray("09000000000000000000000000002041000000000000000000002041"
                         "20000000"));
}

// A null buffer turns a writer into a measurement. Neither the offset nor the piece count of 7
// changes the result, since the pieces are separate records.
TEST(mcMoveRecord, SizingRunWritesNothingAndReturnsTheSameSizes) {
    const gePoint3 p(1, 2, 3);
    EXPECT_EQ(WritePointRecord(kMoveEnd, p, nullptr, 0), 32);
    EXPECT_EQ(WriteLineRecord(kMoveFeed, p, p, nullptr, 1000), 32);
    EXPECT_EQ(WriteArcRecord(kMoveArc, p, p, nullptr, 5, 1, 1, p, p, 180, 7), 88);
}

TEST(mcMoveRecord, ReadersReturnTheStoredFields) {
    const QByteArray bytes = SampleBlock();
    const auto* arc = reinterpret_cast<const uint8_t*>(bytes.data()) + 96;
    EXPECT_EQ(ReadRecordKind(arc), kMoveArc);
    EXPECT_EQ(ReadArcPieceCount(arc), 2);
    EXPECT_DOUBLE_EQ(ReadArcRadius(arc), 10);
    EXPECT_GT(ReadArcBulge(arc), 0);
    EXPECT_DOUBLE_EQ(ReadArcSweepDegrees(arc), 90);
    EXPECT_EQ(ReadArcCentre(arc).z, -3);
    EXPECT_FLOAT_EQ(float(ReadArcMidPoint(arc).x), 7.0710678f);
    EXPECT_EQ(ReadRecordEnd(arc).y, 10);
    EXPECT_EQ(ReadRecordStartA(arc), 0.0f);
}

TEST(mcMoveBlock, SampleBlockIsSound) {
    const QByteArray bytes = SampleBlock();
    EXPECT_EQ(bytes.size(), 32 * 3 + 88 + 64 + 64 + 32 * 2);
    EXPECT_EQ(mcMoveBlock::Validate(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())),
              QString());
    EXPECT_EQ(mcMoveBlock::Validate(nullptr, 0), QString());
}

TEST(mcMoveWalker, VisitsLinesAndArcPiecesAndStopsBeforeTheEnd) {
    const QByteArray bytes = SampleBlock();
    // By default the two feed pieces stand in for the arc header; with whole arcs the header
    // stands in for them. None of these options brings out the end marker.
    EXPECT_EQ(VisitedKinds(bytes), (std::vector<int32_t>{kMoveStart, kMoveRapid, kMovePlunge, kMoveFeed,
                                                         kMoveFeed, kMoveRetract}));
    EXPECT_EQ(VisitedKinds(bytes, {.arcsWhole = true}),
              (std::vector<int32_t>{kMoveStart, kMoveRapid, kMovePlunge, kMoveArc, kMoveRetract}));
    EXPECT_EQ(
        VisitedKinds(bytes, {.arcsWhole = true, .showSkipped = true}),
        (std::vector<int32_t>{kMoveStart, kMoveRapid, kMovePlunge, kMoveArc, kMoveSkipped, kMoveRetract}));
}

// One step from the start marker has to pass an arc with no pieces and two skipped records, 88 +
// 64 + 64 bytes, before it reaches the feed.
TEST(mcMoveWalker, StepsOverRunsOfSkippedRecordsAndEmptyArcs) {
    FixtureBytes b;
    Line(b, kMoveStart, 0, 0, 0, 0, 0, 0);
    b.I32(kMoveArc).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).I32(88);
    b.F64(1).F64(1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F64(180).I32(0).I32(0);
    for (int k = 0; k < 2; ++k) {
        b.I32(kMoveSkipped);
        for (int i = 0; i < 15; ++i)
            b.I32(1); // a length of 1 here would stall a walk that read it
    }
    Line(b, kMoveFeed, 0, 0, 0, 1, 0, 0);
    Line(b, kMoveEnd, 1, 0, 0, 1, 0, 0);
    const auto* data = reinterpret_cast<const uint8_t*>(b.Bytes().data());
    EXPECT_EQ(mcMoveBlock::Validate(data, size_t(b.Bytes().size())), QString());
    EXPECT_EQ(VisitedKinds(b.Bytes()), (std::vector<int32_t>{kMoveStart, kMoveFeed}));
}

TEST(mcMoveWalker, StartAndEndOnlyVisitsTheStart) {
    FixtureBytes b;
    Line(b, kMoveStart, 0, 0, 5, 0, 0, 5);
    Line(b, kMoveEnd, 0, 0, 5, 0, 0, 5);
    EXPECT_EQ(VisitedKinds(b.Bytes()), std::vector<int32_t>{kMoveStart});
    EXPECT_TRUE(VisitedKinds(QByteArray()).empty());
}

// Damaged blocks: each is refused with a reason on loading, and a walk over the raw bytes stays
// inside them and ends.
struct Corruption {
    const char* name;
    QByteArray bytes;
    const char* reason;
};

std::vector<Corruption> Corruptions() {
    const QByteArray good = SampleBlock();
    // These are 96, 184, 248 and 344. The piece count used below lies at arc + 80, after the 32
    // common bytes, two doubles, six floats and the sweep.
    const qsizetype arc = 96, firstPiece = 96 + 88, skipped = 96 + 88 + 64, end = good.size() - 32;
    // Each entry damages one place, so the expected reason points at one check. Dropping the last
    // 32 bytes cuts between records and reads as a missing end marker, while dropping one byte
    // leaves a partial record. The count 0x7FFFFFFF times 32 bytes does not fit in 32 bits, which
    // the size check has to survive.
    return {
        {"zero length", Patched(good, 32 + 28, 0), "wrong record length"},
        {"length too long", Patched(good, 32 + 28, 1 << 30), "wrong record length"},
        {"arc length wrong", Patched(good, arc + 28, 32), "wrong arc record length"},
        {"negative piece count", Patched(good, arc + 80, -1), "bad arc piece count"},
        {"piece count past the end", Patched(good, arc + 80, 1000000), "bad arc piece count"},
        {"piece count overflows", Patched(good, arc + 80, 0x7FFFFFFF), "bad arc piece count"},
        {"piece not a feed", Patched(good, firstPiece, kMoveRapid), "bad arc piece"},
        {"unknown kind", Patched(good, skipped, 6), "unknown record kind 6"},
        {"no start marker", Patched(good, 0, kMoveRapid), "does not begin with a start marker"},
        {"end marker missing", good.left(end), "no end marker"},
        {"end marker turned into a feed", Patched(good, end, kMoveFeed), "no end marker"},
        {"bytes after the end marker", good + QByteArray(32, '\0'), "data after the end marker"},
        {"truncated end marker", good.left(good.size() - 1), "truncated record"},
        {"rotary record too short", Patched(good, 32, kMoveRotaryRapid), "wrong record length"},
        {"too short for a record", good.left(20), "truncated record"},
    };
}

TEST(mcMoveBlock, DamagedBlocksAreRefusedAndWalksStayInside) {
    for (const Corruption& c : Corruptions()) {
        SCOPED_TRACE(c.name);
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        const QString problem = mcMoveBlock::Validate(data, size_t(c.bytes.size()));
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.reason))) << problem.toStdString();

        mcMoveBlock block;
        QString error;
        // Assign has to give the validator's own reason and keep nothing of the refused bytes.
        EXPECT_FALSE(block.Assign(ToVector(c.bytes), &error));
        EXPECT_EQ(error, problem);
        EXPECT_TRUE(block.IsEmpty());

        // Each visited record lies whole inside the bytes; the walk ends.
        int visits = 0;
        for (mcMoveWalker walk(data, size_t(c.bytes.size()), {.arcsWhole = true, .showSkipped = true});
             !walk.AtEnd(); walk.Next()) {
            EXPECT_LE(walk.Offset() + 32, size_t(c.bytes.size()));
            // The longest case has 376 + 32 = 408 bytes, room for 12 records at most, so 100
            // visits mean a walk that no longer advances. The assertion then leaves the test
            // instead of looping forever.
            ASSERT_LT(++visits, 100);
        }
    }
}

TEST(mcMoveBlock, EveryCutOfTheBlockIsRefused) {
    const QByteArray good = SampleBlock();
    // Starts at 1 because zero bytes are a valid, empty block. The cut at 344 falls between
    // records, so there only the missing end marker gives it away.
    for (qsizetype n = 1; n < good.size(); ++n)
        EXPECT_FALSE(
            mcMoveBlock::Validate(reinterpret_cast<const uint8_t*>(good.data()), size_t(n)).isEmpty())
            << n;
}

TEST(mcMoveBlock, StoresTheCountAndTheRecordsByteForByte) {
    mcMoveBlock block;
    ASSERT_TRUE(block.Assign(ToVector(SampleBlock())));
    const QByteArray expected =
        FixtureBytes().I32(int32_t(SampleBlock().size())).Append(SampleBlock()).Bytes();
    EXPECT_EQ(Stored([&](Archive& ar) { block.Store(ar); }), expected);

    mcMoveBlock loaded;
    Archive ar(expected, Archive::Mode::Load);
    loaded.Load(ar, "mcToolpath::Serialize");
    EXPECT_EQ(loaded, block);
    EXPECT_EQ(ar.BytesLeft(), 0u);
    ExpectEveryTruncationFails(expected, [](Archive& a) { mcMoveBlock().Load(a, "mcToolpath::Serialize"); });
}

TEST(mcMoveBlock, EmptyBlockStoresAZeroCount) {
    const mcMoveBlock empty;
    EXPECT_EQ(Stored([&](Archive& ar) { empty.Store(ar); }), FixtureBytes().I32(0).Bytes());
    // A negative count loads like zero. The block is filled beforehand to show that Load drops the
    // old moves.
    for (int32_t count : {0, -5}) {
        mcMoveBlock block;
        ASSERT_TRUE(block.Assign(ToVector(SampleBlock())));
        Archive ar(FixtureBytes().I32(count).Bytes(), Archive::Mode::Load);
        block.Load(ar, "mcToolpath::Serialize");
        EXPECT_TRUE(block.IsEmpty());
        EXPECT_EQ(block.Data(), nullptr);
    }
}

TEST(mcMoveBlock, LoadingADamagedBlockNamesTheOwner) {
    for (const Corruption& c : Corruptions()) {
        SCOPED_TRACE(c.name);
        // The count matches the bytes that follow, so the refusal has to come from the contents
        // and not from a short archive.
        const QByteArray stored = FixtureBytes().I32(int32_t(c.bytes.size())).Append(c.bytes).Bytes();
        Archive ar(stored, Archive::Mode::Load);
        mcMoveBlock block;
        try {
            block.Load(ar, "mcToolpath::Serialize");
            ADD_FAILURE() << "loaded";
        } catch (const ArchiveError& e) {
            // Searching back from position 0 can match only at the start, so this tests a prefix.
            EXPECT_EQ(std::string(e.what()).rfind("mcToolpath::Serialize - ", 0), 0u) << e.what();
        }
        EXPECT_TRUE(block.IsEmpty());
    }
}

} // namespace mcMoveBlockTest
