/*
 * Facets the closed contours of many groups, rounds the facets to one integer grid and merges the
 * path sets two by two through a single Clipper until one set is left. The walk that collects the
 * facets also finds the largest coordinate, so it has to finish before the grid scale can be
 * chosen. The merged rings are turned back into doubles, and a vertex that falls on the grid point
 * of an input facet takes over that facet's exact coordinates. A failure is passed on as a null
 * result with its reason in m_status.
 */
#include "geometry/zdContourGroupUnioner.h"

#include "geometry/gpcPolygon.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {
// Clipper drops rings of fewer vertices; so does the pairwise layer at every level.
constexpr size_t kMinRingVertices = 3;

// Rounds to the nearest grid step: at scale 1000, x = 1.2346 becomes 1235. The paths and the later
// lookup of exact vertices must both use this function, because they are matched by integer
// equality.
ClipperLib::IntPoint OnGrid(const gePoint2& p, double scale) {
    return {ClipperLib::cInt(std::llround(p.x * scale)), ClipperLib::cInt(std::llround(p.y * scale))};
}

// Orders by X, then by Y, so that equal points end up side by side after sorting; the search for
// runs of equal points relies on it.
bool Less(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
    return a.X < b.X || (a.X == b.X && a.Y < b.Y);
}

// The facets of one closed contour: `count` points from `first` in the kept facets.
struct FacetRing {
    // Index into m_groups, and into the item list as long as its empty entries have not been
    // erased.
    size_t group;
    size_t first;
    size_t count;
};

// Grid points to positions, open addressing; Find gives SIZE_MAX for a point not inserted.
class GridPointTable {
public:
    // The size is a power of two of at least twice the count, so the mask can replace a modulus
    // and a probe always meets an empty slot. For 20 points it grows 16, 32, 64. The table never
    // grows later, so no more than count points may be inserted.
    explicit GridPointTable(size_t count) {
        size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
    }
    // Does not look for an equal point already present; the caller inserts each distinct point
    // once.
    void Insert(const ClipperLib::IntPoint& p, size_t position) {
        size_t i = SlotOf(p);
        while (m_slots[i].position != kNone)
            i = (i + 1) & m_mask;
        m_slots[i] = {p, position};
    }
    size_t Find(const ClipperLib::IntPoint& p) const {
        for (size_t i = SlotOf(p);; i = (i + 1) & m_mask) {
            // An empty slot already holds kNone, so one return serves both the hit and the miss.
            if (m_slots[i].position == kNone || m_slots[i].point == p)
                return m_slots[i].position;
        }
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    struct Slot {
        ClipperLib::IntPoint point;
        size_t position = kNone;
    };
    size_t SlotOf(const ClipperLib::IntPoint& p) const {
        // Negative coordinates wrap to large unsigned values, which is well defined. The shift in
        // the next line drops the low bits of the product, so that the mask picks from better
        // mixed ones.
        const uint64_t h = (uint64_t(p.X) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(p.Y) + 0x632BE59BD9B4E019ull);
        return size_t((h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull >> 20) & m_mask;
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// One Clipper, cleared between the pairs of the tree, so that its buffers are allocated once.
class PairUnioner {
public:
    // Keeps vertices in the middle of straight edges. Clipper would otherwise drop them, and those
    // input vertices could not be put back in the result.
    PairUnioner() { m_clipper.PreserveCollinear(true); }

    // out = even-odd(a) | even-odd(b) (b may be null); false when Clipper fails.
    bool Unite(const ClipperLib::Paths& a, const ClipperLib::Paths* b, ClipperLib::Paths& out) {
        m_clipper.Clear();
        m_clipper.AddPaths(a, ClipperLib::ptSubject, true);
        if (b)
            m_clipper.AddPaths(*b, ClipperLib::ptClip, true);
        // Each operand is filled even-odd on its own before the union, so a hole of one group
        // stays open except where the other group covers it.
        if (!m_clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
            return false;
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [](const ClipperLib::Path& p) { return p.size() < kMinRingVertices; }),
                  out.end());
        return true;
    }

private:
    ClipperLib::Clipper m_clipper;
};
} // namespace

// The comparison also turns down a tolerance that is not a number.
zdContourGroupUnioner::zdContourGroupUnioner(double tol)
    : m_tolerance(tol), m_status(tol > 0.0 ? Status::Ok : Status::BadTolerance) {}

void zdContourGroupUnioner::Add(const zdContourGroup* group) {
    if (group && !group->IsEmpty())
        m_groups.push_back(group);
}

// Each contour overwrites m_walk, so the visitor must copy what it wants to keep, and the count
// tells how many points belong to the ring. A contour that yields no points is passed over without
// stopping the walk.
template <class Visit> bool zdContourGroupUnioner::ForEachFacetRing(Visit&& visit) {
    for (size_t g = 0; g < m_groups.size(); ++g)
        for (const zdContour* contour : m_groups[g]->Contours()) {
            if (contour->IsOpen())
                continue;
            const int count = contour->GetPolygon(m_walk, m_tolerance);
            if (count > 0 && !visit(g, size_t(count)))
                return false;
        }
    return true;
}

std::unique_ptr<zdContourGroup> zdContourGroupUnioner::Execute() {
    // Set afresh so that the status of an earlier run does not linger. The groups are released
    // after a failure as well.
    m_status = m_tolerance > 0.0 ? Status::Ok : Status::BadTolerance;
    auto result = m_status == Status::Ok ? Unite() : nullptr;
    m_groups.clear();
    return result;
}

std::unique_ptr<zdContourGroup> zdContourGroupUnioner::Unite() {
    // The extent, the facet budget and finiteness first: the grid depends on all of them.
    // Every ring's facets are kept for the integer paths and for restoring: facetting once costs
    // more than holding them.
    std::vector<long> groupPoints(m_groups.size(), 0);
    std::vector<gePoint2> facets;
    std::vector<FacetRing> facetRings;
    double maxAbs = 0.0;
    const bool checked = ForEachFacetRing([&](size_t g, size_t count) {
        groupPoints[g] += long(count);
        // The limit applies to each group's sum, not to all groups together, and is tested before
        // the ring is copied.
        if (groupPoints[g] > kZdContourGroupMaxWalkPoints) {
            m_status = Status::TooManyPoints;
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            const gePoint2& p = m_walk[i];
            // Must come before the maximum: comparisons with a value that is not a number are
            // false, so it could slip through std::max unnoticed.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                m_status = Status::NotFinite;
                return false;
            }
            maxAbs = std::max({maxAbs, std::fabs(p.x), std::fabs(p.y)});
        }
        facetRings.push_back({g, facets.size(), count});
        facets.insert(facets.end(), m_walk.begin(), m_walk.begin() + std::ptrdiff_t(count));
        return true;
    });
    if (!checked)
        return nullptr;
    const double scale = gpcGridScale(maxAbs, m_tolerance);
    // Written as a negated less-than so that a product that is not a number is refused too.
    if (!(maxAbs * scale < kGpcGridWideRange)) {
        m_status = Status::TooLarge;
        return nullptr;
    }

    std::vector<ClipperLib::Paths> items(m_groups.size());
    for (const FacetRing& r : facetRings) {
        ClipperLib::Path& path = items[r.group].emplace_back();
        path.reserve(r.count);
        for (size_t i = r.first; i < r.first + r.count; ++i)
            path.push_back(OnGrid(facets[i], scale));
    }
    // Groups of open contours only add nothing.
    items.erase(
        std::remove_if(items.begin(), items.end(), [](const ClipperLib::Paths& p) { return p.empty(); }),
        items.end());
    if (items.empty()) {
        m_status = Status::Empty;
        return nullptr;
    }

    ClipperLib::Paths scratch;
    // Clipper reports trouble either by returning false or by throwing; both end in the same
    // status.
    try {
        PairUnioner unioner;
        if (items.size() == 1) {
            // One group alone still becomes the even-odd union of its rings.
            if (!unioner.Unite(items[0], nullptr, scratch)) {
                m_status = Status::ClipperFailed;
                return nullptr;
            }
            items[0].swap(scratch);
        }
        // Each pass unites neighbours and writes the results to the front: five items become
        // three, then two, then one. The write index is half the read index, so no operand still
        // to be read is overwritten.
        while (items.size() > 1) {
            size_t next = 0;
            for (size_t i = 0; i + 1 < items.size(); i += 2) {
                if (!unioner.Unite(items[i], &items[i + 1], scratch)) {
                    m_status = Status::ClipperFailed;
                    return nullptr;
                }
                // scratch takes over a consumed operand's storage for the next pair.
                items[next++].swap(scratch);
            }
            // With an odd count the last item has no partner and moves up a level as it is: of
            // three items, the first two unite into index 0 and the third goes to index 1.
            if (items.size() % 2 == 1) {
                if (next != items.size() - 1)
                    items[next].swap(items.back());
                ++next;
            }
            items.resize(next);
        }
    } catch (const ClipperLib::clipperException&) {
        m_status = Status::ClipperFailed;
        return nullptr;
    }
    const ClipperLib::Paths& rings = items[0];

    // Every result vertex on the grid, then the inputs' exact vertices put back where they fall.
    struct ResultVertex {
        ClipperLib::IntPoint point;
        size_t index; // into vertices
    };
    // This list gets sorted by point while vertices stays in ring order, so each entry carries its
    // index to find its vertex again.
    std::vector<ResultVertex> byPoint;
    std::vector<gePoint2> vertices;
    for (const ClipperLib::Path& ring : rings)
        for (const ClipperLib::IntPoint& p : ring) {
            byPoint.push_back({p, vertices.size()});
            vertices.emplace_back(double(p.X) / scale, double(p.Y) / scale);
        }
    if (vertices.empty()) {
        m_status = Status::Empty;
        return nullptr;
    }
    std::sort(byPoint.begin(), byPoint.end(),
              [](const ResultVertex& a, const ResultVertex& b) { return Less(a.point, b.point); });
    // The first of each run of equal points, by point: most facet vertices are not in the result.
    GridPointTable firstAt(byPoint.size());
    for (size_t i = 0; i < byPoint.size(); ++i)
        if (i == 0 || !(byPoint[i - 1].point == byPoint[i].point))
            firstAt.Insert(byPoint[i].point, i);
    std::vector<bool> restored(vertices.size(), false);
    for (const gePoint2& exact : facets) {
        const ClipperLib::IntPoint p = OnGrid(exact, scale);
        // A miss gives SIZE_MAX, which fails the bound test, so it needs no check of its own. The
        // loop covers the whole run because rings touching at a point each hold their own copy of
        // it. The facets stand in the order the groups were added, so the first exact value wins.
        for (size_t i = firstAt.Find(p); i < byPoint.size() && byPoint[i].point == p; ++i)
            if (!restored[byPoint[i].index]) {
                vertices[byPoint[i].index] = exact;
                restored[byPoint[i].index] = true;
            }
    }

    auto group = std::make_unique<zdContourGroup>(true);
    size_t v = 0;
    for (const ClipperLib::Path& ring : rings) {
        auto contour = std::make_unique<zdContour>(-1, m_tolerance);
        const gePoint3 first(vertices[v], 0.0);
        gePoint3 from = first;
        for (size_t i = 1; i <= ring.size(); ++i) {
            const gePoint3 to = i < ring.size() ? gePoint3(vertices[v + i], 0.0) : first;
            if (!contour->AddLine(from, to, zdSpanType::NormalLine)) {
                m_status = Status::ContourFailed;
                return nullptr;
            }
            from = to;
        }
        // Advances before the emptiness test, so that a ring left out does not shift the vertices
        // of the next one.
        v += ring.size();
        if (!contour->IsEmpty())
            group->AddTail(std::move(contour));
    }
    if (group->IsEmpty()) {
        m_status = Status::Empty;
        return nullptr;
    }
    return group;
}

const char* zdContourGroupUnioner::StatusMessage(Status status) {
    switch (status) {
    case Status::Ok:
        return "union done";
    case Status::Empty:
        return "the union is empty";
    case Status::BadTolerance:
        return "the union's tolerance is not above zero";
    case Status::TooManyPoints:
        return "a group takes too many points to facet";
    case Status::NotFinite:
        return "a vertex is not a finite number";
    case Status::TooLarge:
        return "coordinates too large for the clipping tolerance";
    case Status::ClipperFailed:
        return "the clipper failed";
    case Status::ContourFailed:
        return "a ring of the union could not be built as a contour";
    }
    // The switch has no default, so a compiler can warn about a new status without a message; this
    // line serves values outside the enumeration.
    return "unknown status";
}
