#include "machining/mcToolpathBuild.h"

#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveBlock.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathPosData.h"

#include <algorithm>

double BuildTolerance(const mcTool& tool, const mcToolpathPosData& pos) {
    const double radius = tool.GetRadius(pos.InMM);
    return std::max(kToolRadiusToleranceShare * radius, MoveTolerance(utJobContext::InUnits(pos.InMM)));
}

bool BuildMoveBlock(const mcToolpath& toolpath, const mcMaterialBlock& material,
                    const std::function<bool(mcMoveBuilder&)>& build, mcMoveBlock& block, QString& error) {
    block.Clear();
    mcMoveWriter sizing;
    mcMoveBuilder sized(sizing, toolpath, material);
    if (!build(sized)) {
        error = sized.Error();
        return false;
    }
    if (sizing.Offset() <= kMinMoveBufferSize)
        return true;
    mcMoveWriter writing(sizing.Offset());
    mcMoveBuilder written(writing, toolpath, material);
    if (!build(written)) {
        error = written.Error();
        return false;
    }
    return writing.Finish(block, &error);
}
