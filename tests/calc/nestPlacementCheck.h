/*
 * Judges a finished nest from its placed copies alone, working in Clipper's integer coordinates.
 * Each copy's contours are mapped to the sheet and reduced to their material, which is first
 * tested against the inset and filed under its sheet number, then grown and tested against the
 * other copies there. Lengths are multiplied by the check scale on the way in, and areas divided
 * by its square on the way out. The tests do not stop at the first failure, so one call reports
 * each bad copy and pair. The shape builders return closed contours, ready to become parts.
 */
#pragma once
// Checks of nested layouts, independent of the nesting code: every copy's real outline (its
// contours' odd-enclosed material, mapped by its transform) is grown by half the spacing with
// Clipper, and no two grown copies on a sheet may overlap, nor any copy leave the sheet's inset.
// Also the small parts the nesting tests use.
#include "calc/nestEngine.h"
#include "geometry/zdContour.h"

#include <clipper.hpp>
#include <gtest/gtest.h>

#include <map>

namespace nesttest {

// Check units per job unit, and the slack allowed for facetting the outlines.
inline constexpr double kCheckScale = 1e4;
// Loosens both tests: the inset grows by this much on each side, and each copy is grown by this
// much less. Two copies may thus be 0.02 nearer than the spacing, so 7.98 passes for 8.
inline constexpr double kSlack = 0.01;

inline std::unique_ptr<zdContour> Rectangle(double x, double y, double w, double h) {
    auto contour = std::make_unique<zdContour>(-1, 0.001);
    contour->AppendPoint(x, y);
    contour->LineTo(x + w, y);
    contour->LineTo(x + w, y + h);
    contour->LineTo(x, y + h);
    contour->LineTo(x, y);
    return contour;
}

// Both arms are 0.3 of the size thick: for 60 they are 18 wide and leave a 42 x 42 notch that
// other parts can use.
inline std::unique_ptr<zdContour> LShape(double size) {
    auto contour = std::make_unique<zdContour>(-1, 0.001);
    contour->AppendPoint(0, 0);
    contour->LineTo(size, 0);
    contour->LineTo(size, size * 0.3);
    contour->LineTo(size * 0.3, size * 0.3);
    contour->LineTo(size * 0.3, size);
    contour->LineTo(0, size);
    contour->LineTo(0, 0);
    return contour;
}

// Flattens the contour in the part's own coordinates, then maps each point and rounds it to the
// nearest check unit, so 1.23456 becomes 12346. A mirroring transform reverses the direction of
// the path, so callers must not rely on it.
inline ClipperLib::Path ToPath(const zdContour& contour, const geMatrix3& m) {
    std::vector<gePoint2> points;
    const int count = contour.GetPolygon(points, 0.01);
    ClipperLib::Path path;
    for (int i = 0; i < count; ++i) {
        const gePoint2 p = m * points[size_t(i)];
        path.push_back({ClipperLib::cInt(std::llround(p.x * kCheckScale)),
                        ClipperLib::cInt(std::llround(p.y * kCheckScale))});
    }
    return path;
}

// Clipper's area is signed by direction, so each path counts by its absolute value and none can
// cancel another. Holes are added too: the result tells whether anything is left, not the net
// area.
inline double Area(const ClipperLib::Paths& paths) {
    double area = 0;
    for (const auto& path : paths)
        area += std::abs(ClipperLib::Area(path));
    return area / (kCheckScale * kCheckScale);
}

// Job units, in the order the tests fill it: {0, 0, 400, 300} is a sheet 400 wide and 300 high.
struct Sheet {
    double minX, minY, maxX, maxY;
};

// A copy's material: what its contours enclose an odd number of times (holes stay free).
inline ClipperLib::Paths Material(const nestNestedPart& placed) {
    ClipperLib::Paths paths;
    for (const zdContour* contour : placed.part->Group()->Contours())
        paths.push_back(ToPath(*contour, placed.transform));
    // The even-odd rule ignores direction, which matters because a frame and its hole may be drawn
    // the same way round. The result has holes running against their outlines, so the nonzero rule
    // used later keeps them open.
    ClipperLib::Paths material;
    ClipperLib::SimplifyPolygons(paths, material, ClipperLib::pftEvenOdd);
    return material;
}

// Every copy keeps the spacing from every other on its sheet and lies inside the sheet's inset.
inline void ExpectPlacementsValid(const std::vector<std::unique_ptr<nestNestedPart>>& results,
                                  const Sheet& sheet, double gap, double spacing) {
    std::map<int, std::vector<ClipperLib::Paths>> bySheet;
    // With a gap of 5 on a 400 x 300 sheet this runs from 4.99 to 395.01 across and 4.99 to 295.01
    // up.
    ClipperLib::Path inset = {{ClipperLib::cInt((sheet.minX + gap - kSlack) * kCheckScale),
                               ClipperLib::cInt((sheet.minY + gap - kSlack) * kCheckScale)},
                              {ClipperLib::cInt((sheet.maxX - gap + kSlack) * kCheckScale),
                               ClipperLib::cInt((sheet.minY + gap - kSlack) * kCheckScale)},
                              {ClipperLib::cInt((sheet.maxX - gap + kSlack) * kCheckScale),
                               ClipperLib::cInt((sheet.maxY - gap + kSlack) * kCheckScale)},
                              {ClipperLib::cInt((sheet.minX + gap - kSlack) * kCheckScale),
                               ClipperLib::cInt((sheet.maxY - gap + kSlack) * kCheckScale)}};
    for (const auto& placed : results) {
        ClipperLib::Paths material = Material(*placed);
        ClipperLib::Clipper outside;
        outside.AddPaths(material, ClipperLib::ptSubject, true);
        outside.AddPath(inset, ClipperLib::ptClip, true);
        ClipperLib::Paths out;
        // What remains of the material after taking away the inset is the portion that sticks out.
        // The small area allowed below absorbs slivers from rounding.
        outside.Execute(ClipperLib::ctDifference, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        EXPECT_LT(Area(out), 1e-6) << "a part leaves the sheet " << placed->sheet;
        bySheet[placed->sheet].push_back(std::move(material));
    }
    for (auto& [number, materials] : bySheet) {
        std::vector<ClipperLib::Paths> grown;
        for (const auto& material : materials) {
            ClipperLib::ClipperOffset offset;
            // Round joins keep the true distance at corners; sharp ones would reach further and
            // report diagonal neighbours that are far enough apart. Holes shrink by the same
            // amount, so a part inside one must keep the spacing from its edge as well.
            offset.AddPaths(material, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
            ClipperLib::Paths out;
            offset.Execute(out, (spacing * 0.5 - kSlack) * kCheckScale);
            grown.push_back(out);
        }
        for (size_t i = 0; i < grown.size(); ++i) {
            // Starting after i takes each pair once and never sets a copy against itself.
            for (size_t j = i + 1; j < grown.size(); ++j) {
                ClipperLib::Clipper both;
                both.AddPaths(grown[i], ClipperLib::ptSubject, true);
                both.AddPaths(grown[j], ClipperLib::ptClip, true);
                ClipperLib::Paths overlap;
                both.Execute(ClipperLib::ctIntersection, overlap, ClipperLib::pftNonZero,
                             ClipperLib::pftNonZero);
                EXPECT_LT(Area(overlap), 1e-6)
                    << "parts " << i << " and " << j << " too close on sheet " << number;
            }
        }
    }
}

// Needs at least one point, as the first is read before the loop. The closing line is added here,
// so callers do not repeat the first point.
inline std::unique_ptr<zdContour> Polygon(std::initializer_list<gePoint2> points) {
    auto contour = std::make_unique<zdContour>(-1, 0.001);
    contour->AppendPoint(points.begin()->x, points.begin()->y);
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        contour->LineTo(it->x, it->y);
    contour->LineTo(points.begin()->x, points.begin()->y);
    return contour;
}

// A 100 x 100 frame around a hole.
inline std::unique_ptr<nestPartData> Frame(std::unique_ptr<zdContour> hole, double rotationStep, bool mirror,
                                           int copies = 1) {
    auto group = std::make_unique<zdContourGroup>(true);
    group->AddTail(Rectangle(0, 0, 100, 100));
    // The hole lies inside the outer square, so its area is enclosed twice and counts as free. It
    // must stay within 0 to 100 both ways for that to hold.
    group->AddTail(std::move(hole));
    auto part = std::make_unique<nestPartData>(std::move(group), kNestPartEachObject, copies, copies);
    part->SetRotationStep(rotationStep);
    part->SetAllowMirroring(mirror);
    return part;
}

} // namespace nesttest
