#pragma once
// How the DXF and DWG-result targets import: as the program does, normally or in recover mode,
// but under smaller drawing limits.
//
// The input chooses the mode by the parity of its size, so that one execution is one import.  The
// program reads in recover mode what the normal read refused, but nearly every mutation of a
// drawing damages it (of a grown corpus, 98 % of the inputs were refused and read twice), so
// following it halved the executions and found no path that one read of each mode does not.
// Inserting or erasing bytes is among the commonest mutations, so both modes stay one mutation
// away from every input, and a corpus file stays a plain drawing that the program opens as it is.
//
// A mutation that draws toward the import's 5,000,000 points or 500,000 block instances took
// seconds before its refusal, and such inputs, once in the corpus, were most of a run's time.
// Under these limits the same checks refuse them fifty times sooner; the import's own limits are
// held by the unit tests.
#include "import/odaDwgImporter.h"

#include <cstddef>

namespace gravixfuzz {

inline odaImportOptions DxfImportOptions(size_t inputSize) {
    odaImportOptions options;
    options.recover = inputSize % 2 == 1;
    options.jobInMM = true;
    options.limits.maxOutputPoints = 100'000;
    options.limits.maxInsertInstances = 10'000;
    return options;
}

} // namespace gravixfuzz
