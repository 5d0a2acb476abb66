// The tour solver as it was before the greedy-edge start (a nearest-neighbour start, then the
// same Lin-Kernighan-style search and kicks, the search recomputing every candidate distance):
// the baseline of the ordering benchmark, kept here unchanged.
#include "tour_baseline.h"

#include "geometry/mcTPO_StartIndex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <numeric>
#include <queue>

namespace tourBaseline {
// Below this many points every order is tried.
constexpr int kExactPointCount = 10;
// The kick cap of that solver.
constexpr int kMaxDefaultKicks = 20000;
// Candidates that solver tried at each depth of a move, whatever the options now say.
constexpr std::array<int, 2> kBreadth{5, 3};
// A gain counts only above this fraction of the points' extent: sums of a dozen distances carry
// rounding noise of about 1e-15 of it, and noise taken for gain could flip edges forever.
constexpr double kRelativeGainEpsilon = 1e-12;
// Depth bound, whatever the options say: the virtual flips of one move are kept on a stack.
constexpr int kDepthCap = 12;
// Kicks need three segments and a rest of at least one point each.
constexpr int kMinKickPoints = 8;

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

    void StartNearestNeighbour(int first, int last) {
        std::vector<mcTPO_StartIndex::Entry> entries;
        entries.reserve(size_t(m_n));
        for (int i = 0; i < m_n; ++i)
            entries.push_back({mcTPO_Point(float(m_p[size_t(i)].x), float(m_p[size_t(i)].y), 0.0f, 0.0f), i});
        mcTPO_StartIndex index(std::move(entries), m_n);
        m_order.clear();
        m_order.push_back(first);
        index.RemoveGroup(first);
        if (last >= 0)
            index.RemoveGroup(last);
        std::vector<bool> placed(size_t(m_n), false);
        placed[size_t(first)] = true;
        if (last >= 0)
            placed[size_t(last)] = true;
        int current = first;
        int firstUnplaced = 0;
        const int inner = m_n - (last >= 0 ? 2 : 1);
        for (int k = 0; k < inner; ++k) {
            const gePoint2& c = m_p[size_t(current)];
            current = index.NearestGroup(mcTPO_Point(float(c.x), float(c.y), 0.0f, 0.0f), HUGE_VAL);
            if (current < 0) {
                // Only points beyond float range are left: their order does not matter here.
                while (placed[size_t(firstUnplaced)])
                    ++firstUnplaced;
                current = firstUnplaced;
            }
            placed[size_t(current)] = true;
            index.RemoveGroup(current);
            m_order.push_back(current);
        }
        if (last >= 0)
            m_order.push_back(last);
        m_pos.assign(size_t(m_n), 0);
        for (int i = 0; i < m_n; ++i)
            m_pos[size_t(m_order[size_t(i)])] = i;
        m_length = 0.0;
        for (int i = 0; i < m_n; ++i)
            m_length += D(m_order[size_t(i)], m_order[size_t((i + 1) % m_n)]);
    }

    void Optimise() {
        m_inQueue.assign(size_t(m_n), false);
        for (int c : m_order)
            Enqueue(c);
        LocalSearch();
        m_journal.clear();
        Kick();
    }

    // The tour from `first`, leaving it away from `last` (so that `last` ends it) when given.
    std::vector<int> Result(int first, int last) const {
        std::vector<int> out;
        out.reserve(size_t(m_n));
        const bool backwards = last >= 0 && Next(first) == last;
        int p = m_pos[size_t(first)];
        for (int k = 0; k < m_n; ++k) {
            out.push_back(m_order[size_t(p)]);
            p = backwards ? (p == 0 ? m_n - 1 : p - 1) : (p + 1 == m_n ? 0 : p + 1);
        }
        return out;
    }

private:
    struct Flip {
        int i, len; // virtual positions [i, i + len), cyclic
        int u, v;   // cities at its ends, forward
    };
    struct Candidate {
        int t3, t4;
        double gain; // partial gain with (t3, t4) removed
    };

    double D(int a, int b) const { return TourEdgeLength(m_p[size_t(a)], m_p[size_t(b)]); }
    int Wrap(int p) const { return p >= m_n ? p - m_n : (p < 0 ? p + m_n : p); }
    int Next(int c) const { return m_order[size_t(Wrap(m_pos[size_t(c)] + 1))]; }
    bool IsFixed(int a, int b) const {
        return (a == m_fixedA && b == m_fixedB) || (a == m_fixedB && b == m_fixedA);
    }

    // Position mapping through the stacked virtual flips (each flip is its own inverse).
    int MapFlip(const Flip& f, int p) const {
        const int offset = Wrap(p - f.i);
        return offset < f.len ? Wrap(f.i + f.len - 1 - offset) : p;
    }
    int VirtualPos(int c) const {
        int p = m_pos[size_t(c)];
        for (int k = 0; k < m_flipCount; ++k)
            p = MapFlip(m_flips[size_t(k)], p);
        return p;
    }
    int CityAt(int virtualPos) const {
        int p = virtualPos;
        for (int k = m_flipCount - 1; k >= 0; --k)
            p = MapFlip(m_flips[size_t(k)], p);
        return m_order[size_t(p)];
    }
    int VSucc(int c, bool rev) const { return CityAt(Wrap(VirtualPos(c) + (rev ? -1 : 1))); }
    int VPred(int c, bool rev) const { return CityAt(Wrap(VirtualPos(c) + (rev ? 1 : -1))); }

    // Reverses the forward path from city a to city b in the virtual tour.
    void PushFlip(int a, int b) {
        const int i = VirtualPos(a);
        const int len = Wrap(VirtualPos(b) - i) + 1;
        m_flips[size_t(m_flipCount++)] = {i, len, a, b};
    }

    void ReversePositions(int i, int len, bool journal) {
        if (journal)
            m_journal.push_back({i, len});
        for (int k = 0; k < len / 2; ++k) {
            const int a = Wrap(i + k);
            const int b = Wrap(i + len - 1 - k);
            std::swap(m_order[size_t(a)], m_order[size_t(b)]);
            m_pos[size_t(m_order[size_t(a)])] = a;
            m_pos[size_t(m_order[size_t(b)])] = b;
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
        Candidate found[32];
        int count = 0;
        const int succT2 = VSucc(t2, rev);
        const int* neighbours = &m_neighbours[size_t(t2) * size_t(m_k)];
        for (int k = 0; k < m_k && count < 32; ++k) {
            const int t3 = neighbours[k];
            const double g1 = gain - D(t2, t3);
            if (g1 <= m_epsilon)
                break;
            if (t3 == t1 || t3 == succT2)
                continue;
            const int t4 = VPred(t3, rev);
            if (IsFixed(t3, t4))
                continue;
            found[count++] = {t3, t4, g1 + D(t3, t4)};
        }
        // A closing exchange first: the best of this level.
        int bestClose = -1;
        double bestCloseGain = m_epsilon;
        for (int k = 0; k < count; ++k) {
            const double close = found[k].gain - D(found[k].t4, t1);
            if (close > bestCloseGain) {
                bestCloseGain = close;
                bestClose = k;
            }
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
        std::sort(found, found + count,
                  [](const Candidate& a, const Candidate& b) { return a.gain > b.gain; });
        const int breadth = kBreadth[size_t(std::min<int>(depth - 1, int(kBreadth.size()) - 1))];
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
        return false;
    }

    void Enqueue(int c) {
        if (!m_inQueue[size_t(c)]) {
            m_inQueue[size_t(c)] = true;
            m_queue.push_back(c);
        }
    }

    void LocalSearch() {
        while (!m_queue.empty()) {
            const int t1 = m_queue.front();
            m_queue.pop_front();
            m_inQueue[size_t(t1)] = false;
            m_touched.clear();
            if (ImproveCity(t1)) {
                for (int c : m_touched)
                    Enqueue(c);
                Enqueue(t1);
            }
        }
    }

    void Kick() {
        if (m_n < kMinKickPoints)
            return;
        const int kicks = m_options.kickCount < 0 ? std::min(m_n, kMaxDefaultKicks) : m_options.kickCount;
        const int segment = std::max(1, std::min(m_options.kickSegmentLength, (m_n - 2) / 3));
        for (int kick = 0; kick < kicks; ++kick) {
            const int i = m_random.Below(m_n);
            const int l1 = 1 + m_random.Below(segment);
            const int l2 = 1 + m_random.Below(segment);
            const int a1 = m_order[size_t(i)], b1 = m_order[size_t(Wrap(i + 1))];
            const int a2 = m_order[size_t(Wrap(i + l1))], b2 = m_order[size_t(Wrap(i + l1 + 1))];
            const int a3 = m_order[size_t(Wrap(i + l1 + l2))], b3 = m_order[size_t(Wrap(i + l1 + l2 + 1))];
            if (IsFixed(a1, b1) || IsFixed(a2, b2) || IsFixed(a3, b3))
                continue;
            const double before = m_length;
            // A B C D -> A C B D, as three flips of the window.
            ReversePositions(Wrap(i + 1), l1 + l2, true);
            ReversePositions(Wrap(i + 1), l2, true);
            ReversePositions(Wrap(i + 1 + l2), l1, true);
            m_length += D(a1, b2) + D(a3, b1) + D(a2, b3) - D(a1, b1) - D(a2, b2) - D(a3, b3);
            for (int c : {a1, b1, a2, b2, a3, b3})
                Enqueue(c);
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
        m_neighbours.assign(size_t(m_n) * size_t(m_k), 0);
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
        using Near = std::pair<double, int>;
        std::priority_queue<Near> heap;
        for (int i = 0; i < m_n; ++i) {
            int cx, cy;
            cellOf(m_p[size_t(i)], cx, cy);
            heap = {};
            for (int ring = 0;; ++ring) {
                for (int y = cy - ring; y <= cy + ring; ++y) {
                    if (y < 0 || y >= rows)
                        continue;
                    const bool edgeRow = y == cy - ring || y == cy + ring;
                    for (int x = cx - ring; x <= cx + ring; x += edgeRow ? 1 : 2 * ring) {
                        if (x >= 0 && x < columns) {
                            const int cell = y * columns + x;
                            for (int m = cellStart[size_t(cell)]; m < cellStart[size_t(cell) + 1]; ++m) {
                                const int j = members[size_t(m)];
                                if (j == i)
                                    continue;
                                const double d = D(i, j);
                                if (int(heap.size()) < m_k)
                                    heap.push({d, j});
                                else if (d < heap.top().first) {
                                    heap.pop();
                                    heap.push({d, j});
                                }
                            }
                        }
                        if (ring == 0)
                            break;
                    }
                }
                const bool covered =
                    cx - ring <= 0 && cy - ring <= 0 && cx + ring >= columns - 1 && cy + ring >= rows - 1;
                if (covered || (int(heap.size()) == m_k && heap.top().first <= ring * cellSize))
                    break;
            }
            for (int k = int(heap.size()) - 1; k >= 0; --k) {
                m_neighbours[size_t(i) * size_t(m_k) + size_t(k)] = heap.top().second;
                heap.pop();
            }
        }
    }

    const std::vector<gePoint2>& m_p;
    const int m_n;
    const mcTPO_TourOptions& m_options;
    const int m_fixedA, m_fixedB;
    SplitMix m_random;
    double m_epsilon = 0.0;
    int m_maxDepth = 1;
    int m_k = 1;
    std::vector<int> m_neighbours; // m_k per point, nearest first
    std::vector<int> m_order;      // position -> point
    std::vector<int> m_pos;        // point -> position
    double m_length = 0.0;
    Flip m_flips[kDepthCap + 1]{};
    int m_flipCount = 0;
    std::vector<std::pair<int, int>> m_journal; // physical reversals since the last kept state
    std::deque<int> m_queue;
    std::vector<bool> m_inQueue;
    std::vector<int> m_touched;
};
} // namespace tourBaseline

std::vector<int> tourBaselineFindTour(const std::vector<gePoint2>& points, const mcTPO_TourOptions& options) {
    const int n = int(points.size());
    if (n == 0 || points.size() > size_t(std::max(options.maxPoints, 0)))
        return {};
    if (n < tourBaseline::kExactPointCount)
        return tourBaseline::ExactOrder(points, 0, -1, true);
    tourBaseline::TourWork work(points, options, -1, -1);
    work.StartNearestNeighbour(0, -1);
    work.Optimise();
    return work.Result(0, -1);
}
