// A pocket of a 600 x 400 sign whose 50 letters (L, T, O with its counter, E) stand as islands:
// a 6 mm end mill, step-over 40 %, two levels of 3 mm.  The time of one pocket calculation (the
// regions' diagrams, the offset rings, the move buffers), the members it makes and their bytes.  The regions
// are independent: the argument is the thread count (1: one after another, as before; 0: the
// calculation's own choice, every core when two regions are large; 8: eight threads regardless).
#include "app/document/job/AppJob.h"
#include "calc/calcPocket.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketParameterData.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kLetters = 50;

class SilentSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override {}
};

void AddPolygon(zdContourGroup& group, const std::vector<gePoint2>& points) {
    auto c = std::make_unique<zdContour>(0.001);
    c->AppendPoint(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        c->LineTo(gePoint3(points[i], 0));
    c->LineTo(gePoint3(points.front(), 0));
    group.AddTail(c.release());
}

// A letter 30 wide and 40 high with strokes of 8 at (x, y).
void AddLetter(zdContourGroup& group, int which, double x, double y) {
    const double w = 30, h = 40, t = 8;
    auto at = [&](std::initializer_list<std::pair<double, double>> pts) {
        std::vector<gePoint2> p;
        for (auto [px, py] : pts)
            p.push_back(gePoint2(x + px, y + py));
        AddPolygon(group, p);
    };
    switch (which % 4) {
    case 0: // L
        at({{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}});
        break;
    case 1: // T
        at({{(w - t) / 2, 0},
            {(w + t) / 2, 0},
            {(w + t) / 2, h - t},
            {w, h - t},
            {w, h},
            {0, h},
            {0, h - t},
            {(w - t) / 2, h - t}});
        break;
    case 2: // O: its counter is a pocket region of its own
        at({{0, 0}, {w, 0}, {w, h}, {0, h}});
        at({{t, t}, {t, h - t}, {w - t, h - t}, {w - t, t}});
        break;
    default: // E
        at({{0, 0},
            {w, 0},
            {w, t},
            {t, t},
            {t, (h - t) / 2},
            {w * 0.8, (h - t) / 2},
            {w * 0.8, (h + t) / 2},
            {t, (h + t) / 2},
            {t, h - t},
            {w, h - t},
            {w, h},
            {0, h}});
        break;
    }
}

enum class SignKind { LettersAsIslands, LettersAsPockets, FourSigns };

std::unique_ptr<zdContourGroup> Sign(SignKind kind) {
    auto group = std::make_unique<zdContourGroup>(true);
    if (kind == SignKind::FourSigns) {
        for (int k = 0; k < 4; ++k) {
            const double ox = k * 700.0;
            AddPolygon(*group,
                       {gePoint2(ox, 0), gePoint2(ox + 600, 0), gePoint2(ox + 600, 400), gePoint2(ox, 400)});
            for (int i = 0; i < kLetters; ++i)
                AddLetter(*group, i, ox + 25 + (i % 10) * 57, 30 + (i / 10) * 72);
        }
        return group;
    }
    if (kind == SignKind::LettersAsIslands)
        AddPolygon(*group, {gePoint2(0, 0), gePoint2(600, 0), gePoint2(600, 400), gePoint2(0, 400)});
    for (int i = 0; i < kLetters; ++i)
        AddLetter(*group, i, 25 + (i % 10) * 57, 30 + (i / 10) * 72);
    return group;
}

void RunPocketSign(benchmark::State& state, SignKind kind) {
    const bool savedInMM = InMM();
    const mcMaterialBlock savedBlock = GetAppMaterialBlock();
    GetAppMaterialBlock().Setup(true, 600, 400, 20, BLC, gePoint2(0, 0), Z_TOP);
    SetAppInMM(true);
    const std::unique_ptr<zdContourGroup> sign = Sign(kind);
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6.0;
    data.Stepdown = 3.0;
    data.Stepover = 2.4;
    const mcEndMillTool mill(data);
    mcPocketParameterData record{utJobContext::FromApp()};
    record.Name = QStringLiteral("Sign");
    record.CutDepth = 6.0;
    record.Tolerance = 0.01;
    SilentSink sink;
    calcPocketRequest request;
    request.block = &GetAppMaterialBlock();
    request.cutter = calcResolveCutter(&mill, request.job);
    request.record = &record;
    request.diagnostics = &sink;
    request.timeLimit.timeoutSeconds = 600.0;
    request.threads = int(state.range(0));
    int members = 0;
    double moveBytes = 0;
    for (auto _ : state) {
        calcPocketResult result = CalculatePocketToolpath(*sign, request);
        if (!result.toolpath) {
            state.SkipWithError(result.messageId);
            break;
        }
        members = result.toolpath->GetMemberCount();
        moveBytes = 0;
        for (int i = 0; i < members; ++i)
            moveBytes += result.toolpath->GetMember(i)->GetMoveByteCount();
        benchmark::DoNotOptimize(result.toolpath.get());
    }
    state.counters["regions"] = members;
    state.counters["moveBytes"] = moveBytes;
    GetAppMaterialBlock() = savedBlock;
    SetAppInMM(savedInMM);
}
void BM_PocketSign(benchmark::State& state) {
    RunPocketSign(state, SignKind::LettersAsIslands);
}
// The letters themselves pocketed: 50 regions of like size.
void BM_PocketLetters(benchmark::State& state) {
    RunPocketSign(state, SignKind::LettersAsPockets);
}
// Four such signs side by side: four large regions.
void BM_PocketFourSigns(benchmark::State& state) {
    RunPocketSign(state, SignKind::FourSigns);
}
BENCHMARK(BM_PocketFourSigns)
    ->Arg(1)
    ->Arg(0)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_PocketLetters)
    ->Arg(1)
    ->Arg(0)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_PocketSign)->Arg(1)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
