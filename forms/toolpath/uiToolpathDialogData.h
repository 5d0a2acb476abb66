#pragma once
// What a strategy form hands to a companion form (its advanced pages, the tab editor) and takes
// back: the toolpath being edited, its name, the form's tool and mode, and in the parameter list
// the form's settings under the form's own keys.  The block owns the tool until it is taken.
#include "platform/Guid.h"
#include "util/utParameterObject.h"

#include <QString>
#include <memory>

class mcTool;

class uiToolpathDialogData : public utParameterObject {
public:
    // `toolpathId` nil for a new toolpath; the tool's ownership passes to the block.
    uiToolpathDialogData(const GUID& toolpathId, const QString& toolpathName, std::unique_ptr<mcTool> tool,
                         int formMode);
    ~uiToolpathDialogData() override;
    uiToolpathDialogData(const uiToolpathDialogData&) = delete;
    uiToolpathDialogData& operator=(const uiToolpathDialogData&) = delete;

    const GUID& GetToolpathId() const { return m_toolpathId; }
    const QString& GetToolpathName() const { return m_toolpathName; }
    const mcTool* GetTool() const { return m_tool.get(); }
    // The tool, leaving the block without one.
    std::unique_ptr<mcTool> TakeTool();
    int GetFormMode() const { return m_formMode; }

private:
    GUID m_toolpathId;
    QString m_toolpathName;
    std::unique_ptr<mcTool> m_tool;
    int m_formMode;
};
