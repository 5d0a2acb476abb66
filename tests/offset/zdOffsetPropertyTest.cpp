// Property test of the offsets: seeded outlines of line and arc sides with islands, near-touching
// parts, tiny sides and tiny arcs at notches, at three scales, in millimetres and inches, through
// the offset creator and the group offset, for offsets, passes and follow-the-axis paths.  Every
// check is geometry computed here: exact line and arc distances to the source outline.
#include "offset/OffsetGeometryCheck.h"
#include "offset/OffsetPropertyShapes.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdVoronoiDiagram.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace zdOffsetPropertyTest {

using namespace offsettest;

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kUsualOutlines = 240;
#else
constexpr int kUsualOutlines = 2000;
#endif
const int kOutlines = kUsualOutlines * PropertyRunFactor();
constexpr double kToleranceMM = 0.01;
constexpr double kMMPerInch = 25.4;

// The document units and the size of the coordinates: outlines about 20 across times the scale.
struct Setting {
    const char* name;
    bool inMM;
    double scale; // of the generated millimetre outline
};
// Outlines about 1, 20 and 500 mm across (0.04, 0.8 and 20 inches).
constexpr Setting kSettings[] = {{"mm x1", true, 1.0},     {"inch x1", false, 1.0},
                                 {"mm x0.05", true, 0.05}, {"inch x0.05", false, 0.05},
                                 {"mm x25", true, 25.0},   {"inch x25", false, 25.0}};
// Coordinates of 1e3, 1e4 and 1e5, and a job a few metres across in inches.
constexpr Setting kLargeSettings[] = {{"mm x100", true, 100.0},   {"inch x100", false, 100.0},
                                      {"mm x1e3", true, 1e3},     {"inch x1e3", false, 1e3},
                                      {"mm x1e4", true, 1e4},     {"inch x1e4", false, 1e4},
                                      {"inch x300", false, 300.0}};
// Coordinates of 1e6 (outlines 2 km across), near the largest the diagrams take at the tolerance.
constexpr Setting kHugeSettings[] = {{"mm x1e5", true, 1e5}, {"inch x1e5", false, 1e5}};

enum class Operation { Offset, Passes, FollowAxis };
enum class EntryPoint { Creator, Group };

struct Findings {
    int checked = 0;
    int failures = 0;
    int failedWalks = 0;       // null results that say the walk failed
    int refusedCrossings = 0;  // refusals of outlines that cross themselves at their scale
    int gouges = 0;            // results nearer the outline than the distance minus the tolerance
    double worstNearer = 0.0;  // in tolerances
    double worstFurther = 0.0; // in tolerances
    std::vector<std::string> reports;

    void Fail(const std::string& what) {
        ++failures;
        if (reports.size() < 12)
            reports.push_back(what);
    }
};

struct Case {
    int index;
    const Setting* setting;
    const GeneratedOutline* outline;
    std::vector<Side> sides; // of the scaled outline, document units
    double tol;              // document units
    double distance;         // document units, > 0
    EntryPoint entry;
    Operation op;
    bool outwards;         // group offsets only
    bool diagrams = false; // group offsets forced onto the diagrams

    std::string Describe() const {
        std::ostringstream s;
        s << "outline " << index << " (" << FeatureName(outline->feature) << ", " << setting->name << ") "
          << (entry == EntryPoint::Creator ? "creator" : "group") << " "
          << (op == Operation::Offset   ? "offset"
              : op == Operation::Passes ? "passes"
                                        : "follow-axis")
          << (outwards ? " outwards" : "") << (diagrams ? " through the diagrams" : "") << " at " << distance;
        return s.str();
    }
};

// Points of the true offset at `distance` that the result must pass through: on the side's normal
// into the offset's region, where a disc a little larger than the distance still fits.
std::vector<gePoint2> SureOffsetPoints(const std::vector<Side>& sides, double distance, double tol,
                                       bool outwards) {
    std::vector<gePoint2> sure;
    const double probe = distance + 3 * tol;
    for (const Side& s : sides)
        for (double u : {0.25, 0.5, 0.75}) {
            gePoint2 q;
            geVector2 left;
            if (!s.arc) {
                q = gePoint2(s.a.x + u * (s.b.x - s.a.x), s.a.y + u * (s.b.y - s.a.y));
                const double len = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
                if (len == 0.0)
                    continue;
                left = geVector2(-(s.b.y - s.a.y) / len, (s.b.x - s.a.x) / len);
            } else {
                const double ang = std::atan2(s.a.y - s.centre.y, s.a.x - s.centre.x) + u * s.sweep;
                const geVector2 radial(std::cos(ang), std::sin(ang));
                q = s.centre + radial * s.radius;
                // Left of an anticlockwise arc is its centre.
                left = s.sweep > 0 ? -radial : radial;
            }
            const geVector2 n = outwards ? -left : left;
            const gePoint2 p = q + n * probe;
            if (IsInside(sides, p) != outwards && DistanceToSides(sides, p) >= probe - 1e-9 * probe)
                sure.push_back(q + n * distance);
        }
    return sure;
}

// Whether a closed contour of the group crosses itself with both loops larger than `leastLobe`
// (square units): the sides cut into chords no deeper than `sagitta`, every two chords not next to
// each other tested for a proper crossing.  Where two sides nearly double back at a corner they may
// cross a hair from it: a loop that is a micro loop at one scale is a crossing at a larger one.
// Quadratic in the chords: for the few refusals it explains.
bool CrossesItselfBeyond(const zdContourGroup& group, double leastLobe, double sagitta) {
    for (const zdContour* contour : group.Contours()) {
        if (!contour->IsClosed())
            continue;
        std::vector<Side> sides;
        AppendSides(*contour, sides);
        std::vector<gePoint2> p;
        for (const Side& s : sides) {
            int pieces = 1;
            if (s.arc) {
                const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - sagitta / s.radius));
                pieces = int(std::clamp(std::ceil(std::fabs(s.sweep) / step), 1.0, 20000.0));
            }
            for (int i = 0; i < pieces; ++i)
                p.push_back(PointOfSide(s, double(i) / pieces));
        }
        if (PolygonCrossesItself(p, leastLobe, 0.0))
            return true;
    }
    return false;
}

// The program reads a loop enclosing more than a hundred square tolerances and wider than a
// tolerance as a crossing and refuses the outline with a message; here the area alone explains a
// refusal.
bool IsRefusedCrossing(const zdContourGroup& group, double tol) {
    return CrossesItselfBeyond(group, 100.0 * tol * tol, 0.1 * tol);
}

void CheckResult(const Case& c, const zdContourGroup* result, bool nullExplained, Findings& f) {
    const double tol = c.tol;
    const std::vector<gePoint2> sure = SureOffsetPoints(c.sides, c.distance, tol, c.outwards);
    if (!result) {
        if (!nullExplained)
            f.Fail(c.Describe() + ": null without a reason");
        else if (!sure.empty() && c.op != Operation::FollowAxis)
            f.Fail(c.Describe() + ": null, though the offset exists");
        return;
    }
    for (const zdContour* ring : result->Contours())
        if (!ring->IsClosed() && !(c.op == Operation::FollowAxis && ring->IsSinglePoint())) {
            f.Fail(c.Describe() + ": an open piece");
            return;
        }
    const std::vector<Sample> samples = SamplesOf(*result, 6);
    double nearer = 0.0, further = 0.0;
    gePoint2 worst;
    if (c.op == Operation::Passes) {
        // Each ring lies at one pass's distance: the first, plus whole stepovers.
        for (const zdContour* ring : result->Contours()) {
            zdContourGroup one(false);
            one.AddTail(const_cast<zdContour*>(ring));
            const std::vector<Sample> rs = SamplesOf(one, 6);
            if (rs.empty())
                continue;
            const double stepover = c.distance;
            const double k =
                std::max(0.0, std::round((DistanceToSides(c.sides, rs[0].p) - c.distance) / stepover));
            const double at = c.distance + k * stepover;
            for (const Sample& s : rs) {
                const double r = DistanceToSides(c.sides, s.p);
                if (at - r > nearer)
                    worst = s.p;
                nearer = std::max(nearer, at - r);
                further = std::max(further, r - at);
            }
        }
    } else if (c.op == Operation::FollowAxis) {
        for (const Sample& s : samples) {
            if (s.z >= 0.0)
                continue; // a lifted run between pieces, above the surface
            const double r = DistanceToSides(c.sides, s.p);
            const double depth = -s.z;
            if (depth - r > nearer)
                worst = s.p;
            nearer = std::max(nearer, depth - r); // deeper than the clearance: into the wall
            further = std::max(further, std::min(r, c.distance) - depth);
        }
    } else {
        for (const Sample& s : samples) {
            const double r = DistanceToSides(c.sides, s.p);
            if (c.distance - r > nearer)
                worst = s.p;
            nearer = std::max(nearer, c.distance - r);
            further = std::max(further, r - c.distance);
        }
        // No ring lost: the result passes through every sure point of the true offset.
        const std::vector<Side> out = SidesOf(*result);
        for (const gePoint2& p : sure)
            if (DistanceToSides(out, p) > 2 * tol) {
                std::ostringstream s;
                s << c.Describe() << ": misses the offset at " << p.x << ", " << p.y;
                f.Fail(s.str());
                break;
            }
    }
    f.worstNearer = std::max(f.worstNearer, nearer / tol);
    f.worstFurther = std::max(f.worstFurther, further / tol);
    if (nearer > tol)
        ++f.gouges;
    if (nearer > tol || further > tol) {
        std::ostringstream s;
        s << c.Describe() << ": " << nearer << " nearer, " << further << " further (at " << worst.x << ", "
          << worst.y << ")";
        f.Fail(s.str());
    }
}

void RunCreator(Case& c, zdVoronoiDiagram& diagram, Findings& f) {
    zdOffsetCreator creator(c.setting->inMM, c.tol);
    std::unique_ptr<zdContourGroup> r;
    switch (c.op) {
    case Operation::Offset:
    case Operation::FollowAxis:
        r = creator.CreateOffset(c.distance, c.op == Operation::FollowAxis, &diagram);
        break;
    case Operation::Passes:
        r = creator.CreateOffsets(c.distance, c.distance, 0.0, 0, 0.0, false, false, &diagram);
        if (creator.WasCutShort())
            f.Fail(c.Describe() + ": passes cut short");
        break;
    }
    // The creator's reasons: a failed walk, or a region narrower than the distance.
    if (!r && creator.IsAborted()) {
        ++f.failedWalks;
        if (f.reports.size() < 12)
            f.reports.push_back(c.Describe() + ": the walk failed");
        return;
    }
    CheckResult(c, r.get(), c.distance >= diagram.GetMaxRadius() - c.tol, f);
}

void RunGroup(Case& c, zdContourGroup& group, Findings& f) {
    zdGroupOffsetOptions o;
    o.inMM = c.setting->inMM;
    o.tolerance = c.tol;
    o.distance = c.outwards ? c.distance : -c.distance;
    o.followAxis = c.op == Operation::FollowAxis;
    o.stepover = c.op == Operation::Passes ? c.distance : 0.0;
    o.passCount = c.op == Operation::Passes && c.outwards ? 3 : 0; // outwards they never run out
    o.splitRegions = !c.diagrams;
    zdContourGroupOffsetting ops(group);
    zdGroupOffsetResult r = ops.OffsetWithOptions(o);
    if (r.contours == nullptr && std::string(r.Reason()).empty())
        f.Fail(c.Describe() + ": null without a reason");
    if (r.status == zdGroupOffsetStatus::Incomplete)
        f.Fail(c.Describe() + ": incomplete: " + r.Reason());
    if (r.status == zdGroupOffsetStatus::WalkFailed) {
        ++f.failedWalks;
        if (f.reports.size() < 12)
            f.reports.push_back(c.Describe() + ": the walk failed");
        return;
    }
    if (!r.contours && r.status == zdGroupOffsetStatus::DiagramFailed && IsRefusedCrossing(group, c.tol)) {
        ++f.refusedCrossings;
        return;
    }
    if (!r.contours && r.status != zdGroupOffsetStatus::ZeroSize) {
        f.Fail(c.Describe() + ": null: " + r.Reason());
        return;
    }
    CheckResult(c, r.contours.get(), r.status == zdGroupOffsetStatus::ZeroSize, f);
}

} // namespace

namespace {

const std::vector<OutlineFeature> kCleanFeatures = {OutlineFeature::Plain, OutlineFeature::Island,
                                                    OutlineFeature::NearTouching, OutlineFeature::TinySide,
                                                    OutlineFeature::TinyArcNotch};

// A failing outline's generated sides as they are recorded below, to be pasted there.
void PrintOutline(int index, const GeneratedOutline& outline) {
    std::printf("[ offsets ] outline %d sides: {", index);
    for (const std::vector<RawSide>& contour : outline.contours) {
        std::printf("{");
        for (const RawSide& s : contour)
            std::printf("{{%.17g, %.17g}, {%.17g, %.17g}, %.17g}, ", s.a.x, s.a.y, s.b.x, s.b.y, s.bulge);
        std::printf("}, ");
    }
    std::printf("}\n");
}

// everyWay: group passes go outwards as well as offsets, and every group case runs again on the
// diagrams.
template <size_t N>
Findings RunProperty(unsigned seed, int count, const Setting (&settings)[N],
                     const std::vector<OutlineFeature>& features = kCleanFeatures, bool everyWay = false) {
    OutlineGenerator gen(seed);
    Findings f;
    const int only = OnlyPropertyOutline();
    int drawn = 0;
    for (int i = 0; f.checked < count && drawn < 3 * count; ++drawn) {
        const auto feature = features[size_t(drawn) % features.size()];
        const GeneratedOutline outline = Generate(gen, feature);
        const double u = gen.Uniform(0, 1), v = gen.Uniform(0, 1);
        if (outline.contours.empty())
            continue;
        // Outlines 2k and 2k + 1 share a setting (one through each entry point); the setting moves
        // on by one more every N pairs, so every setting meets every operation of the group offset.
        const int k = i / 2;
        const Setting& setting = settings[size_t(k + k / int(N)) % N];
        const double unit = setting.inMM ? 1.0 : 1.0 / kMMPerInch;
        Case c{i,    &setting, &outline, {}, kToleranceMM * unit, 0.0, EntryPoint::Creator, Operation::Offset,
               false};
        // Half the distances are a cutter's radius whatever the scale, half grow with it.
        c.distance = (i % 2 ? 0.05 + 3.0 * u : (0.05 + 2.5 * u) * setting.scale) * unit;
        if (only >= 0 && i != only) {
            ++f.checked;
            ++i;
            continue;
        }
        auto group = GroupOf(outline, setting.scale * unit, 0.001 * unit);
        c.sides = SidesOf(*group);
        const int failuresBefore = f.failures;
        // Even outlines: one diagram, every walk of the creator; odd ones: one group offset.
        auto boundedPasses = [&] { c.distance = std::max(c.distance, 0.3 * setting.scale * unit); };
        if (i % 2 == 0) {
            zdVoronoiDiagram diagram(
                group.get(),
                zdVoronoiDiagram::Options{.job = utJobContext::InUnits(setting.inMM), .keepArcs = true});
            if (diagram.IsFailed()) {
                if (IsRefusedCrossing(*group, c.tol))
                    ++f.refusedCrossings;
                else
                    f.Fail(c.Describe() + ": no diagram");
            } else {
                for (Operation op : {Operation::Offset, Operation::FollowAxis, Operation::Passes}) {
                    c.op = op;
                    if (op == Operation::Passes)
                        boundedPasses();
                    RunCreator(c, diagram, f);
                }
            }
        } else {
            c.entry = EntryPoint::Group;
            c.op = (i / 2) % 3 == 0   ? Operation::Offset
                   : (i / 2) % 3 == 1 ? Operation::FollowAxis
                                      : Operation::Passes;
            c.outwards = (c.op == Operation::Offset || (everyWay && c.op == Operation::Passes)) && v < 0.5;
            if (c.op == Operation::Passes)
                boundedPasses();
            RunGroup(c, *group, f);
            if (everyWay) {
                c.diagrams = true;
                RunGroup(c, *group, f);
            }
        }
        if (f.failures > failuresBefore)
            PrintOutline(i, outline);
        ++f.checked;
        ++i;
    }
    return f;
}

// Prints the findings; every failure fails the test unless `knownFaults` allows it (open faults
// named where the test is called).
void Report(const Findings& f, int count, int knownFaults = 0) {
    std::printf(
        "[ offsets ] %d outlines, worst %.3g tolerances nearer, %.3g further, %d failures, %d failed walks, "
        "%d refused as crossing themselves\n",
        f.checked, f.worstNearer, f.worstFurther, f.failures, f.failedWalks, f.refusedCrossings);
    EXPECT_EQ(f.checked, count);
    for (const std::string& r : f.reports)
        std::printf("[ offsets ] %s\n", r.c_str());
    EXPECT_LE(f.failures, knownFaults);
    if (f.failures > knownFaults)
        for (const std::string& r : f.reports)
            ADD_FAILURE() << r;
}

} // namespace

TEST(zdOffsetProperty, EveryOffsetLiesAtItsDistanceThroughBothEntryPoints) {
    const Findings f = RunProperty(20261213, kOutlines, kSettings);
    Report(f, kOutlines);
    EXPECT_EQ(f.gouges, 0);
    // Every generated outline is simple, so every walk succeeds.
    EXPECT_EQ(f.failedWalks, 0);
}

// Islands touching the outline at a vertex and parts touching at a vertex, each ring starting
// anywhere (at the touching point half the time): the result must not depend on where a ring starts.
TEST(zdOffsetProperty, TouchingRingsOffsetAlikeFromAnyStart) {
    const int kTouchingOutlines = kOutlines / 5;
    const Findings f = RunProperty(20261215, kTouchingOutlines, kSettings,
                                   {OutlineFeature::TouchingIsland, OutlineFeature::TouchingParts});
    Report(f, kTouchingOutlines);
    EXPECT_EQ(f.gouges, 0);
    EXPECT_EQ(f.failedWalks, 0);
}

// One contour touching itself at a vertex (a second part, or a hole where the vertex is reflex, run
// either way round), each start tried, offsets and passes both ways through both group offsets:
// the offsets are those of the two loops as rings touching there.  The polygon offset used to read
// a hole run the outline's way round as filled (its union counts by winding).
TEST(zdOffsetProperty, OutlinesTouchingThemselvesOffsetAsTheirLobes) {
    const int kSelfTouchingOutlines = kOutlines / 10;
    const Findings f =
        RunProperty(20261218, kSelfTouchingOutlines, kSettings, {OutlineFeature::SelfTouching}, true);
    Report(f, kSelfTouchingOutlines);
    EXPECT_EQ(f.gouges, 0);
    EXPECT_EQ(f.failedWalks, 0);
}

// Outlines that larger runs of the tests above found, offset at the distances that failed.
struct RecordedOutline {
    const char* what;
    OutlineFeature feature;
    Setting setting;
    std::vector<std::vector<RawSide>> contours; // as generated: the outline anticlockwise, islands clockwise
    EntryPoint entry;
    Operation op;
    std::vector<double> distances; // document units
    bool outwards = false;         // group offsets and passes outwards (three passes)
};

const RecordedOutline kRecordedOutlines[] = {
    // An outline touching itself, offset within a tolerance of its largest clearance: the offset of
    // an arc ran past the corner where a vertex's circle cut it off, and the piece back to the
    // ring's start was a straight line half a tolerance inside.
    {"self-touching outline near its largest clearance",
     OutlineFeature::SelfTouching,
     {"inch x0.05", false, 0.05},
     {{{{7.0935510689495729, 2.9920304914632725}, {7.4436091354842171, 2.9632070511389665}, 0},
       {{7.4436091354842171, 2.9632070511389665},
        {7.9064329708654082, 3.0395209792472513},
        -0.13607719516945552},
       {{7.9064329708654082, 3.0395209792472513},
        {7.8028610317433031, 3.3296127708358725},
        0.031612467127363542},
       {{7.8028610317433031, 3.3296127708358725},
        {7.7210195847295866, 3.6877171620031826},
        -0.0073310204984615712},
       {{7.7210195847295866, 3.6877171620031826},
        {7.3769365157549815, 3.606314965615609},
        -0.14028938405111455},
       {{7.3769365157549815, 3.606314965615609},
        {7.2418660042583953, 3.5094146009184275},
        0.26395649659772552},
       {{7.2418660042583953, 3.5094146009184275}, {7.0935510689495729, 2.9920304914632725}, 0},
       {{7.0935510689495729, 2.9920304914632725}, {4.3634991999851529, 3.9639884315466754}, 0},
       {{4.3634991999851529, 3.9639884315466754},
        {4.2202679933702916, 7.9579908653868721},
        0.13761862952482395},
       {{4.2202679933702916, 7.9579908653868721}, {-3.0100540998182708, 7.2287716379261813}, 0},
       {{-3.0100540998182708, 7.2287716379261813},
        {-6.1500645605528508, 6.3363926970212567},
        -0.026701641039334312},
       {{-6.1500645605528508, 6.3363926970212567},
        {-7.3777713455731204, 2.1686364054044067},
        -0.033800051171927969},
       {{-7.3777713455731204, 2.1686364054044067},
        {-5.4405151101960909, -1.390885738536664},
        -0.24035805946342712},
       {{-5.4405151101960909, -1.390885738536664},
        {-8.1042443831253994, -5.196075152163945},
        -0.17544136844428798},
       {{-8.1042443831253994, -5.196075152163945},
        {-1.4777553114684672, -8.2833962914520587},
        -0.11791076154512473},
       {{-1.4777553114684672, -8.2833962914520587}, {0.33947903503882643, -6.8617629994016127}, 0},
       {{0.33947903503882643, -6.8617629994016127}, {6.3911497580733316, -6.9399172771517899}, 0},
       {{6.3911497580733316, -6.9399172771517899},
        {7.6859684163189952, -3.771981018434003},
        0.030480390058056694},
       {{7.6859684163189952, -3.771981018434003}, {7.0935510689495729, 2.9920304914632725}, 0}}},
     EntryPoint::Creator,
     Operation::Passes,
     {0.000890266, 0.0114735, 0.0115735, 0.0116735}},
    // A cluster whose facets cross: one backward facet decided that the diagram's outside lay
    // inside, and its far nodes read as a clearance thousands of times the outline's size.
    {"cluster of vertices with crossing facets",
     OutlineFeature::PointCluster,
     {"inch x25", false, 25.0},
     {{{{1.793492449053421, 1.1939147440808082},
        {-1.922184741463921, 6.5755866086413723},
        -0.16230607528427821},
       {{-1.922184741463921, 6.5755866086413723},
        {-2.8046080127248909, 1.7375833929499895},
        0.11298493928971809},
       {{-2.8046080127248909, 1.7375833929499895},
        {-3.809549039211098, -3.7564055669553662},
        0.29997018510358614},
       {{-3.809549039211098, -3.7564055669553662},
        {4.6958870576232474, -6.9681654539424658},
        -0.17774589640026933},
       {{4.6958870576232474, -6.9681654539424658}, {4.6958133558789168, -6.9681573215323374}, 0},
       {{4.6958133558789168, -6.9681573215323374}, {4.6958465936682732, -6.9681206006628109}, 0},
       {{4.6958465936682732, -6.9681206006628109}, {4.6957382964947572, -6.9681119687576274}, 0},
       {{4.6957382964947572, -6.9681119687576274}, {4.6956733339710111, -6.9681099077142044}, 0},
       {{4.6956733339710111, -6.9681099077142044}, {4.6956733454983413, -6.9681098977040543}, 0},
       {{4.6956733454983413, -6.9681098977040543}, {4.695673221759626, -6.968109883822458}, 0},
       {{4.695673221759626, -6.968109883822458}, {4.6956732268252823, -6.9681098752570527}, 0},
       {{4.6956732268252823, -6.9681098752570527}, {1.793492449053421, 1.1939147440808082}, 0}}},
     EntryPoint::Group,
     Operation::Offset,
     {0.0153429, 0.05, 0.2}},
    // An arc leaving a line's end back along the line, crossing it a hair from the corner (a micro
    // loop): the line's piece inside the loop faces away from the region, and met an edge from every
    // chord of the arc.  Counted once per edge it outvoted the arc, the part round the arc's centre
    // read as inside, and the diagram was refused for a clearance four times the region's size.
    {"tiny arc at a notch, inch, refused by the diagram",
     OutlineFeature::TinyArcNotch,
     {"inch x25", false, 25.0},
     {{{{3.1250053530161317, 3.35401441118072}, {-8.7728585440473434, -1.4164172181064036}, 0},
       {{-8.7728585440473434, -1.4164172181064036},
        {3.0264779336014609, -3.5825855633855186},
        -0.29155185356731955},
       {{3.0264779336014609, -3.5825855633855186}, {3.0653513090352567, -0.8457935450083478}, 0},
       {{3.0653513090352567, -0.8457935450083478}, {3.5610075576198001, -0.13418459316163428}, 0},
       {{3.5610075576198001, -0.13418459316163428},
        {3.5613769659789654, -0.10817723368737268},
        0.04274352128746467},
       {{3.5613769659789654, -0.10817723368737268}, {3.0861319775823359, 0.61722239280354918}, 0},
       {{3.0861319775823359, 0.61722239280354918}, {3.1250053530161317, 3.35401441118072}, 0}}},
     EntryPoint::Creator,
     Operation::Offset,
     {0.236194}},
    // A tiny arc bulging into the region, its sides turning a little towards the region: the end
    // chord turns the other way, the diagram gave the arc's end a thin cell, and the arc's offset ran
    // on to the end's normal, where the side past the next corner is 1.6 tolerances nearer.
    {"tiny arc at a notch, passes too near",
     OutlineFeature::TinyArcNotch,
     {"mm x1", true, 1.0},
     {{{{3.8149189241460721, 1.3215175762541465},
        {5.616401487655871, 4.8051276833767664},
        0.14481871240193689},
       {{5.616401487655871, 4.8051276833767664}, {-1.0948758828585463, 4.2164188816841914}, 0},
       {{-1.0948758828585463, 4.2164188816841914},
        {-4.2559864597325205, 6.8128095189661684},
        0.24352790394936158},
       {{-4.2559864597325205, 6.8128095189661684}, {-4.7151510359783915, 4.3445883588222829}, 0},
       {{-4.7151510359783915, 4.3445883588222829}, {-4.7011654596738319, 4.1135193215176393}, 0},
       {{-4.7011654596738319, 4.1135193215176393},
        {-4.7068159416697695, 4.0831453772961304},
        -0.14280154243652485},
       {{-4.7068159416697695, 4.0831453772961304}, {-4.8029619600116105, 3.8725641827357515}, 0},
       {{-4.8029619600116105, 3.8725641827357515}, {-5.2621265362574805, 1.4043430225918665}, 0},
       {{-5.2621265362574805, 1.4043430225918665},
        {-8.0275718605503315, -4.4788053517604176},
        -0.15007100398755455},
       {{-8.0275718605503315, -4.4788053517604176}, {-0.3921865713299541, -9.9765105307859852}, 0},
       {{-0.3921865713299541, -9.9765105307859852},
        {2.7794417786666705, -6.1794976170573026},
        -0.29158499800588333},
       {{2.7794417786666705, -6.1794976170573026}, {5.1188940233861366, -0.76354570725210857}, 0},
       {{5.1188940233861366, -0.76354570725210857}, {3.8149189241460721, 1.3215175762541465}, 0}}},
     EntryPoint::Creator,
     Operation::Passes,
     {0.3, 1.7, 1.8}},
    // Two arcs meeting at a corner turning a little towards the region, the first offset towards its
    // centre: the diagram's point lay a hair past the first arc's end, the fit took the end's circle,
    // which only touches the second arc's offset circle, at that arc's end normal, and the pass ran
    // there, 2.4 tolerances nearer the line before the first arc.
    {"arcs meeting at a slight corner, passes",
     OutlineFeature::SelfTouching,
     {"mm x0.05", true, 0.05},
     {
         {
             {{7.3431583153269795, 6.1424402111381191}, {8.9976344013629106, 5.8367744642076627}, 0},
             {{8.9976344013629106, 5.8367744642076627},
              {10.114372361976827, 6.8267546682878324},
              -0.25294972949331784},
             {{10.114372361976827, 6.8267546682878324},
              {9.7611944587239368, 8.0322159105527025},
              0.08773766279858064},
             {{9.7611944587239368, 8.0322159105527025},
              {8.8241606651134799, 8.652457781534924},
              -0.2294768763009728},
             {{8.8241606651134799, 8.652457781534924},
              {8.335607471194507, 8.5090944667845623},
              -0.2958604988662083},
             {{8.335607471194507, 8.5090944667845623},
              {7.6530953618410411, 7.5782621307192075},
              0.15192130369344059},
             {{7.6530953618410411, 7.5782621307192075}, {7.3431583153269795, 6.1424402111381191}, 0},
             {{7.3431583153269795, 6.1424402111381191}, {0.97190353187715373, 7.9567133331148741}, 0},
             {{0.97190353187715373, 7.9567133331148741},
              {-2.4490674949602629, 5.756309796706554},
              0.14365531289270506},
             {{-2.4490674949602629, 5.756309796706554},
              {-5.2718241973724105, 3.6290226684210687},
              -0.14754189619838987},
             {{-5.2718241973724105, 3.6290226684210687}, {-8.5102658920281691, -4.6696380506601081}, 0},
             {{-8.5102658920281691, -4.6696380506601081},
              {-4.5430477240796145, -6.470740233067402},
              0.1946408039668267},
             {{-4.5430477240796145, -6.470740233067402}, {0.53496372083666222, -6.5588756604707799}, 0},
             {{0.53496372083666222, -6.5588756604707799}, {2.6545862723247913, -4.5124502748698401}, 0},
             {{2.6545862723247913, -4.5124502748698401},
              {5.5755453517088567, -1.8427381144412411},
              0.05531796391426741},
             {{5.5755453517088567, -1.8427381144412411},
              {8.4022726414824298, 1.9759480877142972},
              -0.0010701135870178347},
             {{8.4022726414824298, 1.9759480877142972}, {7.3431583153269795, 6.1424402111381191}, 0},
         },
     },
     EntryPoint::Creator,
     Operation::Passes,
     {0.015}},
    // An island: following the axis, the axis reached the distance at the diagram's own point and
    // the offset beside it started at the point fitted onto the two arcs' offset circles, which cross
    // nearly tangent there, 1.07 tolerances along the axis: the path was left open.
    {"island, following the axis",
     OutlineFeature::Island,
     {"inch x1", false, 1.0},
     {
         {
             {{7.9458016138008087, 1.6053207709634099},
              {4.8040536418977782, 3.5447912071327456},
              -0.030729763897214379},
             {{4.8040536418977782, 3.5447912071327456}, {1.3444618964470585, 7.5595289276462543}, 0},
             {{1.3444618964470585, 7.5595289276462543},
              {-2.993867239567805, 6.2182209900283683},
              -0.071780481675702196},
             {{-2.993867239567805, 6.2182209900283683}, {-4.9270213482614063, 1.0712996846110796}, 0},
             {{-4.9270213482614063, 1.0712996846110796}, {-7.5595718146646007, -2.3054564522752501}, 0},
             {{-7.5595718146646007, -2.3054564522752501},
              {-5.9162177188707936, -7.8427961517076588},
              0.060752445033311397},
             {{-5.9162177188707936, -7.8427961517076588},
              {-1.3927288247826295, -9.4652524511510983},
              0.067385890221103473},
             {{-1.3927288247826295, -9.4652524511510983},
              {4.0110461935347246, -4.3180711217697647},
              -0.15260343823221717},
             {{4.0110461935347246, -4.3180711217697647}, {7.3927124628518586, -4.8764995225902927}, 0},
             {{7.3927124628518586, -4.8764995225902927},
              {7.9458016138008087, 1.6053207709634099},
              -0.12675157100378398},
         },
         {
             {{1.5174400829083738, 0.26089240329996244},
              {0.79484170068331583, -0.53787895625648741},
              0.14373682333137699},
             {{0.79484170068331583, -0.53787895625648741},
              {0.30726436685661301, -0.90820576684759879},
              -0.13874657653061906},
             {{0.30726436685661301, -0.90820576684759879}, {-0.87234426272389953, -1.1140931962201994}, -0},
             {{-0.87234426272389953, -1.1140931962201994},
              {-0.79880587505586942, -0.34774139377344404},
              -0.30162072172170795},
             {{-0.79880587505586942, -0.34774139377344404},
              {-1.2427281008086684, 0.52947885347896917},
              0.075570772366647776},
             {{-1.2427281008086684, 0.52947885347896917},
              {-0.51776086029037527, 0.95372069470537457},
              0.15856494337052848},
             {{-0.51776086029037527, 0.95372069470537457}, {0.17287787404909077, 0.46476750574846803}, -0},
             {{0.17287787404909077, 0.46476750574846803}, {1.5174400829083738, 0.26089240329996244}, -0},
         },
     },
     EntryPoint::Creator,
     Operation::FollowAxis,
     {0.0944963}},
    // A cluster of vertices whose facets cross: a part of the diagram running off far outside the
    // input met only the cluster's facets, their few votes read it as inside, and the diagram was
    // refused for a clearance of 1e8.
    {"cluster with crossing facets, through the diagrams",
     OutlineFeature::PointCluster,
     {"mm x25", true, 25.0},
     {
         {
             {{2.7058162881229451, 1.1556654067616223}, {0.42064783969331243, 5.0302596292273609}, 0},
             {{0.42064783969331243, 5.0302596292273609}, {-0.79674947530590035, 2.3507585745784287}, 0},
             {{-0.79674947530590035, 2.3507585745784287},
              {-8.6622451956936644, 2.3479911001969551},
              -0.17835878006402492},
             {{-8.6622451956936644, 2.3479911001969551}, {-8.6621957092829884, 2.3479982749089157}, 0},
             {{-8.6621957092829884, 2.3479982749089157}, {-8.6622106196589321, 2.3479549033662068}, 0},
             {{-8.6622106196589321, 2.3479549033662068}, {-8.6622106541113499, 2.3479547860209564}, 0},
             {{-8.6622106541113499, 2.3479547860209564}, {-8.6622106198269506, 2.3479547888546914}, 0},
             {{-8.6622106198269506, 2.3479547888546914}, {-8.6622106157793866, 2.3479547881137401}, 0},
             {{-8.6622106157793866, 2.3479547881137401}, {-3.6752998365708716, -6.8947112097453207}, 0},
             {{-3.6752998365708716, -6.8947112097453207},
              {1.134749387053162, -5.7880855036650773},
              0.013136932836769755},
             {{1.134749387053162, -5.7880855036650773},
              {3.2461623108519837, -2.756319978281883},
              -0.152154628686378},
             {{3.2461623108519837, -2.756319978281883},
              {2.7058162881229451, 1.1556654067616223},
              0.20315321133246572},
         },
     },
     EntryPoint::Group,
     Operation::Offset,
     {1.1737}},
    // A cluster of vertices a hair apart: the creator's offset and passes ran up to 1.7 tolerances further
    // out.
    {"cluster, creator further out",
     OutlineFeature::PointCluster,
     {"mm x25", true, 25.0},
     {
         {
             {{3.7070094424799147, 1.1457946488690014},
              {3.4321946444367075, 3.8533519733893455},
              0.095526168497249653},
             {{3.4321946444367075, 3.8533519733893455}, {3.2353697388769804, 7.442946517347317}, 0},
             {{3.2353697388769804, 7.442946517347317}, {-0.41565002197336293, 4.5879818225277802}, 0},
             {{-0.41565002197336293, 4.5879818225277802},
              {-2.253860591173674, 3.3323094455936992},
              0.068224722383002256},
             {{-2.253860591173674, 3.3323094455936992}, {-3.4926623007168658, 0.69492925187716459}, 0},
             {{-3.4926623007168658, 0.69492925187716459},
              {-6.120005238647499, -1.590495250467219},
              -0.024124933969831786},
             {{-6.120005238647499, -1.590495250467219},
              {-5.4013699269276598, -4.7855608026929985},
              0.27818101794350386},
             {{-5.4013699269276598, -4.7855608026929985}, {-1.6723824347568785, -5.7994456141507893}, 0},
             {{-1.6723824347568785, -5.7994456141507893},
              {0.79362970373782593, -5.1414786610230374},
              0.22921333702551933},
             {{0.79362970373782593, -5.1414786610230374}, {0.79364656087811258, -5.1414570210264312}, 0},
             {{0.79364656087811258, -5.1414570210264312}, {0.79364663912254829, -5.1414570535489252}, 0},
             {{0.79364663912254829, -5.1414570535489252}, {0.79364664751573777, -5.1414570701201452}, 0},
             {{0.79364664751573777, -5.1414570701201452}, {4.3306979381150068, -5.7316054607636859}, 0},
             {{4.3306979381150068, -5.7316054607636859}, {8.8243173607686192, -2.1248550565451043}, 0},
             {{8.8243173607686192, -2.1248550565451043},
              {3.7070094424799147, 1.1457946488690014},
              0.29534347439259562},
         },
     },
     EntryPoint::Creator,
     Operation::Passes,
     {11.7098}},
    // A cluster of vertices a hair apart: the group's passes ran up to 4.4 tolerances further out.
    {"cluster, group passes further out",
     OutlineFeature::PointCluster,
     {"inch x25", false, 25.0},
     {
         {
             {{9.5914698223743411, 2.1585900767513291},
              {5.5009898997525912, 2.7622719737195869},
              -0.12790749784029951},
             {{5.5009898997525912, 2.7622719737195869}, {3.3335897423771153, 8.7798479435862138}, 0},
             {{3.3335897423771153, 8.7798479435862138}, {-0.62345602769420938, 8.1190198560428577}, 0},
             {{-0.62345602769420938, 8.1190198560428577},
              {-3.6573001789345585, 5.5655258838573989},
              0.11887282005399974},
             {{-3.6573001789345585, 5.5655258838573989}, {-3.6573011801083877, 5.5655202768264918}, 0},
             {{-3.6573011801083877, 5.5655202768264918}, {-3.6573011833762981, 5.5655202414452543}, 0},
             {{-3.6573011833762981, 5.5655202414452543}, {-3.6573011851151396, 5.5655202249427145}, 0},
             {{-3.6573011851151396, 5.5655202249427145}, {-3.657301308255005, 5.5655203978847974}, 0},
             {{-3.657301308255005, 5.5655203978847974}, {-3.6573015266915805, 5.5655203395459303}, 0},
             {{-3.6573015266915805, 5.5655203395459303}, {-5.8962406955408007, 4.9530803572600988}, 0},
             {{-5.8962406955408007, 4.9530803572600988},
              {-6.1158717401986848, 2.5035442422587311},
              0.2891064995900699},
             {{-6.1158717401986848, 2.5035442422587311},
              {-6.4523771875484348, -1.7532360613144344},
              0.19274957663442799},
             {{-6.4523771875484348, -1.7532360613144344}, {-2.5835745897104423, -2.5172877024055413}, 0},
             {{-2.5835745897104423, -2.5172877024055413},
              {-1.9185696056223249, -5.5245642027215744},
              -0.17779941399279667},
             {{-1.9185696056223249, -5.5245642027215744}, {-1.8918554770889131, -9.654964890327868}, 0},
             {{-1.8918554770889131, -9.654964890327868}, {2.2071999913635763, -3.8034166598206625}, 0},
             {{2.2071999913635763, -3.8034166598206625}, {1.7686593282989664, -1.5765474615096045}, 0},
             {{1.7686593282989664, -1.5765474615096045},
              {5.4008722207546995, -1.9135729502068215},
              -0.097402741186936898},
             {{5.4008722207546995, -1.9135729502068215}, {9.5914698223743411, 2.1585900767513291}, 0},
         },
     },
     EntryPoint::Group,
     Operation::Passes,
     {0.295276}},
    // A cluster of vertices a hair apart: the group's passes ran 1.07 tolerances further out.
    {"cluster, group passes a tolerance further out",
     OutlineFeature::PointCluster,
     {"inch x25", false, 25.0},
     {
         {
             {{3.2940752581759556, 1.3318302843004441}, {3.2940758484208521, 1.3318320707127973}, 0},
             {{3.2940758484208521, 1.3318320707127973}, {3.2940204194178566, 1.331856886586213}, 0},
             {{3.2940204194178566, 1.331856886586213}, {3.2940198434715255, 1.3318602975531659}, 0},
             {{3.2940198434715255, 1.3318602975531659}, {3.2940198474051958, 1.3318603289455997}, 0},
             {{3.2940198474051958, 1.3318603289455997}, {1.9412819021779204, 2.4028930956589667}, 0},
             {{1.9412819021779204, 2.4028930956589667},
              {1.3273432658008057, 9.5280886955673711},
              -0.26155157449543609},
             {{1.3273432658008057, 9.5280886955673711}, {-3.7400377287713349, 6.8604308299983812}, 0},
             {{-3.7400377287713349, 6.8604308299983812},
              {-8.7815251602780222, 3.929898360760383},
              -0.23747941754803814},
             {{-8.7815251602780222, 3.929898360760383},
              {-5.5929139124428167, -2.8245650610200856},
              -0.23588035845137628},
             {{-5.5929139124428167, -2.8245650610200856},
              {-1.8390261634399026, -2.950430150029852},
              0.11331596325388366},
             {{-1.8390261634399026, -2.950430150029852},
              {-0.43342616555155522, -6.8885438821432174},
              0.083136505936787952},
             {{-0.43342616555155522, -6.8885438821432174},
              {2.5498075265907176, -6.9463406331900384},
              0.13018848486843576},
             {{2.5498075265907176, -6.9463406331900384},
              {6.6654704022261901, -2.170685537353231},
              -0.28333766081207157},
             {{6.6654704022261901, -2.170685537353231},
              {3.2940752581759556, 1.3318302843004441},
              0.10581074943447893},
         },
     },
     EntryPoint::Group,
     Operation::Passes,
     {0.295276}},
    // A pair of vertices a hair apart: the creator's offset missed part of the offset and came 3.3 tolerances
    // nearer.
    {"near-coincident pair, creator",
     OutlineFeature::NearCoincidentPair,
     {"mm x25", true, 25.0},
     {
         {
             {{4.776337001957895, 2.5467282676330751}, {6.1707403957931879, 5.3548543303482203}, 0},
             {{6.1707403957931879, 5.3548543303482203},
              {2.5994759594753138, 8.6485092715000871},
              -0.1079192313706723},
             {{2.5994759594753138, 8.6485092715000871},
              {-1.9078570177046601, 5.0694419095376286},
              0.1184684736893048},
             {{-1.9078570177046601, 5.0694419095376286}, {-1.907858553449699, 5.0694410131790555}, 0},
             {{-1.907858553449699, 5.0694410131790555}, {-1.9078616607673484, 5.0694347171570024}, 0},
             {{-1.9078616607673484, 5.0694347171570024}, {-6.17003969744139, 1.689068952522244}, 0},
             {{-6.17003969744139, 1.689068952522244}, {-6.0478951083301915, -2.5055819971210633}, 0},
             {{-6.0478951083301915, -2.5055819971210633},
              {-3.1912525922414186, -3.6540855126078773},
              -0.046990509334725372},
             {{-3.1912525922414186, -3.6540855126078773},
              {-1.5136378843446718, -5.5423417148177379},
              -0.18700871478170175},
             {{-1.5136378843446718, -5.5423417148177379},
              {3.1318501120758824, -7.6893570937918012},
              0.22295419081278539},
             {{3.1318501120758824, -7.6893570937918012},
              {5.158651342326066, -1.9242811105490416},
              0.10860422010366999},
             {{5.158651342326066, -1.9242811105490416},
              {4.776337001957895, 2.5467282676330751},
              0.0016238776291099821},
         },
     },
     EntryPoint::Creator,
     Operation::Passes,
     {7.6449}},
    // A cluster of vertices a hair apart: the creator's offset and passes ran 4.7 tolerances further out.
    {"cluster, creator further out, inch",
     OutlineFeature::PointCluster,
     {"inch x25", false, 25.0},
     {
         {
             {{5.0884134776862329, 3.0704535915542874}, {3.5750745975543157, 8.0703684150605977}, 0},
             {{3.5750745975543157, 8.0703684150605977},
              {0.86006546129358752, 9.2169656014660379},
              -0.038464741446777362},
             {{0.86006546129358752, 9.2169656014660379},
              {-7.3250285320485089, 4.0594990873454622},
              0.14749803789534394},
             {{-7.3250285320485089, 4.0594990873454622},
              {-5.7212922151267733, -0.053870044394594793},
              0.24240349434536262},
             {{-5.7212922151267733, -0.053870044394594793}, {-5.7212921683790894, -0.053870070112189306}, 0},
             {{-5.7212921683790894, -0.053870070112189306}, {-5.7212921692431093, -0.053870072666669967}, 0},
             {{-5.7212921692431093, -0.053870072666669967}, {-5.7212922625664415, -0.053870094823314896}, 0},
             {{-5.7212922625664415, -0.053870094823314896}, {-5.7212817210445417, -0.05387667317208502}, 0},
             {{-5.7212817210445417, -0.05387667317208502}, {-5.7212816876274664, -0.053876694494328942}, 0},
             {{-5.7212816876274664, -0.053876694494328942}, {-6.4045412558707193, -6.0954083897955611}, 0},
             {{-6.4045412558707193, -6.0954083897955611},
              {-0.74780564340926536, -2.3213700852846224},
              0.2395744982652443},
             {{-0.74780564340926536, -2.3213700852846224}, {1.8572191319728251, -4.2417703596441978}, 0},
             {{1.8572191319728251, -4.2417703596441978}, {4.8139629197570093, -3.8836784196978398}, 0},
             {{4.8139629197570093, -3.8836784196978398},
              {5.0884134776862329, 3.0704535915542874},
              0.10886284907271593},
         },
     },
     EntryPoint::Creator,
     Operation::Passes,
     {0.314887}},
    // A cluster at the tip of a V turning the tip the wrong way round: the tip's sides cross 1.5 mm
    // up, and the polygon offset's rings ran back into the cluster.
    {"cluster turning a tip the wrong way, passes outwards",
     OutlineFeature::PointCluster,
     {"mm x25", true, 25.0},
     {
         {
             {{4.1208371471699463, 2.6514578737030736},
              {4.5698239229533293, 6.247262376058826},
              0.033905268617513529},
             {{4.5698239229533293, 6.247262376058826},
              {-5.3148767295657322, 6.4796219168875329},
              -0.0025470163508555244},
             {{-5.3148767295657322, 6.4796219168875329}, {-6.5816289377099455, 2.2992052262607667}, 0},
             {{-6.5816289377099455, 2.2992052262607667},
              {-1.4206816865432519, -2.3451201936136172},
              -0.22464380421729957},
             {{-1.4206816865432519, -2.3451201936136172},
              {1.0452352829654956, -9.2470910593162845},
              -0.26542723207203661},
             {{1.0452352829654956, -9.2470910593162845}, {1.0452351858498676, -9.2470909765475042}, 0},
             {{1.0452351858498676, -9.2470909765475042}, {1.0452220342121168, -9.2470785123156016}, 0},
             {{1.0452220342121168, -9.2470785123156016}, {1.0452220327154187, -9.2470785074965871}, 0},
             {{1.0452220327154187, -9.2470785074965871}, {2.4282987439917263, -1.2233398017704769}, 0},
             {{2.4282987439917263, -1.2233398017704769}, {4.1208371471699463, 2.6514578737030736}, 0},
         },
     },
     EntryPoint::Group,
     Operation::Passes,
     {7.5},
     true},
    // A cluster just past a large arc's end, offset outwards towards the arc's centre.
    {"cluster past the end of an arc offset towards its centre",
     OutlineFeature::PointCluster,
     {"mm x25", true, 25.0},
     {
         {
             {{2.2638925884671579, 0.90927077408376122}, {2.2638925147972397, 0.90927090846599123}, 0},
             {{2.2638925147972397, 0.90927090846599123}, {2.2639010836770073, 0.90927815916199151}, 0},
             {{2.2639010836770073, 0.90927815916199151}, {-0.14100973566090463, 7.3097113728208605}, 0},
             {{-0.14100973566090463, 7.3097113728208605},
              {-7.0811695465613544, 2.7374851196872201},
              0.23479670587880691},
             {{-7.0811695465613544, 2.7374851196872201},
              {-2.6930236687404778, -5.5096095492394239},
              0.25126224671763314},
             {{-2.6930236687404778, -5.5096095492394239}, {1.724590898400868, -1.1524532489290373}, 0},
             {{1.724590898400868, -1.1524532489290373},
              {2.2638925884671579, 0.90927077408376122},
              -0.24066413095356087},
         },
     },
     EntryPoint::Group,
     Operation::Offset,
     {2.40567},
     true},
    // Two arcs meeting at a corner that doubles back by 180.7 degrees cross again 2.4 mm from it: a
    // sliver 114 square tolerances large but nowhere wider than 0.72 of a tolerance.  Read as a lobe
    // by its area alone, the outline was refused as crossing itself.
    {"hairline sliver at a corner doubling back, follow-the-axis",
     OutlineFeature::NearCoincidentPair,
     {"mm x25", true, 25.0},
     {
         {
             {{2.2798537546613344, 3.0132597326265151}, {2.2798537537201216, 3.0132597308940703}, 0},
             {{2.2798537537201216, 3.0132597308940703}, {-1.3951426025464011, 1.6027127035965629}, 0},
             {{-1.3951426025464011, 1.6027127035965629},
              {-3.6256313427007258, -4.9645309578535555},
              -0.29723104025596847},
             {{-3.6256313427007258, -4.9645309578535555},
              {3.4021210002889108, -2.5605868356228347},
              -0.17573541729701642},
             {{3.4021210002889108, -2.5605868356228347}, {3.4021209471459075, -2.5605864332527801}, 0},
             {{3.4021209471459075, -2.5605864332527801}, {2.2798537546613344, 3.0132597326265151}, 0},
         },
     },
     EntryPoint::Group,
     Operation::FollowAxis,
     {2.64137}},
    // An island corner and the end of an arc of the other island make a neck of clearance 0.06864;
    // the third pass, 0.0004 further, parts the region there.  The arc's offset only touches the
    // corner's circle, at the arc's end normal past the crossing of the neck's axis; the corner's
    // piece ran backwards and was skipped, and the ring below the neck, ended short of the axis,
    // ran on through the neck (within the tolerance of the other crossing): open by 0.015.
    {"island, creator passes parting at a neck",
     OutlineFeature::Island,
     {"mm x0.05", true, 0.05},
     {
         {
             {{4.9879824449109185, 0.65253939305427122},
              {4.0768729293282924, 6.2529588030892658},
              -0.23742227611784156},
             {{4.0768729293282924, 6.2529588030892658},
              {-1.1637522874951476, 6.2639387082041713},
              -0.041242341217182343},
             {{-1.1637522874951476, 6.2639387082041713},
              {-5.0253773739739094, 1.368018771152286},
              -0.057752147191223235},
             {{-5.0253773739739094, 1.368018771152286},
              {-5.0170032274560246, -1.6251704361852826},
              -0.10327139356505069},
             {{-5.0170032274560246, -1.6251704361852826}, {-1.7603996840453717, -5.2975077754642772}, 0},
             {{-1.7603996840453717, -5.2975077754642772},
              {2.9563306918474521, -4.2419789167616351},
              0.084247628274685959},
             {{2.9563306918474521, -4.2419789167616351},
              {3.9497746580100106, -3.1961982774622499},
              0.09641220569352793},
             {{3.9497746580100106, -3.1961982774622499},
              {4.9879824449109185, 0.65253939305427122},
              -0.15628952426028075},
         },
         {
             {{-1.5189107336814467, 0.097024629085665837},
              {-1.9428016717552079, -0.78506788703916275},
              0.040101386388188498},
             {{-1.9428016717552079, -0.78506788703916275}, {-2.7389518808279658, -1.1871417320305495}, 0},
             {{-2.7389518808279658, -1.1871417320305495},
              {-2.9783105848448272, 0.37886329505812127},
              -0.29009341065831007},
             {{-2.9783105848448272, 0.37886329505812127},
              {-1.7771119401821849, 1.4400315000283297},
              -0.31561415952925698},
             {{-1.7771119401821849, 1.4400315000283297}, {-1.5189107336814467, 0.097024629085665837}, 0},
         },
         {
             {{3.3663426791231661, 0.47780870913067225}, {2.9225901363966185, -0.64260470669875924}, 0},
             {{2.9225901363966185, -0.64260470669875924}, {1.5021714295650028, -0.649171209190194}, 0},
             {{1.5021714295650028, -0.649171209190194},
              {1.2218418035135818, -0.066983736196587332},
              -0.24097633707454302},
             {{1.2218418035135818, -0.066983736196587332},
              {2.3083943039671229, 0.43902777975556473},
              -0.33750509480855673},
             {{2.3083943039671229, 0.43902777975556473},
              {3.3663426791231661, 0.47780870913067225},
              0.059514411777084109},
         },
     },
     EntryPoint::Creator,
     Operation::Passes,
     {0.0230147, 0.0690441}},
    // Clusters at a tip whose sides cross a tolerance from it: the polygon offset cut the loop off
    // at the crossing, and its outward rings came a tolerance nearer the tip.
    {"cluster whose sides cross a tolerance from the tip, passes outwards",
     OutlineFeature::PointCluster,
     {"inch x25", false, 25.0},
     {{{{7.8281571149573486, 3.6979780352980818},
        {-0.43747036172295334, 2.3648381751521148},
        0.10976930182495087},
       {{-0.43747036172295334, 2.3648381751521148},
        {-3.8922371185948403, 2.8040867853993778},
        0.18681181573343814},
       {{-3.8922371185948403, 2.8040867853993778}, {-3.0779390460810472, -2.5743937018899903}, 0},
       {{-3.0779390460810472, -2.5743937018899903},
        {0.13450224021595744, -8.1304039346086423},
        -0.20487193607230519},
       {{0.13450224021595744, -8.1304039346086423}, {0.13449354457553012, -8.1303941640236808}, 0},
       {{0.13449354457553012, -8.1303941640236808}, {0.13449333015781642, -8.1303937599259903}, 0},
       {{0.13449333015781642, -8.1303937599259903}, {0.13449301077773199, -8.1303932070815836}, 0},
       {{0.13449301077773199, -8.1303932070815836}, {0.13449301536914898, -8.1303932070371694}, 0},
       {{0.13449301536914898, -8.1303932070371694}, {0.13435847947144303, -8.1302693125367131}, 0},
       {{0.13435847947144303, -8.1302693125367131}, {0.13435847916918597, -8.1302693113099913}, 0},
       {{0.13435847916918597, -8.1302693113099913}, {0.13435853297416997, -8.1302692346650787}, 0},
       {{0.13435853297416997, -8.1302692346650787}, {2.1738663799501472, -2.0082131834318382}, 0},
       {{2.1738663799501472, -2.0082131834318382}, {7.8281571149573486, 3.6979780352980818}, 0}}},
     EntryPoint::Group,
     Operation::Passes,
     {0.295276},
     true},
    {"cluster at a sharp tip whose sides cross a tolerance from it, passes outwards",
     OutlineFeature::PointCluster,
     {"inch x25", false, 25.0},
     {{{{3.1048369041877972, 1.3417736086962702}, {-1.0496703606820517, 9.9137462568931358}, 0},
       {{-1.0496703606820517, 9.9137462568931358}, {-1.0496781281083096, 9.9137383962187062}, 0},
       {{-1.0496781281083096, 9.9137383962187062}, {-1.0496774955351287, 9.913738018403448}, 0},
       {{-1.0496774955351287, 9.913738018403448}, {-1.049533467477179, 9.9136866026948667}, 0},
       {{-1.049533467477179, 9.9136866026948667}, {-1.2152781561749921, -2.2808006090489168}, 0},
       {{-1.2152781561749921, -2.2808006090489168},
        {0.12883152945999618, -4.5110644111540212},
        0.26455760460015282},
       {{0.12883152945999618, -4.5110644111540212},
        {3.1048369041877972, 1.3417736086962702},
        0.19059612472259513}}},
     EntryPoint::Group,
     Operation::Passes,
     {0.295276},
     true},
    // A cluster a hair past an arc's end, one corner just past the end's radius: from the third
    // pass on the chords' bisector with that corner strayed past the radius, the arc's offset was
    // taken as the circle about its end, and it stopped a chord short of the corner.
    {"cluster a hair past an arc's end, inward passes",
     OutlineFeature::PointCluster,
     {"mm x25", true, 25.0},
     {{{{4.1432015095132781, 0.075775170567292743}, {4.1431899134288139, 0.075802872776688027}, 0},
       {{4.1431899134288139, 0.075802872776688027}, {4.1431039039900011, 0.075865772250976363}, 0},
       {{4.1431039039900011, 0.075865772250976363}, {4.1431333087565347, 0.075875659048816602}, 0},
       {{4.1431333087565347, 0.075875659048816602}, {4.1431333757772437, 0.07588286025895033}, 0},
       {{4.1431333757772437, 0.07588286025895033}, {4.1431336340259346, 0.075882887522701017}, 0},
       {{4.1431336340259346, 0.075882887522701017}, {4.1431331321719354, 0.07588328684959797}, 0},
       {{4.1431331321719354, 0.07588328684959797}, {4.1431324529093239, 0.075883696426763347}, 0},
       {{4.1431324529093239, 0.075883696426763347}, {4.786382744937363, 2.9570762408065492}, 0},
       {{4.786382744937363, 2.9570762408065492}, {3.5714752265444316, 8.9476255133615652}, 0},
       {{3.5714752265444316, 8.9476255133615652},
        {-3.4238969724601778, 7.8498245904232222},
        0.015591951455410091},
       {{-3.4238969724601778, 7.8498245904232222}, {-4.4844739661211888, 6.7989972287262743}, 0},
       {{-4.4844739661211888, 6.7989972287262743},
        {-5.0690003725480377, 0.85978254630621553},
        0.21898397653091145},
       {{-5.0690003725480377, 0.85978254630621553},
        {-6.080050401624268, -1.1300729917426242},
        0.082962161947129964},
       {{-6.080050401624268, -1.1300729917426242}, {-5.1087347060758477, -6.4606930453340503}, 0},
       {{-5.1087347060758477, -6.4606930453340503},
        {-2.9425660531303044, -5.8231766399236955},
        -0.085772353861004291},
       {{-2.9425660531303044, -5.8231766399236955}, {0.5690905013220553, -3.877597611505383}, 0},
       {{0.5690905013220553, -3.877597611505383},
        {4.199575575267124, -6.1404614726194335},
        -0.23491734952791979},
       {{4.199575575267124, -6.1404614726194335},
        {5.4921798566777333, -2.3255463659560189},
        0.029448282847207352},
       {{5.4921798566777333, -2.3255463659560189},
        {4.1432015095132781, 0.075775170567292743},
        0.13252931332883544}}},
     EntryPoint::Group,
     Operation::Passes,
     {7.5}},
};

// Each recorded outline at each distance, through its entry point (the group offset both ways:
// split into regions and whole on the diagrams): at the distance, nothing left out.
TEST(zdOffsetProperty, RecordedOutlinesOffsetAtTheirDistance) {
    for (const RecordedOutline& recorded : kRecordedOutlines) {
        SCOPED_TRACE(recorded.what);
        const double unit = recorded.setting.inMM ? 1.0 : 1.0 / kMMPerInch;
        GeneratedOutline outline;
        outline.contours = recorded.contours;
        outline.feature = recorded.feature;
        auto group = GroupOf(outline, recorded.setting.scale * unit, 0.001 * unit);
        Findings f;
        for (const double distance : recorded.distances) {
            Case c{0,        &recorded.setting, &outline,    SidesOf(*group),  kToleranceMM * unit,
                   distance, recorded.entry,    recorded.op, recorded.outwards};
            if (recorded.entry == EntryPoint::Creator) {
                zdVoronoiDiagram diagram(
                    group.get(), zdVoronoiDiagram::Options{
                                     .job = utJobContext::InUnits(recorded.setting.inMM), .keepArcs = true});
                if (diagram.IsFailed()) {
                    ADD_FAILURE() << "no diagram";
                    continue;
                }
                for (Operation op : {Operation::Offset, recorded.op}) {
                    c.op = op;
                    RunCreator(c, diagram, f);
                }
            } else {
                for (const bool diagrams : {false, true}) {
                    c.diagrams = diagrams;
                    RunGroup(c, *group, f);
                }
            }
            ++f.checked;
        }
        Report(f, int(recorded.distances.size()));
        EXPECT_EQ(f.gouges, 0);
        EXPECT_EQ(f.failedWalks, 0);
    }
}

// Two arcs meeting at a corner where the outline nearly doubles back, the second crossing the first
// a hair from the corner (a loop 0.1 long and up to 0.00044 wide, generated units).  Outlines about
// 1 mm across hold it as a micro loop and are offset; 25 times larger in inches the loop is 1.8 times
// the hundred square tolerances that make a crossing, and the group offset refuses the outline with
// a message, which the property tests count as a refusal rather than a failure.
TEST(zdOffsetProperty, ACornerDoublingBackIsAMicroLoopOnlyAtSmallScales) {
    GeneratedOutline outline;
    outline.contours = {
        {
            {{2.9478544029379528, 0.13302852633256204},
             {5.4866315509876964, 3.3420715175194826},
             0.11867375472080904},
            {{5.4866315509876964, 3.3420715175194826},
             {1.9377677688056685, 8.7325646613966867},
             -0.068855016635383348},
            {{1.9377677688056685, 8.7325646613966867},
             {-0.53930716178130589, 2.4116014425766177},
             0.2757846161914464},
            {{-0.53930716178130589, 2.4116014425766177},
             {-3.5786511806606689, 6.0273075478670082},
             0.28341665592638793},
            {{-3.5786511806606689, 6.0273075478670082}, {-3.5803731567795611, 6.0249684352472981}, 0},
            {{-3.5803731567795611, 6.0249684352472981}, {-4.4674778510860262, 3.5394406072670201}, 0},
            {{-4.4674778510860262, 3.5394406072670201},
             {-7.2793233342308552, 0.017611452838343179},
             0.24461364978669337},
            {{-7.2793233342308552, 0.017611452838343179}, {-5.431324036244856, -2.8662784245380166}, 0},
            {{-5.431324036244856, -2.8662784245380166},
             {-2.232159053653807, -2.8779235432155752},
             -0.017833968316676108},
            {{-2.232159053653807, -2.8779235432155752}, {-0.63182191316940406, -3.6329784985962053}, 0},
            {{-0.63182191316940406, -3.6329784985962053},
             {1.3827946781474998, -5.565667510120738},
             -0.2251273919999501},
            {{1.3827946781474998, -5.565667510120738},
             {4.9107455905763002, -5.5810579239894045},
             0.18132335621826612},
            {{4.9107455905763002, -5.5810579239894045}, {5.3571384952645742, -0.70274398313682662}, 0},
            {{5.3571384952645742, -0.70274398313682662}, {2.9478544029379528, 0.13302852633256204}, 0},
        },
    };
    outline.feature = OutlineFeature::TinySide;
    struct Scaled {
        Setting setting;
        bool crossing;
    };
    for (const Scaled& s : {Scaled{{"mm x1", true, 1.0}, false}, Scaled{{"inch x25", false, 25.0}, true}}) {
        SCOPED_TRACE(s.setting.name);
        const double unit = s.setting.inMM ? 1.0 : 1.0 / kMMPerInch;
        const double tol = kToleranceMM * unit;
        auto group = GroupOf(outline, s.setting.scale * unit, 0.001 * unit);
        EXPECT_EQ(IsRefusedCrossing(*group, tol), s.crossing);
        RecordingSink sink;
        zdGroupOffsetOptions o;
        o.inMM = s.setting.inMM;
        o.tolerance = tol;
        o.distance = -0.3 * s.setting.scale * unit;
        o.diagnostics = &sink;
        const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(o);
        EXPECT_EQ(r.contours == nullptr, s.crossing);
        EXPECT_EQ(sink.Has("ZdSelfCrossingText"), s.crossing);
    }
}

// Corners where two arcs meet doubling back and cross again a little way from the corner, the
// sliver between them enclosing more than a hundred square tolerances but under a tolerance wide: no
// refusal, and every offset, pass and follow-the-axis path of the group offset (split into regions
// and whole on the diagrams) at its distance.  The sliver's tip sits at the end of a spike from a
// rectangle, turned and placed anywhere.
TEST(zdOffsetProperty, HairlineSliversAtCornersDoublingBackAreOffset) {
    const int kSlivers = 60 * PropertyRunFactor();
    OutlineGenerator gen(20261222);
    Findings f;
    for (int i = 0; i < kSlivers; ++i) {
        const Setting& setting = kSettings[size_t(i / 4) % std::size(kSettings)];
        const double unit = setting.inMM ? 1.0 : 1.0 / kMMPerInch;
        // In tolerances: long enough to enclose more than a hundred square ones, under one wide.
        const double tolerances = gen.Uniform(0.2, 0.95);
        const double along = gen.Uniform(160.0 / tolerances, 5000.0);
        // Generated units, in which a tolerance is 0.01 / scale.
        const double tolerance = kToleranceMM / setting.scale;
        const double length = along * tolerance, width = tolerances * tolerance;
        const double share = gen.Uniform(0.2, 0.8); // of the width above the axis
        // The outline runs clockwise along both arcs, into the tip along the lower one and out
        // along the upper one.
        const DoubledBackArc up = DoubledBackArcThrough(length, share * width);
        const DoubledBackArc down = DoubledBackArcThrough(length, -(1 - share) * width);
        const double h = gen.Uniform(0.3, 1.0) * length, x0 = 2.6 * length,
                     x1 = x0 + gen.Uniform(1.0, 3.0) * length;
        const double turn = gen.Uniform(0, 2 * std::numbers::pi);
        const gePoint2 at(gen.Uniform(-2, 2) * length, gen.Uniform(-2, 2) * length);
        auto place = [&](const gePoint2& p) {
            return gePoint2(at.x + p.x * std::cos(turn) - p.y * std::sin(turn),
                            at.y + p.x * std::sin(turn) + p.y * std::cos(turn));
        };
        const std::vector<gePoint2> corners = {down.end, gePoint2(0, 0), up.end, {x0, -h},
                                               {x1, -h}, {x1, h},        {x0, h}};
        const double bulges[] = {-down.bulge, up.bulge, 0, 0, 0, 0, 0};
        GeneratedOutline outline;
        outline.feature = OutlineFeature::Plain;
        outline.contours.emplace_back();
        for (size_t k = 0; k < corners.size(); ++k)
            outline.contours.back().push_back(
                {place(corners[k]), place(corners[(k + 1) % corners.size()]), bulges[k]});
        auto group = GroupOf(outline, setting.scale * unit, 0.001 * unit);
        Case c{i,
               &setting,
               &outline,
               SidesOf(*group),
               kToleranceMM * unit,
               0.0,
               EntryPoint::Group,
               Operation::Offset,
               false};
        c.distance = gen.Uniform(0.02, 0.5) * length * setting.scale * unit;
        const int failuresBefore = f.failures;
        for (const Operation op : {Operation::Offset, Operation::FollowAxis, Operation::Passes})
            for (const bool outwards : {false, true}) {
                if (outwards && op != Operation::Offset)
                    continue;
                c.op = op;
                c.outwards = outwards;
                for (const bool diagrams : {false, true}) {
                    c.diagrams = diagrams;
                    RunGroup(c, *group, f);
                }
            }
        if (f.failures > failuresBefore)
            PrintOutline(i, outline);
        ++f.checked;
    }
    Report(f, kSlivers);
    EXPECT_EQ(f.refusedCrossings, 0);
    EXPECT_EQ(f.gouges, 0);
    EXPECT_EQ(f.failedWalks, 0);
}

// Annuli and slots offset inwards by exactly half their width, where the offset closes up onto the
// middle line: nothing, or closed rings at the distance, through the offset creator and the group
// offset.  The creator used to leave tiny rings along an annulus's middle circle, joined by chords
// that cut inside, and open pieces along a slot's middle line.
TEST(zdOffsetProperty, HalfTheWidthOfAnnuliAndSlotsClosesUp) {
    const int kShapes = 200 * PropertyRunFactor();
    OutlineGenerator gen(20261219);
    Findings f;
    for (int i = 0; i < kShapes; ++i) {
        const Setting& setting = kSettings[size_t(i / 2) % std::size(kSettings)];
        const double unit = setting.inMM ? 1.0 : 1.0 / kMMPerInch;
        GeneratedOutline outline;
        gePoint2 c(gen.Uniform(-5, 5), gen.Uniform(-5, 5));
        double halfWidth = 0.0;
        if (i % 2 == 0) {
            // Circles as two half arcs: the outline anticlockwise, the hole clockwise.
            const double r = gen.Uniform(0.5, 6), w = gen.Uniform(0.3, 4);
            const double R = r + w;
            outline.contours.push_back(
                {{{c.x + R, c.y}, {c.x - R, c.y}, 1.0}, {{c.x - R, c.y}, {c.x + R, c.y}, 1.0}});
            outline.contours.push_back(
                {{{c.x + r, c.y}, {c.x - r, c.y}, -1.0}, {{c.x - r, c.y}, {c.x + r, c.y}, -1.0}});
            halfWidth = w / 2;
            outline.feature = OutlineFeature::Annulus;
        } else {
            // Drawn on a whole-millimetre grid, as a slot usually is.
            const double h = 0.5 * gen.Int(1, 4), len = gen.Int(1, 12);
            c = gePoint2(std::round(c.x), std::round(c.y));
            outline.contours.push_back({{{c.x, c.y - h}, {c.x + len, c.y - h}, 0.0},
                                        {{c.x + len, c.y - h}, {c.x + len, c.y + h}, 1.0},
                                        {{c.x + len, c.y + h}, {c.x, c.y + h}, 0.0},
                                        {{c.x, c.y + h}, {c.x, c.y - h}, 1.0}});
            halfWidth = h;
            outline.feature = OutlineFeature::Slot;
        }
        Case cs{i,
                &setting,
                &outline,
                {},
                kToleranceMM * unit,
                halfWidth * setting.scale * unit,
                EntryPoint::Creator,
                Operation::Offset,
                false};
        auto group = GroupOf(outline, setting.scale * unit, 0.001 * unit);
        cs.sides = SidesOf(*group);
        zdVoronoiDiagram diagram(
            group.get(),
            zdVoronoiDiagram::Options{.job = utJobContext::InUnits(setting.inMM), .keepArcs = true});
        if (diagram.IsFailed())
            f.Fail(cs.Describe() + ": no diagram");
        else
            RunCreator(cs, diagram, f);
        cs.entry = EntryPoint::Group;
        RunGroup(cs, *group, f);
        ++f.checked;
    }
    Report(f, kShapes);
    EXPECT_EQ(f.gouges, 0);
}

// Vertices 1e-9 to 1e-5 apart: one or two such pairs in an outline, or two parts that nearly touch
// at a vertex.
TEST(zdOffsetProperty, NearCoincidentVertexPairsLeaveNoStrayPoints) {
    const int kPairOutlines = kOutlines / 20;
    const Findings f = RunProperty(20261216, kPairOutlines, kSettings,
                                   {OutlineFeature::NearCoincidentPair, OutlineFeature::NearlyTouchingParts});
    Report(f, kPairOutlines);
    EXPECT_EQ(f.gouges, 0);
    EXPECT_EQ(f.failedWalks, 0);
}

// A cluster of vertices a hair apart at one corner: no stray point or spike is left beside the
// offsets, whichever way and through whichever group offset.  The polygon offset used to keep a
// spike back to the cluster in every outward ring where the cluster's facets crossed each other.
TEST(zdOffsetProperty, ClustersOfVerticesLeaveNoStrayPoints) {
    const int kClusterOutlines = kOutlines / 10;
    const Findings f =
        RunProperty(20261220, kClusterOutlines, kSettings, {OutlineFeature::PointCluster}, true);
    Report(f, kClusterOutlines);
    EXPECT_EQ(f.gouges, 0);
    EXPECT_EQ(f.failedWalks, 0);
}

// Corners rounded by arcs tangent to both sides, of radii down to 1e-5, and corners turning by a
// hair: every offset holds its distance at the nearly vanished tangent joints.
TEST(zdOffsetProperty, NearlyVanishingTangentJointsKeepTheDistance) {
    const int kFilletOutlines = kOutlines / 10;
    const Findings f = RunProperty(20261221, kFilletOutlines, kSettings, {OutlineFeature::TinyFillets}, true);
    Report(f, kFilletOutlines);
    EXPECT_EQ(f.gouges, 0);
    EXPECT_EQ(f.failedWalks, 0);
}

// Coordinates of 1e3 to 1e5: closed rings at the distance, and follow-the-axis depths that hold the
// clearance.  Outlines 1e5 across cost ten times the small ones (their arcs reach the diagram as
// thousands of chords): fewer outlines here.
TEST(zdOffsetProperty, LargeCoordinatesKeepClosedRings) {
    const int kLargeOutlines = kOutlines / 20;
    const Findings f = RunProperty(20261214, kLargeOutlines, kLargeSettings);
    Report(f, kLargeOutlines);
    EXPECT_EQ(f.failedWalks, 0);
}

// Coordinates of 1e6: the diagrams' input grid must stay well inside the tolerance there too.  Each
// outline costs about a second (its arcs reach the diagram as tens of thousands of chords): a few.
TEST(zdOffsetProperty, HugeCoordinatesKeepTheTolerance) {
#ifdef __SANITIZE_ADDRESS__
    const int kHugeOutlines = 1 * PropertyRunFactor();
#else
    const int kHugeOutlines = 4 * PropertyRunFactor();
#endif
    const Findings f = RunProperty(20261217, kHugeOutlines, kHugeSettings);
    Report(f, kHugeOutlines);
    EXPECT_EQ(f.gouges, 0);
    EXPECT_EQ(f.failedWalks, 0);
}

} // namespace zdOffsetPropertyTest
