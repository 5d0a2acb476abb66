/*
 * Builds a ball-nosed cutter's profile and name from its tool data, and copies, enlarges and
 * stores the tool. The profile derives from the diameter, so a change of size has to be followed
 * by BuildProfile, as the enlarged copy does.
 */
#include "machining/mcBallNoseTool.h"

#include "geometry/zdContour.h"
#include "machining/mcToolText.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(mcBallNoseTool, mcTool, 1)

namespace {
constexpr unsigned kBallNoseNameId = 264;
constexpr const char* kBallNoseNamePattern = "Ball Nose %s%s Dia";
// The shank rises to this many radii above the tip.
constexpr double kBallNoseShankRadii = 10.0;
} // namespace

mcBallNoseTool::mcBallNoseTool() {
    m_type = BALL_NOSE;
}

// A name given in the data is kept; if the profile cannot be built, it is cleared.
mcBallNoseTool::mcBallNoseTool(const mcToolData& data) : mcTool(BALL_NOSE, data) {
    if (!data.HasName())
        RebuildName();
    if (!BuildProfile())
        ClearProfile();
}

// For a diameter of 6, r is 3: the arc runs from the tip (0, 0) to (3, 3), then lines go up to (3,
// 30) and in to the axis at (0, 30).
bool mcBallNoseTool::BuildProfile() {
    const double r = m_data.ToolDia / 2.0;
    auto c = NewProfileContour();
    return c->AddArc(gePoint2(0.0, 0.0), gePoint2(r, r), kQuarterArcBulge) &&
           c->AddLine(gePoint2(r, r), gePoint2(r, kBallNoseShankRadii * r)) &&
           c->AddLine(gePoint2(r, kBallNoseShankRadii * r), gePoint2(0.0, kBallNoseShankRadii * r)) &&
           SetProfileFromContour(*c);
}

bool mcBallNoseTool::AcceptsType(int type) const {
    return type == BALL_NOSE;
}

QString mcBallNoseTool::GetDescription() const {
    return mcFillPattern(mcToolString(kBallNoseNameId, kBallNoseNamePattern),
                         {mcNameLength(2.0 * m_radius, InMM()), mcNameUnit(InMM(), true)});
}

void mcBallNoseTool::RebuildName() {
    StoreName(GetDescription());
}

std::unique_ptr<mcTool> mcBallNoseTool::Clone(bool inMM) const {
    auto tool = std::make_unique<mcBallNoseTool>();
    if (!tool->CopyFrom(*this, inMM))
        return nullptr;
    return tool;
}

std::unique_ptr<mcTool> mcBallNoseTool::CreateEnlargedCopy(double allowance, bool inMM) const {
    std::unique_ptr<mcTool> tool = CloneForEnlarging(allowance, inMM);
    // A zero allowance needs no new profile, and a failed clone is passed on as null.
    if (!tool || allowance == 0.0)
        return tool;
    auto* ball = static_cast<mcBallNoseTool*>(tool.get());
    // Grow comes first because BuildProfile reads the enlarged size.
    ball->Grow(allowance);
    return ball->BuildProfile() ? std::move(tool) : nullptr;
}

bool mcBallNoseTool::IsSameTool(const mcTool* other) const {
    return IsSameBase(other, &classInfo);
}

// The base part precedes the kind version in both directions; changing the order would misread
// stored tools.
void mcBallNoseTool::Serialize(Archive& ar) {
    mcTool::Serialize(ar);
    if (ar.IsStoring())
        ar << kKindVersion;
    else
        ReadKindVersion(ar, kKindVersion, kKindVersion, "mcBallNoseTool::Serialize");
}
