/*
 * Runs the tool database dialog modally for a single choice and hands the caller its own copy of
 * the chosen tool.
 */
#include "forms/toolpath/uiToolDatabaseChoice.h"

#include "forms/tools/mcToolDatabaseDialog.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcTool.h"
#include "util/utUiHooks.h"

std::unique_ptr<mcTool> uiChooseToolFromDatabase(const std::vector<int>& allowedTypes, const mcTool* current,
                                                 QWidget* parent) {
    mcToolDatabaseDialogOptions options;
    options.path = GetAppMachineDataManager().GetToolDatabasePath();
    options.allowedTypes = allowedTypes;
    options.toolToSelect = current;
    mcToolDatabaseDialog dialog(options, parent);
    if (utGetUiHooks().DoModal(&dialog) != IDOK)
        return nullptr;
    // A copy is needed because the dialog is destroyed on return.
    return dialog.GetSelectedToolCopy();
}
