// What the DWG converter hands back: DXF text read as a converted drawing (its own audit rows
// and its own tolerance of LibreDWG's ways).  Corpus: the tests' DXF files, among them those of
// the DWG drawings.
#include "FuzzDxfOptions.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

GRAVIX_FUZZ_TARGET(DwgResult)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    const QByteArray bytes = GravixFuzzBytes(data, size);
    // As the program reads a file: normally, and in recover mode again when the normal read
    // refused it (the answer Yes to its question).  A drawing the normal read takes reads the same
    // in recover mode, so reading it twice only halved the executions.
    for (const bool recover : {false, true}) {
        odaDwgImporter importer;
        if (importer.ImportDxfData(bytes, gravixfuzz::DxfImportOptions(recover), odaDxfOrigin::DwgConversion))
            break;
        if (importer.ErrorText().isEmpty())
            GravixFuzzFail(); // a failure must say why
    }
    return 0;
}
