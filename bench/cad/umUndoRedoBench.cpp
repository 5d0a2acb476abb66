// Undo and redo of one transform of 10,000 contour objects (the inverse and the matrix applied
// to every object found by UUID), and of deleting them (the objects held by the state put back
// in their places, then found by UUID and taken out again).
#include "cad/gxCadContour.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdContour.h"

#include <benchmark/benchmark.h>

namespace {
constexpr int kUndoObjects = 10000;

struct UndoDrawing : gxCadDocument {
    UndoDrawing() {
        gxCadLayer* layer = manager.GetLayerWithName(QStringLiteral("Layer 1"));
        for (int i = 0; i < kUndoObjects; ++i) {
            auto contour = std::make_unique<zdContour>(-1, 0.001);
            const double x = 12.0 * (i % 100), y = 12.0 * (i / 100);
            contour->AddLine(gePoint2(x, y), gePoint2(x + 10, y));
            contour->AddLine(gePoint2(x + 10, y), gePoint2(x + 10, y + 10));
            contour->AddLine(gePoint2(x + 10, y + 10), gePoint2(x, y));
            auto* object = new gxCadContour(std::move(contour));
            layer->AddObject(object, false);
            all.AddTail(object);
        }
    }
    gxCadLayerManager* GetLayerManager() override { return &manager; }
    gxSelectionList* GetSelectionList() override { return &selection; }

    gxCadLayerManager manager;
    gxSelectionList selection;
    gxCadObjectList all{false};
};

void BM_Undo_TransformUndoRedo10k(benchmark::State& state) {
    UndoDrawing drawing;
    umUndoRedoManager undo;
    const geMatrix3 move = TranslationMatrix2D(geVector2(5, 3));
    drawing.all.Transform(move);
    undo.AddState(std::make_unique<umVectorTransformState>(kUmMoveId, &drawing.all, move));
    for (auto _ : state) {
        benchmark::DoNotOptimize(undo.Undo(&drawing));
        benchmark::DoNotOptimize(undo.Redo(&drawing));
    }
}
BENCHMARK(BM_Undo_TransformUndoRedo10k)->Unit(benchmark::kMillisecond);

void BM_Undo_DeleteUndoRedo10k(benchmark::State& state) {
    UndoDrawing drawing;
    umUndoRedoManager undo;
    // The state takes the objects out and holds them.
    undo.AddState(std::make_unique<umVectorDeleteState>(kUmDeleteVectorsId, &drawing, drawing.all));
    for (auto _ : state) {
        benchmark::DoNotOptimize(undo.Undo(&drawing));
        benchmark::DoNotOptimize(undo.Redo(&drawing));
    }
}
BENCHMARK(BM_Undo_DeleteUndoRedo10k)->Unit(benchmark::kMillisecond);
} // namespace
