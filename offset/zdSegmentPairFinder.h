#pragma once
// Finds the pairs of integer segments that have a point in common: crossings, touches, T-junctions and
// collinear overlaps.
//
// Model: a segment tree over the distinct end x values.  In each node's slab the segments spanning it
// are sorted by their heights at both sides of the slab, so pairs meeting in the slab are ties or
// order inversions; the spanning segments not in an inversion are then ordered at every x of the slab,
// and each shorter segment finds those it meets by two binary searches.  Only the spanning segments
// caught in an inversion go down the tree with the short ones, so long segments cost O(log n) nodes
// each, however many cells of a grid they would cover.  Vertical segments of one x are paired by a
// separate interval sweep.
//
// Cost: O((n + k) log^2 n) time and O(n log n + k) memory for n segments and k pairs in common.
// Input: segment ends within +-kMaxCoordinate (all predicates exact in 128-bit integers); zero-length
// segments are allowed.  Output: pairs (i < j) of segments with a point in common, each once, sorted:
// all of them, except that a pair whose only common point is an end of both, with the two segments
// on opposite sides of its x, may be left out (such a pair needs no repair).
#include "offset/zdVoronoiInputCleaner.h"

#include <cstdint>
#include <utility>
#include <vector>

class zdSegmentPairFinder {
public:
    // Largest |coordinate| the exact predicates accept: heights are compared as products of three
    // coordinate differences, which must fit 127 bits.
    static constexpr int64_t kMaxCoordinate = int64_t(1) << 31;

    using Pair = std::pair<uint32_t, uint32_t>;

    struct Options {
        // Threads to search the tree's nodes on; 1: the calling thread alone, 0 or less: one per
        // hardware thread.  The pairs are the same for any count.
        int threads = 1;
    };

    // False when an end lies beyond kMaxCoordinate (pairs left empty).
    static bool FindPairs(const std::vector<zdGridSegment>& segs, std::vector<Pair>& pairs,
                          const Options& options);
    // On the calling thread alone.
    static bool FindPairs(const std::vector<zdGridSegment>& segs, std::vector<Pair>& pairs);
};
