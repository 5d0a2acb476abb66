/*
 * Turns a flat toolpath into a new one that follows a height grid. ProjectAny splits the work by
 * dynamic type: a plain toolpath goes to ProjectOne, a composite to ProjectComposite, which calls
 * ProjectAny again for its members, so composites may nest. Along that recursion ProgressShare
 * narrows the percentage range, and a cancel travels back up as a flag that drops whatever was
 * already projected. A null toolpath without the flag means that no projection resulted.
 */
#include "calc/calcProjectToolpath.h"

#include "machining/mcCompositeToolpath.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcHeightGrid.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathProjector.h"
#include "util/utProgressBar.h"
#include "util/zdProgress.h"

namespace {

// The part [first, first + share) of the caller's percentage that one member's projection fills.
struct ProgressShare {
    // Held by reference, so the bar must outlive the projection; nested shares all report to the
    // same one.
    utProgressBar& progress;
    double first = 0.0;
    double share = 100.0;
};

calcProjection<mcToolpath> ProjectOne(mcToolpath& toolpath, mcHeightGrid* model, double tolerance,
                                      const mcMaterialBlock& block, const ProgressShare& part) {
    // Without a model or a tool the answer is empty but not cancelled, which callers treat
    // differently.
    if (!model || !toolpath.GetTool())
        return {};
    mcToolpathProjector projector;
    mcProjectorSetup setup;
    setup.liftOutside = true;
    setup.everywhere = false;
    setup.outsideHeight = -model->GetFrame().originZ;
    setup.inMM = block.IsInMM();
    // Maps the projector's percentage onto this share: with first 50 and share 25, 40 percent is
    // shown as 60. The share is captured by reference, which holds because the projection runs
    // within this call.
    setup.progress = [&part](int percent) {
        return part.progress.SetPercent(int(part.first + part.share * percent / 100.0)) &&
               !part.progress.IsCancelled();
    };
    if (!projector.Initialise(toolpath.GetTool(), model, setup))
        return {};
    calcProjection<mcToolpath> out;
    out.toolpath = projector.ProjectToolpath(toolpath, tolerance, false, block);
    out.cancelled = projector.WasCancelled();
    // Whatever came back after a cancel is dropped, so a cancelled result never carries a
    // toolpath.
    if (out.cancelled)
        out.toolpath.reset();
    return out;
}

calcProjection<mcCompositeToolpath> ProjectComposite(mcCompositeToolpath& composite, mcHeightGrid* model,
                                                     double tolerance, const mcMaterialBlock& block,
                                                     const ProgressShare& part);

calcProjection<mcToolpath> ProjectAny(mcToolpath& toolpath, mcHeightGrid* model, double tolerance,
                                      const mcMaterialBlock& block, const ProgressShare& part) {
    if (auto* composite = dynamic_cast<mcCompositeToolpath*>(&toolpath)) {
        calcProjection<mcCompositeToolpath> projected =
            ProjectComposite(*composite, model, tolerance, block, part);
        // ProjectComposite has already copied the source's attributes, so the copy below is for
        // plain toolpaths only.
        return {std::move(projected.toolpath), projected.cancelled};
    }
    calcProjection<mcToolpath> projected = ProjectOne(toolpath, model, tolerance, block, part);
    if (projected.toolpath)
        projected.toolpath->CopyFrom(
            &toolpath, {.entityGroup = true, .parameters = true, .mergeParameters = true, .ids = true});
    return projected;
}

calcProjection<mcCompositeToolpath> ProjectComposite(mcCompositeToolpath& composite, mcHeightGrid* model,
                                                     double tolerance, const mcMaterialBlock& block,
                                                     const ProgressShare& part) {
    if (!model || !composite.GetTool())
        return {};
    auto result = std::make_unique<mcCompositeToolpath>(
        composite.GetName(), composite.GetTool()->Clone(block.IsInMM()), composite.GetPosData(), nullptr);
    const int count = composite.GetMemberCount();
    for (int i = 0; i < count; ++i) {
        // Members get equal slices whatever their length: of four members the third (i = 2) starts
        // at 50 and fills 25 of a full bar. With no members the loop does not run, so count is
        // never a zero divisor.
        const ProgressShare member{part.progress, part.first + part.share * i / count, part.share / count};
        calcProjection<mcToolpath> projected =
            ProjectAny(*composite.GetMember(i), model, tolerance, block, member);
        // One cancelled member ends the whole composite; those already collected in result are
        // destroyed with it.
        if (projected.cancelled)
            return {nullptr, true};
        if (projected.toolpath)
            result->AddToolpath(std::move(projected.toolpath));
    }
    if (result->HasNoMembers())
        return {};
    result->CopyFrom(&composite,
                     {.entityGroup = true, .parameters = true, .mergeParameters = true, .ids = true});
    return {std::move(result), false};
}

utProgressBar& ProgressOrRun(utProgressBar* progress) {
    return progress ? *progress : zdProgress::Reporter();
}

} // namespace

calcProjection<mcToolpath> ProjectToolpathOntoModel(mcToolpath& toolpath, mcHeightGrid* model,
                                                    double tolerance, const mcMaterialBlock& block,
                                                    utProgressBar* progress) {
    return ProjectAny(toolpath, model, tolerance, block, {ProgressOrRun(progress)});
}

calcProjection<mcCompositeToolpath> ProjectCompositeOntoModel(mcCompositeToolpath& composite,
                                                              mcHeightGrid* model, double tolerance,
                                                              const mcMaterialBlock& block,
                                                              utProgressBar* progress) {
    return ProjectComposite(composite, model, tolerance, block, {ProgressOrRun(progress)});
}

bool ProjectContourToolpathOntoModel(std::unique_ptr<mcContourGroupToolpath>& toolpath, mcHeightGrid* model,
                                     double tolerance, const mcMaterialBlock& block,
                                     utProgressBar* progress) {
    if (!toolpath)
        return false;
    calcProjection<mcToolpath> projected =
        ProjectToolpathOntoModel(*toolpath, model, tolerance, block, progress);
    if (projected.cancelled) {
        toolpath.reset();
        return true;
    }
    // Ownership moves only after the cast succeeds. With no projection, or one of another type,
    // the flat toolpath stays.
    if (auto* path = dynamic_cast<mcContourGroupToolpath*>(projected.toolpath.get())) {
        // Released before the reset, so that two owners never hold the same path.
        projected.toolpath.release();
        toolpath.reset(path);
    }
    return false;
}
