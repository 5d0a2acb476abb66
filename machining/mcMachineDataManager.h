#pragma once
// The machines a user cuts on and, per machine, the materials, each with its own tool database;
// the selected machine and material; and the path of the tool database to load.
//
// Modes: 0 one tool database ("ToolDatabase/<file>" of the data folder, nothing scanned),
// 1 one per machine ("Machines/<m>/<m>.tool_db"), 2 one per material of each machine
// ("Machines/<m>/Materials/<t>/<t>.tool_db").  Paths are built with QDir, so a data folder
// given with or without its trailing separator gives the same paths.  Missing databases are
// reported through the sink and their entries dropped; with no machine left the manager falls
// back to mode 0.
#include "machining/mcMachineData.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class utDiagnosticSink;

enum mcMachineMode : int { MACHINE_SINGLE_DATABASE = 0, MACHINE_PER_MACHINE = 1, MACHINE_PER_MATERIAL = 2 };

struct mcMachineInitOptions {
    QString toolDatabaseFile; // empty: "tools.tool_db"
    int mode = MACHINE_SINGLE_DATABASE;
    QString dataFolder;         // empty: Initialise fails
    QString toolDatabaseFolder; // empty: the data folder's "ToolDatabase"
    QString machineName;        // wanted machine; length 1 or less: the registry's choice
    QString materialName;
};

class mcMachineDataManager {
public:
    mcMachineDataManager();
    ~mcMachineDataManager();

    bool Initialise(const mcMachineInitOptions& options, utDiagnosticSink* sink = nullptr);
    bool LoadMaterials(utDiagnosticSink* sink = nullptr);

    QString GetToolDatabasePath() const;
    // Null strings when there is no such selection (or mode 0, 0 and 1).
    QString GetSelectedMachineName() const;
    QString GetSelectedMaterialName() const;
    const mcMachineData* GetSelectedMachine() const;
    const mcMachineData* GetMachineByCommand(int firstCommandId, int commandId) const;
    // Selects the machine and remembers it under "Machines"/"SelectedMachine"; a machine not
    // in the list changes nothing.
    void SelectMachine(const mcMachineData* machine);
    bool CanEditToolDatabase() const;
    bool HasMachines() const { return !m_machines.empty(); }

    // Index of the name, trimmed and compared without case; -1 for none or an empty name.
    int FindMachine(const QString& name) const;
    int FindMaterial(const QString& name) const;

    int GetMode() const { return m_mode; }
    const QStringList& GetMachineNames() const { return m_machineNames; }
    const QStringList& GetMaterialNames() const { return m_materialNames; }
    const QString& GetMachinesFolder() const { return m_machinesFolder; }
    int GetSelectedMachineIndex() const { return m_selectedMachine; }
    int GetSelectedMaterialIndex() const { return m_selectedMaterial; }

    // Sorted by UTF-16 code units, case counting ("B" before "a").
    static void SortNames(QStringList& names);

private:
    QStringList SubFolders(const QString& folder) const;

    int m_mode = MACHINE_SINGLE_DATABASE;
    int m_selectedMachine = -1;
    int m_selectedMaterial = -1;
    QStringList m_machineNames;
    QStringList m_materialNames;
    std::vector<std::unique_ptr<mcMachineData>> m_machines;
    QString m_toolDatabasePath;
    QString m_machinesFolder;
};

// The application's one manager (initialised at start-up).
mcMachineDataManager& GetAppMachineDataManager();

inline constexpr const char* kMachinesSection = "Machines";
inline constexpr const char* kSelectedMachineKey = "SelectedMachine";
inline constexpr const char* kDefaultToolDatabaseFile = "tools.tool_db";
inline constexpr const char* kMachineNoDatabaseText = "Machine:%s does not contain a tool database file\n%s";
inline constexpr const char* kMachineNoDatabasesText = "No valid machine tool databases found!";
inline constexpr const char* kMaterialNoDatabaseText =
    "Machine:%s does not contain a tool database file for material %s\n%s";
// The message style of the machine texts.
inline constexpr unsigned kMachineMessageStyle = 0x80;
