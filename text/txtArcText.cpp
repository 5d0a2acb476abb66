/*
 * Lays a line of text along a circular arc or a straight baseline and works out the handles that
 * reshape it. The shape is a radius (0 means straight), a centre, the arc point at the middle of
 * the baseline and a flag for text inside the circle; RebuildCurve turns these into the block's
 * baseline. ApplyHandle takes a drag point into the block's own coordinates, lets the handle's
 * kind change the shape and then refreshes the bounds. If the block had no line or curve at
 * construction, m_failed makes RebuildCurve and ApplyHandle do nothing.
 */
#include "text/txtArcText.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "platform/Archive.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"

#include <algorithm>

#include <cmath>

GX_IMPLEMENT_SERIAL(txtArcText, SerialObject, 1)

namespace {
constexpr int32_t kArcTextVersion = 1;
// The full circle holds the text with this much to spare.
constexpr double kMinRadiusMargin = 1.001;
// A text as long as the circle sweeps this fraction of it, so its ends never meet.
constexpr double kMaxSweepFraction = 0.999;
// Arc polylines deviate from the arc by this fraction of the line height.
constexpr double kArcToleranceFactor = 0.001;
// At most 9 degrees a segment, so even a coarse full circle has about 40.
const double kMaxArcStep = M_PI / 20.0;
// Output budget of an arc baseline: beyond this many segments the text stays straight.
constexpr double kMaxArcSegments = 1e6;
// Bend handles project onto a ray this long (model units) from the arc's base point.
constexpr double kBendRayLength = 9999.9;
// Three points this close to one line give no circle (model units).
constexpr double kCollinearTolerance = 1e-6;
// Points this close to the centre or the handle give no direction (model units).
constexpr double kRotateCentreTolerance = 1e-5;
constexpr double kHandleTolerance = 1e-6;
constexpr double kSnapStartTolerance = 1e-9;
constexpr double kMinSnapTurnDegrees = 1e-6;
constexpr double kSnapAngleDegrees = 15.0;
constexpr double kDegreesPerRadian = 180.0 / M_PI;

// The direction as 0 to 360 degrees: (0, -1) gives -90 from atan2 and so 270.
double DirectionDegrees(const geVector2& v) {
    double a = std::atan2(v.y, v.x) * kDegreesPerRadian;
    if (a < 0.0)
        a += 360.0;
    return a;
}

// A zero vector stays zero instead of being divided by its length.
geVector2 Unit(geVector2 v) {
    const double len = v.Length();
    return len > 0.0 ? v / len : geVector2(0.0, 0.0);
}

// The circle through three points; false when they are collinear.
bool CircleThrough(const gePoint2& a, const gePoint2& b, const gePoint2& c, gePoint2& centre,
                   double& radius) {
    // Four times the signed area of the triangle, and the divisor below, so it must not be close
    // to zero. For (-1, 0), (0, 1), (1, 0) it is -4, and the circle has centre (0, 0) and radius
    // 1.
    const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    // Scaling by the longer side from a makes the test depend on the distance from the line rather
    // than on the area.
    const double scale = std::max({(b - a).Length(), (c - a).Length(), 1.0});
    if (std::abs(d) < kCollinearTolerance * scale)
        return false;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    centre = gePoint2((a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                      (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d);
    radius = (a - centre).Length();
    return true;
}

// The result stays between a and b; with no length between them it is a.
gePoint2 ProjectOntoSegment(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    const geVector2 ab = b - a;
    const double len2 = ab.LengthSq();
    const double t = len2 > 0.0 ? std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return a + t * ab;
}

// Unlike ProjectOntoSegment, the foot may lie beyond either end.
gePoint2 FootOnLine(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    const geVector2 ab = b - a;
    const double len2 = ab.LengthSq();
    return len2 > 0.0 ? a + (Dot(p - a, ab) / len2) * ab : a;
}
// A line shorter than 0.001 gives no usable direction.
const double kMinStraightDirection = std::sqrt(1e-6);
} // namespace

txtArcText::txtArcText(txtBlock* block) : m_block(block) {
    if (!block || block->GetLineCount() == 0 || !block->Curve()) {
        m_failed = true;
        return;
    }
    const txtBaseCurve* c = block->Curve();
    const gePoint2 a = c->GetStartPoint(), b = c->GetEndPoint();
    m_centre = m_arcPoint = gePoint2((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
}

// The cached line height is left out, since it was measured on the source's block and this one may
// differ.
txtArcText::txtArcText(txtBlock* block, const txtArcText& s)
    : m_block(block), m_radius(s.m_radius), m_centre(s.m_centre), m_arcPoint(s.m_arcPoint),
      m_reserved(s.m_reserved), m_inside(s.m_inside) {}

// A negative cached value means not measured yet; the two switch methods set -1 to have the height
// read again.
double txtArcText::LineHeight() {
    if (m_cachedLineHeight >= 0.0)
        return m_cachedLineHeight;
    if (!m_block || m_block->GetLineCount() == 0) {
        m_cachedLineHeight = 0.0;
        return 1.0;
    }
    m_cachedLineHeight = m_block->GetLine(0)->GetHeight();
    return m_cachedLineHeight;
}

// A line without width counts as one line height long, which keeps the radius and sweep
// calculations away from a zero length.
double txtArcText::TextLength() {
    const double w = m_block && m_block->GetLineCount() > 0 ? m_block->GetLine(0)->GetWidth() : 0.0;
    return w > 0.0 ? w : LineHeight();
}

double txtArcText::GetLineOffset() {
    return m_inside ? LineHeight() : 0.0;
}

// The circumference must be 1.001 times the text length: a text 100 long needs a radius of about
// 15.93.
double txtArcText::MinimumRadius() {
    return kMinRadiusMargin * TextLength() / (2.0 * M_PI);
}

// Zero passes as straight; other values are raised to the minimum with their sign kept. With the
// arc point at (0, 0), a radius of 50 puts the centre of outside text at (0, -50).
void txtArcText::SetRadius(double radius) {
    const double rMin = MinimumRadius();
    if (radius != 0.0 && std::abs(radius) < rMin)
        radius = radius < 0.0 ? -rMin : rMin;
    m_radius = radius;
    // The centre lies below the arc point for outside text, above it for inside text.
    const double side = m_inside ? 1.0 : -1.0;
    m_centre = m_arcPoint + geVector2(0.0, side * std::abs(radius));
    RebuildCurve();
}

void txtArcText::RebuildCurve() {
    if (!m_block || m_failed)
        return;
    const double length = TextLength();
    const double h = LineHeight();
    // Centres the text length on the arc point along the line's present direction, or along +X
    // when its ends nearly coincide.
    auto straight = [&] {
        const txtLinePlacement where = m_block->GetPlacement(0);
        const txtLine* line = m_block->GetLine(0);
        const gePoint2 s = line ? line->GetStartPoint(where) : gePoint2(0.0, 0.0);
        const gePoint2 e = line ? line->GetEndPoint(where) : gePoint2(1.0, 0.0);
        geVector2 u = e - s;
        if (u.Length() < kMinStraightDirection)
            u = geVector2(1.0, 0.0);
        u.Normalize();
        m_block->SetCurve(
            std::make_unique<txtBaseCurve>(m_arcPoint - (length / 2.0) * u, m_arcPoint + (length / 2.0) * u));
    };
    if (m_radius == 0.0) {
        straight();
        return;
    }
    // Checked again here because a loaded radius, or one set before the text grew, may be too
    // small for the present length.
    const double rMin = MinimumRadius();
    if (std::abs(m_radius) < rMin)
        m_radius = m_radius < 0.0 ? -rMin : rMin;
    const double r = std::abs(m_radius);
    // The text's share of the full circle: length 100 on radius 100 is 0.159 of it, a sweep of 1
    // radian.
    double ratio = length / (2.0 * M_PI * r);
    if (ratio >= 1.0)
        ratio = kMaxSweepFraction;
    const double sweep = 2.0 * M_PI * ratio;
    // A chord over an angle s leaves the arc by r(1 - cos(s/2)), which solved for this tolerance
    // gives the step. With height 10 and radius 100 the tolerance is 0.01 and the step 0.0283, so
    // a sweep of 1 radian takes 36 segments.
    const double tol = kArcToleranceFactor * h;
    // A line height of 0 (or one beyond the radius) bounds no deviation: the coarsest step.
    const double step =
        tol > 0.0 && tol < r ? std::min(2.0 * std::acos((r - tol) / r), kMaxArcStep) : kMaxArcStep;
    const double steps = std::ceil(sweep / step);
    // Tested before the cast to int, which could not hold a huge count. The negated form also
    // sends a NaN to the straight baseline.
    if (!(steps <= kMaxArcSegments)) {
        straight();
        return;
    }
    const int n = int(steps);
    if (n <= 1) {
        straight();
        return;
    }
    // An even number of segments puts a vertex exactly on the arc point, at k = m. A count of 7
    // becomes 6, and the angle per segment is worked out from 6, so the sweep stays whole.
    const int m = n / 2;
    const geVector2 toArc = m_arcPoint - m_centre;
    const double middle = std::atan2(toArc.y, toArc.x);
    // Outside text runs clockwise and inside text counter-clockwise, so both read from left to
    // right. With a sweep of 60 degrees, outside text at the top goes from 120 to 60 degrees,
    // inside text at the bottom from 240 to 300.
    const double first = m_inside ? middle - sweep / 2.0 : middle + sweep / 2.0;
    const double delta = (m_inside ? sweep : -sweep) / (2.0 * m);
    zdContour contour(tol);
    contour.AppendPoint(m_centre + r * geVector2(std::cos(first), std::sin(first)));
    for (int k = 1; k <= 2 * m; ++k) {
        const double a = first + k * delta;
        contour.LineTo(m_centre + r * geVector2(std::cos(a), std::sin(a)));
    }
    m_block->SetCurve(std::make_unique<txtBaseCurve>(&contour));
}

// The reads must keep the order of the writes. Loading sets only the shape and does not rebuild
// the baseline.
void txtArcText::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kArcTextVersion << m_radius << m_reserved << m_inside << m_centre.x << m_centre.y
           << m_arcPoint.x << m_arcPoint.y;
        return;
    }
    if (ar.Read<int32_t>() != kArcTextVersion)
        ThrowWrongVersion("txtArcText::Serialize");
    m_radius = ar.ReadFinite("txtArcText::radius");
    m_reserved = ar.ReadFinite("txtArcText::reserved");
    ar >> m_inside;
    m_centre.x = ar.ReadFinite("txtArcText::centre");
    m_centre.y = ar.ReadFinite("txtArcText::centre");
    m_arcPoint.x = ar.ReadFinite("txtArcText::arcPoint");
    m_arcPoint.y = ar.ReadFinite("txtArcText::arcPoint");
}

// The middle of the chord between the baseline's ends, which for a bent text is not the arc point.
gePoint2 txtArcText::Middle() const {
    const txtBaseCurve* c = m_block ? m_block->Curve() : nullptr;
    if (!c || !c->HasPolyline())
        return m_arcPoint;
    const gePoint2 a = c->GetStartPoint(), b = c->GetEndPoint();
    return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
}

void txtArcText::FirstLineEnds(gePoint2& start, gePoint2& end) const {
    const txtLine* line = m_block ? m_block->GetLine(0) : nullptr;
    if (!line) {
        start = end = m_arcPoint;
        return;
    }
    // Without the transform the ends are in the block's own coordinates, like the centre and the
    // arc point they are combined with.
    txtLinePlacement where = m_block->GetPlacement(0);
    where.transform = nullptr;
    start = line->GetStartPoint(where);
    end = line->GetEndPoint(where);
}

// On an arc this points away from the centre, for inside text too. On a straight line it is the
// left normal, (0, 1) for text along +X, and is reversed for inside text.
geVector2 txtArcText::UpDirection() {
    if (!m_block || m_block->GetLineCount() == 0)
        return {0.0, 1.0};
    if (m_radius != 0.0)
        return Unit(m_arcPoint - m_centre);
    gePoint2 s, e;
    FirstLineEnds(s, e);
    const geVector2 d = Unit(e - s);
    const geVector2 left(-d.y, d.x);
    return m_inside ? -left : left;
}

// An invalid point means that the handle is not offered in the present state; drawing, hit testing
// and ApplyHandle all rely on this.
gePoint2 txtArcText::LocalHandlePosition(txtArcHandle kind) {
    if (m_failed || !m_block)
        return {};
    const double h = LineHeight();
    const geVector2 up = UpDirection();
    gePoint2 s, e;
    FirstLineEnds(s, e);
    const bool arc = m_radius != 0.0;
    auto radial = [&](const gePoint2& p) { return Unit(p - m_centre); };
    switch (kind) {
    case txtArcHandle::Bend:
        return m_inside ? gePoint2() : m_arcPoint + h * up;
    case txtArcHandle::BendInside:
        if (arc && !m_inside)
            return {};
        return !arc && !m_inside ? m_arcPoint : m_arcPoint + h * up;
    // Rotate handles sit on the outer edge of the letters and radius handles on the inner one.
    // With a baseline radius of 50 and height 10 that is 60 and 50 for outside text, 50 and 40 for
    // inside text.
    case txtArcHandle::RotateStart:
    case txtArcHandle::RotateEnd: {
        if (!arc)
            return {};
        const gePoint2 p = kind == txtArcHandle::RotateStart ? s : e;
        return m_inside ? p : p + h * radial(p);
    }
    case txtArcHandle::RadiusStart:
    case txtArcHandle::RadiusEnd: {
        if (!arc)
            return {};
        const gePoint2 p = kind == txtArcHandle::RadiusStart ? s : e;
        return m_inside ? p - h * radial(p) : p;
    }
    case txtArcHandle::Move:
        if (m_radius < 0.0 || m_block->GetLineCount() == 0)
            return {};
        return m_arcPoint + (h / 2.0) * up;
    default:
        return {};
    }
}

gePoint2 txtArcText::GetHandlePosition(txtArcHandle kind) {
    const gePoint2 p = LocalHandlePosition(kind);
    if (p.IsInvalid() || !m_block || !m_block->IsTransformed())
        return p;
    return m_block->GetTransform() * p;
}

txtArcHandle txtArcText::HitTestHandles(const gePoint2& point, double tolerance, gePoint2* position) {
    if (!m_block || point.IsInvalid())
        return txtArcHandle::None;
    std::vector<txtArcHandle> kinds;
    if (m_block->GetLineCount() == 1)
        kinds = {txtArcHandle::Bend,      txtArcHandle::BendInside,  txtArcHandle::RotateStart,
                 txtArcHandle::RotateEnd, txtArcHandle::RadiusStart, txtArcHandle::RadiusEnd};
    // The first handle within the tolerance wins, not the nearest, so Move comes last and gives
    // way to the others where they overlap. A block of several lines offers only Move.
    kinds.push_back(txtArcHandle::Move);
    for (txtArcHandle kind : kinds) {
        const gePoint2 p = GetHandlePosition(kind);
        if (!p.IsInvalid() && (p - point).Length() < tolerance) {
            if (position)
                *position = p;
            return kind;
        }
    }
    return txtArcHandle::None;
}

void txtArcText::MakeStraight() {
    m_radius = 0.0;
    // Middle still reads the old, bent baseline here, so the straight text is centred on its
    // chord; this has to come before the rebuild.
    m_centre = m_arcPoint = Middle();
    RebuildCurve();
}

// Shifts the shape and the existing baseline together, so no rebuild is needed to keep them in
// step.
void txtArcText::Move(const geVector2& v) {
    m_arcPoint += v;
    m_centre += v;
    m_block->TransformCurve(TranslationMatrix2D(v));
}

void txtArcText::Bend(gePoint2 q) {
    if (q.IsInvalid()) {
        MakeStraight();
        return;
    }
    const double h = LineHeight();
    const double length = TextLength();
    const geVector2 up = UpDirection();
    const gePoint2 base = m_radius != 0.0 ? m_centre : m_arcPoint;
    // The handle stands one line height above the baseline, so after the projection that height is
    // taken off to get the point the baseline must pass through.
    q = ProjectOntoSegment(q, base, base + kBendRayLength * up) - h * up;
    gePoint2 s, e;
    FirstLineEnds(s, e);
    // A point on or below the line between the ends cannot bend the text outwards, so it becomes
    // straight.
    if (CrossZ(e - s, q - s) <= 0.0) {
        MakeStraight();
        return;
    }
    const gePoint2 mid = Middle();
    // This is the diameter of a circle as long as the text, the most it can bulge: 31.8 for a
    // length of 100.
    const double sagittaLimit = length / M_PI;
    if ((q - mid).Length() > sagittaLimit)
        q = mid + sagittaLimit * up;
    gePoint2 centre;
    double radius = 0.0;
    // With ends at (-50, 0) and (50, 0) and q at (0, 25), the radius is 62.5 and the centre (0,
    // -37.5).
    if (!CircleThrough(s, q, e, centre, radius) || radius <= 0.0) {
        MakeStraight();
        return;
    }
    m_arcPoint = q;
    m_centre = centre;
    m_radius = std::max(radius, MinimumRadius());
    RebuildCurve();
    gePoint2 newStart, newEnd;
    FirstLineEnds(newStart, newEnd);
    // The rebuilt arc keeps the text length, so its ends leave the old chord. Shifting the start
    // back onto that line stops the text from creeping away during a drag.
    Move(FootOnLine(newStart, s, e) - newStart);
}

void txtArcText::SwitchToInside() {
    // Set first, because it reverses UpDirection for straight text. For text along +X with height
    // 10 the shift is then (0, 10), and the BendInside handle stays where it was.
    m_inside = true;
    m_cachedLineHeight = -1.0;
    const geVector2 shift = -LineHeight() * UpDirection();
    m_arcPoint += shift;
    m_centre += shift;
    m_block->TransformCurve(TranslationMatrix2D(shift));
}

void txtArcText::SwitchToOutside() {
    // Read before the radius and the flag change, since both decide this direction.
    const geVector2 up = UpDirection();
    m_radius = 0.0;
    m_arcPoint = m_centre = Middle() + LineHeight() * up;
    m_inside = false;
    m_cachedLineHeight = -1.0;
}

void txtArcText::StraightenOutside() {
    if (m_inside) {
        SwitchToOutside();
        RebuildCurve();
    } else {
        MakeStraight();
    }
}

// Returns the handle whose position the caller should report, which is Bend when the drag has
// turned the text back to outside.
txtArcHandle txtArcText::BendInside(const gePoint2& q, gePoint2 handle) {
    if (q.IsInvalid()) {
        StraightenOutside();
        return txtArcHandle::BendInside;
    }
    // The drag is kept as an offset from the old handle position, because switching to inside
    // recomputes the handle below.
    const geVector2 v = q - handle;
    if (m_radius == 0.0) {
        SwitchToInside();
        handle = LocalHandlePosition(txtArcHandle::BendInside);
    }
    const txtBaseCurve* curve = m_block->Curve();
    if (!curve || !curve->HasPolyline()) {
        StraightenOutside();
        return txtArcHandle::Bend;
    }
    const gePoint2 f = curve->GetStartPoint(), g = curve->GetEndPoint();
    const double h = LineHeight();
    const double length = TextLength();
    const geVector2 up = UpDirection();
    const gePoint2 base = m_radius != 0.0 ? m_centre : m_arcPoint;
    gePoint2 p = ProjectOntoSegment(handle + v, base, base + kBendRayLength * up) - h * up;
    // Only a point on the right of the text (below it) bends it inwards.
    if (CrossZ(g - f, p - f) >= 0.0) {
        StraightenOutside();
        return txtArcHandle::Bend;
    }
    const gePoint2 mid = Middle();
    const double sagittaLimit = length / M_PI;
    if ((p - mid).Length() > sagittaLimit)
        p = mid + sagittaLimit * up;
    gePoint2 centre;
    double radius = 0.0;
    if (!CircleThrough(f, p, g, centre, radius) || radius <= 0.0) {
        StraightenOutside();
        return txtArcHandle::Bend;
    }
    m_arcPoint = p;
    m_centre = centre;
    m_radius = std::max(radius, MinimumRadius());
    RebuildCurve();
    // RebuildCurve has given the block a new baseline, so the start is fetched from the block
    // again and not through the earlier pointer.
    const gePoint2 first = m_block->Curve()->GetStartPoint();
    Move(FootOnLine(first, f, g) - first);
    return txtArcHandle::BendInside;
}

gePoint2 txtArcText::ApplyHandle(txtArcHandle kind, const gePoint2& point, bool snap,
                                 const gePoint2& dragStart) {
    if (!m_block || m_failed || LocalHandlePosition(kind).IsInvalid())
        return {};
    const bool transformed = m_block->IsTransformed();
    // The shape is kept in untransformed coordinates, so the point goes through the inverse first.
    gePoint2 q = point;
    if (!q.IsInvalid() && transformed)
        q = m_block->GetInverse() * q;
    const gePoint2 handle = LocalHandlePosition(kind);
    switch (kind) {
    case txtArcHandle::Bend:
        Bend(q);
        break;
    case txtArcHandle::BendInside: {
        const txtArcHandle follows = BendInside(q, handle);
        m_block->RecalcBounds();
        return GetHandlePosition(follows);
    }
    case txtArcHandle::RotateStart:
    case txtArcHandle::RotateEnd: {
        if (q.IsInvalid() || (q - m_centre).Length() < kRotateCentreTolerance)
            break;
        double degrees = 0.0;
        if (snap) {
            // The difference of two directions can pass half a turn: 350 degrees is brought back
            // to -10.
            double diff = DirectionDegrees(q - m_centre) - DirectionDegrees(handle - m_centre);
            while (diff > 180.0)
                diff -= 360.0;
            while (diff < -180.0)
                diff += 360.0;
            if (std::abs(diff) < kMinSnapTurnDegrees)
                break;
            const double arcDirection = DirectionDegrees(m_arcPoint - m_centre);
            // The arc's own direction is snapped, not the amount of the turn: from 90 degrees, a
            // drag of 20 gives 110, which rounds to 105, a turn of 15.
            const double target = std::round((arcDirection + diff) / kSnapAngleDegrees) * kSnapAngleDegrees;
            degrees = target - arcDirection;
        } else {
            double a = AngleCCWBetween(-(handle - m_centre), q - m_centre);
            if (a > M_PI)
                a -= 2.0 * M_PI;
            degrees = a * kDegreesPerRadian;
        }
        // Turning about the centre leaves the centre and the radius valid, so the baseline is
        // turned as it is.
        const geMatrix3 turn = RotationMatrix2D(m_centre, degrees);
        m_arcPoint = turn * m_arcPoint;
        m_block->TransformCurve(turn);
        break;
    }
    case txtArcHandle::RadiusStart:
    case txtArcHandle::RadiusEnd: {
        if (q.IsInvalid() || (q - m_centre).Length() < kHandleTolerance)
            break;
        m_radius = std::max((q - m_centre).Length(), MinimumRadius());
        // The centre stays and the arc point slides along its own direction. The rebuild then
        // adapts the sweep: for length 100, going from radius 50 to 100 halves it from 2 radians
        // to 1.
        m_arcPoint = m_centre + m_radius * Unit(m_arcPoint - m_centre);
        RebuildCurve();
        break;
    }
    case txtArcHandle::Move: {
        if (q.IsInvalid() || (q - handle).Length() < kHandleTolerance)
            break;
        gePoint2 target = q;
        gePoint2 start = dragStart;
        if (!start.IsInvalid() && transformed)
            start = m_block->GetInverse() * start;
        // Snapping keeps the larger of the two offsets in the block's coordinates: from (0, 0), a
        // drag to (8, 3) ends at (8, 0).
        if (snap && !start.IsInvalid() && (q - start).Length() >= kSnapStartTolerance)
            target = std::abs(q.y - start.y) < std::abs(q.x - start.x) ? gePoint2(q.x, start.y)
                                                                       : gePoint2(start.x, q.y);
        Move(target - handle);
        break;
    }
    default:
        return {};
    }
    // The kerning tool reads the bounding box right after this call to repaint, so the bounds must
    // be up to date.
    m_block->RecalcBounds();
    return GetHandlePosition(kind);
}
