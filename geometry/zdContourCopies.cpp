// Copies of a contour made before toolpath and distortion code works on it (simplified within a
// tolerance, polygonised, its leading part, clamped to a floor height) and the flattening of
// curved spans into lines.  Copies are new contours owned by the caller; null reports failure.
#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"

#include <cmath>
#include <limits>
#include <new>

namespace {
// Run joints whose legs are both longer than this (squared) must turn by less than about 42
// degrees: the two unit legs add up to at least this squared length.
constexpr double kMinRunLegSq = 1e-8;
constexpr double kMaxRunTurnSumSq = 3.48;
// A run whose ends lie closer than this makes no line.
constexpr double kZeroRunLength = 1e-10;
// The leading copy stops short of a span when less than this length (job units) would be taken.
constexpr double kMinLeadingPiece = 0.001;
// A span lies at a flat height when both ends are this close to it in z.
constexpr double kFlatRunHeightTolerance = 1e-8;
// The search for the parameter at a length along a curved span halves its interval this often.
constexpr int kLengthSearchSteps = 48;
// A polygonised copy that would need more lines than this (a tiny maximum segment length on a
// long contour) is refused rather than built.
constexpr int kMaxPolygonizedSpans = 1 << 24;

// The distance from p to the segment a-b, squared (3D).
double DistToSegmentSq(const gePoint3& p, const gePoint3& a, const gePoint3& b) {
    return DistBetweenPointsSq(p, ClosestPointOnSegment(a, b, p));
}

// Whether a Bezier keeps within tol of its chord: its curve lies inside the hull of its
// control polygon, so it does when both controls do.
bool BezierIsStraight(const zdBezierSpan& bezier, double tol) {
    const gePoint3& s = bezier.StartPoint3D();
    const gePoint3& e = bezier.EndPoint3D();
    const gePoint3 c1(bezier.Control1(), s.z);
    const gePoint3 c2(bezier.Control2(), e.z);
    return DistToSegmentSq(c1, s, e) <= tol * tol && DistToSegmentSq(c2, s, e) <= tol * tol;
}
// One step of a run from `first` (starting at a, its joints so far ending at p): the span at pos
// ends at E.  The joint at p turns by less than about 42 degrees (when both legs have a length),
// and every span end from the first span's through this one lies within the tolerance of the
// chord a-E.
bool RunStepHolds(const zdContour& c, zdSpanPosition first, const gePoint3& a, const gePoint3& p,
                  zdSpanPosition pos, double tolSq) {
    const gePoint3 e = c.GetAt(pos)->EndPoint3D();
    const geVector3 leg1 = p - a;
    const geVector3 leg2 = e - p;
    if (leg1.LengthSq() > kMinRunLegSq && leg2.LengthSq() > kMinRunLegSq) {
        const geVector3 sum = leg1 / leg1.Length() + leg2 / leg2.Length();
        if (sum.LengthSq() < kMaxRunTurnSumSq)
            return false;
    }
    for (zdSpanPosition q = first;; q = c.NextPosition(q)) {
        if (DistToSegmentSq(c.GetAt(q)->EndPoint3D(), a, e) > tolSq)
            return false;
        if (q == pos)
            return true;
    }
}

// The parameter at which the first piece of `span` is `length` long (of spanLength in all).
// Only straight spans run evenly with their parameter: an arc's parameter does not follow its
// angle, so a curved span is searched for the piece of the wanted length.
double ParameterAtLength(const zdSpan& span, double length, double spanLength, double tol) {
    if (span.IsLineType())
        return length / spanLength;
    double lo = 0.0;
    double hi = 1.0;
    for (int step = 0; step < kLengthSearchSteps; ++step) {
        const double mid = 0.5 * (lo + hi);
        std::unique_ptr<zdSpan> first, second;
        if (!span.SplitAtParameter(mid, first, second) || !first)
            return length / spanLength;
        if (first->GetLength(tol) < length)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}
} // namespace

// ---- Toleranced copy ------------------------------------------------------------------------

std::unique_ptr<zdContour> zdContour::CreateTolerancedCopy(double tol) const {
    if (!(tol > 0.0) || Spans().empty())
        return nullptr;
    if (Spans().size() == 1)
        return Clone();
    try {
        auto copy = std::make_unique<zdContour>();
        copy->m_tag = m_tag;
        copy->m_tolerance = m_tolerance;
        copy->m_canJoinToParent = m_canJoinToParent;
        copy->SetUuid(GetUuid());
        copy->m_forcedOpen = m_forcedOpen;
        const double tolSq = tol * tol;
        zdSpanPosition first = GetHeadPosition();
        while (first) {
            // The run grows one span at a time; each step repeats what IsMergeableRun would check
            // for that span, the earlier steps having passed already.
            const zdSpan* f = GetAt(first);
            const gePoint3 a = f->StartPoint3D();
            gePoint3 p = f->EndPoint3D();
            zdSpanPosition last = first;
            if (!f->IsArcType()) {
                for (zdSpanPosition next = NextPosition(last);
                     next && !GetAt(next)->IsArcType() && RunStepHolds(*this, first, a, p, next, tolSq);
                     next = NextPosition(last)) {
                    last = next;
                    p = GetAt(last)->EndPoint3D();
                }
            }
            const zdSpanPosition after = NextPosition(last);
            if (!AppendRunCopy(*copy, first, last, !after))
                return nullptr;
            first = after;
        }
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool zdContour::IsMergeableRun(zdSpanPosition first, zdSpanPosition last, double tolSq) const {
    const zdSpan* f = GetAt(first);
    const zdSpan* l = GetAt(last);
    if (!f || !l || f->IsArcType() || l->IsArcType())
        return false;
    const gePoint3 a = f->StartPoint3D();
    gePoint3 p = f->EndPoint3D();
    for (zdSpanPosition pos = NextPosition(first); pos; pos = NextPosition(pos)) {
        if (!RunStepHolds(*this, first, a, p, pos, tolSq))
            return false;
        if (pos == last)
            return true;
        p = GetAt(pos)->EndPoint3D();
    }
    return false;
}

bool zdContour::AppendRunCopy(zdContour& target, zdSpanPosition first, zdSpanPosition last,
                              bool lastRun) const {
    const zdSpan* f = GetAt(first);
    const zdSpan* l = GetAt(last);
    if (!f || !l)
        return false;
    const gePoint3& s = f->StartPoint3D();
    const gePoint3& e = l->EndPoint3D();
    if (first == last) {
        if (f->IsArcType())
            return target.AddArc(s, e, static_cast<const zdArcSpan*>(f)->Bulge(), f->Type());
        if (f->IsBezierType()) {
            // A lone Bezier stays a curve unless its chord already lies within the tolerance;
            // either way the copy never holds a straight span marked as a Bezier.
            const auto* bezier = static_cast<const zdBezierSpan*>(f);
            if (!BezierIsStraight(*bezier, m_tolerance))
                return target.AddBezier(s, e, bezier->Control1(), bezier->Control2());
            return target.AddLine(s, e, zdSpanType::NormalLine);
        }
        return target.AddLine(s, e, f->Type());
    }
    if (!s.IsCoincident(e, kZeroRunLength))
        return target.AddLine(s, e, zdSpanType::NormalLine);
    if (target.IsEmpty() && lastRun)
        return target.AppendPoint(s);
    return true;
}

// ---- Polygonised and leading copies ---------------------------------------------------------

std::unique_ptr<zdContour> zdContour::CreatePolygonizedCopy(double tol, double maxSegmentLength) const {
    if (!(tol > 0.0))
        tol = m_tolerance;
    try {
        std::vector<gePoint2> points;
        const int count = GetPolygon(points, tol);
        if (count <= 0)
            return nullptr;
        auto copy = std::make_unique<zdContour>(-1, m_tolerance);
        if (!copy->AppendPoint(points[0]))
            return nullptr;
        for (int i = 1; i < count; ++i) {
            const gePoint2 from = points[size_t(i - 1)];
            const gePoint2 to = points[size_t(i)];
            if (maxSegmentLength > 0.0) {
                const double length = (to - from).Length();
                if (length > maxSegmentLength) {
                    const double pieces = std::floor(length / maxSegmentLength);
                    if (!(pieces < double(kMaxPolygonizedSpans - copy->Count())))
                        return nullptr;
                    const int n = int(pieces);
                    for (int k = 1; k <= n; ++k) {
                        if (!copy->LineTo(ParameterPoint(from, to, double(k) / double(n + 1))))
                            return nullptr;
                    }
                }
            }
            if (!copy->LineTo(to))
                return nullptr;
        }
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<zdContour> zdContour::CreateLeadingCopy(double length, double tol,
                                                        const zdLeadingCopyOptions& options) const {
    if (!(length > 0.0) || Spans().empty() || IsSinglePoint())
        return nullptr;
    try {
        auto copy = std::make_unique<zdContour>(-1, m_tolerance);
        const bool circular = options.wrap && IsClosed();
        auto appendWhole = [&](const zdSpan& span) {
            if (span.IsLineType() || (options.keepArcs && span.IsArcType())) {
                std::unique_ptr<zdSpan> clone = span.Clone();
                return clone && copy->AppendSpan(std::move(clone));
            }
            return copy->AppendSpanAsLines(&span, tol);
        };
        double total = 0.0;
        double lapStart = 0.0;
        zdSpanPosition pos = GetHeadPosition();
        while (pos) {
            const zdSpan* span = GetAt(pos);
            const double spanLength = span->GetLength(tol);
            if (total + spanLength <= length) {
                if (!appendWhole(*span))
                    return nullptr;
                total += spanLength;
                pos = NextPosition(pos);
                if (!pos && circular) {
                    // A lap that adds no length would go round for ever.
                    if (!(total > lapStart))
                        break;
                    lapStart = total;
                    pos = GetHeadPosition();
                }
                continue;
            }
            const double remaining = length - total;
            if (remaining < kMinLeadingPiece)
                break;
            std::unique_ptr<zdSpan> piece, rest;
            if (!span->SplitAtParameter(ParameterAtLength(*span, remaining, spanLength, tol), piece, rest) ||
                !piece)
                return nullptr;
            if (!appendWhole(*piece))
                return nullptr;
            break;
        }
        if (copy->IsEmpty())
            return nullptr;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool zdContour::AppendSpanAsLines(const zdSpan* span, double tol) {
    if (!span)
        return false;
    if (!(tol > 0.0))
        tol = m_tolerance;
    if (span->IsLineType()) {
        std::unique_ptr<zdSpan> clone = span->Clone();
        return clone && AppendSpan(std::move(clone));
    }
    // The lines keep the heights of the span's points, so that they meet the straight spans
    // copied beside them.
    return span->PolygonizeWith(
        [this](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            if (Spans().empty())
                return AppendPoint(p);
            return LineTo(p);
        },
        false, tol);
}

// ---- Flattening in place --------------------------------------------------------------------

bool zdContour::ReplaceSpanByLines(zdSpanPosition pos, double tol) {
    const zdSpan* span = GetAt(pos);
    if (!span)
        return false;
    if (span->Type() == zdSpanType::NormalLine)
        return true;
    std::vector<gePoint3> points;
    span->GetPolygonPoints(points, tol, true);
    if (points.size() < 2)
        return false;
    const double z = span->StartPoint3D().z;
    for (size_t i = 1; i < points.size(); ++i) {
        const gePoint3 from(points[i - 1].XY(), z);
        const gePoint3 to(points[i].XY(), z);
        Spans().insert(pos.m_it, std::make_unique<zdLineSpan>(from, to, zdSpanType::NormalLine));
    }
    Spans().erase(pos.m_it);
    InvalidateBoundingBox();
    return true;
}

bool zdContour::Smash(double tol, bool keepArcs) {
    if (!(tol > 0.0))
        tol = m_tolerance;
    bool ok = true;
    try {
        for (zdSpanPosition pos = GetHeadPosition(); pos;) {
            const zdSpanPosition here = pos;
            const zdSpan* span = GetNext(pos);
            if (span->IsBezierType() || (span->IsArcType() && !keepArcs)) {
                if (!ReplaceSpanByLines(here, tol)) {
                    ok = false;
                    break;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    InvalidateBoundingBox();
    return ok;
}

// ---- Clamped copy ---------------------------------------------------------------------------

std::unique_ptr<zdContour> zdContour::CreateCopyClampedToZ(double floorZ, double tol) const {
    try {
        auto copy = std::make_unique<zdContour>();
        copy->m_tag = m_tag;
        copy->m_tolerance = m_tolerance;
        bool raised = false;
        for (const auto& span : Spans()) {
            std::unique_ptr<zdSpan> clone = span->Clone();
            if (!clone)
                return nullptr;
            gePoint3 s = clone->StartPoint3D();
            gePoint3 e = clone->EndPoint3D();
            if (s.z < floorZ) {
                s.z = floorZ;
                clone->SetStartPoint3D(s);
                raised = true;
            }
            if (e.z < floorZ) {
                e.z = floorZ;
                clone->SetEndPoint3D(e);
                raised = true;
            }
            copy->Spans().push_back(std::move(clone));
        }
        if (raised && tol > 0.0)
            copy->SimplifyFlatRuns(floorZ, tol);
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool zdContour::SimplifyFlatRuns(double height, double tol) {
    auto atHeight = [height](const zdSpan* span) {
        return span && std::fabs(span->StartPoint3D().z - height) <= kFlatRunHeightTolerance &&
               std::fabs(span->EndPoint3D().z - height) <= kFlatRunHeightTolerance;
    };
    zdSpanPosition pos = GetHeadPosition();
    while (pos) {
        if (!atHeight(GetAt(pos))) {
            pos = NextPosition(pos);
            continue;
        }
        zdSpanPosition end = NextPosition(pos);
        int runLength = 1;
        while (end && atHeight(GetAt(end))) {
            end = NextPosition(end);
            ++runLength;
        }
        // A run that reaches the end of the list is left as it is.
        if (!end)
            break;
        if (runLength >= 2 && IsRunWithinTolerance(pos, end, tol))
            CollapseRun(pos, end);
        pos = NextPosition(end);
    }
    InvalidateBoundingBox();
    return true;
}

bool zdContour::IsRunWithinTolerance(zdSpanPosition first, zdSpanPosition last, double tol) const {
    const zdSpan* f = GetAt(first);
    const zdSpan* g = GetAt(last);
    if (!f || !g)
        return false;
    const gePoint3 a = f->StartPoint3D();
    const gePoint3 b = g->StartPoint3D();
    const double tolSq = tol * tol;
    for (zdSpanPosition pos = first; pos && !(pos == last); pos = NextPosition(pos)) {
        const zdSpan* span = GetAt(pos);
        if (span->IsLineType()) {
            if (DistToSegmentSq(span->EndPoint3D(), a, b) > tolSq)
                return false;
            continue;
        }
        // A curved span must lie within the tolerance along its whole length, not only at its end.
        const bool within =
            span->PolygonizeWith([&](const gePoint3& p, zdPointPosition, const zdSpan*,
                                     zdSpanType) { return DistToSegmentSq(p, a, b) <= tolSq; },
                                 false, tol > 0.0 ? tol : m_tolerance);
        if (!within)
            return false;
    }
    return true;
}

void zdContour::CollapseRun(zdSpanPosition first, zdSpanPosition last) {
    zdSpan* f = GetAt(first);
    const zdSpan* g = GetAt(last);
    if (!f || !g || first == last)
        return;
    const gePoint3 end = g->StartPoint3D();
    for (zdSpanPosition pos = NextPosition(first); pos && !(pos == last);) {
        const zdSpanPosition doomed = pos;
        pos = NextPosition(pos);
        Spans().erase(doomed.m_it);
    }
    if (f->IsLineType()) {
        f->SetEndPoint3D(end);
    } else {
        // The run is now a chord: a curve bent to the new end would leave it.
        SetNodeSpan(first, std::make_unique<zdLineSpan>(f->StartPoint3D(), end, zdSpanType::NormalLine));
    }
    InvalidateBoundingBox();
}
