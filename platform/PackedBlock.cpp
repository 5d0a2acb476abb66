/*
 * Unpacks a block in rounds: one shared loop enlarges the buffer, lets the unpacker fill it and
 * judges the outcome before enlarging again. `produced` carries the position between rounds. Both
 * public overloads run this loop and differ only in buffer type.
 */
#include "platform/PackedBlock.h"

#include <algorithm>
#include <new>

namespace {

// Room for exactly `bytes` in the buffer, the bytes already in it kept.
bool GrowTo(std::vector<uint8_t>& block, size_t bytes) {
    // Reserving first asks for the exact size; a bare resize may over-allocate, beyond the
    // announced total.
    block.reserve(bytes);
    block.resize(bytes);
    return true;
}

bool GrowTo(QByteArray& block, size_t bytes) {
    block.reserve(qsizetype(bytes));
    block.resize(qsizetype(bytes));
    return size_t(block.size()) == bytes;
}

template <class Buffer>
PackedBlockResult Unpack(BlockUnpacker& unpacker, size_t announced, const PackedBlockHeader& header,
                         Buffer& block) {
    block = Buffer();
    size_t produced = 0;
    // The header comes out first, alone, so that a size it contradicts is never allocated.
    size_t capacity = std::min(announced, header.accepts ? header.bytes : kFirstPackedChunkBytes);
    bool headerTested = !header.accepts;
    for (;;) {
        try {
            if (!GrowTo(block, capacity))
                return {PackedBlockStatus::NoMemory};
        } catch (const std::bad_alloc&) {
            block = Buffer();
            return {PackedBlockStatus::NoMemory};
        }
        // Fetched anew each round, because growing may have moved the buffer.
        auto* out = reinterpret_cast<uint8_t*>(block.data());
        if (const int code = unpacker.Continue(out, capacity, produced); code != 0) {
            block = Buffer();
            return {PackedBlockStatus::CoderError, code};
        }
        // Code 0 with room left means the stream has ended.
        if (produced < capacity) {
            block = Buffer();
            return {PackedBlockStatus::StreamTooShort};
        }
        if (!headerTested) {
            headerTested = true;
            // The size comparison must come first: a block shorter than its header would make
            // `accepts` read past the buffer.
            if (header.bytes > announced || !header.accepts(out, announced)) {
                block = Buffer();
                return {PackedBlockStatus::HeaderRefused};
            }
        }
        if (produced == announced)
            return {};
        // With 5 MiB announced and no header test, the capacities are 1, 2, 4 and 5 MiB; after a
        // 40-byte header, 1 MiB follows.
        capacity = std::min(announced, std::max(kFirstPackedChunkBytes, 2 * capacity));
    }
}

} // namespace

PackedBlockResult UnpackAnnouncedBlock(BlockUnpacker& unpacker, size_t announced,
                                       const PackedBlockHeader& header, std::vector<uint8_t>& block) {
    return Unpack(unpacker, announced, header, block);
}

PackedBlockResult UnpackAnnouncedBlock(BlockUnpacker& unpacker, size_t announced,
                                       const PackedBlockHeader& header, QByteArray& block) {
    return Unpack(unpacker, announced, header, block);
}
