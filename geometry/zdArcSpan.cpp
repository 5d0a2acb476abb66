#include "geometry/zdArcSpan.h"

#include "geometry/gePointFunctions.h"
#include "geometry/utIntersect.h"
#include "geometry/zdLineSpan.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cmath>
#include <vector>

GX_IMPLEMENT_SERIAL(zdArcSpan, zdSpan, 1)

namespace {
constexpr int32_t kArcVersion = 1;
constexpr double kMaxFacetStep = zdArcSpan::kCoarsestFacetStepRadians;
// Facets per arc are bounded so that an absurdly fine tolerance cannot run away.
constexpr double kMaxArcFacets = 1 << 20;
// Below this squared sagitta the closest-point query treats the arc as its chord.
constexpr double kFlatArcSagittaSq = 1e-9;
// A point this close (squared) to the centre is equally far from the whole arc.
constexpr double kAtCentreDistSq = 1e-14;
// Levels of the parameter search: enough to exhaust a double's precision.
constexpr int kParameterSearchLevels = 64;
// Ends closer than this make no chord for ArcMidPointFromBulge.
constexpr double kCoincidentEndsTolerance = 1e-9;
// A centre this close to the chord's mid point makes a half circle.
constexpr double kCentreOnChordTolerance = 1e-9;
constexpr double kRadiusCentreOnChordTolerance = 1e-6;
// Below this radius ArcBulgeFromRadiusAndCentre gives a straight chord.
constexpr double kZeroRadius = 1e-24;

struct ChordGeometry {
    gePoint2 m;  // chord mid point
    geVector2 h; // half chord, m - start
    double a;    // |h|
};

ChordGeometry Chord(const gePoint3& start, const gePoint3& end) {
    ChordGeometry c;
    c.m = MidPoint(start.XY(), end.XY());
    c.h = c.m - start.XY();
    c.a = c.h.Length();
    return c;
}

// The rational point at t of the arc with these ends and bulge.
gePoint2 RationalPoint(const gePoint3& start, const gePoint3& end, double b, double t) {
    const double cx = end.x - start.x;
    const double cy = end.y - start.y;
    const double u = 1.0 - 2.0 * t;
    const double g = 2.0 * b * t * (1.0 - t);
    const double k = t * (1.0 - b * b * u);
    const double e = 1.0 + b * b * u * u;
    return {start.x + (k * cx + g * cy) / e, start.y + (k * cy - g * cx) / e};
}

geVector2 Tangent(const gePoint3& p, const gePoint3& centre, double b, bool normalise) {
    geVector2 v(p.x - centre.x, p.y - centre.y);
    if (normalise)
        v.Normalize();
    return b > 0.0 ? geVector2(-v.y, v.x) : geVector2(v.y, -v.x);
}
} // namespace

double zdClampBulge(double bulge) {
    if (std::isnan(bulge))
        return 0.0;
    return std::clamp(bulge, -1.0, 1.0);
}

double zdHalfArcBulge(double bulge) {
    if (!std::isfinite(bulge))
        return std::isinf(bulge) ? std::copysign(1.0, bulge) : 0.0;
    return bulge / (1.0 + std::sqrt(1.0 + bulge * bulge));
}

zdArcSpan::zdArcSpan(const gePoint3& start, const gePoint3& end, double bulge, zdSpanType kind)
    : zdSpan(start, end, kind), m_bulge(zdClampBulge(bulge)) {}

zdArcSpan::zdArcSpan(const gePoint3& start, const gePoint3& end, const gePoint2& pointOnArc, zdSpanType kind)
    : zdSpan(start, end, kind) {
    zdArcSpan::MoveControlPoint(0, pointOnArc);
}

zdArcSpan::zdArcSpan(const gePoint3& start, const gePoint3& end, const gePoint3& centre, bool anticlockwise,
                     zdSpanType kind)
    : zdSpan(start, end, kind) {
    SetBulgeFromCentre(centre, anticlockwise);
}

void zdArcSpan::Serialize(Archive& ar) {
    zdSpan::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kArcVersion << m_bulge;
        return;
    }
    if (ar.Read<int32_t>() != kArcVersion)
        ThrowWrongVersion("zdArcSpan::Serialize");
    const double bulge = ar.Read<double>();
    if (std::isnan(bulge))
        throw ArchiveError("Corrupt archive: zdArcSpan with a bulge that is not a number");
    CheckLoadedKind(IsArcType(), "zdArcSpan");
    // A stored bulge beyond +-1 would sweep more than a half circle, which the sector test of
    // the closest-point query cannot handle.
    m_bulge = zdClampBulge(bulge);
}

std::unique_ptr<zdSpan> zdArcSpan::Clone() const {
    auto copy = std::make_unique<zdArcSpan>(m_start, m_end, 0.0, Type());
    copy->m_bulge = m_bulge; // a script's wide arc stays wide until its contour splits it
    return copy;
}

bool zdArcSpan::SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                                 std::unique_ptr<zdSpan>& second) const {
    first.reset();
    second.reset();
    if (t <= 0.0) {
        second = Clone();
        return false;
    }
    if (t >= 1.0) {
        first = Clone();
        return false;
    }
    const gePoint2 p = PointAtParameter(t, 0.0);
    const gePoint2 m1 = PointAtParameter(t / 2.0, 0.0);
    const gePoint2 m2 = PointAtParameter(t + (1.0 - t) / 2.0, 0.0);
    const gePoint3 cut(p.x, p.y, m_start.z);
    first = std::make_unique<zdArcSpan>(m_start, cut, m1, Type());
    second = std::make_unique<zdArcSpan>(cut, m_end, m2, Type());
    return true;
}

int zdArcSpan::PolygonFacets(double tol) const {
    double r = 0.0;
    const double sweep = CalculateArcAngleInRadians(&r, nullptr);
    if (!(tol > 0.0) || tol > r)
        return 1;
    // An arc whose sagitta lies within the tolerance is its chord; without this test a nearly
    // straight arc gives a zero step and never ends.
    const double sagitta = std::fabs(Chord(m_start, m_end).a * m_bulge);
    if (!(sagitta > tol))
        return 1;
    tol = std::max(tol, sagitta * kFinestFacetTolerancePerHeight);
    double step = std::min(2.0 * std::acos((r - tol) / r), kMaxFacetStep);
    if (!(step > 0.0)) {
        // (r - tol) / r rounded to 1 for a tolerance tiny beside the radius: the same angle by
        // the form that keeps its precision, acos(1 - x) = 2 asin(sqrt(x / 2)).
        step = 4.0 * std::asin(std::sqrt(tol / (2.0 * r)));
    }
    const double count = std::ceil(sweep / step);
    if (!(count > 1.0) || !std::isfinite(count))
        return 1;
    return int(std::min(count, double(kMostPolygonFacets)));
}

bool zdArcSpan::Polygonize(zdPolygonizeCallback callback, void* user, bool endsOnly, double tol) const {
    if (!(tol > 0.0))
        return false;
    auto ends = [&](zdSpanType code) {
        return callback(m_start, zdPointPosition::First, this, code, user) &&
               callback(m_end, zdPointPosition::Last, this, code, user);
    };
    if (endsOnly)
        return ends(Type());
    const int n = PolygonFacets(tol);
    if (n <= 1)
        return ends(zdSpanType::NormalLine);
    double r = 0.0;
    const double sweep = CalculateArcAngleInRadians(&r, nullptr);
    if (!callback(m_start, zdPointPosition::First, this, zdSpanType::NormalLine, user))
        return false;
    // Even steps of angle, not of the rational parameter: the parameter runs faster in the
    // middle of the arc, where its chords would be the longest and stray past the tolerance.
    // (No list of points: the walk runs in hot loops and must not allocate.)
    gePoint3 centre;
    RadiusAndCentre(&centre);
    const double a0 = std::atan2(m_start.y - centre.y, m_start.x - centre.x);
    const double angleStep = (m_bulge > 0.0 ? sweep : -sweep) / n;
    for (int i = 1; i < n; ++i) {
        const double a = a0 + angleStep * i;
        const gePoint3 q(centre.x + r * std::cos(a), centre.y + r * std::sin(a), m_start.z);
        if (!callback(q, zdPointPosition::Inner, this, zdSpanType::NormalLine, user))
            return false;
    }
    return callback(m_end, zdPointPosition::Last, this, zdSpanType::NormalLine, user);
}

double zdArcSpan::FinestFacetTolerance() const {
    return std::fabs(Chord(m_start, m_end).a * m_bulge) * kFinestFacetTolerancePerHeight;
}

int zdArcSpan::FacetCount(double tol, zdFacetSide side) const {
    if (!(tol > 0.0))
        return 0;
    double r = 0.0;
    const double sweep = CalculateArcAngleInRadians(&r, nullptr);
    if (!(r > 0.0) || !std::isfinite(sweep))
        return 1;
    // A chord within the tolerance will do inside; outside even a flat arc gets its corner.
    const double sagitta = std::fabs(Chord(m_start, m_end).a * m_bulge);
    if (side == zdFacetSide::Inside && !(sagitta > tol))
        return 1;
    tol = std::max(tol, sagitta * kFinestFacetTolerancePerHeight);
    // The largest step whose facets stray at most tol: inside, r (1 - cos(step / 2)) = tol;
    // outside, r (1 / cos(step / 2) - 1) = tol.  Both by forms that keep their precision for a
    // tolerance tiny beside the radius: 1 - cos(x) = 2 sin^2(x / 2).
    double step = 0.0;
    if (side == zdFacetSide::Outside)
        step = 4.0 * std::asin(std::sqrt(tol / (2.0 * (r + tol))));
    else
        step = tol < r ? 4.0 * std::asin(std::sqrt(tol / (2.0 * r))) : kGePi;
    step = std::min(step, kMaxFacetStep);
    if (!(step > 0.0))
        return int(kMaxArcFacets);
    const double count = std::ceil(sweep / step);
    if (!std::isfinite(count))
        return int(kMaxArcFacets);
    return int(std::clamp(count, 1.0, kMaxArcFacets));
}

std::vector<gePoint2> zdArcSpan::ArcFacetPoints(int n) const {
    std::vector<gePoint2> points;
    gePoint3 centre;
    double r = 0.0;
    const double sweep = CalculateArcAngleInRadians(&r, &centre);
    if (n < 1 || !(r > 0.0) || centre.IsInvalid())
        return points;
    const double a0 = std::atan2(m_start.y - centre.y, m_start.x - centre.x);
    const double sense = m_bulge > 0.0 ? 1.0 : -1.0;
    points.reserve(size_t(n));
    for (int i = 1; i < n; ++i) {
        const double a = a0 + sense * sweep * double(i) / n;
        points.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    }
    return points;
}

std::vector<gePoint2> zdArcSpan::FacetPoints(double tol, zdFacetSide side) const {
    const int n = FacetCount(tol, side);
    if (side == zdFacetSide::Inside)
        return n > 1 ? ArcFacetPoints(n) : std::vector<gePoint2>();
    // Outside: the corners of the tangents at n + 1 even steps, half a step from each end; the
    // first and last facets run along the tangents at the ends.
    std::vector<gePoint2> points;
    gePoint3 centre;
    double r = 0.0;
    const double sweep = CalculateArcAngleInRadians(&r, &centre);
    if (n < 1 || !(r > 0.0) || centre.IsInvalid())
        return points; // a straight chord
    const double step = sweep / n;
    const double a0 = std::atan2(m_start.y - centre.y, m_start.x - centre.x);
    const double sense = m_bulge > 0.0 ? 1.0 : -1.0;
    const double reach = r / std::cos(step / 2.0);
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double a = a0 + sense * step * (double(i) + 0.5);
        points.emplace_back(centre.x + reach * std::cos(a), centre.y + reach * std::sin(a));
    }
    return points;
}

bool zdArcSpan::Reverse() {
    zdSpan::Reverse();
    m_bulge = -m_bulge;
    return true;
}

bool zdArcSpan::Transform(const geMatrix3& m) {
    return zdSpan::Transform(m);
}

double zdArcSpan::ParameterOfPointOnArc(const gePoint2& f, const gePoint2& centre) const {
    // Bisection on which side of f the parameter's point lies, in the direction of travel.  The
    // rational parameter does not run evenly with the angle, so halving toward the nearer end
    // of the range can leave the half that holds f.  An arc sweeps at most a half circle, so the
    // sign of the cross product tells ahead from behind.
    const geVector2 toF = f - centre;
    const double sense = m_bulge > 0.0 ? 1.0 : -1.0;
    double lo = 0.0;
    double hi = 1.0;
    for (int level = 0; level < kParameterSearchLevels; ++level) {
        const double mid = (lo + hi) / 2.0;
        if (mid <= lo || mid >= hi)
            break;
        const double ahead = sense * CrossZ(PointAtParameter(mid, 0.0) - centre, toF);
        if (ahead > 0.0)
            lo = mid;
        else if (ahead < 0.0)
            hi = mid;
        else
            return mid;
    }
    return (lo + hi) / 2.0;
}

double zdArcSpan::ClosestDistSq(const gePoint2& p, double* param, gePoint2* closest, double tol) const {
    const ChordGeometry c = Chord(m_start, m_end);
    const double sagitta = c.a * m_bulge;
    gePoint3 centre;
    const double radius = sagitta * sagitta < kFlatArcSagittaSq ? 0.0 : RadiusAndCentre(&centre);
    if (radius == 0.0 || centre.IsInvalid()) {
        const zdLineSpan chord(m_start, m_end);
        return chord.ClosestDistSq(p, param, closest, tol);
    }
    const gePoint2 cxy = centre.XY();
    const int sideStart = SideOfPointOnLine(p, cxy, StartPoint2D());
    const int sideEnd = SideOfPointOnLine(p, cxy, EndPoint2D());
    const bool inSector =
        m_bulge > 0.0 ? (sideStart == 1 && sideEnd == -1) : (sideStart == -1 && sideEnd == 1);
    if (inSector) {
        const geVector2 d = p - cxy;
        const double dSq = d.LengthSq();
        if (dSq < kAtCentreDistSq) {
            if (param)
                *param = 0.5;
            if (closest)
                *closest = ArcMidPoint().XY();
            return radius * radius;
        }
        const gePoint2 f = cxy + d * (radius / std::sqrt(dSq));
        if (param)
            *param = ParameterOfPointOnArc(f, cxy);
        if (closest)
            *closest = f;
        return (p - f).LengthSq();
    }
    const double dS = (p - StartPoint2D()).LengthSq();
    const double dE = (p - EndPoint2D()).LengthSq();
    if (dE > dS) {
        if (param)
            *param = 0.0;
        if (closest)
            *closest = StartPoint2D();
        return dS;
    }
    if (param)
        *param = 1.0;
    if (closest)
        *closest = EndPoint2D();
    return dE;
}

gePoint2 zdArcSpan::PointAtParameter(double t, double) const {
    if (t <= 0.0)
        return StartPoint2D();
    if (t >= 1.0)
        return EndPoint2D();
    if (t == 0.5)
        return ArcMidPoint().XY();
    return RationalPoint(m_start, m_end, m_bulge, t);
}

gePoint3 zdArcSpan::PointAtParameter3D(double t) const {
    if (t <= 0.0)
        return m_start;
    if (t >= 1.0)
        return m_end;
    return gePoint3(RationalPoint(m_start, m_end, m_bulge, t), m_start.z);
}

double zdArcSpan::LengthShareAt(double t) const {
    if (t <= 0.0 || t >= 1.0)
        return std::clamp(t, 0.0, 1.0);
    gePoint3 c;
    if (!(RadiusAndCentre(&c) > 0.0))
        return t;
    const double sweep = 4.0 * std::atan(std::fabs(m_bulge));
    const geVector2 u = StartPoint2D() - c.XY(), v = PointAtParameter(t, 0.0) - c.XY();
    double turned = std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y) * (m_bulge > 0.0 ? 1.0 : -1.0);
    if (turned < 0.0)
        turned += 2.0 * kGePi;
    return std::clamp(turned / sweep, 0.0, 1.0);
}

double zdArcSpan::ParameterAtLengthShare(double share) const {
    if (share <= 0.0 || share >= 1.0)
        return std::clamp(share, 0.0, 1.0);
    gePoint3 c;
    const double r = RadiusAndCentre(&c);
    if (!(r > 0.0))
        return share;
    const double angle = share * 4.0 * std::atan(std::fabs(m_bulge)) * (m_bulge > 0.0 ? 1.0 : -1.0);
    const geVector2 u = StartPoint2D() - c.XY();
    const gePoint2 f(c.x + u.x * std::cos(angle) - u.y * std::sin(angle),
                     c.y + u.x * std::sin(angle) + u.y * std::cos(angle));
    return ParameterOfPointOnArc(f, c.XY());
}

int zdArcSpan::NumberOfControlPoints() const {
    return 1;
}

gePoint2 zdArcSpan::GetControlPointPosition(int index) const {
    if (index != 0)
        return {};
    return ArcMidPoint().XY();
}

bool zdArcSpan::MoveControlPoint(int index, const gePoint2& p) {
    if (index != 0)
        return false;
    const bool anticlockwise = SideOfPointOnLine(p, StartPoint2D(), EndPoint2D()) == -1;
    const gePoint2 m = MidPoint(StartPoint2D(), EndPoint2D());
    const double halfChord = ChordLength() / 2.0;
    if ((p - m).LengthSq() > halfChord * halfChord) {
        m_bulge = anticlockwise ? 1.0 : -1.0;
        return true;
    }
    gePoint2 centre;
    const double r = utCircleFrom3Points(StartPoint2D(), EndPoint2D(), p, &centre);
    if (!(r > 0.0)) {
        m_bulge = 0.0;
        return true;
    }
    double b = zdClampBulge(ArcBulgeFromRadiusAndCentre(m_start, m_end, r, gePoint3(centre, m_start.z)));
    if ((b > 0.0) != anticlockwise)
        b = -b;
    m_bulge = b;
    return true;
}

geVector2 zdArcSpan::StartVector(bool normalise) const {
    if (m_bulge == 0.0) {
        const zdLineSpan chord(m_start, m_end);
        return chord.StartVector(normalise);
    }
    gePoint3 centre;
    RadiusAndCentre(&centre);
    return Tangent(m_start, centre, m_bulge, normalise);
}

geVector2 zdArcSpan::EndVector(bool normalise) const {
    if (m_bulge == 0.0) {
        const zdLineSpan chord(m_start, m_end);
        return chord.EndVector(normalise);
    }
    gePoint3 centre;
    RadiusAndCentre(&centre);
    return Tangent(m_end, centre, m_bulge, normalise);
}

int zdArcSpan::GetNumSnapPoints() const {
    return 2;
}

void zdArcSpan::GetSnapPoint(int index, double, zdSnapPoint& out) const {
    if (index == 0) {
        out.kind = zdSnapMidPoint;
        out.position = ArcMidPoint().XY();
    } else if (index == 1) {
        gePoint3 centre;
        RadiusAndCentre(&centre);
        out.kind = zdSnapArcCentre;
        out.position = centre.XY();
    }
}

void zdArcSpan::SetBulge(double bulge) {
    m_bulge = zdClampBulge(bulge);
}

void zdArcSpan::SetWideBulge(double bulge) {
    m_bulge = std::isfinite(bulge) ? bulge : 0.0;
}

double zdArcSpan::RadiusAndCentre(gePoint3* centre) const {
    return RadiusAndCentreFromBulge(m_start, m_end, m_bulge, centre);
}

gePoint3 zdArcSpan::ArcMidPoint() const {
    const ChordGeometry c = Chord(m_start, m_end);
    return {c.m.x + m_bulge * c.h.y, c.m.y - m_bulge * c.h.x, m_start.z};
}

double zdArcSpan::CalculateArcAngleInRadians(double* radius, gePoint3* centre) const {
    gePoint3 c;
    const double r = RadiusAndCentre(&c);
    if (radius)
        *radius = r;
    if (centre)
        *centre = c;
    if (r == 0.0)
        return kGePi;
    if (m_bulge > 0.0)
        return utAngleBetween(m_start.x, m_start.y, c.x, c.y, m_end.x, m_end.y);
    return utAngleBetween(m_end.x, m_end.y, c.x, c.y, m_start.x, m_start.y);
}

void zdArcSpan::SetBulgeFromCentre(const gePoint3& centre, bool anticlockwise) {
    const gePoint2 m = MidPoint(StartPoint2D(), EndPoint2D());
    const geVector2 toMid = m - centre.XY();
    if (toMid.LengthSq() < kCentreOnChordTolerance * kCentreOnChordTolerance) {
        m_bulge = anticlockwise ? 1.0 : -1.0;
        return;
    }
    const double r = (m_start - centre).Length();
    const gePoint2 q = centre.XY() + toMid * (r / toMid.Length());
    m_bulge = ArcBulgeFromMidPoint(m_start, m_end, gePoint3(q, m_start.z));
}

bool zdArcSpan::IsInArcSector(const gePoint3& p, const gePoint3& centre) const {
    if (!IsArcType())
        return false;
    const double cx = centre.x;
    const double cy = centre.y;
    if (m_bulge > 0.0)
        return utAngleBetween(m_start.x, m_start.y, cx, cy, p.x, p.y) <=
               utAngleBetween(m_start.x, m_start.y, cx, cy, m_end.x, m_end.y);
    return utAngleBetween(p.x, p.y, cx, cy, m_start.x, m_start.y) <=
           utAngleBetween(m_end.x, m_end.y, cx, cy, m_start.x, m_start.y);
}

double RadiusAndCentreFromBulge(const gePoint3& start, const gePoint3& end, double bulge, gePoint3* centre) {
    const ChordGeometry c = Chord(start, end);
    const double sagitta = c.a * bulge;
    if (sagitta == 0.0) {
        if (centre)
            *centre = gePoint3(c.m, start.z);
        return 0.0;
    }
    const double R = (sagitta * sagitta + c.a * c.a) / (2.0 * sagitta);
    if (centre) {
        const double f = R / c.a - bulge;
        *centre = gePoint3(c.m.x - f * c.h.y, c.m.y + f * c.h.x, start.z);
    }
    return std::fabs(R);
}

gePoint3 ArcMidPointFromBulge(const gePoint3& start, const gePoint3& end, double bulge) {
    if (start.IsCoincident(end, kCoincidentEndsTolerance))
        return {};
    const ChordGeometry c = Chord(start, end);
    return {c.m.x + bulge * c.h.y, c.m.y - bulge * c.h.x, start.z};
}

double BulgeFromMidPoint(const gePoint3& start, const gePoint3& end, const gePoint3& q) {
    const geVector2 chord = end.XY() - start.XY();
    const double lenSq = chord.LengthSq();
    if (lenSq == 0.0)
        return 0.0;
    return -2.0 * CrossZ(chord, q.XY() - start.XY()) / lenSq;
}

double ArcBulgeFromMidPoint(const gePoint3& start, const gePoint3& end, const gePoint3& q) {
    return zdClampBulge(BulgeFromMidPoint(start, end, q));
}

double ArcBulgeFromRadiusAndCentre(const gePoint3& start, const gePoint3& end, double radius,
                                   const gePoint3& centre) {
    if (std::fabs(radius) < kZeroRadius)
        return 0.0;
    const gePoint2 m = MidPoint(start.XY(), end.XY());
    const geVector2 toMid = m - centre.XY();
    if (toMid.LengthSq() < kRadiusCentreOnChordTolerance * kRadiusCentreOnChordTolerance)
        return radius >= 0.0 ? 1.0 : -1.0;
    const gePoint2 q = centre.XY() + toMid * (radius / toMid.Length());
    return zdClampBulge(BulgeFromMidPoint(start, end, gePoint3(q, start.z)));
}
