/*
 * Implements a flat cubic curve piece of a contour on top of the base span, which holds the two
 * ends. ValidateControlPoints keeps the two controls usable and runs after construction, after a
 * control is moved and after loading, while Reverse and Transform change the controls without it.
 * Splitting, nearest point and point at parameter gather the four points with GetControlPolygon
 * and pass them to the utBezier helpers. Polygonize instead halves the curve recursively and hands
 * the end of each flat piece to a callback, whose false stops the walk and comes back as the
 * result.
 */
#include "geometry/zdBezierSpan.h"

#include "geometry/geBezier2.h"
#include "geometry/gePointFunctions.h"
#include "geometry/utBezier.h"
#include "platform/Archive.h"

#include <cmath>
#include <initializer_list>

GX_IMPLEMENT_SERIAL(zdBezierSpan, zdSpan, 1)

namespace {
constexpr int32_t kBezierVersion = 1;
// Ends this close (3D) make a closed curve whose controls may sit on its ends.
constexpr double kEndsTogetherTolerance = 1e-10;
// A control this close to its end is moved off it.
constexpr double kControlOnEndTolerance = 1e-10;
// Where missing and collapsed controls go, as fractions of the chord from their end.
constexpr double kDefaultControlFraction = 0.3;
constexpr double kNudgeControlFraction = 0.01;
// Ten halvings at most: 1024 facets.
constexpr int kMaxSubdivisionDepth = 10;

// What stays the same through one recursion, so that a level passes down just its piece and depth.
// The tolerance is kept squared, and end is the curve's own end, by which the last facet is
// recognised.
struct FacetWalk {
    zdPolygonizeCallback callback;
    void* user;
    const zdSpan* span;
    double tolSq;
    double z;
    gePoint2 end;
};

// Goes left before right, so the points come out in order along the curve. A piece reports its end
// alone, since its start was reported by the piece before it or by Polygonize.
bool Subdivide(const FacetWalk& walk, const geBezier2& piece, int depth) {
    ++depth;
    // The first call raises depth to 1, so a piece made by ten halvings has depth 11 and is
    // reported however curved it still is: 2^10 = 1024 facets.
    if (depth > kMaxSubdivisionDepth || piece.Flatness(walk.tolSq) < walk.tolSq) {
        const gePoint2& p3 = piece.p[3];
        const zdPointPosition position = p3 == walk.end ? zdPointPosition::Last : zdPointPosition::Inner;
        return walk.callback(gePoint3(p3, walk.z), position, walk.span, zdSpanType::NormalLine, walk.user);
    }
    geBezier2 left, right;
    piece.Halve(left, right);
    if (!Subdivide(walk, left, depth))
        return false;
    return Subdivide(walk, right, depth);
}
} // namespace

zdBezierSpan::zdBezierSpan() {
    m_kind = int32_t(zdSpanType::Bezier);
}

zdBezierSpan::zdBezierSpan(const gePoint3& start, const gePoint3& end, const gePoint2& control1,
                           const gePoint2& control2)
    : zdSpan(start, end, zdSpanType::Bezier), m_control1(control1), m_control2(control2) {
    ValidateControlPoints();
}

void zdBezierSpan::Serialize(Archive& ar) {
    zdSpan::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kBezierVersion << m_control1.x << m_control1.y << m_control2.x << m_control2.y;
        return;
    }
    if (ar.Read<int32_t>() != kBezierVersion)
        ThrowWrongVersion("zdBezierSpan::Serialize");
    // Refused rather than repaired: a repaired control would be stored back changed.
    for (double* value : {&m_control1.x, &m_control1.y, &m_control2.x, &m_control2.y})
        *value = ar.ReadFinite("zdBezierSpan control point");
    // Checked after the base part has been read, because the stored kind comes from there.
    CheckLoadedKind(IsBezierType(), "zdBezierSpan");
    // Non-finite values are refused above, but a finite control may still lie on its own end and
    // is moved off it here.
    ValidateControlPoints();
}

std::unique_ptr<zdSpan> zdBezierSpan::Clone() const {
    return std::make_unique<zdBezierSpan>(m_start, m_end, m_control1, m_control2);
}

// True means both halves were made. At t <= 0 the whole curve goes to second, at t >= 1 to first,
// and the other pointer stays null with a false result.
bool zdBezierSpan::SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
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
    gePoint2 v[4], l[4], r[4];
    GetControlPolygon(v);
    utBezierSplit(v, t, l, r);
    const double z = m_start.z;
    first = std::make_unique<zdBezierSpan>(gePoint3(l[0], z), gePoint3(l[3], z), l[1], l[2]);
    second = std::make_unique<zdBezierSpan>(gePoint3(r[0], z), gePoint3(r[3], z), r[1], r[2]);
    return true;
}

bool zdBezierSpan::Polygonize(zdPolygonizeCallback callback, void* user, bool, double tol) const {
    // Written as a negation so that a NaN tolerance is refused along with zero and negative ones.
    if (!(tol > 0.0))
        return false;
    const geBezier2 curve(StartPoint2D(), m_control1, m_control2, EndPoint2D());
    if (!callback(m_start, zdPointPosition::First, this, zdSpanType::NormalLine, user))
        return false;
    const gePoint2 s = StartPoint2D();
    // A curve whose four points all lie within tol of the start is given as its two ends, without
    // subdivision.
    if (m_control1.IsCoincident(s, tol) && m_control2.IsCoincident(s, tol) &&
        EndPoint2D().IsCoincident(s, tol))
        return callback(m_end, zdPointPosition::Last, this, zdSpanType::NormalLine, user);
    const FacetWalk walk{callback, user, this, tol * tol, m_end.z, EndPoint2D()};
    return Subdivide(walk, curve, 0);
}

bool zdBezierSpan::Reverse() {
    zdSpan::Reverse();
    // Each control must stay beside its own end: P0 P1 P2 P3 becomes P3 P2 P1 P0.
    std::swap(m_control1, m_control2);
    return true;
}

bool zdBezierSpan::Transform(const geMatrix3& m) {
    zdSpan::Transform(m);
    m_control1 = m * m_control1;
    m_control2 = m * m_control2;
    return true;
}

double zdBezierSpan::ClosestDistSq(const gePoint2& p, double* param, gePoint2* closest, double) const {
    gePoint2 v[4];
    GetControlPolygon(v);
    gePoint2 q;
    utBezierNearestPoint(q, p, v, param);
    if (closest)
        *closest = q;
    return (q - p).LengthSq();
}

gePoint2 zdBezierSpan::PointAtParameter(double t, double) const {
    gePoint2 v[4];
    GetControlPolygon(v);
    gePoint2 q;
    utBezierPointAt(q, t, v);
    return q;
}

int zdBezierSpan::NumberOfControlPoints() const {
    return 2;
}

gePoint2 zdBezierSpan::GetControlPointPosition(int index) const {
    return index == 0 ? m_control1 : m_control2;
}

// The stored control can differ from p: with ends (0,0) and (100,0), moving control1 to (0,0)
// leaves it at (1,0).
bool zdBezierSpan::MoveControlPoint(int index, const gePoint2& p) {
    if (index == 0)
        m_control1 = p;
    else if (index == 1)
        m_control2 = p;
    else
        return false;
    ValidateControlPoints();
    return true;
}

geVector2 zdBezierSpan::StartVector(bool normalise) const {
    geVector2 v = m_control1 - StartPoint2D();
    // Coinciding ends allow a control on its end, which gives no direction. The x axis stands in,
    // with length 1 even if normalise is false.
    if (v.LengthSq() < kGeZeroDirectionSq)
        return {1.0, 0.0};
    if (normalise)
        v.Normalize();
    return v;
}

geVector2 zdBezierSpan::EndVector(bool normalise) const {
    geVector2 v = EndPoint2D() - m_control2;
    if (v.LengthSq() < kGeZeroDirectionSq)
        return {1.0, 0.0};
    if (normalise)
        v.Normalize();
    return v;
}

void zdBezierSpan::GetControlPolygon(gePoint2 v[4]) const {
    v[0] = StartPoint2D();
    v[1] = m_control1;
    v[2] = m_control2;
    v[3] = EndPoint2D();
}

void zdBezierSpan::ValidateControlPoints() {
    const gePoint2 s = StartPoint2D();
    const gePoint2 e = EndPoint2D();
    const geVector2 d = e - s;
    const bool together = m_start.IsCoincident(m_end, kEndsTogetherTolerance);
    if (!IsFinite(m_control1))
        m_control1 = together ? s : s + d * kDefaultControlFraction;
    if (!IsFinite(m_control2))
        m_control2 = together ? e : e - d * kDefaultControlFraction;
    // The nudge below moves along the chord, which has no useful length here, so a control on its
    // end is left there.
    if (together)
        return;
    // On a chord from (0,0) to (10,0), missing controls were put at (3,0) and (7,0) above;
    // collapsed ones go to (0.1,0) and (9.9,0).
    if (m_control1.IsCoincident(s, kControlOnEndTolerance) || m_control1.IsInvalid())
        m_control1 = s + d * kNudgeControlFraction;
    if (m_control2.IsCoincident(e, kControlOnEndTolerance) || m_control2.IsInvalid())
        m_control2 = e - d * kNudgeControlFraction;
}
