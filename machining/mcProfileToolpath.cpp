/*
 * Turns contours that are already offset into the moves of a profile toolpath.
 * mcBuildProfileToolpath makes the toolpath, copies the contours and calls Build, which turns the
 * copy for the cut direction, hands it to BuildMoves and turns it back. BuildMoves adds the leads,
 * puts the pass depths into a plan as Z levels and runs mcProfileMoveBuilder over the same group,
 * first as a trial and then for the move block. A failure is left as text in m_buildError, which
 * the result passes on.
 */
#include "machining/mcProfileToolpath.h"

#include "cad/zeEntityGroup.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcLeadBuilder.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveBlock.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcProfileMoveBuilder.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathBuild.h"
#include "platform/Archive.h"
#include "util/zdProgress.h"

#include <vector>

GX_IMPLEMENT_SERIAL(mcProfileToolpath, mcToolpath, 1)

mcProfileToolpath::mcProfileToolpath() = default;

mcProfileToolpath::mcProfileToolpath(const QString& name, std::unique_ptr<mcTool> tool,
                                     const mcToolpathPosData& posData,
                                     std::unique_ptr<zeEntityGroup> entityGroup,
                                     const mcProfileToolpathData& profileData, double arcTolerance)
    : mcToolpath(name, std::move(tool), posData, std::move(entityGroup)), m_profileData(profileData),
      m_arcTolerance(arcTolerance) {}

mcProfileBuildResult mcBuildProfileToolpath(const mcProfileToolpathArgs& args) {
    mcProfileBuildResult result;
    // The toolpath is made before the contours are checked, so a null or empty group still returns
    // one, without moves and with an empty error.
    result.toolpath = std::make_unique<mcProfileToolpath>(
        args.name, args.tool ? args.tool->Clone(args.tool->InMM()) : nullptr, args.posData,
        args.entityGroup ? args.entityGroup->Clone() : nullptr, args.profileData, args.arcTolerance);
    if (!args.group || args.group->IsEmpty())
        return result;
    std::unique_ptr<zdContourGroup> work = args.group->Clone();
    if (!work || work->IsEmpty())
        return result;
    mcProfileToolpath::BuildOutcome outcome = result.toolpath->Build(args, *work);
    result.leadsChanged = outcome.leadsChanged;
    result.groupUsed = std::move(outcome.groupUsed);
    result.error = result.toolpath->BuildError();
    return result;
}

mcProfileToolpath::BuildOutcome mcProfileToolpath::Build(const mcProfileToolpathArgs& args,
                                                         zdContourGroup& group) {
    // Turn the contours for the cut direction; open vectors cut on the vector keep the direction
    // they were drawn in unless their starts are reordered anyway.
    std::vector<zdContour*> reversed;
    const bool reverse = m_profileData.NeedsReverse();
    if (reverse && !args.singleRamp) {
        const bool closedOnly = m_profileData.Side == PROFILE_ON && !args.reorderStartPoints;
        for (zdContour* c : group.Contours()) {
            if (c && (!closedOnly || c->IsClosed())) {
                c->Reverse();
                reversed.push_back(c);
            }
        }
    }
    BuildOutcome outcome = BuildMoves(args, group);
    // Only the contours recorded above are turned back. BuildMoves has cloned groupUsed by then,
    // so that copy keeps the direction in which the contours were cut.
    for (zdContour* c : reversed)
        c->Reverse();
    return outcome;
}

mcProfileToolpath::~mcProfileToolpath() = default;

mcProfileToolpath::BuildOutcome mcProfileToolpath::BuildMoves(const mcProfileToolpathArgs& args,
                                                              zdContourGroup& callerGroup) {
    BuildOutcome outcome;
    const mcTool* tool = GetTool();
    if (!tool) {
        m_buildError = QStringLiteral("The toolpath has no tool");
        return outcome;
    }
    if (!args.material) {
        m_buildError = QStringLiteral("The toolpath has no material block");
        return outcome;
    }
    std::unique_ptr<zdContourGroup> withLeads;
    if (args.leads.DoLeadIn || args.leads.DoLeadOut) {
        // With the side rule on, climb gives true on either side: outside is true != false, inside
        // is false != true. Conventional gives false for both. The same expression sets partSide
        // further down, so the two must change together.
        const bool side = m_profileData.NeedsReverse() != (m_profileData.Side == PROFILE_INSIDE);
        bool changed = false;
        withLeads = mcLeadBuilder(args.leads).AddLeads(callerGroup, side, changed);
        outcome.leadsChanged = changed;
    }
    // withLeads owns the contours that this reference names, so it has to live until the last run
    // below.
    zdContourGroup& group = withLeads ? *withLeads : callerGroup;

    const mcToolpathPosData& pos = GetPosData();
    const mcMaterialBlock& material = *args.material;
    mcProfilePassPlan plan;
    plan.startLevel = DepthToZ(m_profileData.StartDepth, material);
    // The depths already include the start depth, so each is converted by itself: a start of 2
    // with passes at 5 and 8 gives the levels of 5 and 8, and the final level is that of 8.
    for (double depth : m_profileData.Depths)
        plan.levels.push_back(DepthToZ(depth, material));
    plan.finalLevel = DepthToZ(m_profileData.Depths.empty() ? 0.0 : m_profileData.Depths.back(), material);
    plan.tolerance = BuildTolerance(*tool, pos);
    plan.arcTolerance = m_arcTolerance;
    plan.reorderStarts = args.reorderStartPoints;
    plan.singleRamp = args.singleRamp;
    plan.toolRadius = tool->GetRadius(pos.InMM);
    // The part lies opposite the leads: see mcLeadBuilder for the side rule.
    if (m_profileData.Side != PROFILE_ON) {
        const bool leadsOnLeft = m_profileData.NeedsReverse() != (m_profileData.Side == PROFILE_INSIDE);
        plan.partSide = leadsOnLeft ? mcPartSide::Right : mcPartSide::Left;
    }

    // The first run reorders the start points (they stay reordered) and tells whether there is
    // anything to cut at all.
    // Three runs over the contours (this one, then sizing and writing the block) share the bar.
    mcMoveWriter firstRun;
    mcMoveBuilder first(firstRun, *this, material);
    {
        zdProgress::Stage reordering("Reordering the starts", 0, 34);
        if (!mcProfileMoveBuilder(first, plan, args.ramping).Build(group)) {
            m_buildError = first.Error();
            return outcome;
        }
    }
    // A buffer no larger than the minimum means nothing was cut. That is not an error, so
    // m_buildError stays empty and groupUsed stays null.
    if (first.Size() <= kMinMoveBufferSize)
        return outcome;
    outcome.groupUsed = group.Clone();
    // With ramping, the sizing and writing runs keep the starts that the first run chose. The
    // lambda below holds plan by reference, so it sees this change.
    if (args.ramping.DoRamping)
        plan.reorderStarts = false;
    mcMoveBlock block;
    zdProgress::Stage writing("Building the block", 34, 100);
    if (BuildMoveBlock(
            *this, material,
            [&](mcMoveBuilder& out) { return mcProfileMoveBuilder(out, plan, args.ramping).Build(group); },
            block, m_buildError))
        SetMoveData(std::move(block));
    return outcome;
}

void mcProfileToolpath::Serialize(Archive& ar) {
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion;
        m_profileData.Serialize(ar);
        ar << m_arcTolerance;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "mcProfileToolpath::Serialize");
    // The members change only once everything has been read. Version 1 has no arc tolerance and
    // keeps the present one. StartDepth comes back as 0, because data is new and its archive form
    // leaves that field out.
    mcProfileToolpathData data;
    data.Serialize(ar);
    double arcTolerance = m_arcTolerance;
    if (version >= 2)
        ar >> arcTolerance;
    m_profileData = data;
    m_arcTolerance = arcTolerance;
}
