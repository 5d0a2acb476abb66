/*
 * Samples a run of boundary spans at equal steps of length and interpolates between the samples.
 * Build copies the spans into a contour of its own, so flattening and reversing leave the boundary
 * untouched. It then lays out the points so that Evaluate can read index k + 1 even at the very
 * end.
 */
#include "geometry/zdEnvelopeEdgeCurve.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourCarriage.h"

#include <algorithm>
#include <cmath>

namespace {
// An edge shorter than this cannot be sampled.
constexpr double kMinEdgeLength = 1e-8;
} // namespace

std::unique_ptr<zdEnvelopeEdgeCurve> zdEnvelopeEdgeCurve::Build(const zdContour* boundary, int first,
                                                                int last, bool reverse, int resolution) {
    if (!boundary || boundary->IsEmpty() || boundary->IsSinglePoint() || last < first || first < 0 ||
        last >= boundary->Count() || resolution < 1 || resolution > kZdMaxEdgeResolution)
        return nullptr;
    zdContour edge(0.0);
    for (int i = first; i <= last; ++i) {
        std::unique_ptr<zdSpan> copy = boundary->GetSpanByIndex(i)->Clone();
        if (!copy || !edge.AppendSpan(std::move(copy)))
            return nullptr;
    }
    edge.Smash(boundary->Tolerance(), false);
    if (reverse)
        edge.Reverse();
    if (edge.IsEmpty())
        return nullptr;

    auto curve = std::make_unique<zdEnvelopeEdgeCurve>();
    if (edge.Count() == 1 && edge.GetFirstSpan()->IsLineType()) {
        const zdSpan* line = edge.GetFirstSpan();
        curve->segments = 1;
        curve->step = std::hypot(line->EndPoint2D().x - line->StartPoint2D().x,
                                 line->EndPoint2D().y - line->StartPoint2D().y);
        // The end is repeated because t = 1 gives k = 1, which reads points[1] and points[2].
        curve->points = {line->StartPoint2D(), line->EndPoint2D(), line->EndPoint2D()};
        return curve;
    }
    const double length = edge.Length();
    // Written as a negated >= so that a NaN length is refused too.
    if (!(length >= kMinEdgeLength))
        return nullptr;
    curve->segments = resolution;
    curve->step = length / resolution;
    curve->points.reserve(size_t(resolution) + 2);
    curve->points.push_back(edge.StartPoint2D());
    zdContourCarriage carriage(0, 0.0);
    for (int i = 1; i <= resolution; ++i) {
        // Each move goes on from the last position, so rounding errors add up along the edge.
        carriage.Move(&edge, curve->step);
        curve->points.push_back(carriage.Position(&edge));
    }
    // Puts the last sample exactly on the edge's end, removing that drift so that neighbouring
    // edges meet at the corner.
    curve->points[size_t(resolution)] = edge.EndPoint2D();
    curve->points.push_back(edge.EndPoint2D());
    return curve;
}

gePoint2 zdEnvelopeEdgeCurve::Evaluate(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    const double scaled = t * segments;
    // With 4 segments, t = 0.625 scales to 2.5, so k = 2 and f = 0.5, halfway between points 2 and
    // 3. At t = 1, k = 4 and f = 0, which gives the end itself.
    const int k = std::min(int(std::floor(scaled)), segments);
    const double f = scaled - k;
    const gePoint2& a = points[size_t(k)];
    const gePoint2& b = points[size_t(k) + 1];
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
}
