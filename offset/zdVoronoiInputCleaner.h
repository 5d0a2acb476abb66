#pragma once
// Repairs integer segment input so that the Voronoi builder sees only segments that meet at shared end
// points: drops zero-length segments and duplicates (marking a segment two-sided when its duplicate
// ran the other way), and splits T-junctions, collinear overlaps and crossings.  The builder silently
// returns wrong cells or NaN vertices for any of these.
//
// Cost per repair pass: close pairs come from a uniform grid of about one cell per segment, or, when
// long segments would cover too many cells, from zdSegmentPairFinder's slab tree (O(n log^2 n) plus
// the pairs that meet).  Later passes test only the pieces the last pass made against the rest.
// Large inputs search the tree and test their pairs on a few threads (Options); the pieces are the
// same for any thread count.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct zdGridPoint {
    int64_t x = 0;
    int64_t y = 0;
    friend bool operator==(const zdGridPoint&, const zdGridPoint&) = default;
};

struct zdGridSegment {
    zdGridPoint a;
    zdGridPoint b;
    int arc = -1;   // index of the input arc this chord stands for, -1 for none
    int input = -1; // the caller's index of the segment it came from; kept by every piece of a split
    // A duplicate running the other way was dropped: the region lies on both sides (two outlines
    // sharing a piece of side).  Kept by every piece of a split.
    bool twoSided = false;
};

class zdVoronoiInputCleaner {
public:
    // Called once per repair pass that changed something; may throw to stop the repair.
    using RestartHook = std::function<void()>;

    struct Options {
        // Threads for the search of meeting pairs on large inputs; 0 or less: one per processor the
        // process may run on, 1: the calling thread alone.  The repair is the same for any count.
        int threads = 0;
        // Fewer segments than this are repaired on the calling thread alone: threads cost more
        // than they save there.
        size_t threadsFrom = 20000;
    };

    explicit zdVoronoiInputCleaner(RestartHook onRestart) : m_onRestart(std::move(onRestart)) {}
    zdVoronoiInputCleaner(RestartHook onRestart, const Options& options)
        : m_onRestart(std::move(onRestart)), m_options(options) {}

    // Repairs segs in place.  Lone points that lie inside a segment split it and are otherwise dropped
    // from points when they coincide with a segment end.
    void Clean(std::vector<zdGridSegment>& segs, std::vector<zdGridPoint>& points);

private:
    // A point a segment is to be split at.
    struct Split {
        size_t segment;
        zdGridPoint at;
    };

    // fresh: a flag per segment, kept in step.
    static void DropDegenerate(std::vector<zdGridSegment>& segs, std::vector<char>& fresh);
    // One pass over the close pairs with a fresh segment (one made by the last pass; all at first);
    // true when a segment was split.  fresh comes back flagging the pieces this pass made.
    bool SplitPass(std::vector<zdGridSegment>& segs, const std::vector<zdGridPoint>& points,
                   std::vector<char>& fresh);
    // The steps of a pass.  The Find* steps add to m_splits the points where segments split.
    // Appends to found where segments i and j split each other (a T-junction, an overlap, a crossing).
    // With snapEnds, an end a grid unit beside the other's interior splits it too.
    static void TestPair(const std::vector<zdGridSegment>& segs, size_t i, size_t j,
                         std::vector<Split>& found, bool snapEnds);
    // search(from, to, found) over [0, count) in chunks on `threads`, each chunk's splits joined in order.
    using ChunkSearch = std::function<void(size_t from, size_t to, std::vector<Split>& found)>;
    void InChunks(size_t count, int threads, const ChunkSearch& search);
    // A later pass: the fresh segments against every segment.
    void FindSplitsWithFresh(const std::vector<zdGridSegment>& segs, const std::vector<char>& fresh,
                             int threads);
    // The first pass (or too many fresh pieces): every close pair, from the grid or the slab tree.
    void FindSplitsAmongAll(const std::vector<zdGridSegment>& segs, int threads);
    // Lone points inside fresh segments.
    void FindSplitsAtPoints(const std::vector<zdGridSegment>& segs, const std::vector<zdGridPoint>& points,
                            const std::vector<char>& fresh);
    // Each segment's splits together, in order along it, without repeats.
    void SortSplits(const std::vector<zdGridSegment>& segs);
    // Replaces each split segment by its pieces in place; fresh comes back flagging the pieces.
    void ApplySplits(std::vector<zdGridSegment>& segs, std::vector<char>& fresh) const;

    RestartHook m_onRestart;
    Options m_options;
    // Kept from pass to pass, so that later passes reuse memory already in place.
    std::vector<Split> m_splits;
    // The first pass: ends that rounding moved off a segment they touched snap onto it.
    bool m_snapEnds = false;
};
