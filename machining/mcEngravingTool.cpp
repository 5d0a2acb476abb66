/*
 * Works out the shape of a cone with an optional flat tip: its outline, the height at a radius and
 * the reverse, and the depth at which it reaches full width. The angle, the flat radius and the
 * base's diameter decide everything else. The slope is kept beside the angle and must be set
 * whenever the angle is, as the constructor, Clone and Serialize do. The flat radius is held in
 * the tool's own unit and converted on request.
 */
#include "machining/mcEngravingTool.h"

#include "machining/mcToolText.h"
#include "machining/mcUnits.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cmath>
#include <vector>

GX_IMPLEMENT_SERIAL(mcEngravingTool, mcTool, 1)

namespace {
constexpr unsigned kEngravingNameId = 265;
constexpr const char* kEngravingNamePattern = "Engraving - %s Deg Tip %s - %s %s";
// The shank rises this many diameters above the cone.
constexpr double kEngravingShankDiameters = 3.0;
} // namespace

mcEngravingTool::mcEngravingTool() {
    m_type = ENGRAVING;
}

mcEngravingTool::mcEngravingTool(double angle, double flatDiameter, const mcToolData& data)
    : mcTool(ENGRAVING, data), m_angle(angle), m_flatRadius(float(flatDiameter / 2.0)) {
    m_slope = mcConeSlopeOf(angle);
    if (!data.HasName())
        RebuildName();
    if (!BuildProfile())
        ClearProfile();
}

bool mcEngravingTool::BuildProfile() {
    const double d = m_data.ToolDia;
    const double r = d / 2.0;
    const double f = m_flatRadius;
    // The height at which the cone reaches the full radius. For 90 degrees, a diameter of 10 and a
    // flat radius of 1 it is tan(45) * (5 - 1) = 4, and the shank then ends at 4 + 30 = 34.
    const double edge = std::tan((180.0 - m_angle) / 2.0 * kMcRadiansPerDegree) * (r - f);
    const double top = edge + kEngravingShankDiameters * d;
    std::vector<gePoint2> points{{0.0, 0.0}};
    // A sharp tip is the first point itself; adding the flat's edge would repeat it.
    if (f > 0.0)
        points.emplace_back(f, 0.0);
    points.insert(points.end(), {{r, edge}, {r, top}, {0.0, top}});
    return SetProfileFromPoints(points);
}

bool mcEngravingTool::AcceptsType(int type) const {
    return type == ENGRAVING;
}

float mcEngravingTool::GetHeightAtRadius(float radius, bool inMM) const {
    const float flat = GetFlatRadius(inMM);
    // Zero across the flat, then rising along the cone. No upper limit is applied, so past the
    // cutter's radius the cone simply goes on.
    return radius < flat ? 0.0f : (radius - flat) * m_slope;
}

float mcEngravingTool::GetRadiusAtHeight(float height, bool inMM) const {
    // For 90 degrees, a flat radius of 1 and a radius of 5, height 2 gives 2 * tan(45) + 1 = 3,
    // while height 10 would give 11 and is held to 5.
    const float flat = GetFlatRadius(inMM);
    if (height == 0.0f)
        return flat;
    // Above the cone the cutter is as wide as it gets.
    return std::min(float(height * std::tan(m_angle / 2.0 * kMcRadiansPerDegree) + flat), GetRadius(inMM));
}

float mcEngravingTool::GetFullWidthDepth(bool inMM) const {
    return float(std::tan((180.0 - m_angle) / 2.0 * kMcRadiansPerDegree) *
                 (GetRadius(inMM) - GetFlatRadius(inMM)));
}

QString mcEngravingTool::GetDescription() const {
    return mcFillPattern(mcToolString(kEngravingNameId, kEngravingNamePattern),
                         {mcNameAngle(m_angle), mcNameTip(2.0 * m_flatRadius),
                          mcNameLength(2.0 * m_radius, InMM()), mcNameUnit(InMM(), false)});
}

void mcEngravingTool::RebuildName() {
    StoreName(GetDescription());
}

std::unique_ptr<mcTool> mcEngravingTool::Clone(bool inMM) const {
    auto tool = std::make_unique<mcEngravingTool>();
    if (!tool->CopyFrom(*this, inMM))
        return nullptr;
    tool->m_angle = m_angle;
    tool->m_slope = m_slope;
    // Of the three, only the flat radius is a length; the angle and slope are the same in either
    // unit.
    tool->m_flatRadius = ToUnit(m_flatRadius, inMM);
    return tool;
}

std::unique_ptr<mcTool> mcEngravingTool::CreateEnlargedCopy(double allowance, bool inMM) const {
    std::unique_ptr<mcTool> tool = CloneForEnlarging(allowance, inMM);
    if (!tool || allowance == 0.0)
        return tool;
    auto* engraving = static_cast<mcEngravingTool*>(tool.get());
    engraving->Grow(allowance);
    // At 90 degrees an allowance of 1 adds tan(22.5), about 0.414. A sharp tip therefore gains a
    // flat too, and HasFlatBottom becomes true for the copy. This must precede BuildProfile, which
    // reads the flat radius.
    engraving->m_flatRadius = float(engraving->m_flatRadius +
                                    allowance * std::tan((90.0 - m_angle / 2.0) / 2.0 * kMcRadiansPerDegree));
    return engraving->BuildProfile() ? std::move(tool) : nullptr;
}

bool mcEngravingTool::IsSameTool(const mcTool* other) const {
    if (!IsSameBase(other, &classInfo) || other->GetAngle() != m_angle)
        return false;
    const auto* engraving = static_cast<const mcEngravingTool*>(other);
    // Compared in the other tool's unit and exactly, with no tolerance.
    return ToUnit(m_flatRadius, other->InMM()) == engraving->m_flatRadius;
}

void mcEngravingTool::Serialize(Archive& ar) {
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kKindVersion << m_angle << m_flatRadius;
        return;
    }
    ReadKindVersion(ar, kKindVersion, kKindVersion, "mcEngravingTool::Serialize");
    ar >> m_angle >> m_flatRadius;
    // The slope isn't stored, so it is worked out again from the angle just read.
    m_slope = mcConeSlopeOf(m_angle);
    // Built only where loading the base left no samples, and only now, as the outline needs the
    // angle and flat radius.
    if (!HasSamples() && !BuildProfile())
        ClearProfile();
}
