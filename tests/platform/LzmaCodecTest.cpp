// The LZMA wrapper: round trips, refusal of damaged or short data, and liblzma (an independent
// decoder) reading what the wrapper wrote.
#include "platform/LzmaCodec.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <lzma/LzmaEnc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace LzmaCodecTest {

namespace {
QByteArray Pixels(size_t size, unsigned seed) {
    // A smooth gradient with some noise: what bitmap blocks look like.
    std::mt19937 random(seed);
    QByteArray bytes(qsizetype(size), '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[qsizetype(i)] = char((i / 7 + (random() % 4)) & 0xFF);
    return bytes;
}

// liblzma's decoder of the .lzma form: properties, the 64-bit unpacked size, the stream.
std::optional<QByteArray> DecodeWithLiblzma(const QByteArray& packed, size_t unpackedSize) {
    QByteArray alone = packed.left(qsizetype(kLzmaPropsSize));
    for (int i = 0; i < 8; ++i)
        alone += char((uint64_t(unpackedSize) >> (8 * i)) & 0xFF);
    alone += packed.mid(qsizetype(kLzmaPropsSize));
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
        return std::nullopt;
    QByteArray out(qsizetype(unpackedSize), '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(alone.constData());
    stream.avail_in = size_t(alone.size());
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = unpackedSize;
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    lzma_end(&stream);
    if (result != LZMA_STREAM_END || stream.avail_out != 0)
        return std::nullopt;
    return out;
}
} // namespace

TEST(LzmaCodec, BlocksRoundTripAndLiblzmaReadsThem) {
    struct Case {
        const char* name;
        QByteArray raw;
    };
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"zeros", QByteArray(100000, '\0')},
        {"pixels", Pixels(70000, 1)},
        {"noise",
         [] {
             std::mt19937 random(7);
             QByteArray b(5000, '\0');
             for (char& c : b)
                 c = char(random());
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> packed = LzmaPack(c.raw);
        ASSERT_TRUE(packed.has_value());
        const std::optional<QByteArray> unpacked = LzmaUnpack(*packed, size_t(c.raw.size()));
        ASSERT_TRUE(unpacked.has_value());
        EXPECT_EQ(*unpacked, c.raw);
        if (c.raw.isEmpty())
            continue; // liblzma's .lzma reader takes a stream of no bytes only with an end mark
        const std::optional<QByteArray> cross = DecodeWithLiblzma(*packed, size_t(c.raw.size()));
        ASSERT_TRUE(cross.has_value());
        EXPECT_EQ(*cross, c.raw);
    }
}

TEST(LzmaCodec, DamagedShortOrOverlongDataIsRefused) {
    const QByteArray raw = Pixels(20000, 3);
    const QByteArray packed = *LzmaPack(raw);
    EXPECT_FALSE(LzmaUnpack(packed.left(3), raw.size()).has_value()) << "no properties";
    EXPECT_FALSE(LzmaUnpack(packed.left(packed.size() / 2), raw.size()).has_value()) << "short stream";
    EXPECT_FALSE(LzmaUnpack(packed, raw.size() + 1).has_value()) << "fewer bytes than recorded";
    EXPECT_FALSE(LzmaUnpack(packed + QByteArray(16, 'x'), raw.size()).has_value()) << "data after the stream";
    QByteArray badProps = packed;
    badProps[0] = char(0xFF); // lc/lp/pb out of range
    EXPECT_FALSE(LzmaUnpack(badProps, raw.size()).has_value());
    // Every truncation fails without a crash.
    for (qsizetype n = 0; n < packed.size(); n += 97)
        EXPECT_FALSE(LzmaUnpack(packed.left(n), raw.size()).has_value()) << n;
    // Flipped bytes inside the stream decode to something else or fail; never a crash.
    for (qsizetype i = qsizetype(kLzmaPropsSize); i < packed.size(); i += 101) {
        QByteArray flipped = packed;
        flipped[i] = char(flipped[i] ^ 0x5A);
        const std::optional<QByteArray> out = LzmaUnpack(flipped, raw.size());
        if (out) {
            EXPECT_EQ(out->size(), raw.size());
        }
    }
}

// The encoder a thread keeps for small blocks codes each block exactly as a fresh encoder does,
// whatever came before it: blocks of other sizes and levels, a larger block (which takes an
// encoder of its own) and a block whose output did not fit.
TEST(LzmaCodec, AKeptEncoderCodesEachBlockAsAFreshOneDoes) {
    struct Case {
        size_t size;
        unsigned seed;
        int level;
        size_t room; // 0: enough
    };
    const Case cases[] = {{30000, 1, 1, 0},  {30000, 2, 1, 0},  {5000, 3, 5, 0},  {65536, 4, 1, 0},
                          {200000, 5, 5, 0}, {30000, 6, 1, 16}, {30000, 7, 1, 0}, {100, 8, 5, 0},
                          {20000, 9, 1, 0},  {0, 10, 1, 0},     {30000, 11, 5, 0}};
    ISzAlloc alloc = {[](void*, size_t size) { return size ? std::malloc(size) : nullptr; },
                      [](void*, void* address) { std::free(address); }};
    for (const Case& c : cases) {
        const QByteArray raw = Pixels(c.size, c.seed);
        const auto* in = reinterpret_cast<const unsigned char*>(raw.constData());
        const size_t room = c.room ? c.room : c.size * 2 + 1024;
        std::vector<unsigned char> kept(room), fresh(room);
        unsigned char keptProps[kLzmaPropsSize], freshProps[kLzmaPropsSize];
        size_t keptSize = room, keptPropsSize = kLzmaPropsSize;
        const int keptResult = LzmaCompress(kept.data(), &keptSize, in, c.size, keptProps, &keptPropsSize,
                                            c.level, 1u << 20, 3, 0, 2, 32, 1);
        CLzmaEncProps props;
        LzmaEncProps_Init(&props);
        props.level = c.level;
        props.dictSize = 1u << 20;
        props.lc = 3;
        props.lp = 0;
        props.pb = 2;
        props.fb = 32;
        props.numThreads = 1;
        props.reduceSize = UInt32(c.size);
        SizeT freshSize = room, freshPropsSize = kLzmaPropsSize;
        const SRes freshResult = LzmaEncode(fresh.data(), &freshSize, in, c.size, &props, freshProps,
                                            &freshPropsSize, 0, nullptr, &alloc, &alloc);
        EXPECT_EQ(keptResult, freshResult) << c.size << " bytes, seed " << c.seed;
        if (freshResult != SZ_OK)
            continue;
        ASSERT_EQ(keptSize, freshSize) << c.size << " bytes, seed " << c.seed;
        EXPECT_EQ(std::memcmp(kept.data(), fresh.data(), keptSize), 0) << c.size << " bytes, seed " << c.seed;
        EXPECT_EQ(std::memcmp(keptProps, freshProps, kLzmaPropsSize), 0);
    }
}

TEST(LzmaCodec, TheSdkInterfaceReportsABufferTooSmall) {
    const QByteArray raw = Pixels(5000, 9);
    unsigned char props[kLzmaPropsSize];
    size_t propsSize = kLzmaPropsSize;
    unsigned char small[16];
    size_t smallSize = sizeof small;
    EXPECT_NE(LzmaCompress(small, &smallSize, reinterpret_cast<const unsigned char*>(raw.constData()),
                           size_t(raw.size()), props, &propsSize, 5, 1u << 16, -1, -1, -1, -1, 1),
              0);
}

} // namespace LzmaCodecTest
