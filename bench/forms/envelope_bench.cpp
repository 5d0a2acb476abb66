// One drag step of an envelope edit: 10,000 content nodes re-mapped through a rebuilt envelope
// (the distorter's RebuildDistortion).  Goal: under 5 ms per step.  Baseline: the same nodes moved
// by a plain affine transform (gxDistortableContours::Transform), the least any re-mapping costs.
#include "cad/gxCadContour.h"
#include "cad/gxEnvelopeDistorter.h"
#include "geometry/zdContour.h"
#include "geometry/zdEnvelopeDistorter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {
// A zig-zag of 10,000 nodes over a 1000 x 500 box, in 100 vectors.
std::unique_ptr<gxContourEnvelopeDistorter>
TenThousandNodes(std::vector<std::unique_ptr<gxCadContour>>& sources) {
    std::vector<gxCadObject*> objects;
    for (int c = 0; c < 100; ++c) {
        auto contour = std::make_unique<zdContour>(-1, 0.01);
        contour->AppendPoint(0, c * 5.0);
        for (int k = 1; k < 100; ++k)
            contour->LineTo(k * 10.0, c * 5.0 + (k % 2) * 2.0);
        sources.push_back(std::make_unique<gxCadContour>(std::move(contour)));
        objects.push_back(sources.back().get());
    }
    // Segments shorter than 100 tolerances stay whole: 100 nodes a vector.
    return std::make_unique<gxContourEnvelopeDistorter>(objects, 0.2, 0, utJobContext::Millimetres());
}

void BM_EnvelopeDragStep(benchmark::State& state) {
    std::vector<std::unique_ptr<gxCadContour>> sources;
    auto distorter = TenThousandNodes(sources);
    gxEnvelopeCorners corners;
    std::unique_ptr<zdContour> envelope = distorter->GetEnvelope(corners)->Clone();
    int step = 0;
    for (auto _ : state) {
        // The top right corner follows the mouse.
        zdContour moved(-1, 0.001);
        const geBox2 box = envelope->BoundingBox2D();
        moved.AppendPoint(box.min.x, box.min.y);
        moved.LineTo(box.max.x, box.min.y);
        moved.LineTo(box.max.x + (step % 10), box.max.y + (step % 7));
        moved.LineTo(box.min.x, box.max.y);
        moved.LineTo(box.min.x, box.min.y);
        distorter->SetEnvelope(moved, corners);
        ++step;
    }
    int nodes = 0;
    for (const auto& contour :
         static_cast<const gxDistortableContours*>(distorter->Distortable())->Contours())
        nodes += contour->Count();
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_EnvelopeDragStep)->Unit(benchmark::kMillisecond);

void BM_AffineMoveOfTheSameNodes(benchmark::State& state) {
    std::vector<std::unique_ptr<gxCadContour>> sources;
    auto distorter = TenThousandNodes(sources);
    auto content = distorter->Distortable()->Clone();
    for (auto _ : state)
        content->Transform(TranslationMatrix2D(geVector2(0.5, 0.25)));
}
BENCHMARK(BM_AffineMoveOfTheSameNodes)->Unit(benchmark::kMillisecond);
} // namespace
