// Time to switch to the 3D tab for a whole road's job, as the user does it with "Display 3D View"
// after working in the drawing: the command, the tab coming forward and its first full frame
// (the renderer finished).  The job: a 300 x 200 x 18 mm sign (a rounded plate,
// four holes, a star, a rounded pocket with a boss) with its profile, pocket, V-carve and drilling
// toolpaths (about 17,000 moves together, shaped as those calculations leave them) and the
// material simulation of all four, in a 1280 x 800 window on Mesa's software renderer.  Goal:
// under 0.5 s.  A switch back to an unchanged scene shows the frame the view kept; one after the
// scene changed (a Calculate, a simulation) draws it afresh (BM_SwitchTo3dTabAfterASceneChange).
// Baseline: the same view's frame drawn afresh alone (BM_RepaintOf3dTab), the least a switch that
// draws can cost.  Needs an X server: run under xvfb-run (scripts/gravix.sh bench does).
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "bench/view3d/BenchGlMain.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdContour.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "support/AppTestHarness.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QImage>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kDisplay3dView = 32917;
constexpr int kDisplay2dView = 32918;
constexpr int kFileNew = 57600;
constexpr double kWidth = 300, kHeight = 200, kThickness = 18; // mm

using Polyline = std::vector<gePoint2>;

Polyline Circle(double cx, double cy, double r, int sides = 72) {
    Polyline p;
    for (int i = 0; i <= sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

Polyline RoundedRectangle(double x0, double y0, double x1, double y1, double r) {
    const gePoint2 centres[] = {{x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
    Polyline p;
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= 12; ++i) {
            const double a = (corner * 90 - 90 + i * 7.5) * std::numbers::pi / 180;
            p.emplace_back(centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a));
        }
    p.push_back(p.front());
    return p;
}

Polyline Star(double cx, double cy, double outer, double inner) {
    Polyline p;
    for (int i = 0; i <= 10; ++i) {
        const double a = std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double r = (i % 2) ? inner : outer;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

// The sign as drawn.
std::vector<Polyline> Drawing() {
    return {RoundedRectangle(10, 10, 290, 190, 15),
            Circle(25, 25, 4),
            Circle(275, 25, 4),
            Circle(275, 175, 4),
            Circle(25, 175, 4),
            Star(80, 100, 45, 18),
            RoundedRectangle(160, 50, 270, 150, 12),
            Circle(215, 100, 15)};
}

// A toolpath of cuts along polylines at their depths (mm below the top), each entered by a rapid
// and a plunge and left by a retract.
std::unique_ptr<mcToolpath> Toolpath(const QString& name, double diameter,
                                     const std::vector<std::pair<Polyline, double>>& cuts) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = 3.0;
    data.Stepover = diameter * 0.4;
    data.FeedRate = 1500.0;
    data.PlungeRate = 500.0;
    mcToolpathPosData position{utJobContext::InUnits(true)};
    position.InMM = true;
    position.HomeZ = 20.0f;
    auto toolpath =
        std::make_unique<mcToolpath>(name, std::make_unique<mcEndMillTool>(data), position, nullptr);
    mcMoveBlock block;
    mcMoveWriter::Build(
        [&](mcMoveWriter& w) {
            gePoint3 at(0, 0, 20);
            w.WritePoint(kMoveStart, at);
            const auto go = [&](int32_t kind, const gePoint3& to) {
                w.WriteLine(kind, at, to);
                at = to;
            };
            for (const auto& [line, depth] : cuts) {
                go(kMoveRapid, gePoint3(line.front(), 5));
                go(kMovePlunge, gePoint3(line.front(), -depth));
                for (size_t i = 1; i < line.size(); ++i)
                    go(kMoveFeed, gePoint3(line[i], -depth));
                go(kMoveRetract, gePoint3(at.x, at.y, 5));
            }
            w.WritePoint(kMoveEnd, at);
        },
        block, nullptr);
    toolpath->SetMoveData(std::move(block));
    return toolpath;
}

// The four toolpaths of the road, shaped as their calculations leave them.
void AddRoadToolpaths(mcToolpathManager& toolpaths) {
    std::vector<std::pair<Polyline, double>> profile;
    for (double depth : {6.0, 12.0, 18.5})
        profile.emplace_back(RoundedRectangle(7, 7, 293, 193, 18), depth);
    toolpaths.AddToolpath(Toolpath(QStringLiteral("Profile 1"), 6, profile));

    std::vector<std::pair<Polyline, double>> pocket; // rings inwards to the boss, two levels
    for (double depth : {3.0, 6.0})
        for (double inset = 3; inset < 32; inset += 2.4) {
            Polyline ring = RoundedRectangle(160 + inset, 50 + inset, 270 - inset, 150 - inset,
                                             std::max(1.0, 12 - inset * 0.3));
            pocket.emplace_back(ring, depth);
        }
    toolpaths.AddToolpath(Toolpath(QStringLiteral("Pocket 1"), 6, pocket));

    std::vector<std::pair<Polyline, double>> vcarve; // a dense medial sweep inside the star
    for (int pass = 0; pass < 40; ++pass) {
        const double shrink = 1.0 - pass / 42.0;
        Polyline star = Star(80, 100, 45 * shrink, 18 * shrink);
        Polyline fine;
        for (size_t i = 0; i + 1 < star.size(); ++i)
            for (int k = 0; k < 25; ++k) {
                const double t = k / 25.0;
                fine.emplace_back(star[i].x + t * (star[i + 1].x - star[i].x),
                                  star[i].y + t * (star[i + 1].y - star[i].y));
            }
        fine.push_back(star.back());
        vcarve.emplace_back(fine, 0.2 + pass * 0.12);
    }
    toolpaths.AddToolpath(Toolpath(QStringLiteral("V-Carve 1"), 3, vcarve));

    std::vector<std::pair<Polyline, double>> drill;
    for (const gePoint2& hole : {gePoint2(25, 25), gePoint2(275, 25), gePoint2(275, 175), gePoint2(25, 175)})
        for (double peck : {3.0, 6.0, 9.0, 12.0, 18.5})
            drill.emplace_back(Polyline{hole, hole}, peck);
    toolpaths.AddToolpath(Toolpath(QStringLiteral("Drill 1"), 6, drill));
}

void Settle() {
    for (int i = 0; i < 10; ++i)
        AppTestHarness::ProcessEvents();
}

// The application with the road's job open on its drawing tab.
class RoadJob {
public:
    RoadJob() {
        m_harness.Start();
        m_harness.Frame().resize(1280, 800);
        m_harness.Frame().show();
        mcMaterialBlock block;
        block.Setup(true, kWidth, kHeight, kThickness, BLC, gePoint2(0, 0), Z_TOP);
        {
            NewDocumentRequest pending(QString(), block);
            m_harness.Run(kFileNew);
        }
        Settle();
        TolvaneCadDoc& document = *m_harness.App().GetTolvaneCadDoc();
        for (const Polyline& line : Drawing()) {
            auto contour = std::make_unique<zdContour>(0.001);
            contour->AppendPoint(line.front());
            for (size_t i = 1; i < line.size(); ++i)
                contour->LineTo(gePoint3(line[i], 0));
            document.GetLayerManager()->GetActiveLayer()->AddObject(new gxCadContour(std::move(contour)),
                                                                    true);
        }
        AddRoadToolpaths(GetAppToolpathManager());
        document.SimulateToolpath();
        m_harness.Run(kDisplay2dView);
        Settle();
    }
    ~RoadJob() { GetAppToolpathManager().DeleteAllToolpaths(); }

    // Display 3D View: the command, the events that bring the tab forward and paint it, and the
    // renderer finished.
    void SwitchTo3d() {
        m_harness.Run(kDisplay3dView);
        AppTestHarness::ProcessEvents();
        Finish();
    }
    // One full frame of the view as it stands, drawn afresh and read back.
    void Frame3d() {
        if (z3dGraphicsViewWidget* view = m_harness.App().Get3dView(false)) {
            view->Redraw(true);
            benchmark::DoNotOptimize(view->grabFramebuffer());
        }
    }
    // What a Calculate or a simulation does to the scene while the drawing tab is in front.
    void ChangeScene() {
        if (z3dGraphicsViewWidget* view = m_harness.App().Get3dView(false))
            view->Invalidate();
    }
    void Finish() {
        if (z3dGraphicsViewWidget* view = m_harness.App().Get3dView(false)) {
            view->makeCurrent();
            glFinish();
            view->doneCurrent();
        }
    }
    void SwitchTo2d() {
        m_harness.Run(kDisplay2dView);
        Settle();
    }

private:
    AppTestHarness m_harness;
};

// The first switch of a session: the 3D view and its OpenGL context are made on the way.
void BM_FirstSwitchTo3dTab(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto job = std::make_unique<RoadJob>();
        state.ResumeTiming();
        job->SwitchTo3d();
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSwitchTo3dTab)->Unit(benchmark::kMillisecond)->Iterations(3);

// Later switches back from the drawing tab.
void BM_SwitchTo3dTab(benchmark::State& state) {
    RoadJob job;
    job.SwitchTo3d();
    for (auto _ : state) {
        state.PauseTiming();
        job.SwitchTo2d();
        state.ResumeTiming();
        job.SwitchTo3d();
    }
}
BENCHMARK(BM_SwitchTo3dTab)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Switches back from the drawing tab after the scene changed: the frame is drawn afresh.
void BM_SwitchTo3dTabAfterASceneChange(benchmark::State& state) {
    RoadJob job;
    job.SwitchTo3d();
    for (auto _ : state) {
        state.PauseTiming();
        job.SwitchTo2d();
        job.ChangeScene();
        state.ResumeTiming();
        job.SwitchTo3d();
    }
}
BENCHMARK(BM_SwitchTo3dTabAfterASceneChange)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Baseline: one full frame of the 3D tab already in front.
void BM_RepaintOf3dTab(benchmark::State& state) {
    RoadJob job;
    job.SwitchTo3d();
    for (auto _ : state)
        job.Frame3d();
}
BENCHMARK(BM_RepaintOf3dTab)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    return RunGlBenchmarks(argc, argv, QStringLiteral("Fusion"));
}
