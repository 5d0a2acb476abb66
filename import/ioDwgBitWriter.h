#pragma once
// The bit stream of a DWG file of Release 13 to 2000: values are packed most significant bit
// first, raw multi-byte values are little-endian, and the compressed codes (BB, BS, BL, BD, DD,
// H, MC, UMC, MS, TV, CMC) are those of the published format.  The writer only appends; a value
// written earlier may be rewritten in place (an object's size in bits is known only at its end).
//
// Codes written:
//   B 1 bit; BB 2 bits; RC 8 bits; RS 16; RL 32; RD a 64-bit double; all little-endian.
//   BS: BB 0 + RS | BB 1 + RC (1..255) | BB 2 (0) | BB 3 (256).
//   BL: BB 0 + RL | BB 1 + RC (1..255) | BB 2 (0).
//   BD: BB 0 + RD | BB 1 (1.0) | BB 2 (0.0).
//   DD: a double against a default: BB 0 (equal) | BB 1 + the low 4 bytes | BB 2 + bytes 4, 5,
//       then 0..3 | BB 3 + RD.
//   H: a byte (code << 4 | length) and the handle's value in `length` bytes, high byte first.
//   MC / UMC: 7 bits a byte, low group first, high bit set while more follow; MC's last byte
//       carries the sign in 0x40.  MS: 15 bits a little-endian word, 0x8000 while more follow.
//   TV (Release 2000 and before): BS byte count, then the bytes, no terminator.
//   CMC (Release 2000 and before): BS colour index.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The 16-bit CRC the format puts after every section and object (reflected polynomial 0xA001),
// started from `seed`; sections and objects start from kIoDwgCrcSeed.
uint16_t ioDwgCrc(const uint8_t* bytes, size_t count, uint16_t seed);
inline constexpr uint16_t kIoDwgCrcSeed = 0xC0C1;

// Handle reference codes (the high nibble of an H).
enum class ioDwgRef : uint8_t { Plain = 0, SoftOwner = 2, HardOwner = 3, SoftPointer = 4, HardPointer = 5 };

class ioDwgBitWriter {
public:
    void B(bool bit);
    void BB(unsigned twoBits);
    void RC(uint8_t value);
    void RS(uint16_t value);
    void RL(uint32_t value);
    void RLL(uint64_t value);
    void RD(double value);
    void BS(uint16_t value);
    void BL(uint32_t value);
    void BD(double value);
    void DD(double value, double defaultValue);
    void H(ioDwgRef code, uint64_t handle);
    void MC(int64_t value);
    void UMC(uint64_t value);
    void MS(uint32_t value);
    void TV(std::string_view text);
    void CMC(uint16_t colourIndex) { BS(colourIndex); }
    void Bytes(const uint8_t* bytes, size_t count);
    void Bytes(const std::vector<uint8_t>& bytes) { Bytes(bytes.data(), bytes.size()); }
    // Appends the bits of another stream.
    void Append(const ioDwgBitWriter& other);

    // Fills the last byte with zero bits.
    void PadToByte();
    // Rewrites 32 bits at `bitPosition` (written before as RL) with `value`.
    void PatchRL(size_t bitPosition, uint32_t value);

    size_t BitCount() const { return m_bits; }
    size_t ByteCount() const { return m_bytes.size(); }
    bool IsByteAligned() const { return m_bits % 8 == 0; }
    // The bytes, the last one padded with zero bits.
    const std::vector<uint8_t>& Data() const { return m_bytes; }

private:
    void Bits(uint64_t value, int count); // the low `count` bits, most significant first
    std::vector<uint8_t> m_bytes;
    size_t m_bits = 0;
};
