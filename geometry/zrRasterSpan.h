#pragma once
// A cut edge of a raster piece: a straight span on a band boundary, linked to the same edge of
// the piece in the neighbouring band.  Stored like a plain line span (the links are working
// state of one raster fill); Clone gives a plain zdLineSpan.
#include "geometry/zdLineSpan.h"

class zrRasterBlock;

class zrRasterSpan : public zdLineSpan {
    GX_DECLARE_SERIAL(zrRasterSpan)
public:
    zrRasterSpan() = default;
    zrRasterSpan(const gePoint3& start, const gePoint3& end, zrRasterBlock* owner);

    void Serialize(Archive& ar) override;

    zrRasterSpan* Partner() const { return m_partner; }
    void SetPartner(zrRasterSpan* partner) { m_partner = partner; }
    zrRasterBlock* Owner() const { return m_owner; }
    bool IsVisited() const { return m_visited; }
    // Marks the partner too.
    void MarkVisited();

private:
    zrRasterSpan* m_partner = nullptr;
    zrRasterBlock* m_owner = nullptr;
    bool m_visited = false;
};
