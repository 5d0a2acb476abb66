// Recalculate All beside calling the same drivers directly, in one run.
//
// The job: 24 squares of 30 mm, each with a profile (6 mm end mill, 6 deep), a pocket (3 mm end
// mill, 3 deep) and a drilling toolpath, 72 toolpaths made from the squares' contours.
// BM_RecalculateAll rebuilds them through RecalculateAllToolpaths (registry lookup, group
// bookkeeping, replacing each in place); BM_DriversDirect (the baseline) calls each toolpath's
// driver with the same request and drops the result.  Goal: Recalculate All within 5 % of the
// baseline.
#include "app/document/job/AppJob.h"
#include "calc/calcCarvingDrivers.h"
#include "calc/calcDrilling.h"
#include "calc/calcEditingForms.h"
#include "calc/calcPocket.h"
#include "calc/calcProfile.h"
#include "calc/calcRecalculation.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcToolpathManager.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace recalc_bench {

// Stands in for the user during a run: reports are dropped and a question is answered at once, so
// no calculation waits on a prompt or spends time on output.
class SilentSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override {}
    int Ask(const utDiagnostic&) override { return IDOK; }
};

constexpr int kSquares = 24;

// Squares sit on a 40 mm pitch, eight to a row, which leaves 10 mm between neighbours. Index 9 is
// column 1, row 1, so its corner is at (50, 50). The last, index 23, ends at (320, 120), 10 mm
// inside the 340 x 140 block that Job sets up; a larger kSquares or pitch needs a larger block.
std::unique_ptr<zdContourGroup> Square(int index) {
    const double x = 10.0 + 40.0 * (index % 8), y = 10.0 + 40.0 * (index / 8);
    auto contour = std::make_unique<zdContour>(0, 0.001);
    contour->AppendPoint(x, y);
    // The list ends on the starting corner, which closes the contour. Its first element spells out
    // std::pair because the list's type can't be deduced from bare braces.
    for (const auto& [px, py] : {std::pair{x + 30, y}, {x + 30, y + 30}, {x, y + 30}, {x, y}})
        contour->LineTo(px, py);
    auto group = std::make_unique<zdContourGroup>();
    group->AddTail(std::move(contour));
    return group;
}

// Step-over follows the diameter at 40 %: 2.4 mm for the 6 mm mill, 1.2 mm for the 3 mm one.
std::unique_ptr<mcEndMillTool> Mill(double diameter, double stepdown) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepdown;
    data.Stepover = 0.4 * diameter;
    return std::make_unique<mcEndMillTool>(data);
}

// Requests made by this object point back into it (the sink and the captured this), so it must
// outlive them and stay where it is.
struct Job {
    mcToolpathManager manager;
    calcRecalcDriverRegistry drivers;
    // Keyed by name, so names must be unique: a second toolpath of the same name would redirect
    // the first one to its own square.
    std::map<QString, int> squareOf; // toolpath name: its square
    SilentSink sink;

    Job() {
        GetAppMaterialBlock().Setup(true, 340, 140, 20, BLC, gePoint2(0, 0), Z_TOP);
        calcRegisterPocketDriver(drivers);
        calcRegisterDrillingDriver(drivers);
        calcRegisterProfileDriver(drivers);
        // The 6 mm mill serves both the profiles and the drilling toolpaths; the 3 mm mill serves
        // the pockets alone.
        const auto profileMill = Mill(6.0, 3.0), pocketMill = Mill(3.0, 3.0);
        for (int i = 0; i < kSquares; ++i) {
            const auto shape = Square(i);
            const QString n = QString::number(i);
            mcProfileParameterData profile(utJobContext::Millimetres());
            profile.Name = QStringLiteral("Profile ") + n;
            profile.CutDepth = 6.0;
            profile.Tolerance = 0.01;
            calcProfileRequest p;
            p.block = &GetAppMaterialBlock();
            p.cutter = calcResolveCutter(profileMill.get(), p.job);
            p.record = &profile;
            p.diagnostics = &sink;
            Add(QStringLiteral("Profile ") + n, i, std::move(CalculateProfileToolpath(*shape, p).toolpath));
            mcPocketParameterData pocket(utJobContext::Millimetres());
            pocket.Name = QStringLiteral("Pocket ") + n;
            pocket.CutDepth = 3.0;
            pocket.Tolerance = 0.01;
            calcPocketRequest k;
            k.block = &GetAppMaterialBlock();
            k.cutter = calcResolveCutter(pocketMill.get(), k.job);
            k.record = &pocket;
            k.diagnostics = &sink;
            Add(QStringLiteral("Pocket ") + n, i, std::move(CalculatePocketToolpath(*shape, k).toolpath));
            mcDrillParameterData drill(utJobContext::Millimetres());
            drill.Name = QStringLiteral("Drill ") + n;
            drill.CutDepth = 3.0;
            calcDrillingRequest d;
            d.block = &GetAppMaterialBlock();
            d.cutter = calcResolveCutter(profileMill.get(), d.job);
            d.record = &drill;
            d.diagnostics = &sink;
            Add(QStringLiteral("Drill ") + n, i, std::move(CalculateDrillingToolpath(*shape, d).toolpath));
        }
    }
    // A calculation that made no toolpath adds nothing, so the "toolpaths" counter falls below 72
    // if one fails here.
    void Add(const QString& name, int square, std::unique_ptr<mcToolpath> toolpath) {
        if (!toolpath)
            return;
        toolpath->SetName(name);
        squareOf[name] = square;
        manager.AddToolpath(std::move(toolpath));
    }
    calcRecalcRequest Request() {
        calcRecalcRequest request;
        request.block = &GetAppMaterialBlock();
        // Each call builds a new square and hands it over to the caller. The name must be one that
        // Add recorded, or at() throws.
        request.vectors = [this](const mcToolpath& toolpath) {
            return Square(squareOf.at(toolpath.GetName()));
        };
        request.diagnostics = &sink;
        return request;
    }
};

// Built on the first call, which both benchmarks make before their timed loops, so the initial
// calculations aren't measured. Both then work on the same manager.
Job& TheJob() {
    static Job job;
    return job;
}

void BM_RecalculateAll(benchmark::State& state) {
    Job& job = TheJob();
    const calcRecalcRequest request = job.Request();
    for (auto _ : state) {
        const calcRecalcAllResult all = RecalculateAllToolpaths(job.manager, job.drivers, request);
        if (!all.allSucceeded)
            state.SkipWithError("a toolpath failed");
    }
    state.counters["toolpaths"] = job.manager.GetCount();
}
// Wall time is used so that work a driver hands to other threads is counted too.
BENCHMARK(BM_RecalculateAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DriversDirect(benchmark::State& state) {
    Job& job = TheJob();
    const calcRecalcRequest request = job.Request();
    for (auto _ : state) {
        for (int i = 0; i < job.manager.GetCount(); ++i) {
            mcToolpath& stored = *job.manager.GetToolpath(i);
            const calcRecalcDriverRegistry::Driver* driver = job.drivers.Find(calcResolveEditingForm(stored));
            calcRecalcRequest one = request;
            // The shared request is copied and its group narrowed to this one toolpath, so each
            // driver call rebuilds a single toolpath.
            one.group = {&stored};
            calcRecalcResult made = (*driver)(stored, one);
            // The result dies at the end of this pass without reaching the manager; replacing the
            // stored toolpath is part of the other benchmark's cost only.
            benchmark::DoNotOptimize(made.toolpaths.data());
        }
    }
    state.counters["toolpaths"] = job.manager.GetCount();
}
BENCHMARK(BM_DriversDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace recalc_bench
