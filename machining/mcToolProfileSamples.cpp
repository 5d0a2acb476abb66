/*
 * Turns a tool outline into two interpolation tables, either at once through BuildNow or on the
 * first query. Height and Radius test m_built and, while it is false, enter Build, where the once
 * flag lets one thread sample while the others wait. The tables are written before m_built is set,
 * so a reader that sees the flag set may use the pointers without a lock.
 */
#include "machining/mcToolProfileSamples.h"

#include "geometry/BulgePolyline.h"

namespace {
// The polyline as the interpolator reads a curve, within the facet budget.
utCurveFacetter mcToolProfileSamplesFacetter(const BulgePolyline& polyline) {
    // The polyline is captured by reference, so the returned facetter must not outlive it. The
    // count starts afresh on each walk.
    return [&polyline](double tol, const utCurvePointSink& sink) {
        int64_t facets = 0;
        return polyline.PolygonizeWith(
            [&sink, &facets](const gePoint2& p, zdPointPosition position, int, int) {
                // The 262144th point still reaches the sink; the next one is answered with false
                // and not passed on.
                return ++facets <= mcToolProfileSamples::kMaxProfileFacets && sink(p.x, p.y, int(position));
            },
            tol, false);
    };
}
} // namespace

mcToolProfileSamples::mcToolProfileSamples(std::unique_ptr<utCurveInterpolator> height,
                                           std::unique_ptr<utCurveInterpolator> radius)
    : m_built(true), m_height(std::move(height)), m_radius(std::move(radius)) {}

mcToolProfileSamples::mcToolProfileSamples(const BulgePolyline& profile, double step)
    : m_profile(&profile), m_step(step) {}

mcToolProfileSamples::~mcToolProfileSamples() = default;

bool mcToolProfileSamples::CanSample(const BulgePolyline& profile, double step) {
    const utCurveFacetter curve = mcToolProfileSamplesFacetter(profile);
    return utCurveInterpolator::CanSample(curve, false, step) &&
           utCurveInterpolator::CanSample(curve, true, step);
}

std::unique_ptr<mcToolProfileSamples> mcToolProfileSamples::BuildNow(const BulgePolyline& profile,
                                                                     double step) {
    auto samples = std::make_unique<mcToolProfileSamples>(profile, step);
    samples->Build();
    samples->m_profile = nullptr;
    return samples;
}

void mcToolProfileSamples::Build() const {
    std::call_once(m_once, [this] {
        if (m_profile) {
            const utCurveFacetter curve = mcToolProfileSamplesFacetter(*m_profile);
            auto height = std::make_unique<utCurveInterpolator>(curve, false, m_step, true);
            auto radius = std::make_unique<utCurveInterpolator>(curve, true, m_step, false);
            // Sampling keeps both tables or neither, so one failed table leaves both pointers
            // null.
            if (height->HasTable() && radius->HasTable()) {
                m_height = std::move(height);
                m_radius = std::move(radius);
            }
        }
        // Set after a failed sampling too, so later queries get null instead of trying again.
        m_built.store(true, std::memory_order_release);
    });
}

const utCurveInterpolator* mcToolProfileSamples::Height() const {
    if (!m_built.load(std::memory_order_acquire))
        Build();
    return m_height.get();
}

const utCurveInterpolator* mcToolProfileSamples::Radius() const {
    if (!m_built.load(std::memory_order_acquire))
        Build();
    return m_radius.get();
}

bool mcToolProfileSamples::IsBuilt() const {
    return m_built.load(std::memory_order_acquire);
}
