/*
 * Runs the fit for a whole set of curves and reports it. Each curve first gets its fit tolerance;
 * then one of two paths prepares the band and fits the elements, either through a Voronoi band or
 * through tolerance parts whose overlaps are resolved across all curves before boundaries and
 * nodes are built. Corner transitions come last, as they shorten fitted elements. report maps the
 * elements back to world coordinates and passes them to the output handler.
 */
#include "offset/apx/ApxObject.h"

#include "offset/apx/ApxAssert.h"
#include "offset/apx/ApxBiEll.h"
#include "offset/apx/ApxBiarc.h"
#include "offset/apx/ApxElem.h"
#include "offset/apx/ApxEll.h"
#include "offset/apx/ApxSpline.h"
#include "offset/apx/OutputHandler.h"
#include "offset/apx/OverlapGrid.h"
#include "offset/apx/VoronoiBand.h"
#include "offset/zdVoronoiFatal.h"

namespace apx {

ApxCurve& ApxObject::addCurve(bool closed) {
    // Curves are held by pointer, so the returned reference stays good when more curves are added.
    m_curves.push_back(std::make_unique<ApxCurve>(closed));
    return *m_curves.back();
}

std::vector<ApxCurve*> ApxObject::curvePointers() const {
    std::vector<ApxCurve*> v;
    v.reserve(m_curves.size());
    for (const auto& c : m_curves)
        v.push_back(c.get());
    return v;
}

bool ApxObject::resolveOverlaps() {
    return OverlapGrid::resolveCurves(curvePointers());
}

bool ApxObject::run(bool allowPartial) {
    m_failure.clear();
    try {
        return runSteps(allowPartial);
    } catch (const ApxAssertionError& e) {
        m_failure = e.what();
    } catch (const zdVoronoiFatal& e) {
        m_failure = e.what();
    }
    // Only an exception leads here. Elements already fitted are dropped for all curves, so nothing
    // half done is left to report.
    for (auto& c : m_curves)
        c->m_elems.reset();
    return false;
}

bool ApxObject::runSteps(bool allowPartial) {
    for (auto& c : m_curves) {
        c->m_kind = m_kind;
        // The tolerance is taken from the full width, before a spline's band gives it up on both
        // sides. The set's own m_dl and m_dr stay as they are.
        c->m_fitTolerance = kFitToleranceFactor * (c->m_dl - c->m_dr);
        if (m_kind == kKindSpline) {
            c->m_dl -= c->m_fitTolerance;
            c->m_dr += c->m_fitTolerance;
        }
    }
    const bool ok = m_voronoiBand ? runVoronoi() : runParts(allowPartial);
    if (!ok && !allowPartial)
        return false;
    if (m_transitions)
        for (auto& c : m_curves)
            c->insertTransitions(m_voronoiBand ? false : m_twoSided);
    return true;
}

bool ApxObject::runVoronoi() {
    if (m_dl - m_dr < kMinVoronoiBandWidth) {
        m_failure = "band too narrow";
        return false;
    }
    // This band takes the place of the tolerance parts that runParts builds for each curve.
    VoronoiBand band(curvePointers(), m_dl, m_dr, m_twoSided);
    if (!band.build()) {
        m_failure = band.failure();
        return false;
    }
    bool ok = true;
    for (auto& c : m_curves) {
        if (m_subdivisions != 0)
            c->subdivideNodes(m_subdivisions);
        // The call stands before ok, so the remaining curves are still fitted after one has
        // failed.
        ok = c->approximate(m_strategy, false, m_kind, m_candidates, true) && ok;
    }
    return ok;
}

bool ApxObject::runParts(bool allowPartial) {
    if (m_dl - m_dr < kMinBandWidth) {
        m_failure = "band too narrow";
        return false;
    }
    bool ok = true;
    for (auto& c : m_curves)
        ok = c->buildToleranceParts() && ok;
    // Clipping and overlaps wait for the parts of every curve. When building one fails, both steps
    // are skipped; with allowPartial the fit still goes on, but the result stays false.
    if (ok) {
        for (auto& c : m_curves)
            c->clipAtTriangles();
        ok = resolveOverlaps();
    }
    if (!ok && !allowPartial) {
        m_failure = "tolerance parts overlap";
        return false;
    }
    for (auto& c : m_curves) {
        c->buildBoundaries(m_radialConnectors);
        c->buildNodes(m_twoSided);
        if (m_smoothing)
            c->smoothNodes();
        if (m_subdivisions != 0)
            c->subdivideNodes(m_subdivisions);
        // ApxEll::hitsPiece tests only lines and polylines, so boundary arcs have to be broken up
        // before an elliptic fit.
        if (m_kind == kKindEll || m_kind == kKindBiEll)
            c->polygonizeArcs();
    }
    for (auto& c : m_curves)
        ok = c->approximate(m_strategy, m_twoSided, m_kind, m_candidates, false) && ok;
    return ok;
}

namespace {

// Must agree with reportElement: a biarc of two arcs or an elliptic pair makes two handler calls,
// and the total is announced in BeginCurve ahead of them.
int reportedCount(const ApxElemList& elems) {
    int n = 0;
    for (const auto& e : elems) {
        ++n;
        if (const auto* b = dynamic_cast<const ApxBiarc*>(e.get())) {
            if (b->shape() >= ApxBiarc::kParallel && b->shape() <= ApxBiarc::kHighArc)
                ++n;
        } else if (const auto* be = dynamic_cast<const ApxBiEll*>(e.get())) {
            if (be->secondPart() != nullptr)
                ++n;
        }
    }
    return n;
}

void reportEllipse(OutputHandler& out, const ApxNormalisation& n, const ApxEll& e) {
    const Vec2 a = n.toWorld(e.startPos());
    const Vec2 b = n.toWorld(e.endPos());
    const Vec2 c = n.toWorld(e.centre());
    // The map scales evenly and does not turn, so the axis goes out unchanged while the diameters
    // are scaled: at a scale of 1/200 a diameter of 0.01 becomes 2.
    out.EllipticArc(a.x, a.y, b.x, b.y, c.x, c.y, e.anticlockwise() ? 1 : 0, e.axis().x, e.axis().y,
                    n.lengthToWorld(e.firstDiameter()), n.lengthToWorld(e.secondDiameter()));
}

void reportArc(OutputHandler& out, const ApxNormalisation& n, Vec2 from, Vec2 to, Vec2 centre, bool ccw) {
    const Vec2 a = n.toWorld(from);
    const Vec2 b = n.toWorld(to);
    const Vec2 c = n.toWorld(centre);
    out.CircularArc(a.x, a.y, b.x, b.y, c.x, c.y, ccw ? 1 : 0);
}

void reportElement(OutputHandler& out, const ApxNormalisation& n, const ApxElem& e) {
    const Vec2 a = n.toWorld(e.startPos());
    const Vec2 b = n.toWorld(e.endPos());
    // The element's own kind decides, not the curve's, and each cast relies on the constructor
    // having given the kind that fits the class.
    switch (e.kind()) {
    case kKindBiarc: {
        const auto& arc = static_cast<const ApxBiarc&>(e);
        if (arc.shape() == ApxBiarc::kSingleArc)
            reportArc(out, n, e.startPos(), e.endPos(), arc.firstCentre(), arc.firstAnticlockwise());
        else if (arc.shape() >= ApxBiarc::kParallel) {
            reportArc(out, n, e.startPos(), arc.joint(), arc.firstCentre(), arc.firstAnticlockwise());
            reportArc(out, n, arc.joint(), e.endPos(), arc.secondCentre(), arc.secondAnticlockwise());
        } else
            out.Line(a.x, a.y, b.x, b.y);
        return;
    }
    case kKindEll: {
        const auto& ell = static_cast<const ApxEll&>(e);
        if (ell.straight())
            out.Line(a.x, a.y, b.x, b.y);
        else
            reportEllipse(out, n, ell);
        return;
    }
    case kKindSpline: {
        const auto& s = static_cast<const ApxSpline&>(e);
        const Vec2 c1 = n.toWorld(s.firstControl());
        const Vec2 c2 = n.toWorld(s.secondControl());
        out.Cubic(a.x, a.y, c1.x, c1.y, c2.x, c2.y, b.x, b.y);
        return;
    }
    case kKindBiEll: {
        const auto& be = static_cast<const ApxBiEll&>(e);
        if (be.straight() || be.firstPart() == nullptr)
            out.Line(a.x, a.y, b.x, b.y);
        else {
            reportEllipse(out, n, *be.firstPart());
            if (be.secondPart() != nullptr)
                reportEllipse(out, n, *be.secondPart());
        }
        return;
    }
    default:
        out.Line(a.x, a.y, b.x, b.y);
    }
}

} // namespace

void ApxObject::report(OutputHandler& out, const ApxNormalisation& n) const {
    out.BeginOutput(static_cast<int>(m_curves.size()));
    for (const auto& c : m_curves) {
        // A curve without elements is still reported, with a count of 0, so that the number given
        // to BeginOutput holds.
        if (!c->m_elems || c->m_elems->empty()) {
            out.BeginCurve(0, 0.0, 0.0);
            out.EndCurve();
            continue;
        }
        const Vec2 s = n.toWorld(c->m_elems->front()->startPos());
        out.BeginCurve(reportedCount(*c->m_elems), s.x, s.y);
        for (const auto& e : *c->m_elems)
            reportElement(out, n, *e);
        out.EndCurve();
    }
    out.EndOutput();
}

} // namespace apx
