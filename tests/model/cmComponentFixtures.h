#pragma once
// Small component trees for the node, tree and manager tests: a host over a fixed job grid and
// model nodes of known heights.
#include "model/TolvaneModelManager.h"
#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "model/cmModelHost.h"
#include "model/cmModelNode.h"
#include "support/RecordingSink.h"

#include <memory>

namespace cmComponentFixtures {

// A job of 100 x 50 mm at the origin, one cell per millimetre.
class FixedGridHost : public cmModelHost {
public:
    bool GetJobModelGrid(geBox3& box, int& nx, int& ny) override {
        box = geBox3(gePoint3(0.0, 0.0, 0.0), gePoint3(100.0, 50.0, 10.0));
        nx = 100;
        ny = 50;
        return true;
    }
    utDiagnosticSink& Diagnostics() override { return sink; }

    RecordingSink sink;
};

// A model node over (0, 0)-(w, h) with every height `height` (defined short of x = w and y = h),
// in merge mode.
inline std::unique_ptr<cmModelNode> FlatModel(double w, double h, float height, int cells = 10) {
    auto grid = std::make_unique<cmMeshModel>(cells, cells, w, h);
    grid->FillHeights(height);
    return std::make_unique<cmModelNode>(std::move(grid), kCmMerge, QStringLiteral("model"));
}

// Adds the model to the tree's list and places an instance of it at the root; the instance.
inline cmInstanceNode* PlaceInstance(cmModelTree& tree, const GUID& modelId, const geMatrix3& transform) {
    std::unique_ptr<cmObjectNode> instance = std::make_unique<cmInstanceNode>(modelId, nullptr, &tree);
    auto* placed = static_cast<cmInstanceNode*>(instance.get());
    placed->SetTransform(transform, false);
    tree.AddNode(instance, true, nullptr);
    tree.UpdateRootBounds();
    placed->UpdateHeightRange(); // as placing a component does; the range is stored with it
    return placed;
}

inline GUID AddModel(cmModelTree& tree, std::unique_ptr<cmModelNode> model) {
    const GUID id = model->GetId();
    std::unique_ptr<cmObjectNode> node = std::move(model);
    tree.AddModelNode(node);
    return id;
}

} // namespace cmComponentFixtures
