#pragma once
// Value handle of a site of a kernel diagram: an index into the kernel's point, segment or arc records
// and the site type.  Reads the kernel on demand and answers in the library's coordinates
// (kernel / scale + shift).  Index -1 stands for no site.
#include "offset/apx/Vec2.h"

class zdVoronoiKernel;

namespace apx {

class VSite {
public:
    // The kernel's site type codes of an edge's left and right sites.
    static constexpr int SEG = 0;
    static constexpr int ARC = 1;
    static constexpr int PNT = 2;

    VSite() = default;
    VSite(const zdVoronoiKernel* kernel, int idx, int type) : m_kernel(kernel), m_idx(idx), m_type(type) {}

    // The point site at the start (end) of a segment or arc site; a point site answers itself.  Any
    // other type raises the kernel's error flag and answers (-1, PNT).
    VSite start() const;
    VSite end() const;
    // Library coordinates of a point site; (0, 0) for any other type.
    Vec2 getPoint() const;
    // First curve identifier kept with a point or segment site.
    int getCurveID() const;
    // The edge the kernel keeps with a point, segment or arc site; -1 for any other type.
    int getEdge() const;

    int getIdx() const { return m_idx; }
    int getType() const { return m_type; }
    bool isNone() const { return m_idx < 0; }
    const zdVoronoiKernel* kernel() const { return m_kernel; }

    friend bool operator==(const VSite& a, const VSite& b) {
        return a.m_idx == b.m_idx && a.m_type == b.m_type;
    }

private:
    const zdVoronoiKernel* m_kernel = nullptr;
    int m_idx = -1;
    int m_type = PNT;
};

} // namespace apx
