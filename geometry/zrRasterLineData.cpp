/*
 * Lays the parallel lines of a raster and keeps, for each, its band and the pieces that fall in
 * it. zrLayRasterLines places the lines from a box, a spacing and an angle; each line then
 * supplies its band as a contour to clip with, tests whether a piece belongs to it and stores the
 * piece in order along the line. Both boundaries run in the line's direction, which the side tests
 * depend on.
 */
#include "geometry/zrRasterLineData.h"

#include "geometry/geConstants.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"

#include <cmath>

namespace {
// The lines reach this much beyond the circle round the region's box.
constexpr double kLineOverreach = 1.05;
// Most lines a raster may have: a spacing tiny beside the region must not run away.
constexpr double kMaxLines = 10000000.0;

// Half the lines' length, and how far the first lies from the box's centre.
double LineReach(const geBox2& box) {
    // Half the diagonal does not depend on the angle, so one length serves any direction. A box of
    // 6 by 8 has a half diagonal of 5 and a reach of 5.25.
    return kLineOverreach * (box.Centre() - box.min).Length();
}
} // namespace

zrRasterLineData::zrRasterLineData(const gePoint2& origin, const geVector2& direction, double length,
                                   double spacing, bool flag)
    : m_origin(origin), m_direction(direction), m_leftNormal(-direction.y, direction.x), m_length(length),
      m_spacing(spacing), m_flag(flag) {
    // The lower boundary lies to the right of the direction. For direction (1, 0), origin y = 5
    // and spacing 2, the boundaries are y = 4 and y = 6.
    m_lowerStart = origin - m_leftNormal * (spacing / 2.0);
    m_upperStart = origin + m_leftNormal * (spacing / 2.0);
    m_lowerBoundary = std::make_unique<zdLineSpan>(gePoint3(m_lowerStart, 0.0),
                                                   gePoint3(m_lowerStart + direction * length, 0.0));
    m_upperBoundary = std::make_unique<zdLineSpan>(gePoint3(m_upperStart, 0.0),
                                                   gePoint3(m_upperStart + direction * length, 0.0));
}

zrRasterLineData::~zrRasterLineData() = default;

std::unique_ptr<zdContour> zrRasterLineData::CreateBandContour(double tol) const {
    auto band = std::make_unique<zdContour>(-1, tol);
    const gePoint2 lowerEnd = m_lowerBoundary->EndPoint2D();
    const gePoint2 upperEnd = m_upperBoundary->EndPoint2D();
    // The corners run anticlockwise. A side the contour refuses gives null, which the fill reports
    // as ClipFailed.
    if (!band->AddLine(m_lowerStart, lowerEnd) || !band->AddLine(lowerEnd, upperEnd) ||
        !band->AddLine(upperEnd, m_upperStart) || !band->AddLine(m_upperStart, m_lowerStart))
        return nullptr;
    return band;
}

bool zrRasterLineData::ContainsPiece(const zdContour& piece) const {
    const gePoint2 centre = piece.CentreOfGravity();
    if (centre.IsInvalid())
        return false;
    const bool rightOfLower =
        SideOfPointOnLine(centre, m_lowerBoundary->StartPoint2D(), m_lowerBoundary->EndPoint2D()) == -1;
    const bool rightOfUpper =
        SideOfPointOnLine(centre, m_upperBoundary->StartPoint2D(), m_upperBoundary->EndPoint2D()) == -1;
    // With boundaries y = 4 and y = 6, a centre at 3 is right of both and one at 7 of neither, so
    // both fail. A centre at 4 is right of the upper one alone and passes; one at 6 is right of
    // neither.
    return rightOfLower != rightOfUpper;
}

zrRasterBlock* zrRasterLineData::AddPiece(std::unique_ptr<zdContour> piece, double boundaryDistSq) {
    // The key is taken before the piece moves into its block.
    const double key = DistBetweenPointsSq(piece->CentreOfGravity(), m_origin);
    auto block = std::make_unique<zrRasterBlock>(std::move(piece), this, boundaryDistSq);
    auto where = m_blocks.begin();
    // Stops at the first block farther away, so equal distances keep their order of arrival. With
    // blocks at 3 and 7, a new 5 goes between them and a new 7 goes last.
    while (where != m_blocks.end() &&
           !(DistBetweenPointsSq((*where)->Contour().CentreOfGravity(), m_origin) > key))
        ++where;
    return m_blocks.insert(where, std::move(block))->get();
}

double zrRasterLineCount(const geBox2& box, double spacing) {
    // Stays a double because a tiny spacing can give a count beyond an int; callers compare it
    // with their limit first. A reach of 5.25 at spacing 1 gives floor(10.5) + 1 = 11 lines.
    return std::floor(2.0 * LineReach(box) / spacing) + 1.0;
}

std::list<std::unique_ptr<zrRasterLineData>> zrLayRasterLines(const geBox2& box, double spacing,
                                                              double angleDegrees) {
    std::list<std::unique_ptr<zrRasterLineData>> lines;
    if (box.IsInvalid() || !(spacing > 0.0) || !std::isfinite(angleDegrees))
        return lines;
    const double count = zrRasterLineCount(box, spacing);
    // Also stops a NaN count before the conversion to int below.
    if (!(count <= kMaxLines))
        return lines;
    const gePoint2 centre = box.Centre();
    const double theta = angleDegrees * kGeRadiansPerDegree;
    const geVector2 d(std::cos(theta), std::sin(theta));
    const geVector2 l(-d.y, d.x);
    const double reach = LineReach(box);
    const gePoint2 first = centre - l * reach - d * reach;
    // Each offset is computed from the index, so rounding does not build up from line to line.
    for (int i = 0; i < int(count); ++i)
        lines.push_back(std::make_unique<zrRasterLineData>(first + l * (spacing * i), d, 2.0 * reach, spacing,
                                                           i % 2 == 1));
    return lines;
}
