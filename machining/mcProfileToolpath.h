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

class zdContourGroup;

struct mcProfileToolpathArgs {
    QString name;
    std::unique_ptr<mcTool> tool;
    mcProfileToolpathData profileData;
    mcRampingData ramping;
    mcLeadInOutData leads;
    mcToolpathPosData posData;
    // The caller's offset contours.  They are turned for the cut direction while the moves are
    // built and turned back afterwards; reordering moves their start points for good.
    zdContourGroup* group = nullptr;
    std::unique_ptr<zeEntityGroup> entityGroup;
    bool reorderStartPoints = false;
    double arcTolerance = 0.0;    // > 0: arcs written as arc records at this tolerance
    bool* leadsChanged = nullptr; // out, may be null: a lead was shortened or dropped
    bool singleRamp = false;      // each vector is one ramp from the start level to the depth
    std::unique_ptr<zdContourGroup>* groupUsed = nullptr; // out, may be null: the contours cut
};

class mcProfileToolpath : public mcToolpath {
    GX_DECLARE_SERIAL(mcProfileToolpath)
public:
    static constexpr int32_t kVersion = 2;

    mcProfileToolpath();
    explicit mcProfileToolpath(mcProfileToolpathArgs& args);
    ~mcProfileToolpath() override;

    void Serialize(Archive& ar) override;

    const mcProfileToolpathData& ProfileData() const { return m_profileData; }
    double ArcTolerance() const { return m_arcTolerance; }
    // Empty unless the constructor's build failed.
    const QString& BuildError() const { return m_buildError; }

private:
    void BuildMoves(mcProfileToolpathArgs& args, zdContourGroup& group);

    mcProfileToolpathData m_profileData;
    double m_arcTolerance = 0.0;
    QString m_buildError;
};
