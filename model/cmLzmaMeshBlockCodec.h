#pragma once
// The grid record's compressor over the LZMA coder of platform/, with the settings the record
// stores (level 5, 1 MiB dictionary, lc 3, lp 0, pb 2, fb 32).
#include "model/cmMeshBlockCodec.h"

class cmLzmaMeshBlockCodec : public cmMeshBlockCodec {
public:
    int Compress(const uint8_t* source, size_t sourceLength, uint8_t* dest, size_t* destLength,
                 uint8_t* properties) const override;
    std::unique_ptr<BlockUnpacker> StartUncompress(const uint8_t* source, size_t sourceLength,
                                                   const uint8_t* properties) const override;
};
