/*
 * Copies drawing objects in two passes: the first clones and transforms every source for each
 * placement, the second hands the finished copies to their layers. Until the second pass starts
 * the copies are owned locally, so an early return frees them and leaves the drawing as it was.
 */
#include "cad/gxDuplicateObjects.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxComponentPreview.h"

#include <memory>

bool gxDuplicateObjects(gxCadLayerManager& layers, const gxCadObjectList& sources,
                        const std::vector<geMatrix3>& placements, gxCadLayer* layer, gxCadObjectList& added) {
    std::vector<std::unique_ptr<gxCadObject>> copies;
    std::vector<gxCadLayer*> targets;
    for (const geMatrix3& placement : placements)
        for (const gxCadObject* source : sources) {
            gxCadLayer* target = layer ? layer : layers.GetLayerWithId(source->GetLayerId());
            std::unique_ptr<gxCadObject> copy = source->Clone();
            if (!copy || !target)
                return false;
            copy->SetSheetIndex(source->GetSheetIndex());
            // A copied component picture shows a copy of the component, which it then moves.
            if (gxComponentPreview* preview = GetComponentPreview(copy.get()))
                preview->DuplicateComponent();
            copy->Transform(placement);
            copies.push_back(std::move(copy));
            targets.push_back(target);
        }
    for (size_t i = 0; i < copies.size(); ++i) {
        gxCadObject* copy = copies[i].release();
        // A refused copy still belongs to this function and is deleted; the remaining copies are
        // still tried, so a partial result can return true.
        if (!targets[i]->AddObject(copy, false)) {
            delete copy;
            continue;
        }
        added.AddTail(copy);
    }
    return !added.IsEmpty();
}
