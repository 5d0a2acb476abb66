/*
 * Models a drill as a radius-and-height profile, a cone under a straight shank. The constructor
 * settles angle, feed and name before it builds the profile from the diameter. An enlarged copy
 * starts as a clone, grows, and then has its profile built anew. The archive holds the point angle
 * after the base tool's data, and the feed rate is derived again on reading.
 */
#include "machining/mcDrillTool.h"

#include "machining/mcToolText.h"
#include "machining/mcUnits.h"
#include "platform/Archive.h"

#include <cmath>

GX_IMPLEMENT_SERIAL(mcDrillTool, mcTool, 1)

namespace {
constexpr unsigned kDrillNameId = 357;
constexpr const char* kDrillNamePattern = "Drill - %s%s Dia";
// The shank rises to this many diameters above the tip.
constexpr double kDrillShankDiameters = 10.0;
} // namespace

mcDrillTool::mcDrillTool() {
    m_type = THROUGH_DRILL;
}

mcDrillTool::mcDrillTool(const mcToolData& data, double pointAngle) : mcTool(THROUGH_DRILL, data) {
    m_pointAngle = pointAngle < 0.0 || pointAngle > kLargestPointAngle ? 0.0 : pointAngle;
    m_data.FeedRate = m_data.PlungeRate * kFeedPerPlunge;
    if (!data.HasName())
        RebuildName();
    if (!BuildProfile())
        ClearProfile();
}

// Points run from the tip up to the shank's top. A diameter of 10 with a 118 degree point gives r
// = 5, h = 5 / tan(59 degrees), about 3.0, and top = 100. Angle 0 must bypass the division, since
// tan(0) is 0.
bool mcDrillTool::BuildProfile() {
    const double d = m_data.ToolDia;
    const double r = d / 2.0;
    const double h = m_pointAngle > 0.0 ? r / std::tan(m_pointAngle / 2.0 * kMcRadiansPerDegree) : 0.0;
    const double top = kDrillShankDiameters * d;
    return SetProfileFromPoints({{0.0, 0.0}, {r, h}, {r, top}, {0.0, top}});
}

bool mcDrillTool::AcceptsType(int type) const {
    return type == THROUGH_DRILL;
}

QString mcDrillTool::GetDescription() const {
    return mcFillPattern(mcToolString(kDrillNameId, kDrillNamePattern),
                         {mcNameLength(2.0 * m_radius, InMM()), mcNameUnit(InMM(), true)});
}

void mcDrillTool::RebuildName() {
    StoreName(GetDescription());
}

std::unique_ptr<mcTool> mcDrillTool::Clone(bool inMM) const {
    auto tool = std::make_unique<mcDrillTool>();
    if (!tool->CopyFrom(*this, inMM))
        return nullptr;
    // An angle is the same in either unit, so it is copied unscaled.
    tool->m_pointAngle = m_pointAngle;
    return tool;
}

std::unique_ptr<mcTool> mcDrillTool::CreateEnlargedCopy(double allowance, bool inMM) const {
    std::unique_ptr<mcTool> tool = CloneForEnlarging(allowance, inMM);
    if (!tool || allowance == 0.0)
        return tool;
    auto* drill = static_cast<mcDrillTool*>(tool.get());
    drill->Grow(allowance);
    // A grown drill whose profile cannot be built is dropped, and the caller gets null.
    return drill->BuildProfile() ? std::move(tool) : nullptr;
}

bool mcDrillTool::IsSameTool(const mcTool* other) const {
    return IsSameBase(other, &classInfo) &&
           static_cast<const mcDrillTool*>(other)->m_pointAngle == m_pointAngle;
}

void mcDrillTool::Serialize(Archive& ar) {
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kKindVersion << m_pointAngle;
        return;
    }
    ReadKindVersion(ar, kKindVersion, kKindVersion, "mcDrillTool::Serialize");
    ar >> m_pointAngle;
    m_data.FeedRate = m_data.PlungeRate * kFeedPerPlunge;
}
