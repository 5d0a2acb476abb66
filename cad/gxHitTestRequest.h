#pragma once
// A cursor hit test as the view asks it of layers and drawing objects.  The object hit stores
// its record in `hit`; the request owns it.
#include "cad/zCursorHitInfo.h"
#include "geometry/gePoint2.h"

#include <memory>

// What a hit test looks for.
enum gxHitTestFlags : unsigned {
    kGxHitNodes = 0x01,
    kGxHitSpans = 0x02,
    kGxHitToolpathPreviews = 0x10,
    // A picture under the cursor wins over an outline lying on it (the tracing form picks
    // pictures, whatever is drawn over them).
    kGxHitAreasFirst = 0x20,
};

struct gxHitTestRequest {
    gxHitTestRequest() = default;
    // radius: in drawing units; the node radius is the same.
    gxHitTestRequest(const gePoint2& cursorPoint, double hitRadius, unsigned hitFlags)
        : valid(true), cursor(cursorPoint), radius(hitRadius), radiusSq(hitRadius * hitRadius),
          flags(hitFlags) {}

    bool valid = false; // set by whoever fills in the request
    gePoint2 cursor;
    double radius = 0.0;
    double radiusSq = 0.0; // squared node-hit radius
    unsigned flags = 0;
    std::unique_ptr<zCursorHitInfo> hit;
};
