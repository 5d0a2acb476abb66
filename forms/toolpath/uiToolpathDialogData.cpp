/*
 * Takes a tool into the data block and gives it out again, so that it has one owner at a time.
 */
#include "forms/toolpath/uiToolpathDialogData.h"

#include "machining/mcTool.h"

uiToolpathDialogData::uiToolpathDialogData(const GUID& toolpathId, const QString& toolpathName,
                                           std::unique_ptr<mcTool> tool, int formMode)
    : m_toolpathId(toolpathId), m_toolpathName(toolpathName), m_tool(std::move(tool)), m_formMode(formMode) {}

// Defined here because deleting the tool needs the complete mcTool type.
uiToolpathDialogData::~uiToolpathDialogData() = default;

std::unique_ptr<mcTool> uiToolpathDialogData::TakeTool() {
    return std::move(m_tool);
}
