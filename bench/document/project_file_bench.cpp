// Saving and opening a large job: 100,000 contours on two layers and 10 toolpaths.
#include "app/document/ProjectFile.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdContour.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathPosData.h"
#include "util/utParameterObject.h"
#include "util/utUiHooks.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int kContours = 100000;
constexpr int kToolpaths = 10;

struct LargeJob {
    mcMaterialBlock block;
    utParameterObject parameters;
    gxCadLayerManager layers;
    mcToolpathManager toolpaths;
    mcToolpathPosData position{utJobContext::FromApp()};
    SimulationDisplaySettings shading;

    explicit LargeJob(bool fill) {
        if (!fill)
            return;
        block.Setup(true, 2400, 1200, 18, BLC, gePoint2(), Z_TOP);
        gxCadLayer* layers2[] = {layers.GetLayerWithName(QStringLiteral("Parts")),
                                 layers.GetLayerWithName(QStringLiteral("Holes"))};
        for (int i = 0; i < kContours; ++i) {
            const double x = (i % 400) * 6.0, y = (i / 400) * 4.8;
            auto square = std::make_unique<zdContour>(-1, 0.001);
            square->AddLine(gePoint2(x, y), gePoint2(x + 4, y));
            square->AddLine(gePoint2(x + 4, y), gePoint2(x + 4, y + 3));
            square->AddArc(gePoint2(x + 4, y + 3), gePoint2(x, y + 3), 0.4);
            square->AddLine(gePoint2(x, y + 3), gePoint2(x, y));
            layers2[i % 2]->AddObject(new gxCadContour(std::move(square)), false);
        }
        for (int i = 0; i < kToolpaths; ++i) {
            mcToolData data;
            data.ToolDia = 6.0;
            toolpaths.AddToolpath(std::make_unique<mcToolpath>(QStringLiteral("Profile %1").arg(i + 1),
                                                               std::make_unique<mcEndMillTool>(data),
                                                               position, nullptr));
        }
    }

    ProjectJob View() {
        ProjectJob job;
        job.block = &block;
        job.documentParameters = &parameters;
        job.layers = &layers;
        job.toolpaths = &toolpaths;
        job.positionData = &position;
        job.shading = &shading;
        return job;
    }
};

void BM_SaveLargeJob(benchmark::State& state) {
    QTemporaryDir folder;
    LargeJob job(true);
    ProjectJob view = job.View();
    const QString path = folder.filePath(QStringLiteral("large.gvx"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ProjectFile::Write(path, view).ok);
}
BENCHMARK(BM_SaveLargeJob)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenLargeJob(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.gvx"));
    {
        LargeJob source(true);
        ProjectJob view = source.View();
        ProjectFile::Write(path, view);
    }
    for (auto _ : state) {
        auto target = std::make_unique<LargeJob>(false);
        ProjectJob view = target->View();
        view.shading = nullptr; // keep the user's settings out of the measurement
        benchmark::DoNotOptimize(ProjectFile::Read(path, view).ok);
        state.PauseTiming(); // the job's own destruction is not the file's
        target.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLargeJob)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
