// What the PostScript converter hands back (pstoedit's flattened PostScript) read as the import
// reads it: translated into tagged path text, parsed into contours and taken in the job's units.
// The converter itself is a child process and is not run: its output is the outside text here.
// Any bytes give contours or none, and a failed parse says why.  Seeds: output of the shape the
// converter writes, with pages, fills, strokes, curves and the numbers it may print.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "geometry/zdContourGroup.h"
#include "import/PScriptImporter.h"
#include "util/utDiagnostics.h"

namespace PostScriptPathsFuzz {
class CountingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override { ++reports; }
    int reports = 0;
};
} // namespace PostScriptPathsFuzz

GRAVIX_FUZZ_TARGET(PostScriptPaths)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    PostScriptPathsFuzz::CountingSink sink;
    PScriptImporter importer(sink);
    if (!importer.ReadConverterOutput(GravixFuzzBytes(data, size), gravixfuzz::Scratch("paths.txt")) &&
        sink.reports == 0 && importer.GetConverterReason().isEmpty())
        GravixFuzzFail(); // a failure must say why
    // The units as the input's size chooses: one execution is one import.
    importer.TakeContours(size % 2 == 0);
    return 0;
}

GRAVIX_FUZZ_SEEDS(PostScriptPaths) {
    const QByteArray twoPages =
        "%!PS-Adobe-3.0\n%%Page: 1 1\n 612000 792000 setPageSize\nnewpath\n"
        " 1000.0 2000.0 moveto\n 3000.0 2000.0 lineto\n 3000 5000 lineto\n closepath\n"
        "fill\nshowpage\n%%Page: 2 2\nnewpath\n 0 0 moveto\n"
        " 1000 0 2000 1000 2000 2000 curveto\n 1e3 -2.5e3 lineto\nstroke\nshowpage\n";
    const QByteArray subpaths =
        "newpath\n 0 0 moveto\n 10000 0 lineto\n 10000 10000 lineto\n closepath\n"
        " 20000 0 moveto\n 30000 0 lineto\n 5000 5000 moveto\n 5000 5000 lineto\n"
        "eofill\nnewpath\n 0.5 0.25 moveto\n -7 3 1 2 4 4 curveto\n closepath\nstroke\n";
    return {twoPages, subpaths};
}
