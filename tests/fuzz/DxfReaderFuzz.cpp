// The DXF reader, the vectoriser and the sink: any bytes must give a drawing or a message, in
// both reading modes.  Corpus: the tests' DXF files.
#include "FuzzDxfOptions.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

GRAVIX_FUZZ_TARGET(DxfReader)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    const QByteArray bytes = GravixFuzzBytes(data, size);
    // One read, normal or in recover mode as the input's size chooses (FuzzDxfOptions.h).
    odaDwgImporter importer;
    if (!importer.ImportDxfData(bytes, gravixfuzz::DxfImportOptions(size)) && importer.ErrorText().isEmpty())
        GravixFuzzFail(); // a failure must say why
    return 0;
}

GRAVIX_FUZZ_SEEDS(DxfReader) {
    return {QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n10\n 21\n5\n  "
                       "0\nENDSEC\n  0\nEOF\n")};
}
