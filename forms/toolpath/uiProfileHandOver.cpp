/*
 * Packs the profile form's records and tool into one dialog data block and later rebuilds the
 * records from it. Packing stamps the block with the form's name, and unpacking accepts no other
 * stamp. The tab, ramp and lead records are read against the job held in the receiving records, so
 * that job must be set before unpacking.
 */
#include "forms/toolpath/uiProfileHandOver.h"

#include "forms/toolpath/uiToolpathDialogData.h"
#include "machining/mcTool.h"

std::unique_ptr<uiToolpathDialogData> uiPackProfileHandOver(const uiProfileFormRecords& records,
                                                            std::unique_ptr<mcTool> tool, int formMode) {
    auto block = std::make_unique<uiToolpathDialogData>(records.profile.ToolpathId, records.profile.Name,
                                                        std::move(tool), formMode);
    block->SetString(QString::fromLatin1(kHandOverEditingDialogKey), QString::fromLatin1(kProfileFormName));
    records.profile.WriteParameters(block.get());
    records.tabs.WriteParameters(block.get(), records.job);
    records.ramping.WriteParameters(block.get(), records.job);
    records.leads.WriteParameters(block.get(), records.job);
    return block;
}

bool uiUnpackProfileHandOver(uiToolpathDialogData& block, uiProfileFormRecords& records) {
    if (block.GetString(QString::fromLatin1(kHandOverEditingDialogKey), QString(), false) !=
        QLatin1String(kProfileFormName))
        return false;
    // Read into a local profile first, so a block whose profile cannot be read leaves the caller's
    // records unchanged.
    mcProfileParameterData profile(records.job);
    profile.Name = block.GetToolpathName();
    if (!profile.ReadParameters(&block))
        return false;
    profile.ToolpathId = block.GetToolpathId();
    profile.Name = block.GetToolpathName();
    records.profile = profile;
    records.tabs.ReadParameters(&block, records.job);
    records.ramping.ReadParameters(&block, records.job);
    records.leads.ReadParameters(&block, records.job);
    return true;
}
