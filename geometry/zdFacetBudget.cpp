#include "geometry/zdFacetBudget.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

int64_t zdCountContourFacets(const zdContour& contour, double toleranceMm) {
    int64_t facets = 0;
    for (int i = 0; i < contour.Count(); ++i) {
        const zdSpan* span = contour.GetSpanByIndex(i);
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
    }
    return facets;
}

int64_t zdContourFacetLimit(const zdContour& contour, double toleranceMm) {
    const double bySize = double(contour.Count()) + contour.Length() / toleranceMm;
    return int64_t(std::clamp(std::ceil(bySize), 1.0, double(kMaxContourFacets)));
}

zdFacetPlan zdPlanContourFacets(const zdContour& contour, double toleranceMm, utDiagnosticSink* sink) {
    zdFacetPlan plan{toleranceMm, zdCountContourFacets(contour, toleranceMm), false};
    if (!(toleranceMm > 0.0) || plan.facets <= zdContourFacetLimit(contour, toleranceMm))
        return plan;
    const int64_t asked = plan.facets;
    double tolerance = toleranceMm;
    for (int step = 0; step < 200 && plan.facets > zdContourFacetLimit(contour, tolerance); ++step) {
        tolerance *= 2.0;
        plan.facets = zdCountContourFacets(contour, tolerance);
    }
    plan.toleranceMm = tolerance;
    plan.coarsened = true;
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
