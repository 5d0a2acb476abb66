// Ten components (instances of one 200 x 200-cell dome model, each placed, scaled and rotated
// differently, in merge mode) rebuilt into the composite model of a 250 x 250 mm job of
// 1000 x 1000 cells: the model manager's rebuild (clear, textures, the tree rendered on all
// cores, the selection highlight), the tree's render alone on one core and on all, and the
// baseline: the same ten placements merged cell by cell straight from the model grid's bilinear
// height, with no tree (what the render costs beyond the height lookups it must make).
// cells/s counts composite cells per second.
#include "model/TolvaneModelManager.h"
#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "model/cmModelHost.h"
#include "model/cmModelNode.h"
#include "model/rlfDrawableRelief.h"
#include "util/utDiagnostics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

constexpr double kJobMM = 250.0;
constexpr int kJobCells = 1000;
constexpr int kModelCells = 200;
constexpr double kModelMM = 40.0;
constexpr int kComponents = 10;

class BenchHost : public cmModelHost {
public:
    bool GetJobModelGrid(geBox3& box, int& nx, int& ny) override {
        box = geBox3(gePoint3(0.0, 0.0, 0.0), gePoint3(kJobMM, kJobMM, 20.0));
        nx = ny = kJobCells;
        return true;
    }
    utDiagnosticSink& Diagnostics() override { return utLogDiagnosticSink(); }
};

std::unique_ptr<cmModelNode> Dome() {
    auto grid = std::make_unique<cmMeshModel>(kModelCells, kModelCells, kModelMM, kModelMM);
    const double r = kModelMM / 2.0;
    for (int j = 0; j < kModelCells; ++j)
        for (int i = 0; i < kModelCells; ++i) {
            const double x = (i + 0.5) * kModelMM / kModelCells - r,
                         y = (j + 0.5) * kModelMM / kModelCells - r;
            const double d2 = r * r - x * x - y * y;
            grid->SetHeight(i, j, d2 > 0.0 ? float(std::sqrt(d2) * 0.25) : kCmNoHeight);
        }
    return std::make_unique<cmModelNode>(std::move(grid), kCmMerge, QStringLiteral("dome"));
}

geMatrix3 Placement(int k) {
    const double scale = 1.0 + 0.1 * k;
    const geMatrix3 m = TranslationMatrix2D({15.0 + 20.0 * k, 20.0 + 17.0 * (k % 5)}) *
                        RotationMatrix2D(gePoint2(0.0, 0.0), 9.0 * k) * ScalingMatrix2D({scale, scale});
    return m;
}

struct Scene {
    BenchHost host;
    TolvaneModelManager manager{&host};
    GUID model{};

    Scene() {
        std::unique_ptr<cmObjectNode> dome = Dome();
        model = dome->GetId();
        manager.AddModelNode(dome);
        for (int k = 0; k < kComponents; ++k) {
            std::unique_ptr<cmObjectNode> instance =
                std::make_unique<cmInstanceNode>(model, nullptr, &manager);
            instance->SetTransform(Placement(k), false);
            manager.AddNode(instance, true, nullptr);
        }
        manager.UpdateRootBounds();
    }
};

void BM_ManagerRebuild(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.manager.UpdateCompositeModel(false, false));
    state.counters["cells/s"] =
        benchmark::Counter(double(kJobCells) * kJobCells * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ManagerRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TreeRender(benchmark::State& state) {
#ifdef _OPENMP
    const int threads = state.range(0) == 0 ? omp_get_num_procs() : int(state.range(0));
    omp_set_num_threads(threads);
#endif
    Scene scene;
    cmMeshModel grid(kJobCells, kJobCells, kJobMM, kJobMM);
    for (auto _ : state) {
        grid.FillHeights(kCmNoHeight);
        benchmark::DoNotOptimize(scene.manager.Render(&grid, nullptr, nullptr, false, nullptr));
    }
#ifdef _OPENMP
    omp_set_num_threads(omp_get_num_procs());
#endif
    state.counters["cells/s"] =
        benchmark::Counter(double(kJobCells) * kJobCells * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TreeRender)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: every cell asks each placement's inverse for the model height and keeps the
// highest, on one core.
void BM_BaselineDirectMerge(benchmark::State& state) {
    const std::unique_ptr<cmModelNode> dome = Dome();
    const cmMeshModel& model = *dome->GetModel();
    std::vector<geMatrix3> inverses(kComponents);
    std::vector<float> scales(kComponents);
    for (int k = 0; k < kComponents; ++k) {
        Placement(k).Inverse(inverses[size_t(k)]);
        scales[size_t(k)] = float(1.0 + 0.1 * k) * 0.99999f;
    }
    cmMeshModel grid(kJobCells, kJobCells, kJobMM, kJobMM);
    const double cell = kJobMM / kJobCells;
    for (auto _ : state) {
        for (int j = 0; j < kJobCells; ++j)
            for (int i = 0; i < kJobCells; ++i) {
                float best = kCmNoHeight;
                for (int k = 0; k < kComponents; ++k) {
                    const gePoint2 p = inverses[size_t(k)] * gePoint2(i * cell, j * cell);
                    if (p.x < 0.0 || p.y < 0.0 || p.x > kModelMM || p.y > kModelMM)
                        continue;
                    const float h = model.GetHeightAt(p.x, p.y);
                    if (h != kCmNoHeight && (best == kCmNoHeight || h * scales[size_t(k)] > best))
                        best = h * scales[size_t(k)];
                }
                grid.At(i, j) = best;
            }
        benchmark::DoNotOptimize(grid.Heights());
    }
    state.counters["cells/s"] =
        benchmark::Counter(double(kJobCells) * kJobCells * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BaselineDirectMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
