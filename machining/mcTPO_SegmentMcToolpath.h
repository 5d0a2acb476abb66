#pragma once
// One run of a toolpath's packed moves as an ordering element: the bytes from its segment start
// marker to the end of its segment end marker in the toolpath's block.  Start and end points
// are the markers' (a = 0); the box covers the XY of the start marker and of every record up to
// the end marker; the depth is the lowest Z the records between the markers reach.
#include "geometry/mcTPO_Segment.h"

#include <cstddef>

class mcTPO_SegmentMcToolpath : public mcTPO_Segment {
public:
    mcTPO_SegmentMcToolpath() = default;

    size_t m_firstByte = 0; // offset of the start marker
    size_t m_endByte = 0;   // offset just past the end marker
    double m_depth = 0.0;   // lowest Z of the run's moves, job units
    int m_index = 0;        // place among the block's runs
};
