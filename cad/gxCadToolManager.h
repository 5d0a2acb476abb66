#pragma once
// The document's interactive tools, registered by name; exactly one is active.  Owns them.
#include <QString>
#include <memory>
#include <vector>

class gxCadTool;
class gxViewCanvas;

class gxCadToolManager {
public:
    gxCadToolManager() = default;
    ~gxCadToolManager();
    gxCadToolManager(const gxCadToolManager&) = delete;
    gxCadToolManager& operator=(const gxCadToolManager&) = delete;

    // Appends the tool; the first one registered becomes active without an Activate call.
    void AddTool(std::unique_ptr<gxCadTool> tool);
    // The first tool registered under the name, ignoring case; null when none.
    gxCadTool* FindTool(const QString& name) const;
    // Deactivates the active tool (a capture it still holds is given back), then activates the
    // named one, even when it is the same.  False, and nothing changed, for an unknown name.
    bool SetActiveTool(const QString& name, gxViewCanvas* view);
    gxCadTool* GetActiveTool() const { return m_active; }
    int GetToolCount() const { return int(m_tools.size()); }

private:
    std::vector<std::unique_ptr<gxCadTool>> m_tools;
    gxCadTool* m_active = nullptr;
};
