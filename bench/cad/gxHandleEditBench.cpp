// Node editing on a contour of 50,000 line spans shown whole in a 400 x 300 view drawn into a
// QImage, as on the screen: building the handle list (must stay under 20 ms) and one mouse move
// of a node drag (must stay under 16.7 ms, one frame at 60 Hz).  Baseline: the same move drawn
// the plain way, the whole working copy and every handle in XOR, at the same flattening
// tolerance (the view's drawing tolerance / 10).
#include "cad/gui/gxPainterCanvas.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadView.h"
#include "cad/gxCadViewHost.h"
#include "cad/gxContourHandleList.h"
#include "cad/gxHandleEditTool.h"
#include "cad/gxSelectionList.h"
#include "geometry/zdContour.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

namespace {

constexpr int kNodes = 50000;

// A zigzag across the material: kNodes nodes, all in view.
std::unique_ptr<zdContour> Zigzag() {
    auto contour = std::make_unique<zdContour>(-1, 0.001);
    for (int i = 0; i + 1 < kNodes; ++i) {
        const double x0 = 40.0 * i / kNodes, x1 = 40.0 * (i + 1) / kNodes;
        contour->AddLine(gePoint2(x0, (i % 2) ? 20.0 : 10.0), gePoint2(x1, ((i + 1) % 2) ? 20.0 : 10.0));
    }
    return contour;
}

class BenchHost : public gxCadViewHost {
public:
    explicit BenchHost(QImage& image) : m_canvas(image) {}
    void InvalidateRect(const QRect&, bool) override {}
    void ScrollPixels(int, int) override {}
    void SetMouseCapture(bool) override {}
    bool IsMouseCapturedElsewhere() const override { return false; }
    void SetScrollBar(gxScrollBar, int, int) override {}
    QPoint CursorClientPosition() const override { return {}; }
    gxCanvas* WindowCanvas() override { return &m_canvas; }
    void MappingChanged() override {}

private:
    gxPainterCanvas m_canvas;
};

struct Drawing : gxCadDocument {
    Drawing() {
        manager.CreateDefaultLayer();
        object = new gxCadContour(Zigzag());
        manager.GetActiveLayer()->AddObject(object, false);
    }
    gxCadLayerManager* GetLayerManager() override { return &manager; }
    gxSelectionList* GetSelectionList() override { return &selection; }

    gxCadLayerManager manager;
    gxSelectionList selection;
    gxCadContour* object = nullptr;
};

struct Scene {
    Scene() : image(400, 300, QImage::Format_RGB32), host(image) {
        image.fill(Qt::white);
        view.SetClientSize(400, 300);
        view.SetMapping({0, 0}, 10, 300);
        view.SetDocument(&drawing);
        view.SetHost(&host);
        drawing.selection.Add(drawing.object, true, false);
    }
    QImage image;
    BenchHost host;
    Drawing drawing;
    gxCadView view;
};

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "bench_cad";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

void BM_BuildHandleList(benchmark::State& state) {
    App();
    Scene scene;
    for (auto _ : state) {
        std::unique_ptr<gxHandleList> list = scene.drawing.object->CreateHandleList();
        benchmark::DoNotOptimize(list.get());
    }
}
BENCHMARK(BM_BuildHandleList)->Unit(benchmark::kMillisecond);

void BM_DragOneNodeMouseMove(benchmark::State& state) {
    App();
    Scene scene;
    gxHandleEditTool tool(&scene.drawing);
    tool.Activate(&scene.view);
    const gePoint2 node = scene.drawing.object->GetContour()->GetSpanByIndex(kNodes / 2)->StartPoint2D();
    const QPoint press = scene.view.WorldToPixel(node);
    tool.OnLButtonDown(scene.view, MK_LBUTTON, press, node);
    int step = 0;
    for (auto _ : state) {
        const QPoint pixel = press + QPoint(5 + (step++ % 20), 7);
        tool.OnMouseMove(scene.view, MK_LBUTTON, pixel, scene.view.ScreenToWorld(pixel));
    }
    if (tool.GetHandleList()->CountSelected() != 1)
        state.SkipWithError("the drag did not grab one node");
}
BENCHMARK(BM_DragOneNodeMouseMove)->Unit(benchmark::kMillisecond);

// Baseline: the same move drawn whole.
void BM_DragOneNodeFullRedrawBaseline(benchmark::State& state) {
    App();
    Scene scene;
    std::unique_ptr<gxHandleList> owned = scene.drawing.object->CreateHandleList();
    auto& list = static_cast<gxContourHandleList&>(*owned);
    list.HandleAt(kNodes / 2)->SetSelected(true, &list, true);
    const double tolerance = scene.view.GetDrawingTolerance() * kGxFineFlattenFraction;
    int step = 0;
    for (auto _ : state) {
        gxCadViewMemDraw draw(scene.view);
        for (int pass = 0; pass < 2; ++pass) { // erase the old picture, draw the new one
            list.MoveSelectedBy(0.5 + 0.1 * (step++ % 20), 0.7);
            list.ApplyToContour(true);
            const int count = list.WorkingCopy()->GetPolygon(scene.view.PointBuffer(), tolerance);
            scene.view.DrawPointArray(count, true);
            list.DrawAll(scene.view, true);
        }
    }
}
BENCHMARK(BM_DragOneNodeFullRedrawBaseline)->Unit(benchmark::kMillisecond);

} // namespace
