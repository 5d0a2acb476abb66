/*
 * Implements the list entry that marks the start or end of a tool group: the constructors settle
 * on one of two types, the data constructor gives a fixed name, cloning goes through the base
 * class copy, and serialization adds a version and a flag to the base data.
 */
#include "machining/mcToolGroupMarker.h"

#include "machining/mcToolText.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(mcToolGroupMarker, mcTool, 1)

namespace {
constexpr unsigned kNewGroupId = 788;
constexpr const char* kNewGroupText = "New Group";
constexpr const char* kGroupEndText = "ToolGroup - End";
} // namespace

mcToolGroupMarker::mcToolGroupMarker() {
    m_type = TOOL_GROUP_START;
}

mcToolGroupMarker::mcToolGroupMarker(int type, const mcToolData& data)
    : mcTool(type == TOOL_GROUP_END ? TOOL_GROUP_END : TOOL_GROUP_START, data) {
    // Tests m_type, not the argument, because the base was given a type already reduced to one of
    // the two.
    StoreName(m_type == TOOL_GROUP_END ? QString::fromLatin1(kGroupEndText)
                                       : mcToolString(kNewGroupId, kNewGroupText));
}

bool mcToolGroupMarker::AcceptsType(int type) const {
    return type == TOOL_GROUP_START || type == TOOL_GROUP_END;
}

std::unique_ptr<mcTool> mcToolGroupMarker::Clone(bool inMM) const {
    auto tool = std::make_unique<mcToolGroupMarker>();
    if (!tool->CopyFrom(*this, inMM))
        return nullptr;
    return tool;
}

bool mcToolGroupMarker::IsSameTool(const mcTool* other) const {
    return IsSameBase(other, &classInfo);
}

void mcToolGroupMarker::Serialize(Archive& ar) {
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kKindVersion << m_flag;
        return;
    }
    // Reading must mirror the store order: base data, version, flag.
    ReadKindVersion(ar, kKindVersion, kKindVersion, "mcToolGroupMarker::Serialize");
    ar >> m_flag;
}
