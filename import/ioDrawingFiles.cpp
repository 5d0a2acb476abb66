/*
 * Sorts drawing files by suffix, sizes a material block from a drawing's extents, and moves an
 * import's layers into the document. The three functions are independent and keep no state. The
 * last two change what they are handed: the block is set up in place, and layers and objects
 * change owner instead of being copied.
 */
#include "import/ioDrawingFiles.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "machining/mcMaterialBlock.h"

#include <QFileInfo>

ioDrawingFileKind ioDrawingFileKindOf(const QString& path) {
    // Only the part after the last dot counts: "plate.v2.DXF" gives "dxf", while "plate.dxf.bak"
    // gives "bak" and so Other.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("gvx"))
        return ioDrawingFileKind::Project;
    if (suffix == QLatin1String("eps") || suffix == QLatin1String("ai") || suffix == QLatin1String("pdf") ||
        suffix == QLatin1String("ps"))
        return ioDrawingFileKind::PostScript;
    if (suffix == QLatin1String("dxf"))
        return ioDrawingFileKind::Dxf;
    if (suffix == QLatin1String("dwg"))
        return ioDrawingFileKind::Dwg;
    return ioDrawingFileKind::Other;
}

ioMaterialFromDrawing ioMakeMaterialFromDrawing(const geBox2& extents, bool inMM, int zOrigin,
                                                mcMaterialBlock& block) {
    if (extents.IsInvalid())
        return ioMaterialFromDrawing::Refused;
    double width = extents.max.x - extents.min.x;
    double height = extents.max.y - extents.min.y;
    if (!(width > 0.0) && !(height > 0.0))
        return ioMaterialFromDrawing::Refused;
    gePoint2 corner = extents.min;
    const double padding = inMM ? kIoDrawingJobPaddingMM : kIoDrawingJobPaddingInch;
    bool padded = false;
    if (!(width > 0.0)) {
        width = padding;
        corner.x -= padding / 2.0;
        padded = true;
    }
    // A horizontal line from (10, 20) to (110, 20) in mm gets height 10 and corner.y 15, so it
    // runs through the middle of a 100 x 10 block.
    if (!(height > 0.0)) {
        height = padding;
        corner.y -= padding / 2.0;
        padded = true;
    }
    const double thickness = inMM ? kIoDrawingJobThicknessMM : kIoDrawingJobThicknessInch;
    if (!block.Setup(inMM, width, height, thickness, BLC, corner, zOrigin))
        return ioMaterialFromDrawing::Refused;
    return padded ? ioMaterialFromDrawing::Padded : ioMaterialFromDrawing::Made;
}

ioMergeResult ioMergeImportedLayers(gxCadLayerManager& imported, gxCadLayerManager& document) {
    ioMergeResult result;
    // The pointers are copied out first because RemoveLayer changes the collection that Layers()
    // walks.
    std::vector<gxCadLayer*> layers;
    for (const auto& layer : imported.Layers())
        layers.push_back(layer.get());
    for (gxCadLayer* layer : layers) {
        // The objects are listed while the imported layer still holds them; after MoveAllObjectsTo
        // there would be none left to walk.
        for (gxCadObjectPosition pos = layer->GetHeadPosition(); pos;)
            result.objects.push_back(layer->GetNext(pos));
        if (gxCadLayer* existing = document.FindLayerByName(layer->GetName())) {
            layer->MoveAllObjectsTo(existing);
            // The returned owner is dropped at once, which deletes the emptied layer.
            imported.RemoveLayer(layer);
            continue;
        }
        std::unique_ptr<gxCadLayer> moved = imported.RemoveLayer(layer);
        // Taken before std::move below leaves `moved` null.
        result.newLayers.push_back(moved.get());
        document.AddLayer(std::move(moved), -1);
    }
    return result;
}
