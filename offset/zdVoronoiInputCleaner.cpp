#include "offset/zdVoronoiInputCleaner.h"

#include "offset/zdSegmentPairFinder.h"
#include "util/utTaskPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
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

// p lies within kTouchGridUnits of ab's interior without lying on it: a vertex that touched the
// segment before both were rounded onto the grid.
constexpr int64_t kTouchGridUnits = 1;
bool NearlyInside(const zdGridSegment& s, const zdGridPoint& p) {
    const i128 orient = Orient(s.a, s.b, p);
    if (orient == 0)
        return false;
    const i128 dot = i128(p.x - s.a.x) * (s.b.x - s.a.x) + i128(p.y - s.a.y) * (s.b.y - s.a.y);
    const i128 len2 = i128(s.b.x - s.a.x) * (s.b.x - s.a.x) + i128(s.b.y - s.a.y) * (s.b.y - s.a.y);
    if (dot <= 0 || dot >= len2)
        return false;
    // |orient| / |ab| is the distance; compared squared in doubles, as the square of orient may
    // not fit 128 bits.
    const double o = static_cast<double>(orient);
    return o * o <= static_cast<double>(kTouchGridUnits * kTouchGridUnits) * static_cast<double>(len2);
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

// The nearest float at or below / at or above v (long double holds every int64 exactly).
float FloatBelow(int64_t v) {
    const float f = static_cast<float>(v);
    return static_cast<long double>(f) > static_cast<long double>(v) ? std::nextafter(f, -HUGE_VALF) : f;
}
float FloatAbove(int64_t v) {
    const float f = static_cast<float>(v);
    return static_cast<long double>(f) < static_cast<long double>(v) ? std::nextafter(f, HUGE_VALF) : f;
}

// Later passes test the pieces the last pass made against every segment directly while this many
// pairs (about 20 ms) are cheaper than a whole new search.
constexpr size_t kFreshPairBudget = size_t(1) << 24;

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

// Calls f(i, j) once for every pair of segments whose boxes share a cell of a uniform grid of about
// one cell per segment: each segment is entered in every cell its box covers, and a pair is tested
// only in the cell holding the lower-left corner of the overlap of their boxes.  False, having
// called nothing, when the boxes would cover too many cells (long segments across the input).
template <class F> bool ForEachCloseSegmentPair(const std::vector<zdGridSegment>& segs, F&& f) {
    constexpr size_t kMaxCellsPerSegment = 16;
    const size_t n = segs.size();
    if (n < 2)
        return true;
    int64_t minX = MinX(segs[0]), maxX = MaxX(segs[0]), minY = MinY(segs[0]), maxY = MaxY(segs[0]);
    for (const zdGridSegment& s : segs) {
        minX = std::min(minX, MinX(s));
        maxX = std::max(maxX, MaxX(s));
        minY = std::min(minY, MinY(s));
        maxY = std::max(maxY, MaxY(s));
    }
    const int64_t side = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int64_t cellW = (maxX - minX) / side + 1;
    const int64_t cellH = (maxY - minY) / side + 1;
    auto cellX = [&](int64_t x) { return (x - minX) / cellW; };
    auto cellY = [&](int64_t y) { return (y - minY) / cellH; };
    const int64_t columns = cellX(maxX) + 1, rows = cellY(maxY) + 1;

    // Counted before anything is entered: inputs of long segments give up here at little cost.
    size_t entries = 0;
    for (const zdGridSegment& s : segs) {
        const size_t cells = static_cast<size_t>((cellX(MaxX(s)) - cellX(MinX(s)) + 1) *
                                                 (cellY(MaxY(s)) - cellY(MinY(s)) + 1));
        entries += cells;
        if (entries > kMaxCellsPerSegment * n || entries > UINT32_MAX)
            return false;
    }
    std::vector<uint32_t> start(static_cast<size_t>(columns * rows) + 1, 0);
    for (const zdGridSegment& s : segs) {
        for (int64_t cy = cellY(MinY(s)); cy <= cellY(MaxY(s)); ++cy)
            for (int64_t cx = cellX(MinX(s)); cx <= cellX(MaxX(s)); ++cx)
                ++start[static_cast<size_t>(cy * columns + cx) + 1];
    }
    for (size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> members(entries);
    for (size_t i = 0; i < n; ++i) {
        const zdGridSegment& s = segs[i];
        for (int64_t cy = cellY(MinY(s)); cy <= cellY(MaxY(s)); ++cy)
            for (int64_t cx = cellX(MinX(s)); cx <= cellX(MaxX(s)); ++cx)
                members[fill[static_cast<size_t>(cy * columns + cx)]++] = static_cast<uint32_t>(i);
    }
    for (int64_t cy = 0; cy < rows; ++cy)
        for (int64_t cx = 0; cx < columns; ++cx) {
            const size_t c = static_cast<size_t>(cy * columns + cx);
            for (uint32_t a = start[c]; a < start[c + 1]; ++a)
                for (uint32_t b = a + 1; b < start[c + 1]; ++b) {
                    const zdGridSegment& s = segs[members[a]];
                    const zdGridSegment& t = segs[members[b]];
                    if (cellX(std::max(MinX(s), MinX(t))) != cx || cellY(std::max(MinY(s), MinY(t))) != cy)
                        continue;
                    f(members[a], members[b]);
                }
        }
    return true;
}

} // namespace

void zdVoronoiInputCleaner::DropDegenerate(std::vector<zdGridSegment>& segs, std::vector<char>& fresh) {
    // Undirected end pairs sorted together; the first of duplicates keeps its place and direction.
    struct Key {
        zdGridPoint lo, hi;
        size_t index;
    };
    auto less = [](const zdGridPoint& a, const zdGridPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    auto keyOf = [&](size_t i) {
        const zdGridSegment& s = segs[i];
        return less(s.b, s.a) ? Key{s.b, s.a, i} : Key{s.a, s.b, i};
    };
    auto keyLess = [&](const Key& l, const Key& r) {
        if (!(l.lo == r.lo))
            return less(l.lo, r.lo);
        if (!(l.hi == r.hi))
            return less(l.hi, r.hi);
        return l.index < r.index;
    };
    auto sameEnds = [](const Key& l, const Key& r) { return l.lo == r.lo && l.hi == r.hi; };
    std::vector<char> keep(segs.size(), 0);
    const size_t freshCount = static_cast<size_t>(std::count(fresh.begin(), fresh.end(), 1));
    if (freshCount == segs.size()) {
        std::vector<Key> keys;
        keys.reserve(segs.size());
        for (size_t i = 0; i < segs.size(); ++i)
            if (!(segs[i].a == segs[i].b))
                keys.push_back(keyOf(i));
        std::sort(keys.begin(), keys.end(), keyLess);
        size_t kept = 0;
        for (size_t k = 0; k < keys.size(); ++k) {
            if (k == 0 || !sameEnds(keys[k], keys[k - 1])) {
                kept = keys[k].index;
                keep[kept] = 1;
            } else if (!(segs[keys[k].index].a == segs[kept].a)) {
                segs[kept].twoSided = true;
            }
        }
    } else {
        // The other segments have no duplicates among themselves: only groups with a fresh piece
        // lose members, found by looking every segment up among the fresh pieces' ends.
        std::vector<Key> freshKeys;
        freshKeys.reserve(freshCount);
        for (size_t i = 0; i < segs.size(); ++i)
            if (fresh[i] && !(segs[i].a == segs[i].b))
                freshKeys.push_back(keyOf(i));
        std::sort(freshKeys.begin(), freshKeys.end(), keyLess);
        std::vector<size_t> firstOfGroup(freshKeys.size(), SIZE_MAX);
        // A duplicate of a fresh piece lies in the box around them all.
        int64_t boxX0 = INT64_MAX, boxX1 = INT64_MIN, boxY0 = INT64_MAX, boxY1 = INT64_MIN;
        for (const Key& k : freshKeys)
            for (const zdGridPoint& p : {k.lo, k.hi}) {
                boxX0 = std::min(boxX0, p.x);
                boxX1 = std::max(boxX1, p.x);
                boxY0 = std::min(boxY0, p.y);
                boxY1 = std::max(boxY1, p.y);
            }
        auto inBox = [&](const zdGridPoint& p) {
            return p.x >= boxX0 && p.x <= boxX1 && p.y >= boxY0 && p.y <= boxY1;
        };
        for (size_t i = 0; i < segs.size(); ++i) {
            if (segs[i].a == segs[i].b)
                continue;
            if (!inBox(segs[i].a) || !inBox(segs[i].b)) {
                keep[i] = 1;
                continue;
            }
            Key k = keyOf(i);
            k.index = 0;
            const auto at = std::lower_bound(freshKeys.begin(), freshKeys.end(), k, keyLess);
            if (at == freshKeys.end() || !sameEnds(*at, k)) {
                keep[i] = 1;
                continue;
            }
            size_t& first = firstOfGroup[static_cast<size_t>(at - freshKeys.begin())];
            if (first == SIZE_MAX) {
                first = i;
                keep[i] = 1;
            } else if (!(segs[i].a == segs[first].a)) {
                segs[first].twoSided = true;
            }
        }
    }
    size_t out = 0;
    while (out < segs.size() && keep[out])
        ++out;
    for (size_t i = out; i < segs.size(); ++i)
        if (keep[i]) {
            fresh[out] = fresh[i];
            segs[out++] = segs[i];
        }
    segs.resize(out);
    fresh.resize(out);
}

void zdVoronoiInputCleaner::TestPair(const std::vector<zdGridSegment>& segs, size_t i, size_t j,
                                     std::vector<Split>& found, bool snapEnds) {
    auto addSplit = [&](size_t k, const zdGridPoint& p) {
        if (!(p == segs[k].a || p == segs[k].b))
            found.push_back({k, p});
    };
    const zdGridSegment& s = segs[i];
    const zdGridSegment& t = segs[j];
    if (MinX(t) > MaxX(s) || MinX(s) > MaxX(t) || MinY(t) > MaxY(s) || MinY(s) > MaxY(t))
        return;
    // T-junctions and collinear overlaps: an end of one lies inside the other.  An end that the
    // rounding moved a unit or two off the other's interior touches it there all the same: split at
    // the end, so that the two meet at one point instead of crossing or passing a unit apart.
    bool snapped = false;
    auto splitAtEnd = [&](size_t k, const zdGridSegment& segment, const zdGridPoint& end) {
        if (StrictlyInside(segment, end)) {
            addSplit(k, end);
        } else if (snapEnds && NearlyInside(segment, end)) {
            addSplit(k, end);
            snapped = true;
        }
    };
    splitAtEnd(i, s, t.a);
    splitAtEnd(i, s, t.b);
    splitAtEnd(j, t, s.a);
    splitAtEnd(j, t, s.b);
    const int d1 = Sign(Orient(s.a, s.b, t.a)), d2 = Sign(Orient(s.a, s.b, t.b));
    const int d3 = Sign(Orient(t.a, t.b, s.a)), d4 = Sign(Orient(t.a, t.b, s.b));
    if (!snapped && d1 * d2 < 0 && d3 * d4 < 0) {
        const zdGridPoint p = CrossingPoint(s, t);
        addSplit(i, p);
        addSplit(j, p);
    }
}

void zdVoronoiInputCleaner::InChunks(size_t count, int threads, const ChunkSearch& search) {
    if (threads <= 1) {
        search(size_t(0), count, m_splits);
        return;
    }
    // Each chunk into its own list, the lists joined in chunk order (and the splits sorted later), so
    // the pieces never depend on the timing.
    const size_t chunks = 8 * static_cast<size_t>(threads);
    std::vector<std::vector<Split>> found(chunks);
    utTaskPool::Options pool;
    pool.threads = threads;
    utTaskPool::Run(
        chunks,
        [&](size_t c, const std::atomic<bool>&) {
            search(count * c / chunks, count * (c + 1) / chunks, found[c]);
        },
        pool);
    for (const std::vector<Split>& part : found)
        m_splits.insert(m_splits.end(), part.begin(), part.end());
}

void zdVoronoiInputCleaner::FindSplitsWithFresh(const std::vector<zdGridSegment>& segs,
                                                const std::vector<char>& fresh, int threads) {
    // Pairs of segments that came through the last pass unsplit split nothing now.  The fresh boxes
    // side by side, so the test of one segment against all of them vectorises.
    std::vector<int64_t> minX, maxX, minY, maxY;
    std::vector<size_t> index;
    for (size_t f = 0; f < segs.size(); ++f)
        if (fresh[f]) {
            minX.push_back(MinX(segs[f]));
            maxX.push_back(MaxX(segs[f]));
            minY.push_back(MinY(segs[f]));
            maxY.push_back(MaxY(segs[f]));
            index.push_back(f);
        }
    const size_t count = index.size();
    if (count == 0)
        return; // every fresh piece was a duplicate: nothing new to test
    // The boxes rounded outwards to floats for the first look: it never misses an overlap, and it
    // vectorises where 64-bit comparisons do not.
    std::vector<float> outMinX(count), outMaxX(count), outMinY(count), outMaxY(count);
    for (size_t k = 0; k < count; ++k) {
        outMinX[k] = FloatBelow(minX[k]);
        outMaxX[k] = FloatAbove(maxX[k]);
        outMinY[k] = FloatBelow(minY[k]);
        outMaxY[k] = FloatAbove(maxY[k]);
    }
    // The box around all fresh pieces turns segments far from them away with four comparisons.
    const int64_t allX0 = *std::min_element(minX.begin(), minX.end());
    const int64_t allX1 = *std::max_element(maxX.begin(), maxX.end());
    const int64_t allY0 = *std::min_element(minY.begin(), minY.end());
    const int64_t allY1 = *std::max_element(maxY.begin(), maxY.end());
    InChunks(segs.size(), threads, [&](size_t from, size_t to, std::vector<Split>& found) {
        for (size_t j = from; j < to; ++j) {
            const int64_t x0 = MinX(segs[j]), x1 = MaxX(segs[j]), y0 = MinY(segs[j]), y1 = MaxY(segs[j]);
            if (x1 < allX0 || allX1 < x0 || y1 < allY0 || allY1 < y0)
                continue;
            const float fx0 = FloatBelow(x0), fx1 = FloatAbove(x1), fy0 = FloatBelow(y0),
                        fy1 = FloatAbove(y1);
            int any = 0;
            for (size_t k = 0; k < count; ++k)
                any |= int(outMinX[k] <= fx1) & int(fx0 <= outMaxX[k]) & int(outMinY[k] <= fy1) &
                       int(fy0 <= outMaxY[k]);
            if (!any)
                continue;
            for (size_t k = 0; k < count; ++k) {
                const size_t f = index[k];
                if (minX[k] <= x1 && x0 <= maxX[k] && minY[k] <= y1 && y0 <= maxY[k] && f != j &&
                    !(fresh[j] && j < f))
                    TestPair(segs, std::min(f, j), std::max(f, j), found, false);
            }
        }
    });
}

void zdVoronoiInputCleaner::FindSplitsAmongAll(const std::vector<zdGridSegment>& segs, int threads) {
    auto testPair = [&](size_t i, size_t j) { TestPair(segs, i, j, m_splits, m_snapEnds); };
    if (ForEachCloseSegmentPair(segs, testPair))
        return;
    // Too many long segments for the grid: the slab tree lists the pairs that meet, however long.
    std::vector<zdSegmentPairFinder::Pair> pairs;
    zdSegmentPairFinder::Options search;
    search.threads = threads;
    if (zdSegmentPairFinder::FindPairs(segs, pairs, search)) {
        InChunks(pairs.size(), threads, [&](size_t from, size_t to, std::vector<Split>& found) {
            for (size_t p = from; p < to; ++p)
                TestPair(segs, pairs[p].first, pairs[p].second, found, m_snapEnds);
        });
        return;
    }
    // Ends beyond the tree's exact range: every pair whose x ranges overlap.
    std::vector<size_t> order(segs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t l, size_t r) { return MinX(segs[l]) < MinX(segs[r]); });
    for (size_t oi = 0; oi < order.size(); ++oi)
        for (size_t oj = oi + 1; oj < order.size() && MinX(segs[order[oj]]) <= MaxX(segs[order[oi]]); ++oj)
            testPair(std::min(order[oi], order[oj]), std::max(order[oi], order[oj]));
}

void zdVoronoiInputCleaner::FindSplitsAtPoints(const std::vector<zdGridSegment>& segs,
                                               const std::vector<zdGridPoint>& points,
                                               const std::vector<char>& fresh) {
    for (const zdGridPoint& p : points)
        for (size_t i = 0; i < segs.size(); ++i)
            if (fresh[i] && StrictlyInside(segs[i], p))
                m_splits.push_back({i, p});
}

void zdVoronoiInputCleaner::SortSplits(const std::vector<zdGridSegment>& segs) {
    // The points of one segment together, in order along it.  Rounded crossings may share a
    // parameter: order them by position too, so the pieces do not depend on the order the pairs
    // were found in.
    auto param = [&](const Split& split) {
        const zdGridSegment& s = segs[split.segment];
        const zdGridPoint& p = split.at;
        return i128(p.x - s.a.x) * (s.b.x - s.a.x) + i128(p.y - s.a.y) * (s.b.y - s.a.y);
    };
    std::sort(m_splits.begin(), m_splits.end(), [&](const Split& l, const Split& r) {
        if (l.segment != r.segment)
            return l.segment < r.segment;
        const i128 pl = param(l), pr = param(r);
        if (pl != pr)
            return pl < pr;
        return l.at.x != r.at.x ? l.at.x < r.at.x : l.at.y < r.at.y;
    });
    m_splits.erase(
        std::unique(m_splits.begin(), m_splits.end(),
                    [](const Split& l, const Split& r) { return l.segment == r.segment && l.at == r.at; }),
        m_splits.end());
}

void zdVoronoiInputCleaner::ApplySplits(std::vector<zdGridSegment>& segs, std::vector<char>& fresh) const {
    const std::vector<Split>& splits = m_splits;
    // In place, from the back: the segments before the first split stay where they are, those
    // after it move up by the pieces added below them.
    const size_t oldSize = segs.size();
    segs.resize(oldSize + splits.size());
    fresh.assign(segs.size(), 0);
    size_t write = segs.size();
    size_t read = oldSize;
    for (size_t k = splits.size(); k > 0;) {
        const size_t i = splits[k - 1].segment;
        size_t first = k - 1;
        while (first > 0 && splits[first - 1].segment == i)
            --first;
        std::move_backward(segs.begin() + static_cast<std::ptrdiff_t>(i + 1),
                           segs.begin() + static_cast<std::ptrdiff_t>(read),
                           segs.begin() + static_cast<std::ptrdiff_t>(write));
        write -= read - (i + 1);
        const zdGridSegment s = segs[i];
        zdGridPoint to = s.b;
        for (size_t m = k; m > first; --m) {
            segs[--write] = {splits[m - 1].at, to, s.arc, s.input, s.twoSided};
            fresh[write] = 1;
            to = splits[m - 1].at;
        }
        segs[--write] = {s.a, to, s.arc, s.input, s.twoSided};
        fresh[write] = 1;
        read = i;
        k = first;
    }
}

bool zdVoronoiInputCleaner::SplitPass(std::vector<zdGridSegment>& segs,
                                      const std::vector<zdGridPoint>& points, std::vector<char>& fresh) {
    m_splits.clear();
    // Large inputs search on a few threads.
    const int threads = segs.size() >= m_options.threadsFrom ? utTaskPool::ThreadsFor(m_options.threads) : 1;
    const size_t freshCount = static_cast<size_t>(std::count(fresh.begin(), fresh.end(), 1));
    if (freshCount < segs.size() && freshCount * segs.size() <= kFreshPairBudget)
        FindSplitsWithFresh(segs, fresh, threads); // a later pass
    else
        FindSplitsAmongAll(segs, threads);
    FindSplitsAtPoints(segs, points, fresh);
    if (m_splits.empty())
        return false;
    SortSplits(segs);
    ApplySplits(segs, fresh);
    return true;
}

void zdVoronoiInputCleaner::Clean(std::vector<zdGridSegment>& segs, std::vector<zdGridPoint>& points) {
    std::vector<char> fresh(segs.size(), 1);
    DropDegenerate(segs, fresh);
    // Only the input's own ends snap: pieces moved onto a snapped end could meet others anew, pass
    // after pass.
    m_snapEnds = true;
    const bool split = SplitPass(segs, points, fresh);
    m_snapEnds = false;
    for (bool more = split; more; more = SplitPass(segs, points, fresh)) {
        DropDegenerate(segs, fresh);
        if (m_onRestart)
            m_onRestart();
    }
    if (points.empty())
        return;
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
