#pragma once
// The entry that opens (TOOL_GROUP_START) or closes (TOOL_GROUP_END) a group in the tool
// database.  It has no profile and no samples; its flag serves the database tree.
#include "machining/mcTool.h"

class mcToolGroupMarker : public mcTool {
    GX_DECLARE_SERIAL(mcToolGroupMarker)
public:
    static constexpr int32_t kKindVersion = 1;

    mcToolGroupMarker();
    // Named "New Group" (start) or "ToolGroup - End", whatever the data's name; any type but
    // TOOL_GROUP_END makes a start marker.
    mcToolGroupMarker(int type, const mcToolData& data);

    void Serialize(Archive& ar) override;
    std::unique_ptr<mcTool> Clone(bool inMM) const override;
    bool IsSameTool(const mcTool* other) const override;

    bool GetFlag() const { return m_flag; }
    void SetFlag(bool flag) { m_flag = flag; }

protected:
    bool AcceptsType(int type) const override;

private:
    bool m_flag = false;
};
