/*
 * Nests flat part outlines on repeated copies of one sheet with libnest2d and hands the layouts
 * back through callbacks. A caller opens the library, sets callbacks and gaps, lists parts and
 * sheets, then starts the order. Nest fetches the outlines through the geometry callbacks, sets
 * parts into the holes of others, arranges what remains, and tries again with some copies
 * mirrored. The better arrangement is reported sheet by sheet, and the inquiry calls answer from
 * State::current while that callback runs. The geometry is worked in integer library units, in a
 * frame whose axes are swapped for direction Y.
 */
#include "calc/nest/nestLibNest2d.h"

#include <libnest2d/libnest2d.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace ln = libnest2d;

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullTurnDegrees = 360.0;
// Largest difference, in job units for positions and degrees for angles, at which SameLayout still
// takes two placements as equal.
constexpr double kIdenticalPlacement = 1e-9;
constexpr int kMessageWarning = 2;
// Extra room around copies set in holes, job units: round offsets are drawn inside their arcs.
constexpr double kHoleSpacingSlack = 0.002;

struct Point {
    double x = 0.0;
    double y = 0.0;
};
using Profile = std::vector<Point>;

// NAddPartInfo fills the first four fields. ReadParts derives the rest anew for each order,
// because hulls and holes depend on whether the axes are swapped.
struct PartInfo {
    std::string identifier;
    int copies = 1;
    double rotationStepDegrees = 360.0;
    bool allowMirroring = false;
    // Library units, in the nesting frame.
    ClipperLib::Path hull[2]; // clockwise, closed; [1] the mirror image
    ClipperLib::Paths holes;  // the free regions inside the outermost profile, unmirrored
    double area = 0.0;        // of the material, library units squared
    // Decides the part's role in FillHoles: a part with holes can be a host, one without can be a
    // guest, and none is both.
    bool HasHoles() const { return !holes.empty(); }
    // A zero or negative step means one orientation only. The result must stay above zero: the
    // angle loops advance by it and IsMultipleOf divides by it.
    double Step() const { return rotationStepDegrees > 0.0 ? rotationStepDegrees : kFullTurnDegrees; }
};

struct SheetInfo {
    std::string identifier;
    bool rectangular = true;
    // Width and height count only for a rectangular sheet; any other takes its extent from the
    // outline that ReadSheet asks for.
    double width = 0.0;
    double height = 0.0;
    int startCorner = 1;
    // 'Y' makes Nest swap the axes of parts and sheet; any other value leaves them as they are.
    int direction = 'X';
    double borderGap = 0.0;
};

// A copy set inside a hole of its host, relative to the host's own frame.
struct Member {
    int part = 0;
    bool mirrored = false;
    double angleDegrees = 0.0;
    // The translation in library units, applied after the member's turn, with the host itself
    // neither turned nor mirrored. AddPlacements carries it along with the host.
    ClipperLib::IntPoint offset;
};

// What libnest2d places: one copy of a part, with the copies set inside its holes.
struct Copy {
    // Index into State::parts, as are the part fields of Member and Placement, so the part list
    // must not change while copies or layouts are in use.
    int part = 0;
    bool mirrored = false;
    bool canMirror = false; // the part and every member may be mirrored
    std::vector<Member> members;
};

// The part is mirrored first, then turned about its own origin, then moved by x and y. The
// position is therefore where that origin lands, not a corner or centre of the part.
struct Placement {
    int part = 0;
    double x = 0.0; // job units, the sheet's frame
    double y = 0.0;
    double angleDegrees = 0.0;
    int mirrored = 0;
};
using Layout = std::vector<Placement>; // grouped by part, parts in list order

struct Arrangement {
    std::vector<Layout> layouts;
    size_t unplaced = 0;
    double lastPileArea = 0.0; // the last sheet's bounding box of placed parts
    bool stopped = false;
    // Fewer unplaced copies win, then fewer sheets, then the smaller pile on the last sheet. With
    // none unplaced, 3 sheets beat 4 however full they are; at 3 each, a last pile of 500 beats
    // 600. A full tie is not better, so Nest keeps its first arrangement.
    bool Better(const Arrangement& other) const {
        if (unplaced != other.unplaced)
            return unplaced < other.unplaced;
        if (layouts.size() != other.layouts.size())
            return layouts.size() < other.layouts.size();
        return lastPileArea < other.lastPileArea;
    }
};

// Shoelace sum, positive for an anticlockwise profile. The corners (0,0), (2,0), (2,3), (0,3) add
// 0, 6, 6 and 0, and half of that is 6. The last point joins back to the first, so profiles need
// no repeated end point.
double SignedArea(const Profile& profile) {
    double area = 0.0;
    for (size_t i = 0, n = profile.size(); i < n; ++i) {
        const Point& a = profile[i];
        const Point& b = profile[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5;
}

// Rounds to the nearest unit instead of truncating, so that negative and positive coordinates are
// treated alike.
ClipperLib::cInt ToUnits(double v) {
    return ClipperLib::cInt(std::llround(v * kNestLibUnitsPerJobUnit));
}

// Swapping the axes reflects the profile and so reverses its winding. Code that depends on the
// direction has to set it afterwards, as ConvexHull and ReadParts do.
ClipperLib::Path ToPath(const Profile& profile, bool swapAxes) {
    ClipperLib::Path path;
    path.reserve(profile.size());
    for (const Point& p : profile)
        path.push_back({ToUnits(swapAxes ? p.y : p.x), ToUnits(swapAxes ? p.x : p.y)});
    return path;
}

// Clockwise convex hull (monotone chain), closed.
ClipperLib::Path ConvexHull(ClipperLib::Path points) {
    // The chain needs its points ordered by X, then Y. Sorting also brings equal points together,
    // which lets std::unique remove them all.
    std::sort(points.begin(), points.end(), [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
        return a.X < b.X || (a.X == b.X && a.Y < b.Y);
    });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // Fewer than three distinct points enclose nothing. ReadParts takes the empty path as a part
    // without an outline.
    if (points.size() < 3)
        return {};
    // Positive when o, a, b turn left. The products are formed in double because those of large
    // integer coordinates could overflow cInt.
    auto cross = [](const ClipperLib::IntPoint& o, const ClipperLib::IntPoint& a,
                    const ClipperLib::IntPoint& b) {
        return double(a.X - o.X) * double(b.Y - o.Y) - double(a.Y - o.Y) * double(b.X - o.X);
    };
    // Lower and upper chain together never hold more than twice the points, so the writes through
    // k stay within the vector.
    ClipperLib::Path hull(2 * points.size());
    size_t k = 0;
    for (const auto& p : points) {
        // Drops the last point while it makes no left turn. From (0,0) over (5,0) to (10,0) the
        // cross product is 0, so (5,0) goes and points along a straight edge do not stay as
        // corners.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    // The upper chain runs back from the last point but one, as the last already ends the lower
    // chain. The bound `lower` keeps this pass from removing points of the lower chain.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The upper chain ends on the starting point again; that duplicate is cut here, and the path
    // is closed on purpose after the reversal.
    hull.resize(k - 1);
    // Anticlockwise so far: libnest2d wants clockwise, closed.
    std::reverse(hull.begin(), hull.end());
    hull.push_back(hull.front());
    return hull;
}

// The job's mirror (x -> -x) seen in the nesting frame, whose axes are swapped along Y.
ClipperLib::IntPoint MirrorPoint(const ClipperLib::IntPoint& p, bool swapAxes) {
    return swapAxes ? ClipperLib::IntPoint{p.X, -p.Y} : ClipperLib::IntPoint{-p.X, p.Y};
}

// A mirror image winds the other way, so the points are taken in reverse order. The clockwise,
// closed hull thus gives a hull that is again clockwise and closed.
ClipperLib::Path Mirrored(const ClipperLib::Path& path, bool swapAxes) {
    ClipperLib::Path out;
    out.reserve(path.size());
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        out.push_back(MirrorPoint(*it, swapAxes));
    return out;
}

// Turns about the origin, anticlockwise for positive degrees: (10,0) by 90 becomes (0,10). Results
// are rounded to whole units, so a point can be off by a fraction of a unit.
ClipperLib::IntPoint Turned(const ClipperLib::IntPoint& p, double degrees) {
    const double a = degrees * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    return {ClipperLib::cInt(std::llround(double(p.X) * c - double(p.Y) * s)),
            ClipperLib::cInt(std::llround(double(p.X) * s + double(p.Y) * c))};
}

// The turn about the origin comes before the move. The other order would swing the offset round as
// well.
ClipperLib::Path Moved(const ClipperLib::Path& path, double degrees, const ClipperLib::IntPoint& by) {
    ClipperLib::Path out;
    out.reserve(path.size());
    for (const auto& p : path) {
        const ClipperLib::IntPoint q = Turned(p, degrees);
        out.push_back({q.X + by.X, q.Y + by.Y});
    }
    return out;
}

// The sum is signed. In Clipper's results outer outlines count positive and holes negative, so it
// gives the net area of a region with holes.
double TotalArea(const ClipperLib::Paths& paths) {
    double area = 0.0;
    for (const auto& path : paths)
        area += ClipperLib::Area(path);
    return area;
}

// A positive delta grows the region and a negative one shrinks it. Shrinking can leave no paths at
// all, as when a hole is narrower than twice the spacing.
ClipperLib::Paths Offset(const ClipperLib::Paths& paths, double delta) {
    ClipperLib::ClipperOffset offset;
    offset.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    offset.Execute(out, delta);
    return out;
}

// For a difference the result is `a` without `b`. Both sides are filled by the non-zero rule, so
// overlapping paths within one side count as their union.
ClipperLib::Paths Boolean(ClipperLib::ClipType kind, const ClipperLib::Paths& a, const ClipperLib::Paths& b) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    clipper.Execute(kind, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

struct Bounds {
    ClipperLib::cInt minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The first point sets all four limits; starting from the zeros would wrongly draw the origin
    // into the box. Paths without points leave a box of zeros.
    explicit Bounds(const ClipperLib::Paths& paths) {
        bool first = true;
        for (const auto& path : paths) {
            for (const auto& p : path) {
                minX = first ? p.X : std::min(minX, p.X);
                minY = first ? p.Y : std::min(minY, p.Y);
                maxX = first ? p.X : std::max(maxX, p.X);
                maxY = first ? p.Y : std::max(maxY, p.Y);
                first = false;
            }
        }
    }
    ClipperLib::cInt Width() const { return maxX - minX; }
    ClipperLib::cInt Height() const { return maxY - minY; }
};

// Anticlockwise and not closed: Clipper joins the last point to the first itself.
ClipperLib::Path RectanglePath(ClipperLib::cInt left, ClipperLib::cInt bottom, ClipperLib::cInt right,
                               ClipperLib::cInt top) {
    return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

// Where `shape` may be moved to lie inside `free`: the lowest, then leftmost, translation; false when
// there is none.  Translations that keep the shape off the free region's complement are those
// outside the complement's Minkowski sum with the shape turned half round.
bool FitInside(const ClipperLib::Path& shape, const ClipperLib::Paths& free, ClipperLib::IntPoint& at) {
    const Bounds s({shape});
    const Bounds f(free);
    // Cheap tests first: a shape wider, higher or larger in area than the free region cannot fit,
    // and the Minkowski sum below is costly.
    if (s.Width() > f.Width() || s.Height() > f.Height() ||
        std::abs(ClipperLib::Area(shape)) > TotalArea(free))
        return false;
    // The frame round the free region is one unit wider and higher than the shape on each side, so
    // the complement has body enough to block the shape wherever it crosses the region's edge.
    const ClipperLib::cInt mx = s.Width() + 1, my = s.Height() + 1;
    const ClipperLib::Paths outside = Boolean(
        ClipperLib::ctDifference, {RectanglePath(f.minX - mx, f.minY - my, f.maxX + mx, f.maxY + my)}, free);
    // The shape moved by t touches an outside point o when o = s + t for some point s of it, so t
    // = o - s. Summing the outside with the negated shape collects just these translations.
    ClipperLib::Path reflected;
    reflected.reserve(shape.size());
    for (const auto& p : shape)
        reflected.push_back({-p.X, -p.Y});
    ClipperLib::Paths forbidden;
    // What is left of the box of translations after taking these away is feasible. With a free box
    // from 0 to 100 and a shape from 10 to 30, that box runs from 0 - 10 = -10 to 100 - 30 = 70.
    ClipperLib::MinkowskiSum(reflected, outside, forbidden, true);
    // Translations keeping the shape's box within the free region's box.
    const ClipperLib::Paths feasible = Boolean(
        ClipperLib::ctDifference,
        {RectanglePath(f.minX - s.minX, f.minY - s.minY, f.maxX - s.maxX, f.maxY - s.maxY)}, forbidden);
    bool found = false;
    for (const auto& path : feasible) {
        // Paths of negative area are holes in the feasible region. The lowest point of a region
        // lies on its outer outline, so they need no search.
        if (ClipperLib::Area(path) <= 0.0)
            continue;
        for (const auto& p : path) {
            if (!found || p.Y < at.Y || (p.Y == at.Y && p.X < at.X)) {
                ClipperLib::Path placed = shape;
                for (auto& q : placed)
                    q = {q.X + p.X, q.Y + p.Y};
                // Coordinates are rounded to whole units, so the candidate is tested on the moved
                // shape itself. An overhang of up to one square unit is let through; beyond that
                // the next vertex is tried.
                if (std::abs(TotalArea(Boolean(ClipperLib::ctDifference, {placed}, free))) > 1.0)
                    continue;
                // `at` is written only for a position that passed the test, so it stays as it was
                // when the function returns false.
                at = p;
                found = true;
            }
        }
    }
    return found;
}

// Corners count anticlockwise from 1 at the bottom left; any number other than 2, 3 or 4 also
// gives the bottom left.
ln::NfpPlacer::Config::Alignment CornerAlignment(int corner) {
    using A = ln::NfpPlacer::Config::Alignment;
    switch (corner) {
    case 2:
        return A::BOTTOM_RIGHT;
    case 3:
        return A::TOP_RIGHT;
    case 4:
        return A::TOP_LEFT;
    default:
        return A::BOTTOM_LEFT;
    }
}

// The corner in swapped axes: bottom right and top left change places.
int SwappedCorner(int corner) {
    return corner == 2 ? 4 : (corner == 4 ? 2 : corner);
}

// 180 over 90 is 2 and passes; 90 over 60 is 1.5 and does not. The tolerance takes up rounding
// from the conversion between radians and degrees. The step must not be zero, which
// PartInfo::Step() ensures.
bool IsMultipleOf(double degrees, double step) {
    const double turns = degrees / step;
    return std::abs(turns - std::round(turns)) < 1e-6;
}

// Compares placement by placement in list order, so two sheets that hold the same placements in
// another order count as different.
bool SameLayout(const Layout& a, const Layout& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].part != b[i].part || a[i].mirrored != b[i].mirrored ||
            std::abs(a[i].x - b[i].x) > kIdenticalPlacement ||
            std::abs(a[i].y - b[i].y) > kIdenticalPlacement ||
            std::abs(a[i].angleDegrees - b[i].angleDegrees) > kIdenticalPlacement)
            return false;
    }
    return true;
}

} // namespace

// Everything an order needs between calls: callbacks and settings from the caller, the two input
// lists, and the working data that Nest fills before FillHoles and Arrange read it.
struct nestLibNest2d::State {
    double accuracy = 0.65;
    nestMessageCallback message = nullptr;
    nestProgressCallback progress = nullptr;
    nestGeometryCallback partGeometry = nullptr;
    nestGeometryCallback sheetGeometry = nullptr;
    nestSheetResultCallback sheetResult = nullptr;
    bool open = false;
    bool partInPart = false;

    std::vector<PartInfo> parts;
    std::vector<SheetInfo> sheets;
    // Nest adds the two gaps: a half diameter of 3 and a clearance of 1 keep parts 2 * 3 + 1 = 7
    // job units apart.
    double halfDiameter = 0.0;
    double clearance = 0.0;

    // The outline being received.
    std::vector<Profile> profiles;

    // The layout being reported, with its part types (indices into parts).
    const Layout* current = nullptr;
    // Rebuilt by NInqNestedSheet for the sheet in `current`. The part type and instance inquiries
    // index into it, so a callback has to call NInqNestedSheet first.
    std::vector<int> types;

    // The sheet being nested.
    bool swap = false;
    // Already inset for the border gap and given in the nesting frame; boundary is filled only for
    // sheets that are not rectangular.
    ln::Box bin;
    ClipperLib::Paths boundary;
    double distance = 0.0; // between parts, job units

    void Message(int kind, const std::string& text) const {
        if (message)
            message(0, kind, 0, text.c_str());
    }
    // The callback answers by calling back into the NDwg methods, which fill `profiles`. Each
    // request empties that shared buffer, so its content must be used before the next outline is
    // asked for. A missing callback counts as failure.
    bool AskOutline(nestGeometryCallback callback, const std::string& identifier) {
        profiles.clear();
        return callback && callback(identifier.c_str(), 0) != 0;
    }
    bool ReadParts();
    bool ReadSheet(const SheetInfo& sheet);
    std::vector<Copy> FillHoles(bool& stopped);
    Arrangement Arrange(std::vector<Copy> waiting, const SheetInfo& sheet, bool reportProgress);
    void AddPlacements(const Copy& copy, const ln::Item& item, Layout& layout) const;
    bool Nest(const SheetInfo& sheet);
};

bool nestLibNest2d::State::ReadParts() {
    for (PartInfo& part : parts) {
        if (!AskOutline(partGeometry, part.identifier))
            return false;
        const Profile* outer = nullptr;
        for (const Profile& profile : profiles) {
            // The profile with the largest area is taken as the outer one. Absolute values are
            // compared because profiles may wind either way.
            if (!outer || std::abs(SignedArea(profile)) > std::abs(SignedArea(*outer)))
                outer = &profile;
        }
        part.hull[0] = outer ? ConvexHull(ToPath(*outer, swap)) : ClipperLib::Path();
        if (part.hull[0].empty()) {
            Message(kNestMessageFatal, "A part has no outline to nest: " + part.identifier);
            return false;
        }
        // Built for every part, whether or not it may be mirrored; the callers decide which image
        // they use.
        part.hull[1] = Mirrored(part.hull[0], swap);
        // The material is what the profiles enclose an odd number of times; the holes are the rest
        // of the outermost profile.
        ClipperLib::Paths all;
        for (const Profile& profile : profiles)
            all.push_back(ToPath(profile, swap));
        ClipperLib::Paths material;
        // With a 10 by 10 outline around a 4 by 4 one, the material is 100 - 16 = 84, and taking
        // it from the outer square leaves the 16 as a hole. An island inside that hole is material
        // again and is not offered as free room.
        ClipperLib::SimplifyPolygons(all, material, ClipperLib::pftEvenOdd);
        part.area = std::abs(TotalArea(material));
        ClipperLib::Path outerPath = ToPath(*outer, swap);
        if (!ClipperLib::Orientation(outerPath))
            ClipperLib::ReversePath(outerPath);
        part.holes = Boolean(ClipperLib::ctDifference, {outerPath}, material);
        // Less than one square unit is a rounding sliver. Keeping it would make the part a host
        // and bar it from being set into other holes.
        if (std::abs(TotalArea(part.holes)) < 1.0)
            part.holes.clear();
    }
    return true;
}

bool nestLibNest2d::State::ReadSheet(const SheetInfo& sheet) {
    double minX = 0.0, minY = 0.0, maxX = sheet.width, maxY = sheet.height;
    boundary.clear();
    if (!sheet.rectangular) {
        if (!AskOutline(sheetGeometry, sheet.identifier) || profiles.empty())
            return false;
        // Start values beyond any real coordinate, so that the first point replaces them. Zeros
        // would stretch the box to the origin.
        minX = minY = 1e300;
        maxX = maxY = -1e300;
        for (const Profile& profile : profiles) {
            for (const Point& p : profile) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
            }
            boundary.push_back(ToPath(profile, swap));
        }
        // Inside the boundary by the border gap.
        if (sheet.borderGap > 0.0) {
            ClipperLib::ClipperOffset offset;
            // Mitred joins keep sharp corners sharp where the outline is offset, instead of
            // rounding them.
            offset.AddPaths(boundary, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
            ClipperLib::Paths inset;
            offset.Execute(inset, -sheet.borderGap * kNestLibUnitsPerJobUnit);
            boundary = std::move(inset);
        }
    }
    // The boundary paths were swapped by ToPath, but these limits are still in job axes and have
    // to follow before the bin is built.
    if (swap) {
        std::swap(minX, minY);
        std::swap(maxX, maxY);
    }
    // Items keep half the distance from the bin's edge already.
    const double inset = sheet.borderGap - 0.5 * distance;
    bin = ln::Box({ToUnits(minX + inset), ToUnits(minY + inset)},
                  {ToUnits(maxX - inset), ToUnits(maxY - inset)});
    // Tested after the inset, so gaps that use up the whole sheet end the order here instead of
    // reaching the placer.
    if (bin.width() <= 0 || bin.height() <= 0) {
        Message(kNestMessageFatal, "The sheet is smaller than its border gap");
        return false;
    }
    return true;
}

// Sets copies of parts without holes inside the holes of copies of other parts, larger copies first,
// each turned by its own step and, where allowed, mirrored.  Such copies then travel with their host.
// The host turns by its own step later, so a copy goes into a host only when the host's step is a
// multiple of its own.  The copies' convex hulls are fitted, which keeps concave copies apart safely.
std::vector<Copy> nestLibNest2d::State::FillHoles(bool& stopped) {
    // One entry per copy, in list order. The indices in `guests` and `taken` refer to this vector,
    // so it must not change its order or size until the end.
    std::vector<Copy> copies;
    for (size_t p = 0; p < parts.size(); ++p) {
        for (int c = 0; c < parts[p].copies; ++c)
            copies.push_back({int(p), false, parts[p].allowMirroring, {}});
    }
    if (!partInPart)
        return copies;
    std::vector<size_t> guests;
    for (size_t i = 0; i < copies.size(); ++i) {
        if (!parts[size_t(copies[i].part)].HasHoles())
            guests.push_back(i);
    }
    // Larger guests choose first, while the holes are still empty. The stable sort keeps copies of
    // one part together in list order.
    std::stable_sort(guests.begin(), guests.end(), [this, &copies](size_t a, size_t b) {
        return parts[size_t(copies[a].part)].area > parts[size_t(copies[b].part)].area;
    });
    std::vector<bool> taken(copies.size(), false);
    const double spacing = (distance + kHoleSpacingSlack) * kNestLibUnitsPerJobUnit;
    for (Copy& host : copies) {
        const PartInfo& hostPart = parts[size_t(host.part)];
        if (!hostPart.HasHoles() || stopped)
            continue;
        // The holes shrink by the spacing once, which keeps guests off the host's material.
        ClipperLib::Paths free = Offset(hostPart.holes, -spacing);
        // Kept per host: copies of a part are alike and the free region only shrinks, so once one
        // copy fails, the rest would fail in this host too.
        std::vector<bool> failed(parts.size(), false);
        for (size_t g : guests) {
            if (free.empty())
                break;
            const PartInfo& guest = parts[size_t(copies[g].part)];
            // A host step of 180 takes a guest step of 90. The reverse is refused: a host turned
            // by 90 would leave its guest at 90, which a step of 180 does not allow.
            if (taken[g] || failed[size_t(copies[g].part)] || !IsMultipleOf(hostPart.Step(), guest.Step()))
                continue;
            bool fitted = false;
            for (int image = 0; image < (guest.allowMirroring ? 2 : 1) && !fitted; ++image) {
                // A step of 90 tries 0, 90, 180 and 270. The small margin stops a rounded sum just
                // below 360 from trying the first angle again.
                for (double angle = 0.0; angle < kFullTurnDegrees - 1e-9 && !fitted; angle += guest.Step()) {
                    ClipperLib::Path shape = Moved(guest.hull[image], angle, {0, 0});
                    ClipperLib::IntPoint at;
                    if (!FitInside(shape, free, at))
                        continue;
                    host.members.push_back({copies[g].part, image == 1, angle, at});
                    // Mirroring the host later mirrors its guests too, so one guest that may not
                    // be mirrored rules it out for the whole copy.
                    host.canMirror = host.canMirror && guest.allowMirroring;
                    for (auto& q : shape)
                        q = {q.X + at.X, q.Y + at.Y};
                    // Taking out the guest grown by the full spacing keeps the next guest that far
                    // away, as later guests are fitted without any growth of their own.
                    free = Boolean(ClipperLib::ctDifference, free, Offset({shape}, spacing));
                    fitted = true;
                }
            }
            if (!fitted) {
                failed[size_t(copies[g].part)] = true;
                continue;
            }
            taken[g] = true;
            // A progress callback that returns 0 stops the order. Guests are reported here because
            // Arrange sees only their hosts.
            if (progress && !progress(kNestProgressCopyPlaced, ""))
                stopped = true;
        }
    }
    // Guests now live on as members of their hosts and leave the list, or they would be placed
    // twice.
    std::vector<Copy> remaining;
    for (size_t i = 0; i < copies.size(); ++i) {
        if (!taken[i])
            remaining.push_back(std::move(copies[i]));
    }
    return remaining;
}

void nestLibNest2d::State::AddPlacements(const Copy& copy, const ln::Item& item, Layout& layout) const {
    // libnest2d gives the translation in library units and the rotation in radians, both in the
    // nesting frame.
    const ln::PointImpl t = item.translation();
    const double angle = double(item.rotation()) * 180.0 / kPi;
    const auto add = [this, &layout](int part, const ClipperLib::IntPoint& at, double degrees,
                                     bool mirrored) {
        Placement placement;
        placement.part = part;
        placement.x = double(swap ? at.Y : at.X) / kNestLibUnitsPerJobUnit;
        placement.y = double(swap ? at.X : at.Y) / kNestLibUnitsPerJobUnit;
        // Swapping the axes back is a reflection, so the turn changes sign. fmod keeps the sign of
        // its argument: 90 becomes -90 and is then lifted to 270, within 0 to 360.
        placement.angleDegrees = std::fmod(swap ? -degrees : degrees, kFullTurnDegrees);
        if (placement.angleDegrees < 0.0)
            placement.angleDegrees += kFullTurnDegrees;
        placement.mirrored = mirrored ? 1 : 0;
        layout.push_back(placement);
    };
    add(copy.part, t, angle, copy.mirrored);
    // A member's frame follows its host's: mirrored with it (which reverses its turn), turned, moved.
    for (const Member& member : copy.members) {
        // For a host turned by 90, a member at (10,0) with an angle of 30 lands at (0,10) from the
        // host with 120. With the host mirrored and the axes not swapped, the offset becomes
        // (-10,0), lands at (0,-10), and the angle is 90 - 30 = 60. A member mirrored along with
        // its host twice over is back to its plain image.
        const ClipperLib::IntPoint offset = copy.mirrored ? MirrorPoint(member.offset, swap) : member.offset;
        const ClipperLib::IntPoint turned = Turned(offset, angle);
        add(member.part, {t.X + turned.X, t.Y + turned.Y},
            angle + (copy.mirrored ? -member.angleDegrees : member.angleDegrees),
            copy.mirrored != member.mirrored);
    }
}

Arrangement nestLibNest2d::State::Arrange(std::vector<Copy> waiting, const SheetInfo& sheet,
                                          bool reportProgress) {
    Arrangement result;
    // The placer takes one list of turns: every part's turns together.  When the parts' steps
    // differ, the objective refuses the turns a part does not allow; it knows the part of the copy
    // it rates by the copy's priority, one per part ranked by area as the selection sorts anyway.
    std::vector<double> turns;
    bool stepsDiffer = false;
    for (const PartInfo& part : parts) {
        stepsDiffer = stepsDiffer || std::abs(part.Step() - parts.front().Step()) > 1e-9;
        // Steps of 90 and 120 give the list 0, 90, 120, 180, 240, 270. The search for a close
        // value keeps shared turns such as 0 from being tried twice.
        for (double angle = 0.0; angle < kFullTurnDegrees - 1e-9; angle += part.Step()) {
            if (std::none_of(turns.begin(), turns.end(),
                             [angle](double t) { return std::abs(t - angle) < 1e-9; }))
                turns.push_back(angle);
        }
    }
    std::sort(turns.begin(), turns.end());
    // Priorities are indexed by part, steps by rank. The objective sees just an item and gets from
    // its priority, which is the rank, to the step.
    std::vector<int> priorities(parts.size(), 0);
    std::vector<double> steps(parts.size(), kFullTurnDegrees);
    if (stepsDiffer) {
        std::vector<size_t> byArea(parts.size());
        for (size_t p = 0; p < parts.size(); ++p)
            byArea[p] = p;
        // Ascending order gives the largest hull the highest priority, and libnest2d's selection
        // takes higher priorities first, so large parts still go before small ones. The stable
        // sort gives equal areas distinct ranks in list order.
        std::stable_sort(byArea.begin(), byArea.end(), [this](size_t a, size_t b) {
            return std::abs(ClipperLib::Area(parts[a].hull[0])) <
                   std::abs(ClipperLib::Area(parts[b].hull[0]));
        });
        for (size_t rank = 0; rank < byArea.size(); ++rank) {
            priorities[byArea[rank]] = int(rank);
            steps[rank] = parts[byArea[rank]].Step();
        }
    }
    // Written by before_packing and read by the objective, both of which hold it by reference, so
    // it must outlive the call of ln::nest.
    ln::Box pile;
    // Each round nests what is still waiting. A second round is needed when copies were turned
    // away by the sheet's boundary, and it starts on new sheets.
    while (!waiting.empty() && !result.stopped) {
        std::vector<ln::Item> items;
        items.reserve(waiting.size());
        for (const Copy& copy : waiting) {
            // Items are built in the order of `waiting`, and the results are matched by index
            // below. Only the hull is nested, so concave parts do not interlock.
            items.emplace_back(ln::Item(parts[size_t(copy.part)].hull[copy.mirrored ? 1 : 0]));
            items.back().priority(priorities[size_t(copy.part)]);
        }
        ln::NestConfig<ln::NfpPlacer, ln::FirstFitSelection> config;
        auto& placer = config.placer_config;
        placer.accuracy = float(accuracy);
        // The hooks below share `pile` without a lock, which relies on placing in a single thread.
        placer.parallel = false;
        const int corner = swap ? SwappedCorner(sheet.startCorner) : sheet.startCorner;
        // The same corner is used as the start of the pile and as the side to which the finished
        // pile is aligned.
        placer.starting_point = CornerAlignment(corner);
        placer.alignment = CornerAlignment(corner);
        placer.rotations.clear();
        for (double angle : turns)
            placer.rotations.push_back(ln::Radians(angle * kPi / 180.0));
        if (stepsDiffer) {
            // libnest2d's own objective (near the bin's centre, inside the bin), for allowed turns.
            placer.before_packing = [&pile](const ln::nfp::Shapes<ln::PolygonImpl>& merged, const auto&,
                                            const auto&) { pile = ln::sl::boundingBox(merged); };
            const ln::Box binBox = bin;
            placer.object_function = [&pile, &steps, binBox](const ln::Item& item) {
                const double degrees = double(item.rotation()) * 180.0 / kPi;
                const size_t rank = size_t(item.priority());
                // Lower scores win, so an infinite one rules out a turn that is in the common list
                // but not among this part's steps.
                if (rank < steps.size() && !IsMultipleOf(degrees, steps[rank]))
                    return std::numeric_limits<double>::infinity();
                const ln::Box box = item.boundingBox();
                const ln::Box full = ln::sl::boundingBox(pile, box);
                const double norm = std::sqrt(double(binBox.width()) * double(binBox.height()));
                double miss = std::max(0.0, double(full.width()) - double(binBox.width())) +
                              std::max(0.0, double(full.height()) - double(binBox.height()));
                // In a 200 by 50 bin the norm is 100, so a copy 30 from the centre scores 0.3. If
                // pile and copy together are 2 units too wide, 4 is added, so overflow soon
                // outweighs nearness.
                return ln::pl::distance(box.center(), binBox.center()) / norm + miss * miss;
            };
        }
        const size_t total = items.size();
        size_t placed = 0;
        ln::NestControl control;
        control.progressfn = [&](unsigned remaining) {
            // Turns the count of remaining copies into one of placed copies and reports each new
            // one: with 10 in total and 7 remaining, 3 are placed, so two calls follow if one was
            // reported before. The limit keeps the unsigned subtraction from wrapping.
            const size_t now = total - std::min<size_t>(remaining, total);
            for (; placed < now && !result.stopped; ++placed) {
                if (reportProgress && progress && !progress(kNestProgressCopyPlaced, ""))
                    result.stopped = true;
            }
        };
        // Polled by libnest2d, so a refusal in the progress callback ends the run early.
        control.stopcond = [&result] { return result.stopped; };
        ln::nest(items, bin, ClipperLib::cInt(std::llround(distance * kNestLibUnitsPerJobUnit)), config,
                 control);

        // Collect by bin; placements outside a vector boundary wait for the next sheet.
        int binCount = 0;
        for (const ln::Item& item : items)
            binCount = std::max(binCount, item.binId() + 1);
        std::vector<Layout> roundLayouts(static_cast<size_t>(binCount));
        std::vector<ClipperLib::Paths> piles(static_cast<size_t>(binCount));
        std::vector<Copy> next;
        for (size_t i = 0; i < items.size(); ++i) {
            const ln::Item& item = items[i];
            // A negative bin number marks an item that libnest2d did not place.
            if (item.binId() < 0) {
                next.push_back(std::move(waiting[i]));
                continue;
            }
            // The bin is just the box round the outline, so a copy can lie in the bin and still
            // cross the real boundary. The test uses the copy's hull, and any remainder outside
            // sends the copy on to the next round.
            if (!boundary.empty() &&
                !Boolean(ClipperLib::ctDifference, {item.transformedShape().Contour}, boundary).empty()) {
                next.push_back(std::move(waiting[i]));
                continue;
            }
            Layout& layout = roundLayouts[size_t(item.binId())];
            piles[size_t(item.binId())].push_back(item.transformedShape().Contour);
            AddPlacements(waiting[i], item, layout);
        }
        bool any = false;
        for (size_t b = 0; b < roundLayouts.size(); ++b) {
            Layout& layout = roundLayouts[b];
            // A bin can end up empty when the boundary test turned away everything in it; it does
            // not count as a sheet.
            if (layout.empty())
                continue;
            any = true;
            // Grouping by part is what lets NInqNestedSheet find the part types by comparing
            // neighbours. The stable sort keeps the placing order within a part.
            std::stable_sort(layout.begin(), layout.end(),
                             [](const Placement& a, const Placement& b) { return a.part < b.part; });
            result.layouts.push_back(std::move(layout));
            const Bounds box(piles[b]);
            // Overwritten for each sheet, so after the last round it holds the last sheet's pile,
            // the final tie-break in Better.
            result.lastPileArea = double(box.Width()) * double(box.Height());
        }
        // Without an accepted copy the next round would start from the same list and might never
        // end. Otherwise the list gets shorter with every round.
        if (!any)
            break;
        waiting = std::move(next);
    }
    for (const Copy& copy : waiting)
        result.unplaced += 1 + copy.members.size();
    return result;
}

bool nestLibNest2d::State::Nest(const SheetInfo& sheet) {
    // The axes and the distance come first, as reading the outlines and filling the holes depend
    // on them. The parts are converted to paths before the sheet's outline reuses the shared
    // profiles.
    swap = sheet.direction == 'Y';
    distance = 2.0 * halfDiameter + clearance;
    if (!ReadParts() || !ReadSheet(sheet))
        return false;
    bool stopped = false;
    std::vector<Copy> copies = FillHoles(stopped);
    if (stopped)
        return false;
    // Works on a duplicate of the list, because the mirrored attempt needs the same copies again.
    // Only this run reports progress, so copies are not counted twice.
    Arrangement best = Arrange(copies, sheet, true);
    if (best.stopped)
        return false;
    // Mirrored images are tried as every second copy of each part that may be mirrored.
    std::vector<int> seen(parts.size(), 0);
    bool anyMirrored = false;
    for (Copy& copy : copies) {
        // Of five copies that may be mirrored, the second and fourth are. A part with a single
        // such copy is never mirrored, and if no part has two, the second run is skipped.
        if (copy.canMirror && (seen[size_t(copy.part)]++ % 2) == 1)
            copy.mirrored = anyMirrored = true;
    }
    if (anyMirrored) {
        Arrangement mirrored = Arrange(std::move(copies), sheet, false);
        if (mirrored.stopped)
            return false;
        if (mirrored.Better(best))
            best = std::move(mirrored);
    }
    // Leftover copies give a warning only; the order still succeeds as long as one sheet was
    // filled.
    if (best.unplaced > 0)
        Message(kMessageWarning, std::to_string(best.unplaced) + " part copies do not fit the sheet");
    // Identical consecutive sheets are reported once with their count.
    const std::vector<Layout>& layouts = best.layouts;
    for (size_t i = 0; i < layouts.size();) {
        // Layouts A, A, B lead to two calls, with counts 2 and 1. Sheets that are equal but not
        // neighbours are reported separately.
        size_t j = i + 1;
        while (j < layouts.size() && SameLayout(layouts[i], layouts[j]))
            ++j;
        // Points into the local arrangement, so it is cleared again before Nest returns from here.
        // A callback that is missing or returns 0 ends the order as failed.
        current = &layouts[i];
        if (!sheetResult || !sheetResult(int(j - i))) {
            current = nullptr;
            return false;
        }
        i = j;
    }
    current = nullptr;
    return !layouts.empty();
}

nestLibNest2d::nestLibNest2d(double accuracy) : m_state(std::make_unique<State>()) {
    m_state->accuracy = accuracy;
}

// Defined here, where State is complete, because the unique_ptr has to destroy it.
nestLibNest2d::~nestLibNest2d() = default;

// Only the message callback is used. The open flag set here is what the list calls and NNestOrder
// check.
int nestLibNest2d::NOpenNestLib(const char*, int, nestMessageCallback message) {
    m_state->message = message;
    m_state->open = true;
    return 1;
}

int nestLibNest2d::NSetProgressFunctionCB(nestProgressCallback callback) {
    m_state->progress = callback;
    return 1;
}
int nestLibNest2d::NSetNewPartGeomHandleCB(nestGeometryCallback callback) {
    m_state->partGeometry = callback;
    return 1;
}
int nestLibNest2d::NSetNewSheetGeomHandleCB(nestGeometryCallback callback) {
    m_state->sheetGeometry = callback;
    return 1;
}
int nestLibNest2d::NSetNestedSheetResultCB(nestSheetResultCallback callback) {
    m_state->sheetResult = callback;
    return 1;
}
int nestLibNest2d::NSetNestedOrderResultCB(nestOrderResultCallback) {
    return 1;
}

// The list is emptied even when the library is not open; the result then tells the caller so.
int nestLibNest2d::NStartNewPartList() {
    m_state->parts.clear();
    return m_state->open ? 1 : 0;
}

int nestLibNest2d::NAddPartInfo(const char* identifier, int minimumCopies, int, int, double, double,
                                double rotationStep, int, int, int, int, int allowMirroring) {
    // minimumCopies is the exact number of copies nested, so at least one is required. The
    // rotation step is stored unchecked, as PartInfo::Step() deals with zero and negative values.
    if (!identifier || !*identifier || minimumCopies < 1)
        return 0;
    PartInfo part;
    part.identifier = identifier;
    part.copies = minimumCopies;
    part.rotationStepDegrees = rotationStep;
    part.allowMirroring = allowMirroring != 0;
    m_state->parts.push_back(std::move(part));
    return 1;
}

// Only checks the value. Nothing is stored, and the precision of the nesting comes from the fixed
// library unit.
int nestLibNest2d::NSetResolution(double resolution) {
    return resolution > 0.0 ? 1 : 0;
}
// Takes half the diameter, which Nest doubles. Negative values count as zero, here and for the
// clearance.
int nestLibNest2d::NSetCutterDiameter(double halfDiameter) {
    m_state->halfDiameter = std::max(0.0, halfDiameter);
    return 1;
}
int nestLibNest2d::NSetClearance(double clearance) {
    m_state->clearance = std::max(0.0, clearance);
    return 1;
}
int nestLibNest2d::NSetFitPartInPart(int allow, int) {
    m_state->partInPart = allow != 0;
    return 1;
}

int nestLibNest2d::NStartNestOrder() {
    m_state->sheets.clear();
    return m_state->open ? 1 : 0;
}

int nestLibNest2d::NAddSheetInfo(const char* identifier, int, int, int rectangular, double width,
                                 double height, int, double, double, double, double, int startCorner,
                                 int direction, int, int, double borderGap, int, int) {
    // Written as !(width > 0.0) so that a NaN is refused along with zero and negative sizes. Other
    // sheets may pass any size, because it comes from their outline.
    if (!identifier || (rectangular && (!(width > 0.0) || !(height > 0.0))))
        return 0;
    SheetInfo sheet;
    sheet.identifier = identifier;
    sheet.rectangular = rectangular != 0;
    sheet.width = width;
    sheet.height = height;
    sheet.startCorner = std::clamp(startCorner, 1, 4);
    sheet.direction = direction;
    sheet.borderGap = std::max(0.0, borderGap);
    m_state->sheets.push_back(std::move(sheet));
    return 1;
}

int nestLibNest2d::NNestOrder() {
    // Needs an open library, at least one part and at least one sheet. Only the first sheet is
    // nested, repeated as often as the copies require.
    if (!m_state->open || m_state->parts.empty() || m_state->sheets.empty())
        return 0;
    try {
        return m_state->Nest(m_state->sheets.front()) ? 1 : 0;
    } catch (const std::exception& error) {
        m_state->Message(kNestMessageFatal, error.what());
        return 0;
    }
}

int nestLibNest2d::NInqNestedParameters(double* a, double* b, double* c, double* d, double* e) {
    for (double* out : {a, b, c, d, e}) {
        if (out)
            *out = 0.0;
    }
    return 1;
}

int nestLibNest2d::NInqNestedSheet(char* name, double*, double*, double*, double*, double*, double*, int*,
                                   int* partTypes, int*, int*, int*) {
    State& s = *m_state;
    s.types.clear();
    if (!s.current)
        return 0;
    for (const Placement& p : *s.current) {
        // Comparing with the last entry is enough because the layout is grouped by part: parts 0,
        // 0, 2, 2, 2 give the types 0 and 2.
        if (s.types.empty() || s.types.back() != p.part)
            s.types.push_back(p.part);
    }
    if (name && !s.sheets.empty())
        std::strncpy(name, s.sheets.front().identifier.c_str(), kNestNameBufferSize - 1);
    if (partTypes)
        *partTypes = int(s.types.size());
    return 1;
}

int nestLibNest2d::NInqNestedPartType(int partType, char* name, int* instances) {
    State& s = *m_state;
    // Part types count from 1 up to the number NInqNestedSheet returned, and all inquiries fail
    // outside the sheet result callback.
    if (!s.current || partType < 1 || partType > int(s.types.size()))
        return 0;
    const int part = s.types[size_t(partType - 1)];
    if (name) {
        std::strncpy(name, s.parts[size_t(part)].identifier.c_str(), kNestNameBufferSize - 1);
        // strncpy writes no terminator when the identifier fills the space. The caller's buffer
        // has to hold kNestNameBufferSize characters.
        name[kNestNameBufferSize - 1] = '\0';
    }
    if (instances)
        *instances = int(std::count_if(s.current->begin(), s.current->end(),
                                       [part](const Placement& p) { return p.part == part; }));
    return 1;
}

int nestLibNest2d::NInqNestedInstance(int partType, int instance, double*, double*, double* x, double* y,
                                      double*, double*, double* angle, int* mirrored, int*) {
    State& s = *m_state;
    if (!s.current || partType < 1 || partType > int(s.types.size()))
        return 0;
    const int part = s.types[size_t(partType - 1)];
    int seen = 0;
    for (const Placement& p : *s.current) {
        // Counts only placements of this part, since ++seen runs after the part has matched. With
        // parts 0, 0, 2, instance 1 of type 2 is the third placement. An instance of 0 or beyond
        // the last finds nothing and gives 0.
        if (p.part != part || ++seen != instance)
            continue;
        if (x)
            *x = p.x;
        if (y)
            *y = p.y;
        if (angle)
            *angle = p.angleDegrees;
        if (mirrored)
            *mirrored = p.mirrored;
        return 1;
    }
    return 0;
}

int nestLibNest2d::NDwgGeomStart() {
    m_state->profiles.clear();
    return 1;
}

int nestLibNest2d::NDwgClosedProfStart(int) {
    // Lines go to the newest profile, so each profile has to be started before its lines are
    // added.
    m_state->profiles.emplace_back();
    return 1;
}

int nestLibNest2d::NDwgAddLine(double x1, double y1, double, double) {
    if (m_state->profiles.empty())
        return 0;
    // Each line starts where the last ended: the profile's points are the lines' starts.
    m_state->profiles.back().push_back({x1, y1});
    return 1;
}

// Callbacks, gaps and the part-in-part setting are kept; only the lists and the received outline
// are dropped.
int nestLibNest2d::NCloseNestLib() {
    m_state->open = false;
    m_state->parts.clear();
    m_state->sheets.clear();
    m_state->profiles.clear();
    return 1;
}
