// Unpacking an announced size: the buffer follows what the stream yields, and a header that
// contradicts the size is refused before the size is allocated.
#include "platform/PackedBlock.h"
#include "platform/LzmaCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace PackedBlockTest {

namespace {

// Yields `held` bytes of the value 7 and records the buffer sizes it was offered.
class Fountain : public BlockUnpacker {
public:
    explicit Fountain(size_t held) : m_held(held) {}
    // `produced` is a running total kept by the caller, not the amount of one call, so only the
    // bytes from `produced` up to the smaller of `capacity` and m_held are written. When m_held is
    // used up the call still returns 0 and leaves `produced` as it was; the lack of progress is
    // the only sign that the stream has ended.
    int Continue(uint8_t* out, size_t capacity, size_t& produced) override {
        capacities.push_back(capacity);
        const size_t end = std::min(capacity, m_held);
        // Without this test a `produced` beyond `end` would make the unsigned subtraction wrap to
        // a huge length.
        if (end > produced)
            std::memset(out + produced, 7, end - produced);
        produced = std::max(produced, end);
        return 0;
    }
    std::vector<size_t> capacities;

private:
    size_t m_held;
};

// The lambda holds its own copy of `value`, so it stays valid after this function returns. The
// length of 1 is what makes reading header[0] permissible.
PackedBlockHeader FirstByteIs(uint8_t value) {
    return {1, [value](const uint8_t* header, size_t) { return header[0] == value; }};
}

} // namespace

TEST(PackedBlock, TheBufferGrowsOnlyAsTheStreamYields) {
    // 2^32 bytes, which needs a 64-bit size_t; in 32 bits the shift would give 0.
    constexpr size_t kGigabytes = size_t(4) << 30;
    const struct {
        const char* name;
        size_t held, announced;
        PackedBlockStatus status;
        // The expected peaks fit a buffer that doubles but is capped at the announced size. With
        // five pieces held, four are filled, the next buffer is eight, and the stream dries up
        // there; with three announced, the cap stops it at three.
        size_t largestBuffer;
    } cases[] = {
        {"exact small block", 100, 100, PackedBlockStatus::Unpacked, 100},
        {"exact block of three pieces", 3 * kFirstPackedChunkBytes, 3 * kFirstPackedChunkBytes,
         PackedBlockStatus::Unpacked, 3 * kFirstPackedChunkBytes},
        {"gigabytes announced, a few bytes held", 10, kGigabytes, PackedBlockStatus::StreamTooShort,
         kFirstPackedChunkBytes},
        {"gigabytes announced, 5 MB held", 5 * kFirstPackedChunkBytes, kGigabytes,
         PackedBlockStatus::StreamTooShort, 8 * kFirstPackedChunkBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fountain fountain(c.held);
        std::vector<uint8_t> block;
        EXPECT_EQ(UnpackAnnouncedBlock(fountain, c.announced, FirstByteIs(7), block).status, c.status);
        EXPECT_EQ(fountain.capacities.front(), 1u) << "the header comes out alone";
        EXPECT_EQ(*std::max_element(fountain.capacities.begin(), fountain.capacities.end()), c.largestBuffer);
        EXPECT_EQ(block.size(), c.status == PackedBlockStatus::Unpacked ? c.announced : 0u);
    }
}

TEST(PackedBlock, AHeaderContradictingTheSizeStopsAtTheHeader) {
    // The stream holds the full announced size and yields sevens, so only the header check, which
    // wants an 8, can cause the refusal.
    Fountain fountain(size_t(1) << 30);
    QByteArray block;
    EXPECT_EQ(UnpackAnnouncedBlock(fountain, size_t(1) << 30, FirstByteIs(8), block).status,
              PackedBlockStatus::HeaderRefused);
    EXPECT_EQ(fountain.capacities, std::vector<size_t>{1});
    EXPECT_TRUE(block.isEmpty());
    // A header longer than the whole block cannot agree with it.
    Fountain small(4);
    // This check accepts everything, so the refusal has to come from the lengths: 8 header bytes
    // against a block of 4.
    EXPECT_EQ(UnpackAnnouncedBlock(small, 4, {8, [](const uint8_t*, size_t) { return true; }}, block).status,
              PackedBlockStatus::HeaderRefused);
}

TEST(PackedBlock, LzmaStreamsComeBackThroughPiecesAndTheirHeaderIsSeen) {
    // Several pieces, with matches reaching back across the pieces' borders.
    QByteArray raw;
    // The numbers restart after 976, so the text repeats every 3798 bytes and gives the encoder
    // distant matches.
    for (int i = 0; raw.size() < int(3 * kFirstPackedChunkBytes); ++i)
        raw += QByteArray::number(i % 977) + ',';
    const std::optional<QByteArray> packed = LzmaPack(raw);
    ASSERT_TRUE(packed);
    size_t headerSeen = 0;
    // The second argument is the size of the whole block, not the header's length of 4.
    const PackedBlockHeader header{4, [&](const uint8_t* bytes, size_t announced) {
                                       headerSeen = announced;
                                       return std::memcmp(bytes, "0,1,", 4) == 0;
                                   }};
    EXPECT_EQ(LzmaUnpack(*packed, size_t(raw.size()), header), raw);
    EXPECT_EQ(headerSeen, size_t(raw.size()));
    const PackedBlockHeader refusing{4, [](const uint8_t*, size_t) { return false; }};
    EXPECT_FALSE(LzmaUnpack(*packed, size_t(raw.size()), refusing));
}

} // namespace PackedBlockTest
