#include "machining/mcPocketGenerator.h"

#include "machining/mcCutter.h"

#include "geometry/mcSequencingData.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupSorter.h"
#include "geometry/zrRasterFill.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileEnums.h"
#include "machining/mcRampingData.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathBuild.h"
#include "machining/mcToolpathDepths.h"
#include "machining/zdPassDepthPlanner.h"
#include "offset/zdArcCentres.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The most nose-cone passes a record may ask for.
constexpr int kMaxNoseConePasses = 100000;

// Rings of an offset walk run in the medial-axis band only on later passes.
constexpr bool kBandOnFirstRing = false;
constexpr bool kUseBand = true;
// The narrowest band a pass is given, as a share of the clearance radius.
constexpr double kMinBandShare = 0.01;

// The passes along the walls and islands carry this tag through the sorting and the simplified
// copy to the move build, which holds the pieces of their arcs to the wall tolerance.
constexpr int kWallTag = -2;

void MarkWalls(zdContourGroup& group) {
    for (zdContour* c : group.Contours())
        c->SetTag(kWallTag);
}

// Engraving may set its own stepover; otherwise the tool's.
double PocketStepover(const mcPocketParameterData& record, const mcCutter& tool) {
    return record.DoEngraving && record.EngravingStepover > 0.0 ? record.EngravingStepover : tool.Stepover();
}

} // namespace

const char* mcPocketMessageId(mcPocketStatus status) {
    switch (status) {
    case mcPocketStatus::Done:
        return "";
    case mcPocketStatus::NoTool:
        return "PocketNoTool";
    case mcPocketStatus::NoDiagram:
        return "PocketNoDiagram";
    case mcPocketStatus::BadTolerance:
        return "PocketBadTolerance";
    case mcPocketStatus::NoStepover:
        return "PocketNoStepover";
    case mcPocketStatus::NoStepDown:
        return "PocketNoStepDown";
    case mcPocketStatus::TooManyRings:
        return "PocketTooManyRings";
    case mcPocketStatus::Cancelled:
        return "PocketCancelled";
    case mcPocketStatus::Nothing:
        return "PocketNothingToCut";
    case mcPocketStatus::NoMaterial:
        return "PocketNoMaterial";
    case mcPocketStatus::RasterFailed:
        return "PocketRasterFailed";
    }
    return "";
}

mcPocketGenerator::mcPocketGenerator(const mcPocketInputs& inputs) : m_in(inputs) {}

bool mcPocketGenerator::CheckCommon(mcPocketResult& result) const {
    if (!m_in.tool || !m_in.record) {
        result.status = mcPocketStatus::NoTool;
        return false;
    }
    if (!m_in.material) {
        result.status = mcPocketStatus::NoMaterial;
        return false;
    }
    if (!m_in.diagram || m_in.diagram->IsFailed()) {
        result.status = mcPocketStatus::NoDiagram;
        return false;
    }
    if (!(m_in.record->Tolerance > 0.0)) {
        result.status = mcPocketStatus::BadTolerance;
        return false;
    }
    return true;
}

std::optional<mcPocketGenerator::Start> mcPocketGenerator::Begin(mcPocketResult& result) const {
    if (!CheckCommon(result))
        return std::nullopt;
    return Start{*m_in.tool, *m_in.record};
}

double mcPocketGenerator::ClearanceRadius(const mcCutter& tool) const {
    const double flat = tool.FlatRadius();
    if (flat > 0.0 || tool.Type() == DIAMOND_DRAG)
        return flat;
    return tool.Radius();
}

std::unique_ptr<zdContourGroup> mcPocketGenerator::Rings(double firstOffset, double stepover, double depth,
                                                         int count, double clearanceRadius, bool alongWalls,
                                                         mcPocketResult& result) const {
    if (count != 1 && !(stepover > 0.0)) {
        result.status = mcPocketStatus::NoStepover;
        return nullptr;
    }
    if (count > kMaxRings || (count <= 0 && m_in.diagram->GetMaxRadius() / stepover > double(kMaxRings))) {
        result.status = mcPocketStatus::TooManyRings;
        return nullptr;
    }
    zdOffsetCreator creator(m_in.job.InMM(), m_in.record->Tolerance);
    // Each pass runs up the axis from kZdOffsetBandStepFraction of a step, less the band, below its
    // distance.  The band of the clearance radius would stop short of the ring before's reach by
    // the rest of the step and leave a ridge along the axis just beyond it: it is narrowed by that
    // rest and the tolerance, never to nothing (no band at all).
    const double band =
        std::max(clearanceRadius - (1.0 - kZdOffsetBandStepFraction) * stepover - m_in.record->Tolerance,
                 kMinBandShare * clearanceRadius);
    // Along the walls, the first pass is walked on its own to be told from the rest, which go on
    // from it as one walk would.
    const int first = alongWalls ? 1 : count;
    std::unique_ptr<zdContourGroup> rings = creator.CreateOffsets(firstOffset, stepover, depth, first, band,
                                                                  kBandOnFirstRing, kUseBand, m_in.diagram);
    if (rings && alongWalls) {
        MarkWalls(*rings);
        if (count != 1 && !creator.IsAborted())
            if (std::unique_ptr<zdContourGroup> rest =
                    creator.CreateOffsets(firstOffset + stepover, stepover, depth, count <= 0 ? 0 : count - 1,
                                          band, true, kUseBand, m_in.diagram))
                rings->AppendGroup(std::move(rest));
    }
    if (creator.IsAborted()) {
        result.status = mcPocketStatus::Cancelled;
        return nullptr;
    }
    // A round hole a hair wider than the tool gets no ring where its chords stand nearer the centre
    // than the tool's radius, but the tool fits the circle itself: its centre is still plunged.
    if (count <= 0) {
        if (!rings)
            rings = std::make_unique<zdContourGroup>();
        PlungeAtUncutArcCentres(*rings, firstOffset, depth, nullptr);
    }
    if (!rings || rings->IsEmpty()) {
        result.status = mcPocketStatus::Nothing;
        return nullptr;
    }
    return rings;
}

void mcPocketGenerator::PlungeAtUncutArcCentres(zdContourGroup& paths, double reach, double depth,
                                                const zdContourGroup* filled) const {
    const double tolerance = m_in.record->Tolerance;
    // Within the closed contours of `filled` by the crossing count, or on them.
    const auto inFilled = [&](const gePoint2& at) {
        if (!filled)
            return false;
        if (filled->DistanceTo(at, tolerance) <= tolerance)
            return true;
        bool inside = false;
        for (const zdContour* c : filled->Contours())
            if (c->IsClosed() && c->IsPointInside(at))
                inside = !inside;
        return inside;
    };
    for (const zdArcCentre& centre : zdArcCentresInside(*m_in.diagram, tolerance)) {
        // Where the tool does not fit, or a path already passes over the centre, nothing is added:
        // a path that only comes near it may still leave its far side uncut.
        if (centre.clearance < reach - tolerance || paths.DistanceTo(centre.at, tolerance) <= tolerance ||
            inFilled(centre.at))
            continue;
        auto plunge = std::make_unique<zdContour>(tolerance);
        plunge->AppendPoint(centre.at.x, centre.at.y, -depth);
        paths.AddTail(plunge.release());
    }
}

double mcPocketGenerator::RingStray(double stepover) const {
    const double overlap = 2.0 * ClearanceRadius(*m_in.tool) - stepover;
    return overlap > 0.0 ? 0.5 * overlap : std::numeric_limits<double>::infinity();
}

std::unique_ptr<zdContourGroup> mcPocketGenerator::Finish(std::unique_ptr<zdContourGroup> rings,
                                                          double stepover) const {
    const double tolerance = m_in.record->Tolerance;
    const mcSequencingData defaultOrder;
    zdContourGroupSorter sorter;
    // Cancelled, the rings stay unsorted: the moves built from them stop at their first cut.
    sorter.SortGroup(rings.get(), false, m_in.sequencing ? m_in.sequencing : &defaultOrder, tolerance,
                     stepover, &zdProgress::Reporter());
    // The simplified copy puts the middle of a merged run up to its tolerance off the ring, to the
    // inside of the bend: away from the neighbour on that side, which may keep its vertices.
    const double copyTolerance = std::min(tolerance, RingStray(stepover));
    if (std::unique_ptr<zdContourGroup> copy = rings->CreateTolerancedCopy(copyTolerance))
        rings = std::move(copy);
    if (m_in.record->CutDirection == CONVENTIONAL_DIRECTION)
        rings->Reverse();
    return rings;
}

bool mcPocketGenerator::PassDepths(const mcCutter& tool, mcToolpathDepths& depths,
                                   mcPocketResult& result) const {
    if (FillPocketDepths(depths, *m_in.record, m_in.record->CutDepth, tool))
        return true;
    result.status = mcPocketStatus::NoStepDown;
    return false;
}

mcPocketResult mcPocketGenerator::FinishAndDeliver(std::unique_ptr<zdContourGroup> rings, double stepover,
                                                   const mcCutter& tool, const mcToolpathDepths& depths,
                                                   mcPocketResult& result) const {
    {
        const zdProgress::Stage ordering("Ordering the rings", 70, 75);
        rings = Finish(std::move(rings), stepover);
    }
    {
        const zdProgress::Stage building("Building the moves", 75, 100);
        if (!building.Cancelled())
            Deliver(tool, depths, *rings, RingStray(stepover), result);
    }
    if (zdProgress::CancelPressed()) {
        result.toolpath.reset();
        result.boundary.reset();
        result.status = mcPocketStatus::Cancelled;
    }
    return std::move(result);
}

void mcPocketGenerator::Deliver(const mcCutter& tool, const mcToolpathDepths& depths,
                                const zdContourGroup& group, double ringStray, mcPocketResult& result) const {
    if (m_in.wantBoundary)
        AppendGroupCopy(&group, result.boundary, false);
    result.toolpath = MakeToolpath(tool, depths, true, group, ringStray);
    result.status = result.toolpath->IsEmpty() ? mcPocketStatus::Nothing : mcPocketStatus::Done;
}

const mcMaterialBlock& mcPocketGenerator::Material() const {
    return *m_in.material;
}

std::unique_ptr<mcContourGroupToolpath>
mcPocketGenerator::MakeToolpath(const mcCutter& tool, const mcToolpathDepths& depths, bool groupPerLevel,
                                const zdContourGroup& group, double ringStray) const {
    const mcRampingData noRamps(m_in.job);
    // The walls lie on the right of the offset walks, the region on their left; a conventional
    // cut runs them reversed.
    const bool partOnLeft = m_in.partWithin != (m_in.record->CutDirection == CONVENTIONAL_DIRECTION);
    // The pieces a post-processor without arcs writes for an arc keep off the walls: on the side
    // away from them, where they stray from the next ring as a simplified copy does.
    mcArcPieceRule arcs;
    arcs.tolerance = m_in.arcTolerance > 0.0 ? std::min(m_in.arcTolerance, ringStray) : ringStray;
    if (!std::isfinite(arcs.tolerance))
        arcs.tolerance = 0.0;
    arcs.partSide = partOnLeft ? mcPartSide::Left : mcPartSide::Right;
    // What the passes along the walls and islands leave standing is the part's size: their pieces
    // keep within the record's tolerance, and no farther off than a profile's.
    arcs.wallTolerance = WallArcTolerance(m_in.job, m_in.record->Tolerance);
    arcs.isWall = [](const zdContour& c) { return c.Tag() == kWallTag; };
    return std::make_unique<mcContourGroupToolpath>(
        m_in.record->Name, tool.Tool().Clone(tool.Tool().InMM()), depths, true, groupPerLevel, m_in.posData,
        m_in.ramping ? *m_in.ramping : noRamps, &group, nullptr, Material(), arcs);
}

mcPocketResult mcPocketGenerator::CreatePocketToolpath() {
    mcPocketResult result;
    if (!CheckCommon(result))
        return result;
    if (m_in.record->DoRasterClearance)
        return CreateShapedRasterPocket();
    if (m_in.shapingTool)
        return CreateShapedPocket();
    return CreateOffsetPocket();
}

mcPocketResult mcPocketGenerator::CreateOffsetPocket() {
    mcPocketResult result;
    const std::optional<Start> start = Begin(result);
    if (!start)
        return result;
    const auto& [tool, record] = *start;
    const double first =
        record.DoEngraving ? 0.0 : tool.RadiusAtDepth(record.CutDepth, mcDepthWidth::KindRule);
    const double stepover = PocketStepover(record, tool);
    mcToolpathDepths depths;
    if (!PassDepths(tool, depths, result))
        return result;
    std::unique_ptr<zdContourGroup> rings;
    {
        const zdProgress::Stage offsetting("Offsetting the pocket", 0, 70);
        rings = Rings(first, stepover, 0.0, 0, ClearanceRadius(tool), true, result);
    }
    if (!rings)
        return result;
    return FinishAndDeliver(std::move(rings), stepover, tool, depths, result);
}

mcPocketResult mcPocketGenerator::CreateBandPocket(double width) {
    mcPocketResult result;
    const std::optional<Start> start = Begin(result);
    if (!start)
        return result;
    const auto& [tool, record] = *start;
    const double first =
        record.DoEngraving ? 0.0 : tool.RadiusAtDepth(record.CutDepth, mcDepthWidth::KindRule);
    const double stepover = PocketStepover(record, tool);
    if (!(stepover > 0.0)) {
        result.status = mcPocketStatus::NoStepover;
        return result;
    }
    mcToolpathDepths depths;
    if (!PassDepths(tool, depths, result))
        return result;
    const int count = width > first ? int((width - first) / stepover) + 1 : 1;
    if (count > kMaxRings) {
        result.status = mcPocketStatus::TooManyRings;
        return result;
    }
    const double clearance = ClearanceRadius(tool);
    std::unique_ptr<zdContourGroup> rings;
    {
        const zdProgress::Stage offsetting("Offsetting the pocket", 0, 70);
        rings = Rings(first, stepover, 0.0, count, clearance, false, result);
        if (!rings)
            return result;
        // The band's inner edge, unless the last ring already runs along it.
        if (width - (first + (count - 1) * stepover) > record.Tolerance) {
            mcPocketResult edgeResult;
            if (std::unique_ptr<zdContourGroup> edge =
                    Rings(width, 0.0, 0.0, 1, clearance, false, edgeResult))
                rings->AppendGroup(std::move(edge));
            else if (edgeResult.status == mcPocketStatus::Cancelled)
                return edgeResult;
        }
    }
    return FinishAndDeliver(std::move(rings), stepover, tool, depths, result);
}

mcPocketResult mcPocketGenerator::CreateShapedPocket() {
    mcPocketResult result;
    const std::optional<Start> start = Begin(result);
    if (!start)
        return result;
    const auto& [tool, record] = *start;
    zdPassDepthPlanner planner(m_in.diagram, record.CutDepth, m_in.shapingTool, &tool);
    const int passes = planner.GetNumberOfPasses();
    if (passes == 0) {
        result.status = planner.ClearingStatus() == zdPassPlanStatus::Ok ? mcPocketStatus::Nothing
                                                                         : mcPocketStatus::NoStepDown;
        return result;
    }
    const double clearance = ClearanceRadius(tool);
    auto all = std::make_unique<zdContourGroup>();
    double ringStray = std::numeric_limits<double>::infinity();
    for (int i = 0; i < passes; ++i) {
        zdPassDepthPlanner::PocketPass pass;
        if (!planner.GetPocketPass(i, pass)) {
            result.status = mcPocketStatus::Nothing;
            return result;
        }
        std::unique_ptr<zdContourGroup> rings =
            Rings(pass.firstOffset, pass.stepover, pass.depth, 0, clearance, false, result);
        if (!rings) {
            result.boundary.reset();
            return result;
        }
        rings = Finish(std::move(rings), pass.stepover);
        ringStray = std::min(ringStray, RingStray(pass.stepover));
        if (i == passes - 1 && m_in.wantBoundary)
            AppendGroupCopy(rings.get(), result.boundary, false);
        all->AppendGroup(std::move(rings));
    }
    // The rings carry their own depths.  Built as every other pocket's, so that an arc piece too
    // flat for an arc record keeps its chord off the walls, not across them.
    result.toolpath = MakeToolpath(tool, SingleDepth(record.StartDepth), false, *all, ringStray);
    result.status = result.toolpath->IsEmpty() ? mcPocketStatus::Nothing : mcPocketStatus::Done;
    return result;
}

mcPocketResult mcPocketGenerator::CreateShapedRasterPocket() {
    mcPocketResult result;
    if (!CheckCommon(result))
        return result;
    return CreateRasterPocket(ShapingToolClearance(m_in.shapingTool, m_in.record->CutDepth));
}

mcPocketResult mcPocketGenerator::CreateRasterPocket(double extraOffset) {
    mcPocketResult result;
    const std::optional<Start> start = Begin(result);
    if (!start)
        return result;
    const auto& [tool, record] = *start;
    const double plain =
        record.DoEngraving ? 0.0 : tool.RadiusAtDepth(record.CutDepth, mcDepthWidth::Sampled);
    const bool profile = record.ProfilePassType != mcPocketParameterData::PROFILE_NONE;
    const bool withAllowance = profile && record.RasterAllowance != 0.0;
    const double reach = plain + (withAllowance ? std::fabs(record.RasterAllowance) : 0.0);
    const double stepover = PocketStepover(record, tool);
    if (!(stepover > 0.0)) {
        result.status = mcPocketStatus::NoStepover;
        return result;
    }
    mcToolpathDepths depths;
    if (!PassDepths(tool, depths, result))
        return result;
    zdOffsetCreator creator(m_in.job.InMM(), record.Tolerance);
    std::unique_ptr<zdContourGroup> boundary = creator.CreateOffset(reach + extraOffset, false, m_in.diagram);
    if (creator.IsAborted()) {
        result.status = mcPocketStatus::Cancelled;
        return result;
    }
    const bool haveBoundary = boundary && !boundary->IsEmpty();
    // Within the arcs' chord depth of the largest clearance the boundary has closed up onto the
    // middle line and is left out, yet the tool may fit along that line: a slot a hair wider than
    // the tool.  The offset pocket's ring there, a loop about the line, is cut instead.
    std::unique_ptr<zdContourGroup> closedUp;
    if (!haveBoundary && !withAllowance) {
        mcPocketResult walk;
        closedUp = Rings(reach + extraOffset, stepover, 0.0, 1, ClearanceRadius(tool), true, walk);
        if (walk.status == mcPocketStatus::Cancelled) {
            result.status = mcPocketStatus::Cancelled;
            return result;
        }
    }
    // A round hole a hair wider than the tool has no boundary where its chords stand nearer the
    // centre than the tool's reach, but the tool fits the circle itself: its centre is plunged.
    auto plunges = std::make_unique<zdContourGroup>();
    PlungeAtUncutArcCentres(*plunges, reach + extraOffset, 0.0,
                            haveBoundary ? boundary.get() : closedUp.get());
    if (!haveBoundary && !closedUp && !withAllowance && plunges->IsEmpty()) {
        result.status = mcPocketStatus::Nothing;
        return result;
    }
    std::unique_ptr<zdContourGroup> lines;
    if (haveBoundary) {
        boundary->SetZHeight(0.0);
        const geBox2 box = boundary->BoundingBox2D();
        const double span = std::hypot(box.max.x - box.min.x, box.max.y - box.min.y);
        if (span / stepover > double(kMaxRings)) {
            result.status = mcPocketStatus::TooManyRings;
            return result;
        }
        // A fill that failed leaves the inside uncut: no toolpath then, rather than the outline alone.
        zrRasterFill fill(boundary.get(), kRasterToleranceFactor * record.Tolerance);
        for (const double angle : {record.RasterAngle, record.RasterAngle + 90.0}) {
            zrRasterFillResult raster = fill.CreateRasterContours(stepover, angle);
            if (raster.Failed()) {
                result.status = raster.status == zrRasterFillStatus::TooManyLines
                                    ? mcPocketStatus::TooManyRings
                                    : mcPocketStatus::RasterFailed;
                return result;
            }
            if (raster.contours && lines)
                lines->AppendGroup(std::move(raster.contours));
            else if (raster.contours)
                lines = std::move(raster.contours);
            if (!record.Do2ndRaster)
                break;
        }
    }
    // The lines run along the bands' edges and follow the outline only from one line to the next:
    // a part of the region narrower than the spacing between two lines, a lobe beyond a neck or
    // the bulge of a side between two lines lies farther than half a step from them.  The
    // outline of the region the lines fill is therefore always cut; a profile pass without
    // allowance is that outline.
    std::unique_ptr<zdContourGroup> outline;
    if (haveBoundary && (!profile || withAllowance))
        outline = boundary->Clone();
    else if (closedUp)
        outline = std::move(closedUp);
    if (outline && record.CutDirection == CONVENTIONAL_DIRECTION)
        outline->Reverse();
    std::unique_ptr<zdContourGroup> profileRings;
    if (profile) {
        if (withAllowance) {
            profileRings = creator.CreateOffset(extraOffset + plain, false, m_in.diagram);
            if (!profileRings || profileRings->IsEmpty()) {
                result.status = mcPocketStatus::Nothing;
                return result;
            }
            profileRings->SetZHeight(0.0);
        } else {
            profileRings = std::move(boundary);
        }
        // With no boundary but plunges, there is no profile to turn.
        if (profileRings && record.CutDirection == CONVENTIONAL_DIRECTION)
            profileRings->Reverse();
    }
    // The outline and the profile pass run along the walls; the lines have no arcs.
    for (std::unique_ptr<zdContourGroup>* along : {&outline, &profileRings})
        if (*along)
            MarkWalls(**along);
    auto group = std::make_unique<zdContourGroup>();
    auto append = [&](std::unique_ptr<zdContourGroup>& part) {
        if (part && !part->IsEmpty())
            group->AppendGroup(std::move(part));
    };
    if (record.ProfilePassType == mcPocketParameterData::PROFILE_FIRST) {
        append(profileRings);
        append(lines);
        append(outline);
    } else {
        append(lines);
        append(outline);
        append(profileRings);
    }
    append(plunges);
    if (group->IsEmpty()) {
        result.status = mcPocketStatus::Nothing;
        return result;
    }
    // The lines and the outline are no rings a step apart.
    Deliver(tool, depths, *group, std::numeric_limits<double>::infinity(), result);
    return result;
}

mcPocketResult mcPocketGenerator::CreateTwoToolPocket(const mcCutter& largeTool) {
    mcPocketResult result;
    const std::optional<Start> start = Begin(result);
    if (!start)
        return result;
    const auto& [small, record] = *start;

    // The large tool, kept off the walls that the small one cuts.
    mcPocketInputs large = m_in;
    large.tool = &largeTool;
    large.shapingTool = &small;
    large.wantBoundary = false;
    mcPocketResult cleared = mcPocketGenerator(large).CreateShapedPocket();
    if (cleared.status != mcPocketStatus::Done) {
        result.status = cleared.status;
        return result;
    }
    // The nearest any large-tool pass comes to the walls.
    zdPassDepthPlanner planner(m_in.diagram, record.CutDepth, &small, &largeTool);
    double nearest = 0.0;
    for (int i = 0; i < planner.GetNumberOfPasses(); ++i) {
        zdPassDepthPlanner::PocketPass pass;
        if (planner.GetPocketPass(i, pass))
            nearest = std::fmax(nearest, pass.firstOffset);
    }

    // The small tool's rings from the wall until they reach the band the large tool clears.
    const double first = small.RadiusAtDepth(record.CutDepth, mcDepthWidth::KindRule);
    const double stepover = small.Stepover();
    if (!(stepover > 0.0)) {
        result.status = mcPocketStatus::NoStepover;
        return result;
    }
    const double rest = (nearest - first) - first;
    if (rest / stepover > double(kMaxRings)) {
        result.status = mcPocketStatus::TooManyRings;
        return result;
    }
    const int count = rest > 0.0 ? int(std::ceil(rest / stepover)) + 1 : 1;
    mcToolpathDepths depths;
    if (!PassDepths(small, depths, result))
        return result;
    std::unique_ptr<zdContourGroup> rings =
        Rings(first, stepover, 0.0, count, ClearanceRadius(small), true, result);
    if (!rings)
        return result;
    rings = Finish(std::move(rings), stepover);
    Deliver(small, depths, *rings, RingStray(stepover), result);
    result.clearanceToolpath = std::move(cleared.toolpath);
    return result;
}

double ShapingToolClearance(const mcCutter* tool, double depth) {
    if (!tool)
        return 0.0;
    const double flat = tool->FlatRadius();
    double clearance = 0.0;
    if (tool->Type() != END_MILL)
        clearance = tool->RadiusAtDepth(std::fabs(depth), mcDepthWidth::KindRule) - flat;
    if (flat > 0.0)
        clearance += mcPocketGenerator::kShapingStepoverShare * tool->Stepover();
    return clearance;
}

bool FillPocketDepths(mcToolpathDepths& depths, const mcToolpathFields& record, double cutDepth,
                      const mcCutter& tool) {
    const double step =
        tool.Type() == DIAMOND_DRAG ? mcPocketGenerator::kDiamondDragStepDown : tool.Stepdown();
    if (!(step > 0.0) || !std::isfinite(cutDepth))
        return false;
    if (record.DoEngraving && record.UseNoseCone) {
        const int passes = std::max(1, record.NumNoseConePasses);
        if (passes > kMaxNoseConePasses)
            return false;
        const double spread = std::fmin(cutDepth, record.NoseConeDepth);
        depths.SetStartDepth(record.StartDepth);
        for (int i = passes - 1; i >= 0; --i)
            depths.AddDepth(cutDepth - i * spread / passes);
        return true;
    }
    return mcFillEqualPassDepths(depths, record.StartDepth, cutDepth, step);
}

mcToolpathDepths SingleDepth(double depth) {
    mcToolpathDepths depths;
    depths.SetStartDepth(std::fabs(depth) > 0.0 ? std::fabs(depth) : 0.0);
    depths.AddDepth(0.0);
    return depths;
}

std::unique_ptr<mcContourGroupToolpath>
CreateSingleDepthToolpath(const zdContourGroup& group, const QString& name, const mcTool& tool, double depth,
                          const mcRampingData* ramping, const mcToolpathPosData& posData, bool groupPerLevel,
                          const mcMaterialBlock& material) {
    const mcRampingData noRamps(utJobContext::InUnits(material.IsInMM()));
    return std::make_unique<mcContourGroupToolpath>(name, tool.Clone(tool.InMM()), SingleDepth(depth), true,
                                                    groupPerLevel, posData, ramping ? *ramping : noRamps,
                                                    &group, nullptr, material);
}

void AppendGroupCopy(const zdContourGroup* group, std::unique_ptr<zdContourGroup>& out, bool reverse) {
    if (!group || group->IsEmpty())
        return;
    std::unique_ptr<zdContourGroup> copy = group->Clone();
    if (!copy || copy->IsEmpty())
        return;
    if (reverse)
        copy->Reverse();
    if (out)
        out->AppendGroup(std::move(copy));
    else
        out = std::move(copy);
}
