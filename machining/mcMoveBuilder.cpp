/*
 * Turns contour geometry into move records while tracking the tool position, so that each record
 * starts where the previous one ended. Line and Marker write single records; WriteArc writes an
 * arc header followed by its feeds and serves both the level and the helical arcs. RampAlong
 * follows a portion downwards in one direction, and ZigZag alternates it forward and back. The
 * position and the error text are shared by all of them: a refused write leaves the error set, and
 * later writes return at once. SetCurrent must therefore match the real tool position before
 * anything is appended.
 */
#include "machining/mcMoveBuilder.h"

#include <functional>

#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcToolpath.h"

#include <algorithm>
#include <cmath>

namespace {

// The difference is taken as it stands, without wrapping, so 0 and 360 degrees count as different
// angles.
bool SameAngle(const mcMovePoint& a, const mcMovePoint& b) {
    return std::fabs(float(a.a - b.a)) <= kMoveSameAngle;
}

} // namespace

bool IsCoincident3D(const mcMovePoint& a, const mcMovePoint& b, double tolerance) {
    if (!SameAngle(a, b))
        return false;
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const float tol = float(tolerance);
    // Squares are compared, which saves the root. The comparison is strict, so with a tolerance of
    // 0 even identical points do not coincide.
    return dx * dx + dy * dy + dz * dz < tol * tol;
}

bool IsCoincidentXY(const mcMovePoint& a, const mcMovePoint& b, double tolerance) {
    if (!SameAngle(a, b))
        return false;
    const float dx = a.x - b.x, dy = a.y - b.y;
    const float tol = float(tolerance);
    return dx * dx + dy * dy < tol * tol;
}

mcMoveBuilder::mcMoveBuilder(mcMoveWriter& writer, const mcToolpath& toolpath,
                             const mcMaterialBlock& material)
    : m_writer(writer), m_toolpath(toolpath), m_material(material) {
    // The frame is worked out once, from the position data and the material as they are now; a
    // later change to either does not reach this builder.
    const mcToolpathPosData& pos = toolpath.GetPosData();
    m_frame.home = {pos.HomeX, pos.HomeY, pos.HomeZ, pos.HomeA};
    m_frame.safeZ = float(pos.GetSafeZ(material));
    m_frame.job = utJobContext::InUnits(pos.InMM);
    m_frame.moveTolerance = MoveTolerance(m_frame.job);
    m_current = m_frame.home;
}

size_t mcMoveBuilder::Size() const {
    return m_writer.Offset();
}

bool mcMoveBuilder::Failed() const {
    return !m_error.isEmpty() || m_writer.IsOverrun();
}

// An empty text is replaced because Failed recognises a failure by the error string not being
// empty.
void mcMoveBuilder::Fail(const QString& error) {
    if (m_error.isEmpty())
        m_error = error.isEmpty() ? QStringLiteral("The moves could not be built") : error;
}

// The writer reports a refused record as 0 bytes. Turning that into the sticky error here lets
// callers ignore the results of single writes.
bool mcMoveBuilder::Check(int32_t written) {
    if (written == 0 || m_writer.IsOverrun()) {
        Fail(QStringLiteral("The moves do not fit the size measured for them"));
        return false;
    }
    return true;
}

bool mcMoveBuilder::Line(int32_t kind, const mcMovePoint& to) {
    if (Failed())
        return false;
    const bool ok = Check(m_writer.WriteLine(kind, m_current.Point(), to.Point()));
    // The position moves on even after a failed write, which does no harm because the next write
    // is refused.
    m_current = to;
    return ok;
}

bool mcMoveBuilder::Marker(int32_t kind) {
    if (Failed())
        return false;
    return Check(m_writer.WritePoint(kind, m_current.Point()));
}

bool mcMoveBuilder::AppendRetract() {
    if (Failed())
        return false;
    // The toolpath writes straight to the writer, past Check, so an overrun is noticed only by
    // asking Failed afterwards.
    m_toolpath.AppendRetract(m_current, m_writer, m_material);
    return !Failed();
}

bool mcMoveBuilder::AppendLink(const mcMovePoint& target) {
    if (Failed())
        return false;
    m_toolpath.AppendLink(m_current, target, m_writer, m_material);
    return !Failed();
}

// A positive bulge turns left, with the centre on the left. With bulge 0.5 and the part on the
// left, the arc bends about the part and gets Outside; with the part on the right it gets Inside.
// A bulge of -0.5 swaps the two.
zdFacetSide mcPieceSideOf(const zdArcSpan& arc, mcPartSide part) {
    if (part == mcPartSide::None)
        return zdFacetSide::Inside;
    const bool centreOnLeft = arc.Bulge() > 0.0;
    return centreOnLeft == (part == mcPartSide::Left) ? zdFacetSide::Outside : zdFacetSide::Inside;
}

bool mcMoveBuilder::AppendArcSpan(const zdArcSpan& arc, const mcMovePoint& end, double tolerance) {
    if (Failed())
        return false;
    const gePoint3 start = m_current.Point();
    // The leading :: picks the free function; without it the member of the same name would be
    // found.
    const int32_t written = ::AppendArcSpan(arc, start, end.Point(), m_writer, tolerance, m_scratch);
    if (written == 0) {
        // A result of 0 has two causes, and only the writer can tell a lack of room from an arc
        // that would not divide.
        Fail(m_writer.IsOverrun()
                 ? QStringLiteral("The moves do not fit the size measured for them")
                 : QStringLiteral("An arc could not be divided at tolerance %1").arg(tolerance));
        return false;
    }
    // A single feed ends at the end; an arc's pieces all lie at the start's Z.
    m_current = written == kLineRecordSize ? end : mcMovePoint{end.x, end.y, float(start.z), m_current.a};
    return !Failed();
}

mcArcResult mcMoveBuilder::AppendArc(const zdArcSpan& arc, const mcMovePoint& end, double tolerance,
                                     double zOffset, zdFacetSide side) {
    // The heights come from the arc's own points, each raised by zOffset; the share along the arc
    // is ignored.
    return WriteArc(arc, end, tolerance, zOffset + arc.ArcMidPoint().z, side,
                    [zOffset](const gePoint3& p, double) { return float(zOffset + p.z); });
}

mcArcResult mcMoveBuilder::AppendHelicalArc(const zdArcSpan& arc, const mcMovePoint& end, double tolerance,
                                            zdFacetSide side) {
    // The start height is copied before writing because each piece moves the current point. From Z
    // 0 to Z -2, a piece point at share 0.25 lies at -0.5, and the header's middle point at -1.
    const double startZ = m_current.z;
    const double drop = double(end.z) - startZ;
    return WriteArc(arc, end, tolerance, startZ + 0.5 * drop, side,
                    [startZ, drop](const gePoint3&, double share) { return float(startZ + drop * share); });
}

// All tests that can answer Straight come before the first record is written, so on that answer
// the caller may still write the span as a line. Once the header is out, its piece count has to be
// met by the feeds that follow.
mcArcResult mcMoveBuilder::WriteArc(const zdArcSpan& arc, const mcMovePoint& end, double tolerance,
                                    double midZ, zdFacetSide side,
                                    const std::function<float(const gePoint3&, double)>& pieceZ) {
    if (Failed())
        return mcArcResult::Failed;
    if (std::fabs(arc.Bulge()) < kMoveFlatBulge)
        return mcArcResult::Straight;
    const gePoint3 mid = arc.ArcMidPoint();
    const double chordMidX = (arc.StartPoint().x + arc.EndPoint().x) * 0.5;
    const double chordMidY = (arc.StartPoint().y + arc.EndPoint().y) * 0.5;
    // The sagitta, the distance in XY from the middle of the chord to the middle of the arc, is
    // how far a single line would stray. With a sagitta of 0.02 and a tolerance of 0.05, 0.0004 is
    // less than 0.0025 and the arc is Straight.
    const double sagittaSq =
        (mid.x - chordMidX) * (mid.x - chordMidX) + (mid.y - chordMidY) * (mid.y - chordMidY);
    if (sagittaSq < tolerance * tolerance)
        return mcArcResult::Straight;
    // The pieces' points between the ends: the arc's own polygon inside (chords on the arc), the
    // corners of its tangents outside.
    m_scratch.clear();
    if (side == zdFacetSide::Inside) {
        const bool walked = arc.PolygonizeWith(
            [&](const gePoint3& p, zdPointPosition position, const zdSpan*, zdSpanType) {
                // The ends are left out: the start is the current point already, and the end is
                // written by the last feed.
                if (position == zdPointPosition::Inner)
                    m_scratch.push_back(p);
                return true;
            },
            false, tolerance);
        if (!walked) {
            Fail(QStringLiteral("An arc could not be divided at tolerance %1").arg(tolerance));
            return mcArcResult::Failed;
        }
    } else {
        for (const gePoint2& q : arc.FacetPoints(tolerance, side))
            m_scratch.emplace_back(q, arc.StartPoint().z);
    }
    // Without a point between the ends the chord alone would do, so no arc record is made.
    if (m_scratch.empty())
        return mcArcResult::Straight;
    // Each piece point's share of the way along the pieces, for heights that change along it.
    std::vector<double> shares(m_scratch.size(), 0.0);
    double run = 0.0;
    gePoint2 previous = arc.StartPoint2D();
    for (size_t i = 0; i < m_scratch.size(); ++i) {
        run += std::hypot(m_scratch[i].x - previous.x, m_scratch[i].y - previous.y);
        shares[i] = run;
        previous = gePoint2(m_scratch[i].x, m_scratch[i].y);
    }
    // The last leg to the end belongs to the total. Legs of 3, 3 and 4 give the two inner points
    // the shares 0.3 and 0.6, which leaves the final 0.4 of the height to the closing feed.
    const double total = run + std::hypot(double(end.x) - previous.x, double(end.y) - previous.y);
    for (double& share : shares)
        share = total > 0.0 ? share / total : 1.0;

    double radius = 0.0;
    gePoint3 centre;
    const double sweep = arc.CalculateArcAngleInRadians(&radius, &centre);
    // One more than the inner points, for the closing feed. mcMoveBlock::Validate steps over an
    // arc by this count, so it must equal the feeds written below.
    const int32_t pieces = int32_t(m_scratch.size() + 1);
    // The shift that brings the arc's middle point to midZ is applied to its centre too, so both
    // stay in step.
    const double zOffset = midZ - mid.z;
    if (!Check(m_writer.WriteArc(m_current.Point(), end.Point(), radius, arc.Bulge(),
                                 gePoint3(centre.x, centre.y, zOffset + centre.z),
                                 gePoint3(mid.x, mid.y, midZ), sweep * kMoveDegreesPerRadian, pieces)))
        return mcArcResult::Failed;
    for (size_t i = 0; i < m_scratch.size(); ++i) {
        const gePoint3& p = m_scratch[i];
        if (!Line(kMoveFeed, mcMovePoint{float(p.x), float(p.y), pieceZ(p, shares[i]), m_current.a}))
            return mcArcResult::Failed;
    }
    // The closing feed takes the end as given rather than a computed height, so rounding in the
    // shares cannot leave the arc short of it.
    if (!Line(kMoveFeed, mcMovePoint{end.x, end.y, end.z, m_current.a}))
        return mcArcResult::Failed;
    return mcArcResult::Written;
}

// Height depends on the path run so far, not on the number of points. With startZ 0, descent 1 and
// length 20, a point reached after 5 lies at -0.25, unless its own Z is higher, say -0.2, which
// then wins. A length of 0 counts as arrived at once, so nothing is divided by it.
void mcMoveBuilder::RampAlong(const zdContour& portion, bool forward, float startZ, float descent,
                              double length, const mcRampArcs& arcs) {
    double run = 0.0;
    gePoint3 last = m_current.Point();
    auto heightAt = [&](const gePoint3& p) {
        // A run within the tolerance of the length has arrived: the copy's length may fall a
        // rounding short of it, which would leave the ramp a hair above its level.
        const double fraction = run >= length - m_frame.moveTolerance ? 1.0 : run / length;
        return float(std::max(p.z, double(startZ) - double(descent) * fraction));
    };
    auto visit = [&](const gePoint3& p) {
        // The run is measured from the last point visited, not the last one written, so points
        // left out as coincident still add to the path.
        run += std::hypot(p.x - last.x, p.y - last.y);
        last = p;
        const mcMovePoint to{float(p.x), float(p.y), heightAt(p), m_current.a};
        if (!IsCoincident3D(m_current, to, m_frame.moveTolerance))
            Line(kMovePlunge, to);
    };
    // An arc of the portion run from its start (forward) or its end (backward) to `p`: a helix.
    auto visitArc = [&](const zdArcSpan& arc, const gePoint3& p) {
        // The side is asked of the arc in its forward sense, before any reversal. Inside and
        // outside refer to the centre, so the answer also holds for the way back.
        const zdFacetSide side = arcs.sideOf ? arcs.sideOf(arc) : zdFacetSide::Inside;
        std::unique_ptr<zdSpan> reversed;
        const zdArcSpan* along = &arc;
        if (!forward) {
            // The portion is const, so a copy is reversed. If that fails, the arc's end is reached
            // by a straight plunge.
            reversed = arc.Clone();
            if (!reversed || !reversed->Reverse() || !reversed->IsArcType())
                return visit(p);
            along = static_cast<const zdArcSpan*>(reversed.get());
        }
        const double before = run;
        // The run is advanced before the height is taken, because the helix must end at the height
        // belonging to the arc's far end.
        run += along->GetLength(arcs.tolerance);
        const mcMovePoint to{float(p.x), float(p.y), heightAt(p), m_current.a};
        const mcArcResult written = IsCoincident3D(m_current, to, m_frame.moveTolerance)
                                        ? mcArcResult::Straight
                                        : AppendHelicalArc(*along, to, arcs.tolerance, side);
        // A failed arc ends up here as well; the error is already recorded, so trying facets would
        // be pointless.
        if (written != mcArcResult::Straight) {
            last = p;
            return;
        }
        // Too flat for an arc record: its facets (none where the chord will do) carry the ramp.
        run = before;
        // The run is back at the arc's start, since visit adds the length of each facet itself;
        // keeping the arc's length would count it twice and descend too fast.
        for (const gePoint2& q : along->FacetPoints(arcs.tolerance, side))
            visit(gePoint3(q, p.z));
        visit(p);
    };
    const bool followArcs = arcs.tolerance > 0.0;
    if (forward) {
        portion.ForEachSpan([&](const zdSpan& span) {
            if (followArcs && span.IsArcType())
                visitArc(static_cast<const zdArcSpan&>(span), span.EndPoint3D());
            else
                visit(span.EndPoint3D());
        });
    } else {
        // Spans can be visited only from first to last, so their addresses are collected and
        // walked from the end. Each is then left at its start point.
        std::vector<const zdSpan*> spans;
        portion.ForEachSpan([&](const zdSpan& span) { spans.push_back(&span); });
        for (auto it = spans.rbegin(); it != spans.rend() && !Failed(); ++it) {
            if (followArcs && (*it)->IsArcType())
                visitArc(static_cast<const zdArcSpan&>(**it), (*it)->StartPoint3D());
            else
                visit((*it)->StartPoint3D());
        }
    }
}

void mcMoveBuilder::ZigZag(const zdContour& portion, int count, double drop, double length,
                           const mcRampArcs& arcs) {
    // Also keeps the division below from meeting a count of 0.
    if (count < 1)
        return;
    const float half = float(drop / (2.0 * count));
    // The nominal level is carried here instead of being read back from the current point, which
    // may have been held higher by the portion's own Z. With a drop of 2 and a count of 2, each
    // leg descends 0.5 and the legs end at -0.5, -1, -1.5 and -2 below the start.
    float s = m_current.z;
    for (int i = 0; i < count && !Failed(); ++i) {
        RampAlong(portion, true, s, half, length, arcs);
        s -= half;
        RampAlong(portion, false, s, half, length, arcs);
        s -= half;
    }
}
