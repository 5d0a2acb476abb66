#pragma once
// The toolpath made from a contour group and a list of pass depths: every contour cut at every
// depth, with links, retracts and optional ramps between them.  Pocket clearing, fluting,
// texture, prism carving and 3D roughing all produce their moves through it.  The moves are
// built once, in the constructor; afterwards it is an ordinary toolpath.
//
// Archive form: the toolpath's, then int32 version (2), the depths, one byte LevelsFirst
// (version 2 on).  GroupPerLevel matters only while the moves are built and is not stored.
#include "machining/mcMoveBuilder.h"
#include "machining/mcRampingData.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathDepths.h"

#include <QString>
#include <functional>
#include <memory>

class zdContour;
class zdContourGroup;
class zeEntityGroup;

// How the pieces of the contours' arcs (what a post-processor without arcs writes) are built.
struct mcArcPieceRule {
    // > 0 (job units): the arcs are followed at most this far off, where the tool's own build
    // tolerance is coarser (a carving's arcs beside the part).
    double tolerance = 0.0;
    // The side of every contour's direction the part lies on, which the pieces keep off.
    mcPartSide partSide = mcPartSide::None;
    // > 0 (job units): the contours isWall picks, the passes along the part's walls, follow
    // their arcs at most this far off where that is finer still.
    double wallTolerance = 0.0;
    std::function<bool(const zdContour&)> isWall;
};

class mcContourGroupToolpath : public mcToolpath {
    GX_DECLARE_SERIAL(mcContourGroupToolpath)
public:
    static constexpr int32_t kVersion = 2;

    // No depths, no moves (for reading a project file).
    mcContourGroupToolpath();
    // Builds the moves when the group holds contours and there is a tool; the group and the
    // ramping record are only read.  A build that fails leaves the toolpath without moves and
    // says why in BuildError.  The job's material block (borrowed while the moves are built)
    // places the depths and the gaps of the position data.
    // `arcs`: how the pieces of the arcs are built (by default chords on the arcs at the tool's
    // own build tolerance).
    mcContourGroupToolpath(const QString& name, std::unique_ptr<mcTool> tool, const mcToolpathDepths& depths,
                           bool levelsFirst, bool groupPerLevel, const mcToolpathPosData& posData,
                           const mcRampingData& ramping, const zdContourGroup* group,
                           std::unique_ptr<zeEntityGroup> entityGroup, const mcMaterialBlock& material,
                           const mcArcPieceRule& arcs = {});
    ~mcContourGroupToolpath() override;

    void Serialize(Archive& ar) override;
    // Selects the vectors the toolpath was made from in the open document.
    // Selects the toolpath's vectors in the drawing.
    bool Edit(gxCadDocument* document) override;

    const mcToolpathDepths& Depths() const { return m_depths; }
    bool LevelsFirst() const { return m_levelsFirst; }
    bool GroupPerLevel() const { return m_groupPerLevel; }
    // Empty unless the constructor's build failed.
    const QString& BuildError() const { return m_buildError; }

private:
    void BuildMoves(const zdContourGroup& group, const mcRampingData& ramping,
                    const mcMaterialBlock& material, const mcArcPieceRule& arcs);

    mcToolpathDepths m_depths;
    bool m_levelsFirst = false;
    bool m_groupPerLevel = false;
    QString m_buildError;
};
