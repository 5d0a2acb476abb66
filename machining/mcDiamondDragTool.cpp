/*
 * Builds a dragged point on top of the V-bit class, adding one length, the line width, kept in the
 * tool's own units. The constructor derives the pass depth from the profile, Clone converts the
 * width to the requested unit, and Serialize handles it after the V-bit's part.
 */
#include "machining/mcDiamondDragTool.h"

#include "machining/mcToolText.h"
#include "machining/mcUnits.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(mcDiamondDragTool, mcVBitTool, 1)

namespace {
constexpr unsigned kDiamondDragNameId = 367;
constexpr const char* kDiamondDragNamePattern = "Diamond Drag (%s deg %s %s)";
} // namespace

mcDiamondDragTool::mcDiamondDragTool() {
    m_type = DIAMOND_DRAG;
}

mcDiamondDragTool::mcDiamondDragTool(double lineWidth, double angle, const mcToolData& data)
    : mcVBitTool(angle, data), m_lineWidth(lineWidth) {
    m_type = DIAMOND_DRAG;
    const float height = GetProfileHeight(m_radius, InMM());
    // When the profile gives no height, the step-down that came with the data stays.
    if (height != kToolNoValue)
        m_data.Stepdown = kStepdownFraction * height;
}

bool mcDiamondDragTool::AcceptsType(int type) const {
    return type == DIAMOND_DRAG;
}

QString mcDiamondDragTool::GetDescription() const {
    return mcFillPattern(
        mcToolString(kDiamondDragNameId, kDiamondDragNamePattern),
        {mcNameAngle(m_angle), mcNameLength(m_lineWidth, InMM()), mcNameUnit(InMM(), false)});
}

std::unique_ptr<mcTool> mcDiamondDragTool::Clone(bool inMM) const {
    auto tool = std::make_unique<mcDiamondDragTool>();
    if (!tool->CopyFrom(*this, inMM))
        return nullptr;
    CopyVBitFields(*tool);
    tool->m_lineWidth = mcConvertLength(m_lineWidth, InMM(), inMM);
    return tool;
}

bool mcDiamondDragTool::IsSameTool(const mcTool* other) const {
    return IsSameBase(other, &classInfo) && other->GetAngle() == m_angle;
}

void mcDiamondDragTool::Serialize(Archive& ar) {
    mcVBitTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kKindVersion << m_lineWidth;
        return;
    }
    const int32_t version = ReadKindVersion(ar, 1, kKindVersion, "mcDiamondDragTool::Serialize");
    // A version 1 record holds no line width, so the member keeps its value, which is the 0.1
    // default in a new tool.
    if (version >= 2)
        ar >> m_lineWidth;
}
