#pragma once
// The model a calculation's "ProjectToolpath" drapes its toolpath over: the document's composite
// model when its model manager holds one with heights, else none.
#include "app/document/TolvaneCadDoc.h"
#include "model/TolvaneModelManager.h"
#include "model/rlfDrawableRelief.h"

inline mcHeightGrid* TolvaneProjectionModel(gxCadDocument* document) {
    auto* job = dynamic_cast<TolvaneCadDoc*>(document);
    rlfDrawableRelief* composite = job ? job->GetModelManager().GetCompositeModel() : nullptr;
    return composite && composite->GetHeightArray().IsAllocated() ? composite : nullptr;
}
