#include "model/cmMeshModel.h"
#include "CutterTestTools.h"
#include "geometry/geBox2.h"
#include "machining/mcBandedToolCutter.h"
#include "machining/mcToolCutter.h"
#include "model/cmLzmaMeshBlockCodec.h"
#include "model/cmMeshBlockCodec.h"
#include "platform/Archive.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/OversizedGridRecord.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include <zlib.h>

namespace cmMeshModelTest {

constexpr float kNo = utFloatGrid::kNoHeight;

cmMeshModel Grid2x2(float a, float b, float c, float d) {
    cmMeshModel g(2, 2, 4.0, 6.0);
    g.SetOrigin(10.0f, 20.0f, 0.0f);
    g.SetHeight(0, 0, a);
    g.SetHeight(1, 0, b);
    g.SetHeight(0, 1, c);
    g.SetHeight(1, 1, d);
    return g;
}

TEST(cmMeshModel, NoHeightIsTheStoredMarker) {
    EXPECT_EQ(std::bit_cast<uint32_t>(kNo), 0x4B18967Fu);
    cmMeshModel g(3, 2, 0.0, 0.0);
    EXPECT_TRUE(g.IsEmpty());
    EXPECT_EQ(g.At(2, 1), kNo);
    EXPECT_FLOAT_EQ(g.GetCellX(), 1.0f); // a width not above 0 becomes nx
}

struct CombineCase {
    const char* name;
    cmCombineMode mode;
    float a, b, expected;
};

TEST(cmMeshModel, CombineModesOverDefinedAndUndefinedCells) {
    const CombineCase cases[] = {
        {"add both", cmCombineMode::Add, 2, 3, 5},
        {"add into none", cmCombineMode::Add, kNo, 3, 3},
        {"add none", cmCombineMode::Add, 2, kNo, 2},
        {"subtract both", cmCombineMode::Subtract, 2, 3, -1},
        {"subtract into none", cmCombineMode::Subtract, kNo, 3, -3},
        {"merge higher", cmCombineMode::Merge, 2, 3, 3},
        {"merge lower", cmCombineMode::Merge, 4, 3, 4},
        {"merge into none", cmCombineMode::Merge, kNo, 3, 3},
        {"low lower", cmCombineMode::Low, 4, 3, 3},
        {"low higher", cmCombineMode::Low, 2, 3, 2},
        {"multiply both", cmCombineMode::Multiply, 2, 3, 6},
        {"multiply into none", cmCombineMode::Multiply, kNo, 3, kNo},
        {"multiply none", cmCombineMode::Multiply, 2, kNo, 2},
        {"replace", cmCombineMode::Replace, 2, 3, 3},
        {"replace with none", cmCombineMode::Replace, 2, kNo, kNo},
    };
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(c.name);
        cmMeshModel mine(1, 1, 1, 1), theirs(1, 1, 1, 1);
        mine.SetHeight(0, 0, c.a);
        theirs.SetHeight(0, 0, c.b);
        ASSERT_TRUE(mine.Combine(theirs, c.mode));
        EXPECT_EQ(mine.At(0, 0), c.expected);
    }
}

TEST(cmMeshModel, CombineWorksInAbsoluteHeights) {
    cmMeshModel mine(1, 1, 1, 1), theirs(1, 1, 1, 1);
    mine.SetOrigin(0, 0, 1.0f);
    theirs.SetOrigin(0, 0, 10.0f);
    mine.SetHeight(0, 0, 2.0f);   // absolute 3
    theirs.SetHeight(0, 0, 1.0f); // absolute 11
    ASSERT_TRUE(mine.Combine(theirs, cmCombineMode::Add));
    EXPECT_FLOAT_EQ(mine.At(0, 0), 13.0f); // 14 absolute
}

TEST(cmMeshModel, CombineWithAnotherSizeIsRefused) {
    cmMeshModel mine = Grid2x2(1, 2, 3, 4);
    cmMeshModel other(3, 2, 1, 1);
    other.FillHeights(7.0f);
    EXPECT_FALSE(mine.Combine(other, cmCombineMode::Replace));
    EXPECT_EQ(mine.At(1, 1), 4.0f);
}

TEST(cmMeshModel, ExtractRegionNeedsTwoColumnsCropTakesOne) {
    cmMeshModel g(4, 3, 8.0, 6.0); // cells 2 x 2
    g.SetOrigin(100.0f, 50.0f, 1.0f);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            g.SetHeight(i, j, float(10 * j + i));
    EXPECT_EQ(g.ExtractRegion(2, 0, 2, 2), nullptr);
    auto region = g.ExtractRegion(1, 1, 3, 2);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->GetNX(), 3);
    EXPECT_EQ(region->GetNY(), 2);
    EXPECT_FLOAT_EQ(region->GetOriginX(), 102.0f);
    EXPECT_FLOAT_EQ(region->GetOriginY(), 52.0f);
    EXPECT_EQ(region->At(0, 0), 11.0f);
    EXPECT_EQ(region->At(2, 1), 23.0f);

    EXPECT_FALSE(g.Crop(2, 0, 4, 2)); // beyond the last column
    ASSERT_TRUE(g.Crop(2, 0, 2, 2));
    EXPECT_EQ(g.GetNX(), 1);
    EXPECT_EQ(g.GetNY(), 3);
    EXPECT_FLOAT_EQ(g.GetOriginX(), 104.0f);
    EXPECT_FLOAT_EQ(g.GetOriginZ(), 1.0f);
    EXPECT_EQ(g.At(0, 2), 22.0f);
}

TEST(cmMeshModel, DataExtentAroundOneCell) {
    cmMeshModel g(40, 40, 40, 40);
    g.FillHeights(0.0f);
    int left, bottom, right, top, columns, rows;
    EXPECT_FALSE(g.FindDataExtent(0.0f, left, bottom, right, top, columns, rows, 2));
    EXPECT_EQ(std::vector<int>({left, bottom, right, top, columns, rows}),
              std::vector<int>({0, 0, 39, 39, 40, 40}));
    g.SetHeight(10, 20, 1.0f);
    EXPECT_TRUE(g.FindDataExtent(0.0f, left, bottom, right, top, columns, rows, 2));
    EXPECT_EQ(std::vector<int>({left, bottom, right, top, columns, rows}),
              std::vector<int>({8, 18, 12, 22, 5, 5}));
}

TEST(cmMeshModel, LevelEditsAndUnits) {
    cmMeshModel g = Grid2x2(1, kNo, 3, 4);
    g.SetOrigin(0, 0, 1.0f);
    g.RaiseToLevel(3.5f, true, true); // absolute 3.5 is 2.5 stored
    EXPECT_EQ(g.At(0, 0), 2.5f);
    EXPECT_EQ(g.At(1, 0), kNo);
    EXPECT_EQ(g.At(0, 1), 3.0f);
    EXPECT_TRUE(g.ReplaceBelow(3.0f, -1.0f));
    EXPECT_EQ(g.At(0, 0), -1.0f);
    EXPECT_FALSE(g.ReplaceBelow(-5.0f, 0.0f));
    g.ConvertUnits(true);
    EXPECT_FLOAT_EQ(g.GetCellX(), 2.0f * 25.4f);
    EXPECT_FLOAT_EQ(g.GetOriginZ(), 25.4f);
    EXPECT_FLOAT_EQ(g.At(1, 1), 4.0f * 25.4f);
    EXPECT_EQ(g.At(1, 0), kNo);
    EXPECT_EQ(g.GetMemorySize(), 16 + int64_t(sizeof(cmMeshModel)));
}

TEST(cmMeshModel, HeightAtCornersEdgesAndUndefinedNeighbours) {
    cmMeshModel g = Grid2x2(1, 2, 3, 4); // cells 2 x 3 from (10, 20)
    EXPECT_FLOAT_EQ(g.GetHeightAt(10.0, 20.0), 1.0f);
    EXPECT_FLOAT_EQ(g.GetHeightAt(12.0, 23.0), 4.0f);
    EXPECT_FLOAT_EQ(g.GetHeightAt(13.0, 20.0), 2.0f); // last column repeats itself
    EXPECT_EQ(g.GetHeightAt(14.0, 20.0), kNo);        // origin x + width
    EXPECT_EQ(g.GetHeightAt(9.99, 20.0), kNo);

    cmMeshModel edge = Grid2x2(2, kNo, 2, kNo);
    edge.SetExtent(2.0f, 2.0f);                                      // unit cells
    EXPECT_NEAR(edge.GetHeightAt(10.04, 20.5), 2.0f * 0.96f, 1e-4f); // fraction resolved to 1/65536
    EXPECT_EQ(edge.GetHeightAt(10.06, 20.5), kNo);
}

TEST(cmMeshModel, HeightRangeRaisesLowestToZeroCheckValidDoesNot) {
    cmMeshModel g = Grid2x2(3, 4, 5, 3.5f);
    float lo = 0, hi = 0;
    ASSERT_TRUE(g.GetHeightRange(lo, hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 5.0f);
    g.SetHeight(0, 0, std::nanf(""));
    EXPECT_FALSE(g.CheckValid());
    EXPECT_EQ(g.At(0, 0), kNo);
    ASSERT_TRUE(g.CheckValid());
    ASSERT_TRUE(g.GetHeightRange(lo, hi));
    EXPECT_EQ(lo, 3.5f);
}

// 4 x 3 cells, height column - 2 + 10 row, cell (3, 2) undefined: rows -2..1, 8..11, 18..20.
cmMeshModel RampGrid() {
    cmMeshModel g(4, 3, 4.0, 3.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            g.SetHeight(c, r, float(c - 2 + 10 * r));
    g.SetHeight(3, 2, kNo);
    return g;
}

TEST(cmMeshModel, HeightRangeInARectScansItsCellsInclusively) {
    struct Case {
        cmCellRect cells; // left, top, right, bottom
        bool found;
        float low, high;
    };
    constexpr float kUntouched = 77.0f;
    const Case cases[] = {
        {{0, 0, 3, 0}, true, -2.0f, 1.0f},             // row 0
        {{1, 1, 1, 1}, true, 0.0f, 9.0f},              // one cell; the lowest end above 0 becomes 0
        {{1, 1, 2, 1}, true, 0.0f, 10.0f},             // the right column is inside
        {{0, 1, 0, 0}, true, -2.0f, 8.0f},             // the top row is inside
        {{0, 2, 3, 0}, true, -2.0f, 20.0f},            // the whole grid but the undefined cell
        {{3, 2, 3, 2}, false, kUntouched, kUntouched}, // nothing defined
        {{-1, 0, 0, 0}, false, kUntouched, kUntouched},
        {{0, 0, 4, 0}, false, kUntouched, kUntouched},
        {{0, 0, 0, -1}, false, kUntouched, kUntouched},
        {{0, 3, 0, 0}, false, kUntouched, kUntouched},
        {{2, 0, 1, 0}, false, kUntouched, kUntouched}, // right left of left
        {{0, 0, 0, 1}, false, kUntouched, kUntouched}, // top below bottom
    };
    cmMeshModel g = RampGrid();
    for (const Case& c : cases) {
        const cmCellRect& r = c.cells;
        SCOPED_TRACE(testing::Message() << r.left << " " << r.top << " " << r.right << " " << r.bottom);
        float lo = kUntouched, hi = kUntouched;
        ASSERT_EQ(g.GetHeightRangeInRect(lo, hi, r), c.found);
        EXPECT_EQ(lo, c.low);
        EXPECT_EQ(hi, c.high);
        lo = hi = kUntouched;
        ASSERT_EQ(g.ComputeHeightRangeInRect(lo, hi, r), c.found);
        EXPECT_EQ(lo, c.low);
        EXPECT_EQ(hi, c.high);
    }
    float lo = 0.0f, hi = 0.0f;
    EXPECT_FALSE(g.GetCachedHeightRange(lo, hi)) << "a rectangle's range is not cached";
    EXPECT_FALSE(cmMeshModel().GetHeightRangeInRect(lo, hi, {0, 0, 0, 0})) << "no heights";
}

// ---- block and archive record -----------------------------------------------------------------

// Stores the block as it is, behind 5 marker property bytes; `shortBy` drops bytes from the
// unpacked length to play a decoder that stops early.
class PlainCodec : public cmMeshBlockCodec {
public:
    size_t shortBy = 0;
    int Compress(const uint8_t* source, size_t sourceLength, uint8_t* dest, size_t* destLength,
                 uint8_t* properties) const override {
        if (sourceLength > *destLength)
            return 7;
        std::memcpy(dest, source, sourceLength);
        *destLength = sourceLength;
        std::memset(properties, 0x5D, kPropertiesSize);
        return 0;
    }
    std::unique_ptr<BlockUnpacker> StartUncompress(const uint8_t* source, size_t sourceLength,
                                                   const uint8_t*) const override {
        return std::make_unique<Copier>(source, sourceLength - std::min(shortBy, sourceLength));
    }

private:
    // Hands the packed bytes on as they are, as far as the buffer goes.
    class Copier : public BlockUnpacker {
    public:
        Copier(const uint8_t* source, size_t length) : m_source(source), m_length(length) {}
        int Continue(uint8_t* out, size_t capacity, size_t& produced) override {
            const size_t n = std::min(capacity, m_length) - std::min(produced, m_length);
            std::memcpy(out + produced, m_source + produced, n);
            produced += n;
            return 0;
        }

    private:
        const uint8_t* m_source;
        size_t m_length;
    };
};

QByteArray Record(const cmMeshModel& g, const cmMeshBlockCodec* codec) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    g.WriteToArchive(ar, codec);
    return bytes;
}

std::string ReadError(const QByteArray& bytes, const cmMeshBlockCodec* codec) {
    cmMeshModel g;
    try {
        Archive ar(bytes, Archive::Mode::Load);
        g.ReadFromArchive(ar, codec);
    } catch (const std::exception& e) {
        EXPECT_FALSE(g.IsAllocated());
        return e.what();
    }
    return {};
}

void ExpectSameGrid(const cmMeshModel& a, const cmMeshModel& b) {
    ASSERT_EQ(a.GetNX(), b.GetNX());
    ASSERT_EQ(a.GetNY(), b.GetNY());
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetCellX(), b.GetCellX());
    EXPECT_EQ(a.GetCellY(), b.GetCellY());
    EXPECT_EQ(a.GetOriginX(), b.GetOriginX());
    EXPECT_EQ(a.GetOriginY(), b.GetOriginY());
    EXPECT_EQ(a.GetOriginZ(), b.GetOriginZ());
    EXPECT_EQ(0, std::memcmp(a.Heights(), b.Heights(), size_t(4 * a.GetCellCount())));
}

TEST(cmMeshModel, ArchiveRoundTripRawAndPacked) {
    cmMeshModel g = Grid2x2(1.5f, kNo, -2.0f, 4.25f);
    g.SetOrigin(10.0f, 20.0f, -3.0f);
    EXPECT_EQ(g.GetBlockSize(), 80);
    PlainCodec codec;
    cmLzmaMeshBlockCodec lzma;
    for (const cmMeshBlockCodec* c :
         {static_cast<const cmMeshBlockCodec*>(nullptr), static_cast<const cmMeshBlockCodec*>(&codec),
          static_cast<const cmMeshBlockCodec*>(&lzma)}) {
        const QByteArray bytes = Record(g, c);
        uint32_t announced = 0;
        std::memcpy(&announced, bytes.constData() + (c ? 4 : 0), 4);
        EXPECT_EQ(announced, 80u);
        cmMeshModel back;
        Archive ar(bytes, Archive::Mode::Load);
        back.ReadFromArchive(ar, c);
        ExpectSameGrid(g, back);
    }
}

TEST(cmMeshModel, LzmaRecordOfALargeGridIsSmallerAndComesBackExactly) {
    cmMeshModel g(200, 100, 20.0, 10.0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            g.SetHeight(x, y, float((x * 7 + y * 3) % 50) * 0.01f);
    cmLzmaMeshBlockCodec lzma;
    const QByteArray packed = Record(g, &lzma);
    EXPECT_LT(packed.size(), Record(g, nullptr).size() / 4);
    cmMeshModel back;
    Archive ar(packed, Archive::Mode::Load);
    back.ReadFromArchive(ar, &lzma);
    ExpectSameGrid(g, back);
}

TEST(cmMeshModel, EveryTruncationOfARecordFailsCleanly) {
    PlainCodec codec;
    cmLzmaMeshBlockCodec lzma;
    for (const cmMeshBlockCodec* c :
         {static_cast<const cmMeshBlockCodec*>(nullptr), static_cast<const cmMeshBlockCodec*>(&codec),
          static_cast<const cmMeshBlockCodec*>(&lzma)}) {
        const QByteArray bytes = Record(Grid2x2(1, 2, 3, 4), c);
        for (int length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(length);
            EXPECT_FALSE(ReadError(bytes.left(length), c).empty());
        }
    }
}

// A raw record of a block whose header words are patched.
QByteArray PatchedRaw(int offset, uint32_t value, int blockLength = 80) {
    QByteArray block = Grid2x2(1, 2, 3, 4).GetBlockData();
    std::memcpy(block.data() + offset, &value, 4);
    block.resize(blockLength);
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    ar << uint32_t(block.size());
    ar.Write(block.constData(), size_t(block.size()));
    return bytes;
}

TEST(cmMeshModel, CorruptBlocksFailWithTheirMessage) {
    const std::string noMemory = "cmMeshModel::ReadFromArchive - insufficient memory";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"version 3", PatchedRaw(0, 3)},
        {"second word not 1", PatchedRaw(4, 2)},
        {"negative nx", PatchedRaw(8, uint32_t(-2))},
        {"zero ny", PatchedRaw(12, 0)},
        // 4 * 65536 * 65536 wraps to 0 in 32 bits.
        {"size wrapping 32 bits",
         [] {
             QByteArray b = PatchedRaw(8, 65536);
             uint32_t ny = 65536;
             std::memcpy(b.data() + 4 + 12, &ny, 4);
             return b;
         }()},
        // Under the cell cap, but 4 * nx * ny passes 2^31: refused before anything is allocated.
        {"size past 31 bits",
         [] {
             QByteArray b = PatchedRaw(8, 32768);
             uint32_t ny = 16385;
             std::memcpy(b.data() + 4 + 12, &ny, 4);
             return b;
         }()},
        {"more heights announced than stored", PatchedRaw(12, 3)},
        {"block shorter than its header", PatchedRaw(0, 2, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadError(c.bytes, nullptr), noMemory);
    }
}

// Sizes announced by a short record are refused before anything is allocated for them.
TEST(cmMeshModel, AnnouncedSizesBeyondTheBytesPresentAreRefusedBeforeAllocating) {
    constexpr uint32_t kLargeBlock = 64 + 4u * 8192u * 8192u; // 256 MB of heights
    const auto record = [](std::initializer_list<uint32_t> words) {
        QByteArray bytes;
        Archive ar(bytes, Archive::Mode::Store);
        for (uint32_t w : words)
            ar << w;
        return bytes;
    };
    const QByteArray properties(5, '\x5D');
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"raw block", record({kLargeBlock, 1, 0, 8192, 8192})},
        {"packed stream", record({0, 80, 5}) + properties + record({0x7FFFFFF0u, 1, 2})},
        {"packed block from a few bytes", record({0, kLargeBlock, 5}) + properties + record({8, 1, 2})},
    };
    PlainCodec codec;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long long before = AllocatedBytes();
        EXPECT_FALSE(ReadError(c.bytes, &codec).empty());
        EXPECT_LT(AllocatedBytes() - before, 64 * 1024);
    }
}

// 0.6 MB of packed bytes announcing a 4.29 GB block was given the whole block, zero-filled, before
// a byte was unpacked: a minute and 4.2 GB, then refused.  The header is now tested against the
// size as soon as it is out, and the block grows only as the stream yields bytes.
TEST(cmMeshModel, ASmallRecordAnnouncingGigabytesIsRefusedForWhatItHolds) {
    using oversized::Stream;
    const struct {
        const char* name;
        Stream stream;
        const char* message;
    } cases[] = {
        {"a small grid's header", Stream::SmallGridHeader,
         "cmMeshModel::ReadFromArchive - the block's header does not match its announced size"},
        {"a header of the announced size", Stream::HeaderOfTheSize,
         "cmMeshModel::ReadFromArchive - the packed block is too short for its size"},
        {"zero bytes", Stream::ZeroBytes,
         "cmMeshModel::ReadFromArchive - the block's header does not match its announced size"},
    };
    cmLzmaMeshBlockCodec lzma;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray record = oversized::Record(c.stream);
        ASSERT_LT(record.size(), 1 << 20);
        ResetLargestAllocation();
        EXPECT_EQ(ReadError(record, &lzma), c.message);
        // The packed copy and at most the first piece of the block.
        EXPECT_LT(LargestAllocation(), size_t(record.size()) + kFirstPackedChunkBytes);
    }
}

TEST(cmMeshModel, PackedRecordChecksPropertiesAndDecodedLength) {
    PlainCodec codec;
    const QByteArray good = Record(Grid2x2(1, 2, 3, 4), &codec);
    for (uint32_t propertiesSize : {0u, 4u, 6u, 1000u}) {
        QByteArray bad = good;
        std::memcpy(bad.data() + 8, &propertiesSize, 4);
        EXPECT_EQ(ReadError(bad, &codec), "cmMeshModel::ReadFromArchive - LZMA incorrect parameter");
    }
    PlainCodec stopsEarly;
    stopsEarly.shortBy = 4;
    EXPECT_FALSE(ReadError(good, &stopsEarly).empty());
    EXPECT_FALSE(ReadError(good, nullptr).empty()); // packed record without a codec
}

// Sizes and origin that are not numbers would make every cell index derived from them undefined:
// such a block is refused, and a point that is not a number has no height.
TEST(cmMeshModel, BlockSizesAndOriginMustBeNumbers) {
    for (int offset = 24; offset <= 48; offset += 4)
        for (const float bad :
             {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
            SCOPED_TRACE(offset);
            uint32_t word = 0;
            std::memcpy(&word, &bad, 4);
            EXPECT_EQ(ReadError(PatchedRaw(offset, word), nullptr),
                      "cmMeshModel::ReadFromArchive - insufficient memory");
        }
    const cmMeshModel g = Grid2x2(1, 2, 3, 4);
    // A box of more cells a side than any grid holds gives an empty grid, not a cast past an int.
    EXPECT_FALSE(cmMeshModel(geBox2(gePoint2(0, 0), gePoint2(1e30, 1)), 1.0f).IsAllocated());
    EXPECT_EQ(g.GetHeightAt(std::nan(""), 0.5), cmMeshModel::kNoHeight);
    EXPECT_EQ(g.GetHeightAt(0.5, std::numeric_limits<double>::infinity()), cmMeshModel::kNoHeight);
}

TEST(cmMeshModel, BlockOfAnotherSizeLeavesAnAllocatedGridAlone) {
    cmMeshModel g(3, 3, 3, 3);
    g.FillHeights(9.0f);
    const QByteArray block = Grid2x2(1, 2, 3, 4).GetBlockData();
    EXPECT_FALSE(g.SetBlockData(reinterpret_cast<const uint8_t*>(block.constData()), block.size()));
    EXPECT_EQ(g.GetNX(), 3);
    EXPECT_EQ(g.At(2, 2), 9.0f);
}

TEST(cmMeshModel, TiledVersion1Block) {
    // Two tiles across, one down: a full tile of floats, then a uniform tile of 7.5.
    std::vector<uint8_t> b(72);
    const uint32_t words[] = {1, 1, 32, 16, 2, 1};
    std::memcpy(b.data(), words, sizeof words);
    const uint32_t tileWords[] = {16, 4, 15};
    std::memcpy(b.data() + 60, tileWords, sizeof tileWords);
    b.push_back(2);
    for (int k = 0; k < 256; ++k) {
        const float v = float(k);
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
    }
    b.push_back(1);
    const float uniform = 7.5f;
    b.insert(b.end(), reinterpret_cast<const uint8_t*>(&uniform),
             reinterpret_cast<const uint8_t*>(&uniform) + 4);
    cmMeshModel g;
    ASSERT_TRUE(g.SetBlockData(b.data(), int64_t(b.size())));
    EXPECT_EQ(g.At(3, 2), 35.0f);
    EXPECT_EQ(g.At(15, 15), 255.0f);
    EXPECT_EQ(g.At(16, 0), 7.5f);
    EXPECT_EQ(g.At(31, 15), 7.5f);
    cmMeshModel shorter;
    EXPECT_FALSE(shorter.SetBlockData(b.data(), int64_t(b.size()) - 1));
}

// A tiled block of a few hundred bytes announcing an 8192 x 8192 grid had the grid's 256 MB
// allocated before its tiles were looked at.  Its layout is now checked first.
TEST(cmMeshModel, TiledBlockAnnouncingMoreThanItsTilesHoldIsRefusedBeforeAllocating) {
    const auto block = [](uint32_t across, uint32_t down, uint32_t tileSide) {
        std::vector<uint8_t> b(72);
        const uint32_t words[] = {1, 1, 8192, 8192, across, down};
        std::memcpy(b.data(), words, sizeof words);
        const uint32_t tileWords[] = {tileSide, 4, tileSide - 1};
        std::memcpy(b.data() + 60, tileWords, sizeof tileWords);
        for (int tile = 0; tile < 40; ++tile) // uniform tiles of 1.0
            b.insert(b.end(), {1, 0, 0, 0x80, 0x3F});
        return b;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"tiles not covering the grid", block(2, 2, 16)},
        {"more tiles than records", block(512, 512, 16)},
        {"tiles of another side", block(512, 512, 32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cmMeshModel g;
        ResetLargestAllocation();
        EXPECT_FALSE(g.SetBlockData(c.bytes.data(), int64_t(c.bytes.size())));
        EXPECT_FALSE(g.IsAllocated());
        EXPECT_LT(LargestAllocation(), size_t(64 * 1024));
    }
}

// ---- algorithms -----------------------------------------------------------------------------

TEST(cmMeshModel, BallOffsetOfASingleCellIsASphericalCap) {
    cmMeshModel g(9, 9, 9.0, 9.0); // unit cells
    g.SetHeight(4, 4, 0.0f);
    auto cap = g.CreateOffsetModel(3.0, nullptr);
    ASSERT_NE(cap, nullptr);
    struct Case {
        int di, dj;
        float expected;
    };
    const Case cases[] = {{0, 0, 3.0f}, {1, 0, std::sqrt(8.0f)}, {2, 2, 1.0f},
                          {3, 0, 0.0f}, {0, -3, 0.0f},           {3, 1, kNo}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.di << "," << c.dj);
        if (c.expected == kNo)
            EXPECT_EQ(cap->At(4 + c.di, 4 + c.dj), kNo);
        else
            EXPECT_NEAR(cap->At(4 + c.di, 4 + c.dj), c.expected, 1e-6f);
    }
}

TEST(cmMeshModel, BallOffsetSmallAndZeroRadius) {
    cmMeshModel g = Grid2x2(1, kNo, 3, 4);
    auto copy = g.CreateOffsetModel(0.0, nullptr);
    ASSERT_NE(copy, nullptr);
    ExpectSameGrid(g, *copy);
    auto raised = g.CreateOffsetModel(0.5, nullptr); // cells 2 x 3: only the kernel's centre
    ASSERT_NE(raised, nullptr);
    EXPECT_FLOAT_EQ(raised->At(0, 0), 1.5f);
    EXPECT_EQ(raised->At(1, 0), kNo);
    EXPECT_FLOAT_EQ(raised->At(1, 1), 4.5f);
}

QByteArray PackHeights(float base, float range, std::initializer_list<uint16_t> values, int extraBytes = 0) {
    QByteArray raw;
    raw.append(reinterpret_cast<const char*>(&base), 4);
    raw.append(reinterpret_cast<const char*>(&range), 4);
    for (uint16_t v : values)
        raw.append(reinterpret_cast<const char*>(&v), 2);
    raw.append(QByteArray(extraBytes, '\0'));
    if (extraBytes < 0)
        raw.chop(-extraBytes);
    uLongf length = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(length), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &length,
             reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    packed.resize(qsizetype(length));
    return packed;
}

TEST(cmMeshModel, PackedHeightValues) {
    cmMeshModel g(2, 2, 2, 2);
    const QByteArray packed = PackHeights(2.5f, 13.0f, {0, 1, 65001, 32501});
    ASSERT_TRUE(g.LoadPackedHeights(packed.constData(), int(packed.size())));
    EXPECT_EQ(g.At(0, 0), kNo);
    EXPECT_EQ(g.At(1, 0), 2.5f);               // 1 is exactly the base
    EXPECT_FLOAT_EQ(g.At(0, 1), 2.5f + 13.0f); // 65001 is the top of the range
    EXPECT_FLOAT_EQ(g.At(1, 1), 2.5f + 6.5f);
    for (int extra : {-1, 1}) {
        SCOPED_TRACE(extra);
        cmMeshModel kept(2, 2, 2, 2);
        kept.FillHeights(4.0f);
        const QByteArray wrong = PackHeights(0.0f, 1.0f, {1, 1, 1, 1}, extra);
        EXPECT_FALSE(kept.LoadPackedHeights(wrong.constData(), int(wrong.size())));
        EXPECT_EQ(kept.At(1, 1), 4.0f);
    }
}

// A grid large enough to be scanned in several pieces: the range joins them in order.
TEST(cmMeshModel, HeightRangeOfALargeGridJoinsItsPieces) {
    constexpr int kNx = 1000, kNy = 700; // 700 000 cells
    cmMeshModel g(kNx, kNy, kNx, kNy);   // undefined throughout
    g.SetHeight(5, 300, std::nanf(""));  // the first defined height, in the second piece
    g.SetHeight(7, 300, 2.0f);
    g.SetHeight(900, 650, -3.0f); // the third piece
    g.SetHeight(10, 699, 8.0f);
    float lo = 0, hi = 0;
    ASSERT_TRUE(g.ComputeHeightRange(lo, hi)); // a NaN met first makes the range NaN
    EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
    ASSERT_TRUE(g.GetHeightRange(lo, hi)); // the cached range passes NaNs over
    EXPECT_EQ(lo, -3.0f);
    EXPECT_EQ(hi, 8.0f);
    g.SetHeight(5, 300, kNo);
    g.SetHeight(3, 1, std::nanf("")); // after the first defined height: passed over
    g.SetHeight(2, 1, 1.0f);
    ASSERT_TRUE(g.ComputeHeightRange(lo, hi));
    EXPECT_EQ(lo, -3.0f);
    EXPECT_EQ(hi, 8.0f);
}

// The scan's running lanes against a plain walk: one unusual cell at every place of a row (so in
// every lane and in the tail), extremes in different lanes, infinities, NaNs after the first
// defined cell and grids with nothing defined but in the tail.
TEST(cmMeshModel, HeightRangeEqualsAPlainWalkWhereverTheCellsLie) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    auto plainRange = [](const cmMeshModel& g, float& lo, float& hi) {
        bool any = false;
        for (int64_t k = 0; k < g.GetCellCount(); ++k) {
            const float z = g.Heights()[k];
            if (z == kNo || std::isnan(z))
                continue;
            lo = any ? std::min(lo, z) : z;
            hi = any ? std::max(hi, z) : z;
            any = true;
        }
        lo = std::min(lo, 0.0f);
        return any;
    };
    const float specials[] = {-kInf, kInf, 7.5f, -2.25f, std::nanf("")};
    constexpr int kNx = 37, kNy = 3; // 111 cells: six lanes' worth and a tail of 15
    for (const float background : {kNo, 1.0f}) {
        for (const float special : specials) {
            for (int at = 0; at < kNx * kNy; ++at) {
                SCOPED_TRACE(::testing::Message()
                             << "background " << background << ", " << special << " at " << at);
                cmMeshModel g(kNx, kNy, kNx, kNy);
                g.FillHeights(background);
                g.SetHeight(0, 0, background == kNo ? kNo : 0.5f);
                g.SetHeight(at % kNx, at / kNx, special);
                float lo = 0, hi = 0, plainLo = 0, plainHi = 0;
                const bool any = plainRange(g, plainLo, plainHi);
                const bool nanFirst = std::isnan(special) && (background == kNo || at == 0);
                ASSERT_EQ(g.ComputeHeightRange(lo, hi), any || nanFirst);
                if (nanFirst) {
                    EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
                } else if (any) {
                    EXPECT_EQ(lo, plainLo);
                    EXPECT_EQ(hi, plainHi);
                }
            }
        }
    }
}

TEST(cmMeshModel, FilledGridKnowsItsRangeUntilAWrite) {
    cmMeshModel grid(4, 3, 4.0, 3.0);
    float low = 1, high = 1;
    EXPECT_FALSE(grid.GetCachedHeightRange(low, high)); // undefined throughout
    grid.FillHeights(2.5f);
    ASSERT_TRUE(grid.GetCachedHeightRange(low, high));
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 2.5f);
    float freshLow = 1, freshHigh = 1;
    ASSERT_TRUE(grid.ComputeHeightRange(freshLow, freshHigh));
    EXPECT_EQ(freshLow, low);
    EXPECT_EQ(freshHigh, high);
    grid.SetHeight(1, 1, -4.0f);
    EXPECT_FALSE(grid.GetCachedHeightRange(low, high));
    grid.FillHeights(kNo);
    EXPECT_FALSE(grid.GetCachedHeightRange(low, high));
}

// Sized at a level: every cell at it and the range known, as a size then a fill would leave it.
TEST(cmMeshModel, SizedAtALevelIsFilledWithItAndKnowsItsRange) {
    struct Case {
        float level;
        bool rangeKnown;
    };
    for (const Case& c : {Case{2.5f, true}, Case{0.0f, true}, Case{kNo, false}}) {
        SCOPED_TRACE(c.level);
        cmMeshModel sized;
        ASSERT_TRUE(sized.SetSize(5, 4, 10.0, 8.0, c.level));
        cmMeshModel filled;
        ASSERT_TRUE(filled.SetSize(5, 4, 10.0, 8.0));
        filled.FillHeights(c.level);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(sized.At(i, j), c.level);
        float low = 1, high = 1, filledLow = 2, filledHigh = 2;
        EXPECT_EQ(sized.GetCachedHeightRange(low, high), c.rangeKnown);
        EXPECT_EQ(filled.GetCachedHeightRange(filledLow, filledHigh), c.rangeKnown);
        if (c.rangeKnown) {
            EXPECT_EQ(low, filledLow);
            EXPECT_EQ(high, filledHigh);
        }
    }
}

// The lowest and highest defined height of columns c0..c1 x rows r0..r1 by a plain walk.
bool WalkRange(const cmMeshModel& g, int c0, int c1, int r0, int r1, float& low, float& high) {
    bool found = false;
    for (int j = r0; j <= r1; ++j)
        for (int i = c0; i <= c1; ++i) {
            const float h = g.At(i, j);
            if (h == kNo)
                continue;
            low = found ? std::min(low, h) : h;
            high = found ? std::max(high, h) : h;
            found = true;
        }
    return found;
}

// Tiles whose kept highest was only a bound, seen by ExpectRangesOfAPlainWalk.
struct StaleTilesSeen {
    int total = 0;
    int leftAfterTheGridsRange = 0;
};

// Before any exact answer, every kept tile's bounds hold: the lowest exact, the highest at least
// the true one (equal when called exact).  Then the grid's range equals a plain walk, leaving
// lowered tiles unscanned whose bound cannot be the highest; then every tile's exact range does.
void ExpectRangesOfAPlainWalk(cmMeshModel& g, int step, StaleTilesSeen* stale = nullptr) {
    constexpr int kTile = cmMeshModel::kRangeTileCells;
    const bool kept = g.GetLoweringMarks().tiles != nullptr;
    auto walkTile = [&g](int tx, int ty, float& low, float& high) {
        return WalkRange(g, tx * kTile, std::min(g.GetNX(), (tx + 1) * kTile) - 1, ty * kTile,
                         std::min(g.GetNY(), (ty + 1) * kTile) - 1, low, high);
    };
    for (int ty = 0; kept && ty * kTile < g.GetNY(); ++ty)
        for (int tx = 0; tx * kTile < g.GetNX(); ++tx) {
            float wantLow = 0, wantHigh = 0, low = 0, high = 0;
            bool exact = false;
            const bool want = walkTile(tx, ty, wantLow, wantHigh);
            ASSERT_EQ(g.GetTileHeightBounds(tx, ty, low, high, exact), want)
                << "step " << step << " tile " << tx << "," << ty;
            if (!want)
                continue;
            ASSERT_EQ(low, wantLow) << "step " << step << " tile " << tx << "," << ty;
            ASSERT_GE(high, wantHigh) << "step " << step << " tile " << tx << "," << ty;
            if (exact)
                ASSERT_EQ(high, wantHigh) << "step " << step << " tile " << tx << "," << ty;
            else if (stale)
                ++stale->total;
        }
    float wantLow = 0, wantHigh = 0, low = 0, high = 0, freshLow = 0, freshHigh = 0;
    ASSERT_TRUE(WalkRange(g, 0, g.GetNX() - 1, 0, g.GetNY() - 1, wantLow, wantHigh));
    ASSERT_TRUE(g.GetHeightRange(low, high)) << "step " << step;
    EXPECT_EQ(low, std::min(wantLow, 0.0f)) << "step " << step;
    EXPECT_EQ(high, wantHigh) << "step " << step;
    ASSERT_TRUE(g.ComputeHeightRange(freshLow, freshHigh));
    EXPECT_EQ(freshLow, low) << "step " << step;
    EXPECT_EQ(freshHigh, high) << "step " << step;
    for (int ty = 0; ty * kTile < g.GetNY(); ++ty)
        for (int tx = 0; tx * kTile < g.GetNX(); ++tx) {
            float tileLow = 0, tileHigh = 0, boundLow = 0, bound = 0;
            bool exact = true;
            if (g.GetTileHeightBounds(tx, ty, boundLow, bound, exact) && !exact) {
                EXPECT_LE(bound, high) << "step " << step << " tile " << tx << "," << ty;
                if (stale)
                    ++stale->leftAfterTheGridsRange;
            }
            const bool want = walkTile(tx, ty, wantLow, wantHigh);
            ASSERT_EQ(g.GetTileHeightRange(tx, ty, tileLow, tileHigh), want)
                << "step " << step << " tile " << tx << "," << ty;
            if (want) {
                ASSERT_EQ(tileLow, wantLow) << "step " << step << " tile " << tx << "," << ty;
                ASSERT_EQ(tileHigh, wantHigh) << "step " << step << " tile " << tx << "," << ty;
            }
        }
}

// The ranges kept per tile are brought up to date from what the cuts report: after every cut of
// a random mix (stamps, sloping and level moves, bands for tools other than end mills, moves cut
// on three threads, every tool kind, undefined cells, tools partly outside the grid) each tile's
// lowest is exact and its highest never below the truth, and the exact answers equal a plain walk.
// A write other than a cut drops them.
TEST(cmMeshModel, KeptTileRangesEqualAPlainWalkAfterRandomCuts) {
    constexpr int kNx = 290, kNy = 101; // the last column and row of tiles are partial
    constexpr float kCell = 0.5f;
    cmMeshModel grid(kNx, kNy, kNx * kCell, kNy * kCell);
    grid.SetOrigin(-5.0f, 3.0f, 1.5f);
    std::mt19937 random(47);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i)
            grid.SetHeight(i, j, unit(random) < 0.03f ? kNo : 2.0f * unit(random) - 0.5f);
    ExpectRangesOfAPlainWalk(grid, -1);
    const std::vector<CutterTestTools::ToolKind> kinds = CutterTestTools::EveryToolKind();
    auto anyPoint = [&] {
        // Absolute tips 0.5 .. 3.0 over heights 1.0 .. 3.0, up to 5 mm outside the grid.
        return mcCutPoint{-10.0f + (kNx * kCell + 10.0f) * unit(random),
                          -2.0f + (kNy * kCell + 10.0f) * unit(random), 0.5f + 2.5f * unit(random)};
    };
    constexpr float kTop = 3.5f;
    StaleTilesSeen stale;
    auto cutAtRandom = [&](int firstStep, int steps) {
        for (int step = firstStep; step < firstStep + steps; ++step) {
            const std::unique_ptr<mcTool> tool = kinds[size_t(step) % kinds.size()].make();
            const mcCutPoint a = anyPoint();
            mcCutPoint b = anyPoint();
            if (step % 4 == 3) {
                mcBandedToolCutter bands(*tool, 3);
                bands.SetMinSweptCellsForBands(0.0);
                ASSERT_TRUE(bands.PrepareCutting(grid, utJobContext::Millimetres()));
                bands.CutMoves({{a, b, true}, {b, anyPoint(), false}, {anyPoint(), anyPoint(), true}}, kTop);
            } else {
                mcToolCutter cutter(*tool);
                ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
                if (step % 4 == 0)
                    cutter.CutAtPoint(a, kTop);
                else {
                    if (step % 4 == 2)
                        b.z = a.z; // level
                    cutter.CutMove(a, b, true, kTop);
                }
            }
            ExpectRangesOfAPlainWalk(grid, step, &stale);
            if (step % 16 == 15) // a raise no cut would mark
                grid.SetHeight(int(unit(random) * (kNx - 1)), int(unit(random) * (kNy - 1)),
                               1.6f + step * 0.01f);
        }
    };
    cutAtRandom(0, 48);
    // A filled grid knows its tiles without a scan.
    grid.FillHeights(1.25f);
    cutAtRandom(48, 12);
    grid.FillHeights(kNo);
    float none = 0;
    EXPECT_FALSE(grid.GetTileHeightRange(0, 0, none, none));
    EXPECT_FALSE(grid.GetHeightRange(none, none));
    grid.FillHeights(2.0f);
    cutAtRandom(60, 12);
    // Cut tiles kept their highest as a bound, and the grid's range left some of them unscanned.
    EXPECT_GT(stale.total, 200);
    EXPECT_GT(stale.leftAfterTheGridsRange, 200);
    EXPECT_GT(stale.total - stale.leftAfterTheGridsRange, 5) << "bounds the grid's highest rescanned";

    // A cut through the one highest cell (45, 28): the grid's highest falls to the next.
    grid.SetHeight(100, 50, 3.0f);
    auto tool = kinds[0].make();
    mcToolCutter cutter(*tool);
    ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
    cutter.CutMove({40.0f, 28.0f, 2.0f}, {50.0f, 28.0f, 2.0f}, true, kTop);
    ExpectRangesOfAPlainWalk(grid, 99);
    // A 40 mm end mill's level move below everything: whole tiles lie in its flat interior.
    mcEndMillTool wide(CutterTestTools::MMData(40.0));
    mcToolCutter wideCutter(wide);
    ASSERT_TRUE(wideCutter.PrepareCutting(grid, nullptr, true, 0.0f));
    wideCutter.CutMove({10.0f, 28.0f, 0.0f}, {130.0f, 28.0f, 0.0f}, true, kTop);
    ExpectRangesOfAPlainWalk(grid, 98);

    // Only the marked tiles are scanned again: a height written behind the grid's back into
    // tile (0, 0) stays unseen through a cut elsewhere until the range is invalidated.
    float low = 0, high = 0;
    ASSERT_TRUE(grid.GetTileHeightRange(0, 0, low, high));
    grid.At(3, 3) = 50.0f;
    ASSERT_TRUE(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
    cutter.CutMove({60.0f, 40.0f, 1.0f}, {65.0f, 44.0f, 1.0f}, true, kTop);
    float afterLow = 0, afterHigh = 0;
    ASSERT_TRUE(grid.GetTileHeightRange(0, 0, afterLow, afterHigh));
    EXPECT_EQ(afterHigh, high);
    ASSERT_TRUE(grid.GetHeightRange(afterLow, afterHigh));
    EXPECT_LT(afterHigh, 50.0f);
    grid.InvalidateHeightRange();
    ExpectRangesOfAPlainWalk(grid, 100);
}

// ---- rendering, normals, triangles and border fills ----------------------------------------------

// A grid of nx x ny cells of `cell` from the origin, heights from rows of text: digits are heights,
// '.' no height.  Row 0 of the text is grid row 0.
cmMeshModel GridFromRows(const std::vector<const char*>& rows, float cell = 1.0f) {
    const int nx = int(std::strlen(rows[0])), ny = int(rows.size());
    cmMeshModel g(nx, ny, nx * double(cell), ny * double(cell));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            g.SetHeight(i, j, rows[size_t(j)][i] == '.' ? kNo : float(rows[size_t(j)][i] - '0'));
    return g;
}

TEST(cmMeshModel, GetCellIndexFloorsAPointIntoItsCell) {
    cmMeshModel grid(4, 3, 8.0, 6.0); // 2 mm cells
    grid.SetOrigin(10.0f, -5.0f, 0.0f);
    struct Case {
        double x, y;
        int column, row;
    };
    const Case kCases[] = {
        {10.0, -5.0, 0, 0},
        {11.99, -3.01, 0, 0},
        {12.0, -3.0, 1, 1},
        {17.9, 0.9, 3, 2},
        {18.0, 1.0, 4, 3},
        {9.99, -5.01, -1, -1},
        {-1e300, 1e300, -(1 << 30), 1 << 30},
    };
    for (const Case& c : kCases) {
        int column = 7, row = 7;
        grid.GetCellIndex(c.x, c.y, column, row);
        EXPECT_EQ(column, c.column) << c.x;
        EXPECT_EQ(row, c.row) << c.y;
    }
}

TEST(cmMeshModel, RenderToImageMapsHeightsOntoTheIndexRange) {
    cmMeshModel grid = GridFromRows({"012", "4.0"});
    cmIndexedImage image(3, 2);
    // Range 0..4 over indices 5..9: one index per unit of height.
    ASSERT_TRUE(grid.RenderToImage(&image, 5, 9, 0x000000FF, 0x00123456));
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{5, 6, 7, 9, 0, 5}));
    EXPECT_EQ(image.transparentIndex, 0);
    EXPECT_EQ(image.transparentColour, 0x00123456u);
    EXPECT_EQ(image.palette[0].red, 0x56);
    EXPECT_EQ(image.palette[0].blue, 0x12);
    EXPECT_EQ(image.palette[128].red, 128);
    EXPECT_EQ(image.palette[128].green, 0);
    EXPECT_EQ(image.palette[128].reserved, 255);

    // Equal heights use the range 0..1.
    cmMeshModel flat = GridFromRows({"000", "000"});
    ASSERT_TRUE(flat.RenderToImage(&image, 5, 9, 0x000000FF, 0));
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(6, 5));

    // The full range from index 0, as the grey picture export asks: lowest 0, highest 255 (a
    // rounded step once left the highest at 254).
    ASSERT_TRUE(grid.RenderToImage(&image, 0, 255, 0x00FFFFFF, 0));
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0, 63, 127, 255, 0, 0}));

    cmIndexedImage wrongSize(2, 2), wrongDepth(3, 2);
    wrongDepth.bitsPerPixel = 24;
    EXPECT_FALSE(grid.RenderToImage(&wrongSize, 5, 9, 0, 0));
    EXPECT_FALSE(grid.RenderToImage(&wrongDepth, 5, 9, 0, 0));
    EXPECT_FALSE(grid.RenderToImage(nullptr, 5, 9, 0, 0));
    EXPECT_FALSE(grid.RenderToImage(&image, 9, 9, 0, 0));
}

TEST(cmMeshModel, NormalFromCentralDifferences) {
    struct Case {
        const char* name;
        std::vector<const char*> rows;
        float cellY;
        bool cacheLowest;
        geVector3 expected; // before normalising
    };
    const Case cases[] = {
        {"flat", {"111", "111", "111"}, 1.0f, false, {0, 0, 1}},
        {"slope along x", {"012", "012", "012"}, 1.0f, false, {-2, 0, 2}},
        // cell 1 x 0.5: dx = 2, dy = 4 gives (-2 * 0.5 * 2, -2 * 1 * 4, 4 * 1 * 0.5).
        {"slope along both", {"012", "234", "456"}, 0.5f, false, {-2, -8, 2}},
        // The undefined left neighbour takes the centre over a span of one cell ...
        {"undefined neighbour", {"012", ".12", "012"}, 1.0f, false, {-1, 0, 1}},
        // ... or the cached lowest height (0) over the full span.
        {"undefined neighbour, lowest known", {"012", ".12", "012"}, 1.0f, true, {-2, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cmMeshModel grid(3, 3, 3.0, 3.0 * c.cellY);
        cmMeshModel heights = GridFromRows(c.rows);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                grid.SetHeight(i, j, heights.At(i, j));
        float low = 0, high = 0;
        if (c.cacheLowest) {
            ASSERT_TRUE(grid.GetHeightRange(low, high));
        }
        geVector3 n;
        ASSERT_TRUE(grid.GetNormalAt(1, 1, n, false));
        EXPECT_DOUBLE_EQ(n.x, c.expected.x);
        EXPECT_DOUBLE_EQ(n.y, c.expected.y);
        EXPECT_DOUBLE_EQ(n.z, c.expected.z);
        ASSERT_TRUE(grid.GetNormalAt(1, 1, n, true));
        EXPECT_NEAR(n.Length(), 1.0, 1e-12);
        EXPECT_NEAR(n.z, c.expected.z / c.expected.Length(), 1e-12);
    }
    cmMeshModel grid = GridFromRows({"111", "1.1", "111"});
    geVector3 n;
    EXPECT_FALSE(grid.GetNormalAt(1, 1, n, true)); // undefined centre
    EXPECT_FALSE(grid.GetNormalAt(0, 1, n, true)); // border
    EXPECT_FALSE(grid.GetNormalAt(1, 2, n, true));
}

TEST(cmMeshModel, PointInTriangleCountsEdgesAndCornersOnly) {
    const gePoint3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case {
        double x, y;
        bool inside;
    };
    const Case cases[] = {{1, 1, true},  {2, 0, true},  {0, 2, true},  {2, 2, true},   {4, 0, true},
                          {5, 0, false}, {0, 5, false}, {3, 3, false}, {-1, 0, false}, {2, -0.1, false}};
    for (const Case& k : cases)
        EXPECT_EQ(IsPointInTriangle(a, b, c, gePoint3(k.x, k.y, 0), 1e-9), k.inside) << k.x << "," << k.y;
    EXPECT_FALSE(IsPointInTriangle(a, b, gePoint3(8, 0, 0), gePoint3(1, 0, 0), 1e-9)); // degenerate
}

TEST(cmMeshModel, AddTriangleFillsTheSamplesInsideWhereTheyStand) {
    // Sample (i, j) stands at origin + (i, j) cells, as the grid's readers place it.
    cmMeshModel grid(10, 10, 10.0, 10.0);
    grid.SetOrigin(100.0f, 200.0f, 5.0f);
    // Half of the square at absolute height 6, i.e. 1 above origin z; the samples on the long edge
    // count.
    ASSERT_TRUE(grid.AddTriangle({100, 200, 6}, {110, 200, 6}, {100, 210, 6}, true));
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(grid.At(i, j), i + j <= 10 ? 1.0f : kNo) << i << "," << j;

    // A sloping triangle over the rest keeps the higher or the lower height as asked.
    ASSERT_TRUE(grid.AddTriangle({100, 200, 5}, {110, 200, 15}, {110, 210, 15}, true));
    EXPECT_EQ(grid.At(0, 0), 1.0f);       // the slope is 0 there, lower
    EXPECT_FLOAT_EQ(grid.At(9, 0), 9.0f); // was 1
    EXPECT_FLOAT_EQ(grid.At(9, 9), 9.0f); // was undefined
    EXPECT_FLOAT_EQ(grid.At(6, 3), 6.0f); // was 1
    ASSERT_TRUE(grid.AddTriangle({100, 200, 5}, {110, 200, 15}, {110, 210, 15}, false));
    EXPECT_FLOAT_EQ(grid.At(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(grid.At(2, 1), 2.0f);

    // Collinear points add nothing.
    cmMeshModel before = std::move(*grid.Clone(true));
    EXPECT_TRUE(grid.AddTriangle({100, 200, 0}, {105, 205, 9}, {110, 210, 3}, true));
    EXPECT_EQ(std::memcmp(grid.Heights(), before.Heights(), sizeof(float) * 100), 0);

    // A triangle smaller than a cell around sample (3, 7) fills that sample alone, at the
    // triangle's height there; one between samples fills none.
    cmMeshModel small(10, 10, 10.0, 10.0);
    small.SetOrigin(100.0f, 200.0f, 5.0f);
    ASSERT_TRUE(small.AddTriangle({102.6, 206.6, 6}, {103.4, 206.6, 6}, {103, 207.4, 8}, true));
    ASSERT_TRUE(small.AddTriangle({104.2, 202.2, 6}, {104.8, 202.2, 6}, {104.5, 202.8, 6}, true));
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i)
            if (i == 3 && j == 7)
                EXPECT_FLOAT_EQ(small.At(i, j), 2.0f); // halfway up to the apex
            else
                EXPECT_EQ(small.At(i, j), kNo) << i << "," << j;
}

TEST(cmMeshModel, RemoveWasteKeepsInnerIslands) {
    cmMeshModel grid = GridFromRows({
        "00000000",
        "05550009",
        "05550009",
        "05550009",
        "05550000",
        "00000000",
    });
    ASSERT_TRUE(grid.RemoveWaste(1.0f, -1.0f));
    const cmMeshModel expected = GridFromRows({
        "........",
        ".555....",
        ".555....",
        ".555....",
        ".555....",
        "........",
    });
    for (int j = 0; j < grid.GetNY(); ++j)
        for (int i = 0; i < grid.GetNX(); ++i)
            EXPECT_EQ(grid.At(i, j), expected.At(i, j) == kNo ? -1.0f : expected.At(i, j)) << i << "," << j;

    // Nine island cells are too few: nothing changes.
    cmMeshModel small = GridFromRows({"00000", "05550", "05550", "05550", "00000"});
    EXPECT_FALSE(small.RemoveWaste(1.0f, -1.0f));
    EXPECT_EQ(small.At(0, 0), 0.0f);
}

TEST(cmMeshModel, ReplaceBorderLevelReplacesTheBackgroundReachingTheBorder) {
    cmMeshModel grid = GridFromRows({
        ".000000",
        "0222220",
        "0200020",
        "0222220",
        "0000000",
    });
    ASSERT_TRUE(grid.ReplaceBorderLevel(0.0f, 7.0f, 0.0001f));
    const cmMeshModel expected = GridFromRows({
        "7777777",
        "7222227",
        "7200027",
        "7222227",
        "7777777",
    });
    for (int j = 0; j < grid.GetNY(); ++j)
        for (int i = 0; i < grid.GetNX(); ++i)
            EXPECT_EQ(grid.At(i, j), expected.At(i, j)) << i << "," << j;
}

} // namespace cmMeshModelTest
