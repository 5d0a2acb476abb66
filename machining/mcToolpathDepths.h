#pragma once
// The pass depths of a contour-based toolpath: one depth per pass, positive downwards below the
// start depth, in cutting order.  GetDepth adds the start depth, so a list planned from the
// material surface can be moved down as a whole.  Depths turn into absolute Z only when moves
// are written (DepthToZ).
//
// Archive form (version 2): int32 version, int32 count, count doubles, double start depth (from
// 2).  Reading appends to the list; a version-1 list keeps its start depth.
#include <cstdint>
#include <vector>

class Archive;

class mcToolpathDepths {
public:
    static constexpr int32_t kVersion = 2;

    mcToolpathDepths() = default;
    mcToolpathDepths(const mcToolpathDepths&) = default;
    mcToolpathDepths& operator=(const mcToolpathDepths&) = default;
    virtual ~mcToolpathDepths() = default;

    void AddDepth(double depth) { m_depths.push_back(depth); }
    // The stored depth plus the start depth; std::out_of_range outside 0 .. count - 1.
    double GetDepth(int index) const;
    int GetCount() const { return int(m_depths.size()); }
    double GetStartDepth() const { return m_startDepth; }
    void SetStartDepth(double depth) { m_startDepth = depth; }
    void CopyFrom(const mcToolpathDepths& other);

    virtual void Serialize(Archive& ar);

private:
    double m_startDepth = 0.0;
    std::vector<double> m_depths;
};

// Equal passes down to `cutDepth` (positive, below the start depth) with steps of at most
// about `stepDown`: n = cutDepth / stepDown truncated, one more when the rest exceeds a tenth of
// the step, at least 1; the depths are cutDepth / n, 2 cutDepth / n, ..., cutDepth.  Appends to
// `depths` and sets its start depth.  False, with nothing added and the start depth left, for a
// step not above 0, a depth that is not finite or more than 100000 passes.  Depth 10 with
// step-down 3 gives 2.5, 5, 7.5, 10; 9.2 gives three of 3.0667.
bool mcFillEqualPassDepths(mcToolpathDepths& depths, double startDepth, double cutDepth, double stepDown);
