/*
 * Builds two tangent arcs, or a simpler shape, between two band nodes and tests them against band
 * pieces and segments. The fit is done in a frame scaled to a chord of length 1 and then mapped
 * back to world coordinates. The resulting shape decides which centres, radii and joint the other
 * methods read. Offset copies are concentric arcs with their own validity flags, and must be set
 * before segments are tested against them. Corner transitions come from the same class, as an arc
 * that touches both the segment and the neighbouring arc.
 */
#include "offset/apx/ApxBiarc.h"

#include "offset/apx/ApxSeg.h"

#include <numbers>

namespace apx {

namespace {

// Below 0.2 degrees from either end direction the joint angle falls back to half the turn.
constexpr double kJointFallback = 0.003490658503988659;
// Squared lengths below this count as no length.
constexpr double kSquaredTol = 1e-20;

// The tangent of an arc about centre at p, in its direction of travel.
Vec2 arcTangent(Vec2 centre, Vec2 p, bool anticlockwise) {
    // The point must differ from the centre, because the radius is a divisor; buildTransition
    // rejects tiny radii before it calls this.
    const Vec2 radial = p - centre;
    const double r = length(radial);
    const Vec2 t = (1.0 / r) * perp(radial);
    return anticlockwise ? t : -1.0 * t;
}

// The copy of the point p of an arc about centre with radius r, moved to radius s.
Vec2 scaled(Vec2 centre, Vec2 p, double s, double r) {
    return centre + (s / r) * (p - centre);
}

// The radius of an arc's offset copy at signed distance d (left positive).
double offsetRadius(double r, bool anticlockwise, double d) {
    // An anticlockwise arc has its centre on the left, so a left offset shrinks it: radius 5 with
    // d = 2 gives 3, while a clockwise arc gives 7. The result can be zero or negative, which
    // setOffsets has to reject.
    return anticlockwise ? r - d : r + d;
}

} // namespace

ApxBiarc::ApxBiarc(const ApxNode& start, const ApxNode& end, double x) : ApxElem(start, end, kKindBiarc) {
    build(x);
}

// The radius is measured at the start only, so the end must lie at the same distance from the
// centre.
ApxBiarc::ApxBiarc(Vec2 centre, const ApxNode& start, const ApxNode& end, bool anticlockwise)
    : ApxElem(start, end, kKindBiarc), m_c1(centre), m_ccw1(anticlockwise), m_shape(kSingleArc),
      m_r1(length(start.pos - centre)) {}

void ApxBiarc::build(double x) {
    const Vec2 p0 = startPos();
    const Vec2 t0 = startDir();
    const Vec2 t1 = endDir();
    const Vec2 chord = endPos() - p0;
    const double l = length(chord);
    if (l < kLengthTol) {
        m_shape = kNone;
        return;
    }
    // Local frame: start at the origin, start direction along x, chord length 1.
    const double w = dot(chord, t0) / l;
    // Positive h means the end lies to the left of the start direction. Since the chord has length
    // 1 here, w and h are the cosine and sine of its angle.
    const double h = cross(t0, chord) / l;
    const double c = dot(t0, t1);
    const double s = cross(t0, t1);

    Vec2 c1{}, c2{}, joint{};
    double r1 = 0.0;
    double r2 = 0.0;
    if (std::abs(s) < kLengthTol && c > kLengthTol) {
        if (std::abs(h) < kLengthTol) {
            // With h near zero, w is close to 1 or -1, so this only separates an end straight
            // ahead from one straight behind.
            m_shape = w > 0.1 ? kStraight : kNone;
            return;
        }
        m_shape = kParallel;
        // This radius puts the joint, halfway along the chord, on both circles. For w = 0.8 and h
        // = 0.6, r is about 0.417 and the joint (0.4, 0.3) is that far from (0, r). The second
        // radius has the opposite sign, giving an S shape.
        const double r = 1.0 / (4.0 * h);
        c1 = {0.0, r};
        c2 = {w, h - r};
        joint = {w / 2.0, h / 2.0};
        r1 = r;
        r2 = -r;
    } else if (std::abs(h) > kOrientTol && std::abs(1.0 - c) > kOrientTol &&
               std::abs(w / h - s / (1.0 - c)) < kLengthTol) {
        // One circle fits both directions when the chord angle is half the turn, which is what the
        // ratio test compares.
        m_shape = kSingleArc;
        // For a half turn both w and s vanish, so the radius is half the chord, with its sign
        // taken from the side. A quarter turn has w = h = 0.707 and s = 1, so r1 is 0.707.
        r1 = std::abs(s) < kOrientTol ? std::copysign(0.5, h) : w / s;
        c1 = {0.0, r1};
    } else {
        // Mirror a clockwise turn so that the angles below are never negative.
        const bool mirrored = s < 0.0;
        const double hm = mirrored ? -h : h;
        const double sm = mirrored ? -s : s;
        double alpha;
        // The angles are snapped near the axes. For an end straight behind, a tiny negative hm
        // would make atan2 return about minus pi instead of pi and select another region.
        if (std::abs(w) < kOrientTol)
            alpha = std::copysign(std::numbers::pi / 2.0, hm);
        else if (std::abs(hm) >= kOrientTol)
            alpha = std::atan2(hm, w);
        else
            alpha = w > 0.0 ? 0.0 : std::numbers::pi;
        double theta;
        if (std::abs(c) < kOrientTol)
            theta = std::numbers::pi / 2.0;
        else if (sm >= kOrientTol)
            theta = std::atan2(sm, c);
        else
            theta = c > 0.0 ? 0.0 : std::numbers::pi;

        // The angle through which the first arc turns, which is also the path's direction at the
        // joint.
        double gamma;
        if (0.75 * theta - std::numbers::pi < alpha && alpha < 0.125 * theta) {
            m_shape = kLowArc;
            // For a turn of 90 degrees with the chord straight ahead and x = 0, gamma is -45
            // degrees. The radii become about -0.707 and 0.293, so the path swings right first and
            // then left.
            gamma = 2.0 * alpha - theta / 2.0 + 0.3 * x * theta;
        } else if (0.125 * theta <= alpha && alpha <= 0.875 * theta) {
            m_shape = kMidArc;
            // At x = 0 the joint direction is parallel to the chord and both arcs turn the same
            // way. With a chord angle of 20 degrees and a turn of 80, x = -0.5 gives 11 degrees
            // and x = 0.5 gives 23.
            gamma = x < 0.0 ? alpha + 0.3 * x * (theta - alpha) : alpha * (1.0 + 0.3 * x);
        } else if (0.875 * theta < alpha && alpha < 0.25 * theta + std::numbers::pi) {
            m_shape = kHighArc;
            gamma = 2.0 * alpha - theta / 2.0 + 0.3 * x * theta;
        } else {
            m_shape = kOtherArc;
            // A gamma of 0 or theta would leave one arc without turn and a zero divisor below, so
            // half the turn is used near those values.
            gamma = (std::abs(alpha) < kJointFallback || std::abs(alpha - theta) < kJointFallback)
                        ? theta / 2.0
                        : alpha;
        }
        r1 = std::sin((gamma + theta) / 2.0 - alpha) / (2.0 * std::sin(gamma / 2.0) * std::sin(theta / 2.0));
        r2 = std::sin(alpha - gamma / 2.0) / (2.0 * std::sin(theta / 2.0) * std::sin((theta - gamma) / 2.0));
        // Only the radii and gamma need mirroring back; w, h, s and c kept their original signs.
        if (mirrored) {
            r1 = -r1;
            r2 = -r2;
            gamma = -gamma;
        }
        c1 = {0.0, r1};
        // The second centre lies r2 along the left normal of the end direction, measured from the
        // end point.
        c2 = {w - r2 * s, h + r2 * c};
        joint = {r1 * std::sin(gamma), r1 * (1.0 - std::cos(gamma))};
    }
    // A joint angle that leaves an arc without turn has no finite radius: no biarc of this kind.
    if (!std::isfinite(r1) || !std::isfinite(r2) || !std::isfinite(joint.x) || !std::isfinite(joint.y)) {
        // The shape was already chosen above, so it must be withdrawn for isValid to report the
        // failure.
        m_shape = kNone;
        return;
    }

    const Vec2 m = perp(t0);
    auto toWorld = [&](Vec2 local) { return p0 + (l * local.x) * t0 + (l * local.y) * m; };
    m_c1 = toWorld(c1);
    // From here on the sign of a radius survives only as the direction flag, and the stored radius
    // is a length.
    m_ccw1 = r1 > 0.0;
    m_r1 = std::abs(r1) * l;
    // A single arc leaves the second centre and the joint at their defaults; check the shape
    // before reading them.
    if (m_shape != kSingleArc) {
        m_c2 = toWorld(c2);
        m_joint = toWorld(joint);
        m_ccw2 = r2 > 0.0;
        m_r2 = std::abs(r2) * l;
    }
}

bool ApxBiarc::isValid(bool) const {
    return m_shape != kNone;
}

bool ApxBiarc::hitsArc(const BandPiece& piece, Vec2 centre, Vec2 from, Vec2 to, bool ccw) const {
    switch (piece.kind) {
    case BandPiece::Line:
        return segmentCrossesArc(piece.start, piece.end, ApxArc{centre, from, to, ccw});
    case BandPiece::Arc:
        return arcsIntersect(piece.asArc(), ApxArc{centre, from, to, ccw});
    default:
        return false;
    }
}

bool ApxBiarc::hitsPiece(const BandPiece& piece) const {
    switch (m_shape) {
    case kNone:
        return false;
    case kStraight:
        if (piece.kind == BandPiece::Line)
            return segmentsIntersect(startPos(), endPos(), piece.start, piece.end);
        if (piece.kind == BandPiece::Arc)
            return segmentCrossesArc(startPos(), endPos(), piece.asArc());
        return false;
    case kSingleArc:
        return hitsArc(piece, m_c1, startPos(), endPos(), m_ccw1);
    default:
        return hitsArc(piece, m_c1, startPos(), m_joint, m_ccw1) ||
               hitsArc(piece, m_c2, m_joint, endPos(), m_ccw2);
    }
}

void ApxBiarc::setOffsets(double a, double b) {
    m_copyValid = {true, true, true, true};
    switch (m_shape) {
    case kNone:
        return;
    case kStraight: {
        const Vec2 d = endPos() - startPos();
        const Vec2 n = (1.0 / length(d)) * perp(d);
        m_aStart = startPos() + a * n;
        m_aEnd = endPos() + a * n;
        m_bStart = startPos() + b * n;
        m_bEnd = endPos() + b * n;
        return;
    }
    case kSingleArc: {
        const double sa = offsetRadius(m_r1, m_ccw1, a);
        const double sb = offsetRadius(m_r1, m_ccw1, b);
        // An offset that reaches or passes the centre leaves no arc. An anticlockwise arc of
        // radius 3 offset by 4 gives -1, so the flag is cleared and keepsSegment skips that copy.
        m_copyValid[0] = sa >= kOrientTol && m_r1 > 0.0;
        m_copyValid[1] = sb >= kOrientTol && m_r1 > 0.0;
        if (m_copyValid[0]) {
            m_aStart = scaled(m_c1, startPos(), sa, m_r1);
            m_aEnd = scaled(m_c1, endPos(), sa, m_r1);
        }
        if (m_copyValid[1]) {
            m_bStart = scaled(m_c1, startPos(), sb, m_r1);
            m_bEnd = scaled(m_c1, endPos(), sb, m_r1);
        }
        return;
    }
    default:
        break;
    }
    // Builds the copies of both arcs at one distance. The slots must match the order documented
    // for copyValid: a fills 0 and 2, b fills 1 and 3.
    auto side = [&](double d, Vec2& start, Vec2& joint, Vec2& end, int firstSlot, int secondSlot) {
        const double s1 = offsetRadius(m_r1, m_ccw1, d);
        m_copyValid[firstSlot] = s1 >= kOrientTol;
        if (m_copyValid[firstSlot]) {
            start = scaled(m_c1, startPos(), s1, m_r1);
            joint = scaled(m_c1, m_joint, s1, m_r1);
        }
        const double s2 = offsetRadius(m_r2, m_ccw2, d);
        m_copyValid[secondSlot] = s2 >= kOrientTol;
        if (m_copyValid[secondSlot]) {
            end = scaled(m_c2, endPos(), s2, m_r2);
            // The arcs share a tangent at the joint, so both copies put it at the same place.
            // Writing it from either arc keeps it available when the other copy has vanished.
            joint = scaled(m_c2, m_joint, s2, m_r2);
        }
    };
    side(a, m_aStart, m_aJoint, m_aEnd, 0, 2);
    side(b, m_bStart, m_bJoint, m_bEnd, 1, 3);
}

// Depends on the points and flags left by the last setOffsets call. Without a shape there are no
// copies to cross, so validity has to be checked separately.
bool ApxBiarc::keepsSegment(const Vec2& p, const Vec2& q) {
    switch (m_shape) {
    case kNone:
        return true;
    case kStraight:
        return !segmentsIntersect(p, q, m_aStart, m_aEnd) && !segmentsIntersect(p, q, m_bStart, m_bEnd);
    case kSingleArc:
        if (m_copyValid[0] && segmentCrossesArc(p, q, ApxArc{m_c1, m_aStart, m_aEnd, m_ccw1}))
            return false;
        return !(m_copyValid[1] && segmentCrossesArc(p, q, ApxArc{m_c1, m_bStart, m_bEnd, m_ccw1}));
    default:
        if (m_copyValid[0] && segmentCrossesArc(p, q, ApxArc{m_c1, m_aStart, m_aJoint, m_ccw1}))
            return false;
        if (m_copyValid[2] && segmentCrossesArc(p, q, ApxArc{m_c2, m_aJoint, m_aEnd, m_ccw2}))
            return false;
        if (m_copyValid[1] && segmentCrossesArc(p, q, ApxArc{m_c1, m_bStart, m_bJoint, m_ccw1}))
            return false;
        return !(m_copyValid[3] && segmentCrossesArc(p, q, ApxArc{m_c2, m_bJoint, m_bEnd, m_ccw2}));
    }
}

std::unique_ptr<ApxElem> ApxBiarc::buildTransition(const ApxElem& s, const ApxElem& n, double fraction,
                                                   bool segmentFirst) {
    const auto* biarc = dynamic_cast<const ApxBiarc*>(&n);
    if (n.kind() == kKindSeg || (biarc && biarc->shape() == kStraight)) {
        ApxNode from, to;
        if (!segmentFirst || !straightCornerNodes(s, n, fraction, from, to))
            return nullptr;
        return std::make_unique<ApxBiarc>(from, to, 0.0);
    }
    if (!biarc || biarc->shape() == kNone)
        return nullptr;

    // The fillet is built as if the segment came first; a segment that comes second is walked
    // backwards, together with the arc, and the fillet is turned round at the end.
    Vec2 a, b, centre, d, e;
    bool arcCcw;
    // Here d is the arc's end at the corner and e its far end. With two arcs e is the joint, so
    // the fillet can touch only the arc next to the segment.
    if (biarc->shape() == kSingleArc) {
        centre = biarc->firstCentre();
        arcCcw = biarc->firstAnticlockwise();
        d = segmentFirst ? n.startPos() : n.endPos();
        e = segmentFirst ? n.endPos() : n.startPos();
    } else if (segmentFirst) {
        centre = biarc->firstCentre();
        arcCcw = biarc->firstAnticlockwise();
        d = n.startPos();
        e = biarc->joint();
    } else {
        centre = biarc->secondCentre();
        arcCcw = biarc->secondAnticlockwise();
        d = n.endPos();
        e = biarc->joint();
    }
    if (segmentFirst) {
        a = s.startPos();
        b = s.endPos();
    } else {
        a = s.endPos();
        b = s.startPos();
        // Walking an arc backwards reverses its turning sense.
        arcCcw = !arcCcw;
    }
    const double segLength = length(b - a);
    const double r = length(d - centre);
    // A segment of length 10, an arc of radius 4 and a fraction of 0.25 give a fillet radius of 1.
    // The check below also keeps the division by the segment length from meeting zero.
    const double radius = fraction * std::min(segLength, r);
    if (r < kOrientTol || radius < kOrientTol)
        return nullptr;

    const Vec2 u = (1.0 / segLength) * (b - a);
    const Vec2 t = arcTangent(centre, d, arcCcw);
    const double turn = cross(u, t);
    double rho;
    double delta;
    // Nearly parallel directions are either smooth already or a cusp. At a cusp the fillet goes on
    // the arc centre's side of the segment, outside the arc's circle.
    if (std::abs(turn) < kFourDegrees) {
        if (dot(u, t) > 0.0)
            return nullptr; // already smooth
        rho = arcCcw ? -radius : radius;
        delta = radius;
    } else if (turn > 0.0) {
        // Positive rho puts the fillet centre left of the segment. For an anticlockwise arc the
        // left is inside its circle, so with radii 4 and 1 the centre distance is 3; for a
        // clockwise arc it is 5.
        rho = radius;
        delta = arcCcw ? -radius : radius;
    } else {
        rho = -radius;
        delta = arcCcw ? radius : -radius;
    }
    const double rr = r + delta;
    if (rr <= kLengthTol)
        return nullptr;

    // The fillet centre must lie on a parallel to the segment and on a circle concentric with the
    // arc; their intersections are the candidates.
    const Vec2 lineStart = a + rho * perp(u);
    const ApxLineArcHits hits = lineArcIntersections(
        lineStart, u, ApxArc{centre, scaled(centre, d, rr, r), scaled(centre, e, rr, r), arcCcw});
    const bool filletCcw = rho > 0.0;
    for (int i = 0; i < hits.count; ++i) {
        const double lambda = hits.t[i];
        // The fillet must touch the segment strictly between its ends, so that some of the segment
        // remains.
        if (!(kLengthTol < lambda && lambda < segLength - kLengthTol))
            continue;
        const Vec2 x = hits.point[i];
        const Vec2 onSeg = a + lambda * u;
        // Moving the fillet centre radially back to the arc's own radius gives the point of
        // contact.
        const Vec2 onArc = scaled(centre, x, r, rr);
        if (!inArcRange(onArc, ApxArc{centre, d, e, arcCcw}))
            continue;
        if (nearlyAligned(x, onSeg, onArc, filletCcw) || nearlyAligned(centre, onArc, e, arcCcw))
            continue;
        // Rejects a fillet with no extent and one that would use up the arc as far as e.
        if (dot(onArc - onSeg, onArc - onSeg) <= kSquaredTol || dot(e - onArc, e - onArc) <= kSquaredTol)
            continue;
        ApxNode from = segmentFirst ? s.startNode() : n.startNode();
        ApxNode to = segmentFirst ? n.endNode() : s.endNode();
        from.pos = segmentFirst ? onSeg : onArc;
        to.pos = segmentFirst ? onArc : onSeg;
        // Both contact points were already swapped for a segment that comes second, so the sense
        // must be reversed with them. The first acceptable candidate is taken.
        return std::make_unique<ApxBiarc>(x, from, to, segmentFirst ? filletCcw : !filletCcw);
    }
    return nullptr;
}

} // namespace apx
