/*
 * Turns a drawing's layers and polylines into the bytes of an AC1015 file. MakeDwgBytes works in
 * two passes: it first takes a handle for each record from one counter, then encodes the records,
 * which name each other by these handles, and gives them to ioDwgFileWriter for the layout. A
 * record may thus refer to one that is encoded later. ioDwgSplitLongPolylines is a step of its own
 * that MakeDwgBytes does not call, so a drawing with longer polylines has to go through it first.
 */
#include "import/ioDwgExport.h"

#include "import/ioDwgFileWriter.h"
#include "import/ioDwgObjectEncoder.h"
#include "import/ioDxfExport.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {
// The last height a new drawing's text style remembers, by units.
constexpr double kStandardTextHeightMM = 2.5;
constexpr double kStandardTextHeightInch = 0.2;
constexpr int kLayerZeroAci = 7;

// Hands out handles in writing order.
class HandleSeed {
public:
    uint64_t Next() { return m_next++; }
    uint64_t Peek() const { return m_next; }

private:
    // Starts at 1 because 0 stands for no entity in the links MakeDwgBytes writes.
    uint64_t m_next = 1;
};
} // namespace

std::string ioDwgText(const std::string& utf8) {
    std::string out;
    const QString text = QString::fromStdString(utf8);
    for (const char32_t c : text.toUcs4()) {
        // Windows-1252 and Unicode agree below 0x80 and from 0xA0 to 0xFF, so those code points go
        // out as one byte: U+00E9 becomes E9. Between 0x80 and 0x9F they differ, so everything
        // else is escaped, including characters the code page has there: the euro sign becomes
        // \U+20AC.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(char(c));
        } else {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\U+%04X", unsigned(c));
            out += escape;
        }
    }
    return out;
}

ioExportDrawing ioDwgSplitLongPolylines(const ioExportDrawing& drawing) {
    ioExportDrawing out = drawing;
    for (ioExportLayer& layer : out.layers) {
        std::vector<ioExportPolyline> pieces;
        for (ioExportPolyline& polyline : layer.polylines) {
            if (polyline.points.size() <= kIoDwgMaxPolylinePoints) {
                pieces.push_back(std::move(polyline));
                continue;
            }
            if (polyline.closed) { // open it: back to the first vertex along the last segment
                // The bulge of the closing segment already sits at the old last vertex, so it now
                // bends the segment to the added one. The added vertex gets 0 to keep both lists
                // equally long.
                polyline.points.push_back(polyline.points.front());
                polyline.bulges.push_back(0.0);
                polyline.closed = false;
            }
            // Steps by one less than the limit so that neighbouring pieces share a vertex. With
            // 45000 points the pieces cover 0 to 19999, 19999 to 39998 and 39998 to 44999. The
            // test on first + 1 prevents a last piece of a single point.
            for (size_t first = 0; first + 1 < polyline.points.size(); first += kIoDwgMaxPolylinePoints - 1) {
                const size_t last = std::min(first + kIoDwgMaxPolylinePoints - 1, polyline.points.size() - 1);
                ioExportPolyline piece;
                piece.points.assign(polyline.points.begin() + long(first),
                                    polyline.points.begin() + long(last) + 1);
                piece.bulges.assign(polyline.bulges.begin() + long(first),
                                    polyline.bulges.begin() + long(last) + 1);
                // A bulge belongs to the segment that starts at its vertex, and none starts at a
                // piece's end. The arc from the shared vertex is not lost: the next piece copies
                // the same entry as its first bulge.
                piece.bulges.back() = 0.0;
                pieces.push_back(std::move(piece));
            }
        }
        layer.polylines = std::move(pieces);
    }
    return out;
}

std::vector<uint8_t> MakeDwgBytes(const ioExportDrawing& drawing) {
    HandleSeed seed;
    ioDwgHeaderVariables v;
    v.inMM = drawing.inMM;
    v.extents = drawing.extents;
    v.createdJulianDay = drawing.createdJulianDay;
    v.updatedJulianDay = drawing.updatedJulianDay;
    // The order of these calls fixes the numbers: the block control gets 1, the layer control 2,
    // and so on to 25 for the end of paper space. The writer stores records by handle, so this is
    // also their order in the file.
    v.blockControl = seed.Next();
    v.layerControl = seed.Next();
    v.styleControl = seed.Next();
    v.linetypeControl = seed.Next();
    v.viewControl = seed.Next();
    v.ucsControl = seed.Next();
    v.viewportControl = seed.Next();
    v.appIdControl = seed.Next();
    v.dimStyleControl = seed.Next();
    v.vxControl = seed.Next();
    v.namedObjects = seed.Next();
    v.groupDictionary = seed.Next();
    v.mlineStyleDictionary = seed.Next();
    v.linetypeByBlock = seed.Next();
    v.linetypeByLayer = seed.Next();
    v.linetypeContinuous = seed.Next();
    const uint64_t continuous2 = seed.Next();
    v.textStyle = seed.Next();
    v.modelSpace = seed.Next();
    v.paperSpace = seed.Next();
    const uint64_t acad = seed.Next();
    const uint64_t modelBegin = seed.Next(), modelEnd = seed.Next();
    const uint64_t paperBegin = seed.Next(), paperEnd = seed.Next();

    // Layers: "0" first unless the drawing has one of its own.
    struct LayerRecord {
        uint64_t handle;
        std::string name;
        int aci;
    };
    std::vector<LayerRecord> layerRecords;
    const bool hasLayerZero = std::any_of(drawing.layers.begin(), drawing.layers.end(),
                                          [](const ioExportLayer& l) { return l.name == "0"; });
    // A drawing with no layers also gets its "0" here, so layerRecords is never empty and the
    // front() calls below are valid.
    if (!hasLayerZero)
        layerRecords.push_back({seed.Next(), "0", kLayerZeroAci});
    std::vector<uint64_t> layerOf; // the record of each drawing layer
    for (const ioExportLayer& layer : drawing.layers) {
        layerRecords.push_back(
            {seed.Next(), ioDwgText(layer.name), ioNearestAci(ioRgbOfColourRef(layer.colour))});
        layerOf.push_back(layerRecords.back().handle);
    }
    v.currentLayer = layerRecords.front().handle;

    // Entities in drawing order, each linked to its neighbours.
    std::vector<uint64_t> entityHandles;
    // Runs through layers and polylines in the same nesting as the encoding loop at the end, which
    // finds each handle by a running count.
    for (const ioExportLayer& layer : drawing.layers)
        for (size_t k = 0; k < layer.polylines.size(); ++k)
            entityHandles.push_back(seed.Next());
    // Read only after the last Next(), so that it lies above all handles in the file. A drawing
    // with one layer "A" and two polylines has 26 for the added "0", 27 for "A", 28 and 29 for the
    // polylines, and 30 here.
    v.handleSeed = seed.Peek();

    ioDwgFileWriter file;
    using E = ioDwgObjectEncoder;
    file.AddObject(v.blockControl,
                   E::Control(ioDwgType::BlockControl, v.blockControl, {}, {v.modelSpace, v.paperSpace}));
    std::vector<uint64_t> layerHandles;
    for (const LayerRecord& r : layerRecords)
        layerHandles.push_back(r.handle);
    file.AddObject(v.layerControl, E::Control(ioDwgType::LayerControl, v.layerControl, layerHandles));
    file.AddObject(v.styleControl, E::Control(ioDwgType::StyleControl, v.styleControl, {v.textStyle}));
    file.AddObject(v.linetypeControl,
                   E::Control(ioDwgType::LinetypeControl, v.linetypeControl,
                              {v.linetypeContinuous, continuous2}, {v.linetypeByBlock, v.linetypeByLayer}));
    file.AddObject(v.viewControl, E::Control(ioDwgType::ViewControl, v.viewControl, {}));
    file.AddObject(v.ucsControl, E::Control(ioDwgType::UcsControl, v.ucsControl, {}));
    file.AddObject(v.viewportControl, E::Control(ioDwgType::ViewportControl, v.viewportControl, {}));
    file.AddObject(v.appIdControl, E::Control(ioDwgType::AppIdControl, v.appIdControl, {acad}));
    file.AddObject(acad, E::AppId(acad, v.appIdControl, "ACAD"));
    file.AddObject(v.dimStyleControl, E::Control(ioDwgType::DimStyleControl, v.dimStyleControl, {}));
    file.AddObject(v.vxControl, E::Control(ioDwgType::VxControl, v.vxControl, {}));
    file.AddObject(v.namedObjects, E::Dictionary(v.namedObjects, 0,
                                                 {{"ACAD_GROUP", v.groupDictionary},
                                                  {"ACAD_MLINESTYLE", v.mlineStyleDictionary}}));
    file.AddObject(v.groupDictionary, E::Dictionary(v.groupDictionary, v.namedObjects, {}));
    file.AddObject(v.mlineStyleDictionary, E::Dictionary(v.mlineStyleDictionary, v.namedObjects, {}));
    file.AddObject(v.linetypeByBlock, E::Linetype(v.linetypeByBlock, v.linetypeControl, "ByBlock", ""));
    file.AddObject(v.linetypeByLayer, E::Linetype(v.linetypeByLayer, v.linetypeControl, "ByLayer", ""));
    file.AddObject(v.linetypeContinuous,
                   E::Linetype(v.linetypeContinuous, v.linetypeControl, "Continuous", "Solid line"));
    file.AddObject(continuous2, E::Linetype(continuous2, v.linetypeControl, "Continuous2", "Solid Line"));
    file.AddObject(v.textStyle, E::TextStyle(v.textStyle, v.styleControl, "Standard",
                                             drawing.inMM ? kStandardTextHeightMM : kStandardTextHeightInch));
    // Model space holds both ends of the entity chain, 0 for each when there are no polylines.
    const uint64_t firstEntity = entityHandles.empty() ? 0 : entityHandles.front();
    const uint64_t lastEntity = entityHandles.empty() ? 0 : entityHandles.back();
    file.AddObject(v.modelSpace, E::BlockHeader({v.modelSpace, v.blockControl, modelBegin, modelEnd,
                                                 firstEntity, lastEntity, "*Model_Space"}));
    file.AddObject(v.paperSpace, E::BlockHeader({v.paperSpace, v.blockControl, paperBegin, paperEnd, 0, 0,
                                                 "*Paper_Space"}));
    const uint64_t layerZero = layerRecords.front().handle;
    const ioDwgEntityPlace inModel{layerZero, v.modelSpace, 0, 0, false};
    const ioDwgEntityPlace inPaper{layerZero, v.paperSpace, 0, 0, false};
    file.AddObject(modelBegin, E::BlockBegin(modelBegin, inModel, "*Model_Space"));
    file.AddObject(modelEnd, E::BlockEnd(modelEnd, inModel));
    file.AddObject(paperBegin, E::BlockBegin(paperBegin, inPaper, "*Paper_Space"));
    file.AddObject(paperEnd, E::BlockEnd(paperEnd, inPaper));
    for (const LayerRecord& r : layerRecords)
        file.AddObject(r.handle, E::Layer(r.handle, v.layerControl, r.name, r.aci, v.linetypeContinuous));

    size_t n = 0;
    for (size_t l = 0; l < drawing.layers.size(); ++l) {
        for (const ioExportPolyline& polyline : drawing.layers[l].polylines) {
            // The chain runs across layer borders: with handles 28, 29 and 30 the middle one links
            // to 28 and 30 whatever their layers, and the outer ones have 0 on their open side. It
            // must match the first and last entity given to model space above.
            const ioDwgEntityPlace place{layerOf[l], 0, n > 0 ? entityHandles[n - 1] : 0,
                                         n + 1 < entityHandles.size() ? entityHandles[n + 1] : 0, true};
            file.AddObject(entityHandles[n], E::LwPolyline(entityHandles[n], place, polyline.points,
                                                           polyline.bulges, polyline.closed));
            ++n;
        }
    }
    return file.Write(v);
}
