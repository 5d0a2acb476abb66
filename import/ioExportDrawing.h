#pragma once
// What a drawing export writes, taken from a layer manager once and shared by the DXF and DWG
// writers: each layer with something to write, in the manager's order, and on it each contour as
// a polyline with a vertex at every span's start (the arc's bulge on its vertex, 0 on a line),
// closed by its flag or ended by a vertex at the contour's end.  Bezier spans are broken into
// lines within the tolerance first.  Coordinates are in the job's units (mm or inch).
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"

#include <cstdint>
#include <string>
#include <vector>

class gxCadLayerManager;

struct ioExportPolyline {
    std::vector<gePoint2> points;
    std::vector<double> bulges; // one per point; the last one of an open polyline is 0
    bool closed = false;
};

struct ioExportLayer {
    std::string name;    // UTF-8
    uint32_t colour = 0; // COLORREF (0x00BBGGRR)
    std::vector<ioExportPolyline> polylines;
};

struct ioExportDrawing {
    std::vector<ioExportLayer> layers;
    geBox2 extents; // of everything written; invalid when nothing is
    bool inMM = true;
    // Julian days, universal time: the fixed creation date every export states (19 March 2009,
    // 12:00) and the time of the export.
    double createdJulianDay = kCreationJulianDay;
    double updatedJulianDay = 0.0;
    int PolylineCount() const;

    static constexpr double kCreationJulianDay = 2454910.0;
};

struct ioExportSelection {
    // Copying objects into contours and breaking Beziers into lines, in job units (> 0).
    double tolerance = 0.005;
    bool inMM = true;
    // Only selected objects of visible, unlocked layers; otherwise every object of every layer.
    bool selectedOnly = true;
};

// Neither call changes the layers (the manager is not const only because copying an object's
// contour is not).
ioExportDrawing CollectExportDrawing(const ioExportSelection& selection, gxCadLayerManager& layers);

// COLORREF (red in the low byte) as 0xRRGGBB.
uint32_t ioRgbOfColourRef(uint32_t colour);
