#pragma once
// What a cursor hit on a text block touched: the node or span of one placed character's
// outline, with the character, its word and line, the contour, the span's index and parameter
// (0 or 1 for a node at the span's start or end) and the character's placement matrix.
#include "cad/zCursorHitInfo.h"
#include "geometry/geMatrix3.h"

class txtChar;
class txtLine;
class txtWord;
class zdContour;

class txtCursorHitInfo : public zCursorHitInfo {
public:
    using zCursorHitInfo::zCursorHitInfo;

    const txtChar* character = nullptr;
    const txtWord* word = nullptr;
    const txtLine* line = nullptr;
    const zdContour* contour = nullptr;
    double parameter = 0.0;
    int spanIndex = -1;
    geMatrix3 placement;
};
