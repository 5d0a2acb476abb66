#pragma once
// Walks a block of packed move records.  The first record is always visited; from each visited
// record the walk steps over its length (an arc with its pieces), then over arc headers (unless
// arcs are visited whole, when their pieces are jumped instead) and kind-5 records (unless they
// are shown), and ends before the end marker.  Every step is bounded by the block's byte count:
// a record that would reach past the end, or a length too short to advance, ends the walk.
#include <cstddef>
#include <cstdint>

struct mcMoveWalkOptions {
    bool arcsWhole = false;   // visit arc headers and jump over their pieces
    bool showSkipped = false; // visit kind-5 records
};

class mcMoveWalker {
public:
    mcMoveWalker(const uint8_t* data, size_t size, mcMoveWalkOptions options = {});

    // The visited record, null when the walk has ended.
    const uint8_t* Current() const { return m_current == kEnded ? nullptr : m_data + m_current; }
    // Byte offset of the visited record in the block.
    size_t Offset() const { return m_current; }
    bool AtEnd() const { return m_current == kEnded; }
    // Steps to the next visited record; false when the walk has ended.
    bool Next();
    // The piece count of the arc whose header the last Next() stepped over into its first piece
    // (arcs not whole); 0 when it entered no arc.
    int32_t EnteredArcPieces() const { return m_enteredArcPieces; }

private:
    static constexpr size_t kEnded = ~size_t(0);

    // Bytes the record at `offset` occupies (an arc with its pieces); 0 when it does not lie
    // whole inside the block.
    size_t RecordSize(size_t offset) const;
    // Applies the skips and the end test from `offset`; the visited offset or kEnded.
    // An arc header stepped over on the way puts its piece count into `arcPieces`.
    size_t Settle(size_t offset, int32_t& arcPieces) const;

    const uint8_t* m_data;
    size_t m_size;
    mcMoveWalkOptions m_options;
    size_t m_current = kEnded;
    int32_t m_enteredArcPieces = 0;
};
