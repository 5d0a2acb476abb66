#include "geometry/zdFacetBudget.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

int64_t zdCountContourFacets(const zdContour& contour, double toleranceMm) {
    int64_t facets = 0;
    contour.ForEachSpanTransient([&](const zdSpan& each) {
        const zdSpan* span = &each;
        if (const auto* arc = dynamic_cast<const zdArcSpan*>(span)) {
            facets += arc->PolygonFacets(toleranceMm);
        } else if (span->Type() != zdSpanType::Bezier) {
            ++facets;
        } else {
            // Curves of other kinds subdivide to a bounded depth: counted by walking them.
            int64_t points = 0;
            span->Polygonize(
                [](const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType, void* user) {
                    ++*static_cast<int64_t*>(user);
                    return true;
                },
                &points, false, toleranceMm);
            facets += std::max<int64_t>(1, points - 1);
        }
        return true;
    });
    return facets;
}

namespace {
// Halving stops at this depth, so a Bezier never makes more facets than this.
constexpr int kBezierHalvings = 10;

double ControlPolygonLength(const zdBezierSpan& bezier) {
    gePoint2 v[4];
    bezier.GetControlPolygon(v);
    return (v[1] - v[0]).Length() + (v[2] - v[1]).Length() + (v[3] - v[2]).Length();
}

// The most facets a Bezier's halving can make at `toleranceMm`, without halving it.  A piece is
// halved only when a control lies a tolerance off its chord, so its control polygon is at least a
// tolerance long; halves share out their parent's polygon, so no depth holds more halved pieces
// than the whole polygon's length over the tolerance.
int64_t BezierFacetBound(const zdBezierSpan& bezier, double toleranceMm) {
    const double pieces = std::floor(ControlPolygonLength(bezier) / toleranceMm);
    int64_t facets = 1;
    for (int depth = 0; depth < kBezierHalvings; ++depth)
        facets += int64_t(std::min(std::ldexp(1.0, depth), std::isfinite(pieces) ? pieces : 1e9));
    return facets;
}

// The facets of one span at most, and its share of the contour's limit: a line gets one facet
// plus its length over the tolerance, an arc that and a facet per coarsest step of its sweep; a
// Bezier, bounded by its halving depth, what its halving can make at most.
struct SpanBudget {
    int64_t facets = 1;
    double limit = 1.0;
};

SpanBudget BudgetOf(const zdSpan& span, double toleranceMm) {
    if (const auto* arc = dynamic_cast<const zdArcSpan*>(&span)) {
        double radius = 0.0;
        const double sweep = std::fabs(arc->CalculateArcAngleInRadians(&radius, nullptr));
        if (!std::isfinite(radius * sweep))
            return {arc->PolygonFacets(toleranceMm), 1.0};
        // However coarse the tolerance, the largest step still gives it a facet per step.
        const double steps = std::ceil(sweep / zdArcSpan::kCoarsestFacetStepRadians);
        return {arc->PolygonFacets(toleranceMm), 1.0 + steps + radius * sweep / toleranceMm};
    }
    if (const auto* bezier = dynamic_cast<const zdBezierSpan*>(&span)) {
        const int64_t bound = BezierFacetBound(*bezier, toleranceMm);
        return {bound, double(bound)};
    }
    return {1, 1.0 + span.ChordLength() / toleranceMm};
}

// At most this many facets, allowed this many.
struct ContourBudget {
    int64_t facets = 0;
    int64_t limit = 0;
};

ContourBudget BudgetOf(const zdContour& contour, double toleranceMm) {
    ContourBudget budget;
    double limit = 0.0;
    contour.ForEachSpanTransient([&](const zdSpan& each) {
        const SpanBudget span = BudgetOf(each, toleranceMm);
        budget.facets += span.facets;
        limit += span.limit;
        return true;
    });
    // A walk reports each span's first point besides its facets, and stops at kMaxContourFacets.
    const double most = std::max(1.0, double(kMaxContourFacets - contour.Count()));
    budget.limit = int64_t(std::clamp(std::ceil(limit), 1.0, most));
    return budget;
}
} // namespace

int64_t zdContourFacetLimit(const zdContour& contour, double toleranceMm) {
    return BudgetOf(contour, toleranceMm).limit;
}

namespace {
// The most facets the contour's walk makes at `toleranceMm`, counting each Bezier as its deepest
// halving and, when `askArcs` is false, each arc as its finest facetting.
int64_t MostFacets(const zdContour& contour, double toleranceMm, bool askArcs) {
    int64_t facets = 0;
    contour.ForEachSpanTransient([&](const zdSpan& span) {
        if (span.IsBezierType()) {
            facets += int64_t(1) << kBezierHalvings;
        } else if (!span.IsArcType()) {
            ++facets;
        } else if (!askArcs) {
            facets += zdArcSpan::kMostPolygonFacets;
        } else {
            const auto* arc = dynamic_cast<const zdArcSpan*>(&span);
            facets += arc ? arc->PolygonFacets(toleranceMm) : zdArcSpan::kMostPolygonFacets;
        }
        return true;
    });
    return facets;
}
} // namespace

zdFacetPlan zdPlanContourFacets(const zdContour& contour, double toleranceMm, utDiagnosticSink* sink) {
    if (!(toleranceMm > 0.0))
        return {toleranceMm, 0, false};
    // No span takes more than its share of the limit (lines one facet, arcs and Beziers by the
    // bounds above), so only the cap on all of them can be passed.  Most contours are seen to
    // stay within it from their kinds of span alone, the rest by asking their arcs, before any
    // share is worked out.
    const int64_t walkable = kMaxContourFacets - contour.Count();
    for (const bool askArcs : {false, true}) {
        const int64_t most = MostFacets(contour, toleranceMm, askArcs);
        if (most <= walkable)
            return {toleranceMm, most, false};
    }
    ContourBudget budget = BudgetOf(contour, toleranceMm);
    if (budget.facets <= budget.limit)
        return {toleranceMm, budget.facets, false};
    if (2 * int64_t(contour.Count()) > kMaxContourFacets)
        return {toleranceMm, budget.facets, false}; // too many spans to walk at any tolerance
    const int64_t asked = zdCountContourFacets(contour, toleranceMm);
    if (asked <= budget.limit)
        return {toleranceMm, asked, false};
    double tolerance = toleranceMm;
    for (int step = 0; step < 200 && budget.facets > budget.limit; ++step) {
        tolerance *= 2.0;
        budget = BudgetOf(contour, tolerance);
    }
    const zdFacetPlan plan{tolerance, zdCountContourFacets(contour, tolerance), true};
    utDiagnostic diagnostic;
    diagnostic.messageId = "FacettingCoarsened";
    diagnostic.arguments = {QString::number(asked), QString::number(toleranceMm, 'g', 6),
                            QString::number(tolerance, 'g', 6), QString::number(plan.facets)};
    QString text = QString::fromLatin1(kFacettingCoarsenedText);
    for (const QString& argument : diagnostic.arguments)
        text = text.arg(argument);
    diagnostic.text = text;
    diagnostic.style = MB_ICONEXCLAMATION;
    utSinkOrLog(sink).Report(diagnostic);
    return plan;
}
