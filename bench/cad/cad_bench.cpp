// Finding drawing objects by UUID: the sorted object-id index against a walk of the layers, and
// an entity group of 100,000 references selected and deselected, and found (as a toolpath's
// calculation finds its vectors), in a drawing of as many objects.  The baseline of a lookup
// without the index is BM_LayerWalk_Find (a sample of the same lookups, per item).
#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxObjectUuidIndex.h"
#include "cad/gxSelectionList.h"
#include "cad/zeEntityGroup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {
constexpr int kObjects = 100000;
constexpr int kLayers = 10;

// A drawing of kObjects objects spread over kLayers layers, with their UUIDs in random order.
struct Drawing : gxCadDocument {
    Drawing() {
        for (int l = 0; l < kLayers; ++l) {
            gxCadLayer* layer = manager.GetLayerWithName(QString("Layer %1").arg(l));
            for (int i = 0; i < kObjects / kLayers; ++i) {
                auto* object = new gxCadObject;
                layer->AddObject(object, false);
                ids.push_back(object->GetId());
            }
        }
        std::shuffle(ids.begin(), ids.end(), std::mt19937(42));
    }
    gxCadLayerManager* GetLayerManager() override { return &manager; }
    gxSelectionList* GetSelectionList() override { return &selection; }

    gxCadLayerManager manager;
    gxSelectionList selection;
    std::vector<UUID> ids;
};

Drawing& TheDrawing() {
    static Drawing drawing;
    return drawing;
}

// Build the index over 100,000 objects and look every one of them up.
void BM_UuidIndex_BuildAndFind100k(benchmark::State& state) {
    Drawing& drawing = TheDrawing();
    for (auto _ : state) {
        gxObjectUuidIndex index;
        index.Build(&drawing.manager);
        int found = 0;
        for (const UUID& id : drawing.ids)
            found += index.Find(id) ? 1 : 0;
        if (found != kObjects)
            state.SkipWithError("an object was not found");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_UuidIndex_BuildAndFind100k)->Unit(benchmark::kMillisecond);

// The same lookups without the index: every one walks the layers (only a sample of them).
void BM_LayerWalk_Find(benchmark::State& state) {
    Drawing& drawing = TheDrawing();
    const auto lookups = size_t(state.range(0));
    for (auto _ : state) {
        int found = 0;
        for (size_t i = 0; i < lookups; ++i)
            found += drawing.manager.FindObjectById(drawing.ids[i]) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lookups));
}
BENCHMARK(BM_LayerWalk_Find)->Arg(1000)->Unit(benchmark::kMillisecond);

// The layer manager's lookup of every object by its UUID in one call.
void BM_LayerManager_FindObjectsByIds100k(benchmark::State& state) {
    Drawing& drawing = TheDrawing();
    for (auto _ : state) {
        std::unique_ptr<gxCadObjectList> found = drawing.manager.FindObjectsByIds(drawing.ids);
        if (!found || found->GetCount() != kObjects)
            state.SkipWithError("an object was not found");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_LayerManager_FindObjectsByIds100k)->Unit(benchmark::kMillisecond);

// Selecting and deselecting an entity group of every object, each change with its notices.
void BM_EntityGroup_SelectAndDeselect100k(benchmark::State& state) {
    Drawing& drawing = TheDrawing();
    zeEntityGroup group;
    for (const UUID& id : drawing.ids)
        group.AddUuid(id);
    for (auto _ : state) {
        const int selected = group.SetSelected(&drawing, true);
        const int deselected = group.SetSelected(&drawing, false);
        if (selected != kObjects || deselected != kObjects)
            state.SkipWithError("not every object changed");
    }
    state.SetItemsProcessed(state.iterations() * 2 * kObjects);
}
BENCHMARK(BM_EntityGroup_SelectAndDeselect100k)->Unit(benchmark::kMillisecond);

// Finding every object of an entity group of 100,000 references, as a calculation copies their
// contours.
void BM_EntityGroup_FindObjects100k(benchmark::State& state) {
    Drawing& drawing = TheDrawing();
    zeEntityGroup group;
    for (const UUID& id : drawing.ids)
        group.AddUuid(id);
    for (auto _ : state) {
        const std::vector<gxCadObject*> found = group.FindObjects(drawing.manager);
        if (std::count(found.begin(), found.end(), nullptr) != 0)
            state.SkipWithError("an object was not found");
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_EntityGroup_FindObjects100k)->Unit(benchmark::kMillisecond);
} // namespace
