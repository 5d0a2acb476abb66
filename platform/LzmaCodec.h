#pragma once
// LZMA compression of bitmap pixels and height grids inside the project file, over the LZMA
// SDK's coder.  The stored form is the coder's 5 properties bytes followed by the compressed
// stream without an end mark: the reader must know the unpacked size (the records that use it
// store it beside the data).
//
// LzmaCompress keeps the SDK's one-call interface and codes (0 OK, SZ_ERROR_* otherwise); reading
// goes piece by piece (LzmaUnpacker), as a block is allocated only as its bytes come out.  LzmaPack
// and LzmaUnpack are the byte-array forms the records use.  Cost: about
// the SDK's speed (a few MB/s at level 5); memory about 11 x the dictionary while compressing.
#include "platform/PackedBlock.h"

#include <QByteArray>
#include <cstddef>
#include <memory>
#include <optional>

inline constexpr size_t kLzmaPropsSize = 5;
// Level and dictionary of the stored records (the SDK's defaults at level 5: 16 MB).
inline constexpr int kLzmaDefaultLevel = 5;
inline constexpr unsigned kLzmaDefaultDictSize = 1u << 24;

// The most bytes one packed byte can stand for: the coder's best ratio (long runs of one byte)
// approaches 7,100 : 1, so an announced unpacked size above this many times the packed bytes
// cannot be right and is refused before anything is allocated for it.
inline constexpr size_t kLzmaMaxExpansion = 8192;
// Whether `unpackedSize` bytes can come out of `packedSize` bytes of stream (properties excluded).
inline bool LzmaUnpackedSizeIsPlausible(size_t unpackedSize, size_t packedSize) {
    return unpackedSize / kLzmaMaxExpansion <= packedSize;
}

// *destLen: the room in dest on entry, the bytes written on return.  *outPropsSize must be 5.
// lc, lp, pb, fb, numThreads: -1 for the defaults.
int LzmaCompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t srcLen,
                 unsigned char* outProps, size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp,
                 int pb, int fb, int numThreads);

// One stream unpacked piece by piece (for UnpackAnnouncedBlock): the buffer the caller grows is
// the coder's dictionary, so no dictionary of the size the properties announce is allocated.
// Codes: SZ_ERROR_DATA for a damaged stream; bad properties give theirs (SZ_ERROR_UNSUPPORTED) at
// the first Continue.  Packed bytes that end early leave the buffer short with code 0.
class LzmaUnpacker : public BlockUnpacker {
public:
    // `stream` (the packed bytes after the properties) must outlive the unpacker.
    LzmaUnpacker(const unsigned char* props, size_t propsSize, const unsigned char* stream,
                 size_t streamSize);
    ~LzmaUnpacker() override;
    LzmaUnpacker(const LzmaUnpacker&) = delete;
    LzmaUnpacker& operator=(const LzmaUnpacker&) = delete;

    int Continue(uint8_t* out, size_t capacity, size_t& produced) override;
    // Packed bytes used so far.
    size_t Consumed() const { return m_consumed; }

private:
    struct Coder;
    std::unique_ptr<Coder> m_coder;
    int m_setUp = 0;
    const unsigned char* m_stream;
    size_t m_streamSize;
    size_t m_consumed = 0;
};

// The properties and the stream of `raw`; empty on failure.
std::optional<QByteArray> LzmaPack(const QByteArray& raw);
// Exactly `unpackedSize` bytes from properties and stream, every packed byte used, through
// UnpackAnnouncedBlock with `header`; empty for damaged or short data, when more data follows,
// for a header that refuses the size, and for an `unpackedSize` the packed bytes cannot hold.
std::optional<QByteArray> LzmaUnpack(const QByteArray& packed, size_t unpackedSize,
                                     const PackedBlockHeader& header = {});
