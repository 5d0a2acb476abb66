#include "calc/calcCopyAlong.h"

#include "geometry/zdContour.h"
#include "text/txtBaseCurve.h"
#include "text/txtCurveCursor.h"

#include <cmath>

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;
} // namespace

std::vector<double> calcCopyAlongPositions(double length, bool closed, const calcCopyAlongSpacing& s) {
    std::vector<double> positions;
    if (!(length >= 0.0))
        return positions;
    int count = 0;
    double step = 0.0;
    if (s.useDistance) {
        if (!(s.distance > 0.0))
            return positions;
        int whole = int(std::floor(length / s.distance));
        step = s.distance;
        if (s.evenSpacing) {
            if (length - whole * s.distance > s.distance / 2.0)
                ++whole;
            if (whole > 0)
                step = length / whole;
        }
        count = whole + 1;
        if (closed && count > 1)
            --count; // the last would fall on the first
    } else {
        count = std::max(1, s.copies);
        if (count > 1)
            step = closed ? length / count : length / (count - 1);
    }
    positions.reserve(size_t(count));
    // The walk stops at the end of the path.
    for (int i = 0; i < count; ++i)
        positions.push_back(std::min(i * step, length));
    return positions;
}

std::vector<geMatrix3> calcCopyAlongPlacements(const zdContour& path, const gePoint2& reference,
                                               const calcCopyAlongSpacing& spacing, bool align) {
    std::vector<geMatrix3> placements;
    // The path's facets at ten times its tolerance, walked as text walks its baseline.
    const txtBaseCurve curve(&path);
    if (!curve.HasPolyline())
        return placements;
    txtCurveCursor cursor(curve, 0.0, txtCursorStart::Start);
    double walked = 0.0;
    for (double distance : calcCopyAlongPositions(curve.TotalLength(), path.IsClosed(), spacing)) {
        cursor.Advance(distance - walked, false); // stops at the end of the path
        walked = distance;
        const gePoint2 at = cursor.GetPoint();
        geMatrix3 placement = TranslationMatrix2D(geVector2(at.x - reference.x, at.y - reference.y));
        if (align) {
            // Turned about the reference point so the copy's +Y runs along the path: the
            // direction of travel is the left normal turned back a quarter.
            const geVector2 normal = cursor.GetNormal();
            const double degrees = std::atan2(-normal.x, normal.y) * kDegreesPerRadian - 90.0;
            placement = placement * RotationMatrix2D(reference, degrees);
        }
        placements.push_back(placement);
    }
    return placements;
}
