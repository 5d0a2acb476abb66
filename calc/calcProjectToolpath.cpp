#include "calc/calcProjectToolpath.h"

#include "machining/mcCompositeToolpath.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcHeightGrid.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathProjector.h"
#include "util/zdProgress.h"

namespace {

std::unique_ptr<mcToolpath> ProjectOne(mcToolpath& toolpath, mcHeightGrid* model, double tolerance,
                                       const mcMaterialBlock& block, zdProgress* progress) {
    if (!model || !toolpath.GetTool())
        return nullptr;
    mcToolpathProjector projector;
    mcProjectorSetup setup;
    setup.liftOutside = true;
    setup.everywhere = false;
    setup.outsideHeight = -model->GetFrame().originZ;
    setup.inMM = block.IsInMM();
    if (progress)
        setup.progress = [progress](int percent) {
            return progress->SetPercent(percent) && !progress->IsCancelled();
        };
    if (!projector.Initialise(toolpath.GetTool(), model, setup))
        return nullptr;
    return projector.ProjectToolpath(toolpath, tolerance, false, block);
}

} // namespace

std::unique_ptr<mcToolpath> ProjectToolpathOntoModel(mcToolpath& toolpath, mcHeightGrid* model,
                                                     double tolerance, const mcMaterialBlock& block,
                                                     zdProgress* progress) {
    if (auto* composite = dynamic_cast<mcCompositeToolpath*>(&toolpath))
        return ProjectCompositeOntoModel(*composite, model, tolerance, block, progress);
    std::unique_ptr<mcToolpath> projected = ProjectOne(toolpath, model, tolerance, block, progress);
    if (projected)
        projected->CopyFrom(&toolpath,
                            {.entityGroup = true, .parameters = true, .mergeParameters = true, .ids = true});
    return projected;
}

std::unique_ptr<mcCompositeToolpath> ProjectCompositeOntoModel(mcCompositeToolpath& composite,
                                                               mcHeightGrid* model, double tolerance,
                                                               const mcMaterialBlock& block,
                                                               zdProgress* progress) {
    if (!model || !composite.GetTool())
        return nullptr;
    auto result = std::make_unique<mcCompositeToolpath>(
        composite.GetName(), composite.GetTool()->Clone(block.IsInMM()), composite.GetPosData(), nullptr);
    for (int i = 0; i < composite.GetMemberCount(); ++i)
        if (std::unique_ptr<mcToolpath> member =
                ProjectToolpathOntoModel(*composite.GetMember(i), model, tolerance, block, progress))
            result->AddToolpath(std::move(member));
    if (result->HasNoMembers())
        return nullptr;
    result->CopyFrom(&composite,
                     {.entityGroup = true, .parameters = true, .mergeParameters = true, .ids = true});
    return result;
}

void ProjectContourToolpathOntoModel(std::unique_ptr<mcContourGroupToolpath>& toolpath, mcHeightGrid* model,
                                     double tolerance, const mcMaterialBlock& block, zdProgress* progress) {
    if (!toolpath)
        return;
    std::unique_ptr<mcToolpath> projected =
        ProjectToolpathOntoModel(*toolpath, model, tolerance, block, progress);
    if (auto* path = dynamic_cast<mcContourGroupToolpath*>(projected.get())) {
        projected.release();
        toolpath.reset(path);
    }
}
