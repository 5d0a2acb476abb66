/*
 * Flattens the contours of a layer manager into plain points and bulges that need none of the
 * program's own geometry types. Layer by layer, copies of the objects' contours go into a
 * temporary group, the group is broken down within the tolerance, and what is left is turned into
 * polylines span by span. A layer that yields no polyline is dropped and adds nothing to the
 * extents.
 */
#include "import/ioExportDrawing.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <QDateTime>

namespace {
// Julian days begin at noon, so midnight at the start of 1 January 1970 falls on a half day.
constexpr double kUnixEpochJulianDay = 2440587.5;
constexpr double kMillisecondsPerDay = 86400000.0;

// A contour as a polyline; false for an empty contour or a single point.
bool ToPolyline(const zdContour& contour, ioExportPolyline& out) {
    if (contour.IsEmpty() || (contour.Count() == 1 && contour.GetFirstSpan()->Type() == zdSpanType::Point))
        return false;
    out.closed = contour.IsClosed();
    contour.ForEachSpan([&](const zdSpan& span) {
        out.points.emplace_back(span.StartPoint3D().x, span.StartPoint3D().y);
        out.bulges.push_back(span.IsArcType() ? static_cast<const zdArcSpan&>(span).Bulge() : 0.0);
    });
    // Each span gives only its start, so an open contour still lacks its end, while a closed one
    // would get its first vertex twice. Three spans make 3 points when closed and 4 when open.
    if (!out.closed) {
        out.points.emplace_back(contour.EndPoint3D().x, contour.EndPoint3D().y);
        out.bulges.push_back(0.0);
    }
    return true;
}
} // namespace

int ioExportDrawing::PolylineCount() const {
    int n = 0;
    for (const ioExportLayer& layer : layers)
        n += int(layer.polylines.size());
    return n;
}

uint32_t ioRgbOfColourRef(uint32_t colour) {
    // Swaps the outer bytes and keeps the middle one: 0x00332211 becomes 0x112233. Whatever stands
    // in the top byte is dropped.
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

ioExportDrawing CollectExportDrawing(const ioExportSelection& selection, gxCadLayerManager& layers) {
    ioExportDrawing out;
    out.inMM = selection.inMM;
    out.updatedJulianDay =
        kUnixEpochJulianDay + double(QDateTime::currentMSecsSinceEpoch()) / kMillisecondsPerDay;
    for (const auto& layer : layers.Layers()) {
        if (selection.selectedOnly && (!layer->IsVisible() || layer->IsLocked()))
            continue;
        zdContourGroup group;
        for (gxCadObject* object : layer->Objects()) {
            if (selection.selectedOnly && !object->IsStateFlagSet(kGxStateSelected))
                continue;
            bool allComplete = true;
            object->AddContourCopy(group, selection.tolerance, &allComplete);
        }
        // Has to come before ToPolyline, which knows bulges for arcs only and would turn a
        // remaining Bezier into one straight chord.
        group.Smash(selection.tolerance, true);
        ioExportLayer written{layer->GetName().toStdString(), uint32_t(layer->GetColour()), {}};
        for (const zdContour* contour : group.Contours()) {
            ioExportPolyline polyline;
            if (ToPolyline(*contour, polyline))
                written.polylines.push_back(std::move(polyline));
        }
        if (written.polylines.empty())
            continue;
        group.ExtendBoundingBox2D(out.extents);
        out.layers.push_back(std::move(written));
    }
    return out;
}
