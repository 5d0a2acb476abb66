#include "geometry/mcTPO_TourSolver.h"

#include "geometry/mcTPO_StartIndex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {
// Below this many points every order is tried.
constexpr int kExactPointCount = 10;
// A gain counts only above this fraction of the points' extent: sums of a dozen distances carry
// rounding noise of about 1e-15 of it, and noise taken for gain could flip edges forever.
constexpr double kRelativeGainEpsilon = 1e-12;
// Depth bound, whatever the options say: the virtual flips of one move are kept on a stack.
constexpr int kDepthCap = 12;
// Kicks need three segments and a rest of at least one point each.
constexpr int kMinKickPoints = 8;
// Draws of a kick's first cut before one that is worth kicking is taken anyway.
constexpr int kKickStartRetries = 8;
// Longest segment an Or-opt move carries elsewhere.
constexpr int kMaxMovedSegment = 3;
// The local search asks keepGoing once in this many points it tries from (about a millisecond
// on a large set); the kicks ask before each kick.
constexpr int kPointsBetweenChecks = 1024;

int DefaultKicks(int n) {
    const int64_t atLeast = std::min<int64_t>(mcTPO_TourOptions::kMinDefaultKicks, 10 * int64_t(n));
    const int64_t perPoint = int64_t(mcTPO_TourOptions::kDefaultKicksPerPoint) * n;
    const int64_t atMost = std::min<int64_t>(
        mcTPO_TourOptions::kMaxDefaultKicks,
        std::max(mcTPO_TourOptions::kSteepKickWork / n / n, mcTPO_TourOptions::kKickWork / n));
    return int(std::min(std::max(perPoint, atLeast), atMost));
}

double TourEdgeLength(const gePoint2& a, const gePoint2& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Small mixing generator (splitmix64): fixed output for a seed on every platform.
class SplitMix {
public:
    explicit SplitMix(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int Below(int bound) { return int(Next() % uint64_t(bound)); }

private:
    uint64_t m_state;
};

// Every order of the points, with the fixed ends (first always; last when given).
std::vector<int> ExactOrder(const std::vector<gePoint2>& p, int first, int last, bool closed) {
    std::vector<int> inner;
    for (int i = 0; i < int(p.size()); ++i)
        if (i != first && i != last)
            inner.push_back(i);
    const auto length = [&](const std::vector<int>& middle) {
        double sum = 0.0;
        int previous = first;
        for (int c : middle) {
            sum += TourEdgeLength(p[size_t(previous)], p[size_t(c)]);
            previous = c;
        }
        if (last >= 0)
            sum += TourEdgeLength(p[size_t(previous)], p[size_t(last)]);
        else if (closed)
            sum += TourEdgeLength(p[size_t(previous)], p[size_t(first)]);
        return sum;
    };
    std::vector<int> best = inner;
    double bestLength = length(inner);
    while (std::next_permutation(inner.begin(), inner.end())) {
        const double l = length(inner);
        if (l < bestLength) {
            bestLength = l;
            best = inner;
        }
    }
    std::vector<int> result{first};
    result.insert(result.end(), best.begin(), best.end());
    if (last >= 0)
        result.push_back(last);
    return result;
}

// The local search over one tour.  Positions are indices into m_order; a move is first built as a
// stack of virtual flips (position intervals reversed in thought) and applied only when it gains.
class TourWork {
public:
    TourWork(const std::vector<gePoint2>& points, const mcTPO_TourOptions& options, int fixedA, int fixedB)
        : m_p(points), m_n(int(points.size())), m_options(options), m_fixedA(fixedA), m_fixedB(fixedB),
          m_random(options.seed) {
        geBox2 box;
        for (const gePoint2& q : m_p)
            box.Merge(q);
        m_epsilon = kRelativeGainEpsilon * std::max(box.MaxLength(), 1e-300);
        m_maxDepth = std::clamp(options.maxDepth, 1, kDepthCap);
        BuildNeighbours();
    }

    // The greedy-edge start: the candidate edges taken shortest first whenever both ends have a
    // free side and the edge closes no cycle (the fixed edge before all), which leaves paths; the
    // paths are then chained, each from the free end nearest to where the last one stopped.
    // About 15 % above the optimum where a nearest-neighbour start is about 25 %, with few long
    // edges for the local search to undo.  The order starts at `first`, ending at `last` when given.
    void StartGreedy(int first, int last) {
        struct Edge {
            double length;
            int a, b;
        };
        std::vector<Edge> edges;
        edges.reserve(size_t(m_n) * size_t(m_k));
        for (int i = 0; i < m_n; ++i)
            for (int k = 0; k < m_k; ++k) {
                const Neighbour& near = m_neighbours[size_t(i) * size_t(m_k) + size_t(k)];
                const int j = near.city;
                // An edge in both ends' lists is taken once, from the lower end.
                if (j < i && IsNeighbour(j, i))
                    continue;
                edges.push_back({near.distance, std::min(i, j), std::max(i, j)});
            }
        std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
            return x.length != y.length ? x.length < y.length : (x.a != y.a ? x.a < y.a : x.b < y.b);
        });
        std::vector<std::array<int, 2>> links(size_t(m_n), {-1, -1});
        std::vector<int> root(static_cast<size_t>(m_n));
        std::iota(root.begin(), root.end(), 0);
        const auto find = [&root](int c) {
            while (root[size_t(c)] != c)
                c = root[size_t(c)] = root[size_t(root[size_t(c)])];
            return c;
        };
        const auto free = [&links](int c) { return links[size_t(c)][1] < 0; };
        const auto join = [&](int a, int b) {
            links[size_t(a)][links[size_t(a)][0] < 0 ? 0 : 1] = b;
            links[size_t(b)][links[size_t(b)][0] < 0 ? 0 : 1] = a;
            root[size_t(find(a))] = find(b);
        };
        if (last >= 0)
            join(first, last);
        for (const Edge& e : edges)
            if (free(e.a) && free(e.b) && find(e.a) != find(e.b))
                join(e.a, e.b);

        // The free ends, each its own group in the nearest-end index.
        std::vector<mcTPO_StartIndex::Entry> ends;
        for (int i = 0; i < m_n; ++i)
            if (free(i))
                ends.push_back(
                    {mcTPO_Point(float(m_p[size_t(i)].x), float(m_p[size_t(i)].y), 0.0f, 0.0f), i});
        mcTPO_StartIndex index(std::move(ends), m_n);
        std::vector<bool> placed(size_t(m_n), false);
        std::vector<int> cycle;
        cycle.reserve(size_t(m_n));
        // Appends the path from its free end `end`, and answers its other free end.
        const auto walk = [&](int end) {
            int previous = -1, c = end;
            for (;;) {
                cycle.push_back(c);
                placed[size_t(c)] = true;
                const std::array<int, 2>& l = links[size_t(c)];
                const int next = l[0] != previous ? l[0] : l[1];
                if (next < 0 || next == previous)
                    break;
                previous = c;
                c = next;
            }
            return c;
        };
        // The path through `first`, from one of its ends.
        int end = first;
        for (int previous = -1;;) {
            const std::array<int, 2>& l = links[size_t(end)];
            const int next = l[0] != previous ? l[0] : l[1];
            if (next < 0 || next == previous)
                break;
            previous = end;
            end = next;
        }
        int firstUnplaced = 0;
        while (int(cycle.size()) < m_n) {
            index.RemoveGroup(end);
            const int other = walk(end);
            index.RemoveGroup(other);
            if (int(cycle.size()) == m_n)
                break;
            const gePoint2& q = m_p[size_t(other)];
            end = index.NearestGroup(mcTPO_Point(float(q.x), float(q.y), 0.0f, 0.0f), HUGE_VAL);
            if (end < 0) {
                // Only ends beyond float range are left: their order does not matter here.
                while (placed[size_t(firstUnplaced)] || !free(firstUnplaced))
                    ++firstUnplaced;
                end = firstUnplaced;
            }
        }
        // Rotated to start at `first`, turned so that the fixed edge closes the cycle.
        const auto at = std::find(cycle.begin(), cycle.end(), first);
        std::rotate(cycle.begin(), at, cycle.end());
        if (last >= 0 && cycle[1] == last)
            std::reverse(cycle.begin() + 1, cycle.end());
        m_order = std::move(cycle);
        m_pos.assign(size_t(m_n), 0);
        for (int i = 0; i < m_n; ++i)
            m_pos[size_t(m_order[size_t(i)])] = i;
        m_length = 0.0;
        for (int i = 0; i < m_n; ++i)
            m_length += D(m_order[size_t(i)], m_order[size_t((i + 1) % m_n)]);
        NumberAlongTour();
    }

    // False when keepGoing stopped it; the tour is then not to be used.
    bool Optimise() {
        m_inQueue.assign(size_t(m_n), 0);
        m_queue.assign(size_t(m_n), 0);
        for (int c : m_order)
            Enqueue(c);
        LocalSearch();
        m_journal.clear();
        // A kick's repair runs without the Or-opt move: it took a fifth of the time there, and
        // moving a kicked point back undoes the kick.  Three flips make every segment insertion,
        // so the exchanges still find those whose partial gains stay positive; a pass with the
        // move over the final tour gained under 0.001 % on the TSPLIB sets.
        m_moveSegments = false;
        Kick();
        return !m_stopped;
    }

    // The tour from `first`, leaving it away from `last` (so that `last` ends it) when given.
    std::vector<int> Result(int first, int last) const {
        std::vector<int> out;
        out.reserve(size_t(m_n));
        const auto internal = [this](int c) {
            return int(std::find(m_label.begin(), m_label.end(), c) - m_label.begin());
        };
        first = internal(first);
        const bool backwards = last >= 0 && Next(first) == internal(last);
        int p = m_pos[size_t(first)];
        for (int k = 0; k < m_n; ++k) {
            out.push_back(m_label[size_t(m_order[size_t(p)])]);
            p = backwards ? (p == 0 ? m_n - 1 : p - 1) : (p + 1 == m_n ? 0 : p + 1);
        }
        return out;
    }

private:
    struct Flip {
        int i, len; // virtual positions [i, i + len), cyclic
        int u, v;   // cities at its ends, forward
    };
    // A candidate edge's far end with its length, side by side: the search reads both.
    struct Neighbour {
        double distance = 0.0;
        int city = 0;
    };
    struct Candidate {
        int t3, t4;
        double gain; // partial gain with (t3, t4) removed
    };

    // Renumbers the points in the order of the start tour, so that points near each other on the
    // tour, which the search visits together, lie near each other in memory.  The search stays
    // the same move for move.
    void NumberAlongTour() {
        m_label = m_order;
        std::vector<gePoint2> points(static_cast<size_t>(m_n));
        std::vector<Neighbour> neighbours(m_neighbours.size());
        const size_t k = size_t(m_k);
        for (size_t i = 0; i < size_t(m_n); ++i) {
            const size_t was = size_t(m_label[i]);
            points[i] = m_p[was];
            for (size_t j = 0; j < k; ++j) {
                const Neighbour& near = m_neighbours[was * k + j];
                neighbours[i * k + j] = {near.distance, m_pos[size_t(near.city)]};
            }
        }
        if (m_fixedA >= 0) {
            m_fixedA = m_pos[size_t(m_fixedA)];
            m_fixedB = m_pos[size_t(m_fixedB)];
        }
        m_p = std::move(points);
        m_neighbours = std::move(neighbours);
        std::iota(m_order.begin(), m_order.end(), 0);
        std::iota(m_pos.begin(), m_pos.end(), 0);
    }

    double D(int a, int b) const { return TourEdgeLength(m_p[size_t(a)], m_p[size_t(b)]); }
    bool IsNeighbour(int a, int b) const {
        const Neighbour* list = &m_neighbours[size_t(a) * size_t(m_k)];
        return std::any_of(list, list + m_k, [b](const Neighbour& near) { return near.city == b; });
    }
    int Wrap(int p) const { return p >= m_n ? p - m_n : (p < 0 ? p + m_n : p); }
    int Next(int c) const { return m_order[size_t(Wrap(m_pos[size_t(c)] + 1))]; }
    bool IsFixed(int a, int b) const {
        return (a == m_fixedA && b == m_fixedB) || (a == m_fixedB && b == m_fixedA);
    }

    // Position mapping through the stacked virtual flips (each flip is its own inverse).
    // Without branches: whether a position lies inside a flip is as good as random, and the
    // mispredicted branches cost more than these few instructions in the search's innermost step.
    int MapFlip(const Flip& f, int p) const {
        int offset = p - f.i;
        offset += (offset >> 31) & m_n;
        int q = f.i + f.len - 1 - offset;
        q -= m_n & -int(q >= m_n);
        const int inside = -int(offset < f.len);
        return (q & inside) | (p & ~inside);
    }
    // kFlips: the number of stacked flips when the caller knows it (the shallow levels, where
    // the search spends its time, get unrolled loops), else -1.
    template <int kFlips = -1> int VirtualPos(int c) const {
        const int count = kFlips >= 0 ? kFlips : m_flipCount;
        int p = m_pos[size_t(c)];
        for (int k = 0; k < count; ++k)
            p = MapFlip(m_flips[size_t(k)], p);
        return p;
    }
    template <int kFlips = -1> int CityAt(int virtualPos) const {
        const int count = kFlips >= 0 ? kFlips : m_flipCount;
        int p = virtualPos;
        for (int k = count - 1; k >= 0; --k)
            p = MapFlip(m_flips[size_t(k)], p);
        return m_order[size_t(p)];
    }
    template <int kFlips = -1> int VSucc(int c, bool rev) const {
        return CityAt<kFlips>(Wrap(VirtualPos<kFlips>(c) + (rev ? -1 : 1)));
    }
    template <int kFlips = -1> int VPred(int c, bool rev) const {
        return CityAt<kFlips>(Wrap(VirtualPos<kFlips>(c) + (rev ? 1 : -1)));
    }

    // Reverses the forward path from city a to city b in the virtual tour.
    void PushFlip(int a, int b) {
        const int i = VirtualPos(a);
        const int len = Wrap(VirtualPos(b) - i) + 1;
        m_flips[size_t(m_flipCount++)] = {i, len, a, b};
    }

    void ReversePositions(int i, int len, bool journal) {
        if (journal)
            m_journal.push_back({i, len});
        // Local pointers: stores through m_pos could otherwise alias the vectors' own pointers.
        int* const order = m_order.data();
        int* const pos = m_pos.data();
        if (i + len <= m_n) {
            // Not across the array's end: both ends swapped and their positions set in one pass.
            for (int a = i, b = i + len - 1; a < b; ++a, --b) {
                const int ca = order[a], cb = order[b];
                order[a] = cb;
                order[b] = ca;
                pos[cb] = a;
                pos[ca] = b;
            }
            return;
        }
        for (int k = 0; k < len / 2; ++k) {
            const int a = Wrap(i + k);
            const int b = Wrap(i + len - 1 - k);
            std::swap(order[a], order[b]);
            pos[order[a]] = a;
            pos[order[b]] = b;
        }
    }
    // Reverses the forward path a..b, or the rest of the tour when that is shorter (the same
    // cycle, mirrored).  True when the rest was reversed.
    bool ReversePath(int a, int b) {
        int i = m_pos[size_t(a)];
        int len = Wrap(m_pos[size_t(b)] - i) + 1;
        bool mirrored = false;
        if (2 * len > m_n) {
            i = Wrap(m_pos[size_t(b)] + 1);
            len = m_n - len;
            mirrored = true;
        }
        if (len >= 2)
            ReversePositions(i, len, true);
        return mirrored;
    }
    void CommitFlips() {
        bool mirrored = false;
        const int count = m_flipCount;
        m_flipCount = 0;
        for (int k = 0; k < count; ++k) {
            const Flip& f = m_flips[size_t(k)];
            mirrored ^= mirrored ? ReversePath(f.v, f.u) : ReversePath(f.u, f.v);
        }
    }
    void UndoJournal() {
        while (!m_journal.empty()) {
            const auto [i, len] = m_journal.back();
            m_journal.pop_back();
            ReversePositions(i, len, false);
        }
    }

    // One level of a sequential move: the tour edge (t1, t2) is to go, `gain` counts it and
    // every change so far.  Either closes with a shorter tour (applied) or tries deeper flips.
    bool Step(int t1, int t2, bool rev, double gain, int depth) {
        switch (m_flipCount) {
        case 0:
            return Step<0>(t1, t2, rev, gain, depth);
        case 1:
            return Step<1>(t1, t2, rev, gain, depth);
        case 2:
            return Step<2>(t1, t2, rev, gain, depth);
        default:
            return Step<-1>(t1, t2, rev, gain, depth);
        }
    }
    template <int kFlips> bool Step(int t1, int t2, bool rev, double gain, int depth) {
        Candidate found[32];
        int count = 0;
        // A closing exchange first: the best of this level.
        int bestClose = -1;
        double bestCloseGain = m_epsilon;
        const int succT2 = VSucc<kFlips>(t2, rev);
        const Neighbour* neighbours = &m_neighbours[size_t(t2) * size_t(m_k)];
        for (int k = 0; k < m_k && count < 32; ++k) {
            const int t3 = neighbours[k].city;
            const double g1 = gain - neighbours[k].distance;
            if (g1 <= m_epsilon)
                break;
            if (t3 == t1 || t3 == succT2)
                continue;
            const int t4 = VPred<kFlips>(t3, rev);
            if (IsFixed(t3, t4))
                continue;
            if (depth < m_maxDepth) // the next level reads t4's candidates
                __builtin_prefetch(&m_neighbours[size_t(t4) * size_t(m_k)]);
            found[count] = {t3, t4, g1 + D(t3, t4)};
            // Each closing is measured: skipping hopeless ones saved a root but cost more in
            // mispredicted branches.
            const double close = found[count].gain - D(t4, t1);
            if (close > bestCloseGain) {
                bestCloseGain = close;
                bestClose = count;
            }
            ++count;
        }
        if (bestClose >= 0) {
            const Candidate& c = found[bestClose];
            rev ? PushFlip(c.t4, t2) : PushFlip(t2, c.t4);
            CommitFlips();
            m_length -= bestCloseGain;
            m_touched.insert(m_touched.end(), {t1, t2, c.t3, c.t4});
            return true;
        }
        if (depth >= m_maxDepth)
            return false;
        // Most gain first; a handful of candidates, so an insertion sort (stable, too).
        for (int k = 1; k < count; ++k) {
            const Candidate c = found[k];
            int at = k;
            while (at > 0 && found[at - 1].gain < c.gain) {
                found[at] = found[at - 1];
                --at;
            }
            found[at] = c;
        }
        const std::vector<int>& breadths = m_options.breadth;
        const int breadth =
            breadths.empty() ? 1 : breadths[size_t(std::min<int>(depth - 1, int(breadths.size()) - 1))];
        for (int k = 0; k < std::min(count, breadth); ++k) {
            const Candidate& c = found[k];
            rev ? PushFlip(c.t4, t2) : PushFlip(t2, c.t4);
            if (Step(t1, c.t4, rev, c.gain, depth + 1)) {
                m_touched.insert(m_touched.end(), {t2, c.t3, c.t4});
                return true;
            }
            --m_flipCount;
        }
        return false;
    }

    bool ImproveCity(int t1) {
        for (bool rev : {false, true}) {
            const int t2 = VSucc(t1, rev);
            if (IsFixed(t1, t2))
                continue;
            m_flipCount = 0;
            if (Step(t1, t2, rev, D(t1, t2), 1))
                return true;
        }
        m_flipCount = 0;
        return m_moveSegments && MoveSegment(t1);
    }

    // Neighbour of c on the tour, the one before it when `rev`.
    int Beside(int c, bool rev) const { return m_order[size_t(Wrap(m_pos[size_t(c)] + (rev ? -1 : 1)))]; }
    // Whether c lies on the `len` points from s going the `rev` way.
    bool OnSegment(int c, int s, int len, bool rev) const {
        const int offset = rev ? m_pos[size_t(s)] - m_pos[size_t(c)] : m_pos[size_t(c)] - m_pos[size_t(s)];
        return Wrap(offset) < len;
    }

    // The Or-opt move, which the sequential exchanges above seldom reach: the segment of one to
    // three points starting at t1 (either way) taken out and put between two neighbouring points
    // elsewhere, either way round, one of its ends next to one of its candidates.
    bool MoveSegment(int t1) {
        for (bool rev : {false, true}) {
            int s2 = t1;
            for (int len = 1; len <= kMaxMovedSegment; ++len) {
                if (len > 1)
                    s2 = Beside(s2, rev);
                const int before = Beside(t1, !rev), after = Beside(s2, rev);
                if (after == before || Beside(after, rev) == before)
                    break;
                if (IsFixed(before, t1) || IsFixed(s2, after))
                    continue;
                const double removed = D(before, t1) + D(s2, after) - D(before, after);
                if (removed <= m_epsilon)
                    continue;
                for (const int end : {t1, s2}) {
                    if (end == s2 && len == 1)
                        break;
                    const int other = end == t1 ? s2 : t1;
                    const Neighbour* neighbours = &m_neighbours[size_t(end) * size_t(m_k)];
                    for (int k = 0; k < m_k && neighbours[k].distance < removed - m_epsilon; ++k) {
                        const int c = neighbours[k].city;
                        if (OnSegment(c, t1, len, rev))
                            continue;
                        for (bool side : {false, true}) {
                            const int d = Beside(c, side);
                            if (OnSegment(d, t1, len, rev) || IsFixed(c, d))
                                continue;
                            const double gain = removed - (neighbours[k].distance + D(other, d) - D(c, d));
                            if (gain > m_epsilon) {
                                const int a = rev ? s2 : t1, from = side ? d : c;
                                InsertSegment(a, rev ? t1 : s2, from, (end == a) == (from == c));
                                m_length -= gain;
                                m_touched.insert(m_touched.end(), {before, after, t1, s2, c, d});
                                return true;
                            }
                        }
                    }
                }
            }
        }
        return false;
    }
    // Moves the forward segment a..b between `from` and the point after it, a next to `from` when
    // `aToFrom`, else b.
    void InsertSegment(int a, int b, int from, bool aToFrom) {
        const int after = Beside(b, false);
        m_flipCount = 0;
        // before a..b after .. from to  ->  before from..after b..a to  ->  before after..from b..a to
        PushFlip(a, from);
        PushFlip(from, after);
        if (aToFrom && a != b)
            PushFlip(b, a);
        CommitFlips();
    }

    void Enqueue(int c) {
        if (!m_inQueue[size_t(c)]) {
            m_inQueue[size_t(c)] = 1;
            m_queue[size_t(m_queueTail)] = c;
            m_queueTail = m_queueTail + 1 == m_n ? 0 : m_queueTail + 1;
            ++m_queued;
        }
    }

    // Asks the options' keepGoing, once it answered false for good.
    bool Stopped() {
        if (!m_stopped && m_options.keepGoing && !m_options.keepGoing())
            m_stopped = true;
        return m_stopped;
    }

    void LocalSearch() {
        int untilCheck = kPointsBetweenChecks;
        while (m_queued > 0) {
            if (--untilCheck == 0) {
                untilCheck = kPointsBetweenChecks;
                if (Stopped())
                    return;
            }
            const int t1 = m_queue[size_t(m_queueHead)];
            m_queueHead = m_queueHead + 1 == m_n ? 0 : m_queueHead + 1;
            --m_queued;
            m_inQueue[size_t(t1)] = 0;
            m_touched.clear();
            if (ImproveCity(t1)) {
                for (int c : m_touched)
                    Enqueue(c);
                Enqueue(t1);
            }
        }
    }

    // Whether the tour edge after position p is longer than its first point's nearest candidate
    // edge.  Where the tour already joins a point to its nearest neighbour a kick seldom pays,
    // and sets on a grid have many such points.
    bool WorthKicking(int p) const {
        const int c = m_order[size_t(p)];
        return D(c, m_order[size_t(Wrap(p + 1))]) >
               m_neighbours[size_t(c) * size_t(m_k)].distance + m_epsilon;
    }

    void Kick() {
        if (m_n < kMinKickPoints)
            return;
        const int kicks = m_options.kickCount >= 0 ? m_options.kickCount : DefaultKicks(m_n);
        const int sized = std::clamp(mcTPO_TourOptions::kKickSegmentSpan / m_n, m_options.kickSegmentLength,
                                     std::max(m_options.kickSegmentLength, m_options.maxKickSegmentLength));
        const int segment = std::max(1, std::min(sized, (m_n - 2) / 4));
        for (int kick = 0; kick < kicks && !Stopped(); ++kick) {
            // Cuts after positions i, i + l1, i + l1 + l2 and i + l1 + l2 + l3.
            int i = m_random.Below(m_n);
            for (int retry = 0; retry < kKickStartRetries && !WorthKicking(i); ++retry)
                i = m_random.Below(m_n);
            const int l1 = 1 + m_random.Below(segment);
            const int l2 = 1 + m_random.Below(segment);
            const int l3 = 1 + m_random.Below(segment);
            const std::array<int, 4> cuts{i, i + l1, i + l1 + l2, i + l1 + l2 + l3};
            std::array<int, 4> a{}, b{};
            bool fixed = false;
            for (size_t k = 0; k < cuts.size(); ++k) {
                a[k] = m_order[size_t(Wrap(cuts[k]))];
                b[k] = m_order[size_t(Wrap(cuts[k] + 1))];
                fixed = fixed || IsFixed(a[k], b[k]);
            }
            if (fixed)
                continue;
            const double before = m_length;
            // A B C D E -> A D C B E: the window reversed, then each of its segments.
            ReversePositions(Wrap(i + 1), l1 + l2 + l3, true);
            ReversePositions(Wrap(i + 1), l3, true);
            ReversePositions(Wrap(i + 1 + l3), l2, true);
            ReversePositions(Wrap(i + 1 + l3 + l2), l1, true);
            m_length += D(a[0], b[2]) + D(a[3], b[1]) + D(a[2], b[0]) + D(a[1], b[3]);
            for (size_t k = 0; k < cuts.size(); ++k) {
                m_length -= D(a[k], b[k]);
                Enqueue(a[k]);
                Enqueue(b[k]);
            }
            LocalSearch();
            if (m_length < before - m_epsilon) {
                m_journal.clear();
            } else {
                UndoJournal();
                m_length = before;
            }
        }
    }

    void BuildNeighbours() {
        m_k = std::clamp(m_options.neighbourCount, 1, std::min(32, m_n - 1));
        m_neighbours.assign(size_t(m_n) * size_t(m_k), Neighbour{});
        geBox2 box;
        for (const gePoint2& q : m_p)
            box.Merge(q);
        const int side = std::max(1, int(std::sqrt(double(m_n) / 2.0)));
        const double cellSize = std::max(std::max(box.XLength(), box.YLength()) / side, 1e-300);
        const int columns = std::max(1, std::min(side, int(box.XLength() / cellSize) + 1));
        const int rows = std::max(1, std::min(side, int(box.YLength() / cellSize) + 1));
        const auto cellOf = [&](const gePoint2& q, int& cx, int& cy) {
            cx = std::clamp(int((q.x - box.min.x) / cellSize), 0, columns - 1);
            cy = std::clamp(int((q.y - box.min.y) / cellSize), 0, rows - 1);
        };
        std::vector<int> cellStart(size_t(columns) * size_t(rows) + 1, 0);
        std::vector<int> cellOfPoint(static_cast<size_t>(m_n));
        for (int i = 0; i < m_n; ++i) {
            int cx, cy;
            cellOf(m_p[size_t(i)], cx, cy);
            cellOfPoint[size_t(i)] = cy * columns + cx;
            ++cellStart[size_t(cellOfPoint[size_t(i)]) + 1];
        }
        std::partial_sum(cellStart.begin(), cellStart.end(), cellStart.begin());
        std::vector<int> members(static_cast<size_t>(m_n));
        std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
        for (int i = 0; i < m_n; ++i)
            members[size_t(fill[size_t(cellOfPoint[size_t(i)])]++)] = i;
        // The m_k nearest so far, ascending by (squared distance, index); a point joins only when
        // strictly nearer than the farthest kept, so that ties keep the first met.  Squares spare
        // a root for each of the dozens of points looked at; the kept ones get theirs at the end.
        using Near = std::pair<double, int>;
        std::vector<Near> kept(static_cast<size_t>(m_k));
        for (int i = 0; i < m_n; ++i) {
            int cx, cy;
            cellOf(m_p[size_t(i)], cx, cy);
            int count = 0;
            const gePoint2 q = m_p[size_t(i)];
            const auto consider = [&](int j) {
                const double dx = q.x - m_p[size_t(j)].x, dy = q.y - m_p[size_t(j)].y;
                const double d = dx * dx + dy * dy;
                if (count == m_k && !(d < kept[size_t(m_k) - 1].first))
                    return;
                const Near entry{d, j};
                int at = count < m_k ? count++ : m_k - 1;
                while (at > 0 && entry < kept[size_t(at) - 1]) {
                    kept[size_t(at)] = kept[size_t(at) - 1];
                    --at;
                }
                kept[size_t(at)] = entry;
            };
            for (int ring = 0;; ++ring) {
                for (int y = cy - ring; y <= cy + ring; ++y) {
                    if (y < 0 || y >= rows)
                        continue;
                    const bool edgeRow = y == cy - ring || y == cy + ring;
                    for (int x = cx - ring; x <= cx + ring; x += edgeRow ? 1 : 2 * ring) {
                        if (x >= 0 && x < columns) {
                            const int cell = y * columns + x;
                            for (int m = cellStart[size_t(cell)]; m < cellStart[size_t(cell) + 1]; ++m)
                                if (members[size_t(m)] != i)
                                    consider(members[size_t(m)]);
                        }
                        if (ring == 0)
                            break;
                    }
                }
                const bool covered =
                    cx - ring <= 0 && cy - ring <= 0 && cx + ring >= columns - 1 && cy + ring >= rows - 1;
                if (covered || (count == m_k && std::sqrt(kept[size_t(m_k) - 1].first) <= ring * cellSize))
                    break;
            }
            for (int k = 0; k < count; ++k) {
                m_neighbours[size_t(i) * size_t(m_k) + size_t(k)] = {std::sqrt(kept[size_t(k)].first),
                                                                     kept[size_t(k)].second};
            }
        }
    }

    std::vector<gePoint2> m_p; // in the start tour's order after NumberAlongTour
    std::vector<int> m_label;  // our number -> the caller's
    const int m_n;
    const mcTPO_TourOptions& m_options;
    int m_fixedA, m_fixedB;
    SplitMix m_random;
    double m_epsilon = 0.0;
    int m_maxDepth = 1;
    int m_k = 1;
    std::vector<Neighbour> m_neighbours; // m_k per point, nearest first
    std::vector<int> m_order;            // position -> point
    std::vector<int> m_pos;              // point -> position
    double m_length = 0.0;
    bool m_moveSegments = true;
    Flip m_flips[kDepthCap + 1]{};
    int m_flipCount = 0;
    std::vector<std::pair<int, int>> m_journal; // physical reversals since the last kept state
    // Points to search from, first in first out; each at most once, so n slots in a ring.
    std::vector<int> m_queue;
    int m_queueHead = 0, m_queueTail = 0, m_queued = 0;
    std::vector<uint8_t> m_inQueue;
    std::vector<int> m_touched;
    bool m_stopped = false;
};
} // namespace

std::vector<int> mcTPO_TourSolver::FindTour(const std::vector<gePoint2>& points) const {
    const int n = int(points.size());
    if (n == 0 || points.size() > size_t(std::max(m_options.maxPoints, 0)))
        return {};
    if (n < kExactPointCount)
        return ExactOrder(points, 0, -1, true);
    TourWork work(points, m_options, -1, -1);
    work.StartGreedy(0, -1);
    if (!work.Optimise())
        return {};
    return work.Result(0, -1);
}

std::vector<int> mcTPO_TourSolver::FindPath(const std::vector<gePoint2>& points, int first, int last) const {
    const int n = int(points.size());
    if (points.size() > size_t(std::max(m_options.maxPoints, 0)))
        return {};
    if (first < 0 || last < 0 || first >= n || last >= n || first == last)
        return {};
    if (n < kExactPointCount)
        return ExactOrder(points, first, last, false);
    TourWork work(points, m_options, first, last);
    work.StartGreedy(first, last);
    if (!work.Optimise())
        return {};
    return work.Result(first, last);
}

double mcTPO_TourSolver::TourLength(const std::vector<gePoint2>& points, const std::vector<int>& tour) {
    double sum = 0.0;
    for (size_t i = 0; i < tour.size(); ++i)
        sum += TourEdgeLength(points[size_t(tour[i])], points[size_t(tour[(i + 1) % tour.size()])]);
    return sum;
}

double mcTPO_TourSolver::PathLength(const std::vector<gePoint2>& points, const std::vector<int>& path) {
    double sum = 0.0;
    for (size_t i = 1; i < path.size(); ++i)
        sum += TourEdgeLength(points[size_t(path[i - 1])], points[size_t(path[i])]);
    return sum;
}
