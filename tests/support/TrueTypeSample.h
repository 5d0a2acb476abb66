#pragma once
// A small TrueType font built byte by byte for the Type 42 tests and the fuzz seeds: two glyphs
// (.notdef and a triangle), the triangle reached through a Unicode 'cmap' for "A", and a 'post'
// table of format 3 (no glyph names), so that the names come from the 'cmap'.
#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace truetypesample {

inline void Put16(QByteArray& bytes, qsizetype at, uint16_t value) {
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xFF);
}

inline void Put32(QByteArray& bytes, qsizetype at, uint32_t value) {
    Put16(bytes, at, uint16_t(value >> 16));
    Put16(bytes, at + 2, uint16_t(value & 0xFFFF));
}

inline QByteArray Words(std::initializer_list<int> words) {
    QByteArray bytes(qsizetype(words.size()) * 2, '\0');
    qsizetype at = 0;
    for (int word : words) {
        Put16(bytes, at, uint16_t(word));
        at += 2;
    }
    return bytes;
}

// The tables in the order of their tags, as the directory lists them.
inline std::vector<std::pair<const char*, QByteArray>> Tables() {
    QByteArray head(54, '\0');
    Put32(head, 0, 0x00010000);
    Put32(head, 12, 0x5F0F3CF5);
    Put16(head, 18, 1000); // units per em
    Put16(head, 40, 500);  // xMax
    Put16(head, 42, 700);  // yMax
    QByteArray hhea(36, '\0');
    Put32(hhea, 0, 0x00010000);
    Put16(hhea, 4, 800);
    Put16(hhea, 34, 2); // horizontal metrics
    QByteArray maxp(32, '\0');
    Put32(maxp, 0, 0x00010000);
    Put16(maxp, 4, 2); // glyphs
    // The triangle: one contour of three points on the curve, coordinates as 16-bit deltas.
    QByteArray glyf = Words({1, 0, 0, 500, 700, 2, 0}) + QByteArray("\x01\x01\x01", 3) +
                      Words({0, 250, 250, 0, 700, -700}) + QByteArray(1, '\0');
    QByteArray cmap = Words({0, 1, 3, 1, 0, 12}) +
                      Words({4, 32, 0, 4, 4, 1, 0, 'A', 0xFFFF, 0, 'A', 0xFFFF, 1 - 'A', 1, 0, 0});
    QByteArray post(32, '\0');
    Put32(post, 0, 0x00030000);
    return {{"cmap", cmap},
            {"glyf", glyf},
            {"head", head},
            {"hhea", hhea},
            {"hmtx", Words({500, 0, 500, 0})},
            {"loca", Words({0, 0, int(glyf.size() / 2)})},
            {"maxp", maxp},
            {"post", post}};
}

inline QByteArray Font() {
    const auto tables = Tables();
    const int count = int(tables.size());
    QByteArray font(12 + 16 * count, '\0');
    Put32(font, 0, 0x00010000);
    Put16(font, 4, uint16_t(count));
    for (int k = 0; k < count; ++k) {
        const QByteArray& bytes = tables[size_t(k)].second;
        const qsizetype record = 12 + 16 * k;
        font.replace(record, 4, tables[size_t(k)].first);
        Put32(font, record + 8, uint32_t(font.size()));
        Put32(font, record + 12, uint32_t(bytes.size()));
        font += bytes;
        font += QByteArray((4 - bytes.size() % 4) % 4, '\0');
    }
    return font;
}

// Where the directory record of the table with this index is.
inline qsizetype Record(int index) {
    return 12 + 16 * index;
}

} // namespace truetypesample
