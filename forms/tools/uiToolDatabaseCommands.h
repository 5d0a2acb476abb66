#pragma once
// The tool database dialogs' commands, put behind the application by this library at start-up
// (as the forms put theirs): "Tool Database" opens the dialog on the machine manager's current
// database, and the items of the "Machines" menu select a machine.
class TolvaneFormHost;

inline constexpr int kToolDatabaseCommandId = 33031;

// Registers the commands and adds the "Machines" menu (when there are machines to list).
void uiRegisterToolDatabaseCommands(TolvaneFormHost& host);
// Inserts the "Machines" menu before the menu bar's last menu when the machine manager holds
// two machines or more; false when it does not or there is no menu bar.
bool uiAddMachineMenu(TolvaneFormHost& host);
