/*
 * Turns 24-bit pixels into a single-image GIF held in memory. Encode first has Quantize build a
 * palette and one index per pixel, writes the header and colour table, then has CompressIndices
 * code the indices and cuts the result into length-prefixed blocks. BitWriter collects the
 * variable-width codes for the compressor. No state outlives a call.
 */
#include "view3d/z3dGifEncoder.h"

#include "util/utCQuantizer.h"
#include "util/utNearestColour.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Packs variable-width codes into bytes, least significant bit first.
class BitWriter {
public:
    // The code must fit in its bits, or it would spill into the next one. At most 7 bits wait
    // between calls, so a 12-bit code fits the 32-bit buffer. Codes 4, 5 and 1 at 3 bits give 4 |
    // 40 | 64 = 108 as the first byte, with one bit left over.
    void Put(int code, int bits) {
        m_buffer |= uint32_t(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes.push_back(uint8_t(m_buffer & 0xFF));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    // Pads the last partial byte with zero bits and moves the bytes out, so it has to be the last
    // call on a writer.
    std::vector<uint8_t> Finish() {
        if (m_count > 0)
            m_bytes.push_back(uint8_t(m_buffer & 0xFF));
        m_buffer = 0;
        m_count = 0;
        return std::move(m_bytes);
    }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_buffer = 0;
    int m_count = 0;
};

constexpr int kMaxCode = 4095; // 12-bit codes

void PutLittle16(QByteArray& out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

} // namespace

z3dPalette z3dGifEncoder::Quantize(const uint8_t* rgb, int width, int height, int stride, int maxColours) {
    z3dPalette result;
    if (!rgb || width <= 0 || height <= 0)
        return result;
    // The clamp to 256 entries lets an index fit the uint8_t it is stored in.
    utCQuantizer quantizer(std::clamp(maxColours, 1, kMaxColours), utCQuantizer::kMaxColourBits);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rgb + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x, p += 3)
            quantizer.AddColour(p[0], p[1], p[2]);
    }
    utNearestColour nearest(quantizer.FillPalette());
    // The indices refer to the palette held by nearest, so the colours are copied from there, in
    // that order.
    for (const utRgbQuad& c : nearest.Palette())
        result.colours.push_back(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue));
    result.indices.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rgb + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x, p += 3)
            result.indices[size_t(y) * size_t(width) + size_t(x)] = nearest.Of(p[0], p[1], p[2]);
    }
    return result;
}

std::vector<uint8_t> z3dGifEncoder::CompressIndices(const std::vector<uint8_t>& indices, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    BitWriter out;
    std::unordered_map<uint32_t, int> table; // (prefix code << 8 | byte) -> code
    int codeSize = minCodeSize + 1;
    int next = end + 1;
    out.Put(clear, codeSize);
    if (indices.empty()) {
        out.Put(end, codeSize);
        return out.Finish();
    }
    int prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const uint8_t byte = indices[i];
        // Prefix codes need 12 bits at most, so prefix and byte share the 32-bit key without
        // overlap.
        const uint32_t key = uint32_t(prefix) << 8 | byte;
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        out.Put(prefix, codeSize);
        // With minCodeSize 2 the first free code is 6 and codes start at 3 bits; entries 6 and 7
        // fit, and adding entry 8 widens the following codes to 4 bits.
        if (next <= kMaxCode) {
            // A code needs one more bit once the next free code no longer fits.
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
            table.emplace(key, next++);
        } else {
            // The table is full: the clear code goes out at the current width, and only then do
            // table and width start again.
            out.Put(clear, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            next = end + 1;
        }
        prefix = byte;
    }
    out.Put(prefix, codeSize);
    out.Put(end, codeSize);
    return out.Finish();
}

QByteArray z3dGifEncoder::Encode(const uint8_t* rgb, int width, int height, int stride) {
    const z3dPalette palette = Quantize(rgb, width, height, stride);
    if (palette.colours.empty() || width > 0xFFFF || height > 0xFFFF)
        return {};
    int tableBits = 1; // the colour table holds 2^tableBits entries
    while ((1 << tableBits) < int(palette.colours.size()))
        ++tableBits;
    QByteArray out("GIF89a");
    PutLittle16(out, width);
    PutLittle16(out, height);
    out.append(char(0x80 | (7 << 4) | (tableBits - 1))); // global table, 8-bit colour resolution
    out.append(char(0));                                 // background index
    out.append(char(0));                                 // square pixels
    for (int i = 0; i < (1 << tableBits); ++i) {
        // The table size is a power of two, so unused entries are padded with black: 5 colours
        // take 8 entries.
        const uint32_t c = i < int(palette.colours.size()) ? palette.colours[size_t(i)] : 0u;
        out.append(char((c >> 16) & 0xFF));
        out.append(char((c >> 8) & 0xFF));
        out.append(char(c & 0xFF));
    }
    out.append(',');
    PutLittle16(out, 0);
    PutLittle16(out, 0);
    PutLittle16(out, width);
    PutLittle16(out, height);
    out.append(char(0)); // no local table, not interlaced
    // GIF does not allow a minimum code size below 2, even for a two-colour table.
    const int minCodeSize = std::max(2, tableBits);
    out.append(char(minCodeSize));
    const std::vector<uint8_t> data = CompressIndices(palette.indices, minCodeSize);
    // Each block starts with its length in one byte, so 600 bytes become blocks of 255, 255 and
    // 90.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        out.append(char(n));
        out.append(reinterpret_cast<const char*>(data.data() + at), qsizetype(n));
    }
    out.append(char(0)); // end of the image data
    out.append(';');
    return out;
}
