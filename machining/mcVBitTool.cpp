#include "machining/mcVBitTool.h"

#include "machining/mcToolText.h"
#include "machining/mcUnits.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cmath>

GX_IMPLEMENT_SERIAL(mcVBitTool, mcTool, 1)

namespace {
constexpr unsigned kVBitNameId = 146;
constexpr const char* kVBitNamePattern = "V-Bit (%s deg %s %s)";
// The shank: at most this wide, and this many shank diameters long.
constexpr double kLargestShankMM = 6.0;
constexpr double kLargestShankInch = 0.25;
constexpr double kShankLengths = 3.0;
} // namespace

mcVBitTool::mcVBitTool() {
    m_type = VBIT;
}

mcVBitTool::mcVBitTool(double angle, const mcToolData& data) : mcTool(VBIT, data), m_angle(angle) {
    m_slope = mcConeSlopeOf(angle);
    if (!data.HasName())
        RebuildName();
    if (!BuildProfile())
        ClearProfile();
}

bool mcVBitTool::BuildProfile() {
    const double d = m_data.ToolDia;
    const double r = d / 2.0;
    const double s = std::min(d, InMM() ? kLargestShankMM : kLargestShankInch);
    const double k = std::tan((180.0 - m_angle) / 2.0 * kMcRadiansPerDegree);
    const double edge = k * r;
    const double shoulder = edge + s / 2.0;
    const double top = shoulder + kShankLengths * s;
    return SetProfileFromPoints(
        {{0.0, 0.0}, {r, edge}, {r, shoulder}, {s / 2.0, shoulder}, {s / 2.0, top}, {0.0, top}});
}

bool mcVBitTool::AcceptsType(int type) const {
    return type == VBIT;
}

float mcVBitTool::GetHeightAtRadius(float radius, bool) const {
    return m_slope * radius;
}

float mcVBitTool::GetRadiusAtHeight(float height, bool inMM) const {
    // Above the cone the cutter is as wide as it gets: the shank is narrower still.
    return std::min(height / m_slope, GetRadius(inMM));
}

float mcVBitTool::GetFullWidthDepth(bool inMM) const {
    return float(std::tan((180.0 - m_angle) / 2.0 * kMcRadiansPerDegree) * GetRadius(inMM));
}

float mcVBitTool::GetPassDepth(int index, double step) const {
    if (index <= 0)
        return float(step);
    const double t = std::tan(m_angle / 2.0 * kMcRadiansPerDegree);
    // A bit of no angle (or a flat one) has no groove to slice: passes go down evenly.
    if (!(t > 0.0) || !std::isfinite(t))
        return mcTool::GetPassDepth(index, step);
    const double a = t * step * step;
    double f = (a + a) / t;
    for (int k = 2; k <= index; ++k) {
        const double next = (a + f) / t;
        // Once the depths settle or overflow no later pass changes them.
        if (next == f || !std::isfinite(next)) {
            f = next;
            break;
        }
        f = next;
    }
    return float(std::sqrt(f));
}

int mcVBitTool::GetPassCount(double step, double depth) const {
    for (int i = 0; i < kMostPasses; ++i)
        if (GetPassDepth(i, step) >= depth)
            return i;
    return kMostPasses;
}

QString mcVBitTool::GetDescription() const {
    return mcFillPattern(
        mcToolString(kVBitNameId, kVBitNamePattern),
        {mcNameAngle(m_angle), mcNameLength(2.0 * m_radius, InMM()), mcNameUnit(InMM(), false)});
}

void mcVBitTool::RebuildName() {
    StoreName(mcVBitTool::GetDescription());
}

void mcVBitTool::CopyVBitFields(mcVBitTool& clone) const {
    clone.m_angle = m_angle;
    clone.m_slope = m_slope;
}

std::unique_ptr<mcTool> mcVBitTool::Clone(bool inMM) const {
    auto tool = std::make_unique<mcVBitTool>();
    if (!tool->CopyFrom(*this, inMM))
        return nullptr;
    CopyVBitFields(*tool);
    return tool;
}

bool mcVBitTool::IsSameTool(const mcTool* other) const {
    return IsSameBase(other, &classInfo) && other->GetAngle() == m_angle;
}

void mcVBitTool::Serialize(Archive& ar) {
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kKindVersion << m_angle;
        return;
    }
    ReadKindVersion(ar, kKindVersion, kKindVersion, "mcVBitTool::Serialize");
    ar >> m_angle;
    m_slope = mcConeSlopeOf(m_angle);
    if (!HasSamples() && !BuildProfile())
        ClearProfile();
}
