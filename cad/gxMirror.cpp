/*
 * Builds each mirroring as a scaling by -1 on one axis about a point of the mirror line. The
 * point's other coordinate is 0 because the factor on that axis is 1.
 */
#include "cad/gxMirror.h"

std::optional<geMatrix3> gxMirrorMatrix(gxMirrorKind kind, const geBox2& box, double gap,
                                        const std::optional<gePoint2>& jobCentre) {
    if (box.IsInvalid())
        return std::nullopt;
    const gePoint2 centre = box.Centre();
    const geVector2 acrossX(-1.0, 1.0), acrossY(1.0, -1.0);
    switch (kind) {
    case gxMirrorKind::Left:
        // With box.min.x 10 and a gap of 0.001 the line is x = 9.999, so the edge at 10 lands at
        // 9.998, twice the gap away.
        return ScalingMatrix2D(gePoint2(box.min.x - gap, 0.0), acrossX);
    case gxMirrorKind::Right:
        return ScalingMatrix2D(gePoint2(box.max.x + gap, 0.0), acrossX);
    case gxMirrorKind::Top:
        return ScalingMatrix2D(gePoint2(0.0, box.max.y + gap), acrossY);
    case gxMirrorKind::Bottom:
        return ScalingMatrix2D(gePoint2(0.0, box.min.y - gap), acrossY);
    case gxMirrorKind::FlipHorizontal:
        return ScalingMatrix2D(gePoint2(jobCentre ? jobCentre->x : centre.x, 0.0), acrossX);
    case gxMirrorKind::FlipVertical:
        return ScalingMatrix2D(gePoint2(0.0, jobCentre ? jobCentre->y : centre.y), acrossY);
    }
    return std::nullopt;
}
