#pragma once
// The offset form's operation apart from its widgets: the selected vectors offset by one
// distance (closed ones together, outwards or inwards; open ones each to its right or left),
// with sharp corners on request.  Lengths in job units.
#include <memory>

class zdContourGroup;

struct calcOffsetVectorsRequest {
    double distance = 1.0; // its size is taken; the side comes from `outwards`
    bool outwards = true;  // closed vectors outwards and open ones to their right, else inwards / left
    bool sharpCorners = false;
    bool inMM = true;
};

// Sharp corners reach this many distances from the rounded ones at most.
inline constexpr double kCalcSharpCornerReach = 5.0;

// The offsets, or null when there is nothing to offset or the offset failed or came out empty.
std::unique_ptr<zdContourGroup> calcOffsetVectors(zdContourGroup& source,
                                                  const calcOffsetVectorsRequest& request);
