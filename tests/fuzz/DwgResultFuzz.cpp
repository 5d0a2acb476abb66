// What the DWG converter hands back: DXF text read as a converted drawing (its own audit rows
// and its own tolerance of LibreDWG's ways).  Corpus: the tests' DXF files, among them those of
// the DWG drawings.
#include "FuzzDxfOptions.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

GRAVIX_FUZZ_TARGET(DwgResult)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    const QByteArray bytes = GravixFuzzBytes(data, size);
    // One read, normal or in recover mode as the input's size chooses (FuzzDxfOptions.h).
    odaDwgImporter importer;
    if (!importer.ImportDxfData(bytes, gravixfuzz::DxfImportOptions(size), odaDxfOrigin::DwgConversion) &&
        importer.ErrorText().isEmpty())
        GravixFuzzFail(); // a failure must say why
    return 0;
}
