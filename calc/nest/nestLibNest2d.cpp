#include "calc/nest/nestLibNest2d.h"

#include <libnest2d/libnest2d.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace ln = libnest2d;

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullTurnDegrees = 360.0;
constexpr double kIdenticalPlacement = 1e-9;
constexpr int kMessageWarning = 2;

struct Point {
    double x = 0.0;
    double y = 0.0;
};
using Profile = std::vector<Point>;

struct PartInfo {
    std::string identifier;
    int copies = 1;
    double rotationStepDegrees = 360.0;
    ClipperLib::Path hull; // library units, clockwise, not closed
};

struct SheetInfo {
    std::string identifier;
    bool rectangular = true;
    double width = 0.0;
    double height = 0.0;
    int startCorner = 1;
    int direction = 'X';
    double borderGap = 0.0;
};

struct Placement {
    int part = 0;
    double x = 0.0;
    double y = 0.0;
    double angleDegrees = 0.0;
};
using Layout = std::vector<Placement>; // grouped by part, parts in list order

double SignedArea(const Profile& profile) {
    double area = 0.0;
    for (size_t i = 0, n = profile.size(); i < n; ++i) {
        const Point& a = profile[i];
        const Point& b = profile[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5;
}

// Clockwise convex hull (monotone chain), in library units.
ClipperLib::Path ConvexHull(const Profile& profile, bool swapAxes) {
    std::vector<ClipperLib::IntPoint> points;
    points.reserve(profile.size());
    for (const Point& p : profile) {
        const double x = swapAxes ? p.y : p.x;
        const double y = swapAxes ? p.x : p.y;
        points.push_back({ClipperLib::cInt(std::llround(x * kNestLibUnitsPerJobUnit)),
                          ClipperLib::cInt(std::llround(y * kNestLibUnitsPerJobUnit))});
    }
    std::sort(points.begin(), points.end(), [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
        return a.X < b.X || (a.X == b.X && a.Y < b.Y);
    });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3)
        return {};
    auto cross = [](const ClipperLib::IntPoint& o, const ClipperLib::IntPoint& a,
                    const ClipperLib::IntPoint& b) {
        return double(a.X - o.X) * double(b.Y - o.Y) - double(a.Y - o.Y) * double(b.X - o.X);
    };
    ClipperLib::Path hull(2 * points.size());
    size_t k = 0;
    for (const auto& p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    // Anticlockwise so far: libnest2d wants clockwise, closed.
    std::reverse(hull.begin(), hull.end());
    hull.push_back(hull.front());
    return hull;
}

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

bool SameLayout(const Layout& a, const Layout& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].part != b[i].part || std::abs(a[i].x - b[i].x) > kIdenticalPlacement ||
            std::abs(a[i].y - b[i].y) > kIdenticalPlacement ||
            std::abs(a[i].angleDegrees - b[i].angleDegrees) > kIdenticalPlacement)
            return false;
    }
    return true;
}
} // namespace

struct nestLibNest2d::State {
    double accuracy = 0.65;
    nestMessageCallback message = nullptr;
    nestProgressCallback progress = nullptr;
    nestGeometryCallback partGeometry = nullptr;
    nestGeometryCallback sheetGeometry = nullptr;
    nestSheetResultCallback sheetResult = nullptr;
    bool open = false;

    std::vector<PartInfo> parts;
    std::vector<SheetInfo> sheets;
    double halfDiameter = 0.0;
    double clearance = 0.0;

    // The outline being received.
    std::vector<Profile> profiles;

    // The layout being reported, with its part types (indices into parts).
    const Layout* current = nullptr;
    std::vector<int> types;

    void Message(int kind, const std::string& text) const {
        if (message)
            message(0, kind, 0, text.c_str());
    }
    bool AskOutline(nestGeometryCallback callback, const std::string& identifier) {
        profiles.clear();
        return callback && callback(identifier.c_str(), 0) != 0;
    }
    bool Nest(const SheetInfo& sheet);
};

bool nestLibNest2d::State::Nest(const SheetInfo& sheet) {
    const bool swap = sheet.direction == 'Y';
    // Each part's convex hull.
    for (PartInfo& part : parts) {
        if (!AskOutline(partGeometry, part.identifier))
            return false;
        const Profile* outer = nullptr;
        for (const Profile& profile : profiles) {
            if (!outer || std::abs(SignedArea(profile)) > std::abs(SignedArea(*outer)))
                outer = &profile;
        }
        part.hull = outer ? ConvexHull(*outer, swap) : ClipperLib::Path();
        if (part.hull.empty()) {
            Message(kNestMessageFatal, "A part has no outline to nest: " + part.identifier);
            return false;
        }
    }
    // The sheet's box, and its boundary when vectors bound it.
    double minX = 0.0, minY = 0.0, maxX = sheet.width, maxY = sheet.height;
    ClipperLib::Paths boundary;
    if (!sheet.rectangular) {
        if (!AskOutline(sheetGeometry, sheet.identifier) || profiles.empty())
            return false;
        minX = minY = 1e300;
        maxX = maxY = -1e300;
        for (const Profile& profile : profiles) {
            ClipperLib::Path path;
            for (const Point& p : profile) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
                const double x = swap ? p.y : p.x;
                const double y = swap ? p.x : p.y;
                path.push_back({ClipperLib::cInt(std::llround(x * kNestLibUnitsPerJobUnit)),
                                ClipperLib::cInt(std::llround(y * kNestLibUnitsPerJobUnit))});
            }
            boundary.push_back(std::move(path));
        }
        // Inside the boundary by the border gap.
        if (sheet.borderGap > 0.0) {
            ClipperLib::ClipperOffset offset;
            offset.AddPaths(boundary, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
            ClipperLib::Paths inset;
            offset.Execute(inset, -sheet.borderGap * kNestLibUnitsPerJobUnit);
            boundary = std::move(inset);
        }
    }
    if (swap) {
        std::swap(minX, minY);
        std::swap(maxX, maxY);
    }
    const double distance = 2.0 * halfDiameter + clearance;
    // Items keep half the distance from the bin's edge already.
    const double inset = sheet.borderGap - 0.5 * distance;
    const auto toUnits = [](double v) { return ClipperLib::cInt(std::llround(v * kNestLibUnitsPerJobUnit)); };
    const ln::Box bin({toUnits(minX + inset), toUnits(minY + inset)},
                      {toUnits(maxX - inset), toUnits(maxY - inset)});
    if (bin.width() <= 0 || bin.height() <= 0) {
        Message(kNestMessageFatal, "The sheet is smaller than its border gap");
        return false;
    }

    struct Copy {
        int part;
    };
    std::vector<Copy> waiting;
    for (size_t p = 0; p < parts.size(); ++p) {
        for (int c = 0; c < parts[p].copies; ++c)
            waiting.push_back({int(p)});
    }
    std::vector<Layout> layouts;
    bool stopped = false;
    int reported = 0;
    while (!waiting.empty() && !stopped) {
        std::vector<ln::Item> items;
        items.reserve(waiting.size());
        for (const Copy& copy : waiting)
            items.emplace_back(ln::Item(parts[size_t(copy.part)].hull));
        ln::NestConfig<ln::NfpPlacer, ln::FirstFitSelection> config;
        auto& placer = config.placer_config;
        placer.accuracy = float(accuracy);
        placer.parallel = false;
        const int corner = swap ? SwappedCorner(sheet.startCorner) : sheet.startCorner;
        placer.starting_point = CornerAlignment(corner);
        placer.alignment = CornerAlignment(corner);
        // Each part may turn by its own step: the placer takes one list, so the finest step of
        // the parts is tried and the others' turns are rounded onto it.
        double step = kFullTurnDegrees;
        for (const PartInfo& part : parts)
            step =
                std::min(step, part.rotationStepDegrees > 0.0 ? part.rotationStepDegrees : kFullTurnDegrees);
        placer.rotations.clear();
        for (double angle = 0.0; angle < kFullTurnDegrees - 1e-9; angle += step)
            placer.rotations.push_back(ln::Radians(angle * kPi / 180.0));
        const size_t total = items.size();
        size_t placed = 0;
        ln::NestControl control;
        control.progressfn = [&](unsigned remaining) {
            const size_t now = total - std::min<size_t>(remaining, total);
            for (; placed < now && !stopped; ++placed) {
                if (progress && !progress(kNestProgressCopyPlaced, ""))
                    stopped = true;
            }
        };
        control.stopcond = [&stopped] { return stopped; };
        ln::nest(items, bin, ClipperLib::cInt(std::llround(distance * kNestLibUnitsPerJobUnit)), config,
                 control);

        // Collect by bin; placements outside a vector boundary wait for the next sheet.
        int binCount = 0;
        for (const ln::Item& item : items)
            binCount = std::max(binCount, item.binId() + 1);
        std::vector<Layout> roundLayouts(static_cast<size_t>(binCount));
        std::vector<Copy> next;
        for (size_t i = 0; i < items.size(); ++i) {
            const ln::Item& item = items[i];
            const int part = waiting[i].part;
            if (item.binId() < 0) {
                next.push_back(waiting[i]);
                continue;
            }
            if (!boundary.empty()) {
                ClipperLib::Clipper clipper;
                clipper.AddPath(item.transformedShape().Contour, ClipperLib::ptSubject, true);
                clipper.AddPaths(boundary, ClipperLib::ptClip, true);
                ClipperLib::Paths outside;
                clipper.Execute(ClipperLib::ctDifference, outside, ClipperLib::pftEvenOdd,
                                ClipperLib::pftEvenOdd);
                if (!outside.empty()) {
                    next.push_back(waiting[i]);
                    continue;
                }
            }
            const ln::PointImpl t = item.translation();
            const double angle = double(item.rotation()) * 180.0 / kPi;
            Placement placement;
            placement.part = part;
            placement.x = double(swap ? t.Y : t.X) / kNestLibUnitsPerJobUnit;
            placement.y = double(swap ? t.X : t.Y) / kNestLibUnitsPerJobUnit;
            placement.angleDegrees = swap ? -angle : angle;
            roundLayouts[size_t(item.binId())].push_back(placement);
        }
        bool any = false;
        for (Layout& layout : roundLayouts) {
            if (layout.empty())
                continue;
            any = true;
            std::stable_sort(layout.begin(), layout.end(),
                             [](const Placement& a, const Placement& b) { return a.part < b.part; });
            layouts.push_back(std::move(layout));
        }
        reported += int(waiting.size() - next.size());
        if (!any)
            break;
        waiting = std::move(next);
    }
    if (stopped)
        return false;
    if (!waiting.empty())
        Message(kMessageWarning, std::to_string(waiting.size()) + " part copies do not fit the sheet");
    // Identical consecutive sheets are reported once with their count.
    for (size_t i = 0; i < layouts.size();) {
        size_t j = i + 1;
        while (j < layouts.size() && SameLayout(layouts[i], layouts[j]))
            ++j;
        current = &layouts[i];
        if (!sheetResult || !sheetResult(int(j - i)))
            return false;
        i = j;
    }
    current = nullptr;
    return reported > 0;
}

nestLibNest2d::nestLibNest2d(double accuracy) : m_state(std::make_unique<State>()) {
    m_state->accuracy = accuracy;
}

nestLibNest2d::~nestLibNest2d() = default;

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

int nestLibNest2d::NStartNewPartList() {
    m_state->parts.clear();
    return m_state->open ? 1 : 0;
}

int nestLibNest2d::NAddPartInfo(const char* identifier, int minimumCopies, int, int, double, double,
                                double rotationStep, int, int, int, int, int) {
    if (!identifier || !*identifier || minimumCopies < 1)
        return 0;
    PartInfo part;
    part.identifier = identifier;
    part.copies = minimumCopies;
    part.rotationStepDegrees = rotationStep;
    m_state->parts.push_back(std::move(part));
    return 1;
}

int nestLibNest2d::NSetResolution(double resolution) {
    return resolution > 0.0 ? 1 : 0;
}
int nestLibNest2d::NSetCutterDiameter(double halfDiameter) {
    m_state->halfDiameter = std::max(0.0, halfDiameter);
    return 1;
}
int nestLibNest2d::NSetClearance(double clearance) {
    m_state->clearance = std::max(0.0, clearance);
    return 1;
}
int nestLibNest2d::NSetFitPartInPart(int, int) {
    return 1;
}

int nestLibNest2d::NStartNestOrder() {
    m_state->sheets.clear();
    return m_state->open ? 1 : 0;
}

int nestLibNest2d::NAddSheetInfo(const char* identifier, int, int, int rectangular, double width,
                                 double height, int, double, double, double, double, int startCorner,
                                 int direction, int, int, double borderGap, int, int) {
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
    if (!s.current || partType < 1 || partType > int(s.types.size()))
        return 0;
    const int part = s.types[size_t(partType - 1)];
    if (name) {
        std::strncpy(name, s.parts[size_t(part)].identifier.c_str(), kNestNameBufferSize - 1);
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
        if (p.part != part || ++seen != instance)
            continue;
        if (x)
            *x = p.x;
        if (y)
            *y = p.y;
        if (angle)
            *angle = p.angleDegrees;
        if (mirrored)
            *mirrored = 0;
        return 1;
    }
    return 0;
}

int nestLibNest2d::NDwgGeomStart() {
    m_state->profiles.clear();
    return 1;
}

int nestLibNest2d::NDwgClosedProfStart(int) {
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

int nestLibNest2d::NCloseNestLib() {
    m_state->open = false;
    m_state->parts.clear();
    m_state->sheets.clear();
    m_state->profiles.clear();
    return 1;
}
