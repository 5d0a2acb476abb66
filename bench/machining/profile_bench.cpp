// A profile of 1,000 contours, letter outlines (L, T, U) and circles with their outside offsets
// at the tool radius, three passes and two tabs on every contour, outside climb with arcs kept:
// the time of one mcProfileToolpath construction (sizing and writing runs) and the bytes it
// writes.
#include "app/document/job/AppJob.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourCarriage.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdLineSpan.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcProfileToolpath.h"
#include "machining/mcToolpathDepths.h"
#include "util/utAppServices.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kContours = 1000;
// Sets both the offset built into the contours and the tool diameter, so the two stay matched.
constexpr double kToolRadius = 3.0;
constexpr double kTabThickness = 2.0;
constexpr double kTabLength = 6.0;

// Outside offset of an anticlockwise polygon with right-angled corners.
std::unique_ptr<zdContour> OffsetOrthogonal(const std::vector<gePoint2>& poly, double r) {
    const size_t n = poly.size();
    auto normal = [&](size_t i) {
        const geVector2 d = poly[(i + 1) % n] - poly[i];
        // A quarter turn clockwise from the edge direction points outside only while the polygon
        // runs anticlockwise. Two equal neighbouring points would divide by zero.
        return geVector2(d.y, -d.x) / std::hypot(d.x, d.y);
    };
    std::vector<gePoint2> entry(n), exit(n);
    std::vector<bool> convex(n);
    for (size_t i = 0; i < n; ++i) {
        const geVector2 a = poly[i] - poly[(i + n - 1) % n];
        const geVector2 b = poly[(i + 1) % n] - poly[i];
        // A positive cross product is a left turn, an outer corner in anticlockwise order.
        convex[i] = a.x * b.y - a.y * b.x > 0.0;
        const geVector2 np = normal((i + n - 1) % n), nn = normal(i);
        // An outer corner gets two points, the ends of its offset edges, for an arc to join. An
        // inner corner gets one, where the offset edges cross; r * (np + nn) hits it only because
        // the normals are perpendicular. For the L at the origin with r = 3, corner (30, 0) gives
        // (30, -3) and (33, 0), and inner corner (8, 8) gives (11, 11).
        entry[i] = convex[i] ? poly[i] + r * np : poly[i] + r * (np + nn);
        exit[i] = convex[i] ? poly[i] + r * nn : entry[i];
    }
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (size_t i = 0; i < n; ++i) {
        // At an inner corner entry equals exit, so an arc there would have no length.
        if (convex[i])
            c->AppendSpan(std::make_unique<zdArcSpan>(gePoint3(entry[i], 0), gePoint3(exit[i], 0),
                                                      kZdQuarterCircleBulge));
        c->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(exit[i], 0), gePoint3(entry[(i + 1) % n], 0)));
    }
    return c;
}

// Each outline must keep its points anticlockwise and its corners square, as OffsetOrthogonal
// relies on both.
std::unique_ptr<zdContour> Letter(int which, double x, double y) {
    const double w = 30, h = 40, t = 8;
    std::vector<gePoint2> p;
    switch (which % 3) {
    case 0:
        p = {{x, y}, {x + w, y}, {x + w, y + t}, {x + t, y + t}, {x + t, y + h}, {x, y + h}};
        break;
    case 1:
        p = {{x + 11, y},    {x + 19, y}, {x + 19, y + h - t}, {x + w, y + h - t},
             {x + w, y + h}, {x, y + h},  {x, y + h - t},      {x + 11, y + h - t}};
        break;
    default:
        p = {{x, y},         {x + w, y},     {x + w, y + h}, {x + w - t, y + h}, {x + w - t, y + t},
             {x + t, y + t}, {x + t, y + h}, {x, y + h}};
        break;
    }
    return OffsetOrthogonal(p, kToolRadius);
}

std::unique_ptr<zdContourGroup> MakeJob() {
    auto group = std::make_unique<zdContourGroup>();
    for (int i = 0; i < kContours; ++i) {
        // 40 columns by 25 rows. A 30 x 40 mm letter grows to 36 x 46 mm with its offset, which
        // leaves 14 mm to the next cell either way.
        const double x = (i % 40) * 50.0, y = (i / 40) * 60.0;
        // Odd i makes a letter, and i / 2 counts those 0, 1, 2, ... so the three shapes take
        // turns. The circle's radius already includes the offset.
        std::unique_ptr<zdContour> c =
            i % 2 ? Letter(i / 2, x, y)
                  : zdContour::CreateCircle(x + 15, y + 20, 12 + kToolRadius, 0.001, 0.0);
        // Taken once, before any tab is added. The 15 mm circle is about 94.2 mm round, so its
        // tabs sit near 23.6 and 70.7 mm.
        const double length = c->Length();
        for (double at : {0.25, 0.75}) {
            zdContourCarriage carriage(0, 0.0);
            carriage.Move(c.get(), at * length);
            c->CreateTab(carriage.Position(c.get()), kTabLength, kTabThickness, 0.01);
        }
        c->AddZMovesToTabs(false);
        group->AddTail(std::move(c));
    }
    return group;
}

void BM_Profile1000Contours(benchmark::State& state) {
    // Units and block are application-wide state that the timed loop reads back, so they are set
    // first. The block spans -50 to 2050 mm in X, around contours that reach from -3 to 1983 mm.
    SetAppInMM(true);
    GetAppMaterialBlock().Setup(true, 2100, 3000, 20, BLC, gePoint2(-50, -50), Z_TOP);
    auto group = MakeJob();
    mcToolData tool;
    tool.InMM = true;
    tool.ToolDia = 2 * kToolRadius;
    mcToolpathDepths depths;
    for (double d : {2.0, 4.0, 6.0})
        depths.AddDepth(d);
    int64_t bytes = 0;
    for (auto _ : state) {
        // The arguments and their tool are made anew in each iteration and count in the time; the
        // contours are built once and only lent through a raw pointer, so group must outlive the
        // loop.
        mcProfileToolpathArgs args{utJobContext::FromApp()};
        args.material = &GetAppMaterialBlock();
        args.name = QStringLiteral("Profile");
        args.tool = std::make_unique<mcEndMillTool>(tool);
        args.profileData.Side = PROFILE_OUTSIDE;
        args.profileData.Direction = CLIMB_DIRECTION;
        args.profileData.SetDepths(depths);
        args.group = group.get();
        args.reorderStartPoints = true;
        args.arcTolerance = 0.001;
        const mcProfileBuildResult built = mcBuildProfileToolpath(args);
        bytes = built.toolpath->GetMoveByteCount();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["move_bytes"] = double(bytes);
    state.counters["contours_per_s"] =
        benchmark::Counter(double(kContours), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Profile1000Contours)->Unit(benchmark::kMillisecond);

} // namespace
