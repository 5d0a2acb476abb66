/*
 * Stores and restores the reach of a tile's borders and its overlaps, with a flag for each, and
 * builds a set with the four sides switched on.
 */
#include "machining/mcDicedBorders.h"

#include "platform/Archive.h"

mcDicedBorders::mcDicedBorders(double l, double r, double t, double b)
    : left(l), right(r), top(t), bottom(b), useLeft(true), useRight(true), useTop(true), useBottom(true) {}

void mcDicedBorders::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << left << right << top << bottom << columnOverlap << rowOverlap;
        ar << useLeft << useRight << useTop << useBottom << useColumnOverlap << useRowOverlap;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "mcDicedBorders::Serialize");
    left = ar.ReadFinite("mcDicedBorders::left");
    right = ar.ReadFinite("mcDicedBorders::right");
    top = ar.ReadFinite("mcDicedBorders::top");
    bottom = ar.ReadFinite("mcDicedBorders::bottom");
    columnOverlap = ar.ReadFinite("mcDicedBorders::columnOverlap");
    rowOverlap = ar.ReadFinite("mcDicedBorders::rowOverlap");
    // Version 1 records end before the flags; in a default-constructed object they then stay
    // false, and the accessors give 0 whatever lengths were read.
    if (version >= 2)
        ar >> useLeft >> useRight >> useTop >> useBottom >> useColumnOverlap >> useRowOverlap;
}
