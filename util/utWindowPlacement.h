#pragma once
// The main window's stored placement ("Settings"/"MainWndPos"): ten numbers separated by commas,
// flags, show command, minimised position, maximised position and the normal rectangle.  The
// flags hold only the restore-to-maximised flag, set when the window was closed maximised.
#include "util/z3dScreenLayout.h"

#include <QString>

#include <optional>
#include <vector>

// Show commands as the stored placement writes them.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimised = 2;
inline constexpr int kShowMaximised = 3;
inline constexpr int kShowPlain = 5;
// The flag a window closed while maximised is saved with.
inline constexpr unsigned kPlacementRestoreToMaximised = 2;

struct utWindowPlacement {
    unsigned flags = 0;
    unsigned showCommand = kShowNormal;
    int minimisedX = -1;
    int minimisedY = -1;
    int maximisedX = -1;
    int maximisedY = -1;
    z3dScreenRect normal;

    friend bool operator==(const utWindowPlacement&, const utWindowPlacement&) = default;
};

inline constexpr const char* kMainWindowPlacementSection = "Settings";
inline constexpr const char* kMainWindowPlacementKey = "MainWndPos";

QString utPlacementToText(const utWindowPlacement& placement);
// None unless the text holds exactly ten numbers.
std::optional<utWindowPlacement> utPlacementFromText(const QString& text);

// How a stored placement is shown when the program asks for `requestedShowCommand` at start:
// a plain or normal request keeps the stored show command, any other replaces it; a stored
// minimised window opens with the request.
int utPlacementShowCommand(int requestedShowCommand, const utWindowPlacement& placement);

// The rectangle moved (and shrunk when larger) onto the nearest of the monitors when it lies on
// none of them; unchanged when it overlaps one or there are no monitors.
z3dScreenRect utKeepOnScreen(const z3dScreenRect& rectangle, const std::vector<z3dScreenRect>& monitors);
