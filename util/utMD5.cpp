/*
 * Runs text or a height grid through Qt's MD5 and leaves the hexadecimal digest in the object's
 * one buffer, which both methods share.
 */
#include "util/utMD5.h"

#include "util/utFloatGrid.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <cstdio>
#include <cstring>

namespace {
// Rows are fed in pieces of this many floats, so a big grid needs no second copy.
constexpr int kFloatsPerChunk = 4096;

void WriteHex(const QByteArray& digest, char (&text)[33]) {
    // Each call writes two digits and a terminator that the next pair overwrites; the last
    // terminator lands in text[32].
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", unsigned(uint8_t(digest[i])));
}
} // namespace

const char* utMD5::DigestString(const char* text) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (text)
        hash.addData(QByteArrayView(text, qsizetype(std::strlen(text))));
    WriteHex(hash.result(), m_text);
    return m_text;
}

const char* utMD5::DigestMesh(const utFloatGrid& grid) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    const float* heights = grid.Heights();
    const int64_t count = grid.GetCellCount();
    uint32_t chunk[kFloatsPerChunk];
    // Null heights skip the loop; 10000 cells go in passes of 4096, 4096 and 1808.
    for (int64_t done = 0; heights && done < count;) {
        const int n = int(std::min<int64_t>(kFloatsPerChunk, count - done));
        for (int i = 0; i < n; ++i) {
            uint32_t bits;
            // The bits are copied because reading a float through an integer pointer breaks the
            // aliasing rules.
            std::memcpy(&bits, heights + done + i, sizeof bits);
            chunk[i] = qToLittleEndian(bits);
        }
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(chunk), qsizetype(n) * 4));
        done += n;
    }
    WriteHex(hash.result(), m_text);
    return m_text;
}
