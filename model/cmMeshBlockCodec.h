#pragma once
// The compressor of the grid's archive record.  The record stores its block LZMA-compressed
// (level 5, 1 MiB dictionary, lc 3, lp 0, pb 2, fb 32, 2 threads, 5 property bytes); the LZMA
// library sits in platform/ and plugs in through this interface, so the grid stays free of it.
// Without a codec the record is written raw, and a compressed record cannot be read.
//
// Return codes follow the LZMA SDK: 0 success, 2 memory, 5 parameter, 7 output overflow,
// 12 thread error; anything else is reported as unknown.
#include "platform/PackedBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class cmMeshBlockCodec {
public:
    static constexpr size_t kPropertiesSize = 5;

    virtual ~cmMeshBlockCodec() = default;
    // Packs `source` into `dest` (capacity *destLength, the packed length on return) and writes
    // kPropertiesSize bytes of properties.
    virtual int Compress(const uint8_t* source, size_t sourceLength, uint8_t* dest, size_t* destLength,
                         uint8_t* properties) const = 0;
    // An unpacker of `source` (which must outlive it) with kPropertiesSize bytes of properties,
    // for UnpackAnnouncedBlock: the block grows only as bytes come out.
    virtual std::unique_ptr<BlockUnpacker> StartUncompress(const uint8_t* source, size_t sourceLength,
                                                           const uint8_t* properties) const = 0;
};
