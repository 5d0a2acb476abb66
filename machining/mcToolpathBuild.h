#pragma once
// What the contour-based toolpaths share when they build their moves: the chord tolerance from
// the tool and the two runs of the build.
#include "machining/mcMoveBuilder.h"

#include <QString>
#include <cstddef>
#include <functional>

class mcMaterialBlock;
class mcMoveBlock;
class mcTool;
class mcToolpath;
class mcToolpathPosData;

// A buffer no larger than this holds no moves worth keeping.
inline constexpr size_t kMinMoveBufferSize = 9;
// Share of the tool radius used as the chord tolerance of arcs, Beziers and ramps.
inline constexpr double kToolRadiusToleranceShare = 0.01;

// The coarsest tolerance (mm) to which the passes along a part's walls follow its arcs, as arc
// records and as the pieces a post-processor without arcs writes for them: a profile's passes,
// and a pocket's along its walls and islands.  The pieces keep off the part, so what they stray
// stands on it: a profiled part comes out that much larger, a pocket that much smaller.
inline constexpr double kWallArcToleranceMM = 0.01;

// The tolerance (job units) of those passes for a toolpath whose record asks `recordTolerance`:
// the record's where it is finer, else kWallArcToleranceMM (also for a record's that is not
// positive).
double WallArcTolerance(const utJobContext& job, double recordTolerance);

// 0.01 of the tool's radius in the position data's units, never below the move tolerance (a
// zero radius would otherwise give no tolerance at all).
double BuildTolerance(const mcTool& tool, const mcToolpathPosData& pos);
// A sizing run, then a writing run into exactly that many bytes, both through `build`.  True
// with the moves in `block` (empty when there was nothing to cut); false, with `block` cleared
// and `error` set, when a run fails or the two disagree.  Heights are placed on the job's
// `material`.
bool BuildMoveBlock(const mcToolpath& toolpath, const mcMaterialBlock& material,
                    const std::function<bool(mcMoveBuilder&)>& build, mcMoveBlock& block, QString& error);
