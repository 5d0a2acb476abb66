#pragma once
// How the DXF and DWG-result targets import: as the program does, normally or in recover mode,
// but under smaller drawing limits.  A mutation that draws toward the import's 5,000,000 points
// or 500,000 block instances took seconds before its refusal, and such inputs, once in the
// corpus, were most of a run's time.  Under these limits the same checks refuse them fifty times
// sooner; the import's own limits are held by the unit tests.
#include "import/odaDwgImporter.h"

namespace gravixfuzz {

inline odaImportOptions DxfImportOptions(bool recover) {
    odaImportOptions options;
    options.recover = recover;
    options.jobInMM = true;
    options.limits.maxOutputPoints = 100'000;
    options.limits.maxInsertInstances = 10'000;
    return options;
}

} // namespace gravixfuzz
