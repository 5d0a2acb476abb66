#pragma once
// The gadget list: the scripts and programs the user dropped into the gadget folder tree, one
// record per entry of the "Gadgets" menu in menu order.  Headless: the application builds the
// menu from the records and routes command ids back through FindByCommandId.
//
// A folder below the gadget folder becomes a folder record (a submenu) named after its display
// word, unless it holds no gadget or its word equals the gadget folder's own.  Submenus are one
// level deep whatever the folder depth.
#include "script/luaScriptLimits.h"

#include <QString>
#include <vector>

class utDiagnosticSink;
class utProgressBar;

// Gadgets are the user's own programs and may honestly run long: no instruction, time or
// pattern work limit, only the memory cap and `cancel` (which the application offers after a
// while), which reaches pattern searches and finalisers too.
luaScriptLimits luaGadgetScriptLimits(utProgressBar* cancel);

struct luaScriptInfo {
    QString path; // the file's full path; for a folder record its display word
    QString name; // the text shown in the menu
    bool isFolder = false;
    bool isProgram = false; // started as a program, not run as Lua
    bool isBatch = false;   // a shell script: run by /bin/sh, hidden
    bool wait = false;      // wait for the program, then run the script it left

    // Fills the record; the name is the file name without folder and extension ("_" shown as
    // " "), cut before a "-wait" that does not start it.
    void InitFromFile(const QString& filePath, bool folder, bool program, bool waitForIt, bool batch);
};

struct luaGadgetScanOptions {
    bool includePrograms = true;
};

class luaGadgetList {
public:
    // Gadget command ids run from kFirstCommandId; the machine commands start kMaxGadgets later.
    static constexpr int kFirstCommandId = 32000;
    static constexpr int kMaxGadgets = 100;

    // Empties the list, then scans `folder` and, when given, `secondFolder` after it.  False for
    // an empty folder path.  Gadgets beyond kMaxGadgets are dropped and reported to `sink`.
    bool Load(const QString& folder, const QString& secondFolder, const luaGadgetScanOptions& options,
              utDiagnosticSink* sink);
    // Appends the records of one folder tree.
    bool Scan(const QString& folder, const luaGadgetScanOptions& options);
    void Clear();

    // The n-th command record (folder records skipped) for the id firstId + n, or null.
    const luaScriptInfo* FindByCommandId(int firstId, int commandId) const;

    const std::vector<luaScriptInfo>& Entries() const { return m_entries; }
    // The number of command records, so the application knows its id range.
    int CommandCount() const;
    const QString& Folder() const { return m_folder; }
    const QString& SecondFolder() const { return m_secondFolder; }

private:
    void DropGadgetsBeyondLimit(utDiagnosticSink* sink);

    std::vector<luaScriptInfo> m_entries;
    QString m_folder;
    QString m_secondFolder;
};
