/*
 * Builds a tool whose cutting shape is a profile held by the base tool, taken either from an open
 * contour or from a ready polyline. Naming, copying and comparing rest on the base class, with the
 * profile added to the comparison.
 */
#include "machining/mcFormTool.h"

#include "geometry/zdContour.h"
#include "machining/mcToolText.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(mcFormTool, mcTool, 1)

namespace {
constexpr unsigned kFormToolNameId = 330;
constexpr const char* kFormToolNamePattern = "Form Tool - %s%s Dia";
constexpr double kProfileCompareTolerance = 0.0001;
} // namespace

mcFormTool::mcFormTool() {
    m_type = FORM_TOOL;
}

mcFormTool::mcFormTool(const zdContour* contour, const mcToolData& data) : mcTool(FORM_TOOL, data) {
    // A name given in the data is kept; RebuildName runs after the base constructor because the
    // name is made from the radius set there.
    if (!data.HasName())
        RebuildName();
    // A contour that cannot be converted leaves no profile at all rather than part of one.
    if (contour && contour->IsOpen() && !SetProfileFromContour(*contour))
        ClearProfile();
}

mcFormTool::mcFormTool(const BulgePolyline* profile, const mcToolData& data) : mcTool(FORM_TOOL, data) {
    if (!data.HasName())
        RebuildName();
    if (profile && !SetProfile(*profile))
        ClearProfile();
}

bool mcFormTool::AcceptsType(int type) const {
    return type == FORM_TOOL;
}

QString mcFormTool::GetDescription() const {
    // The name shows the diameter, so a radius of 3 is written as 6.
    return mcFillPattern(mcToolString(kFormToolNameId, kFormToolNamePattern),
                         {mcNameLength(2.0 * m_radius, InMM()), mcNameUnit(InMM(), true)});
}

void mcFormTool::RebuildName() {
    StoreName(GetDescription());
}

std::unique_ptr<mcTool> mcFormTool::Clone(bool inMM) const {
    auto tool = std::make_unique<mcFormTool>();
    if (!tool->CopyFrom(*this, inMM))
        return nullptr;
    return tool;
}

bool mcFormTool::IsSameTool(const mcTool* other) const {
    if (!IsSameBase(other, &classInfo))
        return false;
    const BulgePolyline* mine = GetProfile();
    const BulgePolyline* theirs = other->GetProfile();
    // Two tools without a profile match; one with and one without do not.
    if (!mine || !theirs)
        return mine == theirs;
    return mine->IsEqual(theirs, kProfileCompareTolerance);
}

void mcFormTool::Serialize(Archive& ar) {
    // The base data precedes the version both in storing and loading, so this order is part of the
    // archive format.
    mcTool::Serialize(ar);
    if (ar.IsStoring())
        ar << kKindVersion;
    else
        ReadKindVersion(ar, kKindVersion, kKindVersion, "mcFormTool::Serialize");
}
