// The document's commands on large drawings:
// - Weld of 10,000 overlapping letter-like outlines (100 vertices each, about a million in all),
//   beside its baseline: one union of the same outlines through zdContourGroupUnioner at the
//   same tolerance, without the document (goal: the command within twice the baseline).
// - Select All and Delete of 50,000 vectors (goal: under 100 ms each).
#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupUnioner.h"
#include "machining/mcMaterialBlock.h"
#include "util/utAppServices.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {
constexpr int kOutlines = 10000;
constexpr int kOutlinesPerRow = 100;
constexpr int kOutlineVertices = 100;
constexpr double kOutlineRadius = 5.0;  // mm
constexpr double kOutlineSpacing = 8.0; // mm: neighbours overlap
constexpr double kWeldTolerance = 0.01; // mm, ten times the job's default, as the command uses
constexpr int kManyVectors = 50000;

// A closed, wavy ring of straight spans: the outline of a round letter.
std::unique_ptr<zdContour> Outline(double cx, double cy) {
    auto contour = std::make_unique<zdContour>(-1, 0.001);
    gePoint2 previous;
    for (int i = 0; i <= kOutlineVertices; ++i) {
        const double angle = 2 * std::numbers::pi * (i % kOutlineVertices) / kOutlineVertices;
        const double radius = kOutlineRadius * (1.0 + 0.08 * std::sin(7 * angle));
        const gePoint2 point(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
        if (i > 0)
            contour->AddLine(previous, point);
        previous = point;
    }
    return contour;
}

gePoint2 OutlineCentre(int i) {
    return {(i % kOutlinesPerRow) * kOutlineSpacing, (i / kOutlinesPerRow) * kOutlineSpacing};
}

// A millimetre job with the objects on its active layer.
struct BenchJob {
    std::unique_ptr<TolvaneCadDoc> document;

    BenchJob() {
        mcMaterialBlock block;
        block.Setup(true, 1000, 1000, 18, BLC, gePoint2(0, 0), Z_TOP);
        NewDocumentRequest pending(QString(), block);
        document = std::make_unique<TolvaneCadDoc>();
        document->OnNewDocument();
    }
    gxCadLayer& Layer() { return *document->GetLayerManager()->GetActiveLayer(); }
};

void BM_WeldOutlines(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BenchJob job;
        for (int i = 0; i < kOutlines; ++i) {
            const gePoint2 centre = OutlineCentre(i);
            job.Layer().AddObject(new gxCadContour(Outline(centre.x, centre.y)), true);
        }
        job.document->SelectAllVectors(true, true, true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(job.document->WeldSelection(kWeldTolerance));
        state.PauseTiming();
        job.document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WeldOutlines)->Unit(benchmark::kMillisecond)->Iterations(2);

// The baseline: one union of the same outlines, each its own group, as the weld unites them.
void BM_UnionOutlinesBaseline(benchmark::State& state) {
    std::vector<std::unique_ptr<zdContourGroup>> groups;
    for (int i = 0; i < kOutlines; ++i) {
        const gePoint2 centre = OutlineCentre(i);
        auto group = std::make_unique<zdContourGroup>(true);
        group->AddTail(Outline(centre.x, centre.y));
        groups.push_back(std::move(group));
    }
    for (auto _ : state) {
        zdContourGroupUnioner unioner(kWeldTolerance);
        for (const auto& group : groups)
            unioner.Add(group.get());
        benchmark::DoNotOptimize(unioner.Execute());
    }
}
BENCHMARK(BM_UnionOutlinesBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);

void FillSquares(BenchJob& job) {
    for (int i = 0; i < kManyVectors; ++i) {
        const double x = (i % 250) * 4.0, y = (i / 250) * 4.0;
        auto square = std::make_unique<zdContour>(-1, 0.001);
        square->AddLine(gePoint2(x, y), gePoint2(x + 3, y));
        square->AddLine(gePoint2(x + 3, y), gePoint2(x + 3, y + 3));
        square->AddLine(gePoint2(x + 3, y + 3), gePoint2(x, y + 3));
        square->AddLine(gePoint2(x, y + 3), gePoint2(x, y));
        job.Layer().AddObject(new gxCadContour(std::move(square)), true);
    }
}

void BM_SelectAll50000Vectors(benchmark::State& state) {
    BenchJob job;
    FillSquares(job);
    for (auto _ : state) {
        job.document->ClearSelection();
        benchmark::DoNotOptimize(job.document->RunCommand(kDocCmdSelectAllVectors));
    }
}
BENCHMARK(BM_SelectAll50000Vectors)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Delete50000Vectors(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BenchJob job;
        FillSquares(job);
        job.document->SelectAllVectors(true, true, true);
        state.ResumeTiming();
        job.document->DeleteSelectedObjects();
        state.PauseTiming();
        job.document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Delete50000Vectors)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
