#include "import/trace/imgFitPath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {
// How often the quadratic stages ask whether to stop: each point's scan may run the length of a
// straight run, so a few hundred points can already be a good deal of work.
constexpr int kPointsBetweenStopChecks = 256;

// b lies in the cyclic half-open interval [a, c).
bool Cyclic(int a, int b, int c) {
    return a <= c ? a <= b && b < c : a <= b || b < c;
}

// b lies in the cyclic closed interval [a, c] (all points when c comes just before a).
bool CyclicInclusive(int a, int b, int c) {
    return b == c || Cyclic(a, b, c);
}

int Mod(int a, int n) {
    return ((a % n) + n) % n;
}

// a modulo n for a within one turn either side of 0 ... n - 1: the fitting loops ask this for
// every point, where a division would cost more than the rest of the step.
int Wrap(int a, int n) {
    return a < 0 ? a + n : a >= n ? a - n : a;
}

// The class of a unit step: +x, -x, +y, -y.
int StepClass(const imgBoundaryPoint& from, const imgBoundaryPoint& to) {
    if (to.x > from.x)
        return 0;
    if (to.x < from.x)
        return 1;
    return to.y > from.y ? 2 : 3;
}

// The five sums over the points i..j (j reduced below n, r = turns past the end), and their count.
struct Stretch {
    double x, y, xx, xy, yy, count;
};

Stretch SumsOver(const imgFitPath& path, int i, int j, int turns) {
    const imgFitSums& a = path.sums[size_t(j + 1)];
    const imgFitSums& b = path.sums[size_t(i)];
    const imgFitSums& all = path.sums[size_t(path.n)];
    return {double(a.x - b.x + turns * all.x),    double(a.y - b.y + turns * all.y),
            double(a.xx - b.xx + turns * all.xx), double(a.xy - b.xy + turns * all.xy),
            double(a.yy - b.yy + turns * all.yy), double(j + 1 - i + turns * path.n)};
}

using Quad = std::array<std::array<double, 3>, 3>;

double QuadForm(const Quad& q, double x, double y) {
    const double u[3] = {x, y, 1.0};
    double sum = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            sum += u[r] * q[size_t(r)][size_t(s)] * u[s];
    return sum;
}

// The best-fitting line through the points i..j: its centre (relative to the first point) and
// its direction, (0, 0) when the points do not define one.
void LineThrough(const imgFitPath& path, int i, int j, imgPointD& centre, imgPointD& direction) {
    const int n = path.n;
    int turns = 0;
    while (j >= n) {
        j -= n;
        ++turns;
    }
    while (i >= n) {
        i -= n;
        --turns;
    }
    while (j < 0) {
        j += n;
        --turns;
    }
    while (i < 0) {
        i += n;
        ++turns;
    }
    const Stretch s = SumsOver(path, i, j, turns);
    const double k = s.count;
    centre = {s.x / k, s.y / k};
    double a = (s.xx - s.x * s.x / k) / k;
    const double b = (s.xy - s.x * s.y / k) / k;
    double c = (s.yy - s.y * s.y / k) / k;
    const double lambda = (a + c + std::sqrt((a - c) * (a - c) + 4.0 * b * b)) / 2.0;
    a -= lambda;
    c -= lambda;
    double l = 0.0;
    if (std::abs(a) >= std::abs(c)) {
        l = std::sqrt(a * a + b * b);
        direction = l != 0.0 ? imgPointD{-b / l, a / l} : imgPointD{};
    } else {
        l = std::sqrt(c * c + b * b);
        direction = l != 0.0 ? imgPointD{-c / l, b / l} : imgPointD{};
    }
}

} // namespace

std::unique_ptr<imgFitPath> imgFitCreatePath(const imgBoundary& boundary) {
    if (boundary.Count() < 3)
        return nullptr;
    auto path = std::make_unique<imgFitPath>();
    path->n = boundary.Count();
    path->points = boundary.Points();
    path->sign = boundary.IsHole() ? '-' : '+';
    path->x0 = path->points.front().x;
    path->y0 = path->points.front().y;
    return path;
}

void imgFitCalcSums(imgFitPath& path) {
    path.sums.assign(size_t(path.n) + 1, imgFitSums{});
    for (int k = 0; k < path.n; ++k) {
        const int64_t dx = path.points[size_t(k)].x - path.x0, dy = path.points[size_t(k)].y - path.y0;
        const imgFitSums& p = path.sums[size_t(k)];
        path.sums[size_t(k) + 1] = {p.x + dx, p.y + dy, p.xx + dx * dx, p.xy + dx * dy, p.yy + dy * dy};
    }
}

namespace {

struct Vec {
    int64_t x = 0, y = 0;
};

Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator*(int64_t t, Vec a) {
    return {t * a.x, t * a.y};
}
int64_t CrossV(Vec a, Vec b) {
    return a.x * b.y - a.y * b.x;
}

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

int64_t FloorDiv(int64_t a, int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The first integer t >= from with alpha + beta t < 0 (>= 0 for FirstNonNegative); kNever if none.
int64_t FirstNegative(int64_t alpha, int64_t beta, int64_t from) {
    if (beta >= 0)
        return alpha + beta * from < 0 ? from : kNever;
    return std::max(from, FloorDiv(alpha, -beta) + 1);
}
int64_t FirstNonNegative(int64_t alpha, int64_t beta, int64_t from) {
    if (beta <= 0)
        return alpha + beta * from >= 0 ? from : kNever;
    return std::max(from, -FloorDiv(alpha, beta));
}

// How far a straight stretch runs from one point: the two constraint vectors that every later
// point must lie between (c0 on its left, c1 on its right, seen from the start), each point
// narrowing them by its own offsets.  Points come one at a time (Point) or as a whole axis-parallel
// stretch (Stretch): along one, both offsets stay the same and each condition is linear in the
// step count, so a stretch costs a few events, not a step each.
class StraightRunConstraints {
public:
    // False where the point at `cur` (from the start) leaves the run.
    bool Point(Vec cur) {
        for (int s = 0; s < 2; ++s)
            if (kSide[s] * CrossV(m_c[s], cur) < 0)
                return false;
        if (std::abs(cur.x) > 1 || std::abs(cur.y) > 1)
            for (int s = 0; s < 2; ++s) {
                const Vec w = cur + Offset(s, cur);
                if (kSide[s] * CrossV(m_c[s], w) >= 0)
                    m_c[s] = w;
            }
        return true;
    }

    // The points a + t u for t = from .. to, each more than one step from the start and on one
    // side of both axes through it: the first t that leaves the run, or to + 1.
    int64_t Stretch(Vec a, Vec u, int64_t from, int64_t to) {
        Vec w[2];
        bool tracking[2] = {false, false};
        for (int s = 0; s < 2; ++s)
            w[s] = a + Offset(s, a + from * u);
        for (int64_t t = from; t <= to;) {
            // With c fixed, both tests are linear in t.  Once c takes a point whose successor
            // lies on its own side of it, c takes every later point too (tracking), and the
            // test against the point before is linear in t as well.
            int64_t fail = kNever, take[2] = {kNever, kNever};
            for (int s = 0; s < 2; ++s) {
                const int64_t side = kSide[s];
                if (tracking[s]) {
                    const Vec o = {w[s].x - a.x, w[s].y - a.y};
                    fail = std::min(
                        fail, FirstNegative(side * (CrossV(o, a) + CrossV(a, u)), side * CrossV(o, u), t));
                } else {
                    const int64_t slope = side * CrossV(m_c[s], u);
                    fail = std::min(fail, FirstNegative(side * CrossV(m_c[s], a), slope, t));
                    take[s] = FirstNonNegative(side * CrossV(m_c[s], w[s]), slope, t);
                }
            }
            const int64_t next = std::min({fail, take[0], take[1]});
            if (next > to)
                break;
            if (fail == next)
                return next;
            for (int s = 0; s < 2; ++s)
                if (take[s] == next) {
                    m_c[s] = w[s] + next * u;
                    tracking[s] = kSide[s] * CrossV(w[s], u) >= 0;
                }
            t = next + 1;
        }
        for (int s = 0; s < 2; ++s)
            if (tracking[s])
                m_c[s] = w[s] + to * u;
        return to + 1;
    }

private:
    static constexpr int64_t kSide[2] = {1, -1};

    static Vec Offset(int s, Vec cur) {
        if (s == 0)
            return {(cur.y > 0 || (cur.y == 0 && cur.x < 0)) ? 1 : -1,
                    (cur.x < 0 || (cur.x == 0 && cur.y < 0)) ? 1 : -1};
        return {(cur.y < 0 || (cur.y == 0 && cur.x < 0)) ? 1 : -1,
                (cur.x > 0 || (cur.x == 0 && cur.y < 0)) ? 1 : -1};
    }

    Vec m_c[2];
};

} // namespace

// Runs of equal steps up to this long go point by point: cheaper than a stretch's events.
constexpr int kShortRun = 3;

bool imgFitStraightRuns(imgFitPath& path, const imgFitStop& stop) {
    const int n = path.n;
    const auto& pt = path.points;
    // The class of the step leaving each point, and how many steps from it on share that class.
    std::vector<uint8_t> stepClass(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        stepClass[size_t(k)] = uint8_t(StepClass(pt[size_t(k)], pt[size_t(k + 1 < n ? k + 1 : 0)]));
    std::vector<int> runLength(size_t(n), 1);
    for (int pass = 0; pass < 2; ++pass)
        for (int k = n - 1; k >= 0; --k) {
            const int next = k + 1 < n ? k + 1 : 0;
            runLength[size_t(k)] = stepClass[size_t(next)] == stepClass[size_t(k)]
                                       ? std::min(n, runLength[size_t(next)] + 1)
                                       : 1;
        }
    // For each point i, the furthest point the straight run from it reaches (its pivot): the walk
    // goes on while the steps do not take all four directions, each point lies between the
    // constraints of those before it, and (for all but the last point) it stays within the run
    // from i + 1.  Runs of equal steps are taken whole.
    std::vector<int> pivot(size_t(n), 0);
    for (int i = n - 1; i >= 0; --i) {
        if (stop && i % kPointsBetweenStopChecks == 0 && stop())
            return false;
        int classes[4] = {0, 0, 0, 0};
        ++classes[stepClass[size_t(i)]];
        StraightRunConstraints constraints;
        int limit = n - 1; // the furthest offset from i the run may reach
        if (i < n - 1) {
            const int bound = Wrap(pivot[size_t(i + 1)] - i, n);
            limit = bound == 0 ? n - 1 : bound;
        }
        const Vec start{pt[size_t(i)].x, pt[size_t(i)].y};
        int offset = 2; // of the next point to take
        int reached = -1;
        while (offset <= limit && reached < 0) {
            const int step = Wrap(i + offset - 1, n); // the step into that point
            const int count = std::min(runLength[size_t(step)], limit - offset + 1);
            if (++classes[stepClass[size_t(step)]] == 1 && classes[0] && classes[1] && classes[2] &&
                classes[3]) {
                reached = offset - 1;
                break;
            }
            // The points of the run are a + t u, t = 1 .. count.
            const imgBoundaryPoint& from = pt[size_t(step)];
            const imgBoundaryPoint& to = pt[size_t(step + 1 < n ? step + 1 : 0)];
            const Vec a{from.x - start.x, from.y - start.y}, u{to.x - from.x, to.y - from.y};
            // Where the moving coordinate is within one of the start, offsets and the one-step
            // rule change: those points go one by one.
            const int64_t along = u.x != 0 ? a.x : a.y, direction = u.x != 0 ? u.x : u.y;
            const int64_t firstNear = std::max<int64_t>(1, direction > 0 ? -1 - along : along - 1);
            const int64_t lastNear = std::min<int64_t>(count, direction > 0 ? 1 - along : along + 1);
            int64_t failed = count + 1;
            if (count <= kShortRun) {
                for (int64_t t = 1; t <= count && failed > count; ++t)
                    if (!constraints.Point(a + t * u))
                        failed = t;
            } else if (firstNear > lastNear) {
                failed = constraints.Stretch(a, u, 1, count);
            } else {
                if (firstNear > 1)
                    failed = constraints.Stretch(a, u, 1, firstNear - 1);
                for (int64_t t = firstNear; t <= lastNear && failed > count; ++t)
                    if (!constraints.Point(a + t * u))
                        failed = t;
                if (failed > count && lastNear < count)
                    failed = constraints.Stretch(a, u, lastNear + 1, count);
            }
            if (failed <= count)
                reached = offset + int(failed) - 2;
            offset += count;
        }
        if (reached < 0)
            reached = offset - 1;
        pivot[size_t(i)] = Wrap(i + reached, n);
    }

    path.lon.assign(size_t(n), 0);
    int j = pivot[size_t(n - 1)];
    path.lon[size_t(n - 1)] = j;
    for (int i = n - 2; i >= 0; --i) {
        if (Cyclic(i + 1, pivot[size_t(i)], j))
            j = pivot[size_t(i)];
        path.lon[size_t(i)] = j;
    }
    for (int i = n - 1; i >= 0 && Cyclic(Mod(i + 1, n), j, path.lon[size_t(i)]); --i)
        path.lon[size_t(i)] = j;
    return true;
}

namespace {
// The best polygon asks this for every start that ties, so it is kept where the search can inline it.
inline double SegmentPenalty(const imgFitPath& path, int i, int j) {
    const int n = path.n;
    int turns = 0;
    if (j >= n) {
        j -= n;
        turns = 1;
    }
    const Stretch s = SumsOver(path, i, j, turns);
    const auto& pi = path.points[size_t(i)];
    const auto& pj = path.points[size_t(j)];
    const double px = (pi.x + pj.x) / 2.0 - path.x0, py = (pi.y + pj.y) / 2.0 - path.y0;
    const double ey = pj.x - pi.x, ex = -(pj.y - pi.y);
    const double k = s.count;
    const double a = (s.xx - 2.0 * s.x * px) / k + px * px;
    const double b = (s.xy - s.x * py - s.y * px) / k + px * py;
    const double c = (s.yy - 2.0 * s.y * py) / k + py * py;
    return std::sqrt(std::max(0.0, ex * ex * a + 2.0 * ex * ey * b + ey * ey * c));
}
} // namespace

double imgFitSegmentPenalty(const imgFitPath& path, int i, int j) {
    return SegmentPenalty(path, i, j);
}

bool imgFitBestPolygon(imgFitPath& path, const imgFitStop& stop) {
    const int n = path.n;
    std::vector<int> clip(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int c = Wrap(path.lon[size_t(Wrap(i - 1, n))] - 1, n);
        if (c == i)
            c = Wrap(i + 1, n);
        clip[size_t(i)] = c;
    }
    auto allowed = [&](int i, int j) { return CyclicInclusive(i, Wrap(j, n), clip[size_t(i)]); };

    // The starts allowed for an end j are the run from first[j] to j - 1: clip grows along the path,
    // so that run only moves on as j does, and one pointer finds each.  The fewest segments to a
    // point grow along the path as well, so the fewest to j come through first[j], and the starts
    // that tie with it follow it.
    constexpr int kUnreached = 10000000;
    std::vector<int> seglen(size_t(n) + 1, 0), firstStart(size_t(n) + 1, 0);
    int first = 0;
    for (int j = 1; j <= n; ++j) {
        if (stop && j % kPointsBetweenStopChecks == 0 && stop())
            return false;
        first = std::min(first, j - 1);
        while (first < j && !allowed(first, j))
            ++first;
        firstStart[size_t(j)] = first;
        seglen[size_t(j)] = first == j ? kUnreached : seglen[size_t(first)] + 1;
    }

    // Only points that lie on some polygon with the fewest segments can be its vertices, and
    // every start that ties for such a point lies on one too, so penalties are needed there
    // alone: from a point at depth d the end must still be reachable in m - d segments.  The
    // earliest such point of each depth comes from jumping back from the end to the first
    // allowed starts.  On a long straight stretch that leaves a few points instead of all.
    // (Every point is one step from the one before it, so the end is always reached; should it
    // not be, every point is taken.)
    const int m = seglen[size_t(n)] < kUnreached ? seglen[size_t(n)] : 0;
    std::vector<int> earliest(size_t(m) + 1, 0);
    for (int depth = m, e = n; depth > 0; --depth) {
        earliest[size_t(depth)] = e;
        e = firstStart[size_t(e)];
    }
    std::vector<int> prev(size_t(n) + 1, 0);
    std::vector<double> pen(size_t(n) + 1, std::numeric_limits<double>::infinity());
    pen[0] = 0.0;
    for (int j = 1; j <= n; ++j) {
        if (stop && j % kPointsBetweenStopChecks == 0 && stop())
            return false;
        prev[size_t(j)] = j - 1;
        const int depth = seglen[size_t(j)];
        if (depth <= m && j < earliest[size_t(depth)])
            continue;
        // Among the tying starts the least penalty wins (ties keep the larger start).
        const int fewest = depth - 1;
        double best = std::numeric_limits<double>::infinity();
        for (int i = firstStart[size_t(j)]; i < j && seglen[size_t(i)] == fewest; ++i) {
            const double value = pen[size_t(i)] + SegmentPenalty(path, i, j);
            if (value <= best) {
                best = value;
                prev[size_t(j)] = i;
            }
        }
        pen[size_t(j)] = best;
    }
    path.polygon.clear();
    for (int j = prev[size_t(n)]; j > 0; j = prev[size_t(j)])
        path.polygon.push_back(j);
    path.polygon.push_back(0);
    std::reverse(path.polygon.begin(), path.polygon.end());
    return true;
}

int imgSolveLinear(int size, double* matrix, double* rhs, double* solution) {
    auto at = [&](int r, int c) -> double& { return matrix[r * size + c]; };
    std::vector<int> pivotRow(size_t(size), -1);
    std::vector<bool> used(size_t(size), false);
    int result = 0;
    for (int col = 0; col < size; ++col) {
        int best = -1;
        for (int r = 0; r < size; ++r)
            if (!used[size_t(r)] && at(r, col) != 0.0 &&
                (best < 0 || std::abs(at(r, col)) > std::abs(at(best, col))))
                best = r;
        if (best < 0)
            continue;
        used[size_t(best)] = true;
        pivotRow[size_t(col)] = best;
        for (int r = 0; r < size; ++r) {
            if (used[size_t(r)] || at(r, col) == 0.0)
                continue;
            const double f = at(r, col) / at(best, col);
            for (int c = col; c < size; ++c)
                at(r, c) -= f * at(best, c);
            rhs[r] -= f * rhs[best];
        }
    }
    // Rows left without a pivot must read 0 = 0.
    for (int r = 0; r < size; ++r)
        if (!used[size_t(r)])
            result = rhs[r] == 0.0 ? std::max(result, 1) : -1;
    for (int col = size - 1; col >= 0; --col) {
        const int r = pivotRow[size_t(col)];
        if (r < 0) {
            solution[col] = 0.0;
            if (result == 0)
                result = 1;
            continue;
        }
        double v = rhs[r];
        for (int c = col + 1; c < size; ++c)
            v -= at(r, c) * solution[c];
        solution[col] = v / at(r, col);
    }
    return result;
}

void imgFitAdjustVertices(imgFitPath& path) {
    const int n = path.n;
    const int m = int(path.polygon.size());
    if (path.sums.size() != size_t(n) + 1) // the polygon step made them already
        imgFitCalcSums(path);
    path.curve.assign(size_t(m), imgCurveSegment{});
    std::vector<Quad> q(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k) {
        const int i = path.polygon[size_t(k)];
        const int j = i + Mod(path.polygon[size_t((k + 1) % m)] - i, n);
        imgPointD centre, dir;
        LineThrough(path, i, j, centre, dir);
        const double d = dir.x * dir.x + dir.y * dir.y;
        Quad& form = q[size_t(k)];
        form = {};
        if (d != 0.0) {
            const double v[3] = {dir.y, -dir.x, dir.x * centre.y - dir.y * centre.x};
            for (int r = 0; r < 3; ++r)
                for (int s = 0; s < 3; ++s)
                    form[size_t(r)][size_t(s)] = v[r] * v[s] / d;
        }
    }
    for (int k = 0; k < m; ++k) {
        const imgBoundaryPoint& p = path.points[size_t(path.polygon[size_t(k)])];
        const imgPointD s{double(p.x - path.x0), double(p.y - path.y0)};
        Quad Q;
        const Quad& before = q[size_t(Mod(k - 1, m))];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                Q[size_t(r)][size_t(c)] = before[size_t(r)][size_t(c)] + q[size_t(k)][size_t(r)][size_t(c)];

        imgPointD w = s;
        for (int attempt = 0; attempt < 2; ++attempt) {
            double matrix[4] = {Q[0][0], Q[0][1], Q[1][0], Q[1][1]};
            double rhs[2] = {-Q[0][2], -Q[1][2]};
            double solution[2] = {s.x, s.y};
            if (imgSolveLinear(2, matrix, rhs, solution) == 0) {
                w = {solution[0], solution[1]};
                break;
            }
            // Parallel lines: hold the vertex on the line through s across them.
            imgPointD v;
            if (Q[0][0] > Q[1][1])
                v = {-Q[0][1], Q[0][0]};
            else if (Q[1][1] == 0.0)
                v = {1.0, 0.0};
            else
                v = {-Q[1][1], Q[1][0]};
            const double d = v.x * v.x + v.y * v.y;
            const double vv[3] = {v.x, v.y, -v.y * s.y - v.x * s.x};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    Q[size_t(r)][size_t(c)] += vv[r] * vv[c] / d;
        }

        imgPointD chosen = w;
        if (std::abs(w.x - s.x) > 0.5 || std::abs(w.y - s.y) > 0.5) {
            // The least distance within the unit square round the corner.
            chosen = s;
            double best = QuadForm(Q, s.x, s.y);
            auto consider = [&](double x, double y) {
                const double value = QuadForm(Q, x, y);
                if (value < best) {
                    best = value;
                    chosen = {x, y};
                }
            };
            if (Q[0][0] != 0.0)
                for (double y : {s.y - 0.5, s.y + 0.5}) {
                    const double x = -(Q[0][1] * y + Q[0][2]) / Q[0][0];
                    if (std::abs(x - s.x) <= 0.5)
                        consider(x, y);
                }
            if (Q[1][1] != 0.0)
                for (double x : {s.x - 0.5, s.x + 0.5}) {
                    const double y = -(Q[1][0] * x + Q[1][2]) / Q[1][1];
                    if (std::abs(y - s.y) <= 0.5)
                        consider(x, y);
                }
            for (double x : {s.x - 0.5, s.x + 0.5})
                for (double y : {s.y - 0.5, s.y + 0.5})
                    consider(x, y);
        }
        path.curve[size_t(k)].vertex = {chosen.x + path.x0, chosen.y + path.y0};
    }
}
