// The read-back check of an exported DWG file, after its converter: the DXF text the converter
// makes of the bytes written, read in recover mode and judged against the drawing written (every
// fault found, every layer, polyline, vertex and bulge compared).  The converter is a child
// process and is not run: its text is the outside input here.  Any bytes give a verdict.  Seeds:
// the written drawing as the program's own DXF export writes it, in both releases.  Corpus: the
// tests' DXF files.
#include "FuzzDxfOptions.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdContour.h"
#include "import/ioDwgExport.h"
#include "import/ioDwgReadBack.h"
#include "import/ioDxfExport.h"

#include <memory>

namespace DwgReadBackFuzz {
// Two layers: an open polyline with an arc, a closed square and a circle of two arcs.
std::unique_ptr<gxCadLayerManager> Layers() {
    auto manager = std::make_unique<gxCadLayerManager>();
    auto add = [&manager](const char* name, std::vector<std::unique_ptr<zdContour>> contours) {
        auto layer = std::make_unique<gxCadLayer>(QString::fromLatin1(name));
        for (auto& contour : contours)
            layer->AddObject(new gxCadContour(std::move(contour)), false);
        manager->AddLayer(std::move(layer), -1);
    };
    std::vector<std::unique_ptr<zdContour>> first, second;
    first.push_back(std::make_unique<zdContour>(0.001));
    first.back()->AppendPoint(0.0, 0.0);
    first.back()->LineTo(10.0, 0.0);
    first.back()->ArcTo(gePoint3(10.0, 10.0, 0.0), 0.5);
    first.push_back(std::make_unique<zdContour>(0.001));
    first.back()->AppendPoint(20.0, 0.0);
    for (const gePoint2 to :
         {gePoint2(30.0, 0.0), gePoint2(30.0, 10.0), gePoint2(20.0, 10.0), gePoint2(20.0, 0.0)})
        first.back()->LineTo(to);
    second.push_back(std::make_unique<zdContour>(0.001));
    second.back()->AppendPoint(5.0, 25.0);
    second.back()->ArcTo(gePoint3(-5.0, 25.0, 0.0), 1.0);
    second.back()->ArcTo(gePoint3(5.0, 25.0, 0.0), 1.0);
    add("0", std::move(first));
    add("Pockets", std::move(second));
    return manager;
}

ioDxfExportOptions ExportOptions(const char* version) {
    ioDxfExportOptions options;
    options.version = QString::fromLatin1(version);
    options.selectedOnly = false;
    return options;
}

// The drawing the DWG writer was given, as the export hands it to the check.
const ioExportDrawing& Written() {
    static const ioExportDrawing written = [] {
        const auto layers = Layers();
        return ioDwgSplitLongPolylines(CollectExportDrawing(ExportOptions("ACAD2000").Selection(), *layers));
    }();
    return written;
}
} // namespace DwgReadBackFuzz

GRAVIX_FUZZ_TARGET(DwgReadBack)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    // The check's own options, under the fuzz targets' smaller drawing limits (FuzzDxfOptions.h).
    odaImportOptions options = ioDwgReadBack::ImportOptions({});
    options.jobInMM = true;
    options.limits = gravixfuzz::DxfImportOptions(size).limits;
    odaDwgImporter importer;
    const bool imported =
        importer.ImportDxfData(GravixFuzzBytes(data, size), options, odaDxfOrigin::DwgConversion);
    const QString verdict = ioDwgReadBack::Verdict(importer, imported, DwgReadBackFuzz::Written());
    // A failure says why, and a failed read never passes the check.
    if (!imported && (importer.ErrorText().isEmpty() || verdict.isEmpty()))
        GravixFuzzFail();
    return 0;
}

GRAVIX_FUZZ_SEEDS(DwgReadBack) {
    std::vector<QByteArray> seeds;
    for (const char* version : {"ACAD2000", "ACAD12"}) {
        const auto layers = DwgReadBackFuzz::Layers();
        seeds.push_back(MakeDxfText(DwgReadBackFuzz::ExportOptions(version), *layers));
    }
    return seeds;
}
