#pragma once
// The "Machines" menu of the menu bar: one item per machine of the manager, in list order,
// named by the machine, with the command ids first + index.  The items' actions come from the
// caller (the command registry), so choosing one runs the machine command like any other.
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class mcMachineDataManager;

class mcMachineMenu {
public:
    // The action of command `id` with caption `text`.
    using ActionSource = std::function<QAction*(int id, const QString& text)>;

    // Inserts the menu titled `title` into `bar` at `position` (a top-level index; a negative
    // one counts from the end, -1 being before the last menu).  Null, with nothing inserted,
    // when the manager has no machines.
    static QMenu* AddMachineMenu(const mcMachineDataManager& machines, QMenuBar* bar, int firstCommandId,
                                 const QString& title, int position, const ActionSource& actionFor);
};

// Command ids of the machine items, and the menu's title.
inline constexpr int kFirstMachineCommandId = 32100;
inline constexpr int kMachineCommandCount = 100;
inline constexpr unsigned kMachinesMenuTitleId = 527;
inline constexpr const char* kMachinesMenuTitleText = "&Machines";
inline constexpr const char* kMachineNotFoundText = "Machine not found!";
// Said when a machine without rotary work unwraps the job.
inline constexpr unsigned kMachineUnwrappedStringId = 529;
