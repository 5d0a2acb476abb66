#pragma once
// How far a tile's clip box reaches beyond the tile on each side, and (in the tiling manager's
// own record) the overlap between neighbouring columns and rows.  Lengths in job units; a value
// counts only while its enable flag is set.
//
// Archive form, version 2: int32 version; doubles left, right, top, bottom, column overlap, row
// overlap; six flag bytes in the same order (from 2; version 1 leaves the flags).
#include <cstdint>

class Archive;

struct mcDicedBorders {
    static constexpr int32_t kVersion = 2;

    mcDicedBorders() = default;
    // The four sides, enabled; no overlaps.
    mcDicedBorders(double left, double right, double top, double bottom);

    // The value when its flag is set, else 0.
    double Left() const { return useLeft ? left : 0.0; }
    double Right() const { return useRight ? right : 0.0; }
    double Top() const { return useTop ? top : 0.0; }
    double Bottom() const { return useBottom ? bottom : 0.0; }
    double ColumnOverlap() const { return useColumnOverlap ? columnOverlap : 0.0; }
    double RowOverlap() const { return useRowOverlap ? rowOverlap : 0.0; }

    void Serialize(Archive& ar);
    bool operator==(const mcDicedBorders&) const = default;

    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    double columnOverlap = 0.0;
    double rowOverlap = 0.0;
    bool useLeft = false;
    bool useRight = false;
    bool useTop = false;
    bool useBottom = false;
    bool useColumnOverlap = false;
    bool useRowOverlap = false;
};
