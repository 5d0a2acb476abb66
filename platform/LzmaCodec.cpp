#include "platform/LzmaCodec.h"

#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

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

struct EncoderDeleter {
    void operator()(void* encoder) const { LzmaEnc_Destroy(encoder, &g_lzmaAlloc, &g_lzmaAlloc); }
};
using Encoder = std::unique_ptr<void, EncoderDeleter>;

// Blocks up to this size are coded by an encoder each thread keeps.  The encoder and its match
// finder's tables take about a megabyte, however small the block: making and clearing them for
// every small picture cost more than coding it (under the address checker most of all, where
// each was a fresh mapping).  The SDK reuses its tables while the sizes they need stay the same
// and sets every state afresh for each block; a larger block takes an encoder of its own, so that
// no thread holds the tables of a large dictionary.
constexpr size_t kKeptEncoderMostBytes = size_t(1) << 16;

SRes Encode(CLzmaEncHandle encoder, unsigned char* dest, SizeT* destLen, const unsigned char* src,
            size_t srcLen, const CLzmaEncProps& props, unsigned char* outProps, SizeT* outPropsSize) {
    SRes result = LzmaEnc_SetProps(encoder, &props);
    if (result == SZ_OK)
        result = LzmaEnc_WriteProperties(encoder, outProps, outPropsSize);
    if (result == SZ_OK)
        result =
            LzmaEnc_MemEncode(encoder, dest, destLen, src, srcLen, 0, nullptr, &g_lzmaAlloc, &g_lzmaAlloc);
    return result;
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
    SRes result = SZ_ERROR_MEM;
    if (srcLen <= kKeptEncoderMostBytes) {
        thread_local Encoder kept;
        if (!kept)
            kept.reset(LzmaEnc_Create(&g_lzmaAlloc));
        if (kept)
            result = Encode(kept.get(), dest, &packed, src, srcLen, props, outProps, &propsSize);
        if (result != SZ_OK)
            kept.reset(); // an encoder that failed part way starts afresh
    } else if (const Encoder own(LzmaEnc_Create(&g_lzmaAlloc)); own) {
        result = Encode(own.get(), dest, &packed, src, srcLen, props, outProps, &propsSize);
    }
    *destLen = packed;
    *outPropsSize = propsSize;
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

struct LzmaUnpacker::Coder {
    CLzmaDec state;
};

LzmaUnpacker::LzmaUnpacker(const unsigned char* props, size_t propsSize, const unsigned char* stream,
                           size_t streamSize)
    : m_coder(std::make_unique<Coder>()), m_stream(stream), m_streamSize(streamSize) {
    LzmaDec_Construct(&m_coder->state);
    // The probabilities only (at most a few MB, by lc and lp): the dictionary is the output.
    m_setUp = props ? LzmaDec_AllocateProbs(&m_coder->state, props, unsigned(propsSize), &g_lzmaAlloc)
                    : SZ_ERROR_PARAM;
    if (m_setUp == SZ_OK)
        LzmaDec_Init(&m_coder->state);
}

LzmaUnpacker::~LzmaUnpacker() {
    LzmaDec_FreeProbs(&m_coder->state, &g_lzmaAlloc);
}

int LzmaUnpacker::Continue(uint8_t* out, size_t capacity, size_t& produced) {
    if (m_setUp != SZ_OK)
        return m_setUp;
    if (produced > capacity || (!out && capacity))
        return SZ_ERROR_PARAM;
    CLzmaDec& coder = m_coder->state;
    // The whole block so far is the dictionary: matches reach back into it wherever it now lies.
    coder.dic = out;
    coder.dicBufSize = capacity;
    coder.dicPos = produced;
    SizeT used = m_streamSize - m_consumed;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    SRes result =
        LzmaDec_DecodeToDic(&coder, capacity, m_stream + m_consumed, &used, LZMA_FINISH_ANY, &status);
    m_consumed += used;
    produced = coder.dicPos;
    // A stream used up before the buffer is full is told by `produced`, as BlockUnpacker says.
    return result;
}

std::optional<QByteArray> LzmaUnpack(const QByteArray& packed, size_t unpackedSize,
                                     const PackedBlockHeader& header) {
    if (size_t(packed.size()) < kLzmaPropsSize ||
        !LzmaUnpackedSizeIsPlausible(unpackedSize, size_t(packed.size()) - kLzmaPropsSize))
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(packed.constData());
    LzmaUnpacker unpacker(in, kLzmaPropsSize, in + kLzmaPropsSize, size_t(packed.size()) - kLzmaPropsSize);
    QByteArray raw;
    if (!UnpackAnnouncedBlock(unpacker, unpackedSize, header, raw).ok() ||
        unpacker.Consumed() != size_t(packed.size()) - kLzmaPropsSize)
        return std::nullopt;
    return raw;
}
