#pragma once
// Overlap tests between two tolerance parts and the resolution of an overlapping pair by shrinking.
#include "offset/apx/Vec2.h"

namespace apx {

class OverlapEntry;
class TPart;

class TPartPair {
public:
    // More shrinks than this in one resolution give up.
    static constexpr int kMaxShrinks = 150;

    // X lies in the part (boundary included).
    static bool containsPoint(const TPart& part, const Vec2& x);
    // One part has its test corner inside the other.
    static bool contain(const TPart& a, const TPart& b);
    // An edge of one crosses an edge of the other.
    static bool cross(const TPart& a, const TPart& b);

    // Shrinks the parts of the two entries until they no longer overlap; false when a part cannot
    // shrink further or after too many shrinks. A shrunk part's entry is marked dirty.
    static bool resolvePair(OverlapEntry& e1, OverlapEntry& e2);
};

} // namespace apx
