#include "offset/zdSegmentPairFinder.h"

#include "util/utTaskPool.h"

#include <algorithm>
#include <atomic>

// Named apart: unity builds compile this file together with others of the library.
namespace zdSegmentPairFinderDetail {

using i128 = __int128;
using Pair = zdSegmentPairFinder::Pair;

// Heights are first compared in doubles (from a rounded slope): these carry an error below 1e-6
// grid cells for coordinates within kMaxCoordinate, so differences beyond this margin (in grid cells) are
// decided there and only nearer ones in exact integers.
constexpr double kApproxMargin = 1e-3;

// Below this many segments a node tests all its pairs directly: cheaper than sorting.
constexpr size_t kDirectPairsBelow = 24;

// A segment with its ends ordered left to right (bottom to top when vertical).
struct Seg {
    int64_t ax, ay, bx, by;
    uint32_t left, right; // indices of ax and bx among the distinct end x values
    uint32_t id;          // the caller's index
    double slope;         // dy / dx rounded; 0 when vertical
    bool Vertical() const { return ax == bx; }
};

// The height of a segment at an x of its range: rounded, with the exact value num / den (den > 0)
// worked out only when two heights are too close for the rounded ones.
struct Height {
    double approx;
    const Seg* seg; // null: exactly y
    int64_t x;
    int64_t y;
};

struct Fraction {
    i128 num;
    int64_t den;
};

Fraction Exact(const Height& h) {
    if (!h.seg)
        return {h.y, 1};
    const Seg& s = *h.seg;
    const int64_t dx = s.bx - s.ax;
    return {i128(s.ay) * dx + i128(h.x - s.ax) * (s.by - s.ay), dx};
}

// -1, 0 or 1 as a is below, level with or above b, in exact integers.
[[gnu::noinline]] int CompareExactly(const Height& a, const Height& b) {
    const Fraction fa = Exact(a), fb = Exact(b);
    const i128 l = fa.num * fb.den, r = fb.num * fa.den;
    return l < r ? -1 : (l > r ? 1 : 0);
}
inline int Compare(const Height& a, const Height& b) {
    if (a.approx < b.approx - kApproxMargin)
        return -1;
    if (a.approx > b.approx + kApproxMargin)
        return 1;
    return CompareExactly(a, b);
}
inline bool Less(const Height& a, const Height& b) {
    return Compare(a, b) < 0;
}
inline bool Equal(const Height& a, const Height& b) {
    return Compare(a, b) == 0;
}

Height Exactly(int64_t y) {
    return {static_cast<double>(y), nullptr, 0, y};
}

// Height of a non-vertical segment at an x within its range.
inline Height HeightAt(const Seg& s, int64_t x) {
    if (x == s.ax)
        return Exactly(s.ay);
    if (x == s.bx)
        return Exactly(s.by);
    return {static_cast<double>(s.ay) + static_cast<double>(x - s.ax) * s.slope, &s, x, 0};
}

i128 Orient(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
    return i128(bx - ax) * (cy - ay) - i128(by - ay) * (cx - ax);
}

int Sign(i128 v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// c lies in the box of ab (used for points already known to be on ab's line).
bool InBox(const Seg& s, int64_t cx, int64_t cy) {
    return cx >= s.ax && cx <= s.bx && cy >= std::min(s.ay, s.by) && cy <= std::max(s.ay, s.by);
}

bool Touch(const Seg& s, const Seg& t) {
    const int o1 = Sign(Orient(s.ax, s.ay, s.bx, s.by, t.ax, t.ay));
    const int o2 = Sign(Orient(s.ax, s.ay, s.bx, s.by, t.bx, t.by));
    const int o3 = Sign(Orient(t.ax, t.ay, t.bx, t.by, s.ax, s.ay));
    const int o4 = Sign(Orient(t.ax, t.ay, t.bx, t.by, s.bx, s.by));
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return true;
    return (o1 == 0 && InBox(s, t.ax, t.ay)) || (o2 == 0 && InBox(s, t.bx, t.by)) ||
           (o3 == 0 && InBox(t, s.ax, s.ay)) || (o4 == 0 && InBox(t, s.bx, s.by));
}

// A segment spanning a slab with its heights at the slab's sides.
struct Spanning {
    uint32_t seg;
    Height atLeft, atRight;
    double slope; // the segment's, kept here so that searches need not look the segment up
};

class SlabTree {
public:
    SlabTree(const std::vector<Seg>& segs, const std::vector<int64_t>& xs, std::vector<Pair>& pairs)
        : m_segs(segs), m_xs(xs), m_pairs(pairs) {}

    // Pairs meeting at an x of slab [xs[lo], xs[hi]] among the segments present there.
    void Process(uint32_t lo, uint32_t hi, const std::vector<uint32_t>& present);
    // The node's own pairs only; true when its children are still to be searched, with down
    // holding the segments that go down to them.
    bool Visit(uint32_t lo, uint32_t hi, const std::vector<uint32_t>& present, std::vector<uint32_t>& down);
    // The segments of down present in child slab [xs[from], xs[to]].
    void ChildSegments(uint32_t from, uint32_t to, const std::vector<uint32_t>& down,
                       std::vector<uint32_t>& child) const {
        child.clear();
        for (uint32_t s : down)
            if (PresentIn(m_segs[s], from, to))
                child.push_back(s);
    }

private:
    void Report(uint32_t a, uint32_t b) {
        const uint32_t i = m_segs[a].id, j = m_segs[b].id;
        m_pairs.push_back(i < j ? Pair{i, j} : Pair{j, i});
    }
    void DirectPairs(const std::vector<uint32_t>& present);
    // Reports the spanning pairs meeting in the slab and marks those crossing another inside it.
    void SpanningPairs(const std::vector<Spanning>& spans, std::vector<char>& crossed);
    void InversionPairs(const std::vector<Spanning>& spans, std::vector<uint32_t>& order, size_t from,
                        size_t to, std::vector<uint32_t>& merged, std::vector<char>& crossed);
    // Reports the spans (ordered at every x of the slab) that the part of segment s between
    // x1 and x2 meets.
    void SearchSpans(const std::vector<Spanning>& ordered, int64_t xLeft, int64_t xRight, uint32_t s,
                     int64_t x1, int64_t x2);
    bool PresentIn(const Seg& s, uint32_t lo, uint32_t hi) const {
        return s.Vertical() ? (s.left >= lo && s.left <= hi) : (s.left < hi && s.right > lo);
    }

    const std::vector<Seg>& m_segs;
    const std::vector<int64_t>& m_xs;
    std::vector<Pair>& m_pairs;
};

void SlabTree::DirectPairs(const std::vector<uint32_t>& present) {
    for (size_t a = 0; a < present.size(); ++a)
        for (size_t b = a + 1; b < present.size(); ++b)
            if (Touch(m_segs[present[a]], m_segs[present[b]]))
                Report(present[a], present[b]);
}

void SlabTree::InversionPairs(const std::vector<Spanning>& spans, std::vector<uint32_t>& order, size_t from,
                              size_t to, std::vector<uint32_t>& merged, std::vector<char>& crossed) {
    if (to - from < 2)
        return;
    const size_t mid = from + (to - from) / 2;
    InversionPairs(spans, order, from, mid, merged, crossed);
    InversionPairs(spans, order, mid, to, merged, crossed);
    // Both halves are sorted by height at the right side; every left-half span at or above a
    // right-half one there meets it in the slab (it started at or below it).
    merged.clear();
    size_t p = from, q = mid;
    while (p < mid && q < to) {
        if (Less(spans[order[p]].atRight, spans[order[q]].atRight)) {
            merged.push_back(order[p++]);
            continue;
        }
        const Spanning& below = spans[order[q]];
        for (size_t r = p; r < mid; ++r) {
            const Spanning& above = spans[order[r]];
            Report(above.seg, below.seg);
            if (!Equal(above.atLeft, below.atLeft) && !Equal(above.atRight, below.atRight))
                crossed[order[r]] = crossed[order[q]] = 1;
        }
        merged.push_back(order[q++]);
    }
    merged.insert(merged.end(), order.begin() + static_cast<std::ptrdiff_t>(p),
                  order.begin() + static_cast<std::ptrdiff_t>(mid));
    merged.insert(merged.end(), order.begin() + static_cast<std::ptrdiff_t>(q),
                  order.begin() + static_cast<std::ptrdiff_t>(to));
    std::copy(merged.begin(), merged.end(), order.begin() + static_cast<std::ptrdiff_t>(from));
}

void SlabTree::SpanningPairs(const std::vector<Spanning>& spans, std::vector<char>& crossed) {
    // spans are sorted by (left, right) height: equal left heights meet at the left side.
    for (size_t a = 0; a < spans.size();) {
        size_t b = a + 1;
        while (b < spans.size() && Equal(spans[a].atLeft, spans[b].atLeft))
            ++b;
        for (size_t p = a; p < b; ++p)
            for (size_t q = p + 1; q < b; ++q)
                Report(spans[p].seg, spans[q].seg);
        a = b;
    }
    std::vector<uint32_t> order(spans.size()), merged;
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    InversionPairs(spans, order, 0, order.size(), merged, crossed);
}

void SlabTree::SearchSpans(const std::vector<Spanning>& ordered, int64_t xLeft, int64_t xRight, uint32_t s,
                           int64_t x1, int64_t x2) {
    const Seg& seg = m_segs[s];
    // Inside the slab a span's rounded height runs on from its left side (an error of a few
    // 1e-6 grid cells, well inside kApproxMargin); the exact value is taken from the segment.
    auto heightOf = [&](const Spanning& t, int64_t x) {
        if (x == xLeft)
            return t.atLeft;
        if (x == xRight)
            return t.atRight;
        return Height{t.atLeft.approx + static_cast<double>(x - xLeft) * t.slope, &m_segs[t.seg], x, 0};
    };
    // Spans strictly below, and at or below, a point: the spans' heights rise with their order.
    // The search starts from a guess and widens from there: most parts meet nothing, so their
    // second end lies between the same spans as their first.
    const size_t n = ordered.size();
    auto counts = [&](int64_t x, const Height& h, size_t guess) {
        auto isBelow = [&](size_t k) { return Less(heightOf(ordered[k], x), h); };
        size_t lo = 0, hi = n; // the count lies in [lo, hi]
        if (guess < n && isBelow(guess)) {
            lo = guess + 1;
            size_t step = 1;
            while (lo + step <= n && isBelow(lo + step - 1)) {
                lo += step;
                step <<= 1;
            }
            hi = std::min(n, lo + step - 1);
        } else if (guess <= n) {
            hi = guess;
            size_t step = 1;
            while (hi >= step && !isBelow(hi - step)) {
                hi -= step;
                step <<= 1;
            }
            lo = hi >= step ? hi - step + 1 : 0;
        }
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (isBelow(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        size_t atOrBelow = lo;
        while (atOrBelow < n && Equal(heightOf(ordered[atOrBelow], x), h))
            ++atOrBelow;
        return std::pair<size_t, size_t>(lo, atOrBelow);
    };
    const Height h1 = seg.Vertical() ? Exactly(seg.ay) : HeightAt(seg, x1);
    const Height h2 = seg.Vertical() ? Exactly(seg.by) : HeightAt(seg, x2);
    const auto [below1, upTo1] = counts(x1, h1, n + 1);
    const auto [below2, upTo2] = counts(x2, h2, below1);
    // A span meets the part iff the part's ends are not both strictly on one side of it.
    for (size_t k = std::min(below1, below2), end = std::max(upTo1, upTo2); k < end; ++k)
        Report(ordered[k].seg, s);
}

void SlabTree::Process(uint32_t lo, uint32_t hi, const std::vector<uint32_t>& present) {
    std::vector<uint32_t> local;
    if (!Visit(lo, hi, present, local))
        return;
    const uint32_t mid = lo + (hi - lo) / 2;
    std::vector<uint32_t> child;
    for (const auto& [from, to] : {std::pair{lo, mid}, std::pair{mid, hi}}) {
        ChildSegments(from, to, local, child);
        Process(from, to, child);
    }
}

bool SlabTree::Visit(uint32_t lo, uint32_t hi, const std::vector<uint32_t>& present,
                     std::vector<uint32_t>& local) {
    local.clear();
    if (present.size() < 2)
        return false;
    if (present.size() < kDirectPairsBelow) {
        DirectPairs(present);
        return false;
    }
    const int64_t xLeft = m_xs[lo], xRight = m_xs[hi];
    std::vector<Spanning> spans;
    for (uint32_t s : present) {
        const Seg& seg = m_segs[s];
        if (!seg.Vertical() && seg.left <= lo && seg.right >= hi)
            spans.push_back({s, HeightAt(seg, xLeft), HeightAt(seg, xRight), seg.slope});
        else
            local.push_back(s);
    }
    std::sort(spans.begin(), spans.end(), [](const Spanning& a, const Spanning& b) {
        if (!Equal(a.atLeft, b.atLeft))
            return Less(a.atLeft, b.atLeft);
        return Less(a.atRight, b.atRight);
    });
    std::vector<char> crossed(spans.size(), 0);
    SpanningPairs(spans, crossed);

    if (hi == lo + 1) {
        // A leaf: the only local segments are vertical ones on its sides, where every span has a height.
        std::vector<Spanning> byRight;
        for (uint32_t s : local) {
            const Seg& v = m_segs[s];
            if (v.ax == xLeft) {
                SearchSpans(spans, xLeft, xRight, s, xLeft, xLeft);
                continue;
            }
            if (byRight.empty()) {
                byRight = spans;
                std::sort(byRight.begin(), byRight.end(),
                          [](const Spanning& a, const Spanning& b) { return Less(a.atRight, b.atRight); });
            }
            SearchSpans(byRight, xLeft, xRight, s, xRight, xRight);
        }
        return false;
    }

    // Spans in no crossing are ordered at every x of the slab: they are done here.  Crossed ones go down.
    std::vector<Spanning> ordered;
    ordered.reserve(spans.size());
    for (size_t k = 0; k < spans.size(); ++k)
        if (crossed[k])
            local.push_back(spans[k].seg);
        else
            ordered.push_back(spans[k]);
    if (!ordered.empty())
        for (uint32_t s : local) {
            const Seg& seg = m_segs[s];
            if (!seg.Vertical() && seg.left <= lo && seg.right >= hi)
                continue; // a crossed span: its pairs with the other spans are reported
            SearchSpans(ordered, xLeft, xRight, s, std::max(seg.ax, xLeft), std::min(seg.bx, xRight));
        }
    spans.clear();
    spans.shrink_to_fit();
    ordered.clear();
    ordered.shrink_to_fit();
    return true;
}

// The tree's nodes are independent once their segments are known: the top levels are visited a
// level at a time, their nodes side by side, and the subtrees below them each as one task.  Pairs
// are joined in node order (and sorted after), so the result never depends on the timing.
void ProcessOnThreads(const std::vector<Seg>& segs, const std::vector<int64_t>& xs, std::vector<uint32_t> all,
                      int threads, std::vector<Pair>& pairs) {
    struct Node {
        uint32_t lo, hi;
        std::vector<uint32_t> present;
    };
    utTaskPool::Options options;
    options.threads = threads;
    // Enough subtrees per thread that one slow subtree does not hold the others up.
    const size_t subtrees = 8 * static_cast<size_t>(utTaskPool::ThreadsFor(threads));
    std::vector<Node> level;
    level.push_back({0, static_cast<uint32_t>(xs.size() - 1), std::move(all)});
    while (!level.empty() && level.size() < subtrees) {
        std::vector<std::vector<Pair>> found(level.size());
        std::vector<std::vector<Node>> children(level.size());
        utTaskPool::Run(
            level.size(),
            [&](size_t k, const std::atomic<bool>&) {
                Node& node = level[k];
                SlabTree tree(segs, xs, found[k]);
                std::vector<uint32_t> down;
                if (tree.Visit(node.lo, node.hi, node.present, down)) {
                    const uint32_t mid = node.lo + (node.hi - node.lo) / 2;
                    for (const auto& [from, to] : {std::pair{node.lo, mid}, std::pair{mid, node.hi}}) {
                        children[k].push_back({from, to, {}});
                        tree.ChildSegments(from, to, down, children[k].back().present);
                    }
                }
                node.present = {};
            },
            options);
        std::vector<Node> next;
        for (size_t k = 0; k < level.size(); ++k) {
            pairs.insert(pairs.end(), found[k].begin(), found[k].end());
            for (Node& child : children[k])
                next.push_back(std::move(child));
        }
        level.swap(next);
    }
    std::vector<std::vector<Pair>> found(level.size());
    utTaskPool::Run(
        level.size(),
        [&](size_t k, const std::atomic<bool>&) {
            SlabTree(segs, xs, found[k]).Process(level[k].lo, level[k].hi, level[k].present);
            level[k].present = {};
        },
        options);
    for (const std::vector<Pair>& part : found)
        pairs.insert(pairs.end(), part.begin(), part.end());
}

// Sorts v on a few threads: runs sorted side by side, then merged pairwise.  Equal elements are
// alike in every bit here, so the result is std::sort's.
template <class T> void SortOnThreads(std::vector<T>& v, int threads) {
    constexpr size_t kThreadsFrom = 1 << 15; // fewer elements sort faster than threads start
    const size_t runs = static_cast<size_t>(utTaskPool::ThreadsFor(threads));
    if (runs <= 1 || v.size() < kThreadsFrom) {
        std::sort(v.begin(), v.end());
        return;
    }
    std::vector<std::ptrdiff_t> bounds(runs + 1);
    for (size_t r = 0; r <= runs; ++r)
        bounds[r] = static_cast<std::ptrdiff_t>(v.size() * r / runs);
    utTaskPool::Options options;
    options.threads = threads;
    utTaskPool::Run(
        runs,
        [&](size_t r, const std::atomic<bool>&) {
            std::sort(v.begin() + bounds[r], v.begin() + bounds[r + 1]);
        },
        options);
    for (size_t width = 1; width < runs; width *= 2) {
        utTaskPool::Run((runs + 2 * width - 1) / (2 * width),
                        [&](size_t m, const std::atomic<bool>&) {
                            const size_t first = 2 * width * m, middle = std::min(first + width, runs),
                                         last = std::min(first + 2 * width, runs);
                            if (middle < last)
                                std::inplace_merge(v.begin() + bounds[first], v.begin() + bounds[middle],
                                                   v.begin() + bounds[last]);
                        },
                        options);
    }
}

// Vertical segments of one x meet where their y intervals overlap.
void VerticalPairs(const std::vector<Seg>& segs, std::vector<Pair>& pairs) {
    std::vector<uint32_t> verticals;
    for (uint32_t s = 0; s < segs.size(); ++s)
        if (segs[s].Vertical())
            verticals.push_back(s);
    std::sort(verticals.begin(), verticals.end(), [&](uint32_t a, uint32_t b) {
        return segs[a].ax != segs[b].ax ? segs[a].ax < segs[b].ax : segs[a].ay < segs[b].ay;
    });
    for (size_t a = 0; a < verticals.size(); ++a) {
        const Seg& s = segs[verticals[a]];
        for (size_t b = a + 1; b < verticals.size(); ++b) {
            const Seg& t = segs[verticals[b]];
            if (t.ax != s.ax || t.ay > s.by)
                break;
            pairs.push_back(s.id < t.id ? Pair{s.id, t.id} : Pair{t.id, s.id});
        }
    }
}

} // namespace zdSegmentPairFinderDetail

bool zdSegmentPairFinder::FindPairs(const std::vector<zdGridSegment>& input, std::vector<Pair>& pairs) {
    return FindPairs(input, pairs, Options{});
}

bool zdSegmentPairFinder::FindPairs(const std::vector<zdGridSegment>& input, std::vector<Pair>& pairs,
                                    const Options& options) {
    using namespace zdSegmentPairFinderDetail;
    pairs.clear();
    auto outside = [](const zdGridPoint& p) {
        return p.x > kMaxCoordinate || p.x < -kMaxCoordinate || p.y > kMaxCoordinate || p.y < -kMaxCoordinate;
    };
    for (const zdGridSegment& s : input)
        if (outside(s.a) || outside(s.b))
            return false;

    std::vector<Seg> segs;
    segs.reserve(input.size());
    // Every end's x with the end it belongs to (segment index x 2, + 1 for the right end): sorted
    // once, they give both the distinct x values and each end's place among them.
    std::vector<std::pair<int64_t, uint32_t>> ends;
    ends.reserve(2 * input.size());
    for (const zdGridSegment& s : input) {
        const bool swap = s.b.x < s.a.x || (s.b.x == s.a.x && s.b.y < s.a.y);
        const zdGridPoint& a = swap ? s.b : s.a;
        const zdGridPoint& b = swap ? s.a : s.b;
        const double slope =
            a.x == b.x ? 0.0 : static_cast<double>(b.y - a.y) / static_cast<double>(b.x - a.x);
        const uint32_t index = static_cast<uint32_t>(segs.size());
        segs.push_back({a.x, a.y, b.x, b.y, 0, 0, index, slope});
        ends.emplace_back(a.x, 2 * index);
        ends.emplace_back(b.x, 2 * index + 1);
    }
    SortOnThreads(ends, options.threads);
    std::vector<int64_t> xs;
    xs.reserve(ends.size());
    for (const auto& [x, end] : ends) {
        if (xs.empty() || xs.back() != x)
            xs.push_back(x);
        const uint32_t place = static_cast<uint32_t>(xs.size() - 1);
        Seg& s = segs[end / 2];
        (end % 2 ? s.right : s.left) = place;
    }
    ends.clear();
    ends.shrink_to_fit();

    VerticalPairs(segs, pairs);
    if (xs.size() >= 2) {
        std::vector<uint32_t> all(segs.size());
        for (uint32_t s = 0; s < all.size(); ++s)
            all[s] = s;
        if (utTaskPool::ThreadsFor(options.threads) > 1)
            ProcessOnThreads(segs, xs, std::move(all), options.threads, pairs);
        else
            SlabTree(segs, xs, pairs).Process(0, static_cast<uint32_t>(xs.size() - 1), all);
    }
    SortOnThreads(pairs, options.threads);
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return true;
}
