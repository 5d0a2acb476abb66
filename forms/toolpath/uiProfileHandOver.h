#pragma once
// The profile form's settings handed to a companion form (the tab editor) and taken back.  The
// block carries them under the records' own keys, each record with its units key, so a job whose
// units changed in between reads every length converted (depths, allowance, tolerance, step
// lengths, tab length and thickness, tab spacing, ramp and lead lengths alike).
#include "geometry/mcSequencingData.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcTabFormData.h"

#include <memory>

class mcTool;
class uiToolpathDialogData;

inline constexpr const char* kProfileFormName = "uiProfileMachineForm";
inline constexpr const char* kHandOverEditingDialogKey = "EditingDialog";

// The records the profile form edits, all in one job's units.  The ordering options do not go
// through the hand-over: the form reads them from its settings again when it comes back.
struct uiProfileFormRecords {
    explicit uiProfileFormRecords(const utJobContext& job)
        : job(job), profile(job), tabs(job), ramping(job), leads(job) {
        sequencing.SetPreset(mcSequencingData::kPresetAll);
    }

    utJobContext job;
    mcProfileParameterData profile;
    mcTabFormData tabs;
    mcRampingData ramping;
    mcLeadInOutData leads;
    mcSequencingData sequencing;
};

// The block for the companion form: the toolpath's id and name, the tool (given up by the form),
// the form's mode and every record's keys.
std::unique_ptr<uiToolpathDialogData> uiPackProfileHandOver(const uiProfileFormRecords& records,
                                                            std::unique_ptr<mcTool> tool, int formMode);

// Reads a block back into records of the current job (records.job): the id and name from the
// block, every length in the current units.  False when the block was not packed by the profile
// form (the records are then untouched).  The tool stays in the block.
bool uiUnpackProfileHandOver(uiToolpathDialogData& block, uiProfileFormRecords& records);
