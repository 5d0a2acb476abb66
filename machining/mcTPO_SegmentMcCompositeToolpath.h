#pragma once
// One member toolpath of a composite as an ordering element: machined from its first cut point
// to its end point, boxed by its XY bounds.  Points the member, never owns it.
#include "geometry/mcTPO_Segment.h"

#include <memory>

class mcToolpath;

class mcTPO_SegmentMcCompositeToolpath : public mcTPO_Segment {
public:
    mcTPO_SegmentMcCompositeToolpath() = default;

    // Null for a null member, or one without a cut, an end point or bounds.
    static std::unique_ptr<mcTPO_SegmentMcCompositeToolpath> FromMember(mcToolpath* member);

    mcToolpath* m_toolpath = nullptr;
};
