/*
 * Gives a flat-bottomed cutter its profile, its name and its copies in either unit. The profile is
 * drawn from the diameter in m_data, so it has to be built again whenever that diameter changes. A
 * constructor that can't build it clears it and leaves the tool usable as an object, while
 * CreateEnlargedCopy gives back null instead.
 */
#include "machining/mcEndMillTool.h"

#include "machining/mcToolText.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(mcEndMillTool, mcTool, 1)

namespace {
constexpr unsigned kEndMillNameId = 145;
constexpr const char* kEndMillNamePattern = "End Mill (%s %s)";
// Flute length of the profile, by the tool's unit.
constexpr double kFluteLengthMM = 25.0;
constexpr double kFluteLengthInch = 1.0;
// The shank rises to this many diameters above the tip.
constexpr double kEndMillShankDiameters = 8.0;
} // namespace

mcEndMillTool::mcEndMillTool() {
    m_type = END_MILL;
}

mcEndMillTool::mcEndMillTool(const mcToolData& data) : mcTool(END_MILL, data) {
    // A name supplied with the data is kept; only a nameless tool is named after its size.
    if (!data.HasName())
        RebuildName();
    if (!BuildProfile())
        ClearProfile();
}

bool mcEndMillTool::BuildProfile() {
    const double d = m_data.ToolDia;
    const double r = d / 2.0;
    const double flute = InMM() ? kFluteLengthMM : kFluteLengthInch;
    const double top = kEndMillShankDiameters * d;
    // Half the outline, from the tip on the axis out and up to the top of the shank. In
    // millimetres a diameter of 10 gives (0, 0), (5, 0), (5, 25), (5, 80), (0, 80).
    return SetProfileFromPoints({{0.0, 0.0}, {r, 0.0}, {r, flute}, {r, top}, {0.0, top}});
}

bool mcEndMillTool::AcceptsType(int type) const {
    return type == END_MILL;
}

float mcEndMillTool::GetFlatRadius(bool inMM) const {
    return GetRadius(inMM);
}

QString mcEndMillTool::GetDescription() const {
    return mcFillPattern(mcToolString(kEndMillNameId, kEndMillNamePattern),
                         {mcNameLength(2.0 * m_radius, InMM()), mcNameUnit(InMM(), false)});
}

void mcEndMillTool::RebuildName() {
    StoreName(GetDescription());
}

std::unique_ptr<mcTool> mcEndMillTool::Clone(bool inMM) const {
    auto tool = std::make_unique<mcEndMillTool>();
    if (!tool->CopyFrom(*this, inMM))
        return nullptr;
    return tool;
}

std::unique_ptr<mcTool> mcEndMillTool::CreateEnlargedCopy(double allowance, bool inMM) const {
    std::unique_ptr<mcTool> tool = CloneForEnlarging(allowance, inMM);
    // With no allowance the plain copy is already the answer, and a failed copy is passed on as
    // null.
    if (!tool || allowance == 0.0)
        return tool;
    auto* mill = static_cast<mcEndMillTool*>(tool.get());
    mill->Grow(allowance);
    // The copy still carries the outline it had before Grow, so it is built anew here. The move
    // has to be written out, as a conditional expression doesn't move a local by itself.
    return mill->BuildProfile() ? std::move(tool) : nullptr;
}

bool mcEndMillTool::IsSameTool(const mcTool* other) const {
    return IsSameBase(other, &classInfo);
}

void mcEndMillTool::Serialize(Archive& ar) {
    // The base's data comes first in both directions, then the version; there are no fields of its
    // own to follow.
    mcTool::Serialize(ar);
    if (ar.IsStoring())
        ar << kKindVersion;
    else
        ReadKindVersion(ar, kKindVersion, kKindVersion, "mcEndMillTool::Serialize");
}
