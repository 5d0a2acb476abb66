/*
 * Finds which cells of a height grid lie left of an open polyline and records them as one bit
 * each. The polyline is wrapped in a segment search that keeps only a reference to the points, so
 * the points must outlive it. For each small block of cells the search first names the segment
 * closest to the block's centre, then lists the segments that could be closest to some cell in it.
 * Each cell then offers itself to that short list, and the side is read from the winning segment.
 * Ties are settled by index alone, which makes the answer independent of search order, hints and
 * threads.
 */
#include "model/cmBitMask.h"

#include "model/cmMeshModel.h"
#include "model/cmParallelWork.h"
#include "util/utProgressBar.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {
// Parameters this close to a segment's ends count as its end points (an inner vertex).
constexpr double kVertexParameter = 1e-9;
// A cross product above this puts a point left of its segment.
constexpr double kLeftCross = 1e-14;
// Segments of a leaf of the segment index.
constexpr int kLeafSegments = 4;
// The index is balanced: at most two entries a level (31 levels for any int count) wait.
constexpr int kStackDepth = 64;
// Cells a side of the blocks that share one candidate list.
constexpr int kBlockCells = 4;

// The zero vector for a zero length keeps repeated polyline points and a cell exactly on a vertex
// from dividing by zero. A zero direction simply adds nothing to the mean taken in IsLeftOf.
gePoint2 UnitOrZero(double x, double y) {
    const double length = std::hypot(x, y);
    return length > 0.0 ? gePoint2(x / length, y / length) : gePoint2(0.0, 0.0);
}

// Needs a valid closest.index. At an inner vertex one segment's cross product can give the wrong
// side, so the mean direction decides. For the path (0,0), (1,0), (1,1) and the point (2,-1), both
// segments are equally near at (1,0) and index 0 wins with t = 1. The mean direction is (0.5,
// 0.5), its clockwise normal (0.5, -0.5), and the product with the unit vector away from the
// vertex is about 0.71, so the point is not left.
bool IsLeftOf(const std::vector<gePoint2>& points, const cmClosestSegment& closest, const gePoint2& p) {
    const int last = int(points.size()) - 2;
    const int k = closest.index;
    const double t = closest.t;
    const gePoint2& a = points[size_t(k)];
    const gePoint2& b = points[size_t(k) + 1];
    // The outer ends of the first and last segments count as along the segment, because no
    // neighbour exists there to average with. The end segment's line is in effect extended beyond
    // the polyline.
    const bool alongSegment = (t > kVertexParameter && t < 1.0 - kVertexParameter) ||
                              (k == 0 && t <= kVertexParameter) || (k == last && t >= 1.0 - kVertexParameter);
    if (alongSegment)
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) > kLeftCross;
    // The vertex is the start of k or its end. The end cases were taken above, so k is at least 1
    // in the first case and below last in the second, which keeps the indices incoming and
    // incoming + 2 inside the points.
    const int incoming = t <= kVertexParameter ? k - 1 : k;
    const gePoint2& vertex = points[size_t(incoming) + 1];
    const gePoint2& i0 = points[size_t(incoming)];
    const gePoint2& o1 = points[size_t(incoming) + 2];
    const gePoint2 in = UnitOrZero(vertex.x - i0.x, vertex.y - i0.y);
    const gePoint2 out = UnitOrZero(o1.x - vertex.x, o1.y - vertex.y);
    const double mx = 0.5 * (in.x + out.x), my = 0.5 * (in.y + out.y);
    const gePoint2 away = UnitOrZero(p.x - vertex.x, p.y - vertex.y);
    return away.x * my + away.y * -mx < 0.0; // against the clockwise normal (my, -mx)
}
} // namespace

// ---- cmBitMask -----------------------------------------------------------------------------------

cmBitMask::cmBitMask(int width, int height) {
    // A refused size leaves every dimension at zero and no bytes, the state that IsEmpty reports.
    if (width < 1 || height < 1)
        return;
    m_width = width;
    m_height = height;
    m_bytesPerRow = imgMaskBits::BytesPerRow(width);
    m_data.assign(size_t(height) * size_t(m_bytesPerRow), 0);
}

// The result points into m_data without owning it, so it must not be used after the mask is gone.
imgMaskBits cmBitMask::Bits() {
    return {m_data.empty() ? nullptr : m_data.data(), m_data.size(), m_width, m_height, m_bytesPerRow};
}

// The three size checks must come before the copy: it takes its byte count from this mask, and
// only an equal height and row length make that the picture's count too.
bool cmBitMask::ReadBitmapBits(const imgMaskBits& bitmap) {
    if (IsEmpty() || !bitmap.IsValid() || bitmap.width != m_width || bitmap.height != m_height ||
        bitmap.bytesPerRow != m_bytesPerRow)
        return false;
    std::copy_n(bitmap.bits, m_data.size(), m_data.begin());
    return true;
}

void cmBitMask::Clear() {
    std::fill(m_data.begin(), m_data.end(), uint8_t(0));
}

// ---- searches ------------------------------------------------------------------------------------

void cmSegmentSearch::Offer(int i, const gePoint2& p, cmClosestSegment& best) const {
    // Projects p on the segment and clamps to its ends. For a = (0,0), b = (4,0) and p = (6,3), t
    // is 24 / 16 = 1.5, clamped to 1, and the squared distance is 4 + 9 = 13. A segment of zero
    // length keeps t = 0 and acts as a point.
    const gePoint2& a = m_points[size_t(i)];
    const gePoint2& b = m_points[size_t(i) + 1];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSq = dx * dx + dy * dy;
    double t = lengthSq > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    const double distanceSq = ex * ex + ey * ey;
    // The exact comparison with the index as tie-break gives the same winner whatever order the
    // segments are offered in. The scan and the index can agree bit for bit only because both go
    // through here.
    if (best.index < 0 || distanceSq < best.distanceSq || (distanceSq == best.distanceSq && i < best.index))
        best = {i, t, distanceSq};
}

cmClosestSegment cmSegmentScan::Closest(const gePoint2& p, int /*hint*/) const {
    cmClosestSegment best;
    for (int i = 0; i < SegmentCount(); ++i)
        Offer(i, p, best);
    return best;
}

// Lists all segments whatever the box and reach. Surplus candidates cost time but cannot change a
// cell's closest segment.
void cmSegmentScan::Candidates(const double /*box*/[4], double /*reach*/, std::vector<int>& out) const {
    out.resize(size_t(SegmentCount()));
    for (int i = 0; i < SegmentCount(); ++i)
        out[size_t(i)] = i;
}

cmSegmentIndex::cmSegmentIndex(const std::vector<gePoint2>& points) : cmSegmentSearch(points) {
    if (SegmentCount() >= 1) {
        m_nodes.reserve(size_t(SegmentCount()) / 2 + 2);
        Build(0, SegmentCount());
    }
}

// Returns the position of the new node in m_nodes. A run of 9 segments splits into 4 and 5, and
// the 5 again into 2 and 3, which are leaves.
int cmSegmentIndex::Build(int first, int last) {
    const std::vector<gePoint2>& points = Points();
    Node node{points[size_t(first)].x,
              points[size_t(first)].y,
              points[size_t(first)].x,
              points[size_t(first)].y,
              first,
              last};
    // Goes up to and including last, because segment last - 1 ends at that point. Neighbouring
    // runs therefore share their middle point.
    for (int i = first + 1; i <= last; ++i) {
        node.x0 = std::min(node.x0, points[size_t(i)].x);
        node.y0 = std::min(node.y0, points[size_t(i)].y);
        node.x1 = std::max(node.x1, points[size_t(i)].x);
        node.y1 = std::max(node.y1, points[size_t(i)].y);
    }
    // The position is kept instead of a reference, since the recursive calls push more nodes and
    // may move the vector's storage. The parent is pushed before its children, so the root is node
    // 0.
    const int at = int(m_nodes.size());
    m_nodes.push_back(node);
    if (last - first > kLeafSegments) {
        const int middle = first + (last - first) / 2;
        const int left = Build(first, middle);
        const int right = Build(middle, last);
        m_nodes[size_t(at)].left = left;
        m_nodes[size_t(at)].right = right;
    }
    return at;
}

cmClosestSegment cmSegmentIndex::Closest(const gePoint2& p, int hint) const {
    cmClosestSegment best;
    if (m_nodes.empty())
        return best;
    // Starting from the hint gives a small distance at once, so more boxes are skipped. An index
    // out of range, such as -1, is ignored.
    if (hint >= 0 && hint < SegmentCount())
        Offer(hint, p, best);
    // Zero on an axis where p lies within the box: for x from 2 to 5, p.x = 7 gives 2 and p.x = 3
    // gives 0.
    auto boxDistanceSq = [&p](const Node& n) {
        const double dx = std::max({n.x0 - p.x, 0.0, p.x - n.x1});
        const double dy = std::max({n.y0 - p.y, 0.0, p.y - n.y1});
        return dx * dx + dy * dy;
    };
    int stack[kStackDepth];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& n = m_nodes[size_t(stack[--depth])];
        // A box exactly as far may still hold a tie of lower index: only farther ones are skipped.
        if (best.index >= 0 && boxDistanceSq(n) > best.distanceSq)
            continue;
        if (n.left < 0) {
            for (int i = n.first; i < n.last; ++i)
                Offer(i, p, best);
            continue;
        }
        const Node& l = m_nodes[size_t(n.left)];
        const Node& r = m_nodes[size_t(n.right)];
        const bool leftNearer = boxDistanceSq(l) <= boxDistanceSq(r);
        // The farther child goes on first, so the nearer one is popped next and may shrink the
        // best distance before the farther one is tested.
        stack[depth++] = leftNearer ? n.right : n.left;
        stack[depth++] = leftNearer ? n.left : n.right;
    }
    return best;
}

void cmSegmentIndex::Candidates(const double box[4], double reach, std::vector<int>& out) const {
    out.clear();
    if (m_nodes.empty())
        return;
    const std::vector<gePoint2>& points = Points();
    // Compares the gap between two boxes with the reach, both squared. A segment may pass although
    // it is itself farther away than its box, which only lengthens the list.
    auto within = [&](double x0, double y0, double x1, double y1) {
        const double dx = std::max({x0 - box[2], 0.0, box[0] - x1});
        const double dy = std::max({y0 - box[3], 0.0, box[1] - y1});
        return dx * dx + dy * dy <= reach * reach;
    };
    int stack[kStackDepth];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& n = m_nodes[size_t(stack[--depth])];
        if (!within(n.x0, n.y0, n.x1, n.y1))
            continue;
        if (n.left >= 0) {
            stack[depth++] = n.right; // the left run (lower indices) comes out first
            stack[depth++] = n.left;
            continue;
        }
        for (int i = n.first; i < n.last; ++i) {
            const gePoint2& a = points[size_t(i)];
            const gePoint2& b = points[size_t(i) + 1];
            if (within(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)))
                out.push_back(i);
        }
    }
}

// ---- the side of an open polyline ------------------------------------------------------------------

bool cmMaskLeftOfPolyline(cmBitMask& mask, const cmMeshModel& grid, const cmSegmentSearch& search,
                          utProgressBar* progress) {
    const std::vector<gePoint2>& points = search.Points();
    if (points.size() < 2 || mask.IsEmpty() || mask.Width() != grid.GetNX() || mask.Height() != grid.GetNY())
        return false;
    // Cleared only after the checks, so a refused call leaves the mask's bits as they were.
    mask.Clear();
    const int rows = mask.Height(), columns = mask.Width();
    const double ox = grid.GetOriginX(), oy = grid.GetOriginY();
    const double cx = grid.GetCellX(), cy = grid.GetCellY();
    // Rounds up so that a partial block counts: 10 rows make 3 blocks, the last covering rows 8
    // and 9.
    const int blockRows = (rows + kBlockCells - 1) / kBlockCells;
    std::atomic<int> done{0};
#pragma omp parallel if (cmWorthParallel(int64_t(rows) * columns))
    {
        std::vector<int> candidates;
#pragma omp for schedule(dynamic, 1)
        for (int br = 0; br < blockRows; ++br) {
            const int r0 = br * kBlockCells, r1 = std::min(rows, r0 + kBlockCells) - 1;
            int hint = -1;
            for (int c0 = 0; c0 < columns; c0 += kBlockCells) {
                const int c1 = std::min(columns, c0 + kBlockCells) - 1;
                // Spans the block's outermost grid points, the very points tested below, and not
                // the outer edges of its cells.
                const double box[4] = {ox + c0 * cx, oy + r0 * cy, ox + c1 * cx, oy + r1 * cy};
                const gePoint2 centre(0.5 * (box[0] + box[2]), 0.5 * (box[1] + box[3]));
                // Any segment gives an upper bound for the reach. The one closest to the centre
                // gives a tight one: no cell is farther from it than the worst corner, so each
                // cell's true closest segment lies within that distance.
                hint = search.Closest(centre, hint).index;
                // The distance to a segment is convex: over the block it is largest at a corner.
                double reachSq = 0.0;
                for (const gePoint2& corner : {gePoint2(box[0], box[1]), gePoint2(box[2], box[1]),
                                               gePoint2(box[0], box[3]), gePoint2(box[2], box[3])}) {
                    // A fresh record for each corner makes Offer return the plain distance to this
                    // one segment; a shared one would keep the smallest.
                    cmClosestSegment one;
                    search.Offer(hint, corner, one);
                    reachSq = std::max(reachSq, one.distanceSq);
                }
                search.Candidates(box, std::sqrt(reachSq), candidates);
                for (int r = r0; r <= r1; ++r) {
                    for (int c = c0; c <= c1; ++c) {
                        const gePoint2 p(ox + c * cx, oy + r * cy);
                        cmClosestSegment closest;
                        for (const int i : candidates)
                            search.Offer(i, p, closest);
                        if (closest.index >= 0 && IsLeftOf(points, closest, p))
                            mask.Set(c, r);
                    }
                }
            }
            const int finished = ++done;
#ifdef _OPENMP
            // Only thread 0 calls the progress bar, so it is never entered by two threads at once.
            // The count covers all threads' blocks, but the last figure shown may stay below 100
            // when another thread finishes last.
            const bool reporter = omp_get_thread_num() == 0;
#else
            const bool reporter = true;
#endif
            if (progress && reporter)
                progress->SetPercent(int(int64_t(finished) * 100 / blockRows));
        }
    }
    return true;
}
