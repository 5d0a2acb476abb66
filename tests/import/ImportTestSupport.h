/*
 * Builds file paths from directories given as macros at compile time, and turns layers and
 * contours into plain vectors that tests can count and index. The contour pointers are borrowed,
 * so they are good only while the layers keep their objects.
 */
#pragma once
// Helpers of the import tests: fixture paths, a one-call import and views of the result.
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdContour.h"
#include "import/odaDwgImporter.h"

#include <QString>
#include <gtest/gtest.h>

#include <vector>

namespace importtest {

inline QString Fixture(const char* name) {
    return QStringLiteral(GRAVIX_IMPORT_FIXTURE_DIR "/") + QString::fromLatin1(name);
}

inline QString TestData(const char* name) {
    return QStringLiteral(GRAVIX_TEST_DATA_DIR "/") + QString::fromLatin1(name);
}

// Contours of one layer, in order.
inline std::vector<const gxCadContour*> Contours(const gxCadLayer& layer) {
    std::vector<const gxCadContour*> out;
    const gxCadLayer& view = layer;
    for (gxCadObjectPosition pos = view.GetHeadPosition(); pos;) {
        // GetNext also moves pos on, so it must run exactly once per pass; objects that are not
        // contours are skipped.
        if (const auto* c = dynamic_cast<const gxCadContour*>(view.GetNext(pos)))
            out.push_back(c);
    }
    return out;
}

inline std::vector<const gxCadContour*> AllContours(const gxCadLayerManager& manager) {
    std::vector<const gxCadContour*> out;
    for (const auto& layer : manager.Layers()) {
        const auto some = Contours(*layer);
        out.insert(out.end(), some.begin(), some.end());
    }
    return out;
}

// Names of the layers that hold objects.
inline std::vector<QString> FilledLayers(const gxCadLayerManager& manager) {
    std::vector<QString> out;
    for (const auto& layer : manager.Layers())
        if (!layer->IsEmpty())
            out.push_back(layer->GetName());
    return out;
}

inline std::vector<gePoint2> Points(const gxCadContour& contour, double tol) {
    std::vector<gePoint2> pts;
    // The returned count, not the vector's size, says how many points are valid. A negative count
    // is raised to 0, since the cast to size_t would make it huge.
    const int n = contour.GetContour()->GetPolygon(pts, tol);
    pts.resize(size_t(std::max(0, n)));
    return pts;
}

} // namespace importtest
