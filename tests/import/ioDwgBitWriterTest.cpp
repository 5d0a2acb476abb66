/*
 * Checks the DWG bit writer by comparing the bits it wrote, as text, with an expected string. Bits
 * turns a writer's contents into that text and ByteBits spells whole bytes the same way, most
 * significant bit first, so a stray or missing bit shows as well as a wrong value. Further tests
 * cover patching and appending at positions inside a byte, and the checksum.
 */
#include "import/ioDwgBitWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

namespace ioDwgBitWriterTest {

// The written bits as a string of 0 and 1.
std::string Bits(const ioDwgBitWriter& w) {
    // Bit k is in byte k / 8, counted from the top: k = 9 is byte 1, shifted by 7 - 1 = 6. The
    // loop ends at BitCount, so unused bits of the last byte stay out.
    std::string out;
    for (size_t k = 0; k < w.BitCount(); ++k)
        out.push_back((w.Data()[k / 8] >> (7 - k % 8)) & 1 ? '1' : '0');
    return out;
}

std::string ByteBits(std::initializer_list<uint8_t> bytes) {
    std::string out;
    for (uint8_t b : bytes)
        for (int k = 7; k >= 0; --k)
            out.push_back((b >> k) & 1 ? '1' : '0');
    return out;
}

TEST(ioDwgBitWriter, CompressedCodesTakeTheirShortForms) {
    // The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*write)(ioDwgBitWriter&);
        std::string bits;
    };
    // MC and UMC store 7 bits a byte, low group first, with 0x80 for "more follows": 4650 is
    // 0x122A, giving 0x2A | 0x80 = 0xAA, then 0x24. MC keeps 0x40 of its last byte for the sign,
    // so -4 is 0x44 and 0x40 itself spills over. MS does the same with 15 bits a word. H puts the
    // kind and the byte count into one byte, then the value high byte first.
    const Case cases[] = {
        {"BS 0", [](ioDwgBitWriter& w) { w.BS(0); }, "10"},
        {"BS 256", [](ioDwgBitWriter& w) { w.BS(256); }, "11"},
        {"BS 5", [](ioDwgBitWriter& w) { w.BS(5); }, "01" + ByteBits({5})},
        {"BS 0x1234", [](ioDwgBitWriter& w) { w.BS(0x1234); }, "00" + ByteBits({0x34, 0x12})},
        {"BL 0", [](ioDwgBitWriter& w) { w.BL(0); }, "10"},
        {"BL 255", [](ioDwgBitWriter& w) { w.BL(255); }, "01" + ByteBits({255})},
        {"BL 256", [](ioDwgBitWriter& w) { w.BL(256); }, "00" + ByteBits({0, 1, 0, 0})},
        {"BD 0", [](ioDwgBitWriter& w) { w.BD(0.0); }, "10"},
        {"BD 1", [](ioDwgBitWriter& w) { w.BD(1.0); }, "01"},
        {"BD -0 is not 0", [](ioDwgBitWriter& w) { w.BD(-0.0); },
         "00" + ByteBits({0, 0, 0, 0, 0, 0, 0, 0x80})},
        {"BD 2", [](ioDwgBitWriter& w) { w.BD(2.0); }, "00" + ByteBits({0, 0, 0, 0, 0, 0, 0, 0x40})},
        {"DD as the default", [](ioDwgBitWriter& w) { w.DD(3.5, 3.5); }, "00"},
        {"DD low four bytes",
         [](ioDwgBitWriter& w) { w.DD(std::bit_cast<double>(0x4000000000000001ull), 2.0); },
         "01" + ByteBits({1, 0, 0, 0})},
        {"DD six bytes", [](ioDwgBitWriter& w) { w.DD(std::bit_cast<double>(0x4000123400000007ull), 2.0); },
         "10" + ByteBits({0x34, 0x12, 7, 0, 0, 0})},
        {"DD whole", [](ioDwgBitWriter& w) { w.DD(-2.0, 2.0); },
         "11" + ByteBits({0, 0, 0, 0, 0, 0, 0, 0xC0})},
        {"H null", [](ioDwgBitWriter& w) { w.H(ioDwgRef::HardOwner, 0); }, ByteBits({0x30})},
        {"H 0x1F", [](ioDwgBitWriter& w) { w.H(ioDwgRef::SoftPointer, 0x1F); }, ByteBits({0x41, 0x1F})},
        {"H 0x1234", [](ioDwgBitWriter& w) { w.H(ioDwgRef::HardPointer, 0x1234); },
         ByteBits({0x52, 0x12, 0x34})},
        {"MC 4", [](ioDwgBitWriter& w) { w.MC(4); }, ByteBits({0x04})},
        {"MC -4", [](ioDwgBitWriter& w) { w.MC(-4); }, ByteBits({0x44})},
        {"MC 0x40 needs a second byte", [](ioDwgBitWriter& w) { w.MC(0x40); }, ByteBits({0xC0, 0x00})},
        {"MC 4650", [](ioDwgBitWriter& w) { w.MC(4650); }, ByteBits({0xAA, 0x24})},
        {"UMC 0x7F", [](ioDwgBitWriter& w) { w.UMC(0x7F); }, ByteBits({0x7F})},
        {"UMC 0x80", [](ioDwgBitWriter& w) { w.UMC(0x80); }, ByteBits({0x80, 0x01})},
        {"MS 0x7FFF", [](ioDwgBitWriter& w) { w.MS(0x7FFF); }, ByteBits({0xFF, 0x7F})},
        {"MS 0x8000", [](ioDwgBitWriter& w) { w.MS(0x8000); }, ByteBits({0x00, 0x80, 0x01, 0x00})},
        {"TV", [](ioDwgBitWriter& w) { w.TV("AB"); }, "01" + ByteBits({2, 'A', 'B'})},
        {"RC after one bit",
         [](ioDwgBitWriter& w) {
             // One bit ahead makes the byte that follows straddle two bytes of the buffer.
             w.B(true);
             w.RC(0xA5);
         },
         "1" + ByteBits({0xA5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ioDwgBitWriter w;
        c.write(w);
        EXPECT_EQ(Bits(w), c.bits);
    }
}

TEST(ioDwgBitWriter, AppendAndPatchWorkAcrossByteBoundaries) {
    ioDwgBitWriter tail;
    tail.B(true);
    tail.RC(0x81);
    ioDwgBitWriter w;
    w.BB(2);
    // A position in bits, here 2, so the patch lands inside a byte.
    const size_t at = w.BitCount();
    w.RL(0);
    w.Append(tail);
    // Patched after the append, so the 9 bits of the tail must come through unchanged.
    w.PatchRL(at, 0xDEADBEEF);
    EXPECT_EQ(Bits(w), "10" + ByteBits({0xEF, 0xBE, 0xAD, 0xDE}) + "1" + ByteBits({0x81}));
    // 2 + 32 + 9 = 43 bits are padded to 48.
    w.PadToByte();
    EXPECT_TRUE(w.IsByteAligned());
    EXPECT_EQ(w.BitCount(), 48u);
}

TEST(ioDwgBitWriter, CrcIsTheReflected16BitCrcAndChecksToZero) {
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(check.data());
    EXPECT_EQ(ioDwgCrc(bytes, check.size(), 0), 0xBB3D); // the catalogued check value
    // No data leaves the seed as it was.
    EXPECT_EQ(ioDwgCrc(bytes, 0, kIoDwgCrcSeed), kIoDwgCrcSeed);
    // The CRC after the data, low byte first, leaves nothing over.
    for (uint16_t seed : {uint16_t(0), kIoDwgCrcSeed}) {
        std::vector<uint8_t> data(bytes, bytes + check.size());
        const uint16_t crc = ioDwgCrc(data.data(), data.size(), seed);
        data.push_back(uint8_t(crc & 0xFF));
        data.push_back(uint8_t(crc >> 8));
        EXPECT_EQ(ioDwgCrc(data.data(), data.size(), seed), 0);
    }
}

} // namespace ioDwgBitWriterTest
