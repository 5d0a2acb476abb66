// One (nearly) isometric 1920 x 1080 frame of a 1000 x 1000-cell composite model (a 250 x 250 mm dome
// with ripples), ray-cast by the relief drawable on all cores into the view's frame and blitted,
// in full and in the coarse 2 x 2-pixel blocks of a navigating view; the baseline draws the same
// grid as 2 million lit triangles (one display list of triangle strips, compiled once) through
// Mesa's llvmpipe in the same view.  Goals: the full frame no slower than llvmpipe's, the coarse
// frame at most a quarter of the full one.  Needs an X server: run under xvfb-run (scripts/
// gravix.sh bench does).
#include "bench/view3d/BenchGlMain.h"
#include "geometry/z3dDrawableList.h"
#include "model/rlfDrawableRelief.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kCells = 1000;
constexpr double kSideMM = 250.0;
constexpr int kWidth = 1920, kHeight = 1080;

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

float Height(int c, int r) {
    const double x = c - kCells / 2.0, y = r - kCells / 2.0;
    const double d = std::hypot(x, y) / (kCells / 2.0);
    return float(std::max(0.0, 20.0 * (1.0 - d * d)) + 1.5 * std::sin(c * 0.05) * std::cos(r * 0.07) + 2.0);
}

std::unique_ptr<rlfDrawableRelief> MakeRelief() {
    auto relief = std::make_unique<rlfDrawableRelief>(kCells, kCells, kSideMM, kSideMM);
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c)
            relief->SetHeight(c, r, Height(c, r));
    relief->HeightsChanged(false);
    return relief;
}

// The same grid as triangles: two per cell, lit per vertex, replayed from one display list.
class TriangleGrid : public z3dDrawable {
public:
    bool Draw(z3dGraphicsView*) override {
        if (!m_list) {
            m_list = glGenLists(1);
            glNewList(m_list, GL_COMPILE);
            const double cell = kSideMM / (kCells - 1);
            for (int r = 0; r + 1 < kCells; ++r) {
                glBegin(GL_TRIANGLE_STRIP);
                for (int c = 0; c < kCells; ++c)
                    for (int k = 1; k >= 0; --k) {
                        const int row = r + k;
                        const double dx =
                            Height(std::min(c + 1, kCells - 1), row) - Height(std::max(c - 1, 0), row);
                        const double dy =
                            Height(c, std::min(row + 1, kCells - 1)) - Height(c, std::max(row - 1, 0));
                        glNormal3d(-dx, -dy, 2.0 * cell);
                        glVertex3d(c * cell, row * cell, Height(c, row));
                    }
                glEnd();
            }
            glEndList();
        }
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        glEnable(GL_COLOR_MATERIAL);
        glColor3ub(200, 200, 20);
        glCallList(m_list);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHTING);
        return true;
    }
    bool CalculateBounds() override {
        m_bounds = geBox3(gePoint3(0, 0, 0), gePoint3(kSideMM, kSideMM, 25.0));
        return true;
    }

private:
    GLuint m_list = 0;
};

void RunFrames(benchmark::State& state, z3dDrawable& drawable, bool navigating) {
    z3dDrawableList list;
    list.Add(&drawable, true, false);
    FrameView view(&list);
    view.resize(kWidth, kHeight);
    view.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    view.ViewIso();
    view.ZoomToFit();
    view.SetNavigating(navigating);
    view.Frame(); // display lists and caches made outside the timing
    // A frame the view already shows is not drawn again: each one turns the view by a pixel.
    CBallController& ball = view.Camera().Arcball();
    ball.BeginDrag(kWidth / 2, kHeight / 2);
    int step = 0;
    for (auto _ : state) {
        ball.Drag(kWidth / 2 + (step++ % 2), kHeight / 2);
        view.Camera().UpdateModelView();
        view.Frame();
    }
    ball.EndDrag();
    view.SetNavigating(false);
    state.counters["fps"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

// Argument 1: the coarse frame of a navigating view; 0: the full frame.
void BM_ReliefRayCastFrame(benchmark::State& state) {
    const std::unique_ptr<rlfDrawableRelief> relief = MakeRelief();
    RunFrames(state, *relief, state.range(0) != 0);
}
BENCHMARK(BM_ReliefRayCastFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LlvmpipeTriangleFrame(benchmark::State& state) {
    TriangleGrid grid;
    RunFrames(state, grid, false);
    state.counters["triangles"] = 2.0 * (kCells - 1) * (kCells - 1);
}
BENCHMARK(BM_LlvmpipeTriangleFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return RunGlBenchmarks(argc, argv);
}
