#pragma once
// Unpacking a block whose unpacked size the file announces.  A packed stream may stand for
// thousands of times its own bytes, so its length says little about the size it announces, and
// allocating that size up front lets a few hundred kilobytes ask for gigabytes.  Here the block's
// buffer grows only as bytes come out of the stream (kFirstPackedChunkBytes, then doubling, never
// past the announced size), and the block's own header is tested against the announced size as
// soon as it is out.  A size the stream cannot hold then costs what the stream does hold, and a
// header that does not match the size costs a few bytes of unpacking.  Every packed block of the
// project files (height grids, pictures) is read through UnpackAnnouncedBlock.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The first piece of a block's buffer (bytes); each further piece doubles the buffer.
inline constexpr size_t kFirstPackedChunkBytes = size_t(1) << 20;

// A packed stream unpacked piece by piece into one buffer that its caller grows between calls.
class BlockUnpacker {
public:
    virtual ~BlockUnpacker() = default;
    // Continues the block in `out`, whose first `produced` bytes are those unpacked so far (the
    // caller may have moved them), up to `capacity` bytes, and moves `produced` on.  0 when the
    // buffer is full or the stream is used up before, else the coder's error code.
    virtual int Continue(uint8_t* out, size_t capacity, size_t& produced) = 0;
};

// What a block's header must say: `accepts` sees its first `bytes` bytes and the announced size,
// and answers whether they agree (the header's own sizes, limits of the reader).
struct PackedBlockHeader {
    size_t bytes = 0;
    std::function<bool(const uint8_t* header, size_t announced)> accepts;
};

enum class PackedBlockStatus {
    Unpacked,
    CoderError,     // the coder's code is in `coderCode`
    HeaderRefused,  // the header does not agree with the announced size
    StreamTooShort, // the stream ended before the announced size
    NoMemory,       // a piece of the buffer could not be allocated
};

struct PackedBlockResult {
    PackedBlockStatus status = PackedBlockStatus::Unpacked;
    int coderCode = 0;
    bool ok() const { return status == PackedBlockStatus::Unpacked; }
};

// Exactly `announced` bytes of `unpacker` into `block` (replaced), checked by `header` first.
// Cost: the unpacking of what the stream holds up to the announced size; memory: the buffer,
// at most twice what has come out and never more than the announced size.
PackedBlockResult UnpackAnnouncedBlock(BlockUnpacker& unpacker, size_t announced,
                                       const PackedBlockHeader& header, std::vector<uint8_t>& block);
PackedBlockResult UnpackAnnouncedBlock(BlockUnpacker& unpacker, size_t announced,
                                       const PackedBlockHeader& header, QByteArray& block);
