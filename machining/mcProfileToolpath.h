#pragma once
// A profile: contours that the profile calculation has already offset to the outside, inside or
// onto the vectors, cut one after another at every pass depth, turned for climb or conventional
// milling, with leads and overcut, ramps into each pass, raised tabs and arcs written as arcs.
// The moves are built once, in the constructor.
//
// Archive form: the toolpath's, then int32 version (2), the profile data, double ArcTolerance
// (version 2 on).
#include "cad/zeEntityGroup.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcProfileToolpathData.h"
#include "machining/mcRampingData.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathPosData.h"

#include <QString>
#include <memory>

class mcMaterialBlock;
class zdContourGroup;

// What a profile is built from.  mcBuildProfileToolpath reads it without changing it.
struct mcProfileToolpathArgs {
    QString name;
    std::unique_ptr<mcTool> tool;
    mcProfileToolpathData profileData;
    mcRampingData ramping;
    mcLeadInOutData leads;
    mcToolpathPosData posData;
    // The offset contours (not owned); mcBuildProfileToolpath cuts a copy.
    const zdContourGroup* group = nullptr;
    std::unique_ptr<zeEntityGroup> entityGroup;
    bool reorderStartPoints = false;
    double arcTolerance = 0.0; // > 0: arcs written as arc records at this tolerance
    bool singleRamp = false;   // each vector is one ramp from the start level to the depth
    // The job's material block, which places the depths and the position data's gaps (not
    // owned); null: the application's.
    const mcMaterialBlock* material = nullptr;
};

class mcProfileToolpath;

struct mcProfileBuildResult {
    // Always made (a copy of the args' tool and entity group); empty when nothing was cut.
    std::unique_ptr<mcProfileToolpath> toolpath;
    // A lead was shortened or dropped.
    bool leadsChanged = false;
    // The contours cut, with their leads and reordered starts; null when nothing was cut.
    std::unique_ptr<zdContourGroup> groupUsed;
    // Empty unless the build failed (the toolpath is then empty).
    QString error;
};

// Builds a profile from args, which it leaves unchanged (the tool, the entity group and the
// contours are copied).
mcProfileBuildResult mcBuildProfileToolpath(const mcProfileToolpathArgs& args);

class mcProfileToolpath : public mcToolpath {
    GX_DECLARE_SERIAL(mcProfileToolpath)
public:
    static constexpr int32_t kVersion = 2;

    mcProfileToolpath();
    // Only assembles: no moves (mcBuildProfileToolpath builds them).
    mcProfileToolpath(const QString& name, std::unique_ptr<mcTool> tool, const mcToolpathPosData& posData,
                      std::unique_ptr<zeEntityGroup> entityGroup, const mcProfileToolpathData& profileData,
                      double arcTolerance);
    ~mcProfileToolpath() override;

    void Serialize(Archive& ar) override;

    const mcProfileToolpathData& ProfileData() const { return m_profileData; }
    double ArcTolerance() const { return m_arcTolerance; }
    // Empty unless the build failed.
    const QString& BuildError() const { return m_buildError; }

private:
    friend mcProfileBuildResult mcBuildProfileToolpath(const mcProfileToolpathArgs& args);
    struct BuildOutcome {
        bool leadsChanged = false;
        std::unique_ptr<zdContourGroup> groupUsed;
    };
    // Turns the contours for the cut direction, builds the moves, turns them back, and answers a
    // copy of the contours cut.
    BuildOutcome Build(const mcProfileToolpathArgs& args, zdContourGroup& group);
    BuildOutcome BuildMoves(const mcProfileToolpathArgs& args, zdContourGroup& group);

    mcProfileToolpathData m_profileData;
    double m_arcTolerance = 0.0;
    QString m_buildError;
};
