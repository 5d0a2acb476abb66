/*
 * Models an end mill with a rounded bottom corner as a half outline that runs from the tip out to
 * the shank and back to the axis. The constructor, the enlarged copy and a load without samples
 * build it through BuildProfile, while Clone leaves the copying to the base's CopyFrom. A failed
 * build clears the profile, except in CreateEnlargedCopy, which returns null.
 */
#include "machining/mcRadiusedEndMillTool.h"

#include "geometry/zdContour.h"
#include "machining/mcToolText.h"
#include "platform/Archive.h"

#include <algorithm>

GX_IMPLEMENT_SERIAL(mcRadiusedEndMillTool, mcTool, 1)

namespace {
constexpr unsigned kRadiusedEndMillNameId = 411;
constexpr const char* kRadiusedEndMillNamePattern = "Radiused End Mill - Tip %s, %s%s Dia ";
// The shank rises to this many radii above the corner.
constexpr double kRadiusedEndMillShankRadii = 10.0;
} // namespace

mcRadiusedEndMillTool::mcRadiusedEndMillTool() {
    m_type = RADIUSED_END_MILL;
}

mcRadiusedEndMillTool::mcRadiusedEndMillTool(double cornerRadius, const mcToolData& data)
    : mcTool(RADIUSED_END_MILL, data) {
    // With ToolDia 6, a corner radius of 5 becomes 3, which leaves no flat.
    m_cornerRadius = float(std::min(cornerRadius, m_data.ToolDia / 2.0));
    if (!data.HasName())
        RebuildName();
    if (!BuildProfile())
        ClearProfile();
}

// ToolDia 10 with a corner radius of 2 gives r = 5: a flat to (3, 0), a quarter arc to (5, 2), the
// shank up to (5, 52) and a line back to (0, 52).
bool mcRadiusedEndMillTool::BuildProfile() {
    const double r = m_data.ToolDia / 2.0;
    const double c = m_cornerRadius;
    auto contour = NewProfileContour();
    const double top = c + kRadiusedEndMillShankRadii * r;
    bool built = true;
    if (c > 0.0) {
        // A corner as large as the radius leaves no flat: the arc starts at the tip.
        if (r - c > 0.0)
            built = contour->AddLine(gePoint2(0.0, 0.0), gePoint2(r - c, 0.0));
        // c is stored as a float and may round to just above r; the max then keeps the start of
        // the arc from crossing the axis.
        built =
            built && contour->AddArc(gePoint2(std::max(r - c, 0.0), 0.0), gePoint2(r, c), kQuarterArcBulge);
    } else {
        built = contour->AddLine(gePoint2(0.0, 0.0), gePoint2(r, 0.0));
    }
    return built && contour->AddLine(gePoint2(r, c), gePoint2(r, top)) &&
           contour->AddLine(gePoint2(r, top), gePoint2(0.0, top)) && SetProfileFromContour(*contour);
}

bool mcRadiusedEndMillTool::AcceptsType(int type) const {
    return type == RADIUSED_END_MILL;
}

// GetDescription passes the corner radius as tip, RebuildName twice that, so the two texts differ
// whenever there is a corner.
QString mcRadiusedEndMillTool::NameText(double tip) const {
    return mcFillPattern(mcToolString(kRadiusedEndMillNameId, kRadiusedEndMillNamePattern),
                         {mcNameTip(tip), mcNameLength(2.0 * m_radius, InMM()), mcNameUnit(InMM(), true)});
}

QString mcRadiusedEndMillTool::GetDescription() const {
    return NameText(m_cornerRadius);
}

void mcRadiusedEndMillTool::RebuildName() {
    StoreName(NameText(2.0 * m_cornerRadius));
}

std::unique_ptr<mcTool> mcRadiusedEndMillTool::Clone(bool inMM) const {
    auto tool = std::make_unique<mcRadiusedEndMillTool>();
    if (!tool->CopyFrom(*this, inMM))
        return nullptr;
    tool->m_cornerRadius = ToUnit(m_cornerRadius, inMM);
    return tool;
}

std::unique_ptr<mcTool> mcRadiusedEndMillTool::CreateEnlargedCopy(double allowance, bool inMM) const {
    std::unique_ptr<mcTool> tool = CloneForEnlarging(allowance, inMM);
    if (!tool || allowance == 0.0)
        return tool;
    auto* mill = static_cast<mcRadiusedEndMillTool*>(tool.get());
    mill->Grow(allowance);
    mill->m_cornerRadius = float(mill->m_cornerRadius + allowance);
    // The outline has to be rebuilt after both sizes have changed, or it would still be that of
    // the plain clone.
    return mill->BuildProfile() ? std::move(tool) : nullptr;
}

bool mcRadiusedEndMillTool::IsSameTool(const mcTool* other) const {
    return IsSameBase(other, &classInfo) &&
           static_cast<const mcRadiusedEndMillTool*>(other)->m_cornerRadius == m_cornerRadius;
}

void mcRadiusedEndMillTool::Serialize(Archive& ar) {
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kKindVersion << m_cornerRadius;
        return;
    }
    ReadKindVersion(ar, kKindVersion, kKindVersion, "mcRadiusedEndMillTool::Serialize");
    ar >> m_cornerRadius;
    // Samples already present after the base's read are kept. Otherwise the outline is built here,
    // which needs the corner radius read just above.
    if (!HasSamples() && !BuildProfile())
        ClearProfile();
}
