#pragma once
// The main frame's menus, toolbars and task-panel groups as tables of command ids.  Menu
// texts are the program's own ("Gravix Pro" in them is replaced by the product name); 0 is a
// separator in a menu and an empty cell in a group.
#include <span>
#include <vector>

struct MenuEntry {
    int id;                                  // 0: separator (or a submenu's entry)
    const char* text;                        // with '&' for the mnemonic
    std::span<const MenuEntry> submenu = {}; // when not empty, the entry opens this submenu
};

struct MenuTable {
    const char* title;
    std::span<const MenuEntry> entries;
};

// The menu bar of the main frame (menu resource 128), in order.
std::span<const MenuTable> MainMenuTables();

// The commands of a toolbar table (the id of a toolbar resource), or null when there is none.
const std::vector<int>* FindToolbarTable(int toolbarId);
// The standard toolbar under the menu bar.
std::span<const int> MainToolbarCommands();

// One row of a toolbox's command groups: `ids` added to group `groupId` from toolbar
// `toolbarId`.
struct GroupRow {
    int toolbarId;
    int groupId;
    std::vector<int> ids;
};
const std::vector<GroupRow>& DrawingGroupRows();
const std::vector<GroupRow>& ToolpathGroupRows();

// Pane, group and status ids of the frame.
// The product name the built-in texts carry; the resource library's name replaces it.
inline constexpr const char* kBuiltInProductName = "Gravix Pro";
inline constexpr int kStartupPaneId = 154;
inline constexpr int kDrawingPaneId = 4000;
inline constexpr int kToolpathPaneId = 4003;
inline constexpr int kStartupTasksGroupId = 153;
inline constexpr int kRecentFilesGroupId = 155;
inline constexpr int kSampleFilesGroupId = 157;
inline constexpr int kNoRecentFilesStringId = 156;
inline constexpr int kFirstRecentFileCommandId = 57616;
inline constexpr int kLastRecentFileCommandId = 57631;
inline constexpr int kCursorPaneSizeStringId = 104;
inline constexpr int kSelectionPaneSizeStringId = 141;
inline constexpr int kToolboxWidthStringId = 406;
