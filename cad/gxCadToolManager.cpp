/*
 * Holds the tools in registration order and switches between them through a raw pointer into that
 * owned list.
 */
#include "cad/gxCadToolManager.h"

#include "cad/gxCadTool.h"

// Defined here because destroying the owned tools needs the complete gxCadTool, which the header
// only declares.
gxCadToolManager::~gxCadToolManager() = default;

void gxCadToolManager::AddTool(std::unique_ptr<gxCadTool> tool) {
    if (!tool)
        return;
    if (m_tools.empty())
        m_active = tool.get();
    m_tools.push_back(std::move(tool));
}

gxCadTool* gxCadToolManager::FindTool(const QString& name) const {
    for (const auto& tool : m_tools) {
        if (tool->IsNamed(name))
            return tool.get();
    }
    return nullptr;
}

bool gxCadToolManager::SetActiveTool(const QString& name, gxViewCanvas* view) {
    // The lookup comes first so an unknown name leaves the running tool active.
    gxCadTool* next = FindTool(name);
    if (!next)
        return false;
    if (m_active) {
        m_active->Deactivate(view);
        // A tool overriding Deactivate may forget its capture; nobody could release it later.
        m_active->ReleaseMouse();
    }
    m_active = next;
    m_active->Activate(view);
    return true;
}
