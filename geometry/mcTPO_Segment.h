#pragma once
// The elements handed to the toolpath-order optimiser: each stands for one piece machined from
// its start point to its end point (never reversed) and points at what it stands for without
// owning it.  Points are four floats x, y, z, a (a: rotary angle, 0 for contours); the largest
// float marks a point unset.
#include "geometry/geBox2.h"
#include "geometry/gePoint3.h"

#include <array>
#include <limits>

class zdContour;
class zdContourGroup;
class zdContourTreeNode;

inline constexpr float kTpoUnsetCoordinate = std::numeric_limits<float>::max();

struct mcTPO_Point {
    std::array<float, 4> v{kTpoUnsetCoordinate, kTpoUnsetCoordinate, kTpoUnsetCoordinate,
                           kTpoUnsetCoordinate};

    mcTPO_Point() = default;
    mcTPO_Point(float x, float y, float z, float a) : v{x, y, z, a} {}
    // A contour point: a = 0.
    static mcTPO_Point FromPoint3(const gePoint3& p) { return {float(p.x), float(p.y), float(p.z), 0.0f}; }
    bool IsUnset() const { return v[0] == kTpoUnsetCoordinate; }
    // 3D distance (a takes no part), computed in double.
    double DistanceTo(const mcTPO_Point& o) const;
};

class mcTPO_Segment {
public:
    mcTPO_Segment() = default;
    virtual ~mcTPO_Segment() = default;
    mcTPO_Segment(const mcTPO_Segment&) = delete;
    mcTPO_Segment& operator=(const mcTPO_Segment&) = delete;

    mcTPO_Point m_start;
    mcTPO_Point m_end;
    geBox2 m_box;
};

// One contour group of a group list.
class mcTPO_SegmentContourGroup : public mcTPO_Segment {
public:
    mcTPO_SegmentContourGroup() = default;
    zdContourGroup* m_group = nullptr;
};

// One child node of a containment tree; the source position is the contour's place in the
// tree's source group (used when the selection order is kept).
class mcTPO_SegmentContourTreeNode : public mcTPO_Segment {
public:
    mcTPO_SegmentContourTreeNode() = default;
    zdContourTreeNode* m_node = nullptr;
    int m_sourcePosition = 0;
};

// One contour of a group ordered by zdContourGroup::SequenceContours.
class mcTPO_SegmentContour : public mcTPO_Segment {
public:
    mcTPO_SegmentContour() = default;
    zdContour* m_contour = nullptr;
};

// One contour of a group ordered by zdContourGroup::OrderForMachining.
class mcTPO_SegmentContourSort : public mcTPO_Segment {
public:
    mcTPO_SegmentContourSort() = default;
    zdContour* m_contour = nullptr;
};
