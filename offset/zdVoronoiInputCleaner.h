#pragma once
// Repairs integer segment input so that the Voronoi builder sees only segments that meet at shared end
// points: drops zero-length segments and duplicates (marking a segment two-sided when its duplicate
// ran the other way), and splits T-junctions, collinear overlaps and crossings.  The builder silently returns
// wrong cells or NaN vertices for any of these.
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

    explicit zdVoronoiInputCleaner(RestartHook onRestart) : m_onRestart(std::move(onRestart)) {}

    // Repairs segs in place.  Lone points that lie inside a segment split it and are otherwise dropped
    // from points when they coincide with a segment end.
    void Clean(std::vector<zdGridSegment>& segs, std::vector<zdGridPoint>& points);

private:
    static void DropDegenerate(std::vector<zdGridSegment>& segs);
    // One pass over all close pairs; true when a segment was split.
    static bool SplitPass(std::vector<zdGridSegment>& segs, const std::vector<zdGridPoint>& points);

    RestartHook m_onRestart;
};
