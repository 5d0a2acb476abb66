#pragma once
// One bit a cell of a height grid, the mask a component is split with: the bit of (column c,
// row r) is bit 7 - c % 8 of byte r * BytesPerRow() + c / 8 (most significant first); rows are
// whole, even numbers of bytes, so parallel rows never share a byte.  The record is a monochrome
// bitmap's (type 0, one plane of one bit a pixel); closed vectors are filled into it by the
// vector mask rasteriser (import/trace) over the grid's extent box, one pixel a cell.
//
// The side of an open polyline each cell lies on is decided at the closest point of the
// polyline: strictly inside a segment (and beyond either end) by the sign of the cross product,
// at an inner vertex by the mean direction of the two segments meeting there.  The closest
// segment is found through cmSegmentIndex (a tree of boxes over runs of consecutive segments,
// searched nearest box first from the previous cell's answer); the linear scan cmSegmentScan is
// the reference it must agree with bit for bit.
#include "geometry/gePoint2.h"
#include "import/trace/imgMaskRasteriser.h"

#include <cstdint>
#include <vector>

class cmMeshModel;
class utProgressBar;

class cmBitMask {
public:
    // width x height cells (columns, rows), every bit clear; an empty mask for sizes below 1.
    cmBitMask(int width, int height);

    int Type() const { return m_type; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BytesPerRow() const { return m_bytesPerRow; }
    int Planes() const { return m_planes; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    bool IsEmpty() const { return m_data.empty(); }
    bool Test(int column, int row) const {
        return (m_data[size_t(row) * size_t(m_bytesPerRow) + size_t(column >> 3)] & (0x80 >> (column & 7))) !=
               0;
    }
    void Set(int column, int row) {
        m_data[size_t(row) * size_t(m_bytesPerRow) + size_t(column >> 3)] |= uint8_t(0x80 >> (column & 7));
    }
    void Clear();
    const std::vector<uint8_t>& Bytes() const { return m_data; }
    // The bits as the vector mask rasteriser fills them (no bits for an empty mask, which it
    // refuses).
    imgMaskBits Bits();
    // Copies BytesPerRow() x Height() bytes of a one-bit picture laid out as this mask; false, the
    // mask unchanged, for a picture of another width, height or row length, or without its bytes.
    bool ReadBitmapBits(const imgMaskBits& bitmap);

private:
    int32_t m_type = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bytesPerRow = 0;
    int16_t m_planes = 1;
    int16_t m_bitsPerPixel = 1;
    std::vector<uint8_t> m_data;
};

// The segment of a polyline closest to a point: its index and the parameter (0..1) of the closest
// point on it.  Ties go to the lowest index.
struct cmClosestSegment {
    int index = -1;
    double t = 0.0;
    double distanceSq = 0.0;
};

class cmSegmentSearch {
public:
    explicit cmSegmentSearch(const std::vector<gePoint2>& points) : m_points(points) {}
    virtual ~cmSegmentSearch() = default;
    // `hint`: a segment likely to be near (the neighbouring cell's answer; -1: none).  The answer
    // never depends on it.
    virtual cmClosestSegment Closest(const gePoint2& p, int hint) const = 0;
    // Every segment whose box lies within `reach` of the box (x0, y0)-(x1, y1), in ascending order.
    virtual void Candidates(const double box[4], double reach, std::vector<int>& out) const = 0;
    const std::vector<gePoint2>& Points() const { return m_points; }
    int SegmentCount() const { return int(m_points.size()) - 1; }
    // Offers segment i to `best`: taken when nearer, or as near with a lower index.
    void Offer(int i, const gePoint2& p, cmClosestSegment& best) const;

private:
    const std::vector<gePoint2>& m_points;
};

// Every segment, in order: the reference.
class cmSegmentScan : public cmSegmentSearch {
public:
    using cmSegmentSearch::cmSegmentSearch;
    cmClosestSegment Closest(const gePoint2& p, int hint) const override;
    void Candidates(const double box[4], double reach, std::vector<int>& out) const override;
};

// A binary tree of boxes over halved runs of consecutive segments (a polyline's neighbouring
// segments lie close together, so the runs' boxes are tight); a query descends nearer box first
// and skips every box farther than the best segment so far.
class cmSegmentIndex : public cmSegmentSearch {
public:
    explicit cmSegmentIndex(const std::vector<gePoint2>& points);
    cmClosestSegment Closest(const gePoint2& p, int hint) const override;
    void Candidates(const double box[4], double reach, std::vector<int>& out) const override;

private:
    struct Node {
        double x0, y0, x1, y1;
        int first, last;           // segments [first, last)
        int left = -1, right = -1; // children; -1 for a leaf
    };
    int Build(int first, int last);

    std::vector<Node> m_nodes; // the root first
};

// Sets the bits of the cells (grid points origin + index x cell size) left of the open polyline
// (at least two points); clears the mask first.  Cells go in square blocks: a block's candidates
// are the segments that can be nearer to one of its cells than the segment closest to its centre
// is to its farthest corner, and each cell takes the closest of those.  False when the sizes differ or the
// polyline is too short.  Rows run in parallel; the progress (optional) hears the share of rows done.
bool cmMaskLeftOfPolyline(cmBitMask& mask, const cmMeshModel& grid, const cmSegmentSearch& search,
                          utProgressBar* progress);
