#pragma once
// Hostile height-grid records (cmMeshModel's archive record, packed form): about 0.6 MB of packed
// bytes announcing a block of 4.29 GB, as few as the packed-size check lets through (one packed
// byte per 8192 announced).  Readers must refuse them without allocating anything near the
// announced size.  Header only, for the tests and the fuzz seeds alike.
#include "model/cmMeshModel.h"
#include "platform/LzmaCodec.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <random>

namespace oversized {

// 32768 x 32767 heights: the largest grid whose block size still fits the record's 32-bit word.
inline constexpr int32_t kColumns = 32768;
inline constexpr int32_t kRows = 32767;
inline constexpr uint32_t kAnnouncedBlockBytes =
    cmMeshModel::kBlockHeaderBytes + 4u * uint32_t(kColumns) * kRows;
// Unpacked bytes the packed streams hold beyond a header.
inline constexpr int kHeldBytes = 600 * 1024;

enum class Stream {
    SmallGridHeader, // a 2 x 2 grid's header, then noise: the header contradicts the size
    HeaderOfTheSize, // a header announcing the 4 GB grid, then 0.6 MB of noise: the stream ends early
    ZeroBytes,       // 0.6 MB of zero bytes as the packed stream (no LZMA stream at all)
};

inline QByteArray Noise(int bytes) {
    std::mt19937 random(20261216);
    QByteArray noise(bytes, Qt::Uninitialized);
    for (char& c : noise)
        c = char(random() & 0xFF);
    return noise;
}

inline QByteArray Header(int32_t columns, int32_t rows) {
    cmMeshModel small(2, 2, 2.0, 2.0);
    small.FillHeights(1.0f);
    QByteArray header = small.GetBlockData().left(cmMeshModel::kBlockHeaderBytes);
    std::memcpy(header.data() + 8, &columns, 4);
    std::memcpy(header.data() + 12, &rows, 4);
    return header;
}

// Properties and packed stream.
inline QByteArray Packed(Stream stream) {
    switch (stream) {
    case Stream::SmallGridHeader:
        return LzmaPack(Header(2, 2) + Noise(kHeldBytes)).value_or(QByteArray());
    case Stream::HeaderOfTheSize:
        return LzmaPack(Header(kColumns, kRows) + Noise(kHeldBytes)).value_or(QByteArray());
    case Stream::ZeroBytes:
        return QByteArray("\x5D\x00\x00\x10\x00", 5) + QByteArray(kHeldBytes, '\0');
    }
    return {};
}

// The whole record, as cmMeshModel::WriteToArchive lays out its packed form.
inline QByteArray Record(Stream stream) {
    const QByteArray packed = Packed(stream);
    const auto word = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    return word(0) + word(kAnnouncedBlockBytes) + word(uint32_t(kLzmaPropsSize)) +
           packed.left(kLzmaPropsSize) + word(uint32_t(packed.size()) - uint32_t(kLzmaPropsSize)) +
           packed.mid(kLzmaPropsSize);
}

// `bytes` with the first packed grid record of a `blockSize`-byte block replaced by Record(stream);
// empty when there is no such record.
inline QByteArray WithRecordReplaced(const QByteArray& bytes, uint32_t blockSize, Stream stream) {
    QByteArray head;
    for (uint32_t word : {0u, blockSize, uint32_t(kLzmaPropsSize)})
        head.append(reinterpret_cast<const char*>(&word), 4);
    const qsizetype at = bytes.indexOf(head);
    if (at < 0 || at + 21 > bytes.size())
        return {};
    uint32_t packedSize = 0;
    std::memcpy(&packedSize, bytes.constData() + at + 17, 4);
    return bytes.left(at) + Record(stream) + bytes.mid(at + 21 + qsizetype(packedSize));
}

} // namespace oversized
