/*
 * Turns a boundary's adjusted polygon into corners and Beziers, joins Beziers where one can stand
 * for several, and writes the outcome as a closed contour. A segment belongs to one vertex and
 * runs from the midpoint of the edge before it to the midpoint of the edge after it, so neighbours
 * meet halfway along an edge. Smoothing sets the tags, alphas and end points the optimiser reads,
 * so it has to come first. The optimiser fills a list of its own, and the contour falls back to
 * the smoothed one when that list has two segments or fewer.
 */
#include "import/trace/imgFitCurve.h"

#include "geometry/zdContour.h"
#include "geometry/zdSpan.h"

#include <algorithm>
#include <cmath>

namespace {

// The most a smoothed corner's Bezier may pass from its vertex before it stays a corner, pixels.
constexpr double kMaxCurveMiss = 3.0;
// Alpha's range on a curve; a straight edge pair (no turn) gives 4/3.
constexpr double kMinCurveAlpha = 0.55, kMaxCurveAlpha = 1.0, kStraightAlpha = 4.0 / 3.0;
// Joined curves may not turn by more than 179 degrees: cos(179 deg).
constexpr double kCosMaxTurn = -0.999847695156;
// Merging line pairs: directions within about 18 degrees, the joint within 0.4 pixel.
constexpr double kMergeDirectionSum2 = 3.9;
constexpr double kMergeJointDistance2 = 0.16;

using P = imgPointD;

// Twice the signed area of the triangle p0, p1, p2: positive for a left turn, negative for a right
// turn, 0 on a line. (0,0), (1,0), (0,1) gives 1.
double Dpara(P p0, P p1, P p2) {
    return (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
}
double Cprod(P p0, P p1, P p2, P p3) {
    return (p1.x - p0.x) * (p3.y - p2.y) - (p3.x - p2.x) * (p1.y - p0.y);
}
double Iprod(P p0, P p1, P p2) {
    return (p1.x - p0.x) * (p2.x - p0.x) + (p1.y - p0.y) * (p2.y - p0.y);
}
// (p1 - p0) . (p3 - p2)
double Iprod1(P p0, P p1, P p2, P p3) {
    return (p1.x - p0.x) * (p3.x - p2.x) + (p1.y - p0.y) * (p3.y - p2.y);
}
double Distance(P a, P b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
P Lerp(double t, P a, P b) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}
int Sign(double v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
P BezierPoint(double t, P p0, P p1, P p2, P p3) {
    const double s = 1.0 - t;
    return {s * s * s * p0.x + 3 * t * s * s * p1.x + 3 * t * t * s * p2.x + t * t * t * p3.x,
            s * s * s * p0.y + 3 * t * s * s * p1.y + 3 * t * t * s * p2.y + t * t * t * p3.y};
}

// The parameter in [0, 1] where the Bezier runs parallel to q0 -> q1; -1 when there is none.
double TangentParameter(P p0, P p1, P p2, P p3, P q0, P q1) {
    // Up to a factor of 3, the Bezier's derivative crossed with q1 - q0 is A(1-t)^2 + 2Bt(1-t) +
    // Ct^2; collecting the powers of t gives a, b and c.
    const double A = Cprod(p0, p1, q0, q1), B = Cprod(p1, p2, q0, q1), C = Cprod(p2, p3, q0, q1);
    const double a = A - 2 * B + C, b = -2 * A + 2 * B, c = A;
    const double disc = b * b - 4 * a * c;
    // Callers test for a result below -0.5, so -1 cannot be mistaken for a parameter and makes
    // them refuse the join.
    if (a == 0.0 || disc < 0.0)
        return -1.0;
    const double root = std::sqrt(disc);
    const double r1 = (-b + root) / (2 * a), r2 = (-b - root) / (2 * a);
    if (r1 >= 0 && r1 <= 1)
        return r1;
    if (r2 >= 0 && r2 <= 1)
        return r2;
    return -1.0;
}

// One Bezier that may replace a run of curves: its control points, its summed squared deviations,
// and where its end tangents meet, as the fraction t along the first and s along the last.
struct Candidate {
    double penalty = 0.0;
    P c0, c1;
    double t = 0.0, s = 0.0, alpha = 0.0;
};

// Finds the split of the closed path into the fewest segments, and among equals the one with the
// least penalty. The path is cut at End(0), so no join runs across that point.
class CurveOptimiser {
public:
    CurveOptimiser(const imgFitPath& path, double tolerance)
        : m_seg(path.curve), m_m(int(path.curve.size())), m_tolerance(tolerance) {
        m_convexity.resize(size_t(m_m));
        // +1 for a curve turning left, -1 for one turning right. Corners get 0, which matches no
        // turn, so a join cannot contain one.
        for (int i = 0; i < m_m; ++i)
            m_convexity[size_t(i)] =
                m_seg[size_t(i)].tag == imgCurveSegment::kCurve ? Sign(Dpara(V(i - 1), V(i), V(i + 1))) : 0;
        // m_area[k] is the signed area swept from V(0) as the curve runs from End(0) to End(k).
        // Any run's area then comes from one subtraction, and m_area[m_m] holds the whole turn.
        m_area.assign(size_t(m_m) + 1, 0.0);
        double total = 0.0;
        const P p0 = V(0);
        for (int i = 0; i < m_m; ++i) {
            const int i1 = (i + 1) % m_m;
            if (m_seg[size_t(i1)].tag == imgCurveSegment::kCurve) {
                const double alpha = m_seg[size_t(i1)].alpha;
                // A Bezier whose control points lie alpha of the way to the vertex covers 0.3 *
                // alpha * (4 - alpha) of the triangle of its ends and vertex: 0.9 of it at alpha
                // 1.
                total += 0.3 * alpha * (4 - alpha) * Dpara(End(i), V(i1), End(i1)) / 2;
            }
            total += Dpara(p0, End(i), End(i1)) / 2;
            m_area[size_t(i) + 1] = total;
        }
    }

    void Run(std::vector<imgCurveSegment>& out) {
        std::vector<int> prev(size_t(m_m) + 1, 0), len(size_t(m_m) + 1, 0);
        std::vector<double> pen(size_t(m_m) + 1, 0.0);
        std::vector<Candidate> chosen(size_t(m_m) + 1);
        // Entry j describes the best way from End(0) to End(j). Keeping segment j as it is always
        // works and is the starting choice; joins replace it only when they are better.
        for (int j = 1; j <= m_m; ++j) {
            prev[size_t(j)] = j - 1;
            pen[size_t(j)] = pen[size_t(j - 1)];
            len[size_t(j)] = len[size_t(j - 1)] + 1;
            for (int i = j - 2; i >= 0; --i) {
                Candidate c;
                // The starts go backwards, so each try holds one more segment than the last. After
                // a refusal the longer runs are taken to fail too.
                if (!Try(i, j % m_m, c))
                    break;
                if (len[size_t(i)] + 1 < len[size_t(j)] ||
                    (len[size_t(i)] + 1 == len[size_t(j)] && pen[size_t(i)] + c.penalty < pen[size_t(j)])) {
                    prev[size_t(j)] = i;
                    pen[size_t(j)] = pen[size_t(i)] + c.penalty;
                    len[size_t(j)] = len[size_t(i)] + 1;
                    chosen[size_t(j)] = c;
                }
            }
        }
        const int om = len[size_t(m_m)];
        out.assign(size_t(om), imgCurveSegment{});
        std::vector<double> s(size_t(om), 1.0), t(size_t(om), 1.0);
        int j = m_m;
        // Walks the choices back from the end, filling the output from its last entry. That last
        // entry ends at End(0), where the first one starts.
        for (int i = om - 1; i >= 0; --i) {
            const int jm = j % m_m;
            // Joins start at j - 2 or earlier, so a step of one means the segment was kept.
            if (prev[size_t(j)] == j - 1) {
                out[size_t(i)] = m_seg[size_t(jm)];
            } else {
                const Candidate& c = chosen[size_t(j)];
                imgCurveSegment& o = out[size_t(i)];
                o.tag = imgCurveSegment::kCurve;
                o.c[0] = c.c0;
                o.c[1] = c.c1;
                o.c[2] = End(jm);
                // The point where the joined curve's end tangents meet serves as its vertex.
                o.vertex = Lerp(c.s, End(jm), V(jm));
                o.alpha = o.alpha0 = c.alpha;
                s[size_t(i)] = c.s;
                t[size_t(i)] = c.t;
            }
            j = prev[size_t(j)];
        }
        // Beta is where the shared end point lies between two neighbouring vertices. It was
        // halfway between the old ones, and s and t tell how far each moved away: 1 and 1 give
        // 0.5, s = 2 beside a kept segment gives 2/3.
        for (int i = 0; i < om; ++i)
            out[size_t(i)].beta = s[size_t(i)] / (s[size_t(i)] + t[size_t((i + 1) % om)]);
    }

private:
    // The double remainder lets callers pass -1 or run past the end.
    P V(int i) const { return m_seg[size_t(((i % m_m) + m_m) % m_m)].vertex; }
    P End(int i) const { return m_seg[size_t(((i % m_m) + m_m) % m_m)].c[2]; }

    // May the curve segments i+1 .. j become one Bezier from End(i) to End(j)?
    bool Try(int i, int j, Candidate& out) const {
        // Happens for i = 0 with j = m_m, which arrives as 0: the whole closed path cannot become
        // one Bezier.
        if (i == j)
            return false;
        const int i1 = (i + 1) % m_m;
        const int conv = m_convexity[size_t(i1)];
        if (conv == 0)
            return false;
        const double d = Distance(V(i), V(i1));
        // Every vertex must turn the same way, and the edge after each must still lie within 179
        // degrees of the first edge. Past that the end tangents would no longer meet on the
        // curve's outer side.
        for (int k = i1; k != j; k = (k + 1) % m_m) {
            const int k1 = (k + 1) % m_m, k2 = (k + 2) % m_m;
            if (m_convexity[size_t(k1)] != conv || Sign(Cprod(V(i), V(i1), V(k1), V(k2))) != conv ||
                Iprod1(V(i), V(i1), V(k1), V(k2)) < d * Distance(V(k1), V(k2)) * kCosMaxTurn)
                return false;
        }
        const P p0 = End(i), p1 = V(i1), p2 = V(j), p3 = End(j);
        // The area between the old curves and the chord from End(i) to End(j). A run ending at
        // End(0) has j = 0, so the subtraction lacks one full turn, which is added back.
        double area = m_area[size_t(j)] - m_area[size_t(i)] - Dpara(V(0), End(i), End(j)) / 2;
        if (i >= j)
            area += m_area[size_t(m_m)];
        const double A1 = Dpara(p0, p1, p2), A2 = Dpara(p0, p1, p3), A3 = Dpara(p0, p2, p3);
        const double A4 = A1 + A3 - A2;
        // A3 - A4 equals A2 - A1, so this one test guards both divisions below; it is 0 when the
        // end tangents are parallel.
        if (A2 == A1)
            return false;
        // For (0,0), (1,0), (2,1), (2,2) the sums are A1 = 1, A2 = 2, A3 = 2, so t = s = 2: the
        // tangents meet at (2,0), and A = 2 is the area of the triangle p0, (2,0), p3.
        const double t = A3 / (A3 - A4), s = A2 / (A2 - A1), A = A2 * t / 2.0;
        if (A == 0.0)
            return false;
        // Alpha is chosen so that the new curve keeps the old area, by solving area / A = 0.3 *
        // alpha * (4 - alpha) for the smaller root. A ratio of 0.9 gives disc = 1 and alpha = 1;
        // above 1.2 there is no solution.
        const double disc = 4.0 - area / A / 0.3;
        if (disc < 0.0)
            return false;
        const double alpha = 2.0 - std::sqrt(disc);
        const P c0 = Lerp(t * alpha, p0, p1), c1 = Lerp(s * alpha, p3, p2);
        double penalty = 0.0;
        // First test, against the polygon's edges: where the new curve runs parallel to an edge it
        // must lie within the tolerance of it, and beside the edge itself rather than beyond one
        // of its ends.
        for (int k = i1; k != j; k = (k + 1) % m_m) {
            const int k1 = (k + 1) % m_m;
            const double tp = TangentParameter(p0, c0, c1, p3, V(k), V(k1));
            if (tp < -0.5)
                return false;
            const P q = BezierPoint(tp, p0, c0, c1, p3);
            const double dk = Distance(V(k), V(k1));
            if (dk == 0.0)
                return false;
            const double d1 = Dpara(V(k), V(k1), q) / dk;
            if (std::abs(d1) > m_tolerance || Iprod(V(k), V(k1), q) < 0 || Iprod(V(k1), V(k), q) < 0)
                return false;
            penalty += d1 * d1;
        }
        // Second test, against the chords of the old segments: it keeps the new curve from cutting
        // inside the old ones.
        for (int k = i; k != j; k = (k + 1) % m_m) {
            const int k1 = (k + 1) % m_m;
            const double tp = TangentParameter(p0, c0, c1, p3, End(k), End(k1));
            if (tp < -0.5)
                return false;
            const P q = BezierPoint(tp, p0, c0, c1, p3);
            const double dk = Distance(End(k), End(k1));
            if (dk == 0.0)
                return false;
            double d1 = Dpara(End(k), End(k1), q) / dk;
            // The old Bezier's middle stands 0.75 * alpha of the vertex's height above the chord.
            // With height 2, alpha 1 and tolerance 0.2 the new curve has to reach at least 1.5 -
            // 0.2 = 1.3.
            double d2 = Dpara(End(k), End(k1), V(k1)) / dk * 0.75 * m_seg[size_t(k1)].alpha;
            // Makes the vertex's side of the chord positive for either direction of turn.
            if (d2 < 0) {
                d1 = -d1;
                d2 = -d2;
            }
            if (d1 < d2 - m_tolerance)
                return false;
            // Bulging further out costs nothing here, since the edge test has already limited it.
            if (d1 < d2)
                penalty += (d1 - d2) * (d1 - d2);
        }
        out = {penalty, c0, c1, t, s, alpha};
        return true;
    }

    // Refers to the path's own curve, so Run must write to a different vector.
    const std::vector<imgCurveSegment>& m_seg;
    int m_m;
    double m_tolerance;
    std::vector<int> m_convexity;
    std::vector<double> m_area;
};

// Joins consecutive line spans that run on nearly straight (see the constants above).
void MergeStraightLines(zdContour& contour) {
    // The spans in a list of their own, so the walk costs one step a span: a merge replaces its
    // two spans only, and the pairs merged never overlap.
    std::vector<const zdSpan*> spans;
    // The walk relies on a merge leaving the addresses of the other spans as they were.
    spans.reserve(size_t(contour.Count()));
    contour.ForEachSpan([&](const zdSpan& span) { spans.push_back(&span); });
    for (size_t i = 1; i < spans.size();) {
        const zdSpan* first = spans[i - 1];
        const zdSpan* second = spans[i];
        if (!zdIsLineType(first->Type()) || !zdIsLineType(second->Type())) {
            ++i;
            continue;
        }
        const geVector2 u = first->StartVector(true), v = second->StartVector(true);
        const double sx = u.x + v.x, sy = u.y + v.y;
        const gePoint2 a = first->StartPoint3D().XY(), joint = second->StartPoint3D().XY(),
                       b = second->EndPoint3D().XY();
        const double ex = b.x - a.x, ey = b.y - a.y, length2 = ex * ex + ey * ey;
        // Squared distance from the joint to the segment a-b that would replace both spans. When a
        // and b coincide it stays the distance to a.
        double distance2 = (joint.x - a.x) * (joint.x - a.x) + (joint.y - a.y) * (joint.y - a.y);
        if (length2 > 0.0) {
            const double t = std::clamp(((joint.x - a.x) * ex + (joint.y - a.y) * ey) / length2, 0.0, 1.0);
            const double px = a.x + t * ex - joint.x, py = a.y + t * ey - joint.y;
            distance2 = px * px + py * py;
        }
        // For unit vectors |u + v|^2 = 2 + 2 cos(angle), so 3.9 means a cosine above 0.95. The
        // merge comes last in the condition because it changes the contour.
        if (sx * sx + sy * sy > kMergeDirectionSum2 && distance2 < kMergeJointDistance2 &&
            contour.MergeSpans(first, second))
            i += 2; // the pair restarts after the merged span
        else
            ++i;
    }
}

} // namespace

// The field is public, so the range holds only for values set through here: 0 becomes 0.1 and 9
// becomes 5.
void imgTraceSettings::SetCornerLimit(double value) {
    cornerLimit = std::clamp(value, kMinCornerLimit, kMaxCornerLimit);
}

void imgTraceSettings::SetPixelTolerance(double value) {
    pixelTolerance = std::clamp(value, kMinPixelTolerance, kMaxPixelTolerance);
}

// Needs the adjusted vertices in path.curve and writes the rest of each record. For a hole it
// reverses those vertices in place, so a second call would turn them back, and curve[k] no longer
// belongs to polygon[k] afterwards.
void imgFitSmooth(imgFitPath& path, double cornerLimit) {
    const int m = int(path.curve.size());
    if (m == 0)
        return;
    if (path.sign == '-')
        for (int k = 0; k < m / 2; ++k)
            std::swap(path.curve[size_t(k)].vertex, path.curve[size_t(m - 1 - k)].vertex);
    // Vertices first: the records are rewritten as the loop goes.
    std::vector<P> v(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k)
        v[size_t(k)] = path.curve[size_t(k)].vertex;
    for (int i = 0; i < m; ++i) {
        const int j = (i + 1) % m, k = (i + 2) % m;
        const P vi = v[size_t(i)], vj = v[size_t(j)], vk = v[size_t(k)];
        const P p4 = Lerp(0.5, vj, vk);
        // Zero only when vi and vk coincide. Alpha then takes 4/3, the value the formula below
        // approaches as dd grows.
        const double denom = std::abs(vk.x - vi.x) + std::abs(vk.y - vi.y);
        double alpha = kStraightAlpha;
        if (denom != 0.0) {
            // Sharpness grows with the size of the turn as well as its angle. A right angle with
            // legs of 4 has dd = 16 / 8 = 2 and alpha 0.67, a curve at the default limit; legs of
            // 10 give dd = 5 and alpha 1.07, a corner.
            const double dd = std::abs(Dpara(vi, vj, vk)) / denom;
            alpha = dd > 1.0 ? (1.0 - 1.0 / dd) / 0.75 : 0.0;
        }
        imgCurveSegment& seg = path.curve[size_t(j)];
        seg.alpha0 = alpha;
        seg.beta = 0.5;
        if (alpha > cornerLimit) {
            // A corner is two lines, through the vertex to the next midpoint; c[0] stays unused.
            seg.tag = imgCurveSegment::kCorner;
            seg.c[1] = vj;
            seg.c[2] = p4;
            seg.alpha = alpha;
            continue;
        }
        // Alpha places the control points between the edge's midpoint and the vertex: 0.55 puts
        // them 0.775 along the edge, 1 on the vertex. alpha0 keeps the value before clamping.
        alpha = std::clamp(alpha, kMinCurveAlpha, kMaxCurveAlpha);
        const P p2 = Lerp(0.5 + 0.5 * alpha, vi, vj), p3 = Lerp(0.5 + 0.5 * alpha, vk, vj);
        seg.alpha = alpha;
        if (Distance(BezierPoint(0.5, vi, p2, p3, p4), vj) > kMaxCurveMiss) {
            seg.tag = imgCurveSegment::kCorner;
            seg.c[1] = vj;
            seg.c[2] = p4;
        } else {
            seg.tag = imgCurveSegment::kCurve;
            seg.c[0] = p2;
            seg.c[1] = p3;
            seg.c[2] = p4;
        }
    }
}

// Run it after imgFitSmooth, and pass a vector other than path.curve, which is read while the
// result is written.
void imgFitOptimiseCurve(imgFitPath& path, double pixelTolerance, std::vector<imgCurveSegment>& optimised) {
    optimised.clear();
    if (path.curve.empty())
        return;
    CurveOptimiser(path, pixelTolerance).Run(optimised);
}

std::unique_ptr<zdContour> imgFitPathToContour(const imgFitPath& path,
                                               const std::vector<imgCurveSegment>& optimised,
                                               const imgFitSteps& steps, bool inMM) {
    if (path.n < 3)
        return nullptr;
    auto contour = std::make_unique<zdContour>(inMM ? kImgContourToleranceMM : kImgContourToleranceInch);
    contour->SetTag(-1);
    // The most refined list with more than two segments wins. Without one the contour is built
    // from straight lines through boundary points.
    const std::vector<imgCurveSegment>* curve = nullptr;
    if (optimised.size() > 2)
        curve = &optimised;
    else if (steps.smooth && path.curve.size() > 2)
        curve = &path.curve;
    bool ok = true;
    if (curve) {
        // Each segment stores only its end, so the first one starts where the last one ends.
        const P start = curve->back().c[2];
        ok = contour->AppendPoint(gePoint2(start.x, start.y));
        for (const imgCurveSegment& s : *curve) {
            if (s.tag == imgCurveSegment::kCorner)
                ok = ok && contour->LineTo(gePoint2(s.c[1].x, s.c[1].y)) &&
                     contour->LineTo(gePoint2(s.c[2].x, s.c[2].y));
            else
                ok = ok && contour->BezierTo(gePoint2(s.c[2].x, s.c[2].y), gePoint2(s.c[0].x, s.c[0].y),
                                             gePoint2(s.c[1].x, s.c[1].y));
        }
    } else {
        std::vector<imgBoundaryPoint> points;
        if (path.polygon.size() > 2 && !steps.adjustVertices)
            for (int index : path.polygon)
                points.push_back(path.points[size_t(index)]);
        else
            points = path.points;
        ok = contour->AppendPoint(gePoint2(points.front().x, points.front().y));
        for (size_t k = 1; k < points.size() && ok; ++k)
            ok = contour->LineTo(gePoint2(points[k].x, points[k].y));
    }
    if (!ok)
        return nullptr;
    if (!contour->IsClosed() && !contour->LineTo(contour->StartPoint2D()))
        return nullptr;
    // Two corners in a row leave their shared edge as two half lines meeting at its midpoint; this
    // joins them again.
    MergeStraightLines(*contour);
    return contour;
}

// Each step reads what the one before it left in the path, hence the nesting: switching one off
// also skips those inside it. The stop is passed to the two polygon searches only.
std::unique_ptr<zdContour> ImgBoundaryToContour(const imgBoundary& boundary, const imgTraceSettings& settings,
                                                bool inMM, const imgFitSteps& steps, const imgFitStop& stop) {
    std::unique_ptr<imgFitPath> path = imgFitCreatePath(boundary);
    if (!path)
        return nullptr;
    std::vector<imgCurveSegment> optimised;
    if (steps.fitPolygon) {
        if (!imgFitStraightRuns(*path, stop))
            return nullptr;
        // The polygon search takes its penalties from these sums, so they must exist before it
        // runs.
        imgFitCalcSums(*path);
        if (!imgFitBestPolygon(*path, stop))
            return nullptr;
        if (steps.adjustVertices) {
            imgFitAdjustVertices(*path);
            if (steps.smooth) {
                imgFitSmooth(*path, settings.cornerLimit);
                if (steps.optimise)
                    imgFitOptimiseCurve(*path, settings.pixelTolerance, optimised);
            }
        }
    }
    return imgFitPathToContour(*path, optimised, steps, inMM);
}
