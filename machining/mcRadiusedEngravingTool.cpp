/*
 * Models a tapered cutter with a ball tip as a half outline: an arc from the axis to the tangent
 * point, the cone out to the full radius, then the shank. BuildProfile derives the tangent point
 * from the angle and the tip radius and stores it for GetFullWidthDepth. The slope is not derived
 * there: it is set in the constructor, cloned or read from the archive, and must be in place
 * before BuildProfile runs.
 */
#include "machining/mcRadiusedEngravingTool.h"

#include "geometry/zdContour.h"
#include "machining/mcToolText.h"
#include "machining/mcUnits.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cmath>
#include <numbers>

GX_IMPLEMENT_SERIAL(mcRadiusedEngravingTool, mcTool, 1)

namespace {
constexpr unsigned kRadiusedEngravingNameId = 407;
constexpr const char* kRadiusedEngravingNamePattern = "Tapered Ball Nose - %s Deg Tip %s, %s %s ";
// The shank rises this many diameters above the cone.
constexpr double kRadiusedEngravingShankDiameters = 3.0;
// Shorter profile pieces are left out.
constexpr double kShortestPiece = 1e-9;
} // namespace

mcRadiusedEngravingTool::mcRadiusedEngravingTool() {
    m_type = RADIUSED_ENGRAVING;
}

mcRadiusedEngravingTool::mcRadiusedEngravingTool(double angle, double tipRadius, const mcToolData& data)
    : mcTool(RADIUSED_ENGRAVING, data) {
    // An angle of 200 is halved to 100 and kept; 400 becomes 200, is still too large and ends as
    // 90.
    if (angle > kLargestAngle)
        angle /= 2.0;
    if (angle > kLargestAngle)
        angle = kFallbackAngle;
    m_angle = angle;
    m_slope = mcConeSlopeOf(angle);
    m_tipRadius = float(std::min(tipRadius, m_data.ToolDia / 2.0));
    if (!data.HasName())
        RebuildName();
    if (!BuildProfile())
        ClearProfile();
}

// With ToolDia 12, a tip radius of 2 and an angle of 60, half the angle is 30: the arc ends at
// radius 2 * cos 30 = 1.73 and height 2 * (1 - sin 30) = 1. The cone covers the remaining 4.27 of
// radius, and the shank rises 36 above the cone's edge.
bool mcRadiusedEngravingTool::BuildProfile() {
    const double d = m_data.ToolDia;
    const double r = d / 2.0;
    const double tip = m_tipRadius;
    const double halfAngle = m_angle / 2.0 * kMcRadiansPerDegree;
    double tangentRadius = 0.0, tangentHeight = 0.0;
    auto contour = NewProfileContour();
    bool built = true;
    if (tip > 0.0) {
        tangentHeight = tip * (1.0 - std::sin(halfAngle));
        tangentRadius = tip * std::cos(halfAngle);
        // The arc about (0, tip) from straight below its centre round to the tangent point.
        const double sweep = std::numbers::pi / 2.0 - halfAngle;
        // The bulge of an arc is the tangent of a quarter of its sweep: a sweep of 60 degrees
        // gives tan 15 = 0.268.
        built = contour->AddArc(gePoint2(0.0, 0.0), gePoint2(tangentRadius, tangentHeight),
                                std::tan(sweep / 4.0));
    }
    // Every build stores these again, so an enlarged copy gets values that match its new tip
    // radius.
    m_tangentRadius = float(tangentRadius);
    m_tangentRadiusSq = m_tangentRadius * m_tangentRadius;
    m_tangentHeight = float(tangentHeight);

    const gePoint2 tangent(tangentRadius, tangentHeight);
    const gePoint2 edge(r, tangentHeight + (r - tangentRadius) * m_slope);
    const gePoint2 shoulder(r, edge.y + kRadiusedEngravingShankDiameters * d);
    const gePoint2 top(0.0, shoulder.y);
    if (r - tangentRadius > kShortestPiece)
        built = built && contour->AddLine(tangent, edge);
    // A slope that is not finite shows up in edge.y, and the build then fails before the shank is
    // added.
    return built && std::isfinite(edge.y) && contour->AddLine(edge, shoulder) &&
           contour->AddLine(shoulder, top) && SetProfileFromContour(*contour);
}

bool mcRadiusedEngravingTool::AcceptsType(int type) const {
    return type == RADIUSED_ENGRAVING;
}

// This is the height of the tip plus the cone's rise over the rest of the radius, the same sum as
// edge.y in BuildProfile. The slope is a ratio, so only the lengths are converted.
float mcRadiusedEngravingTool::GetFullWidthDepth(bool inMM) const {
    return (GetRadius(inMM) - ToUnit(m_tangentRadius, inMM)) * m_slope + ToUnit(m_tangentHeight, inMM);
}

QString mcRadiusedEngravingTool::NameText(double tip) const {
    return mcFillPattern(mcToolString(kRadiusedEngravingNameId, kRadiusedEngravingNamePattern),
                         {mcNameAngle(m_angle), mcNameTip(tip), mcNameLength(2.0 * m_radius, InMM()),
                          mcNameUnit(InMM(), false)});
}

QString mcRadiusedEngravingTool::GetDescription() const {
    return NameText(m_tipRadius);
}

void mcRadiusedEngravingTool::RebuildName() {
    StoreName(NameText(2.0 * m_tipRadius));
}

std::unique_ptr<mcTool> mcRadiusedEngravingTool::Clone(bool inMM) const {
    auto tool = std::make_unique<mcRadiusedEngravingTool>();
    if (!tool->CopyFrom(*this, inMM))
        return nullptr;
    tool->m_angle = m_angle;
    tool->m_slope = m_slope;
    tool->m_tipRadius = ToUnit(m_tipRadius, inMM);
    tool->m_tangentRadius = ToUnit(m_tangentRadius, inMM);
    // Squared again from the converted radius, since a square does not scale by the plain unit
    // factor.
    tool->m_tangentRadiusSq = tool->m_tangentRadius * tool->m_tangentRadius;
    tool->m_tangentHeight = ToUnit(m_tangentHeight, inMM);
    return tool;
}

std::unique_ptr<mcTool> mcRadiusedEngravingTool::CreateEnlargedCopy(double allowance, bool inMM) const {
    std::unique_ptr<mcTool> tool = CloneForEnlarging(allowance, inMM);
    if (!tool || allowance == 0.0)
        return tool;
    auto* engraving = static_cast<mcRadiusedEngravingTool*>(tool.get());
    engraving->Grow(allowance);
    engraving->m_tipRadius = float(engraving->m_tipRadius + allowance);
    return engraving->BuildProfile() ? std::move(tool) : nullptr;
}

bool mcRadiusedEngravingTool::IsSameTool(const mcTool* other) const {
    return IsSameBase(other, &classInfo) && other->GetAngle() == m_angle &&
           static_cast<const mcRadiusedEngravingTool*>(other)->m_tipRadius == m_tipRadius;
}

void mcRadiusedEngravingTool::Serialize(Archive& ar) {
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kKindVersion << m_angle << m_tipRadius << m_slope << m_tangentRadius << m_tangentHeight;
        return;
    }
    ReadKindVersion(ar, kKindVersion, kKindVersion, "mcRadiusedEngravingTool::Serialize");
    ar >> m_angle >> m_tipRadius >> m_slope >> m_tangentRadius >> m_tangentHeight;
    m_tangentRadiusSq = m_tangentRadius * m_tangentRadius;
    // With samples present the tangent values stay as read; without them BuildProfile works them
    // out again from the angle and the tip radius.
    if (!HasSamples() && !BuildProfile())
        ClearProfile();
}
