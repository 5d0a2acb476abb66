#pragma once
// The machine commands: one per machine of the machine list, numbered from 32100, fixed at
// start-up.  Choosing one selects that machine; leaving rotary work behind unwraps a wrapped job
// and says so.  The "&Machines" menu shows only when there is more than one machine.
#include "app/document/CommandTarget.h"

class CommandRegistry;
class QMenu;
class QMenuBar;
class TolvaneApp;
class mcMachineDataManager;

inline constexpr int kFirstMachineCommandId = 32100;
inline constexpr unsigned kMachineMenuStringId = 527;      // "&Machines"
inline constexpr unsigned kMachineUnwrappedStringId = 529; // the job was unwrapped
inline constexpr const char* kMachineNotFoundText = "Machine not found!";

class AppMachineCommands final : public CommandTarget {
public:
    // The id range is the manager's machine count now.
    AppMachineCommands(TolvaneApp& app, mcMachineDataManager& machines);

    // The menu before the bar's last menu; null (nothing added) with fewer than two machines.
    QMenu* AddToMenuBar(QMenuBar& bar, CommandRegistry& registry, const QString& caption);

    bool UpdateCommand(int id, CommandUpdate& update) override;
    bool RunCommand(int id) override;

private:
    bool Routes(int id) const {
        return id >= kFirstMachineCommandId && id < kFirstMachineCommandId + m_count;
    }
    void OnMachineCommand(int id);

    TolvaneApp& m_app;
    mcMachineDataManager& m_machines;
    int m_count = 0;
};
