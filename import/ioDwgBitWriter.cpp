/*
 * Packs values bit by bit into a growing byte vector. Single values go through Bits, which adds a
 * zero byte whenever the last one is full; the raw codes build on it, and the compressed codes put
 * a two-bit tag or a length in front of a shortened value. Vector and bit count move together: the
 * vector holds just the bytes the count needs, and the free bits of the last one are zero.
 */
#include "import/ioDwgBitWriter.h"

#include <array>
#include <bit>
#include <cstring>

namespace {
// Each entry is the result of eight single-bit steps on one byte value, so ioDwgCrc needs one
// lookup per byte. Entry 1 goes from 0x0001 over 0xA001 and 0xF001 to 0xC0C1.
std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        uint16_t c = uint16_t(n);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
        table[n] = c;
    }
    return table;
}
} // namespace

// The result is not inverted at the end, so it can seed the next block and give the same CRC as
// one run over both. A count of 0 returns the seed.
uint16_t ioDwgCrc(const uint8_t* bytes, size_t count, uint16_t seed) {
    static const std::array<uint16_t, 256> table = MakeCrcTable();
    uint16_t crc = seed;
    for (size_t k = 0; k < count; ++k)
        crc = uint16_t((crc >> 8) ^ table[(bytes[k] ^ crc) & 0xFF]);
    return crc;
}

void ioDwgBitWriter::Bits(uint64_t value, int count) {
    for (int k = count - 1; k >= 0; --k) {
        if (m_bits % 8 == 0)
            m_bytes.push_back(0);
        if ((value >> k) & 1)
            m_bytes.back() |= uint8_t(0x80 >> (m_bits % 8));
        ++m_bits;
    }
}

void ioDwgBitWriter::B(bool bit) {
    Bits(bit ? 1 : 0, 1);
}
void ioDwgBitWriter::BB(unsigned twoBits) {
    Bits(twoBits & 3, 2);
}
void ioDwgBitWriter::RC(uint8_t value) {
    Bits(value, 8);
}
void ioDwgBitWriter::RS(uint16_t value) {
    RC(uint8_t(value & 0xFF));
    RC(uint8_t(value >> 8));
}
void ioDwgBitWriter::RL(uint32_t value) {
    RS(uint16_t(value & 0xFFFF));
    RS(uint16_t(value >> 16));
}
void ioDwgBitWriter::RLL(uint64_t value) {
    RL(uint32_t(value & 0xFFFFFFFFu));
    RL(uint32_t(value >> 32));
}
void ioDwgBitWriter::RD(double value) {
    RLL(std::bit_cast<uint64_t>(value));
}

void ioDwgBitWriter::BS(uint16_t value) {
    // 0 and 256 cost 2 bits, 1 to 255 cost 10, the rest 18.
    if (value == 0) {
        BB(2);
    } else if (value == 256) {
        BB(3);
    } else if (value < 256) {
        BB(1);
        RC(uint8_t(value));
    } else {
        BB(0);
        RS(value);
    }
}

void ioDwgBitWriter::BL(uint32_t value) {
    if (value == 0) {
        BB(2);
    } else if (value < 256) {
        BB(1);
        RC(uint8_t(value));
    } else {
        BB(0);
        RL(value);
    }
}

void ioDwgBitWriter::BD(double value) {
    // Bit patterns are compared, not values: -0.0 == 0.0 holds, but the short tag would lose the
    // sign, so -0.0 is written in full.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    if (bits == std::bit_cast<uint64_t>(0.0)) {
        BB(2);
    } else if (bits == std::bit_cast<uint64_t>(1.0)) {
        BB(1);
    } else {
        BB(0);
        RD(value);
    }
}

void ioDwgBitWriter::DD(double value, double defaultValue) {
    // With default 100.0 (0x4059000000000000), 100.5 (0x4059200000000000) shares only the top 16
    // bits: tag 2, bytes 0x00 and 0x20, then a zero RL, 50 bits instead of 66.
    const uint64_t v = std::bit_cast<uint64_t>(value);
    const uint64_t d = std::bit_cast<uint64_t>(defaultValue);
    if (v == d) {
        BB(0);
    } else if ((v >> 32) == (d >> 32)) {
        BB(1);
        RL(uint32_t(v & 0xFFFFFFFFu));
    } else if ((v >> 48) == (d >> 48)) {
        BB(2);
        RC(uint8_t(v >> 32));
        RC(uint8_t(v >> 40));
        RL(uint32_t(v & 0xFFFFFFFFu));
    } else {
        BB(3);
        RD(value);
    }
}

void ioDwgBitWriter::H(ioDwgRef code, uint64_t handle) {
    // Leading zero bytes are dropped: handle 0x1F2 as SoftPointer gives 42 01 F2, and handle 0 is
    // the code byte alone with length 0.
    int length = 0;
    while (length < 8 && (handle >> (8 * length)) != 0)
        ++length;
    RC(uint8_t((unsigned(code) << 4) | unsigned(length)));
    for (int k = length - 1; k >= 0; --k)
        RC(uint8_t(handle >> (8 * k)));
}

void ioDwgBitWriter::MC(int64_t value) {
    const bool negative = value < 0;
    uint64_t magnitude = negative ? uint64_t(-value) : uint64_t(value);
    // The limit is 0x40, not 0x80, because the last byte needs that bit for the sign: 100 gives E4
    // 00, -100 gives E4 40, -5 gives 45.
    while (magnitude >= 0x40) {
        RC(uint8_t((magnitude & 0x7F) | 0x80));
        magnitude >>= 7;
    }
    RC(uint8_t(magnitude | (negative ? 0x40 : 0)));
}

void ioDwgBitWriter::UMC(uint64_t value) {
    while (value >= 0x80) {
        RC(uint8_t((value & 0x7F) | 0x80));
        value >>= 7;
    }
    RC(uint8_t(value));
}

void ioDwgBitWriter::MS(uint32_t value) {
    // 0x12345 gives the words 0xA345 and 0x0002, in bytes 45 A3 02 00.
    while (value > 0x7FFF) {
        RS(uint16_t((value & 0x7FFF) | 0x8000));
        value >>= 15;
    }
    RS(uint16_t(value));
}

void ioDwgBitWriter::TV(std::string_view text) {
    BS(uint16_t(text.size()));
    for (char c : text)
        RC(uint8_t(c));
}

void ioDwgBitWriter::Bytes(const uint8_t* bytes, size_t count) {
    if (IsByteAligned()) {
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        m_bits += 8 * count;
        return;
    }
    for (size_t k = 0; k < count; ++k)
        RC(bytes[k]);
}

void ioDwgBitWriter::Append(const ioDwgBitWriter& other) {
    // Only counted bits are taken over, not the padding: of 11 bits, one byte is copied whole and
    // the top three bits of the next are shifted down by 5 for Bits.
    const size_t whole = other.m_bits / 8;
    Bytes(other.m_bytes.data(), whole);
    if (const int rest = int(other.m_bits % 8))
        Bits(uint64_t(other.m_bytes[whole] >> (8 - rest)), rest);
}

void ioDwgBitWriter::PadToByte() {
    // The free bits are zero already, so only the count moves: 11 becomes 16, and 16 stays 16.
    m_bits = m_bytes.size() * 8;
}

void ioDwgBitWriter::PatchRL(size_t bitPosition, uint32_t value) {
    // RL is four RCs of the low byte first, each most significant bit first.
    for (int byte = 0; byte < 4; ++byte) {
        const uint8_t b = uint8_t(value >> (8 * byte));
        for (int k = 7; k >= 0; --k) {
            // The position is the BitCount() from just before the RL was written and may fall
            // inside a byte. Bits are cleared as well as set, so nothing of the old value remains.
            const size_t at = bitPosition + size_t(byte * 8 + (7 - k));
            const uint8_t mask = uint8_t(0x80 >> (at % 8));
            if ((b >> k) & 1)
                m_bytes[at / 8] |= mask;
            else
                m_bytes[at / 8] &= uint8_t(~mask);
        }
    }
}
