// Random 3D roughing and finishing jobs over random height-grid models, each written through
// LinuxCNC's post-processor, read back by LinuxCNC's interpreter and replayed into the gouge
// checker's independent grid, whose cells stand on the model's samples.  Models are domes, cones,
// pyramids, boxes with vertical walls, ridges and pits narrower than the tool, plateaus at exactly
// a Z level, shapes running off the block's edge and undefined cells, on a base; jobs in mm and
// inches with Z zero on the top or on the table; end mills, ball noses, radiused end mills,
// engraving tools and V-bits; every roughing strategy and both finishing strategies, inside the
// material rectangle or a drawn boundary grown by a random boundary offset.
//
// Later kinds enter the same draw from a stream of their own, so that the jobs as first drawn stay
// as they were (the recorded reproducers run in that form): models rasterised from triangle
// meshes (steep facets, overhangs and floating solids whose undersides no tool reaches, walls
// thinner than the tool, open faceted sheets), components scaled, turned, tilted and placed partly
// off the block and rendered through the component tree as the composite model is, models
// standing above the block's top and void around their components; tapered ball noses and form
// tools of drawn profiles; tiny and huge stepovers, the 3D tolerance at its limits, large roughing
// allowances, finishing with ramps, a second raster across the first, each boundary pass and a
// coarse or fine flat tolerance.
//
// Each job is checked at the model's samples: finishing never cuts below the model, roughing never
// brings the tool within the allowance of it, nothing is cut below the block's bottom off the
// model, nothing is cut farther outside the boundary than its offset and the tool's radius, and no
// rapid passes through material still standing.  Roughing also clears what its tool reaches: every
// Z level at which the tool fits somewhere is cut, and with an end mill round every place it fits;
// raster roughing cuts each layer and comes down to the lowest place its lines surely reach.
//
// GRAVIX_3D_CASES (a number) runs that many jobs of each strategy instead of the few of CI;
// scripts/gouge-property-run.sh runs the large set.  GRAVIX_3D_ONLY (an index) runs that job alone
// and prints its model, tool, settings and the worst places.  GRAVIX_PROPERTY_SEED draws other
// jobs; GRAVIX_3D_FIRST_DRAWN (any value) draws them as they were before the later kinds.
#include "Calc3dRandomJobs.h"
#include "CalcJobSupport.h"
#include "CalcPostSupport.h"
#include "GougeChecker.h"
#include "RoughingReach.h"
#include "support/ShippedPosts.h"

#include "calc/calc3dMachining.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcCutter.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcFormTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcRadiusedEndMillTool.h"
#include "machining/mcRadiusedEngravingTool.h"
#include "machining/mcRoughMachineData.h"
#include "machining/mcToolpathProjector.h"
#include "machining/mcVBitTool.h"
#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "model/cmModelNode.h"
#include "model/cmModelTree.h"
#include "model/roughing/triRoughingStrategies.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "tests/support/PolygonDistance.h"
#include "util/utToolpathTolerances.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

namespace calc3dMachiningPropertyTest {

using namespace calc3dJobs;

// Jobs of each strategy in the CI run.
constexpr int kCiCases = 2;
// Checks allow the job's tolerance plus this, mm: the float heights of the model and the grid.
constexpr double kCheckSlackMM = 0.002;

int CaseCount() {
    return PropertyCaseCount("GRAVIX_3D_CASES", kCiCases);
}
// Whether the jobs are drawn as they first were, without the later kinds (GRAVIX_3D_FIRST_DRAWN).
bool FirstDrawn() {
    return std::getenv("GRAVIX_3D_FIRST_DRAWN") != nullptr;
}
int OnlyCase() {
    return PropertyOnlyCase("GRAVIX_3D_ONLY");
}

// ---- The checks -----------------------------------------------------------------------------------

// The failures of one strategy's run: each job's lines, and per kind of failure (the
// description's first word, with how many tolerances deep for a cut) the jobs it hit.
struct Failures {
    // `depth`: how far past what must stay, in the job's tolerances (0: not a cut).
    void Add(int index, const Case& c, const std::string& what, double depth = 0.0) {
        std::ostringstream text;
        text << "job " << index << (c.widened ? "" : " as first drawn");
        if (c.seed != PropertySeed())
            text << " of seed " << c.seed;
        text << " (" << ToolName(c.toolKind) << ", " << ModelName(c.modelKind) << ", "
             << (c.inMM ? "mm" : "inch") << (c.zOrigin == Z_TOP ? ", Z top" : ", Z table")
             << (c.boundary.empty() ? "" : ", boundary") << "): " << what;
        lines.push_back(text.str());
        std::string kind = what.substr(0, what.find(':'));
        if (depth > 0.0)
            kind += depth <= 3 ? " (up to 3 tolerances)" : depth <= 10 ? " (3 to 10)" : " (over 10)";
        kinds[kind].insert(index);
        worst[kind] = std::max(worst[kind], depth);
        byTool[ToolName(c.toolKind)].insert(index);
        byModel[ModelName(c.modelKind)].insert(index);
        failedJobs.insert(index);
    }
    // The counts and the first `shown` failed jobs' lines.
    std::string Report(size_t shown = 25) const {
        std::ostringstream text;
        text << failedJobs.size() << " failed jobs in " << jobs << " jobs (" << made << " made a toolpath, "
             << refused << " refused)";
        if (levels)
            text << "; " << levels << " levels the tool fits at, " << covered << " of them checked for cover";
        for (const auto& [kind, which] : kinds) {
            text << "; " << kind << ": " << which.size();
            if (worst.at(kind) > 0.0)
                text << " (worst " << worst.at(kind) << " tolerances)";
        }
        text << "; by tool:";
        for (const auto& [tool, which] : byTool)
            text << " " << tool << " " << which.size();
        text << "; by model:";
        for (const auto& [model, which] : byModel)
            text << " " << model << " " << which.size();
        for (size_t i = 0; i < lines.size() && i < shown; ++i)
            text << "\n  " << lines[i];
        return text.str();
    }
    std::vector<std::string> lines;
    std::map<std::string, std::set<int>> kinds, byTool, byModel;
    std::map<std::string, double> worst;
    std::set<int> failedJobs;
    int jobs = 0, made = 0, refused = 0;
    int levels = 0, covered = 0; // roughing's levels (and layers) checked, and for an end mill's cover
};

class ThreeDProperty : public PostedCut {
protected:
    void SetUp() override {
        PostedCut::SetUp();
        m_savedBlock = GetAppMaterialBlock();
        m_savedInMM = InMM();
        m_saved3dToleranceMM = GetDefaultToolpathTolerance(true, kTolerance3d);
    }
    void TearDown() override {
        GetAppMaterialBlock() = m_savedBlock;
        SetAppInMM(m_savedInMM);
        SetDefaultToolpathTolerance(m_saved3dToleranceMM, true, false, kTolerance3d);
    }
    // A job drawn with another seed.
    struct SeededJob {
        unsigned seed;
        int index;
    };
    void Run(Strategy strategy, std::initializer_list<int> formerFailures = {},
             std::initializer_list<SeededJob> seededFailures = {},
             std::initializer_list<int> knownFailures = {});
    // `alter`: a change made to the moves read back before they are checked (a fault planted).
    void Check(int index, const Case& c, Failures& failures,
               const std::function<void(std::vector<Rs274Motion>&)>& alter = {});

private:
    mcMaterialBlock m_savedBlock;
    bool m_savedInMM = true;
    double m_saved3dToleranceMM = 0.0;
};

// The deepest a rapid's tool comes into the material standing in `grid` along a..b (positive:
// into it), sampled every half cell.
double RapidIntoMaterial(const GougeGrid& grid, const GougeTool& tool, const gePoint3& a, const gePoint3& b,
                         gePoint2& where) {
    double worst = -1e300;
    if (a.z >= grid.Surface() && b.z >= grid.Surface())
        return worst;
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const int steps = std::max(1, int(std::ceil(length / (0.5 * grid.Cell()))));
    for (int k = 0; k <= steps; ++k) {
        const double t = double(k) / steps;
        const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t, z = a.z + (b.z - a.z) * t;
        if (z >= grid.Surface())
            continue;
        for (double gy = y - tool.radius; gy <= y + tool.radius + grid.Cell(); gy += grid.Cell())
            for (double gx = x - tool.radius; gx <= x + tool.radius + grid.Cell(); gx += grid.Cell()) {
                const int i = int(std::floor((gx - grid.CellX(0)) / grid.Cell() + 0.5));
                const int j = int(std::floor((gy - grid.CellY(0)) / grid.Cell() + 0.5));
                if (i < 0 || j < 0 || i >= grid.CellsX() || j >= grid.CellsY())
                    continue;
                const double d = std::hypot(grid.CellX(i) - x, grid.CellY(j) - y);
                if (d > tool.radius)
                    continue;
                const double into = grid.HeightAt(grid.CellX(i), grid.CellY(j)) - (z + tool.EdgeHeight(d));
                if (into > worst)
                    worst = into, where = gePoint2(grid.CellX(i), grid.CellY(j));
            }
    }
    return worst;
}

// ---- What roughing leaves -------------------------------------------------------------------------

// Whether the roughing's moves clear what its tool can reach, from the model's samples alone (the
// limit kept at each, absolute) and the moves read back (null: no toolpath).  Every tool is taken as
// its cylinder, which holds its shape: where the cylinder fits, the tool fits.
//
// Z levels lie a step-down apart from the block's top down to its bottom; the program cuts a level
// where the cylinder fits beside the cells standing above it (the model grown by the allowance,
// each sample's cell a square about it) and inside the boundary grown by its offset.  So wherever
// the cylinder, widened by a margin, stands clear of every sample above a level and inside the
// boundary, a move must end at that level.  With raster lines and no profile a level is only
// surely crossed by a line where the clear place is a step-over wide.  For an end mill each such
// centre must lie within the radius of a move at that level: there the raster lines a step-over
// apart and the profile round the area, or the pocket's rings, pass within the radius of every
// centre (without the profile, only of those a half step-over inside the area; the lines end at
// its edge and may miss a sliver of it).  A ball nose's or a V-bit's tip clears only its own track
// at a level: it is checked for the levels alone.
//
// Raster roughing drapes the tool grown by the allowance along lines a step-over apart, and cuts
// layers a step-down apart down to its deepest point when that lies over 1.05 step-downs deep.
// Where a cylinder of the radius and allowance stands clear of the samples (each grown by the
// allowance) above a height over a disc a half step-over and a cell wider, a line crosses the disc
// and the drape comes down to that height within the tolerance there: no deeper than the lowest
// such height is the deepest cut, and every layer above it has a move ending at its height.
void CheckClearing(int index, const Case& c, const mcTool& tool, const RecordingSink& sink,
                   const std::vector<Rs274Motion>* motions, const std::vector<double>& limit,
                   double tolerance, double allowance, double rounding, Failures& failures) {
    const bool only = OnlyCase() >= 0;
    const double r = tool.GetRadius(c.inMM), stepover = tool.GetStepover(c.inMM),
                 stepdown = tool.GetStepdown(c.inMM);
    const double offsetTolerance = c.inMM ? kZdGroupOffsetToleranceMM : kZdGroupOffsetToleranceInch;
    const double slack = c.U(kCheckSlackMM) + rounding;
    // The area is grown by the offset (and for Z levels by the radius), cut round the cells and
    // shrunk by the radius: four steps at the offsetting's tolerance; its lines and profiles lie
    // within the job's tolerance.
    const double margin = 4 * offsetTolerance + tolerance + slack;
    std::vector<gePoint2> region = c.boundary;
    if (region.empty())
        region = {{0, 0}, {c.width, 0}, {c.width, c.height}, {0, c.height}};
    std::array<double, 4> extent{1e300, 1e300, -1e300, -1e300};
    for (const gePoint2& p : region)
        extent = {std::min(extent[0], p.x), std::min(extent[1], p.y), std::max(extent[2], p.x),
                  std::max(extent[3], p.y)};
    const RoughingReach reach(
        c.nx, c.ny, c.cell,
        [&](double x, double y) { return SignedDistance(region, x, y) - c.boundaryOffset; }, extent,
        std::max(0.0, c.boundaryOffset) + r + allowance + stepover + 2 * c.cell);
    // A move's end at height z, read back.
    auto at = [&](double from, double to, double z) {
        return std::fabs(from - z) <= slack && std::fabs(to - z) <= slack;
    };
    std::vector<double> ends; // the heights cutting moves end at
    if (motions)
        for (const Rs274Motion& m : *motions)
            if (m.kind != Rs274Motion::traverse)
                ends.push_back(m.z);
    auto endsAt = [&](double z) {
        return std::any_of(ends.begin(), ends.end(), [&](double e) { return at(e, e, z); });
    };
    const bool declined =
        std::find(sink.reported.begin(), sink.reported.end(), "ZLevelFailed") != sink.reported.end();
    if (declined) {
        // A level that could not be worked out makes no toolpath, and says so.
        ++failures.refused;
        if (motions)
            failures.Add(index, c, "declined: a toolpath and ZLevelFailed");
        return;
    }
    if (c.strategy == Strategy::Raster) {
        std::vector<double> grown(limit.size());
        for (int j = 0; j < c.ny; ++j)
            for (int i = 0; i < c.nx; ++i) {
                const float h = c.heights[size_t(j) * size_t(c.nx) + size_t(i)];
                grown[size_t(j) * size_t(c.nx) + size_t(i)] =
                    c.Bottom() + (h == utFloatGrid::kNoHeight ? 0.0 : double(h)) + allowance;
            }
        // The lines are clipped to the boundary, and the drape lifts the tool off the model's edge.
        const double wide = stepover / 2 + c.cell + margin;
        const std::array<double, 4> box{wide, wide, (c.nx - 1) * c.cell - wide, (c.ny - 1) * c.cell - wide};
        const double lowest = reach.Lowest(grown, r + allowance + wide, {.inset = wide, .box = &box});
        const double deepestAllowed = lowest + tolerance + slack;
        if (only)
            printf("raster: the tool reaches %g\n", lowest);
        if (!(deepestAllowed < c.Top()))
            return;
        if (!motions) {
            std::ostringstream text;
            text << "none: no toolpath, though the tool reaches " << lowest;
            failures.Add(index, c, text.str());
            return;
        }
        const double deepest = ends.empty() ? c.Top() : *std::min_element(ends.begin(), ends.end());
        if (deepest > deepestAllowed) {
            std::ostringstream text;
            text << "deepest: cut to " << deepest << ", the tool reaches " << lowest;
            failures.Add(index, c, text.str());
        }
        if (c.Top() - deepestAllowed <= 1.05 * stepdown + slack)
            return;
        int missing = 0, layers = 0;
        double first = 0.0;
        for (double z = c.Top() - stepdown; z > deepestAllowed + slack; z -= stepdown) {
            ++layers;
            ++failures.levels;
            if (!endsAt(z) && missing++ == 0)
                first = z;
        }
        if (missing) {
            std::ostringstream text;
            text << "levels: " << missing << " of " << layers << " layers uncut, the first at " << first;
            failures.Add(index, c, text.str());
        }
        return;
    }
    const bool sparse = c.strategy != Strategy::ZLevelOffset && c.profile == int(triZLevelProfile::None);
    const double wide = margin + (sparse ? stepover / 2 : 0.0);
    // A sample's cell reaches 0.71 of a cell from it.
    const double clear = r + 0.7072 * c.cell + wide;
    // Only a cylinder over a sample (the model below the level there) takes material off at the
    // level: where the model stands above the level everywhere, the program stops, and a centre
    // off the block then cuts air.
    const double touch = r - slack;
    int missing = 0, levels = 0, uncutLevels = 0;
    double first = 0.0;
    std::ostringstream uncut;
    for (double z = c.Top() - stepdown; z >= c.Bottom() + 0.001; z -= stepdown) {
        const std::vector<char> fits = reach.Fits(limit, z - slack, clear, {.inset = wide, .touch = touch});
        if (std::find(fits.begin(), fits.end(), 1) == fits.end())
            break; // the areas only shrink with depth
        ++levels;
        ++failures.levels;
        if (only)
            printf("level %g: the tool fits at %td centres, %s\n", z, std::count(fits.begin(), fits.end(), 1),
                   endsAt(z) ? "cut" : "uncut");
        if (!motions) {
            std::ostringstream text;
            text << "none: no toolpath, though the tool fits at " << z;
            failures.Add(index, c, text.str());
            return;
        }
        if (!endsAt(z)) {
            if (missing++ == 0)
                first = z;
            continue;
        }
        if (c.toolKind != ToolKind::EndMill)
            continue;
        ++failures.covered;
        const std::vector<double> near =
            reach.SquaredDistanceToMoves(*motions, motions->front().x, motions->front().y, motions->front().z,
                                         [&](const Rs274Motion& m, double from) {
                                             return m.kind != Rs274Motion::traverse && at(from, m.z, z);
                                         });
        // A lattice point marked lies within 0.71 + 0.13 of a cell of the axis.
        const double within = (r + 0.84 * c.cell + tolerance + slack) / c.cell;
        int count = 0;
        gePoint2 where;
        for (int j = 0; j < reach.CellsY(); ++j)
            for (int i = 0; i < reach.CellsX(); ++i) {
                const size_t k = reach.Index(i, j);
                if (fits[k] && near[k] > within * within && count++ == 0)
                    where = gePoint2(reach.X(i), reach.Y(j));
            }
        if (count && uncutLevels++ == 0)
            uncut << "uncut: " << count << " centres at " << z << " (first at " << where.x << ", " << where.y
                  << ")";
    }
    if (only)
        printf("Z levels: the tool fits at %d, %d uncut, %d left partly\n", levels, missing, uncutLevels);
    if (missing) {
        std::ostringstream text;
        text << "levels: " << missing << " of " << levels << " levels the tool fits at uncut, the first at "
             << first;
        failures.Add(index, c, text.str());
    }
    if (uncutLevels) {
        uncut << " and " << uncutLevels - 1 << " more levels";
        failures.Add(index, c, uncut.str());
    }
}

void ThreeDProperty::Check(int index, const Case& c, Failures& failures,
                           const std::function<void(std::vector<Rs274Motion>&)>& alter) {
    const bool only = OnlyCase() >= 0;
    GetAppMaterialBlock().Setup(c.inMM, c.width, c.height, c.thickness, BLC, gePoint2(0, 0), c.zOrigin);
    SetAppInMM(c.inMM);
    // The job's own 3D tolerance, or the one the test started with.
    SetDefaultToolpathTolerance(c.tolerance3d > 0 ? c.tolerance3d : c.U(m_saved3dToleranceMM), c.inMM, false,
                                kTolerance3d);
    const mcMaterialBlock& block = GetAppMaterialBlock();
    const utJobContext job = utJobContext::InUnits(c.inMM);
    cmMeshModel model(c.nx, c.ny, c.width, c.height);
    model.SetOrigin(0, 0, float(c.Bottom()));
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i)
            model.SetHeight(i, j, c.heights[size_t(j) * size_t(c.nx) + size_t(i)]);
    const std::unique_ptr<mcTool> tool = MakeTool(c);
    std::unique_ptr<zdContourGroup> boundary;
    if (!c.boundary.empty()) {
        boundary = std::make_unique<zdContourGroup>(true);
        auto contour = std::make_unique<zdContour>(c.U(0.001));
        contour->AppendPoint(c.boundary.front().x, c.boundary.front().y);
        for (size_t k = 1; k <= c.boundary.size(); ++k) {
            const gePoint2& p = c.boundary[k % c.boundary.size()];
            contour->LineTo(gePoint3(p.x, p.y, 0));
        }
        boundary->AddTail(contour.release());
    }
    mcToolpathPosData position(job);
    position.InMM = c.inMM;
    position.SafeZGap = float(c.U(5.0));
    position.StartZGap = float(c.U(2.0));
    position.HomeX = position.HomeY = position.HomeA = 0.0f;
    position.HomeZ = float(c.Top() + c.U(20.0));
    RecordingSink sink;
    calc3dRequest request;
    request.job = job;
    request.block = &block;
    request.posData = position;
    request.tool = tool.get();
    request.boundary = boundary.get();
    request.model = &model;
    request.diagnostics = &sink;
    const bool roughing = IsRoughing(c.strategy);
    if (only)
        printf("job %d: %s, %s %s, block %g x %g x %g, cells %g (%d x %d), Z %s\n%s\ntool %s dia %g step "
               "down %g over %g angle %g flat %g corner %g\nallowance %g, boundary offset %g, raster angle "
               "%g, profile %d, %zu boundary points\n",
               index, StrategyName(c.strategy), c.inMM ? "mm" : "inch", "", c.width, c.height, c.thickness,
               c.cell, c.nx, c.ny, c.zOrigin == Z_TOP ? "top" : "table", c.modelText.c_str(),
               ToolName(c.toolKind), c.data.ToolDia, c.data.Stepdown, c.data.Stepover, c.angle,
               c.flatDiameter, c.corner, c.allowance, c.boundaryOffset, c.rasterAngle, c.profile,
               c.boundary.size());
    if (only) {
        printf("%s model%s; tip radius %g; %s\n", ModelName(c.modelKind),
               c.widened ? "" : " (as first drawn)", c.tipRadius, c.settingsText.c_str());
        for (const gePoint2& p : c.formProfile)
            printf("  form profile %g, %g\n", p.x, p.y);
        // The test's own shape of the tool beside the tool's samples of it.
        double lift = 0.0;
        const GougeTool shape = CheckTool(c, *tool, 0.0, lift);
        for (int k = 0; k <= 8; ++k) {
            const double d = shape.radius * k / 8;
            printf("  at %g: edge %g, the tool's own %g\n", d, shape.EdgeHeight(d) + lift,
                   tool->GetHeightAtRadius(float(d), c.inMM));
        }
        double above = 0.0, aboveAt = 0.0, below = 0.0, belowAt = 0.0;
        for (int k = 0; k <= 4096; ++k) {
            const double d = shape.radius * k / 4096;
            const double off = tool->GetHeightAtRadius(float(d), c.inMM) - (shape.EdgeHeight(d) + lift);
            if (off > above)
                above = off, aboveAt = d;
            if (off < below)
                below = off, belowAt = d;
        }
        printf("  the tool's own edge: up to %g above at %g, %g below at %g\n", above, aboveAt, below,
               belowAt);
    }
    calc3dResult result;
    double tolerance = 0.0, allowance = 0.0;
    if (roughing) {
        mcRoughMachineData record(job);
        record.RoughingAllowance = c.allowance;
        record.Allowance = c.boundaryOffset;
        record.DoZLevelRoughing = c.strategy != Strategy::Raster;
        record.ZLevelStrategy = c.strategy == Strategy::ZLevelY        ? 1
                                : c.strategy == Strategy::ZLevelOffset ? 2
                                                                       : 0;
        record.ZLevelProfile = c.profile;
        record.RoughingRasterAngle = c.rasterAngle;
        tolerance = calcRoughingTolerance(job, block);
        allowance = calcRoughingAllowance(c.allowance, tolerance);
        result = CreateRoughingToolpath(record, request);
    } else {
        mcPocketParameterData record(job);
        record.Name = QStringLiteral("3D Finish");
        record.Tolerance = c.flatTolerance;
        record.DoRamping = c.ramp;
        record.RampDistance = c.rampDistance;
        record.ProfilePassType = static_cast<decltype(record.ProfilePassType)>(c.profilePass);
        record.Do2ndRaster = c.secondRaster;
        record.CutDepth = std::min(c.U(1.0), c.data.Stepdown);
        record.Allowance = c.boundaryOffset;
        record.DoRasterClearance = c.strategy == Strategy::FinishRaster;
        record.RasterAngle = c.rasterAngle;
        record.CutDirection = mcCutDirection(c.conventional ? 1 : 0);
        tolerance = job.DefaultToolpathTolerance(kTolerance3d);
        const std::unique_ptr<zdContourGroup> resolved = calc3dBoundary(request);
        if (resolved)
            result = CalculateFinishToolpath(*resolved, record, request);
    }
    // What must stay at each sample: the model, grown for roughing by the allowance in every
    // direction (undefined samples are the base for roughing, and the block's bottom for finishing,
    // which lifts over them).
    const double baseHeight = 0.0;
    auto height = [&](int i, int j) {
        const float h = c.heights[size_t(j) * size_t(c.nx) + size_t(i)];
        return h == utFloatGrid::kNoHeight ? baseHeight : double(h);
    };
    std::vector<double> limit(size_t(c.nx) * size_t(c.ny));
    const int reach = roughing ? int(std::floor(allowance / c.cell)) : 0;
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i) {
            double best = -1e300;
            for (int q = std::max(0, j - reach); q <= std::min(c.ny - 1, j + reach); ++q)
                for (int p = std::max(0, i - reach); p <= std::min(c.nx - 1, i + reach); ++p) {
                    const double dSq = ((p - i) * (p - i) + (q - j) * (q - j)) * c.cell * c.cell;
                    if (roughing && dSq <= allowance * allowance)
                        best = std::max(best, height(p, q) + std::sqrt(allowance * allowance - dSq));
                    else if (!roughing && p == i && q == j)
                        best = height(p, q);
                }
            // Above the block's top there is nothing to keep.
            limit[size_t(j) * size_t(c.nx) + size_t(i)] = std::min(c.Top(), c.Bottom() + best);
        }
    ++failures.jobs;
    // A V-bit and a form tool have no copy grown by the allowance: raster roughing refuses them.
    const bool refuse =
        c.strategy == Strategy::Raster && (c.toolKind == ToolKind::VBit || c.toolKind == ToolKind::Form);
    if (refuse) {
        ++failures.refused;
        if (result.toolpath)
            failures.Add(index, c, "refusal: raster roughing with a V-bit made a toolpath");
        return;
    }
    if (!result.toolpath) {
        if (only)
            printf("no toolpath: %s\n", result.messageId);
        // Roughing rightly makes nothing where the model leaves nothing to cut; finishing always
        // has a surface to follow, unless the tool fits nowhere in the boundary (shrunk by a
        // negative offset) or its axis passes over no model.  The axis keeps the first pass's
        // inset (the tool's width at the cut depth) inside the boundary grown by its offset, its
        // passes lie a stepover apart, and it is lifted wherever a sample of the cell under it is
        // undefined: it surely meets the model where a square of defined samples more than a
        // stepover and two cells a side lies that far inside (components placed elsewhere, void
        // around them, slivers of a model along the boundary pass no such test).
        std::vector<gePoint2> region = c.boundary;
        if (region.empty())
            region = {{0, 0}, {c.width, 0}, {c.width, c.height}, {0, c.height}};
        const double inset = mcCutter::ForJob(*tool, job)
                                 .RadiusAtDepth(std::min(c.U(1.0), c.data.Stepdown), mcDepthWidth::KindRule);
        const int half = int(std::ceil(c.data.Stepover / 2 / c.cell)) + 2;
        const double reach = c.boundaryOffset - inset - (half + 1) * c.cell;
        // Defined samples in the rectangle of columns 0..i-1 and rows 0..j-1.
        std::vector<int> defined(size_t(c.nx + 1) * size_t(c.ny + 1), 0);
        auto sum = [&](int i, int j) -> int& { return defined[size_t(j) * size_t(c.nx + 1) + size_t(i)]; };
        for (int j = 0; j < c.ny; ++j)
            for (int i = 0; i < c.nx; ++i)
                sum(i + 1, j + 1) =
                    sum(i, j + 1) + sum(i + 1, j) - sum(i, j) +
                    int(c.heights[size_t(j) * size_t(c.nx) + size_t(i)] != utFloatGrid::kNoHeight);
        bool anyHeight = false;
        for (int j = half; j + half < c.ny && !anyHeight; ++j)
            for (int i = half; i + half < c.nx && !anyHeight; ++i)
                anyHeight = sum(i + half + 1, j + half + 1) - sum(i - half, j + half + 1) -
                                    sum(i + half + 1, j - half) + sum(i - half, j - half) ==
                                (2 * half + 1) * (2 * half + 1) &&
                            SignedDistance(region, i * c.cell, j * c.cell) <= reach;
        if (!roughing && std::string(result.messageId) != "PocketNothingToCut" && anyHeight)
            failures.Add(index, c, std::string("none: ") + result.messageId);
        if (roughing)
            CheckClearing(index, c, *tool, sink, nullptr, limit, tolerance, allowance, 0.0, failures);
        return;
    }
    ++failures.made;
    const char* const postFile = c.inMM ? "LinuxCNC_mm.pp" : "LinuxCNC_inch.pp";
    std::vector<Rs274Motion> motions = Written(*result.toolpath, postFile);
    if (alter)
        alter(motions);
    if (motions.empty()) {
        failures.Add(index, c, "post: nothing written or read back");
        return;
    }
    // Each coordinate read back lies up to `rounding` off the program's: across, the tool stands
    // up to the square root of 2 times that off, granted by eroding the checker's tool by that
    // more; along Z, granted as slack.
    const double rounding = PostRounding(postFile);
    const double slack = c.U(kCheckSlackMM) + rounding;
    double lift = 0.0;
    const GougeTool cutter = CheckTool(c, *tool, tolerance + std::sqrt(2.0) * rounding, lift);
    const double r = tool->GetRadius(c.inMM);
    // The grid's cells stand on the model's samples and reach past the block by what may be cut.
    const double margin = r + std::max(0.0, c.boundaryOffset) + c.U(3.0);
    const int before = int(std::ceil(margin / c.cell));
    GougeGrid grid(-before * c.cell - c.cell / 2, -before * c.cell - c.cell / 2, c.width + margin,
                   c.height + margin, c.cell, c.Top());
    // Replayed move by move: a rapid may not pass through material still standing.
    double x = motions.front().x, y = motions.front().y, z = motions.front().z;
    double worstRapid = -1e300;
    gePoint2 rapidAt;
    for (const Rs274Motion& m : motions) {
        if (m.kind == Rs274Motion::traverse) {
            gePoint2 where;
            const double into =
                RapidIntoMaterial(grid, cutter, gePoint3(x, y, z), gePoint3(m.x, m.y, m.z), where);
            if (into > worstRapid)
                worstRapid = into, rapidAt = where;
        }
        grid.Replay({m}, cutter, x, y, z);
        x = m.x, y = m.y, z = m.z;
    }
    if (worstRapid > lift + slack) {
        std::ostringstream text;
        text << "rapid: " << worstRapid << " into material at " << rapidAt.x << ", " << rapidAt.y;
        failures.Add(index, c, text.str(), worstRapid / tolerance);
    }
    auto node = [&](double px, double py, int& i, int& j) {
        i = int(std::lround(px / c.cell)), j = int(std::lround(py / c.cell));
        return i >= 0 && j >= 0 && i < c.nx && j < c.ny;
    };
    const GougeGrid::Worst gouge = grid.CutBelow(
        [&](double px, double py) {
            int i, j;
            return node(px, py, i, j);
        },
        [&](double px, double py) {
            int i, j;
            node(px, py, i, j);
            return limit[size_t(j) * size_t(c.nx) + size_t(i)];
        },
        lift + slack);
    if (gouge.cells) {
        std::ostringstream text;
        text << (roughing ? "allowance" : "model") << ": " << gouge.excess << " below at " << gouge.x << ", "
             << gouge.y << " (" << gouge.cells << " samples)";
        failures.Add(index, c, text.str(), gouge.excess / tolerance);
    }
    // Off the model's samples (past the block's edges, where the tool may reach) there is no model
    // to keep, but the table: nothing is cut below the block's bottom.  Undefined samples are
    // checked above, as the base.
    const GougeGrid::Worst floor = grid.CutBelow(
        [&](double px, double py) {
            int i, j;
            return !node(px, py, i, j);
        },
        [&](double, double) { return c.Bottom(); }, lift + slack);
    if (floor.cells) {
        std::ostringstream text;
        text << "floor: " << floor.excess << " below the block's bottom at " << floor.x << ", " << floor.y
             << " (" << floor.cells << " samples)";
        failures.Add(index, c, text.str(), floor.excess / tolerance);
    }
    // Outside the boundary, farther than its offset and the tool's radius, nothing is cut.
    std::vector<gePoint2> region = c.boundary;
    if (region.empty())
        region = {{0, 0}, {c.width, 0}, {c.width, c.height}, {0, c.height}};
    // The boundary is grown by the offset, and for Z levels grown by the radius, cut round the
    // islands and shrunk by the radius again: four steps at the offsetting's (and clipping's)
    // tolerance, 0.01 mm each, which on a small block is above the job's.
    const double offsetTolerance = c.inMM ? kZdGroupOffsetToleranceMM : kZdGroupOffsetToleranceInch;
    const double beyond = c.boundaryOffset + r + std::max(tolerance, 4 * offsetTolerance) + slack;
    const GougeGrid::Worst outside =
        grid.CutBelow([&](double px, double py) { return SignedDistance(region, px, py) > beyond; },
                      [&](double, double) { return c.Top(); }, tolerance + slack);
    if (outside.cells) {
        std::ostringstream text;
        text << "outside: " << outside.excess << " deep at " << outside.x << ", " << outside.y << " ("
             << outside.cells << " samples, "
             << SignedDistance(region, outside.x, outside.y) - c.boundaryOffset - r << " past the limit)";
        failures.Add(index, c, text.str(), outside.excess / tolerance);
    }
    if (roughing)
        CheckClearing(index, c, *tool, sink, &motions, limit, tolerance, allowance, rounding, failures);
    if (only && gouge.cells) {
        // The moves that reach below the limit at the worst sample, and the model around it.
        int gi, gj;
        node(gouge.x, gouge.y, gi, gj);
        const double at = limit[size_t(gj) * size_t(c.nx) + size_t(gi)];
        printf("limit %.5f at sample %d, %d (height %.5f); cut to %.5f\n", at, gi, gj,
               height(gi, gj) + c.Bottom(), grid.HeightAt(gouge.x, gouge.y));
        for (int q = std::max(0, gj - 3); q <= std::min(c.ny - 1, gj + 3); ++q) {
            for (int p = std::max(0, gi - 3); p <= std::min(c.nx - 1, gi + 3); ++p)
                printf(" %9.4f", height(p, q) + c.Bottom());
            printf("\n");
        }
        double exactLift = 0.0;
        const GougeTool exact = CheckTool(c, *tool, 0.0, exactLift);
        printf("the tool itself comes down to %.5f there\n",
               GougeGrid::LowestAt(motions, exact, gouge.x, gouge.y, c.Top()));
        double px = motions.front().x, py = motions.front().y, pz = motions.front().z;
        for (size_t k = 0; k < motions.size(); ++k) {
            const Rs274Motion& m = motions[k];
            const double low = GougeGrid::LowestAt({Rs274Motion{Rs274Motion::traverse, px, py, pz}, m},
                                                   cutter, gouge.x, gouge.y, c.Top());
            if (low < at - lift - slack) {
                printf("move %zu kind %d from %.5f %.5f %.5f to %.5f %.5f %.5f: %.5f\n", k, int(m.kind), px,
                       py, pz, m.x, m.y, m.z, low);
                // Along a straight move: where the tool itself rests on the samples, and where the
                // program's projection drops it.
                if (!roughing && m.kind != Rs274Motion::arc)
                    for (int q = 0; q <= 10; ++q) {
                        const double t = q / 10.0, qx = px + (m.x - px) * t, qy = py + (m.y - py) * t;
                        double rest = c.Bottom();
                        for (int jj = 0; jj < c.ny; ++jj)
                            for (int ii = 0; ii < c.nx; ++ii) {
                                const double d = std::hypot(ii * c.cell - qx, jj * c.cell - qy);
                                if (d <= exact.radius)
                                    rest = std::max(rest, height(ii, jj) + c.Bottom() - exact.EdgeHeight(d));
                            }
                        mcToolpathProjector projector;
                        mcProjectorSetup setup;
                        setup.outsideHeight = -model.GetOriginZ();
                        setup.inMM = c.inMM;
                        projector.Initialise(tool.get(), &model, setup);
                        printf("  at %.1f: move %.5f, rests %.5f, dropped %.5f\n", t, pz + (m.z - pz) * t,
                               rest, projector.HeightAt(gePoint2(qx, qy), true) + model.GetOriginZ());
                    }
            }
            px = m.x, py = m.y, pz = m.z;
        }
    }
    if (only)
        printf("%zu moves; rapid %g; gouge %g at %g, %g; outside %g at %g, %g\n", motions.size(), worstRapid,
               gouge.excess, gouge.x, gouge.y, outside.excess, outside.x, outside.y);
}

// The first CaseCount() jobs, the jobs that once failed in a larger run (each a reproducer of
// the fault it was mended on: as first drawn, or with the other seed of that run), and the jobs
// that still fail for a known cause not mended yet: those are checked and reported as known,
// without failing the test.
void ThreeDProperty::Run(Strategy strategy, std::initializer_list<int> formerFailures,
                         std::initializer_list<SeededJob> seededFailures,
                         std::initializer_list<int> knownFailures) {
    // Each former failure runs as it was drawn when it failed.
    struct Job {
        int index;
        bool widened;
        unsigned seed;
    };
    std::vector<Job> jobs;
    for (int index = 0; index < CaseCount(); ++index)
        jobs.push_back({index, !FirstDrawn(), PropertySeed()});
    for (int index : formerFailures)
        jobs.push_back({index, false, PropertySeed()});
    if (OnlyCase() >= CaseCount())
        jobs.push_back({OnlyCase(), !FirstDrawn(), PropertySeed()});
    if (OnlyCase() < 0)
        for (const SeededJob& job : seededFailures)
            jobs.push_back({job.index, true, job.seed});
    Failures failures;
    for (const Job& job : jobs) {
        if (OnlyCase() >= 0 && job.index != OnlyCase())
            continue;
        Check(job.index, MakeCase(strategy, job.index, job.widened, job.seed), failures);
    }
    const std::set<int> known(knownFailures);
    std::vector<int> unexpected;
    for (int index : failures.failedJobs)
        if (known.count(index))
            printf("%s: job %d is a known failure\n", StrategyName(strategy), index);
        else
            unexpected.push_back(index);
    const bool large = CaseCount() != kCiCases || OnlyCase() >= 0;
    if (large)
        printf("%s: %s\n", StrategyName(strategy), failures.Report(failures.lines.size()).c_str());
    EXPECT_TRUE(unexpected.empty()) << StrategyName(strategy) << ": " << unexpected.size() << " failed jobs"
                                    << (large ? std::string() : ": " + failures.Report());
}

TEST_F(ThreeDProperty, RasterRoughingKeepsTheAllowance) {
    Run(Strategy::Raster, {35, 16, 195});
}
TEST_F(ThreeDProperty, ZLevelRasterXRoughingKeepsTheAllowance) {
    Run(Strategy::ZLevelX, {10});
}
TEST_F(ThreeDProperty, ZLevelRasterYRoughingKeepsTheAllowance) {
    Run(Strategy::ZLevelY, {18}, {{599, 121}});
}
TEST_F(ThreeDProperty, ZLevelOffsetRoughingKeepsTheAllowance) {
    Run(Strategy::ZLevelOffset, {16});
}
TEST_F(ThreeDProperty, OffsetFinishingStaysOnTheModel) {
    Run(Strategy::FinishOffset, {2}, {{419, 189}, {419, 278}});
}
TEST_F(ThreeDProperty, RasterFinishingStaysOnTheModel) {
    Run(Strategy::FinishRaster, {17, 96}, {{311, 160}, {409, 5}, {409, 135}});
}

// A block 40 x 30 x 10 mm, Z zero on top, over a base 1 mm high with a box standing to the top in
// its middle, roughed by a 6 mm end mill 2 mm a step down with an allowance of 0.3 mm: the tool
// fits round the box at the levels -2, -4, -6 and -8 (the base grown by the allowance lies at
// -8.7), and raster roughing's drape comes down to -8.7.
Case BoxOnABase(Strategy strategy) {
    Case c;
    c.strategy = strategy;
    c.width = 40, c.height = 30, c.thickness = 10, c.cell = 0.5;
    c.nx = 80, c.ny = 60;
    c.heights.assign(size_t(c.nx) * size_t(c.ny), 1.0f);
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i)
            if (std::fabs(i * c.cell - 20) < 5 && std::fabs(j * c.cell - 15) < 4)
                c.heights[size_t(j) * size_t(c.nx) + size_t(i)] = 10.0f;
    c.modelText = "base 1; box 10 x 8 to the top";
    c.data.InMM = true;
    c.data.ToolDia = 6, c.data.Stepdown = 2, c.data.Stepover = 2.4;
    c.data.FeedRate = 1500, c.data.PlungeRate = 500, c.data.ToolNumber = 1;
    c.allowance = 0.3;
    c.profile = int(triZLevelProfile::Last);
    c.flatTolerance = 0.01;
    return c;
}

// The moves that `select` picks, lifted above the block: what they cut is left standing.
std::function<void(std::vector<Rs274Motion>&)> Lift(std::function<bool(const Rs274Motion&)> select) {
    return [select](std::vector<Rs274Motion>& moves) {
        for (Rs274Motion& m : moves)
            if (m.kind != Rs274Motion::traverse && select(m))
                m.z = 1.0;
    };
}

// Roughing that leaves a level, the last levels, part of a level or the deepest pass uncut is
// found; the same roughing left whole is not.
TEST_F(ThreeDProperty, RoughingThatLeavesMaterialItReachesFails) {
    auto atLevel = [](double z) { return [z](const Rs274Motion& m) { return std::fabs(m.z - z) < 1e-3; }; };
    struct Planted {
        Strategy strategy;
        const char* what;
        std::function<void(std::vector<Rs274Motion>&)> alter;
        const char* found; // the kind of failure; null: none
    };
    const Planted cases[] = {
        {Strategy::ZLevelY, "whole", {}, nullptr},
        {Strategy::ZLevelY, "a level lifted", Lift(atLevel(-4)), "levels"},
        {Strategy::ZLevelY, "the last two levels lifted", Lift([](const Rs274Motion& m) { return m.z < -5; }),
         "levels"},
        {Strategy::ZLevelY, "half a level lifted",
         Lift([](const Rs274Motion& m) { return std::fabs(m.z + 6) < 1e-3 && m.x > 20; }), "uncut"},
        {Strategy::ZLevelOffset, "whole", {}, nullptr},
        {Strategy::ZLevelOffset, "the last level lifted", Lift(atLevel(-8)), "levels"},
        {Strategy::Raster, "whole", {}, nullptr},
        {Strategy::Raster, "a layer lifted", Lift(atLevel(-4)), "levels"},
        {Strategy::Raster, "the drape below the last layer raised to it",
         [](std::vector<Rs274Motion>& moves) {
             for (Rs274Motion& m : moves)
                 m.z = std::max(m.z, -8.0);
         },
         "deepest"},
    };
    for (const Planted& planted : cases) {
        Failures failures;
        Check(0, BoxOnABase(planted.strategy), failures, planted.alter);
        EXPECT_EQ(failures.made, 1) << StrategyName(planted.strategy) << ", " << planted.what;
        std::set<std::string> kinds;
        for (const auto& [kind, jobs] : failures.kinds)
            kinds.insert(kind);
        const std::set<std::string> expected =
            planted.found ? std::set<std::string>{planted.found} : std::set<std::string>{};
        EXPECT_EQ(kinds, expected) << StrategyName(planted.strategy) << ", " << planted.what << ":\n"
                                   << failures.Report();
    }
}

// The distance transform against every seed measured one by one, on lattices with rows and
// columns free of seeds and with none at all.
TEST(RoughingReach, SeedDistanceIsExact) {
    std::mt19937 random(7);
    for (const auto& [nx, ny, share] : {std::tuple{1, 1, 2},
                                        {9, 1, 3},
                                        {1, 7, 3},
                                        {23, 17, 40},
                                        {31, 29, 2},
                                        {16, 16, 1000},
                                        {12, 14, 1}}) {
        std::vector<char> seeds(size_t(nx) * size_t(ny), 0);
        for (char& seed : seeds)
            seed = random() % unsigned(share) == 0;
        const std::vector<double> d = SquaredSeedDistance(seeds, nx, ny);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                double best = kFarSquared;
                for (int q = 0; q < ny; ++q)
                    for (int p = 0; p < nx; ++p)
                        if (seeds[size_t(q) * size_t(nx) + size_t(p)])
                            best = std::min(best, double((p - i) * (p - i) + (q - j) * (q - j)));
                ASSERT_EQ(d[size_t(j) * size_t(nx) + size_t(i)], best)
                    << nx << " x " << ny << " at " << i << ", " << j;
            }
    }
}

} // namespace calc3dMachiningPropertyTest
