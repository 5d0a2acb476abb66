#include "platform/LzmaCodec.h"

#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
void* LzmaAlloc(void*, size_t size) {
    return size ? std::malloc(size) : nullptr;
}
void LzmaFree(void*, void* address) {
    std::free(address);
}
ISzAlloc g_lzmaAlloc = {LzmaAlloc, LzmaFree};

// Room for a stream that does not shrink: the input, an eighth more and a margin.
size_t PackedBound(size_t rawSize) {
    return rawSize + rawSize / 8 + 1024;
}
} // namespace

int LzmaCompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t srcLen,
                 unsigned char* outProps, size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp,
                 int pb, int fb, int numThreads) {
    if (!dest || !destLen || !outProps || !outPropsSize || (!src && srcLen))
        return SZ_ERROR_PARAM;
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = dictSize;
    props.lc = lc;
    props.lp = lp;
    props.pb = pb;
    props.fb = fb;
    props.numThreads = numThreads;
    // Small blocks need no 16 MB dictionary (the encoder would allocate about 11 times that).
    props.reduceSize = UInt32(std::min<size_t>(srcLen, UINT32_MAX));
    SizeT packed = *destLen;
    SizeT propsSize = *outPropsSize;
    const SRes result = LzmaEncode(dest, &packed, src, srcLen, &props, outProps, &propsSize, 0, nullptr,
                                   &g_lzmaAlloc, &g_lzmaAlloc);
    *destLen = packed;
    *outPropsSize = propsSize;
    return result;
}

int LzmaUncompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t* srcLen,
                   const unsigned char* props, size_t propsSize) {
    if (!dest || !destLen || !srcLen || !props || (!src && *srcLen))
        return SZ_ERROR_PARAM;
    SizeT produced = *destLen;
    SizeT consumed = *srcLen;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    SRes result = LzmaDecode(dest, &produced, src, &consumed, props, unsigned(propsSize), LZMA_FINISH_ANY,
                             &status, &g_lzmaAlloc);
    if (result == SZ_OK && status == LZMA_STATUS_NEEDS_MORE_INPUT)
        result = SZ_ERROR_INPUT_EOF;
    *destLen = produced;
    *srcLen = consumed;
    return result;
}

std::optional<QByteArray> LzmaPack(const QByteArray& raw) {
    QByteArray packed(qsizetype(kLzmaPropsSize + PackedBound(size_t(raw.size()))), '\0');
    size_t streamSize = size_t(packed.size()) - kLzmaPropsSize;
    size_t propsSize = kLzmaPropsSize;
    auto* out = reinterpret_cast<unsigned char*>(packed.data());
    const int result = LzmaCompress(
        out + kLzmaPropsSize, &streamSize, reinterpret_cast<const unsigned char*>(raw.constData()),
        size_t(raw.size()), out, &propsSize, kLzmaDefaultLevel, kLzmaDefaultDictSize, -1, -1, -1, -1, 1);
    if (result != SZ_OK || propsSize != kLzmaPropsSize)
        return std::nullopt;
    packed.resize(qsizetype(kLzmaPropsSize + streamSize));
    return packed;
}

std::optional<QByteArray> LzmaUnpack(const QByteArray& packed, size_t unpackedSize) {
    if (size_t(packed.size()) < kLzmaPropsSize ||
        !LzmaUnpackedSizeIsPlausible(unpackedSize, size_t(packed.size()) - kLzmaPropsSize))
        return std::nullopt;
    QByteArray raw;
    try {
        raw.resize(qsizetype(unpackedSize));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    size_t produced = unpackedSize;
    size_t consumed = size_t(packed.size()) - kLzmaPropsSize;
    const auto* in = reinterpret_cast<const unsigned char*>(packed.constData());
    const int result = LzmaUncompress(reinterpret_cast<unsigned char*>(raw.data()), &produced,
                                      in + kLzmaPropsSize, &consumed, in, kLzmaPropsSize);
    if (result != SZ_OK || produced != unpackedSize || consumed != size_t(packed.size()) - kLzmaPropsSize)
        return std::nullopt;
    return raw;
}
