/*
 * Decides which tool database file is in use: one shared file, one for each machine, or one for
 * each material of a machine. Initialise scans the folders, drops those without a database where
 * the mode needs one, and settles the selected machine and material as indexes into sorted name
 * lists. The getters turn these indexes back into names and paths, giving an empty name or null
 * when nothing is selected. The selected machine is also remembered in the user's profile, so
 * Initialise must run before the other methods have anything to work on.
 */
#include "machining/mcMachineDataManager.h"

#include "machining/mcToolText.h"
#include "util/utDiagnostics.h"
#include "util/utNameLookup.h"
#include "util/utProfile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace mcMachineDataManagerText {
void Tell(utDiagnosticSink* sink, const char* id, const char* pattern, const QStringList& arguments) {
    utDiagnostic diagnostic;
    diagnostic.messageId = id;
    diagnostic.arguments = arguments;
    QString text = QString::fromLatin1(pattern);
    // Arguments go in one at a time, each pass working on the text the previous one produced.
    for (const QString& argument : arguments)
        text = mcFillPattern(text, {argument});
    diagnostic.text = text;
    diagnostic.style = kMachineMessageStyle;
    utSinkOrLog(sink).Report(diagnostic);
}
// The database is named after its folder: folder ".../Router" and name "Router" give
// ".../Router/Router.tool_db".
QString DatabaseFileOf(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name + QStringLiteral(".tool_db"));
}
} // namespace mcMachineDataManagerText

using namespace mcMachineDataManagerText;

mcMachineDataManager::mcMachineDataManager() = default;
mcMachineDataManager::~mcMachineDataManager() = default;

// Upper case sorts before lower case, so "Zeta" comes before "alpha". The order matters beyond
// display, because index 0 is the default selection.
void mcMachineDataManager::SortNames(QStringList& names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
}

QStringList mcMachineDataManager::SubFolders(const QString& folder) const {
    // Hidden folders count too. The listing is left unsorted because SortNames sets the order.
    QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    SortNames(names);
    return names;
}

bool mcMachineDataManager::Initialise(const mcMachineInitOptions& options, utDiagnosticSink* sink) {
    m_mode = options.mode;
    // Everything from an earlier call is cleared first, which also destroys the machine objects;
    // pointers handed out before are no longer valid.
    m_machineNames.clear();
    m_materialNames.clear();
    m_machines.clear();
    m_selectedMachine = -1;
    m_selectedMaterial = -1;
    if (options.dataFolder.isEmpty())
        return false;
    m_machinesFolder = options.dataFolder;
    const QString databaseFolder = options.toolDatabaseFolder.isEmpty()
                                       ? QDir(options.dataFolder).filePath(QStringLiteral("ToolDatabase"))
                                       : options.toolDatabaseFolder;
    // Worked out before the mode is looked at, since GetToolDatabasePath falls back to it in the
    // other modes too.
    m_toolDatabasePath =
        QDir(databaseFolder)
            .filePath(options.toolDatabaseFile.isEmpty() ? QString::fromLatin1(kDefaultToolDatabaseFile)
                                                         : options.toolDatabaseFile);
    if (m_mode == MACHINE_SINGLE_DATABASE)
        return true;

    m_machinesFolder = QDir(options.dataFolder).filePath(QStringLiteral("Machines")) + QLatin1Char('/');
    m_machineNames = SubFolders(m_machinesFolder);
    if (m_mode == MACHINE_PER_MACHINE) {
        // Only this mode needs a database in the machine's own folder; with materials the check is
        // made for each material in LoadMaterials.
        QStringList kept;
        for (const QString& name : m_machineNames) {
            const QString database = DatabaseFileOf(QDir(m_machinesFolder).filePath(name), name);
            if (QFileInfo(database).isFile())
                kept.append(name);
            else
                Tell(sink, "MachineNoDatabaseText", kMachineNoDatabaseText,
                     {name, QDir::toNativeSeparators(database)});
        }
        m_machineNames = kept;
    }
    if (m_machineNames.isEmpty()) {
        Tell(sink, "MachineNoDatabasesText", kMachineNoDatabasesText, {});
        // Falling back to the single mode keeps GetToolDatabasePath usable although the result is
        // false.
        m_mode = MACHINE_SINGLE_DATABASE;
        return false;
    }

    // A name of one character counts as not given, just like an empty one; the machine remembered
    // in the profile is then tried.
    const QString wanted = options.machineName.size() > 1
                               ? options.machineName
                               : utGetProfileString(QString::fromLatin1(kMachinesSection),
                                                    QString::fromLatin1(kSelectedMachineKey), QString());
    m_selectedMachine = wanted.isEmpty() ? -1 : FindMachine(wanted);
    // An unknown name selects the first machine; the list is known not to be empty here.
    if (m_selectedMachine < 0)
        m_selectedMachine = 0;

    // Built in the order of m_machineNames, so that one index serves both lists.
    for (const QString& name : m_machineNames)
        m_machines.push_back(std::make_unique<mcMachineData>(name, m_machinesFolder));
    // Stores the machine actually chosen, so a fallback to the first one replaces the remembered
    // name.
    utWriteProfileString(QString::fromLatin1(kMachinesSection), QString::fromLatin1(kSelectedMachineKey),
                         m_machineNames[m_selectedMachine]);

    if (m_mode == MACHINE_PER_MATERIAL) {
        // Needs m_selectedMachine to be settled, because it reads the materials of the selected
        // machine.
        LoadMaterials(sink);
        if (!options.materialName.isEmpty())
            m_selectedMaterial = FindMaterial(options.materialName);
        if (m_selectedMaterial < 0 && !m_materialNames.isEmpty())
            m_selectedMaterial = 0;
    }
    return true;
}

bool mcMachineDataManager::LoadMaterials(utDiagnosticSink* sink) {
    const QString machine = GetSelectedMachineName();
    if (m_mode != MACHINE_PER_MATERIAL || machine.isEmpty())
        return false;
    const QString materialsFolder =
        QDir(QDir(m_machinesFolder).filePath(machine)).filePath(QStringLiteral("Materials"));
    m_materialNames.clear();
    for (const QString& material : SubFolders(materialsFolder)) {
        const QString database = DatabaseFileOf(QDir(materialsFolder).filePath(material), material);
        if (QFileInfo(database).isFile())
            m_materialNames.append(material);
        else
            Tell(sink, "MaterialNoDatabaseText", kMaterialNoDatabaseText,
                 {machine, material, QDir::toNativeSeparators(database)});
    }
    return !m_materialNames.isEmpty();
}

// Without a selected machine or material that the mode needs, the shared database is the answer.
// With machine "Router" and material "Oak" the path ends in "Router/Materials/Oak/Oak.tool_db".
QString mcMachineDataManager::GetToolDatabasePath() const {
    const QString machine = GetSelectedMachineName();
    if (m_mode == MACHINE_PER_MACHINE && !machine.isEmpty())
        return DatabaseFileOf(QDir(m_machinesFolder).filePath(machine), machine);
    const QString material = GetSelectedMaterialName();
    if (m_mode == MACHINE_PER_MATERIAL && !material.isEmpty() && !machine.isEmpty()) {
        const QString folder =
            QDir(m_machinesFolder).filePath(machine + QStringLiteral("/Materials/") + material);
        return DatabaseFileOf(folder, material);
    }
    return m_toolDatabasePath;
}

QString mcMachineDataManager::GetSelectedMachineName() const {
    if (m_mode == MACHINE_SINGLE_DATABASE || m_selectedMachine < 0 ||
        m_selectedMachine >= m_machineNames.size())
        return QString();
    return m_machineNames[m_selectedMachine];
}

QString mcMachineDataManager::GetSelectedMaterialName() const {
    if (m_mode != MACHINE_PER_MATERIAL || m_selectedMaterial < 0 ||
        m_selectedMaterial >= m_materialNames.size())
        return QString();
    return m_materialNames[m_selectedMaterial];
}

// The manager keeps ownership; the pointer lasts until the next Initialise.
const mcMachineData* mcMachineDataManager::GetSelectedMachine() const {
    if (m_selectedMachine < 0 || size_t(m_selectedMachine) >= m_machines.size())
        return nullptr;
    return m_machines[size_t(m_selectedMachine)].get();
}

// Command ids run consecutively in list order: with a first id of 1000, command 1002 is the
// machine at index 2. Ids outside the list give null.
const mcMachineData* mcMachineDataManager::GetMachineByCommand(int firstCommandId, int commandId) const {
    const int index = commandId - firstCommandId;
    if (index < 0 || size_t(index) >= m_machines.size())
        return nullptr;
    return m_machines[size_t(index)].get();
}

void mcMachineDataManager::SelectMachine(const mcMachineData* machine) {
    for (size_t i = 0; i < m_machines.size(); ++i) {
        // Machines are matched by address, not by name, so null or a pointer from elsewhere
        // changes neither the selection nor the profile.
        if (m_machines[i].get() != machine)
            continue;
        m_selectedMachine = int(i);
        utWriteProfileString(QString::fromLatin1(kMachinesSection), QString::fromLatin1(kSelectedMachineKey),
                             machine->GetName());
        return;
    }
}

// Editing is allowed unless the selected machine's definition holds the setting as false; no
// machine or no such setting means yes.
bool mcMachineDataManager::CanEditToolDatabase() const {
    const mcMachineData* machine = GetSelectedMachine();
    if (!machine)
        return true;
    const utParameter* setting =
        machine->m_parameters.FindParameter(QStringLiteral("CanEditToolDatabase"), UTP_BOOL);
    return setting ? setting->GetBool() : true;
}

int mcMachineDataManager::FindMachine(const QString& name) const {
    return utFindTrimmedNoCase(m_machineNames, name);
}

int mcMachineDataManager::FindMaterial(const QString& name) const {
    return utFindTrimmedNoCase(m_materialNames, name);
}

// Created on the first call and shared from then on; it starts without machines until Initialise
// is called.
mcMachineDataManager& GetAppMachineDataManager() {
    static mcMachineDataManager manager;
    return manager;
}
