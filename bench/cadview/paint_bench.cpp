// Redraw of a large imported drawing in the 2D view: N separate lines (a DXF of LINE entities)
// spread evenly over a 1000 x 1000 mm job, painted by the layer onto the view's 1280 x 800 image
// through the view's canvas, as a wheel-zoom step repaints it.  "whole": the drawing fitted;
// "zoomed": ten times closer, a tenth of it in view.  Goals: 50,000 lines under 30 ms and
// 500,000 under 300 ms.  "kept": the same whole view repainted as the view's window does it when
// neither the drawing nor the mapping changed since the last paint: the objects' stamp checked and
// the kept picture of the unselected objects laid down (what a tool's feedback, a selection
// handle or an exposed window repaints over); "kept after a change": the same paint when the
// drawing changed since the last one (the picture drawn afresh, then laid down).
//
// Baseline: QPainter drawing the same lines, mapped to the same pixels, with the same one-pixel
// pen onto the same image, one drawLine call per line (no culling: the raw cost of the strokes).
#include "cad/gui/gxPainterCanvas.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadView.h"
#include "geometry/zdContour.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 800; // pixels
constexpr double kJob = 1000.0;             // mm

struct Line {
    gePoint2 a, b;
};

// N short lines on a square grid, each a quarter of its cell long, turning with its index.
std::vector<Line> MakeLines(int count) {
    std::vector<Line> lines;
    lines.reserve(size_t(count));
    const int side = int(std::ceil(std::sqrt(double(count))));
    const double cell = kJob / side;
    for (int i = 0; i < count; ++i) {
        const double x = (i % side + 0.5) * cell, y = (i / side + 0.5) * cell;
        const double angle = 0.37 * i, half = 0.25 * cell;
        lines.push_back({{x - half * std::cos(angle), y - half * std::sin(angle)},
                         {x + half * std::cos(angle), y + half * std::sin(angle)}});
    }
    return lines;
}

struct Drawing {
    explicit Drawing(int count) : lines(MakeLines(count)) {
        auto owned = std::make_unique<gxCadLayer>(QStringLiteral("Lines"));
        gxCadLayer* lineLayer = owned.get();
        manager.AddLayer(std::move(owned), -1);
        for (const Line& line : lines) {
            auto contour = std::make_unique<zdContour>(0.001);
            contour->AppendPoint(line.a.x, line.a.y);
            contour->LineTo(gePoint3(line.b.x, line.b.y, 0));
            lineLayer->AddObject(new gxCadContour(std::move(contour)), false);
        }
        layer = lineLayer;
    }
    std::vector<Line> lines;
    gxCadLayerManager manager;
    const gxCadLayer* layer = nullptr;
};

// The view over the job: fitted (zoom 1) or `zoom` times closer about the job's centre.
void MapView(gxCadView& view, double zoom) {
    view.SetClientSize(kWidth, kHeight);
    const double scale = zoom * kHeight / kJob; // pixels per mm
    const double shownW = kWidth / scale, shownH = kHeight / scale;
    view.SetMapping(gePoint2(0.5 * kJob - 0.5 * shownW, 0.5 * kJob - 0.5 * shownH), scale, kHeight);
}

void PaintLayer(benchmark::State& state, double zoom) {
    const Drawing drawing(int(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    gxCadView view;
    MapView(view, zoom);
    for (auto _ : state) {
        image.fill(Qt::white);
        gxPainterCanvas canvas(image);
        view.SetCanvas(&canvas);
        drawing.layer->Draw(view, gxLayerPass::Unselected);
        canvas.End();
        view.SetCanvas(nullptr);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["lines"] = double(state.range(0));
}

// The whole view painted as the view's window paints it, keeping the picture: `changing`, after a
// change to the drawing each time (the stamp, the picture drawn afresh and laid down); else with
// the picture kept from the paint before.
void PaintKeptWhole(benchmark::State& state, bool changing) {
    const Drawing drawing(int(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    gxCadView view;
    MapView(view, 1.0);
    gxKeptPicture kept;
    uint64_t revision = 0;
    for (auto _ : state) {
        if (changing)
            ++revision;
        image.fill(Qt::white);
        gxPainterCanvas canvas(image);
        canvas.SetKeptPicture(&kept);
        view.SetCanvas(&canvas);
        drawing.manager.DrawUnselectedObjects(view, revision);
        canvas.End();
        view.SetCanvas(nullptr);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["lines"] = double(state.range(0));
    state.counters["recordings"] = double(kept.recordings);
}

void BM_RepaintKeptWhole(benchmark::State& state) {
    PaintKeptWhole(state, false);
}
void BM_PaintKeptWholeAfterAChange(benchmark::State& state) {
    PaintKeptWhole(state, true);
}

void BM_PaintLayerWhole(benchmark::State& state) {
    PaintLayer(state, 1.0);
}
void BM_PaintLayerZoomed(benchmark::State& state) {
    PaintLayer(state, 10.0);
}

// The baseline: the same lines through QPainter, one drawLine each.
void QPainterLines(benchmark::State& state, double zoom) {
    const std::vector<Line> lines = MakeLines(int(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    gxCadView view;
    MapView(view, zoom);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 0));
        for (const Line& line : lines)
            painter.drawLine(view.WorldToScreen(line.a), view.WorldToScreen(line.b));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["lines"] = double(state.range(0));
}

void BM_QPainterLinesWhole(benchmark::State& state) {
    QPainterLines(state, 1.0);
}
void BM_QPainterLinesZoomed(benchmark::State& state) {
    QPainterLines(state, 10.0);
}

BENCHMARK(BM_PaintLayerWhole)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintKeptWhole)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintKeptWholeAfterAChange)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterLinesWhole)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLayerZoomed)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterLinesZoomed)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
