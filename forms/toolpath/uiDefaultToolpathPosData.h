#pragma once
// The process-wide default position data (safe Z gap, start gap, home point) from which every
// strategy form and every recalculation takes its copy; the material setup form edits it and
// keeps it in the settings section "Material".
#include "machining/mcToolpathPosData.h"

inline constexpr const char* kMaterialSection = "Material";

// Made on first use with the job's defaults.
mcToolpathPosData& EnsureDefaultToolpathPosData();
// Ensures it, reads "Material" (each value defaulting to the current one) and converts it to
// the job's units.
void LoadDefaultToolpathPosData();
// A copy in the job's units.
void GetDefaultToolpathPosData(mcToolpathPosData* out);
// Replaces the default record (the material setup's OK) and writes it to "Material".
void StoreDefaultToolpathPosData(const mcToolpathPosData& data);
// Repairs a safe gap not above 0 (string 159) and raises a home Z below the safe level
// (string 149), telling the user of each repair.
void ValidateDefaultToolpathPosData();
void ReleaseDefaultToolpathPosData();
