#pragma once
// Holes drilled at points: at each hole the drill comes down from the safe Z to the hole's bottom
// in one plunge, or in equal pecks counted from TopZ with a rapid retract to RetractZ between
// them.  The moves are built once, in the constructor.
//
// Heights are absolute Z in the toolpath's units.  The between-peck retract is a rapid, so it
// must stay in air: RetractZ is held within [TopZ, safe Z], and a safe Z at or below TopZ is
// refused (no moves; BuildError and BuildMessageId say why).  Peck counts are bounded.
//
// Archive form: the toolpath's, then int32 version (2), double TopZ, double PeckDepth, double
// RetractZ (version 2 on).  Versions above 2 are refused.
#include "geometry/gePoint3.h"
#include "machining/mcToolpath.h"

#include <QString>
#include <memory>
#include <vector>

class mcMoveBuilder;

struct mcDrillingHeights {
    double topZ = 0.0;      // absolute Z from which pecks are counted (the start level)
    double peckDepth = 0.0; // one peck; 0 or less: a single plunge
    double retractZ = 0.0;  // absolute Z between pecks, held within [topZ, safe Z]
};

class mcDrillingToolpath : public mcToolpath {
    GX_DECLARE_SERIAL(mcDrillingToolpath)
public:
    static constexpr int32_t kVersion = 2;
    // A rest beyond this share of the peck depth gets a peck of its own.
    static constexpr double kPeckRestShare = 0.01;
    // The most pecks of one hole; a peck depth needing more is refused.
    static constexpr int kMaxPecks = 10000;
    // The most holes of one toolpath.
    static constexpr size_t kMaxHoles = 1000000;
    // Message ids of BuildMessageId.
    static constexpr const char* kSafeZNotAboveTopId = "DrillSafeZNotAboveTop";
    static constexpr const char* kTooManyPecksId = "DrillTooManyPecks";
    static constexpr const char* kTooManyHolesId = "DrillTooManyHoles";

    // Serial creation: all heights 0, no moves.
    mcDrillingToolpath();
    // holes: each hole's centre with Z at its bottom (absolute), drilled in the order given.
    // The safe Z lies above the job's material block (borrowed while building).
    mcDrillingToolpath(const QString& name, std::unique_ptr<mcTool> tool, const std::vector<gePoint3>& holes,
                       const mcToolpathPosData& posData, const mcDrillingHeights& heights,
                       std::unique_ptr<zeEntityGroup> entityGroup, const mcMaterialBlock& material);
    ~mcDrillingToolpath() override;

    void Serialize(Archive& ar) override;

    double TopZ() const { return m_topZ; }
    double PeckDepth() const { return m_peckDepth; }
    double RetractZ() const { return m_retractZ; }
    // Empty unless the build was refused or failed.
    const QString& BuildError() const { return m_buildError; }
    const char* BuildMessageId() const { return m_buildMessageId; }

    // Pecks of a hole `depth` deep below TopZ: the nearest whole number of peck depths, one more
    // when the rest exceeds 1 % of a peck, at least 1; 0 when that exceeds kMaxPecks.
    static int PeckCount(double depth, double peckDepth);

private:
    bool BuildMoves(mcMoveBuilder& out, const std::vector<gePoint3>& holes) const;
    bool PeckCycle(mcMoveBuilder& out, const gePoint3& hole) const;
    void Refuse(const char* messageId, const QString& text);

    double m_topZ = 0.0;
    double m_peckDepth = 0.0;
    double m_retractZ = 0.0;
    QString m_buildError;
    const char* m_buildMessageId = "";
};
