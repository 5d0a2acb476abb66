#pragma once
// The toolpath control window's place in the job's window layout: its entry
// "ToolpathManagementDialog" in the application's window-layout store (zwmStateList), beside the
// other windows' entries, which are left as they are.  Both directions only act while the
// program option WindowPreserveDialogLayout is on.
#include "util/zwmStateList.h"

inline constexpr const char* kToolpathControlWindowName = "ToolpathManagementDialog";

// Puts the window's entry into the store: visible and the rectangle when the window exists, the
// name and the dialog flag only when it does not.  False when the option is off.
bool uiSaveToolpathControlLayout(zwmStateList& store);
// Places the window by its entry when that holds a non-empty rectangle: an existing window is
// moved there, a missing one made there and shown or kept hidden as recorded.  False when the
// option is off or there is no such entry.
bool uiRestoreToolpathControlLayout(zwmStateList& store);
