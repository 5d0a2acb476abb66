#pragma once
// One end of an open contour while the rejoiner works: the pieces are joined end to end by
// matching these.  The two ends of a contour are each other's partners; the contour itself is
// owned by the rejoiner's piece store (slot `piece`), the ends only point at it.
#include "geometry/gePoint3.h"
#include "platform/Guid.h"

#include <memory>
#include <vector>

class zdContour;
class zdSpan;
class zdUuidRecorder;

enum zdContourEndKind : int {
    kZdEndStart = 0,  // the start of its contour
    kZdEndEnd = 1,    // the end of its contour
    kZdEndUsed = 2,   // joined into another contour
    kZdEndClosed = 3, // the start of a contour that came back to itself
};

// Two joined spans whose unit directions sum to less than this (squared) would turn straight
// back on themselves.
inline constexpr double kZdReversalLimitSq = 1e-9;

using zdContourPieces = std::vector<std::unique_ptr<zdContour>>;

class zdContourEnd {
public:
    zdContour* contour = nullptr;
    int piece = -1;
    int which = kZdEndStart;
    // 3D distance from the end point to the rejoiner's reference point: the sort key.
    double distance = 0.0;
    zdContourEnd* partner = nullptr;
    GUID identity{};

    // The first span for a start end, the last for an end end; null without contour.
    const zdSpan* EndSpan() const;
    // The unset point without contour.
    gePoint3 EndPoint() const;

    // Whether this end may be joined to `other`: this end still free, same ends only when
    // allowed, temporary lines of kinds 3 and 4 only with each other, end points less than t
    // apart in 3D, and (unless skipped) no straight turn back.  The squared 3D distance goes out.
    bool CanJoin(const zdContourEnd& other, double t, bool allowSameEnds, double* distanceSq,
                 bool skipDirectionTest) const;
    // Appends the start-end contour to the end-end contour (reversing one when both ends are
    // alike) and records the appended contour's UUID.  The two ends are used up; the far ends
    // become the merged contour's pair (its start end marked closed when it closed).
    bool Join(zdContourEnd& other, zdUuidRecorder* recorder, zdContourPieces& pieces);
    // Hands the contour out (or deletes it) and clears it from both ends of the pair.
    std::unique_ptr<zdContour> DetachContour(zdContourPieces& pieces);
    void DeleteContour(zdContourPieces& pieces);
};
