#pragma once
// A short closed tour, or a short path between two given points, through 2D points under the
// Euclidean distance in double precision.  Our own Lin-Kernighan-style local search, from the
// public literature: a greedy-edge start, then sequential exchanges of 2-opt flips (each
// step removes one tour edge and adds one candidate edge, with a positive partial gain, up to a
// depth limit; depth 2 and 3 are the 3-opt and 4-opt sequential moves), searched from a queue
// of points whose don't-look bit is off, over candidate lists of nearest neighbours, and an
// Or-opt move (a segment of up to three points put elsewhere) where no exchange gains; then
// double-bridge kicks inside a short window, each followed by a local repair by the exchanges
// alone, kept only when the tour got shorter.  A fixed edge is never broken, which turns the closed
// tour into a path with fixed ends.  Fewer than 10 points are solved exactly.
//
// Deterministic for a given seed.  Cost: building the candidate lists O(n log n); the local
// search about O(n) moves, each flip O(n) at worst (the shorter side of the tour is reversed);
// each kick touches a window of at most 3 x maxKickSegmentLength points before its repair, and
// the kicks are bounded by the point count (kSteepKickWork, kKickWork).
#include "geometry/gePoint2.h"

#include <cstdint>
#include <functional>
#include <vector>

struct mcTPO_TourOptions {
    // Candidate edges per point: its nearest neighbours.
    int neighbourCount = 10;
    // Flips in one sequential move.  Three (the sequential 3-opt and 4-opt moves) with more kicks
    // gives shorter tours in the same time than deeper moves with fewer kicks: most kicks are
    // taken back, and a shallow repair makes each one cheap.
    int maxDepth = 3;
    // Candidates tried at each depth of a move (the last entry for deeper levels).
    std::vector<int> breadth{4, 2};
    // Double-bridge kicks after the first local optimum; negative: kDefaultKicksPerPoint per
    // point, but at least kMinDefaultKicks (ten per point at most) and at most kMaxDefaultKicks
    // and the larger of kSteepKickWork over the square of the point count and kKickWork over the
    // count.  A kick costs about the same from ten to twenty thousand points, so the time follows
    // the kicks: 22,000 bring sets of up to 15,000 points within 1 % of the shortest tour (about
    // 0.6 s on one core); from about 15,400 points the kicks fall with the square of the count,
    // so that 20,000 points take under half a second, and from about 21,300 with the count, which
    // holds the time about level.  Small sets gain most from the extra kicks: a few hundred drill
    // holes come within about half a percent of the shortest tour.
    int kickCount = -1;
    static constexpr int kDefaultKicksPerPoint = 5;
    static constexpr int kMinDefaultKicks = 8000;
    static constexpr int kMaxDefaultKicks = 22000;
    static constexpr int64_t kSteepKickWork = 5200000000000;
    static constexpr int64_t kKickWork = 244000000;
    // Longest of the three segments a kick moves, in tour positions: kKickSegmentSpan over the
    // point count, between these two.  Longer segments give shorter tours for more time a
    // kick, which the smaller sets can afford.
    int kickSegmentLength = 50;
    int maxKickSegmentLength = 200;
    static constexpr int kKickSegmentSpan = 1000000;
    uint64_t seed = 0x2545F4914F6CDD1DULL;
    // More points than this are refused (an empty answer), which bounds the work.
    int maxPoints = 1000000;
    // Asked now and then during the search (before each kick, and every thousand or so points
    // the local search tries from); false abandons it, and the answer is then empty.  Its answers
    // change nothing else: a search it lets run is the same as one without it.  May be empty.
    std::function<bool()> keepGoing;
};

class mcTPO_TourSolver {
public:
    explicit mcTPO_TourSolver(const mcTPO_TourOptions& options = {}) : m_options(options) {}

    // Points must be finite (the caller checks).
    // Every index once; a closed tour starting at index 0.
    std::vector<int> FindTour(const std::vector<gePoint2>& points) const;
    // Every index once, starting at `first` and ending at `last` (first != last, both valid);
    // empty when they are not.  Both answer empty for more than maxPoints points, and when
    // keepGoing stopped the search.
    std::vector<int> FindPath(const std::vector<gePoint2>& points, int first, int last) const;

    // Lengths measured with the solver's distance, for tests and benchmarks.
    static double TourLength(const std::vector<gePoint2>& points, const std::vector<int>& tour);
    static double PathLength(const std::vector<gePoint2>& points, const std::vector<int>& path);

private:
    mcTPO_TourOptions m_options;
};
