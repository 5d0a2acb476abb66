// libFuzzer target over the DXF reader, the vectoriser and the sink: any bytes must give a
// drawing or a message, in both reading modes.  Build with -DGRAVIX_FUZZ=ON and clang.
#include "import/odaDwgImporter.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool recover : {false, true}) {
        odaDwgImporter importer;
        odaImportOptions options;
        options.recover = recover;
        options.jobInMM = true;
        const bool ok = importer.ImportDxfData(bytes, options);
        if (!ok && importer.ErrorText().isEmpty())
            __builtin_trap(); // a failure must say why
    }
    return 0;
}
