#pragma once
// LZMA compression of bitmap pixels and height grids inside the project file, over the LZMA
// SDK's coder.  The stored form is the coder's 5 properties bytes followed by the compressed
// stream without an end mark: the reader must know the unpacked size (the records that use it
// store it beside the data).
//
// LzmaCompress and LzmaUncompress keep the SDK's one-call interface and codes (0 OK, SZ_ERROR_*
// otherwise); LzmaPack and LzmaUnpack are the byte-array forms the records use.  Cost: about
// the SDK's speed (a few MB/s at level 5); memory about 11 x the dictionary while compressing.
#include <QByteArray>
#include <cstddef>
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
// *destLen: the unpacked size expected; *srcLen: the packed bytes.  On return both say how many
// were produced and consumed.  SZ_ERROR_DATA for a damaged stream, SZ_ERROR_INPUT_EOF when the
// packed bytes end before *destLen bytes came out.
int LzmaUncompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t* srcLen,
                   const unsigned char* props, size_t propsSize);

// The properties and the stream of `raw`; empty on failure.
std::optional<QByteArray> LzmaPack(const QByteArray& raw);
// Exactly `unpackedSize` bytes from properties and stream, every packed byte used; empty for
// damaged or short data, or when more data follows, and for an `unpackedSize` the packed bytes
// cannot hold (checked before it is allocated).
std::optional<QByteArray> LzmaUnpack(const QByteArray& packed, size_t unpackedSize);
