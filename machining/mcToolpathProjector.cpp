#include "machining/mcToolpathProjector.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpanType.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcHeightGrid.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcTool.h"
#include "machining/mcToolCutter.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathProjectorPostProcessor.h"
#include "machining/mcVectorTargets.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A turn sharper than about 42.3 degrees ends a run: |u + v|^2 of the two unit directions.
constexpr double kStraightEnoughSquared = 3.48;
// How many times at most the drape looks again for where it meets the floor between two samples.
constexpr int kFloorRefinements = 24;
// Each look lands at least this share of the span from either end of it.
constexpr double kFloorLookShare = 0.25;
// The looks stop once the sample above the floor lies within this share of the tolerance of it:
// the thinning that follows may move the chain by the whole tolerance again.
constexpr double kFloorNearShare = 0.01;
// A span between samples is halved at most this many times where the tool bulges above it.
constexpr int kMostHalvings = 6;

double DistanceSquaredToSegment(const gePoint3& p, const gePoint3& a, const gePoint3& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double length2 = dx * dx + dy * dy + dz * dz;
    double t = 0.0;
    if (length2 > 0.0)
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / length2, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y, ez = a.z + t * dz - p.z;
    return ex * ex + ey * ey + ez * ez;
}

double DistanceSquared(const gePoint3& a, const gePoint3& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

// Whether a drape's span from `a` to `b` goes straight down: from a lift back onto the model, or
// the toolpath's own step down between passes.  The end lies within `sameXY` of the start, as
// where the thinning kept a lift a hair away in its place (a chain starting just off the model's
// edge).
bool IsStraightDescent(const gePoint3& a, const gePoint3& b, double sameXY) {
    return b.z < a.z && std::hypot(b.x - a.x, b.y - a.y) <= sameXY;
}

// Spans this short (squared, job units) never turn: their direction is mostly rounding.
constexpr double kShortestTurningSpan2 = 1e-10;
// Most turns are far gentler than the limit: a cosine above 0.9 (squared here) puts |u + v|^2 at
// 3.8 or more, so far above kStraightEnoughSquared that no rounding of the exact test could reach
// it, and that test's square roots and divisions are skipped.  Squared lengths below kHugeLength2
// keep the shortcut's products finite.
constexpr double kGentleCosine2 = 0.81;
constexpr double kHugeLength2 = 1e150;

// Whether the chain turns at C, between A and B, by more than about 42.3 degrees: |u + v|^2 of the
// unit directions A->C and C->B below kStraightEnoughSquared.
bool TurnsSharply(const gePoint3& A, const gePoint3& C, const gePoint3& B) {
    const double lu2 = DistanceSquared(C, A), lv2 = DistanceSquared(C, B);
    if (!(lu2 > kShortestTurningSpan2 && lv2 > kShortestTurningSpan2))
        return false;
    const double dot = (C.x - A.x) * (B.x - C.x) + (C.y - A.y) * (B.y - C.y) + (C.z - A.z) * (B.z - C.z);
    if (lu2 < kHugeLength2 && lv2 < kHugeLength2 && dot > 0.0 && dot * dot > kGentleCosine2 * lu2 * lv2)
        return false;
    const double lu = std::sqrt(lu2), lv = std::sqrt(DistanceSquared(B, C));
    const double sx = (C.x - A.x) / lu + (B.x - C.x) / lv;
    const double sy = (C.y - A.y) / lu + (B.y - C.y) / lv;
    const double sz = (C.z - A.z) / lu + (B.z - C.z) / lv;
    return sx * sx + sy * sy + sz * sz < kStraightEnoughSquared;
}

// ClampToUnit: std::clamp(v, 0.0, 1.0) is v < 0 ? +0 : (1 < v ? 1 : v).  The vector kernels take
// max(+0, v), which answers its first operand only where that is greater (so v for NaN and -0),
// then min(1, that), likewise: the same value, NaN and -0 included, in two operations.

// The chord a run is measured against: from A along (dx, dy, dz).  The vector kernels below
// repeat DistanceSquaredToSegment's operations in its order, lane by lane (no fused
// multiply-add), so every width reaches the same decision for every point.
struct Chord {
    const gePoint3& A;
    double dx, dy, dz, length2;
};

// Whether every point of p[first, end) lies within sqrt(tolerance2) of the chord, one at a time.
bool PointsHugChordOneByOne(const gePoint3* p, size_t first, size_t end, const gePoint3& A, const gePoint3& B,
                            double tolerance2) {
    for (size_t k = first; k < end; ++k)
        if (DistanceSquaredToSegment(p[k], A, B) > tolerance2)
            return false;
    return true;
}

#if defined(__SSE2__)
// The same two points at a time, for a chord of positive length.  A last lone point is measured
// twice, which cannot change the answer.
bool PointsHugChordInPairs(const gePoint3* p, size_t first, size_t end, const Chord& c, double tolerance2) {
    const __m128d ax = _mm_set1_pd(c.A.x), ay = _mm_set1_pd(c.A.y), az = _mm_set1_pd(c.A.z);
    const __m128d ux = _mm_set1_pd(c.dx), uy = _mm_set1_pd(c.dy), uz = _mm_set1_pd(c.dz);
    const __m128d length2 = _mm_set1_pd(c.length2), limit = _mm_set1_pd(tolerance2);
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    for (size_t k = first; k < end; k += 2) {
        const gePoint3 &p0 = p[k], &p1 = p[std::min(k + 1, end - 1)];
        const __m128d first01 = _mm_loadu_pd(&p0.x), second01 = _mm_loadu_pd(&p1.x);
        const __m128d px = _mm_unpacklo_pd(first01, second01), py = _mm_unpackhi_pd(first01, second01);
        const __m128d pz = _mm_loadh_pd(_mm_load_sd(&p0.z), &p1.z);
        const __m128d dot =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_sub_pd(px, ax), ux), _mm_mul_pd(_mm_sub_pd(py, ay), uy)),
                       _mm_mul_pd(_mm_sub_pd(pz, az), uz));
        const __m128d t = _mm_min_pd(one, _mm_max_pd(zero, _mm_div_pd(dot, length2))); // see ClampToUnit
        const __m128d ex = _mm_sub_pd(_mm_add_pd(ax, _mm_mul_pd(t, ux)), px);
        const __m128d ey = _mm_sub_pd(_mm_add_pd(ay, _mm_mul_pd(t, uy)), py);
        const __m128d ez = _mm_sub_pd(_mm_add_pd(az, _mm_mul_pd(t, uz)), pz);
        const __m128d e2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)), _mm_mul_pd(ez, ez));
        if (_mm_movemask_pd(_mm_cmpgt_pd(e2, limit)) != 0)
            return false;
    }
    return true;
}
#endif

// Whether the run p[a..b] may be replaced by its chord: no sharp turn at its last inner point,
// every inner point within the tolerance of the chord.  Only the run's newest turn is looked at:
// the earlier ones were when the run was shorter.
bool PointRunFits(const gePoint3* p, size_t a, size_t b, double tolerance2, mcThinningLanes lanes) {
    if (b - a + 1 <= 2)
        return true;
    const gePoint3& A = p[a];
    const gePoint3& B = p[b];
    if (TurnsSharply(A, p[b - 1], B))
        return false;
    const double dx = B.x - A.x, dy = B.y - A.y, dz = B.z - A.z;
    const Chord chord{A, dx, dy, dz, dx * dx + dy * dy + dz * dz};
    // A chord of no length measures distances to A; the vector kernels would divide by 0.
    if (!(chord.length2 > 0.0) || lanes == mcThinningLanes::One)
        return PointsHugChordOneByOne(p, a + 1, b, A, B, tolerance2);
#if defined(__SSE2__)
    return PointsHugChordInPairs(p, a + 1, b, chord, tolerance2);
#else
    return PointsHugChordOneByOne(p, a + 1, b, A, B, tolerance2);
#endif
}

// A bound on how far the inner points of the run p[a..b] stray from its chord, kept as b grows by
// one.  Each inner point q of the run to b - 1 lies within the bound of some point of the chord
// from A to p[b - 1], and every point of that chord lies within d = |p[b - 1], chord A..p[b]| of the
// new chord (the distance to a segment is convex along a segment, and 0 at A), so the run to b
// strays at most the old bound plus d.  It only grows: once it cannot prove a fit, the runs of this
// anchor are measured point by point, and it is off until the next anchor.
class RunStrayBound {
public:
    explicit RunStrayBound(bool on) { Restart(on); }

    void Restart(bool on) {
        m_on = on;
        m_stray = 0.0;
    }

    // Whether the run p[a..b] fits by the bound alone; b grows by one from call to call.
    bool ProvesFit(const gePoint3* p, size_t a, size_t b, double tolerance) {
        if (!m_on)
            return false;
        if (b == a + 1)
            return true; // no inner point
        const gePoint3 &A = p[a], &C = p[b - 1], &B = p[b];
        m_stray += std::sqrt(DistanceSquaredToSegment(C, A, B));
        // Each distance is rounded by a few units in the last place of the coordinates, the
        // measure it stands in for too; the margin covers them all, with room to spare.
        const double scale = 1.0 + std::max({std::fabs(A.x), std::fabs(A.y), std::fabs(A.z), std::fabs(B.x),
                                             std::fabs(B.y), std::fabs(B.z)});
        const double margin = 1e-14 * scale * double(b - a + 1);
        m_on = m_stray + margin <= tolerance && !TurnsSharply(A, C, B);
        return m_on;
    }

private:
    bool m_on = true;
    double m_stray = 0.0;
};

// The first b in [j, end) at which the run p[anchor..b] does not fit, or `end`, one run at a time.
size_t FirstMisfit(const gePoint3* p, size_t anchor, size_t j, size_t end, double tolerance2,
                   mcThinningLanes lanes) {
    for (size_t b = j; b < end; ++b)
        if (!PointRunFits(p, anchor, b, tolerance2, lanes))
            return b;
    return end;
}

#if MC_WIDE_TARGETS
// Four points, a lane each.
struct FourPoints {
    __m256d x, y, z;
};

[[gnu::always_inline]] MC_AVX_TARGET inline FourPoints LoadFour(const gePoint3& p0, const gePoint3& p1,
                                                                const gePoint3& p2, const gePoint3& p3) {
    const __m256d xy02 =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&p0.x)), _mm_loadu_pd(&p2.x), 1);
    const __m256d xy13 =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&p1.x)), _mm_loadu_pd(&p3.x), 1);
    return {_mm256_unpacklo_pd(xy02, xy13), _mm256_unpackhi_pd(xy02, xy13),
            _mm256_set_pd(p3.z, p2.z, p1.z, p0.z)};
}

// (a.x * b.x + a.y * b.y) + a.z * b.z, lane by lane.
[[gnu::always_inline]] MC_AVX_TARGET inline __m256d Dot(__m256d ax, __m256d ay, __m256d az, __m256d bx,
                                                        __m256d by, __m256d bz) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(ax, bx), _mm256_mul_pd(ay, by)), _mm256_mul_pd(az, bz));
}

// Four chords from one start A, a lane each, and the squared tolerance.
struct FourChords {
    __m256d ax, ay, az, ux, uy, uz, length2, limit;
};

// Which chords q lies beyond the tolerance of, by DistanceSquaredToSegment's operations.
[[gnu::always_inline]] MC_AVX_TARGET inline __m256d FourChordsStrayFrom(const FourChords& c,
                                                                        const gePoint3& q) {
    const __m256d px = _mm256_broadcast_sd(&q.x), py = _mm256_broadcast_sd(&q.y),
                  pz = _mm256_broadcast_sd(&q.z);
    const __m256d dot =
        Dot(_mm256_sub_pd(px, c.ax), _mm256_sub_pd(py, c.ay), _mm256_sub_pd(pz, c.az), c.ux, c.uy, c.uz);
    // See ClampToUnit.
    const __m256d t =
        _mm256_min_pd(_mm256_set1_pd(1.0), _mm256_max_pd(_mm256_setzero_pd(), _mm256_div_pd(dot, c.length2)));
    const __m256d ex = _mm256_sub_pd(_mm256_add_pd(c.ax, _mm256_mul_pd(t, c.ux)), px);
    const __m256d ey = _mm256_sub_pd(_mm256_add_pd(c.ay, _mm256_mul_pd(t, c.uy)), py);
    const __m256d ez = _mm256_sub_pd(_mm256_add_pd(c.az, _mm256_mul_pd(t, c.uz)), pz);
    return _mm256_cmp_pd(Dot(ex, ey, ez, ex, ey, ez), c.limit, _CMP_GT_OQ);
}

// Which of four turns, at C between A and B, TurnsSharply's tests find not sharp without its
// exact test: spans too short to turn, and gentle turns.
[[gnu::always_inline]] MC_AVX_TARGET inline int GentleTurns(const gePoint3& A, const FourPoints& C,
                                                            const FourPoints& B) {
    const __m256d cax = _mm256_sub_pd(C.x, _mm256_set1_pd(A.x)),
                  cay = _mm256_sub_pd(C.y, _mm256_set1_pd(A.y)),
                  caz = _mm256_sub_pd(C.z, _mm256_set1_pd(A.z));
    const __m256d cbx = _mm256_sub_pd(C.x, B.x), cby = _mm256_sub_pd(C.y, B.y), cbz = _mm256_sub_pd(C.z, B.z);
    const __m256d lu2 = Dot(cax, cay, caz, cax, cay, caz), lv2 = Dot(cbx, cby, cbz, cbx, cby, cbz);
    const __m256d shortest = _mm256_set1_pd(kShortestTurningSpan2), huge = _mm256_set1_pd(kHugeLength2);
    const __m256d turning =
        _mm256_and_pd(_mm256_cmp_pd(lu2, shortest, _CMP_GT_OQ), _mm256_cmp_pd(lv2, shortest, _CMP_GT_OQ));
    const __m256d dot =
        Dot(cax, cay, caz, _mm256_sub_pd(B.x, C.x), _mm256_sub_pd(B.y, C.y), _mm256_sub_pd(B.z, C.z));
    const __m256d gentle = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(lu2, huge, _CMP_LT_OQ), _mm256_cmp_pd(lv2, huge, _CMP_LT_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(dot, _mm256_setzero_pd(), _CMP_GT_OQ),
                      _mm256_cmp_pd(_mm256_mul_pd(dot, dot),
                                    _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(kGentleCosine2), lu2), lv2),
                                    _CMP_GT_OQ)));
    return (~_mm256_movemask_pd(turning) | _mm256_movemask_pd(gentle)) & 0xF;
}

// The same for up to four runs at once, end < j + 5, on 256-bit doubles (AVX, chosen at run time):
// lane l measures the run to j + l (lanes past `end` repeat the last run) against its own chord,
// one point at a time, with DistanceSquaredToSegment's operations.  Every lane goes through all
// its points: a lane's misfit is looked at once the runs are measured, and only the first counts.
MC_AVX_TARGET size_t FirstMisfitOfFour(const gePoint3* p, size_t anchor, size_t j, size_t end,
                                       double tolerance2) {
    const size_t last = end - 1;
    const size_t b0 = j, b1 = std::min(j + 1, last), b2 = std::min(j + 2, last), b3 = std::min(j + 3, last);
    const gePoint3& A = p[anchor];
    const FourPoints B = LoadFour(p[b0], p[b1], p[b2], p[b3]);
    const __m256d ax = _mm256_set1_pd(A.x), ay = _mm256_set1_pd(A.y), az = _mm256_set1_pd(A.z);
    const __m256d ux = _mm256_sub_pd(B.x, ax), uy = _mm256_sub_pd(B.y, ay), uz = _mm256_sub_pd(B.z, az);
    const __m256d length2 = Dot(ux, uy, uz, ux, uy, uz);
    const __m256d zero = _mm256_setzero_pd();
    // A chord of no length measures distances to its start: left to the one-run path.
    if (_mm256_movemask_pd(_mm256_cmp_pd(length2, zero, _CMP_GT_OQ)) != 0xF)
        return FirstMisfit(p, anchor, j, end, tolerance2, mcThinningLanes::Two);
    const FourChords chords{ax, ay, az, ux, uy, uz, length2, _mm256_set1_pd(tolerance2)};
    // Points inside every run, then those inside the longer ones only.
    __m256d misfits = zero;
    size_t k = anchor + 1;
    for (; k < b0; ++k)
        misfits = _mm256_or_pd(misfits, FourChordsStrayFrom(chords, p[k]));
    // The i-th point from b0 lies inside the runs of the lanes after the i-th.
    alignas(32) static constexpr int64_t kInside[3][4] = {{0, -1, -1, -1}, {0, 0, -1, -1}, {0, 0, 0, -1}};
    for (size_t i = 0; k < b3; ++k, ++i) {
        const __m256d inside = _mm256_load_pd(reinterpret_cast<const double*>(kInside[i]));
        misfits = _mm256_or_pd(misfits, _mm256_and_pd(inside, FourChordsStrayFrom(chords, p[k])));
    }
    // A run without inner points (lane 0 right after the anchor) has no turn to look at.
    const int lanes = (1 << (end - j)) - 1;
    const int withTurn = j == anchor + 1 ? lanes & ~1 : lanes;
    const int misfit = _mm256_movemask_pd(misfits) & lanes;
    const int doubtful = ~GentleTurns(A, LoadFour(p[b0 - 1], p[b1 - 1], p[b2 - 1], p[b3 - 1]), B) & withTurn;
    if ((misfit | doubtful) == 0)
        return end;
    for (size_t b = j; b < end; ++b) {
        const int lane = 1 << (b - j);
        if ((misfit & lane) != 0 || ((doubtful & lane) != 0 && TurnsSharply(A, p[b - 1], p[b])))
            return b;
    }
    return end;
}
#endif

// The rounding of a drop's distances near the tool's rim, relative to the coordinates and radius
// in play (the axis, the offsets to the samples, their squares and the radius's square in float:
// about 2^-24 of the coordinates and a few of the radius), twice over.
constexpr double kDropRimHair = 4.0 * 0x1p-24;

// The depth a drape keeps for a lift off the model.
constexpr double kLiftDepth = std::numeric_limits<double>::quiet_NaN();

// The samples of a height grid under a cutter, for checking a straight move of the tool.
struct SpanGuard {
    const mcToolCutter& cutter;
    const mcDropAccelerator& maxima; // the grid's tile and block maxima
    const mcHeightGridFrame frame;
    const utFloatGrid& heights;
    double reach2; // the squared radius of the samples the tool rests on (a hair short of the drops')
    bool rises;    // whether the tool's surface never falls away from the axis
    double tolerance;
    bool everFaster; // whether it rises ever faster (mcToolCutter::SurfaceRisesEverFaster)
    double steepest; // its steepest rise per unit of distance, where it does not
};

// The greatest excess of one sample over [lo, hi] along a move, for a surface that does not rise
// ever faster: its excess along the move may have several peaks, so the stretch is halved, depth
// first, while a piece's bound can beat the worst so far.  Each piece lies on one side of the
// sample's foot, where its distance from the axis grows away from the foot: at least as fast as at
// the piece's nearer end (the distance is convex along the move), and the surface with it at least
// at its gentlest rise over the piece's distances.  So the excess lies under a line through the
// nearer end's surface, highest at an end of the piece (where the surface may fall: the surface
// taken as 0).  The sample stands `top` high, `s` along the move whose tip starts at `az` and rises
// `rise` per unit along.  A piece narrower than the
// tolerance's thousandth over the steepest the excess changes (the surface's and the tilt's) is
// done once its middle is measured: nothing in it stands more than that above.  Raises `worst` to
// the greatest found and sets `at` there (share of the move of `length`, the foot `s` along it).
// Not inlined: the tools that rise ever faster never come here, and their search keeps its registers.
[[gnu::noinline]] void SearchByHalving(const SpanGuard& g, double top, double az, double s, double rise,
                                       double e2, double lo, double hi, double length, double& worst,
                                       double& at) {
    // The excess at u along the move from the sample's foot `s` along it (the tip at `az` at the
    // move's start), as DeepestCut measures it.
    const auto excess = [&](double u) {
        return top - g.cutter.SurfaceHeight(float(u * u + e2)) - (az + (s + u) * rise);
    };
    const double lift = top - az - s * rise;
    // Depth of halving: the narrowest piece is 2^-kDeepest of the stretch.
    constexpr int kDeepest = 48;
    struct Piece {
        double from, to;
        int depth;
    };
    Piece pieces[kDeepest + 3];
    int count = 0;
    double best = excess(lo), bestU = lo;
    if (const double v = excess(hi); v > best)
        best = v, bestU = hi;
    if (lo < 0.0 && hi > 0.0) {
        if (const double v = excess(0.0); v > best)
            best = v, bestU = 0.0;
        pieces[count++] = {0.0, hi, 0};
        pieces[count++] = {lo, 0.0, 0};
    } else {
        pieces[count++] = {lo, hi, 0};
    }
    const double narrowest = 1e-3 * g.tolerance / (g.steepest + std::fabs(rise));
    while (count > 0) {
        const Piece p = pieces[--count];
        const bool after = p.from >= 0.0;
        const double near = after ? p.from : p.to, far = after ? p.to : p.from;
        double surface = 0.0, climb = 0.0;
        if (g.rises) {
            const double dNear2 = near * near + e2;
            surface = double(g.cutter.SurfaceHeight(float(dNear2)));
            if (dNear2 > 0.0) {
                const double dNear = std::sqrt(dNear2), dFar = std::sqrt(far * far + e2);
                climb = g.cutter.SurfaceGentlestRise(dNear, dFar) * std::fabs(near) / dNear;
            }
        }
        const double bound =
            std::max(lift - surface - near * rise,
                     lift - surface - climb * (std::fabs(far) - std::fabs(near)) - far * rise);
        if (bound <= std::max(worst, best))
            continue;
        const double middle = 0.5 * (p.from + p.to);
        if (const double v = excess(middle); v > best)
            best = v, bestU = middle;
        if (!(p.to - p.from > narrowest) || p.depth >= kDeepest)
            continue;
        pieces[count++] = {middle, p.to, p.depth + 1};
        pieces[count++] = {p.from, middle, p.depth + 1};
    }
    if (best > worst) {
        worst = best;
        at = (s + bestU) / length;
    }
}

// How far the tool, its tip moving straight from a to b (absolute tip heights), goes below resting
// on the grid's samples under it, at its worst, and where (0 to 1 along).  Each sample's limit on the
// tip, its height less the tool's surface at its distance, is concave along the move for surfaces
// that rise ever faster away from the axis (the distance is convex along a line), and so is its
// excess over the straight tip: its greatest is found by golden-section search over the stretch
// where the sample lies under the tool, left early once the chords of its bracket show that the
// excess cannot beat the worst so far; other surfaces (a cove, a step, a ledge) by halving it (see
// SearchByHalving).  Tiles, blocks and samples that could not beat it even at their nearest to the
// move and the move's lowest within their reach, or by the bounds the cutter has in closed form for
// its surface on the move's tilt (the ball's, the cone's and the flat end's, and a lowered cone's
// for the engraving tool and the tapered ball nose), are passed over.  Answers at most `worst`.
// `kEverFaster` is g.everFaster, fixed per instance so that the tools that rise ever faster keep
// their search as it was.
template <bool kEverFaster>
[[gnu::always_inline]] inline double DeepestCutOf(const SpanGuard& g, const gePoint3& a, const gePoint3& b,
                                                  double worst, double& at) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0) || !(g.reach2 > 0.0))
        return worst;
    const double ux = dx / length, uy = dy / length, rise = (b.z - a.z) / length;
    const double lowest = std::min(a.z, b.z), reach = std::sqrt(g.reach2);
    const mcHeightGridFrame& f = g.frame;
    const int nx = g.heights.GetNX(), ny = g.heights.GetNY();
    const int i0 = std::max(0, int(std::ceil((std::min(a.x, b.x) - reach - f.originX) / f.cellX)));
    const int i1 = std::min(nx - 1, int(std::floor((std::max(a.x, b.x) + reach - f.originX) / f.cellX)));
    const int j0 = std::max(0, int(std::ceil((std::min(a.y, b.y) - reach - f.originY) / f.cellY)));
    const int j1 = std::min(ny - 1, int(std::floor((std::max(a.y, b.y) + reach - f.originY) / f.cellY)));
    if (i0 > i1 || j0 > j1)
        return worst;
    // Whether the samples of columns c0..c1 and rows r0..r1, none above `highest`, could stand
    // above the move by more than `worst`: at their nearest to it, the tool's surface lowest.
    // The lowest the move's tip comes while the tool reaches within `reach` of a place `s` along it.
    const auto lowestNear = [&](double s, double reach) {
        return a.z +
               std::min(std::clamp(s - reach, 0.0, length) * rise, std::clamp(s + reach, 0.0, length) * rise);
    };
    const mcTiltedUnderside tilt = g.cutter.TiltedUnderside(rise);
    const auto mightCut = [&](float highest, int c0, int c1, int r0, int r1) {
        const double top = double(highest) + f.originZ;
        if (top - lowest <= worst)
            return false;
        const double cx = double(f.originX) + 0.5 * double(c0 + c1) * f.cellX - a.x;
        const double cy = double(f.originY) + 0.5 * double(r0 + r1) * f.cellY - a.y;
        const double s = cx * ux + cy * uy, e = cx * uy - cy * ux;
        const double w = double(c1 - c0) * f.cellX, h = double(r1 - r0) * f.cellY;
        const double slack = 0.5 * std::sqrt(w * w + h * h);
        const double off = s - std::clamp(s, 0.0, length);
        const double d = std::max(0.0, std::sqrt(off * off + e * e) - slack);
        const double d2 = d * d * (1.0 - 1e-6);
        if (d2 >= g.reach2)
            return false;
        // The cutter's closed-form bounds (see cell below), for the sample nearest the move's line
        // at the lowest the move's tip comes along the rectangle.
        const double e0 = std::max(0.0, std::fabs(e) - slack);
        const double base = top - (a.z + s * rise) + slack * std::fabs(rise);
        const double sums = 1e-12 * (1.0 + std::fabs(top) + std::fabs(a.z) +
                                     (std::fabs(s) + slack + reach) * std::fabs(rise));
        if (tilt.StaysUnder(e0 * e0, g.reach2, worst - base - sums))
            return false;
        const double surface = g.rises ? double(g.cutter.SurfaceHeight(float(d2))) : 0.0;
        return top - surface - lowestNear(s, reach + slack) > worst;
    };
    constexpr double kGolden = 0.6180339887498949;
    constexpr int kSearchSteps = 28;
    const auto cell = [&](int i, int j) {
        const float h = g.heights.At(i, j);
        if (h == utFloatGrid::kNoHeight)
            return;
        const double top = double(h) + f.originZ;
        if (top - lowest <= worst)
            return;
        const double px = double(f.originX) + double(i) * f.cellX - a.x;
        const double py = double(f.originY) + double(j) * f.cellY - a.y;
        const double s = px * ux + py * uy, e = px * uy - py * ux;
        const double e2 = e * e;
        if (e2 > g.reach2)
            return;
        // Where the cutter bounds its surface in closed form (float rounding included), a sample
        // under those bounds cannot beat the worst: the search below could not find more.  The
        // first asks for no root, over the whole reach; the second is the tighter, over the stretch.
        const double base = top - (a.z + s * rise);
        const double sums =
            1e-12 * (1.0 + std::fabs(top) + std::fabs(a.z) + (std::fabs(s) + reach) * std::fabs(rise));
        if (tilt.StaysUnder(e2, g.reach2, worst - base - sums))
            return;
        const double half = std::sqrt(g.reach2 - e2);
        const double lo = std::max(-s, -half), hi = std::min(length - s, half);
        if (lo > hi)
            return;
        // At its nearest to the move, over the stretch of it where the tool covers the sample.
        const double foot = std::clamp(0.0, lo, hi);
        const double surface = g.rises ? double(g.cutter.SurfaceHeight(float(foot * foot + e2))) : 0.0;
        if (top - surface - (a.z + std::min((s + lo) * rise, (s + hi) * rise)) <= worst)
            return;
        if (base + tilt.Highest(e2, lo, hi) + sums <= worst)
            return;
        if constexpr (!kEverFaster) {
            SearchByHalving(g, top, a.z, s, rise, e2, lo, hi, length, worst, at);
            return;
        }
        // The excess at u along the move from the sample's foot.
        const auto excess = [&](double u) {
            return top - g.cutter.SurfaceHeight(float(u * u + e2)) - (a.z + (s + u) * rise);
        };
        const double middle = 0.5 * (lo + hi), vLo = excess(lo), vHi = excess(hi), vMiddle = excess(middle);
        // A concave excess lies below each half's chord extended over the other half: most samples
        // are done with here.
        if (vMiddle + std::max({0.0, vMiddle - vLo, vMiddle - vHi}) <= worst)
            return;
        double best = vLo, bestU = lo;
        if (vHi > best)
            best = vHi, bestU = hi;
        if (vMiddle > best)
            best = vMiddle, bestU = middle;
        // The flat end's excess runs one way along the move, every operation of it rounding the
        // same way, so no place inside the stretch beats both its ends: nothing to search.
        if (!tilt.IsLine()) {
            double x0 = lo, x1 = hi, w0 = vLo, w1 = vHi; // the bracket and its ends' excess
            double m0 = x1 - kGolden * (x1 - x0), m1 = x0 + kGolden * (x1 - x0);
            double v0 = excess(m0), v1 = excess(m1);
            for (int step = 0; step < kSearchSteps; ++step) {
                // The greatest lies in the bracket, below each chord extended past it: a sample that
                // cannot beat the worst so far is left as soon as that shows.
                const double inner = m1 - m0;
                if (inner > 0.0) {
                    const double left = v0 + std::max(0.0, v0 - v1) * (m0 - x0) / inner;
                    const double right = v1 + std::max(0.0, v1 - v0) * (x1 - m1) / inner;
                    const double rise0 = m0 > x0 ? (v0 - w0) / (m0 - x0) : 0.0;
                    const double rise1 = x1 > m1 ? (v1 - w1) / (x1 - m1) : 0.0;
                    const double between = std::max(v0, v1) + std::max({0.0, rise0, rise1}) * inner;
                    if (std::max({left, right, between}) <= worst && best <= worst)
                        return;
                }
                if (v0 < v1) {
                    x0 = m0, w0 = v0, m0 = m1, v0 = v1;
                    m1 = x0 + kGolden * (x1 - x0);
                    v1 = excess(m1);
                } else {
                    x1 = m1, w1 = v1, m1 = m0, v1 = v0;
                    m0 = x1 - kGolden * (x1 - x0);
                    v0 = excess(m0);
                }
            }
            if (v0 > best)
                best = v0, bestU = m0;
            if (v1 > best)
                best = v1, bestU = m1;
        }
        if (best > worst) {
            worst = best;
            at = (s + bestU) / length;
        }
    };
    // The samples of columns first..last (at most four) of row j that pass the first tests of
    // `cell` (bit k for column first + k): the very same operations, four lanes at a time and
    // without branches.  A sample they leave out, `cell` would leave out too: each test leaves out
    // more as the worst grows, and the worst only grows along the row.  So the samples searched
    // and the answers stay the same.
#if defined(__GNUC__)
    using Four = mcTiltedUnderside::Four;
    using Bits = unsigned long long __attribute__((vector_size(32)));
    const Bits noSign = ~(Bits{} + (1ULL << 63));
    const auto mightBeat = [&](int first, int last, int j) {
        const double py = double(f.originY) + double(j) * f.cellY - a.y;
        Four top, column;
        unsigned open = 0;
        for (int k = 0; k < 4; ++k) {
            const int i = std::min(first + k, last);
            const float h = g.heights.At(i, j);
            top[k] = double(h) + f.originZ;
            column[k] = double(i);
            open |= unsigned((first + k <= last) & (h != utFloatGrid::kNoHeight)) << k;
        }
        const Four px = double(f.originX) + column * f.cellX - a.x;
        const Four s = px * ux + py * uy, e = px * uy - py * ux;
        const Four e2 = e * e;
        const Four base = top - (a.z + s * rise);
        const Four sums = 1e-12 * (1.0 + Four(Bits(top) & noSign) + std::fabs(a.z) +
                                   (Four(Bits(s) & noSign) + reach) * std::fabs(rise));
        const auto passes = ~(top - lowest <= worst) & ~(e2 > g.reach2);
        open &= unsigned((passes[0] & 1) | (passes[1] & 2) | (passes[2] & 4) | (passes[3] & 8));
        const Four limit = worst - base - sums;
        return open & ~tilt.StaysUnderFour(e2, g.reach2, limit);
    };
#else
    const auto mightBeat = [&](int first, int last, int) { return (1u << (last - first + 1)) - 1; };
#endif
    constexpr int kTile = 1 << mcDropAccelerator::kTileShift, kBlock = 1 << mcDropAccelerator::kStripShift;
    for (int tj = j0 / kTile; tj <= j1 / kTile; ++tj) {
        const int tr0 = std::max(j0, tj * kTile), tr1 = std::min(j1, tj * kTile + kTile - 1);
        for (int ti = i0 / kTile; ti <= i1 / kTile; ++ti) {
            const int tc0 = std::max(i0, ti * kTile), tc1 = std::min(i1, ti * kTile + kTile - 1);
            if (!mightCut(g.maxima.TileMax(ti, tj), tc0, tc1, tr0, tr1))
                continue;
            for (int bj = tr0 / kBlock; bj <= tr1 / kBlock; ++bj) {
                const int r0 = std::max(tr0, bj * kBlock), r1 = std::min(tr1, bj * kBlock + kBlock - 1);
                for (int bi = tc0 / kBlock; bi <= tc1 / kBlock; ++bi) {
                    const int c0 = std::max(tc0, bi * kBlock), c1 = std::min(tc1, bi * kBlock + kBlock - 1);
                    if (!mightCut(g.maxima.BlockMax(bi, bj), c0, c1, r0, r1))
                        continue;
                    // No test per strip of a row: with the tests on each sample it only cost time.
                    for (int j = r0; j <= r1; ++j)
                        for (unsigned open = mightBeat(c0, c1, j); open != 0; open &= open - 1)
                            cell(c0 + std::countr_zero(open), j);
                }
            }
        }
    }
    return worst;
}

// Each search in a function of its own: the two in one cost the ever-faster tools' search about
// 8% more time.
MC_AVX2_CLONES double DeepestCutRisingEverFaster(const SpanGuard& g, const gePoint3& a, const gePoint3& b,
                                                 double worst, double& at) {
    return DeepestCutOf<true>(g, a, b, worst, at);
}
MC_AVX2_CLONES double DeepestCutByHalving(const SpanGuard& g, const gePoint3& a, const gePoint3& b,
                                          double worst, double& at) {
    return DeepestCutOf<false>(g, a, b, worst, at);
}
double DeepestCut(const SpanGuard& g, const gePoint3& a, const gePoint3& b, double worst, double& at) {
    return g.everFaster ? DeepestCutRisingEverFaster(g, a, b, worst, at)
                        : DeepestCutByHalving(g, a, b, worst, at);
}

// The check of a drape's straight moves over `grid`, whose box is `box`.  A drop reads the samples
// within the radius in float, from its axis rounded to float: a sample a hair inside the rim may be
// left out.  The check reaches that hair less, so that where it finds the tool too low a drop lifts
// it (a sample it passes over grazes the rim by less than the hair).
SpanGuard MoveGuard(const mcToolCutter& cutter, const mcDropAccelerator& drop, const mcHeightGrid& grid,
                    const geBox2& box, bool rises, double tolerance) {
    const double far = std::max({std::fabs(box.min.x), std::fabs(box.max.x)}) +
                       std::max({std::fabs(box.min.y), std::fabs(box.max.y)});
    const double radius = std::sqrt(cutter.GetSearchRadiusSquared());
    const double reach = std::max(0.0, radius - kDropRimHair * (far + 2.0 * radius));
    return {cutter,
            drop,
            grid.GetFrame(),
            grid.GetHeightArray(),
            reach * reach,
            rises,
            tolerance,
            cutter.SurfaceRisesEverFaster(),
            cutter.SurfaceSteepest()};
}

// Splices the middles (in chain order) into the chain, its depths and the kinds of line into its
// points, each after the first point of its span, from the back.  A middle splits its span and
// takes its kind; a lift's (NaN depth) spans are plain lines.
template <typename Middles>
void SpliceMiddles(std::vector<gePoint3>& points, std::vector<double>& depths, std::vector<zdSpanType>& kinds,
                   const Middles& middles) {
    if (middles.empty())
        return;
    const size_t n = points.size();
    size_t from = n, to = n + middles.size();
    points.resize(to);
    depths.resize(to);
    kinds.resize(to);
    zdSpanType spanKind = zdSpanType::NormalLine;
    for (size_t i = middles.size(); i-- > 0;) {
        const size_t after = middles[i].span + 1;
        // The span's own end still stands where it was, unless a later middle of it moved it on.
        if (after != from)
            spanKind = kinds[after];
        std::move_backward(points.begin() + std::ptrdiff_t(after), points.begin() + std::ptrdiff_t(from),
                           points.begin() + std::ptrdiff_t(to));
        std::move_backward(depths.begin() + std::ptrdiff_t(after), depths.begin() + std::ptrdiff_t(from),
                           depths.begin() + std::ptrdiff_t(to));
        std::move_backward(kinds.begin() + std::ptrdiff_t(after), kinds.begin() + std::ptrdiff_t(from),
                           kinds.begin() + std::ptrdiff_t(to));
        to -= from - after;
        --to;
        points[to] = middles[i].point;
        depths[to] = middles[i].depth;
        kinds[to] = std::isnan(middles[i].depth) ? zdSpanType::NormalLine : spanKind;
        from = after;
    }
}

// Squared lengths in this range (job units squared) neither underflow nor overflow their squares.
constexpr double kShortestRoughLength2 = 1e-200, kLongestRoughLength2 = 1e200;

// sqrt(dx^2 + dy^2): hypot to a few units in the last place, for a fraction of its cost.  NaN
// where the squares could underflow or overflow, and the two differ by more.
double RoughLength(double dx, double dy) {
    const double length2 = dx * dx + dy * dy;
    if (length2 >= kShortestRoughLength2 && length2 <= kLongestRoughLength2)
        return std::sqrt(length2);
    return dx == 0.0 && dy == 0.0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
}

// Each span's RoughLength across, two at a time where SSE2 runs (a pair with a length out of
// range one by one).
void RoughSpanLengths(const std::vector<gePoint3>& points, std::vector<double>& across) {
    const size_t n = points.size();
    across.resize(n > 0 ? n - 1 : 0);
    size_t k = 0;
#if defined(__SSE2__)
    const __m128d shortest = _mm_set1_pd(kShortestRoughLength2), longest = _mm_set1_pd(kLongestRoughLength2);
    for (; k + 2 < n; k += 2) {
        const __m128d p0 = _mm_loadu_pd(&points[k].x), p1 = _mm_loadu_pd(&points[k + 1].x),
                      p2 = _mm_loadu_pd(&points[k + 2].x);
        const __m128d d01 = _mm_sub_pd(p1, p0), d12 = _mm_sub_pd(p2, p1);
        const __m128d dx = _mm_unpacklo_pd(d01, d12), dy = _mm_unpackhi_pd(d01, d12);
        const __m128d length2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        const __m128d inRange = _mm_and_pd(_mm_cmpge_pd(length2, shortest), _mm_cmple_pd(length2, longest));
        if (_mm_movemask_pd(inRange) == 3) {
            _mm_storeu_pd(&across[k], _mm_sqrt_pd(length2));
        } else {
            across[k] = RoughLength(points[k + 1].x - points[k].x, points[k + 1].y - points[k].y);
            across[k + 1] = RoughLength(points[k + 2].x - points[k + 1].x, points[k + 2].y - points[k + 1].y);
        }
    }
#endif
    for (; k + 1 < n; ++k)
        across[k] = RoughLength(points[k + 1].x - points[k].x, points[k + 1].y - points[k].y);
}

// The tool moves straight between draped samples, while the height at which it rests can bulge
// above that chord: a ball rolling over an edge rises along its own arc.  Such a bulge bends the
// chain: a sample stands off the chord of its two neighbours.  The spans on either side of a bend
// are halved while a middle stands off the chord by more than the tolerance, and the middles
// kept.  Where the chain runs straight or bends gently nothing is sampled again.  `depths` is NaN
// at lifts; the middles' are spliced in with them, and their kinds of line with `kinds`.
template <typename Sample, typename Middles>
void RefineBulges(std::vector<gePoint3>& points, std::vector<double>& depths, std::vector<zdSpanType>& kinds,
                  double tolerance, const Sample& sample, std::vector<double>& across, Middles& middles) {
    const size_t n = points.size();
    const auto draped = [&](size_t k) { return k < n && !std::isnan(depths[k]); };
    // Each span's rough length across, measured once: a bend reads the spans on either side of it.
    RoughSpanLengths(points, across);
    const double limit = tolerance / 4;
    const auto bends = [&](size_t k) {
        if (k == 0 || !draped(k - 1) || !draped(k) || !draped(k + 1))
            return false;
        const gePoint3 &a = points[k - 1], &b = points[k], &c = points[k + 1];
        // How far the middle stands off its neighbours' chord, at its share of the way across.
        const auto standOff = [&](double before, double after) {
            const double t = before + after > 0.0 ? before / (before + after) : 0.5;
            return std::fabs(b.z - (a.z + t * (c.z - a.z)));
        };
        // The answer is hypot's.  The rough lengths differ from it by a few units in the last
        // place, which moves the stand-off by far less than this margin; only a stand-off within
        // the margin of the limit (or unknown) is measured again with hypot.
        const double before = across[k - 1], after = across[k];
        if (!std::isnan(before + after)) {
            const double rough = standOff(before, after);
            if (std::fabs(rough - limit) > 1e-9 * (1.0 + std::fabs(a.z) + std::fabs(b.z) + std::fabs(c.z)))
                return rough > limit;
        }
        return standOff(std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y)) > limit;
    };
    // The middles kept, each with the span it splits, in chain order.
    middles.clear();
    size_t span = 0;
    const auto split = [&](const auto& self, const gePoint3& a, double depthA, const gePoint3& b,
                           double depthB, int halvings) -> void {
        const gePoint2 m((a.x + b.x) / 2, (a.y + b.y) / 2);
        const double depth = (depthA + depthB) / 2;
        double z = 0.0;
        if (!sample(m, depth, z) || std::fabs(z - (a.z + b.z) / 2) <= tolerance)
            return;
        const gePoint3 middle(m.x, m.y, z);
        if (halvings > 1)
            self(self, a, depthA, middle, depth, halvings - 1);
        middles.push_back({span, middle, depth});
        if (halvings > 1)
            self(self, middle, depth, b, depthB, halvings - 1);
    };
    // Each bend is looked at once, though it decides the spans on both sides of it.
    bool bendsHere = false; // bends(0)
    for (size_t k = 0; k < n; ++k) {
        const bool bendsNext = bends(k + 1);
        const bool refine = draped(k) && draped(k + 1) && (bendsHere || bendsNext);
        bendsHere = bendsNext;
        if (refine) {
            span = k;
            split(split, points[k], depths[k], points[k + 1], depths[k + 1], kMostHalvings);
        }
    }
    SpliceMiddles(points, depths, kinds, middles);
}

// The tool moves straight between draped samples, while the grid's samples under it can stand
// above that move: a ball rolling over an edge rises along its own arc, a sample enters the flat
// end's footprint between two drops, a cone rides a sawtooth.  Each span between two draped points
// is checked against every sample under the tool along it; where the tool would go below one by
// more than the tolerance, the tool is dropped at the deepest place and both halves are checked
// again, up to a depth.  Where the deepest place is off the model (the axis over a void the drops
// stepped across), the tool is lifted to `liftZ` over the stretch off it, as the drape lifts over a
// void it samples.  `depths` is NaN at lifts; `offset` is added to every draped Z.  The middles'
// kinds of line go into `kinds` (see SpliceMiddles).
template <typename Sample, typename Middles>
void KeepSpansOnTheSamples(std::vector<gePoint3>& points, std::vector<double>& depths,
                           std::vector<zdSpanType>& kinds, const SpanGuard& guard, double offset,
                           double liftZ, const Sample& sample, Middles& middles) {
    const size_t n = points.size();
    // Dropped at the deepest place, a span halves (or better) at most this many times.
    constexpr int kMostSplits = 8;
    // The deepest place is taken at least this far (share of the span) from its ends.
    constexpr double kFromEnds = 1e-3;
    // The hair (share of the span) to either side of the deepest place.
    constexpr double kNudge = 1e-4;
    middles.clear();
    size_t span = 0;
    // The tip's height at a point: its draped Z less the offset and depth (a floor only raises it).
    const auto tip = [&](const gePoint3& p, double depth) {
        return gePoint3(p.x, p.y, p.z - offset - depth);
    };
    // The span a..b off the model at `at` (0 to 1 along): the last and first places on the model
    // either side of it, found in steps of an eighth of a cell, are dropped onto and joined by a
    // lift; the spans from a and to b are checked again.
    const double step = guard.frame.AverageCellSize() / 8.0;
    const auto liftOverVoid = [&](const auto& check, const gePoint3& a, double depthA, const gePoint3& b,
                                  double depthB, double at, int splits) {
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double dt = length > step ? step / length : 1.0;
        // The place on the model nearest `at` going by `dt` (a or b when none is nearer).
        const auto onModel = [&](double dt, gePoint3& p, double& depth, bool& end) {
            for (double t = at + dt; t > 0.0 && t < 1.0; t += dt) {
                const gePoint2 q(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
                depth = depthA + t * (depthB - depthA);
                double z = 0.0;
                if (sample(q, depth, z)) {
                    p = gePoint3(q.x, q.y, z);
                    end = false;
                    return;
                }
            }
            end = true;
        };
        gePoint3 before = a, after = b;
        double depthBefore = depthA, depthAfter = depthB;
        bool atA = true, atB = true;
        onModel(-dt, before, depthBefore, atA);
        if (atA)
            before = a, depthBefore = depthA;
        onModel(dt, after, depthAfter, atB);
        if (atB)
            after = b, depthAfter = depthB;
        if (!atA) {
            if (splits > 1)
                check(check, a, depthA, before, depthBefore, splits - 1);
            middles.push_back({span, before, depthBefore});
        }
        middles.push_back({span, gePoint3(before.x, before.y, liftZ), kLiftDepth});
        middles.push_back({span, gePoint3(after.x, after.y, liftZ), kLiftDepth});
        if (!atB) {
            middles.push_back({span, after, depthAfter});
            if (splits > 1)
                check(check, after, depthAfter, b, depthB, splits - 1);
        }
    };
    const auto check = [&](const auto& self, const gePoint3& a, double depthA, const gePoint3& b,
                           double depthB, int splits) -> void {
        double at = 0.5;
        if (DeepestCut(guard, tip(a, depthA), tip(b, depthB), guard.tolerance, at) <= guard.tolerance)
            return;
        // Dropped at the deepest place, or where that does not lift the tool above the move (a
        // sample on the footprint's very edge, which the drop's rounding leaves out), a hair to
        // either side, or halfway; where none does, the search ends.
        gePoint2 m;
        double depth = 0.0, z = 0.0;
        const auto rises = [&](double t) {
            t = std::clamp(t, kFromEnds, 1.0 - kFromEnds);
            m = gePoint2(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
            depth = depthA + t * (depthB - depthA);
            return sample(m, depth, z) && z > a.z + t * (b.z - a.z) + guard.tolerance;
        };
        if (!rises(at) && !rises(at + kNudge) && !rises(at - kNudge) && !rises(0.5)) {
            const double t = std::clamp(at, kFromEnds, 1.0 - kFromEnds);
            if (!sample(gePoint2(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)),
                        depthA + t * (depthB - depthA), z))
                liftOverVoid(self, a, depthA, b, depthB, t, splits);
            return;
        }
        const gePoint3 middle(m.x, m.y, z);
        if (splits > 1)
            self(self, a, depthA, middle, depth, splits - 1);
        middles.push_back({span, middle, depth});
        if (splits > 1)
            self(self, middle, depth, b, depthB, splits - 1);
    };
    for (size_t k = 0; k + 1 < n; ++k) {
        if (std::isnan(depths[k]) || std::isnan(depths[k + 1]))
            continue;
        span = k;
        check(check, points[k], depths[k], points[k + 1], depths[k + 1], kMostSplits);
    }
    SpliceMiddles(points, depths, kinds, middles);
}

} // namespace

mcThinningLanes WidestThinningLanes() {
#if MC_WIDE_TARGETS
    if (mcProcessorHasAvx())
        return mcThinningLanes::Four;
#endif
#if defined(__SSE2__)
    return mcThinningLanes::Two;
#else
    return mcThinningLanes::One;
#endif
}

namespace {

// SimplifyPointChain of p[0, n), n > 0, appended to `out`; `lanes` no wider than the processor runs.
void AppendThinnedChain(const gePoint3* p, size_t n, double tolerance, mcThinningLanes lanes,
                        std::vector<gePoint3>& out) {
    out.push_back(p[0]);
    const double tolerance2 = tolerance * tolerance;
    // Runs from the anchor to j, j + 1, ... are measured a batch at a time; at the first that does
    // not fit, the point before its end is kept and becomes the anchor.  While a bound on how far
    // the inner points stray proves that a run fits, its points are not measured again: a straight
    // stretch of n samples costs n steps instead of n^2 / 2.  Only the vector widths take it, so
    // the one-at-a-time width stays the plain measure the others are checked against.
    const size_t batch = lanes == mcThinningLanes::Four ? 4 : 1;
    size_t anchor = 0;
    RunStrayBound bound(lanes != mcThinningLanes::One);
    for (size_t j = 1; j < n;) {
        if (bound.ProvesFit(p, anchor, j, tolerance)) {
            ++j;
            continue;
        }
        const size_t end = std::min(j + batch, n);
#if MC_WIDE_TARGETS
        const size_t misfit = lanes == mcThinningLanes::Four
                                  ? FirstMisfitOfFour(p, anchor, j, end, tolerance2)
                                  : FirstMisfit(p, anchor, j, end, tolerance2, lanes);
#else
        const size_t misfit = FirstMisfit(p, anchor, j, end, tolerance2, lanes);
#endif
        if (misfit == end) {
            j = end;
            continue;
        }
        out.push_back(p[misfit - 1]);
        anchor = misfit - 1;
        j = misfit + 1;
        bound.Restart(lanes != mcThinningLanes::One);
    }
    if (n > 1)
        out.push_back(p[n - 1]);
}

} // namespace

std::vector<gePoint3> SimplifyPointChain(const std::vector<gePoint3>& points, double tolerance,
                                         mcThinningLanes lanes) {
    std::vector<gePoint3> out;
    if (!points.empty())
        AppendThinnedChain(points.data(), points.size(), tolerance, std::min(lanes, WidestThinningLanes()),
                           out);
    return out;
}

mcToolpathProjector::mcToolpathProjector() = default;

mcToolpathProjector::~mcToolpathProjector() {
    Clear();
}

bool mcToolpathProjector::Initialise(const mcTool* tool, mcHeightGrid* grid, const mcProjectorSetup& setup) {
    Clear();
    m_setup = setup;
    if (!tool || !grid || !grid->GetHeightArray().IsAllocated())
        return false;
    m_grid = grid;
    const mcHeightGridFrame f = grid->GetFrame();
    const utFloatGrid& heights = grid->GetHeightArray();
    m_box = geBox2(gePoint2(f.originX, f.originY), gePoint2(f.originX + heights.GetNX() * double(f.cellX),
                                                            f.originY + heights.GetNY() * double(f.cellY)));
    m_originZ = f.originZ;
    m_tool = tool->Clone(setup.inMM);
    if (m_tool) {
        m_cutter = std::make_unique<mcToolCutter>(*m_tool);
        // A grid without a defined height gives no cutter: only bare-surface projections work.
        if (!m_cutter->PrepareCutting(*grid, nullptr, setup.inMM, setup.outsideHeight)) {
            m_cutter.reset();
        } else {
            m_drop.Prepare(*m_cutter, *grid);
            // Whether the tool's surface never falls away from its axis, so that a sample's
            // nearest distance bounds how high it can hold the tool: a sampled table's every
            // entry, and the surface as the cutter rounds it.
            m_surfaceRises = m_cutter->SurfaceTableRises();
            const double reach2 = m_cutter->GetSearchRadiusSquared();
            constexpr int kSteps = 1024;
            for (int k = 1; m_surfaceRises && k <= kSteps; ++k)
                m_surfaceRises = m_cutter->SurfaceHeight(float(reach2 * k / kSteps)) >=
                                 m_cutter->SurfaceHeight(float(reach2 * (k - 1) / kSteps));
        }
    }
    SetProgressTotal(0.0);
    return true;
}

double mcToolpathProjector::DeepestCutAlongMove(const gePoint3& from, const gePoint3& to, double worst,
                                                double tolerance, double& at) const {
    if (!m_grid || !m_cutter)
        return std::numeric_limits<double>::quiet_NaN();
    return DeepestCut(MoveGuard(*m_cutter, m_drop, *m_grid, m_box, m_surfaceRises, tolerance), from, to,
                      worst, at);
}

void mcToolpathProjector::Clear() {
    if (m_cutter)
        m_cutter->ReleaseSimulationData();
    m_drop = mcDropAccelerator();
    m_cutter.reset();
    m_tool.reset();
    m_grid = nullptr;
    m_box = geBox2();
    m_cancelled = false;
    m_samples = 0;
}

float mcToolpathProjector::MeshHeightAt(const gePoint2& q) const {
    const mcHeightGridFrame f = m_grid->GetFrame();
    const utFloatGrid& heights = m_grid->GetHeightArray();
    const double column = std::floor((q.x - f.originX) / f.cellX);
    const double row = std::floor((q.y - f.originY) / f.cellY);
    if (column < 0.0 || row < 0.0 || column >= heights.GetNX() || row >= heights.GetNY())
        return m_setup.liftOutside ? kNoSurface : -m_originZ;
    const float h = heights.At(int(column), int(row));
    if (h == utFloatGrid::kNoHeight)
        return m_setup.liftOutside ? kNoSurface : 0.0f;
    return h;
}

void mcToolpathProjector::SetProgressTotal(double length) {
    m_progressDone = 0.0;
    m_progressTotal = length > 0.0 && m_setup.progress ? length : 0.0;
    m_threshold = m_progressTotal / 100.0;
    m_samplesSinceReport = 0;
}

bool mcToolpathProjector::AddProgress(const gePoint2& from, const gePoint2& to) {
    if (!m_setup.progress || m_progressTotal <= 0.0)
        return true;
    m_progressDone += std::hypot(to.x - from.x, to.y - from.y);
    if (m_progressDone < m_threshold)
        return true;
    const int percent = int(m_progressDone / m_progressTotal * 100.0);
    m_threshold = m_progressTotal * (percent + 1) / 100.0;
    return Report();
}

bool mcToolpathProjector::Report() {
    m_samplesSinceReport = 0;
    const int percent = int(m_progressDone / m_progressTotal * 100.0);
    if (!m_setup.progress(std::min(percent, 100)))
        m_cancelled = true;
    return !m_cancelled;
}

bool mcToolpathProjector::CountSample() {
    if (++m_samplesSinceReport < kSamplesBetweenReports || !m_setup.progress || m_progressTotal <= 0.0)
        return true;
    return Report();
}

std::unique_ptr<zdContour> mcToolpathProjector::Drape(const gePoint3* points, const zdSpanType* spans,
                                                      int count, const mcDrapeOptions& options) {
    if (!m_grid || count < 1 || !points || options.tolerance <= 0.0)
        return nullptr;
    if (options.useToolShape && !m_cutter)
        return nullptr;
    const mcHeightGridFrame f = m_grid->GetFrame();
    const double step = f.AverageCellSize();
    std::vector<gePoint3>& out = m_draped;
    std::vector<double>& depths = m_depths;   // per point of out; NaN for a lift
    std::vector<zdSpanType>& kinds = m_kinds; // per point of out: the kind of line into it
    out.clear();
    depths.clear();
    kinds.clear();
    out.reserve(size_t(count) * 2);
    depths.reserve(size_t(count) * 2);
    kinds.reserve(size_t(count) * 2);
    // The kind of line the move being sampled drapes to; lifts are plain lines.
    zdSpanType moveKind = zdSpanType::NormalLine;
    bool lastOn = false;
    gePoint2 lastOnXY;
    // The last sample on the model: its depth and its Z before the floor raised it.
    double lastDepth = 0.0, lastBare = 0.0;
    // The draped Z of a sample, or false when it is off the model; `bare`: before the floor.
    auto sample = [&](const gePoint2& q, double depth, double& z, double& bare) {
        if (!m_setup.everywhere && !m_box.IsInsideOrOn(q, 0.0))
            return false;
        const float h = HeightAt(q, options.useToolShape);
        if (h == kNoSurface)
            return false;
        z = bare = h + double(m_originZ) + options.offset + depth;
        if (z < options.floorZ)
            z = options.floorZ;
        return z != kNoSurface;
    };
    // Where the floor starts or ends between two samples, a straight move between them would cut
    // the corner above it, by as much as the depth changes over a sample's step: the tool meets the
    // floor where the drape runs into it between them, looked for again on the side it crosses
    // until the sample above the floor is within a hundredth of the tolerance of it: the straight
    // move from that sample down to the floor floats no higher, and the thinning's chord over both
    // (which may lie the tolerance off them) hardly more.  Each look goes where the depth's change
    // meets the floor, but at least a share of the span from either end: where the surface steps
    // down between the samples (a pit's edge), that point lies beside the sample above and crept on
    // by a few hundredths of the span a look, leaving the tool above the floor over the pit.
    struct FloorSample {
        gePoint2 at;
        double depth, bare;
    };
    const auto meetFloor = [&](const auto& self, const FloorSample& a, const FloorSample& b,
                               int left) -> void {
        if (left <= 0 || (a.bare < options.floorZ) == (b.bare < options.floorZ) ||
            std::max(a.bare, b.bare) - options.floorZ <= kFloorNearShare * options.tolerance)
            return;
        double s = (options.floorZ - a.bare) / (b.bare - a.bare);
        if (!(s > 0.0 && s < 1.0))
            return;
        s = std::clamp(s, kFloorLookShare, 1.0 - kFloorLookShare);
        FloorSample m{gePoint2(a.at.x + s * (b.at.x - a.at.x), a.at.y + s * (b.at.y - a.at.y)),
                      a.depth + s * (b.depth - a.depth), 0.0};
        double z = 0.0;
        if (!sample(m.at, m.depth, z, m.bare))
            return;
        self(self, a, m, left - 1);
        out.emplace_back(m.at.x, m.at.y, z);
        depths.push_back(m.depth);
        kinds.push_back(moveKind);
        self(self, m, b, left - 1);
    };
    auto visit = [&](const gePoint2& q, double depth) {
        double z = 0.0, bare = 0.0;
        if (sample(q, depth, z, bare)) {
            if (!lastOn && !out.empty()) {
                out.emplace_back(q.x, q.y, options.liftZ);
                depths.push_back(kLiftDepth);
                kinds.push_back(zdSpanType::NormalLine);
            } else if (lastOn) {
                meetFloor(meetFloor, FloorSample{lastOnXY, lastDepth, lastBare}, FloorSample{q, depth, bare},
                          kFloorRefinements);
            }
            out.emplace_back(q.x, q.y, z);
            depths.push_back(depth);
            kinds.push_back(moveKind);
            lastOn = true;
            lastOnXY = q;
            lastDepth = depth;
            lastBare = bare;
        } else if (lastOn) {
            out.emplace_back(lastOnXY.x, lastOnXY.y, options.liftZ);
            depths.push_back(kLiftDepth);
            kinds.push_back(zdSpanType::NormalLine);
            lastOn = false;
        }
    };

    {
        const gePoint2 q(points[0].x, points[0].y);
        double z = 0.0;
        if (sample(q, points[0].z, z, lastBare)) {
            out.emplace_back(q.x, q.y, z);
            depths.push_back(points[0].z);
            lastOn = true;
            lastOnXY = q;
            lastDepth = points[0].z;
        } else {
            out.emplace_back(q.x, q.y, options.liftZ);
            depths.push_back(kLiftDepth);
        }
        kinds.push_back(zdSpanType::NormalLine);
    }
    for (int k = 1; k < count; ++k) {
        const gePoint3& a = points[k - 1];
        const gePoint3& b = points[k];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        moveKind = spans ? spans[k] : zdSpanType::NormalLine;
        int n = 1;
        if (length > 1e-8) {
            n = int(length / step);
            if (length - n * step > step / 2.0)
                ++n;
            n = std::max(n, 1);
        }
        if (options.useToolShape)
            m_drop.ExpectSegment(a.x, a.y, b.x, b.y);
        for (int j = 1; j < n; ++j) {
            const double t = double(j) / n;
            visit(gePoint2(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)), a.z + t * (b.z - a.z));
            if (!CountSample())
                return nullptr;
        }
        visit(gePoint2(b.x, b.y), b.z);
        if (!CountSample())
            return nullptr;
        if (!AddProgress(gePoint2(a.x, a.y), gePoint2(b.x, b.y)))
            return nullptr;
    }
    if (count == 1 && out.size() == 1) {
        out.push_back(out.front()); // a single point stays a (zero-length) contour of it
        kinds.push_back(zdSpanType::NormalLine);
    }
    if (out.size() < 2)
        return nullptr;
    // A sample's draped Z alone, for the refinements of the chain.
    const auto dropped = [&](const gePoint2& q, double depth, double& z) {
        double bare = 0.0;
        return sample(q, depth, z, bare);
    };
    if (options.useToolShape)
        RefineBulges(out, depths, kinds, options.tolerance, dropped, m_across, m_middles);
    // The contour's tolerance: a descent within it across goes straight down.
    const double sameXY = m_setup.inMM ? 0.001 : 0.00004;
    // A straight descent is a plunge line whatever move it comes from, and a span of no length is no
    // line at all: neither ends a run of one kind of line, each goes with the span before it.
    for (size_t k = 2; k < out.size(); ++k)
        if (DistanceSquared(out[k], out[k - 1]) <= 0.0 ||
            (options.plungeStraightDown && IsStraightDescent(out[k - 1], out[k], sameXY)))
            kinds[k] = kinds[k - 1];
    // Each run of one kind of line is thinned alone: its ends stay, so that no kept span joins a
    // plunge to a cut.
    std::vector<gePoint3> kept;
    m_keptKinds.clear();
    const mcThinningLanes lanes = WidestThinningLanes();
    for (size_t first = 0, last = 1; first + 1 < out.size(); first = last++) {
        while (last + 1 < out.size() && kinds[last + 1] == kinds[first + 1])
            ++last;
        // The run starts where the one before ended.
        zdSpanType into = zdSpanType::NormalLine;
        if (!kept.empty()) {
            into = m_keptKinds.back();
            kept.pop_back();
            m_keptKinds.pop_back();
        }
        AppendThinnedChain(out.data() + first, last - first + 1, options.tolerance, lanes, kept);
        m_keptKinds.push_back(into);
        m_keptKinds.resize(kept.size(), kinds[first + 1]);
    }
    if (options.useToolShape) {
        // The thinned chain's moves are the tool's: each is checked against the samples under it.
        // Its points are the chain's own, found in order with their depths.
        m_keptDepths.clear();
        size_t at = 0;
        for (const gePoint3& p : kept) {
            while (at < out.size() && !(out[at].x == p.x && out[at].y == p.y && out[at].z == p.z))
                ++at;
            m_keptDepths.push_back(at < out.size() ? depths[at] : kLiftDepth);
        }
        const SpanGuard guard =
            MoveGuard(*m_cutter, m_drop, *m_grid, m_box, m_surfaceRises, options.tolerance);
        KeepSpansOnTheSamples(kept, m_keptDepths, m_keptKinds, guard, options.offset, options.liftZ, dropped,
                              m_middles);
    }
    // A level first span at the lift height only climbs back down: drop it.
    if (kept.size() >= 2 && std::fabs(kept[0].z - kept[1].z) < 1e-4 &&
        std::fabs(kept[0].z - options.liftZ) < 1e-4) {
        kept.erase(kept.begin());
        m_keptKinds.erase(m_keptKinds.begin());
    }
    if (kept.size() < 2 && count > 1)
        return nullptr;
    auto contour = std::make_unique<zdContour>(sameXY);
    if (!contour->StartAt(kept.front()))
        return nullptr;
    for (size_t i = 1; i < kept.size(); ++i) {
        if (DistanceSquared(kept[i], kept[i - 1]) <= 0.0)
            continue;
        const bool plunge = m_keptKinds[i] == zdSpanType::PlungeLine ||
                            (options.plungeStraightDown && IsStraightDescent(kept[i - 1], kept[i], sameXY));
        if (!contour->LineTo(kept[i], plunge ? zdSpanType::PlungeLine : zdSpanType::NormalLine))
            return nullptr;
    }
    if (contour->IsEmpty() && count > 1)
        return nullptr;
    return contour;
}

std::unique_ptr<zdContour> mcToolpathProjector::ProjectPoints(const gePoint3* points, int count,
                                                              const mcDrapeOptions& options,
                                                              const zdSpanType* spans) {
    return Drape(points, spans, count, options);
}

std::unique_ptr<zdContour> mcToolpathProjector::ProjectPoints2D(const gePoint2* points, int count,
                                                                const mcDrapeOptions& options) {
    if (count < 2 || !points)
        return nullptr;
    std::vector<gePoint3> flat;
    flat.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        flat.emplace_back(points[i].x, points[i].y, 0.0);
    return Drape(flat.data(), nullptr, count, options);
}

std::unique_ptr<zdContourGroup> mcToolpathProjector::ProjectContourGroup(const zdContourGroup& group,
                                                                         const mcDrapeOptions& options) {
    if (!m_grid || group.IsEmpty() || options.tolerance <= 0.0)
        return nullptr;
    std::vector<std::vector<gePoint2>> polygons;
    double length = 0.0;
    for (const zdContour* contour : group.Contours()) {
        std::vector<gePoint2> polygon;
        const int n = contour->GetPolygon(polygon, options.tolerance);
        if (n > 1) {
            polygon.resize(size_t(n));
            for (size_t i = 1; i < polygon.size(); ++i)
                length += std::hypot(polygon[i].x - polygon[i - 1].x, polygon[i].y - polygon[i - 1].y);
            polygons.push_back(std::move(polygon));
        }
    }
    SetProgressTotal(length);
    auto out = std::make_unique<zdContourGroup>(true);
    for (const std::vector<gePoint2>& polygon : polygons) {
        std::unique_ptr<zdContour> draped = ProjectPoints2D(polygon.data(), int(polygon.size()), options);
        if (!draped && WasCancelled())
            return nullptr;
        if (draped)
            out->AddTail(std::move(draped));
    }
    if (out->IsEmpty())
        return nullptr;
    return out;
}

std::unique_ptr<mcContourGroupToolpath> mcToolpathProjector::Rebuild(std::unique_ptr<zdContourGroup> group,
                                                                     mcToolpath& source, double tolerance,
                                                                     const mcMaterialBlock& material) {
    if (!group || group->IsEmpty() || !source.GetTool())
        return nullptr;
    // The contours hold absolute Z: start the single depth at the material surface.
    std::unique_ptr<mcContourGroupToolpath> result =
        CreateSingleDepthToolpath(*group, source.GetName(), *source.GetTool(), material.GetMaterialSurfaceZ(),
                                  nullptr, source.GetPosData(), false, material);
    if (result)
        result->SetDouble("_3dToolpathTolerance", tolerance);
    return result;
}

std::unique_ptr<mcContourGroupToolpath>
mcToolpathProjector::ProjectToolpath(mcToolpath& toolpath, double tolerance, bool useToolShape,
                                     const mcMaterialBlock& material) {
    if (!m_grid || tolerance <= 0.0)
        return nullptr;
    SetProgressTotal(toolpath.GetStatistics().feedLength);
    mcToolpathProjectorPostProcessor post(toolpath, this, {useToolShape, false, tolerance}, material);
    if (!post.BeginOutput(nullptr, &toolpath, nullptr) || !toolpath.OutputMoves(&post, material) ||
        !post.EndOutput())
        return nullptr;
    return Rebuild(post.TakeContours(), toolpath, tolerance, material);
}

std::unique_ptr<mcContourGroupToolpath>
mcToolpathProjector::ProjectToolpath2D(mcToolpath& toolpath, double tolerance, bool useToolShape,
                                       const mcMaterialBlock& material) {
    if (!m_grid || tolerance <= 0.0)
        return nullptr;
    SetProgressTotal(toolpath.GetStatistics().feedLength);
    mcToolpathProjectorPostProcessor post(toolpath, this, {useToolShape, true, tolerance}, material);
    if (!post.BeginOutput(nullptr, &toolpath, nullptr) || !toolpath.OutputMoves(&post, material) ||
        !post.EndOutput())
        return nullptr;
    return Rebuild(post.TakeContours(), toolpath, tolerance, material);
}
