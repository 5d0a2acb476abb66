/*
 * Collects curves and settings, then fits them in one call. apxRun first prepares the set: it
 * checks the band, scales the points to library coordinates, drops curves that are too short and
 * may thin dense ones with a preliminary segment fit. It then hands the settings to the set, runs
 * the fit and reports the result in world coordinates. End flags have to be set after the
 * parameters, which reset them, and points go to the curve begun last.
 */
#include "offset/apx/ApxLibrary.h"

#include "offset/apx/ApxAssert.h"
#include "offset/apx/ApxElem.h"
#include "offset/apx/OutputHandler.h"
#include "offset/zdVoronoiFatal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace apx {

void ApxLibrary::apxSetParameters(int kind, double plusTol, double minusTol, bool transitions, bool twoSided,
                                  bool voronoiBand) {
    m_kind = kind;
    m_plusTol = plusTol;
    m_minusTol = minusTol;
    m_transitions = transitions;
    m_twoSided = twoSided;
    m_voronoiBand = voronoiBand;
    // Everything not passed in goes back to its default, the public switches included, so those
    // must be set after this call.
    m_fixStart = m_fixEnd = false;
    m_passes = kReductionPasses;
    m_candidates = kCandidates;
    m_spacingFactor = kSpacingFactor;
    m_forceDenseReduction = m_spacingReduction = m_allowPartial = false;
}

void ApxLibrary::apxSetEndFlags(bool fixStart, bool fixEnd) {
    m_fixStart = fixStart;
    m_fixEnd = fixEnd;
}

void ApxLibrary::apxBeginCurve(bool closed) {
    if (!m_set)
        m_set = std::make_unique<ApxObject>();
    m_set->addCurve(closed);
}

void ApxLibrary::apxAddPoint(double x, double y) {
    if (m_set && !m_set->curves().empty())
        m_set->curves().back()->addPoint({x, y});
}

void ApxLibrary::apxFree() {
    m_set.reset();
}

bool ApxLibrary::apxRun(OutputHandler& out) {
    m_failure.clear();
    bool ok = false;
    try {
        ok = prepare() && runSet();
    } catch (const ApxAssertionError& e) {
        m_failure = e.what();
    } catch (const zdVoronoiFatal& e) {
        m_failure = e.what();
    }
    // A successful run has gone through prepare, so the normalisation is set. The report reads the
    // curves and therefore comes before the reset.
    if (ok)
        m_set->report(out, *m_normalisation);
    // The set is gone after every run, failed or not: the next fit begins from nothing.
    m_set.reset();
    return ok;
}

namespace {

bool hasDegenerateSegment(const ApxCurve& c) {
    for (ApxPoint* p = c.points().first(); !p->isEnd(); p = p->next) {
        const ApxPoint* q = c.nextOf(p);
        if (q != nullptr && !q->isEnd() && distance(p->pos, q->pos) < kDegenerateLength)
            return true;
    }
    return false;
}

} // namespace

// Directions are computed last, for the points that remain. Curves can vanish here, so a curve's
// place in the output may be lower than the place in which it was begun.
void ApxLibrary::cleanAndOrient(ApxObject& set) const {
    auto& curves = set.curves();
    for (auto& c : curves)
        c->removeDegeneratePoints();
    // A curve that still has a degenerate segment could not lose it without becoming too short.
    std::erase_if(curves, [](const std::unique_ptr<ApxCurve>& c) {
        return !c->hasEnoughPoints() || hasDegenerateSegment(*c);
    });
    for (auto& c : curves)
        c->computeDirections();
}

bool ApxLibrary::prepare() {
    // The negated comparison refuses a NaN tolerance as well.
    if (!(m_plusTol > m_minusTol) || !m_set) {
        m_failure = "no band or no curves";
        return false;
    }
    if ((m_fixStart || m_fixEnd) && (m_plusTol <= 0.0 || m_minusTol >= 0.0)) {
        m_failure = "fixed ends need a band on both sides";
        return false;
    }
    Vec2 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Vec2 hi{-lo.x, -lo.y};
    for (const auto& c : m_set->curves())
        for (const ApxPoint* p = c->points().first(); !p->isEnd(); p = p->next) {
            lo = {std::min(lo.x, p->pos.x), std::min(lo.y, p->pos.y)};
            hi = {std::max(hi.x, p->pos.x), std::max(hi.y, p->pos.y)};
        }
    // Coincident points only (or none, or non-finite ones) have no extent to scale by.
    m_normalisation = ApxNormalisation::fromBounds(lo, hi);
    if (!m_normalisation) {
        m_failure = "the points have no extent";
        return false;
    }
    for (const auto& c : m_set->curves())
        for (ApxPoint* p = c->points().first(); !p->isEnd(); p = p->next)
            p->pos = m_normalisation->toLibrary(p->pos);
    // Cleaning follows the scaling because its degenerate length is meant for library coordinates.
    // For points spanning 200 by 50 the scale is 1/200, and a tolerance of 0.1 becomes 0.0005.
    cleanAndOrient(*m_set);
    const double dl = m_normalisation->lengthToLibrary(m_plusTol);
    const double dr = m_normalisation->lengthToLibrary(m_minusTol);
    for (auto& c : m_set->curves()) {
        c->m_dl = dl;
        c->m_dr = dr;
    }
    m_set->m_dl = dl;
    m_set->m_dr = dr;
    // A reduction replaces the input points by those of a segment fit, so it is left out when ends
    // are fixed or the band is a Voronoi one.
    if (!m_fixStart && !m_fixEnd && !m_voronoiBand) {
        if (m_spacingReduction && !spacingReduction())
            return false;
        const bool bothSides = m_plusTol > 0.0 && m_minusTol < 0.0;
        if (m_plusTol >= 0.0 && m_minusTol <= 0.0 && (bothSides || m_forceDenseReduction) &&
            !denseReduction())
            return false;
    }
    return true;
}

bool ApxLibrary::reduce(const BandNarrowing& narrow) {
    for (int pass = 0; pass < m_passes; ++pass) {
        // rebuild replaces m_set, so the curves have to be looked up anew in each pass.
        auto& curves = m_set->curves();
        std::vector<char> marked(curves.size(), 0);
        std::vector<std::pair<double, double>> recorded(curves.size());
        bool any = false;
        for (std::size_t i = 0; i < curves.size(); ++i) {
            ApxCurve& c = *curves[i];
            // The band is noted first because narrow overwrites it, and rebuild needs it to work
            // out what is left.
            const std::pair<double, double> before{c.m_dl, c.m_dr};
            if (!narrow(c))
                continue;
            marked[i] = 1;
            any = true;
            recorded[i] = before;
        }
        if (!any)
            return true;
        if (!rebuild(marked, recorded))
            return false;
    }
    return true;
}

bool ApxLibrary::denseReduction() {
    return reduce([](ApxCurve& c) {
        // A length of 0 means no reduction. With a length of 0.002, a band of +0.01 and -0.01 is
        // narrowed to +0.002 and -0.002 for this pass, which leaves +0.008 and -0.008 for later.
        const double e = c.denseSamplingLength();
        if (e == 0.0)
            return false;
        if (c.m_dl <= 0.0) {
            c.m_dl = 0.0;
            c.m_dr = -e;
        } else if (c.m_dr >= 0.0) {
            c.m_dl = e;
            c.m_dr = 0.0;
        } else {
            c.m_dl = std::min(c.m_dl, e);
            c.m_dr = std::max(c.m_dr, -e);
        }
        return true;
    });
}

bool ApxLibrary::spacingReduction() {
    return reduce([this](ApxCurve& c) {
        // A curve is picked when its average segment is shorter than the factor, 0.02 by default,
        // times the width. With +0.05 and -0.03 the width is the smaller side, 0.03, so the limit
        // is 0.0006 and both sides shrink to it. A band on one side uses its whole width.
        const bool oneSide = c.m_dl <= 0.0 || c.m_dr >= 0.0;
        const double width = oneSide ? c.m_dl - c.m_dr : std::min(c.m_dl, -c.m_dr);
        const double e = m_spacingFactor * width;
        if (!(e > c.m_avgSegment))
            return false;
        c.m_dl = c.m_dl > 0.0 ? std::min(c.m_dl, e) : 0.0;
        c.m_dr = c.m_dr < 0.0 ? std::max(c.m_dr, -e) : 0.0;
        return true;
    });
}

bool ApxLibrary::rebuild(const std::vector<char>& marked,
                         const std::vector<std::pair<double, double>>& recorded) {
    auto& curves = m_set->curves();
    // Unmarked curves take part too, since their tolerance parts can overlap those of a narrowed
    // curve.
    for (auto& c : curves)
        if (!c->buildToleranceParts()) {
            m_failure = "tolerance parts of the reduction failed";
            return false;
        }
    for (auto& c : curves)
        c->clipAtTriangles();
    if (!m_set->resolveOverlaps()) {
        m_failure = "tolerance parts of the reduction overlap";
        return false;
    }
    auto next = std::make_unique<ApxObject>();
    next->m_dl = m_set->m_dl;
    next->m_dr = m_set->m_dr;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        ApxCurve& c = *curves[i];
        if (!marked[i]) {
            next->curves().push_back(ApxCurve::copyOf(c));
            continue;
        }
        c.buildBoundaries(false);
        c.buildNodes(true);
        c.m_fitTolerance = ApxObject::kFitToleranceFactor * (c.m_dl - c.m_dr);
        if (!c.approximate(ApxObject::kStrategy, true, kKindSeg, 1, false) || !c.m_elems) {
            m_failure = "segment fit of the reduction failed";
            return false;
        }
        auto reduced = std::make_unique<ApxCurve>(*c.m_elems, c.m_closed);
        // An open curve needs the end of its last element as well; a closed one is back at its
        // start there.
        if (!c.m_closed && !c.m_elems->empty())
            reduced->addPoint(c.m_elems->back()->endPos());
        // What this pass used is taken off the tolerance.
        reduced->m_dl = recorded[i].first - c.m_dl;
        reduced->m_dr = recorded[i].second - c.m_dr;
        next->curves().push_back(std::move(reduced));
    }
    cleanAndOrient(*next);
    // The old set may go only now, for the curves read above belong to it.
    m_set = std::move(next);
    return true;
}

bool ApxLibrary::runSet() {
    // These are written after prepare, because a reduction pass swaps in a new set without them.
    m_set->m_kind = m_kind;
    m_set->m_twoSided = m_twoSided;
    m_set->m_transitions = m_transitions;
    m_set->m_candidates = m_candidates;
    m_set->m_voronoiBand = m_voronoiBand;
    for (auto& c : m_set->curves()) {
        c->m_startFixed = m_fixStart;
        c->m_endFixed = m_fixEnd;
    }
    if (!m_set->run(m_allowPartial)) {
        m_failure = m_set->failure().empty() ? "the fit failed" : m_set->failure();
        return false;
    }
    return true;
}

} // namespace apx
