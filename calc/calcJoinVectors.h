#pragma once
// The join form's operation apart from its widgets: open vectors whose ends meet within a
// tolerance joined end to end, and the counts of closed and open vectors before and after that
// the form shows while the user picks a tolerance.  Lengths in job units.
#include "platform/Guid.h"

#include <memory>
#include <vector>

class zdContourGroup;

struct calcJoinCounts {
    int closedBefore = 0;
    int openBefore = 0;
    int closedAfter = 0;
    int openAfter = 0;
    // Joining would close a vector or leave fewer open ones.
    bool canJoin = false;
};

// What joining the selection's copies would give; the copies are used up (their open contours
// go into the join).  A tolerance of 0 or less joins nothing.
calcJoinCounts calcJoinPreview(zdContourGroup& vectors, double toleranceJobUnits);

struct calcJoinResult {
    // Every contour made from the open ones: closed by the join or still open.  Null when there
    // was nothing open or the join failed.
    std::unique_ptr<zdContourGroup> joined;
    // The vectors the result replaces: every open one that went in, joined or not.
    std::vector<UUID> replaced;
};

// Takes the open contours out of `vectors` (the closed ones stay) and joins them.
calcJoinResult calcJoinOpenVectors(zdContourGroup& vectors, double toleranceJobUnits);
