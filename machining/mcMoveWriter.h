#pragma once
// The writing end of a move builder.  A builder runs twice over the same code: a sizing run
// (no buffer) that only adds up record sizes, then a writing run into a block of exactly that
// many bytes.  Every write of the writing run is checked against the capacity: a record that
// would not fit is not written and the run is marked overrun, so a builder whose two runs
// disagree yields an error and no moves, never a write past the block.
//
// Build() wraps both runs: it calls the builder with a sizing writer, allocates, calls it again
// with a writing writer and hands over the block only when every byte was written and the
// block is sound (see mcMoveBlock).
#include "geometry/gePoint3.h"
#include "machining/mcMoveBlock.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

class mcMoveWriter {
public:
    // A sizing run.
    mcMoveWriter() = default;
    // A writing run into a block of exactly `capacity` bytes.
    explicit mcMoveWriter(size_t capacity);

    bool IsSizing() const { return !m_writing; }
    // Bytes added so far (in a sizing run, the bytes the records would take).
    size_t Offset() const { return m_offset; }
    // A writing run met a record that did not fit; nothing was written from then on.
    bool IsOverrun() const { return m_overrun; }

    // Each adds one record (see mcMoveRecord.h) and returns its size; 0 when it did not fit.
    int32_t WriteLine(int32_t kind, const gePoint3& start, const gePoint3& end);
    int32_t WritePoint(int32_t kind, const gePoint3& point);
    // The 88-byte arc header; the caller adds the pieces after it.
    int32_t WriteArc(const gePoint3& start, const gePoint3& end, double radius, double bulge,
                     const gePoint3& centre, const gePoint3& midPoint, double sweepDegrees,
                     int32_t pieceCount);

    // Ends a writing run: the bytes go into `block` when the run filled the capacity exactly and
    // the records form a sound block; otherwise `block` is cleared, `error` (may be null) says
    // why and the answer is false.  A sizing run cannot finish.
    bool Finish(mcMoveBlock& block, QString* error);

    // Runs `build(writer)` once sizing and once writing.  True with the block filled; false with
    // `block` cleared and `error` set when the runs disagree or the block is unsound.  A builder
    // that writes nothing leaves an empty block (no moves) and answers true.
    template <class Builder> static bool Build(Builder&& build, mcMoveBlock& block, QString* error) {
        mcMoveWriter sizing;
        build(sizing);
        if (sizing.Offset() == 0) {
            block.Clear();
            if (error)
                error->clear();
            return true;
        }
        mcMoveWriter writing(sizing.Offset());
        build(writing);
        return writing.Finish(block, error);
    }

private:
    // Room for `size` more bytes; marks the overrun when there is none.
    uint8_t* Reserve(size_t size);

    bool m_writing = false;
    bool m_overrun = false;
    size_t m_offset = 0;
    std::vector<uint8_t> m_bytes;
};
