// The copying drawing forms on a heavy vector (a closed ring of 500 spans), through the
// document's in-memory duplicate service as the forms call it, each as one undo step:
// - Array Copy, 20 × 20 (399 copies);
// - Copy Along Vectors, 1,000 copies along one open path, turned to follow it.
// Goal: each under 1 s.  Baseline: the same copies cloned and transformed bare, without the
// document, the layers or the undo list.
#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxSelectionList.h"
#include "calc/calcArrayCopy.h"
#include "calc/calcCopyAlong.h"
#include "geometry/zdContour.h"
#include "machining/mcMaterialBlock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {
constexpr int kRingSpans = 500;
constexpr double kRingRadius = 5.0; // mm

// Point i = 500 wraps back to angle 0, so the last span ends on exactly the same coordinates as
// the first point and the ring closes without a rounding gap. The sine term makes the radius swing
// between 4.75 and 5.25 mm.
std::unique_ptr<zdContour> Ring() {
    auto contour = std::make_unique<zdContour>(-1, 0.001);
    gePoint2 previous;
    for (int i = 0; i <= kRingSpans; ++i) {
        const double angle = 2 * std::numbers::pi * (i % kRingSpans) / kRingSpans;
        const double radius = kRingRadius * (1.0 + 0.05 * std::sin(9 * angle));
        const gePoint2 point(radius * std::cos(angle), radius * std::sin(angle));
        // The first pass only records the start point, so 501 points give 500 spans.
        if (i > 0)
            contour->AddLine(previous, point);
        previous = point;
    }
    return contour;
}

struct FormsJob {
    std::unique_ptr<TolvaneCadDoc> document;
    // Points at the object handed to the layer; it is not deleted here, and nothing reads it once
    // the document has been reset.
    gxCadObject* ring = nullptr;

    FormsJob() {
        mcMaterialBlock block;
        block.Setup(true, 2000, 2000, 18, BLC, gePoint2(0, 0), Z_TOP);
        // Has to exist before OnNewDocument runs, and stays in scope until the constructor ends.
        NewDocumentRequest pending(QString(), block);
        document = std::make_unique<TolvaneCadDoc>();
        document->OnNewDocument();
        ring = new gxCadContour(Ring());
        document->GetLayerManager()->GetActiveLayer()->AddObject(ring, true);
    }
};

std::vector<geMatrix3> ArrayPlacements(const geBox2& box) {
    calcRectangularArray array;
    array.rows = array.columns = 20;
    array.xSpacing = array.ySpacing = 1.0;
    return calcArrayPlacements(array, box);
}

// The path is 999 × 12 = 11,988 mm long, so a copy every 12 mm, counting both ends, gives 1,000
// placements.
std::vector<geMatrix3> AlongPlacements(const geBox2& box) {
    zdContour path(0.001);
    path.AppendPoint(0, 0);
    path.LineTo(gePoint3(999 * 12.0, 0, 0));
    calcCopyAlongSpacing spacing;
    spacing.distance = 12.0;
    // Keeps the 12 mm step as given; the path length is already an exact multiple of it.
    spacing.evenSpacing = false;
    return calcCopyAlongPlacements(path, box.Centre(), spacing, true);
}

// The form under test comes in as a function pointer, so the document run and its bare baseline
// get their placements from the same code and differ only in how the copies are made.
void DuplicateThroughTheDocument(benchmark::State& state,
                                 std::vector<geMatrix3> (*placementsOf)(const geBox2&)) {
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh job for each iteration, so copies from the previous one never add to the drawing
        // or its undo list.
        FormsJob job;
        gxCadObjectList sources(false);
        sources.AddTail(job.ring);
        const std::vector<geMatrix3> placements = placementsOf(job.ring->GetBoundingBox());
        // Read after the ring is added, so the check below counts only what DuplicateObjects adds.
        const int steps = job.document->GetUndoManager().GetUndoCount();
        state.ResumeTiming();
        TolvaneDuplicateOptions options;
        // Leaves selecting the new copies out of the measured work.
        options.selectCopies = false;
        const int made = job.document->DuplicateObjects(sources, placements, options);
        state.PauseTiming();
        // A fast run counts only if it made a copy for every placement, and as exactly one undo
        // step.
        if (made != int(placements.size()) || job.document->GetUndoManager().GetUndoCount() != steps + 1)
            state.SkipWithError("the copies were not one undo step");
        state.counters["copies"] = made;
        // Tearing down the document and its copies stays off the clock. Timing must then resume
        // before the iteration ends, because the next one begins by pausing it.
        job.document.reset();
        state.ResumeTiming();
    }
}

void CloneBare(benchmark::State& state, std::vector<geMatrix3> (*placementsOf)(const geBox2&)) {
    const auto ring = std::make_unique<gxCadContour>(Ring());
    const std::vector<geMatrix3> placements = placementsOf(ring->GetBoundingBox());
    for (auto _ : state) {
        std::vector<std::unique_ptr<gxCadObject>> copies;
        // Sized once, so regrowing the vector is not timed along with the cloning.
        copies.reserve(placements.size());
        for (const geMatrix3& placement : placements) {
            copies.push_back(ring->Clone());
            copies.back()->Transform(placement);
        }
        benchmark::DoNotOptimize(copies.data());
        state.PauseTiming();
        // Destroys the copies while the clock is stopped, leaving just the empty buffer to be
        // freed in timed code.
        copies.clear();
        state.ResumeTiming();
    }
}

void BM_ArrayCopy20x20(benchmark::State& state) {
    DuplicateThroughTheDocument(state, ArrayPlacements);
}
void BM_ArrayCopy20x20Baseline(benchmark::State& state) {
    CloneBare(state, ArrayPlacements);
}
void BM_CopyAlong1000(benchmark::State& state) {
    DuplicateThroughTheDocument(state, AlongPlacements);
}
void BM_CopyAlong1000Baseline(benchmark::State& state) {
    CloneBare(state, AlongPlacements);
}
BENCHMARK(BM_ArrayCopy20x20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArrayCopy20x20Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyAlong1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyAlong1000Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
