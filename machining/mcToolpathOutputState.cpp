/*
 * Both constructors fill the information record, then let ReadCapabilities ask the output what it
 * supports and start the walk over the moves. That order matters: the walk is built with
 * arcsWhole, and the rotary check needs rotarySupported. Problems end up in the failed flag, so a
 * caller has to ask HasFailed before using the state.
 */
#include "machining/mcToolpathOutputState.h"

#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathOutput.h"

mcToolpathOutputState::mcToolpathOutputState(mcToolpath* toolpath, mcToolpathOutput* output,
                                             const mcToolpathOutputState* resumeFrom)
    : toolpath(toolpath), output(output) {
    if (!toolpath || !output) {
        failed = true;
        return;
    }
    if (resumeFrom) {
        // Only the information record is taken over; the walk starts again at the first record.
        info.CopyFrom(resumeFrom->info);
    } else if (const mcMaterialBlock* block = toolpath->GetJobBlock();
               !block || !info.SetFromToolpath(*toolpath, utJobContext::InUnits(block->IsInMM()), *block)) {
        failed = true;
        return;
    }
    ReadCapabilities();
}

mcToolpathOutputState::mcToolpathOutputState(mcToolpath* toolpath, mcToolpathOutput* output,
                                             const utJobContext& job, const mcMaterialBlock& material)
    : toolpath(toolpath), output(output) {
    if (!toolpath || !output || !info.SetFromToolpath(*toolpath, job, material)) {
        failed = true;
        return;
    }
    ReadCapabilities();
}

void mcToolpathOutputState::ReadCapabilities() {
    arcsWhole = output->SupportsFeature(kFeatureArcs);
    rotarySupported = output->SupportsFeature(kFeatureRotary);
    rapidPlungeToStartZ = output->SupportsFeature(kFeatureRapidPlungeToStartZ);
    tapeSplitting = output->SupportsFeature(kFeatureTapeSplitting);
    StartWalk(*toolpath);
}

void mcToolpathOutputState::StartWalk(mcToolpath& moves) {
    // Without moves the walk stays empty, and CurrentRecord then answers null.
    walk.reset();
    walkToolpath = &moves;
    if (!moves.IsEmpty() && moves.GetMoveData())
        walk.emplace(moves.GetMoveData(), size_t(moves.GetMoveByteCount()),
                     mcMoveWalkOptions{arcsWhole, showSkipped});
    rotaryRun = moves.GetBool(QStringLiteral("IsRotaryToolpath"), false, false);
    // Not cleared here, so one rotary member leaves the state failed even when a plain member
    // follows.
    if (rotaryRun && !rotarySupported)
        failed = true;
}
