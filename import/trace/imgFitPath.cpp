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

int64_t Cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy) {
    return ux * vy - uy * vx;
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

bool imgFitStraightRuns(imgFitPath& path, const imgFitStop& stop) {
    const int n = path.n;
    const auto& pt = path.points;
    std::vector<int> pivot(size_t(n), 0);
    // The class of the step leaving each point, looked up instead of recomputed in the inner
    // loop, which runs over every point of each straight run.
    std::vector<uint8_t> stepClass(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        stepClass[size_t(k)] = uint8_t(StepClass(pt[size_t(k)], pt[size_t(k + 1 < n ? k + 1 : 0)]));
    for (int i = n - 1; i >= 0; --i) {
        if (stop && i % kPointsBetweenStopChecks == 0 && stop())
            return false;
        int classes[4] = {0, 0, 0, 0};
        ++classes[stepClass[size_t(i)]];
        int64_t c0x = 0, c0y = 0, c1x = 0, c1y = 0;
        int k = Mod(i + 2, n);
        while (k != i) {
            if (i < n - 1 && !CyclicInclusive(i + 1, k, pivot[size_t(i + 1)]))
                break;
            ++classes[stepClass[size_t(k > 0 ? k - 1 : n - 1)]];
            if (classes[0] && classes[1] && classes[2] && classes[3])
                break;
            const int64_t cx = pt[size_t(k)].x - pt[size_t(i)].x, cy = pt[size_t(k)].y - pt[size_t(i)].y;
            if (Cross(c0x, c0y, cx, cy) < 0 || Cross(c1x, c1y, cx, cy) > 0)
                break;
            if (std::abs(cx) > 1 || std::abs(cy) > 1) {
                int64_t ax = (cy > 0 || (cy == 0 && cx < 0)) ? 1 : -1;
                int64_t by = (cx < 0 || (cx == 0 && cy < 0)) ? 1 : -1;
                if (Cross(c0x, c0y, cx + ax, cy + by) >= 0) {
                    c0x = cx + ax;
                    c0y = cy + by;
                }
                ax = (cy < 0 || (cy == 0 && cx < 0)) ? 1 : -1;
                by = (cx > 0 || (cx == 0 && cy < 0)) ? 1 : -1;
                if (Cross(c1x, c1y, cx + ax, cy + by) <= 0) {
                    c1x = cx + ax;
                    c1y = cy + by;
                }
            }
            if (++k == n)
                k = 0;
        }
        pivot[size_t(i)] = k > 0 ? k - 1 : n - 1;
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

double imgFitSegmentPenalty(const imgFitPath& path, int i, int j) {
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

bool imgFitBestPolygon(imgFitPath& path, const imgFitStop& stop) {
    const int n = path.n;
    std::vector<int> clip(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int c = Mod(path.lon[size_t(Mod(i - 1, n))] - 1, n);
        if (c == i)
            c = Mod(i + 1, n);
        clip[size_t(i)] = c;
    }
    auto allowed = [&](int i, int j) { return CyclicInclusive(i, Mod(j, n), clip[size_t(i)]); };

    constexpr int kUnreached = 10000000;
    std::vector<int> seglen(size_t(n) + 1, 0), prev(size_t(n) + 1, 0);
    std::vector<double> pen(size_t(n) + 1, 0.0);
    for (int j = 1; j <= n; ++j) {
        if (stop && j % kPointsBetweenStopChecks == 0 && stop())
            return false;
        seglen[size_t(j)] = kUnreached;
        for (int i = j - 1; i >= 0 && allowed(i, j); --i)
            seglen[size_t(j)] = std::min(seglen[size_t(j)], seglen[size_t(i)] + 1);
        double best = std::numeric_limits<double>::infinity();
        prev[size_t(j)] = j - 1;
        for (int i = j - 1; i >= 0 && allowed(i, j); --i) {
            if (seglen[size_t(i)] + 1 != seglen[size_t(j)])
                continue;
            const double value = pen[size_t(i)] + imgFitSegmentPenalty(path, i, j);
            if (value < best) { // ties keep the larger start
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
