/*
 * Packs the grid block in one call and opens an unpacker for reading it back, both through the
 * platform's LZMA coder. The property bytes written by Compress have to be kept with the packed
 * data, because StartUncompress needs them to decode it.
 */
#include "model/cmLzmaMeshBlockCodec.h"

#include "platform/LzmaCodec.h"

namespace {
constexpr int kGridLzmaLevel = 5;
constexpr unsigned kGridLzmaDictionary = 1u << 20;
constexpr int kGridLzmaLiteralContextBits = 3;
constexpr int kGridLzmaLiteralPositionBits = 0;
constexpr int kGridLzmaPositionBits = 2;
constexpr int kGridLzmaFastBytes = 32;
constexpr int kGridLzmaThreads = 2;
} // namespace

int cmLzmaMeshBlockCodec::Compress(const uint8_t* source, size_t sourceLength, uint8_t* dest,
                                   size_t* destLength, uint8_t* properties) const {
    // Passed by address as the capacity of properties; the value left in it is not looked at, and
    // the coder's return code goes back unchanged.
    size_t propertiesSize = kPropertiesSize;
    return LzmaCompress(dest, destLength, source, sourceLength, properties, &propertiesSize, kGridLzmaLevel,
                        kGridLzmaDictionary, kGridLzmaLiteralContextBits, kGridLzmaLiteralPositionBits,
                        kGridLzmaPositionBits, kGridLzmaFastBytes, kGridLzmaThreads);
}

std::unique_ptr<BlockUnpacker> cmLzmaMeshBlockCodec::StartUncompress(const uint8_t* source,
                                                                     size_t sourceLength,
                                                                     const uint8_t* properties) const {
    return std::make_unique<LzmaUnpacker>(properties, kPropertiesSize, source, sourceLength);
}
