/*
 * Translates pass depths, tool tolerance and the arc rule into a mcContourPassPlan, then has
 * BuildMoveBlock run an mcContourGroupMoveBuilder with it. Only the constructor that takes a group
 * starts this; loading from an archive restores the settings without building moves. Edit leads
 * back to the source vectors and leaves the moves alone.
 */
#include "machining/mcContourGroupToolpath.h"

#include "cad/gxCadDocument.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcContourGroupMoveBuilder.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathBuild.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(mcContourGroupToolpath, mcToolpath, 1)

mcContourGroupToolpath::mcContourGroupToolpath() = default;

mcContourGroupToolpath::mcContourGroupToolpath(const QString& name, std::unique_ptr<mcTool> tool,
                                               const mcToolpathDepths& depths, bool levelsFirst,
                                               bool groupPerLevel, const mcToolpathPosData& posData,
                                               const mcRampingData& ramping, const zdContourGroup* group,
                                               std::unique_ptr<zeEntityGroup> entityGroup,
                                               const mcMaterialBlock& material, const mcArcPieceRule& arcs)
    : mcToolpath(name, std::move(tool), posData, std::move(entityGroup)), m_levelsFirst(levelsFirst),
      m_groupPerLevel(groupPerLevel) {
    // Must come before BuildMoves, which reads the depths from the member.
    m_depths.CopyFrom(depths);
    // A null or empty group leaves no moves and also no build error.
    if (group && !group->IsEmpty())
        BuildMoves(*group, ramping, material, arcs);
}

mcContourGroupToolpath::~mcContourGroupToolpath() = default;

void mcContourGroupToolpath::BuildMoves(const zdContourGroup& group, const mcRampingData& ramping,
                                        const mcMaterialBlock& material, const mcArcPieceRule& arcs) {
    const mcTool* tool = GetTool();
    if (!tool) {
        m_buildError = QStringLiteral("The toolpath has no tool");
        return;
    }
    const mcToolpathPosData& pos = GetPosData();
    mcContourPassPlan plan;
    plan.startLevel = DepthToZ(m_depths.GetStartDepth(), material);
    for (int i = 0; i < m_depths.GetCount(); ++i)
        plan.levels.push_back(DepthToZ(m_depths.GetDepth(i), material));
    // groupPerLevel counts only when levelsFirst is set: both give LevelFirst, levelsFirst alone
    // gives RunFirst.
    plan.order = !m_levelsFirst    ? mcPassOrder::ContourFirst
                 : m_groupPerLevel ? mcPassOrder::LevelFirst
                                   : mcPassOrder::RunFirst;
    plan.tolerance = BuildTolerance(*tool, pos);
    // The arc rule can only tighten: with a tool tolerance of 0.01, a rule of 0.002 wins, while
    // 0.05 or 0 changes nothing. The result also governs Beziers and ramps.
    if (arcs.tolerance > 0.0 && arcs.tolerance < plan.tolerance)
        plan.tolerance = arcs.tolerance;
    plan.partSide = arcs.partSide;
    plan.wallTolerance = arcs.wallTolerance;
    plan.isWall = arcs.isWall;

    mcMoveBlock block;
    // Each call of the callback creates a fresh move builder, so its cut counters start over. Move
    // data is set only on success.
    if (BuildMoveBlock(
            *this, material,
            [&](mcMoveBuilder& out) { return mcContourGroupMoveBuilder(out, plan, ramping).Build(group); },
            block, m_buildError))
        SetMoveData(std::move(block));
}

void mcContourGroupToolpath::Serialize(Archive& ar) {
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion;
        m_depths.Serialize(ar);
        ar << m_levelsFirst;
        return;
    }
    // The values are read into locals and assigned at the end, so an exception during reading
    // leaves these members as they were. Reading must keep the order of the storing branch.
    const int32_t version = ar.ReadVersion(kVersion, "mcContourGroupToolpath::Serialize");
    mcToolpathDepths depths;
    depths.Serialize(ar);
    bool levelsFirst = false;
    // Version 1 has no such byte, and its toolpaths load as contour-first.
    if (version >= 2)
        ar >> levelsFirst;
    m_depths.CopyFrom(depths);
    m_levelsFirst = levelsFirst;
}

bool mcContourGroupToolpath::Edit(gxCadDocument* document) {
    if (!GetEntityGroup() || !document)
        return false;
    return document->SelectEntityGroup(GetEntityGroup());
}
