#pragma once
// Where a selection is mirrored to: beside one of its box's edges, or flipped in place about its
// own centre line (or the job's).  Shared by the mirror form and the select tool's H and V keys.
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"

#include <optional>

// The values are the ones the mirror form's buttons stand for.
enum class gxMirrorKind : int {
    Left = 0,           // the image lies left of the box
    Right = 1,          // ... right of it
    Top = 2,            // ... above it
    Bottom = 3,         // ... below it
    FlipHorizontal = 4, // left and right exchanged in place
    FlipVertical = 5,   // top and bottom exchanged in place
};

// The clear gap, in job units, between a mirrored copy and its source is twice this.
inline constexpr double kGxMirrorCopyGapMM = 0.001;
inline constexpr double kGxMirrorCopyGapInch = 0.00003937007874;

// The mirroring about the line the kind picks.  `gap` (job units) moves an edge's line outwards
// so a copy does not touch its source; `jobCentre`, when given, is the line of the two flips.
// Empty for an invalid box or an unknown kind.
std::optional<geMatrix3> gxMirrorMatrix(gxMirrorKind kind, const geBox2& box, double gap,
                                        const std::optional<gePoint2>& jobCentre = std::nullopt);
