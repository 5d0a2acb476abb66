#pragma once
// The recalculation drivers of the profile ("uiProfileMachineForm") and V-bit carving
// ("GravixFlatToolpathDialog") toolpaths: the stored records read back, the calculation run
// without asking anything (what would be asked fails), the results under the old ids.
class calcRecalcDriverRegistry;
class mcToolpath;
class mcProfileParameterData;
class mcTabFormData;
class mcRampingData;
class mcLeadInOutData;
class mcSequencingData;

void calcRegisterProfileDriver(calcRecalcDriverRegistry& registry);
void calcRegisterGravixDriver(calcRecalcDriverRegistry& registry);

// Reads a profile toolpath's records back (the records' own rules for older keys); the ramp,
// lead and order records only when the toolpath holds their keys.  False without "_ppdVersion".
bool LoadProfileParameters(mcToolpath& toolpath, mcProfileParameterData& record, mcTabFormData& tabs,
                           mcRampingData& ramping, mcLeadInOutData& leads, mcSequencingData& sequencing,
                           bool& hasSequencing);
