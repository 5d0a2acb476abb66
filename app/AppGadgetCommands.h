#pragma once
// The "Gadgets" menu and its commands: one command per script or program of the user's gadget
// folder, numbered from 32000.  A Lua gadget runs on the open job as one undo step; a program
// starts with an argument list and, when its name says "-wait", the program is waited for
// without blocking the window and the script it left in its private file runs once it ended.
#include "app/document/CommandTarget.h"
#include "script/luaGadgetList.h"

#include <QPointer>
#include <QString>
#include <memory>

class CommandRegistry;
class QMenu;
class QMenuBar;
class TolvaneApp;
class utDiagnosticSink;

// Texts of the gadget command (the program's own).
inline constexpr const char* kGadgetNotFoundText = "Script not found!";
inline constexpr const char* kGadgetProgramFailedText = "Failed to execute program\n\n%s\n";
// The environment variable naming the waited program's private script file.
inline constexpr const char* kGadgetScriptVariable = "GRAVIX_GADGET_SCRIPT";
inline constexpr const char* kGadgetScriptFileName = "script.lua";
// The caption of the menu, string 520 ("Gadgets").
inline constexpr unsigned kGadgetMenuStringId = 520;

// Our own gadgets, shipped in the program folder.
inline constexpr const char* kShippedGadgetFolder = "data/Gadgets";
// A first start's copy of the shipped gadget tree into the user's gadget folder; a folder that
// exists already is left as the user keeps it (gadgets the user deleted stay deleted).  The
// number of files copied; -1 when the folder cannot be made.
int SeedGadgetFolder(const QString& shippedFolder, const QString& userFolder);

class AppGadgetProgramRun;

class AppGadgetCommands final : public CommandTarget {
public:
    explicit AppGadgetCommands(TolvaneApp& app);
    ~AppGadgetCommands() override;

    // Scans the gadget folder tree; the routed id range is fixed from here on.
    void Load(const QString& folder, utDiagnosticSink* sink);
    // The "Gadgets" popup before the bar's last menu, submenus one level deep; null (nothing
    // added) for an empty list.
    QMenu* AddToMenuBar(QMenuBar& bar, CommandRegistry& registry, const QString& caption);

    bool UpdateCommand(int id, CommandUpdate& update) override;
    bool RunCommand(int id) override;

    const luaGadgetList& List() const { return m_list; }
    // A waited program is still running.
    bool IsWaiting() const;

private:
    void OnScriptCommand(int id);
    void RunLuaGadget(const QString& path);
    void StartProgram(const luaScriptInfo& gadget);

    TolvaneApp& m_app;
    luaGadgetList m_list;
    int m_routedCount = 0;
    std::unique_ptr<AppGadgetProgramRun> m_waitedRun;
};
