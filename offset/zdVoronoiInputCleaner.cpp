#include "offset/zdVoronoiInputCleaner.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

using i128 = __int128;

i128 Orient(const zdGridPoint& a, const zdGridPoint& b, const zdGridPoint& c) {
    return i128(b.x - a.x) * (c.y - a.y) - i128(b.y - a.y) * (c.x - a.x);
}

int Sign(i128 v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// p lies on ab strictly between its ends.
bool StrictlyInside(const zdGridSegment& s, const zdGridPoint& p) {
    if (Orient(s.a, s.b, p) != 0)
        return false;
    const i128 dot = i128(p.x - s.a.x) * (s.b.x - s.a.x) + i128(p.y - s.a.y) * (s.b.y - s.a.y);
    const i128 len2 = i128(s.b.x - s.a.x) * (s.b.x - s.a.x) + i128(s.b.y - s.a.y) * (s.b.y - s.a.y);
    return dot > 0 && dot < len2;
}

int64_t MinX(const zdGridSegment& s) {
    return std::min(s.a.x, s.b.x);
}
int64_t MaxX(const zdGridSegment& s) {
    return std::max(s.a.x, s.b.x);
}
int64_t MinY(const zdGridSegment& s) {
    return std::min(s.a.y, s.b.y);
}
int64_t MaxY(const zdGridSegment& s) {
    return std::max(s.a.y, s.b.y);
}

struct SplitList {
    std::vector<zdGridPoint> at;
};

void AddSplit(std::vector<SplitList>& splits, const std::vector<zdGridSegment>& segs, size_t i,
              const zdGridPoint& p) {
    if (p == segs[i].a || p == segs[i].b)
        return;
    splits[i].at.push_back(p);
}

// Rounded crossing point of two properly crossing segments.
zdGridPoint CrossingPoint(const zdGridSegment& s, const zdGridSegment& t) {
    const long double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const long double ex = t.b.x - t.a.x, ey = t.b.y - t.a.y;
    const long double den = dx * ey - dy * ex;
    const long double num = (t.a.x - s.a.x) * ey - (t.a.y - s.a.y) * ex;
    const long double u = num / den;
    return {static_cast<int64_t>(std::llround(s.a.x + u * dx)),
            static_cast<int64_t>(std::llround(s.a.y + u * dy))};
}

} // namespace

void zdVoronoiInputCleaner::DropDegenerate(std::vector<zdGridSegment>& segs) {
    std::set<std::pair<std::pair<int64_t, int64_t>, std::pair<int64_t, int64_t>>> seen;
    std::vector<zdGridSegment> kept;
    kept.reserve(segs.size());
    for (const zdGridSegment& s : segs) {
        if (s.a == s.b)
            continue;
        auto p = std::make_pair(s.a.x, s.a.y);
        auto q = std::make_pair(s.b.x, s.b.y);
        if (q < p)
            std::swap(p, q);
        if (!seen.insert({p, q}).second)
            continue; // the first of duplicates keeps its direction
        kept.push_back(s);
    }
    segs.swap(kept);
}

bool zdVoronoiInputCleaner::SplitPass(std::vector<zdGridSegment>& segs,
                                      const std::vector<zdGridPoint>& points) {
    std::vector<size_t> order(segs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t l, size_t r) { return MinX(segs[l]) < MinX(segs[r]); });

    std::vector<SplitList> splits(segs.size());
    for (size_t oi = 0; oi < order.size(); ++oi) {
        const size_t i = order[oi];
        const zdGridSegment& s = segs[i];
        for (size_t oj = oi + 1; oj < order.size() && MinX(segs[order[oj]]) <= MaxX(s); ++oj) {
            const size_t j = order[oj];
            const zdGridSegment& t = segs[j];
            if (MinY(t) > MaxY(s) || MinY(s) > MaxY(t))
                continue;
            // T-junctions and collinear overlaps: an end of one lies inside the other.
            if (StrictlyInside(s, t.a))
                AddSplit(splits, segs, i, t.a);
            if (StrictlyInside(s, t.b))
                AddSplit(splits, segs, i, t.b);
            if (StrictlyInside(t, s.a))
                AddSplit(splits, segs, j, s.a);
            if (StrictlyInside(t, s.b))
                AddSplit(splits, segs, j, s.b);
            const int d1 = Sign(Orient(s.a, s.b, t.a)), d2 = Sign(Orient(s.a, s.b, t.b));
            const int d3 = Sign(Orient(t.a, t.b, s.a)), d4 = Sign(Orient(t.a, t.b, s.b));
            if (d1 * d2 < 0 && d3 * d4 < 0) {
                const zdGridPoint p = CrossingPoint(s, t);
                AddSplit(splits, segs, i, p);
                AddSplit(splits, segs, j, p);
            }
        }
    }
    for (const zdGridPoint& p : points)
        for (size_t i = 0; i < segs.size(); ++i)
            if (StrictlyInside(segs[i], p))
                AddSplit(splits, segs, i, p);

    bool changed = false;
    std::vector<zdGridSegment> out;
    out.reserve(segs.size());
    for (size_t i = 0; i < segs.size(); ++i) {
        std::vector<zdGridPoint>& at = splits[i].at;
        if (at.empty()) {
            out.push_back(segs[i]);
            continue;
        }
        changed = true;
        const zdGridSegment s = segs[i];
        auto param = [&](const zdGridPoint& p) {
            return i128(p.x - s.a.x) * (s.b.x - s.a.x) + i128(p.y - s.a.y) * (s.b.y - s.a.y);
        };
        std::sort(at.begin(), at.end(),
                  [&](const zdGridPoint& l, const zdGridPoint& r) { return param(l) < param(r); });
        at.erase(std::unique(at.begin(), at.end()), at.end());
        zdGridPoint from = s.a;
        for (const zdGridPoint& p : at) {
            out.push_back({from, p, s.arc, s.input});
            from = p;
        }
        out.push_back({from, s.b, s.arc, s.input});
    }
    segs.swap(out);
    return changed;
}

void zdVoronoiInputCleaner::Clean(std::vector<zdGridSegment>& segs, std::vector<zdGridPoint>& points) {
    DropDegenerate(segs);
    while (SplitPass(segs, points)) {
        DropDegenerate(segs);
        if (m_onRestart)
            m_onRestart();
    }
    std::set<std::pair<int64_t, int64_t>> ends;
    for (const zdGridSegment& s : segs) {
        ends.insert({s.a.x, s.a.y});
        ends.insert({s.b.x, s.b.y});
    }
    std::vector<zdGridPoint> lone;
    for (const zdGridPoint& p : points)
        if (ends.insert({p.x, p.y}).second)
            lone.push_back(p);
    points.swap(lone);
}
