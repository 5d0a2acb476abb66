#pragma once
// Writes the vectors of a layer manager as a DXF drawing that other CAD programs open: each layer
// with something to write becomes a drawing layer of the same name and colour, each contour one
// polyline on it with arcs as bulges and Bezier spans broken into lines within the tolerance.
//
// Versions: "ACAD12" and any name not known below write Release 12 (POLYLINE/VERTEX entities,
// layer colours as the nearest ACI); "ACAD13", "ACAD14", "ACAD2000", "ACAD2004" and "ACAD2007"
// write Release 2000 (LWPOLYLINE, true colour beside the ACI).  DWG is written as Release 2000
// whatever the version (ioDwgExport.h), and only once it has read back through the program's own
// DWG import as the drawing it was made from; otherwise nothing is written and the error says why.
//
// The file is written whole or not at all (a temporary file beside the target takes its place
// once every byte is on disk), and nothing is written when there is nothing to write.
#include "import/ioExportDrawing.h"

#include <QString>

class gxCadLayerManager;
class zdContourGroup;

struct ioDxfExportOptions {
    QString version = QStringLiteral("ACAD12");
    // Copying objects into contours and breaking Beziers into lines, in job units; 0 or less
    // takes kDefaultToleranceMM or kDefaultToleranceInch.
    double tolerance = 0.0;
    bool jobInMM = true;
    // Only selected objects of visible, unlocked layers; otherwise every object of every layer.
    bool selectedOnly = true;
    bool asDwg = false;
    // The DWG converter that checks a DWG file (empty: its default).
    QString converterDir;

    ioExportSelection Selection() const;

    static constexpr double kDefaultToleranceMM = 0.005;
    static constexpr double kDefaultToleranceInch = 0.0002;
};

struct ioDxfExportResult {
    bool written = false;
    QString error; // why nothing was written
    int polylines = 0;
};

// The comment every exported drawing carries.
inline constexpr const char* kIoDxfExportComment = "File was created by Tolvane Software";

ioDxfExportResult ExportSelectionToDxf(const QString& path, const ioDxfExportOptions& options,
                                       gxCadLayerManager& layers);

// The drawing's text without writing it: empty when there is nothing to write.  Neither call
// changes the layers (they are not const only because copying an object's contour is not).
QByteArray MakeDxfText(const ioDxfExportOptions& options, gxCadLayerManager& layers,
                       int* polylines = nullptr);

// The ACI (1..255) whose colour lies nearest 0xRRGGBB.
int ioNearestAci(uint32_t rgb);
