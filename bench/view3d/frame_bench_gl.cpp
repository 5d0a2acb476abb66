// Frame time of the OpenGL 3D view while the user turns a job of 1 million toolpath moves
// (a raster of feed moves on a 600 x 400 mm sheet, lifted and re-plunged every 1000 moves),
// in a 1024 x 768 view on Mesa's software renderer.  Each iteration is one arcball step and one
// full paint finished with glFinish; the first frame of a drag records the display list.  Goal: 33 ms (30
// frames a second).  Needs an X server: run under xvfb-run (scripts/gravix.sh bench does).
#include "bench/view3d/BenchGlMain.h"
#include "geometry/z3dDrawableList.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcToolpath.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kMoves = 1000000;
constexpr int kMovesPerPass = 1000;

class FrameView : public z3dGraphicsViewWidget {
public:
    using z3dGraphicsViewWidget::z3dGraphicsViewWidget;
    void Frame() {
        makeCurrent();
        paintGL();
        glFinish();
        doneCurrent();
    }
};

std::unique_ptr<mcToolpath> MakeJob() {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6.0;
    data.Stepdown = 2.0;
    data.Stepover = 1.0;
    data.FeedRate = 1000.0;
    data.PlungeRate = 300.0;
    mcToolpathPosData position{utJobContext::FromApp()};
    position.InMM = true;
    position.HomeX = position.HomeY = 0.0f;
    position.HomeZ = 20.0f;
    auto toolpath = std::make_unique<mcToolpath>(QStringLiteral("Raster"),
                                                 std::make_unique<mcEndMillTool>(data), position, nullptr);
    mcMoveBlock block;
    QString error;
    const bool built = mcMoveWriter::Build(
        [](mcMoveWriter& w) {
            gePoint3 at(0.0, 0.0, 20.0);
            w.WritePoint(kMoveStart, at);
            const auto line = [&](int32_t kind, const gePoint3& to) {
                w.WriteLine(kind, at, to);
                at = to;
            };
            int written = 0;
            for (int pass = 0; written < kMoves; ++pass) {
                const double y0 = (pass % 400) * 1.0;
                line(kMoveRapid, gePoint3(0.0, y0, 5.0));
                line(kMovePlunge, gePoint3(0.0, y0, -1.0 - (pass / 400) * 0.5));
                written += 2;
                for (int k = 0; k < kMovesPerPass - 3 && written < kMoves; ++k, ++written)
                    line(kMoveFeed, gePoint3(0.6 * (k + 1), y0 + ((k & 1) ? 0.5 : 0.0), at.z));
                line(kMoveRetract, gePoint3(at.x, at.y, 5.0));
                ++written;
            }
            w.WritePoint(kMoveEnd, at);
        },
        block, &error);
    if (!built || !toolpath->SetMoveData(std::move(block)))
        std::fprintf(stderr, "could not build the job: %s\n", qPrintable(error));
    return toolpath;
}

void BM_RotateMillionMoveJob(benchmark::State& state) {
    z3dDrawableList list;
    const std::unique_ptr<mcToolpath> job = MakeJob();
    list.Add(job.get(), true, false);
    FrameView view(&list);
    view.resize(1024, 768);
    view.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    view.ViewIso();
    CBallController& ball = view.Camera().Arcball();
    ball.BeginDrag(512, 384);
    view.SetNavigating(state.range(0) != 0);
    int step = 0;
    for (auto _ : state) {
        ball.Drag(512 + (step++ % 40) * 3, 384);
        view.Camera().UpdateModelView();
        view.Frame();
    }
    ball.EndDrag();
    view.SetNavigating(false);
    state.counters["moves"] = kMoves;
    state.counters["fps"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
// Argument 1: frames of a mouse drag (the drawables replayed from a display list); 0: every
// frame drawn afresh, as a repaint outside navigation is.
BENCHMARK(BM_RotateMillionMoveJob)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same frames without the toolpath decoding: the polylines of the job drawn from memory,
// to tell the renderer's share from the move walk's.
void BM_RotateMillionPointPolylines(benchmark::State& state) {
    class Polylines : public z3dDrawable {
    public:
        Polylines() {
            for (int pass = 0; pass < kMoves / kMovesPerPass; ++pass) {
                std::vector<gePoint3>& line = lines.emplace_back();
                const double y0 = (pass % 400) * 1.0;
                for (int k = 0; k < kMovesPerPass; ++k)
                    line.emplace_back(0.6 * k, y0 + ((k & 1) ? 0.5 : 0.0), -1.0);
            }
        }
        bool Draw(z3dGraphicsView* view) override {
            view->SetDrawColour(0x00F00000);
            for (const auto& line : lines)
                view->DrawPolyline(line.data(), int(line.size()));
            return true;
        }
        bool CalculateBounds() override {
            m_bounds = geBox3(gePoint3(0, 0, -1), gePoint3(600, 400, 0));
            return true;
        }
        std::vector<std::vector<gePoint3>> lines;
    };
    z3dDrawableList list;
    Polylines polylines;
    list.Add(&polylines, true, false);
    FrameView view(&list);
    view.resize(1024, 768);
    view.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    view.ViewIso();
    CBallController& ball = view.Camera().Arcball();
    ball.BeginDrag(512, 384);
    int step = 0;
    for (auto _ : state) {
        ball.Drag(512 + (step++ % 40) * 3, 384);
        view.Camera().UpdateModelView();
        view.Frame();
    }
    ball.EndDrag();
    state.counters["fps"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RotateMillionPointPolylines)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    return RunGlBenchmarks(argc, argv);
}
