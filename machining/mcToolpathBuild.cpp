/*
 * Builds a move block by running one callback twice, first through a writer that only measures and
 * then through one made with the measured size. The callback must produce the same moves both
 * times, so it may not use up or change its own input. The file also supplies the chord tolerances
 * for such builds.
 */
#include "machining/mcToolpathBuild.h"

#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveBlock.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <optional>

double WallArcTolerance(const utJobContext& job, double recordTolerance) {
    // The limit is kept in millimetres; for an inch job 0.01 becomes about 0.0004.
    const double wall = job.ByUnits(kWallArcToleranceMM, kWallArcToleranceMM / 25.4);
    return recordTolerance > 0.0 ? std::min(recordTolerance, wall) : wall;
}

double BuildTolerance(const mcTool& tool, const mcToolpathPosData& pos) {
    const double radius = tool.GetRadius(pos.InMM);
    return std::max(kToolRadiusToleranceShare * radius, MoveTolerance(utJobContext::InUnits(pos.InMM)));
}

bool BuildMoveBlock(const mcToolpath& toolpath, const mcMaterialBlock& material,
                    const std::function<bool(mcMoveBuilder&)>& build, mcMoveBlock& block, QString& error) {
    block.Clear();
    mcMoveWriter sizing;
    mcMoveBuilder sized(sizing, toolpath, material);
    // Both runs report their way over the same work: each fills half of the bar.
    std::optional<zdProgress::Stage> stage(std::in_place, "Sizing the moves", 0, 50);
    if (!build(sized)) {
        error = sized.Error();
        return false;
    }
    // The block was cleared on entry, so this success leaves it empty.
    if (sizing.Offset() <= kMinMoveBufferSize)
        return true;
    mcMoveWriter writing(sizing.Offset());
    mcMoveBuilder written(writing, toolpath, material);
    stage.reset();
    stage.emplace("Writing the moves", 50, 100);
    if (!build(written)) {
        error = written.Error();
        return false;
    }
    return writing.Finish(block, &error);
}
