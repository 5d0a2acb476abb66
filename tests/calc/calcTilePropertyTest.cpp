// Random jobs saved in tiles: profiles with tabs, ramps and leads, offset and raster pockets with
// ramps, V-carvings, drilling, 3D finishing and moves made by hand (ramps from the start height or
// from safe Z as the toolpath's first cut) on one block, cut into a random grid of tiles (with and
// without overlaps and outer borders, separate or fed through), every tile written through a
// random shipped post-processor and LinuxCNC's, read back by LinuxCNC's interpreter and checked
// against the same job written untiled through the same post (arcs as the pieces the toolpaths
// keep for them, as a tile gets them):
//   - every cut of a tile lies in its clip box and on the untiled program's path (the tile cuts
//     nothing the untiled program does not);
//   - each tile cuts every part of the untiled program's cuts that lies in its clip box, at the
//     same height;
//   - a rapid goes below safe Z only where the untiled program rapids too;
//   - the tool goes down into the material straight only where the untiled program does, or at
//     the clip box's edge where a cut comes back in: a ramp or a lead that starts in the tile is
//     cut as a ramp or a lead, not replaced by a plunge at its end.
//
// Each job has its own seed, from its index.  GRAVIX_TILE_CASES (a number) runs that many jobs
// instead of the few that keep CI fast; scripts/gouge-property-run.sh runs the large set.
// GRAVIX_TILE_ONLY (an index) runs that job alone and prints its settings and failures, with
// GRAVIX_TILE_MOVES set every move read back too.  GRAVIX_PROPERTY_SEED (a number other than 0)
// draws other jobs.
#include "CalcJobSupport.h"
#include "CalcRandomDrilling.h"
#include "Rs274Runner.h"
#include "machining/mcMachiningTestSupport.h"
#include "support/ShippedPosts.h"

#include "calc/calc3dMachining.h"
#include "calc/calcDrilling.h"
#include "calc/calcGravix.h"
#include "calc/calcPocket.h"
#include "calc/calcProfile.h"
#include "geometry/zdSpan.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcDicedPanelManager.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcDrillTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcMoveListSource.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcPostPInfo.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "machining/mcVBitTool.h"
#include "model/cmMeshModel.h"
#include "util/utParameterList.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace calcTilePropertyTest {

// Jobs in the CI run (about two seconds).
constexpr int kCiCases = 3;
constexpr double kToolpathToleranceMM = 0.01;
// How closely a tile's moves must follow the untiled program's, mm, beyond the rounding of the
// written decimals (both are written with the arcs as the toolpaths' own pieces).
constexpr double kSlackMM = 0.002;
// Untiled arcs are followed by chords this close to them, mm.
constexpr double kArcSagittaMM = 0.0005;
// Cuts are sampled at least this often along their length, mm.
constexpr double kSampleStepMM = 0.5;

int OnlyCase() {
    return PropertyOnlyCase("GRAVIX_TILE_ONLY");
}

// ---- The job --------------------------------------------------------------------------------------

struct TileJob {
    bool inMM = true;
    int zOrigin = Z_TOP;
    double width = 0, height = 0, thickness = 0; // job units
    mcMaterialBlock block;
    std::vector<std::unique_ptr<mcToolpathMoveSource>> toolpaths;
    std::vector<std::string> kinds; // one line per toolpath, for the report
    double tileWidth = 0, tileHeight = 0;
    int mode = 0;
    mcDicedBorders borders;

    double U(double mm) const { return inMM ? mm : mm / 25.4; }
    utJobContext Context() const { return utJobContext::InUnits(inMM); }
    double Surface() const { return zOrigin == Z_TOP ? 0.0 : thickness; }
    mcToolpathPosData Position() const {
        mcToolpathPosData pos(Context());
        pos.InMM = inMM;
        pos.SafeZGap = float(U(5.0));
        pos.StartZGap = float(U(2.0));
        pos.HomeX = pos.HomeY = pos.HomeA = 0.0f;
        pos.HomeZ = float(Surface() + U(40.0));
        return pos;
    }
    double SafeZ() const { return Position().GetSafeZ(block); }
    std::string Describe() const {
        std::ostringstream text;
        text << (inMM ? "mm" : "inch") << (zOrigin == Z_TOP ? ", Z top" : ", Z table") << ", block " << width
             << " x " << height << " x " << thickness << ", tiles " << tileWidth << " x " << tileHeight
             << (mode ? " fed through" : " separate") << ", borders L" << borders.Left() << " R"
             << borders.Right() << " T" << borders.Top() << " B" << borders.Bottom() << " overlaps "
             << borders.ColumnOverlap() << ", " << borders.RowOverlap();
        for (const std::string& kind : kinds)
            text << "\n    " << kind;
        return text.str();
    }
};

// A closed shape of lines and arcs about (cx, cy), at most `size` across (job units), with an id
// (tabs find their vector by it).
std::unique_ptr<zdContour> RandomOutline(std::mt19937& random, double cx, double cy, double size) {
    auto c = std::make_unique<zdContour>(0.001);
    const double w = Uniform(random, 0.5, 1.0) * size, h = Uniform(random, 0.5, 1.0) * size;
    switch (random() % 3) {
    case 0: { // a rectangle, its corners rounded or sharp
        const double rr = random() % 2 ? 0.0 : Uniform(random, 0.05, 0.3) * std::min(w, h);
        c = RoundedRectangle(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, rr);
        break;
    }
    case 1: { // a circle of two half circles
        const double r = std::min(w, h) / 2;
        c->AppendPoint(cx + r, cy);
        c->ArcTo(gePoint2(cx - r, cy), 1.0);
        c->ArcTo(gePoint2(cx + r, cy), 1.0);
        break;
    }
    default: // a letter D
        c = DOutline(cx - w / 2, cy - h / 2, std::max(0.0, w - h / 2), h);
        break;
    }
    GUID id;
    utUuidCreate(&id);
    c->SetUuid(id);
    return c;
}

// One to three shapes over the block, apart from each other.
std::unique_ptr<zdContourGroup> RandomShapes(std::mt19937& random, const TileJob& job) {
    auto group = std::make_unique<zdContourGroup>(true);
    const int count = 1 + int(random() % 3);
    std::vector<std::pair<gePoint2, double>> placed;
    for (int k = 0; k < count * 4 && int(placed.size()) < count; ++k) {
        const double size = job.U(Uniform(random, 12, 45));
        const double margin = size / 2 + job.U(8);
        if (job.width < 2 * margin || job.height < 2 * margin)
            continue;
        const gePoint2 centre(Uniform(random, margin, job.width - margin),
                              Uniform(random, margin, job.height - margin));
        bool apart = true;
        for (const auto& [p, s] : placed)
            apart = apart && (p - centre).Length() > (s + size) * 0.75 + job.U(12);
        if (!apart)
            continue;
        placed.emplace_back(centre, size);
        group->AddTail(RandomOutline(random, centre.x, centre.y, size).release());
    }
    return group;
}

// Tabs at the middle of each path's longest spans.
class MidSpanTabs : public calcTabTransfer {
public:
    explicit MidSpanTabs(int count) : m_count(count) {}
    bool SourceHasTabs() const override { return true; }
    bool TransferTabs(zdContourGroup& paths, double, double searchWidth, double thickness, bool tabs3d,
                      double cutterRadius) const override {
        for (zdContour* c : paths.Contours()) {
            std::vector<const zdSpan*> spans;
            for (zdSpanPosition pos = c->GetHeadPosition(); pos;)
                spans.push_back(c->GetNext(pos));
            std::sort(spans.begin(), spans.end(), [](const zdSpan* a, const zdSpan* b) {
                return a->GetLength(0.001) > b->GetLength(0.001);
            });
            std::vector<gePoint2> at;
            for (size_t k = 0; k < spans.size() && int(k) < m_count; ++k)
                at.push_back(spans[k]->PointAtParameter(0.5, 0.001));
            for (const gePoint2& p : at)
                c->CreateTab(p, searchWidth, thickness, 0.01);
            c->AddZMovesToTabs(tabs3d, searchWidth, cutterRadius);
        }
        return true;
    }

private:
    int m_count;
};

mcRampingData RandomRamping(std::mt19937& random, const TileJob& job) {
    mcRampingData ramping(job.Context());
    ramping.DoRamping = random() % 5 != 0;
    ramping.RampType = mcRampType(random() % 3);
    ramping.RampConstraint = mcRampConstraint(random() % 2);
    ramping.RampDistance = job.U(Uniform(random, 2, 40));
    ramping.RampAngle = Uniform(random, 2, 60);
    ramping.RampMaxAngleDist = job.U(Uniform(random, 2, 40));
    ramping.RampOnLeadIn = random() % 2 == 0;
    return ramping;
}

std::string ProfileText(const mcProfileParameterData& r, const mcRampingData& ramp,
                        const mcLeadInOutData& leads, double dia) {
    std::ostringstream text;
    text << "profile "
         << (r.ProfileSide == PROFILE_OUTSIDE  ? "outside"
             : r.ProfileSide == PROFILE_INSIDE ? "inside"
                                               : "on")
         << " dia " << dia << " depth " << r.CutDepth;
    if (r.UseTabs)
        text << (r.Use3dTabs ? ", 3D tabs " : ", tabs ") << r.TabLength << " x " << r.TabThickness;
    if (ramp.DoRamping)
        text << ", ramp " << int(ramp.RampType) << (ramp.RampConstraint ? " angle " : " distance ")
             << (ramp.RampConstraint ? ramp.RampAngle : ramp.RampDistance)
             << (ramp.RampOnLeadIn ? " on lead" : "");
    if (leads.DoLeadIn)
        text << ", lead in " << (leads.LeadType == CIRCULAR_LEAD ? "arc " : "line ") << leads.LeadLength;
    if (leads.DoLeadOut)
        text << ", lead out";
    return text.str();
}

std::unique_ptr<mcToolpath> MakeProfile(std::mt19937& random, TileJob& job) {
    const std::unique_ptr<zdContourGroup> shapes = RandomShapes(random, job);
    const double diameter = Uniform(random, 2, 8);
    const mcEndMillTool tool(RandomJobToolData(job, diameter, Uniform(random, 2, 6), 0.4));
    mcProfileParameterData record{job.Context()};
    record.Name = QStringLiteral("Profile");
    record.ProfileSide = mcProfileSide(random() % 3);
    record.CutDirection = random() % 2 ? CLIMB_DIRECTION : CONVENTIONAL_DIRECTION;
    record.CutDepth = job.U(Uniform(random, 3, 12));
    record.Tolerance = job.U(kToolpathToleranceMM);
    record.UseTabs = random() % 3 != 0 && record.ProfileSide != PROFILE_ON;
    record.Use3dTabs = record.UseTabs && random() % 2 == 0;
    record.TabLength = job.U(Uniform(random, 4, 12));
    record.TabThickness = Uniform(random, 0.15, 0.6) * record.CutDepth;
    mcRampingData ramping = RandomRamping(random, job);
    mcLeadInOutData leads(job.Context());
    leads.DoLeadIn = random() % 2 == 0;
    leads.DoLeadOut = random() % 3 == 0;
    leads.LeadType = random() % 2 ? CIRCULAR_LEAD : LINEAR_LEAD;
    leads.LeadLength = job.U(Uniform(random, 2, 15));
    leads.LinearLeadAngle = Uniform(random, 0, 90);
    leads.CircularLeadRadius = job.U(Uniform(random, 2, 15));
    if (leads.DoLeadIn && ramping.RampType == RAMP_SPIRAL)
        ramping.RampType = RAMP_ZIG_ZAG;
    if (!leads.DoLeadIn || ramping.RampType == RAMP_SPIRAL)
        ramping.RampOnLeadIn = false;
    const MidSpanTabs tabs(1 + int(random() % 3));
    calcProfileRequest request;
    request.job = job.Context();
    request.block = &job.block;
    request.posData = job.Position();
    request.cutter = calcResolveCutter(&tool, request.job);
    request.record = &record;
    request.tabTransfer = record.UseTabs ? &tabs : nullptr;
    request.ramping = &ramping;
    request.leads = &leads;
    RecordingSink sink(IDOK);
    request.interactive = true;
    request.diagnostics = &sink;
    job.kinds.push_back(ProfileText(record, ramping, leads, job.U(diameter)));
    return CalculateProfileToolpath(*shapes, request).toolpath;
}

std::unique_ptr<mcToolpath> MakePocket(std::mt19937& random, TileJob& job) {
    const std::unique_ptr<zdContourGroup> shapes = RandomShapes(random, job);
    const double diameter = Uniform(random, 2, 8);
    const mcEndMillTool tool(
        RandomJobToolData(job, diameter, Uniform(random, 1.5, 6), Uniform(random, 0.3, 0.6)));
    mcPocketParameterData record{job.Context()};
    record.Name = QStringLiteral("Pocket");
    record.CutDepth = job.U(Uniform(random, 2, 10));
    record.Tolerance = job.U(kToolpathToleranceMM);
    record.DoRasterClearance = random() % 2 == 0;
    record.RasterAngle = Uniform(random, 0, 180);
    record.ProfilePassType = static_cast<enum mcPocketFields::ProfilePassType>(random() % 3);
    record.DoRamping = random() % 3 != 0;
    record.RampDistance = job.U(Uniform(random, 1, 30));
    calcPocketRequest request;
    request.job = job.Context();
    request.block = &job.block;
    request.posData = job.Position();
    request.cutter = calcResolveCutter(&tool, request.job);
    request.record = &record;
    request.threads = 1;
    RecordingSink sink;
    request.diagnostics = &sink;
    std::ostringstream text;
    text << (record.DoRasterClearance ? "raster" : "offset") << " pocket dia " << job.U(diameter) << " depth "
         << record.CutDepth << (record.DoRamping ? ", ramp " : "")
         << (record.DoRamping ? record.RampDistance : 0.0) << ", profile pass "
         << int(record.ProfilePassType);
    job.kinds.push_back(text.str());
    return CalculatePocketToolpath(*shapes, request).toolpath;
}

std::unique_ptr<mcToolpath> MakeCarving(std::mt19937& random, TileJob& job) {
    const std::unique_ptr<zdContourGroup> shapes = RandomShapes(random, job);
    const double angle = std::array{60.0, 90.0, 120.0}[random() % 3];
    const mcVBitTool vbit(angle, RandomJobToolData(job, Uniform(random, 6, 20), Uniform(random, 2, 6), 0.2));
    mcGravixParameterData record{job.Context()};
    record.Name = QStringLiteral("V-Carve");
    record.Tolerance = job.U(kToolpathToleranceMM);
    record.DoFlatBottom = random() % 3 == 0;
    record.FlatDepth = job.U(Uniform(random, 1, 4));
    calcGravixRequest request;
    request.job = job.Context();
    request.block = &job.block;
    request.posData = job.Position();
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.flatCutter = calcResolveCutter(nullptr, request.job);
    request.record = &record;
    request.threads = 1;
    RecordingSink sink;
    request.diagnostics = &sink;
    std::ostringstream text;
    text << "V-carving " << angle << " degrees" << (record.DoFlatBottom ? ", flat " : "")
         << (record.DoFlatBottom ? record.FlatDepth : 0.0);
    job.kinds.push_back(text.str());
    return CalculateGravixToolpath(calcRegionsOfShape(*shapes, job.U(0.1)), request).carving;
}

std::unique_ptr<mcToolpath> MakeDrilling(std::mt19937& random, TileJob& job) {
    auto holes = std::make_unique<zdContourGroup>(true);
    const double diameter = Uniform(random, 2.0, 10.0);
    const int count = 2 + int(random() % 6);
    for (int k = 0; k < count; ++k) {
        const double r = job.U(diameter / 2 + Uniform(random, 0.0, 3.0));
        const double x = Uniform(random, job.U(8), job.width - job.U(8));
        const double y = Uniform(random, job.U(8), job.height - job.U(8));
        auto c = std::make_unique<zdContour>(0.001);
        c->AppendPoint(x + r, y);
        c->ArcTo(gePoint2(x - r, y), 1.0);
        c->ArcTo(gePoint2(x + r, y), 1.0);
        holes->AddTail(c.release());
    }
    const CalcRandomDrilling drilling(random, job, diameter);
    std::ostringstream text;
    text << "drilling " << count << " holes" << (drilling.record.DoPeckDrill ? ", pecking" : "");
    job.kinds.push_back(text.str());
    return CalculateDrillingToolpath(*holes, drilling.request).toolpath;
}

// Finishing over a model of a few domes on a base, on 0.5 mm cells.
std::unique_ptr<mcToolpath> MakeFinishing(std::mt19937& random, TileJob& job) {
    const double cell = job.U(0.5);
    const int nx = std::max(2, int(job.width / cell)), ny = std::max(2, int(job.height / cell));
    cmMeshModel model(nx, ny, nx * cell, ny * cell);
    const double bottom = job.zOrigin == Z_TOP ? -job.thickness : 0.0;
    model.SetOrigin(0, 0, float(bottom));
    const double base = Uniform(random, 0.4, 0.7) * job.thickness;
    struct Dome {
        double x, y, r, h;
    };
    std::vector<Dome> domes;
    for (int k = 0, n = 1 + int(random() % 3); k < n; ++k)
        domes.push_back({Uniform(random, 0, job.width), Uniform(random, 0, job.height),
                         job.U(Uniform(random, 10, 40)), Uniform(random, 0.1, 0.3) * job.thickness});
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            double z = base;
            for (const Dome& d : domes) {
                const double q = std::hypot(i * cell - d.x, j * cell - d.y) / d.r;
                if (q < 1)
                    z = std::max(z, base + d.h * std::sqrt(1 - q * q));
            }
            model.SetHeight(i, j, float(z));
        }
    const double diameter = Uniform(random, 3, 8);
    const mcToolData data =
        RandomJobToolData(job, diameter, Uniform(random, 1, 4), Uniform(random, 0.3, 0.6));
    const std::unique_ptr<mcTool> tool = random() % 2
                                             ? std::unique_ptr<mcTool>(std::make_unique<mcBallNoseTool>(data))
                                             : std::unique_ptr<mcTool>(std::make_unique<mcEndMillTool>(data));
    calc3dRequest request;
    request.job = job.Context();
    request.block = &job.block;
    request.posData = job.Position();
    request.tool = tool.get();
    request.model = &model;
    RecordingSink sink;
    request.diagnostics = &sink;
    mcPocketParameterData record(job.Context());
    record.Name = QStringLiteral("3D Finish");
    record.Tolerance = job.U(kToolpathToleranceMM);
    record.DoRamping = random() % 2 == 0;
    record.RampDistance = job.U(Uniform(random, 2, 20));
    record.CutDepth = std::min(job.U(1.0), data.Stepdown);
    record.DoRasterClearance = random() % 2 == 0;
    record.RasterAngle = Uniform(random, 0, 180);
    std::ostringstream text;
    text << "3D finishing " << (record.DoRasterClearance ? "raster" : "offset") << " dia " << data.ToolDia
         << (record.DoRamping ? ", ramp" : "");
    job.kinds.push_back(text.str());
    const std::unique_ptr<zdContourGroup> boundary = calc3dBoundary(request);
    return boundary ? CalculateFinishToolpath(*boundary, record, request).toolpath : nullptr;
}

// Moves made by hand, as an imported program gives them: each run goes into the material by a
// ramp from the start height or from safe Z (a feed sloping down, the first cut of the toolpath
// or right after a retract) or by a plunge, then feeds and arcs at its depth, within the block.
std::unique_ptr<mcToolpathMoveSource> MakeHandMoves(std::mt19937& random, TileJob& job) {
    const double diameter = Uniform(random, 3, 8);
    const mcToolpathPosData position = job.Position();
    auto moves = std::make_unique<mcMoveListSource>(QStringLiteral("Moves"),
                                                    RandomJobToolData(job, diameter, 3, 0.4), position);
    const double safeZ = job.SafeZ(), startZ = position.GetStartZ(0.0, job.block);
    const double margin = job.U(5);
    const auto inBlock = [&](double x, double y) {
        return gePoint2(std::clamp(x, margin, job.width - margin),
                        std::clamp(y, margin, job.height - margin));
    };
    const auto anywhere = [&] {
        return inBlock(Uniform(random, 0, job.width), Uniform(random, 0, job.height));
    };
    gePoint2 at = anywhere();
    moves->AddRapid(at.x, at.y, safeZ);
    std::ostringstream text;
    text << "hand-made moves dia " << job.U(diameter) << ":";
    const int runs = 1 + int(random() % 3);
    for (int run = 0; run < runs; ++run) {
        const double depth = job.Surface() - job.U(Uniform(random, 0.5, 6));
        const int entry = int(random() % 3);
        if (run > 0 && entry == 2) {
            text << " ramp from safe Z";
        } else {
            if (run > 0) {
                at = anywhere();
                moves->AddRapid(at.x, at.y, safeZ);
            }
            moves->AddRapid(at.x, at.y, startZ);
            text << (entry == 0 ? " plunge" : " ramp");
            if (entry == 0)
                moves->AddPlunge(at.x, at.y, depth);
        }
        if (entry != 0) {
            const double way = Uniform(random, 0, 2 * std::numbers::pi),
                         length = job.U(Uniform(random, 2, 40));
            at = inBlock(at.x + length * std::cos(way), at.y + length * std::sin(way));
            moves->AddFeed(at.x, at.y, depth);
        }
        for (int k = 0, n = 1 + int(random() % 5); k < n; ++k) {
            if (random() % 3 == 0) {
                // An arc about a centre off the current point, turned by up to a full circle.
                const double r = job.U(Uniform(random, 2, 25)),
                             way = Uniform(random, 0, 2 * std::numbers::pi);
                const gePoint2 centre = inBlock(at.x + r * std::cos(way), at.y + r * std::sin(way));
                const double radius = (at - centre).Length();
                const double from = std::atan2(at.y - centre.y, at.x - centre.x);
                const double turn = Uniform(random, 0.2, 6.2) * (random() % 2 ? 1 : -1);
                const gePoint2 end = inBlock(centre.x + radius * std::cos(from + turn),
                                             centre.y + radius * std::sin(from + turn));
                if (std::fabs((end - centre).Length() - radius) < job.U(0.001)) {
                    moves->AddArc(end.x, end.y, depth, centre.x, centre.y, turn < 0);
                    at = end;
                    continue;
                }
            }
            at = anywhere();
            moves->AddFeed(at.x, at.y, depth);
        }
        moves->AddRetract(at.x, at.y, safeZ);
    }
    job.kinds.push_back(text.str());
    return moves;
}

TileJob MakeTileJob(int index) {
    std::mt19937 random = PropertyJobRandom(1700, index);
    TileJob job;
    job.inMM = random() % 2 == 0;
    job.zOrigin = random() % 2 == 0 ? Z_TOP : Z_BOTTOM;
    job.width = job.U(Uniform(random, 60, 160));
    job.height = job.U(Uniform(random, 50, 120));
    job.thickness = job.U(Uniform(random, 14, 25));
    job.block.Setup(job.inMM, job.width, job.height, job.thickness, BLC, gePoint2(0, 0), job.zOrigin);
    // The calculations read the application's job as well.
    GetAppMaterialBlock() = job.block;
    SetAppInMM(job.inMM);
    const int count = 1 + int(random() % 3);
    for (int k = 0; k < count; ++k) {
        std::unique_ptr<mcToolpathMoveSource> toolpath;
        switch (random() % 10) {
        case 0:
        case 1:
        case 2:
            toolpath = MakeProfile(random, job);
            break;
        case 3:
        case 4:
            toolpath = MakePocket(random, job);
            break;
        case 5:
            toolpath = MakeCarving(random, job);
            break;
        case 6:
            toolpath = MakeDrilling(random, job);
            break;
        case 7:
            toolpath = MakeHandMoves(random, job);
            break;
        default:
            toolpath = MakeFinishing(random, job);
            break;
        }
        if (toolpath)
            job.toolpaths.push_back(std::move(toolpath));
        else
            job.kinds.back() += " (made nothing)";
    }
    // Tiles: one to four columns and rows, the last ones narrower or whole.
    const int columns = 1 + int(random() % 4);
    const int rows = columns == 1 ? 2 + int(random() % 2) : 1 + int(random() % 3);
    job.tileWidth = job.width / columns * (random() % 2 ? 1.0 : Uniform(random, 1.0, 1.3));
    job.tileHeight = job.height / rows * (random() % 2 ? 1.0 : Uniform(random, 1.0, 1.3));
    job.mode = random() % 3 == 0 ? 1 : 0;
    mcDicedBorders& b = job.borders;
    const auto border = [&](double& value, bool& use) {
        use = random() % 2 == 0;
        value = random() % 3 == 0 ? 0.0 : job.U(Uniform(random, 0.5, 15));
    };
    border(b.left, b.useLeft);
    border(b.right, b.useRight);
    border(b.top, b.useTop);
    border(b.bottom, b.useBottom);
    border(b.columnOverlap, b.useColumnOverlap);
    border(b.rowOverlap, b.useRowOverlap);
    return job;
}

// ---- Programs read back ---------------------------------------------------------------------------

struct Segment {
    gePoint3 a, b;
    bool rapid = false;
    bool Vertical(double tol) const { return std::hypot(b.x - a.x, b.y - a.y) <= tol; }
    double Length() const { return (b - a).Length(); }
    gePoint3 At(double t) const { return a + (b - a) * t; }
};

std::ostream& operator<<(std::ostream& out, const gePoint3& p) {
    return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}
std::ostream& operator<<(std::ostream& out, const Segment& s) {
    return out << (s.rapid ? "rapid " : "feed ") << s.a << " -> " << s.b;
}

// The motions as straight segments in job units, moved by (dx, dy): arcs by chords kArcSagittaMM
// close.  The first motion starts where the machine stood before the program, unknown: it is taken
// from its own end.
std::vector<Segment> Segments(const std::vector<Rs274Motion>& motions, double scale, double dx, double dy,
                              double sagitta) {
    std::vector<Segment> out;
    if (motions.empty())
        return out;
    const auto at = [&](double x, double y, double z) {
        return gePoint3(x * scale + dx, y * scale + dy, z * scale);
    };
    gePoint3 last = at(motions.front().x, motions.front().y, motions.front().z);
    for (const Rs274Motion& m : motions) {
        const gePoint3 end = at(m.x, m.y, m.z);
        if (m.kind != Rs274Motion::arc) {
            out.push_back({last, end, m.kind == Rs274Motion::traverse});
            last = end;
            continue;
        }
        const gePoint2 c(m.cx * scale + dx, m.cy * scale + dy);
        const double r = std::hypot(last.x - c.x, last.y - c.y);
        const double a0 = std::atan2(last.y - c.y, last.x - c.x), a1 = std::atan2(end.y - c.y, end.x - c.x);
        const double turn = 2 * std::numbers::pi;
        double sweep = a1 - a0;
        if (m.rotation > 0) {
            while (sweep <= 1e-12)
                sweep += turn;
            sweep += (m.rotation - 1) * turn;
        } else {
            while (sweep >= -1e-12)
                sweep -= turn;
            sweep -= (-m.rotation - 1) * turn;
        }
        const double step = r > sagitta ? 2 * std::acos(1 - sagitta / r) : std::numbers::pi / 4;
        const int n = std::clamp(int(std::ceil(std::fabs(sweep) / step)), 1, 4000);
        for (int k = 1; k <= n; ++k) {
            const double t = double(k) / n;
            const gePoint3 p =
                k == n ? end
                       : gePoint3(c.x + r * std::cos(a0 + sweep * t), c.y + r * std::sin(a0 + sweep * t),
                                  last.z + (end.z - last.z) * t);
            out.push_back({k == 1 ? last : out.back().b, p, false});
        }
        last = end;
    }
    return out;
}

double DistanceToSegment(const gePoint3& p, const Segment& s) {
    const geVector3 d = s.b - s.a;
    const double len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    double t = 0.0;
    if (len2 > 0)
        t = std::clamp(((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y + (p.z - s.a.z) * d.z) / len2, 0.0, 1.0);
    return (p - s.At(t)).Length();
}

// Segments bucketed on an XY grid for "how near is the nearest".
class SegmentIndex {
public:
    SegmentIndex(const std::vector<Segment>& segments, double cell, double reach,
                 bool (*keep)(const Segment&))
        : m_segments(segments), m_cell(cell) {
        for (size_t k = 0; k < segments.size(); ++k) {
            const Segment& s = segments[k];
            if (!keep(s))
                continue;
            const int i0 = Key(std::min(s.a.x, s.b.x) - reach), i1 = Key(std::max(s.a.x, s.b.x) + reach);
            const int j0 = Key(std::min(s.a.y, s.b.y) - reach), j1 = Key(std::max(s.a.y, s.b.y) + reach);
            for (int i = i0; i <= i1; ++i)
                for (int j = j0; j <= j1; ++j)
                    m_buckets[{i, j}].push_back(k);
        }
    }
    // The distance to the nearest kept segment within the reach, or a large number.
    double Nearest(const gePoint3& p, const Segment** nearest = nullptr) const {
        const auto it = m_buckets.find({Key(p.x), Key(p.y)});
        double best = 1e300;
        if (it == m_buckets.end())
            return best;
        for (const size_t k : it->second)
            if (const double d = DistanceToSegment(p, m_segments[k]); d < best) {
                best = d;
                if (nearest)
                    *nearest = &m_segments[k];
            }
        return best;
    }

private:
    int Key(double v) const { return int(std::floor(v / m_cell)); }
    const std::vector<Segment>& m_segments;
    double m_cell;
    std::map<std::pair<int, int>, std::vector<size_t>> m_buckets;
};

bool AnySegment(const Segment&) {
    return true;
}
bool RapidSegment(const Segment& s) {
    return s.rapid;
}
bool FeedSegment(const Segment& s) {
    return !s.rapid;
}

// Sample parameters along a segment: its ends and at least every kSampleStepMM.
std::vector<double> Samples(const Segment& s, double step) {
    const int n = std::clamp(int(std::ceil(s.Length() / step)), 1, 4000);
    std::vector<double> t;
    for (int k = 0; k <= n; ++k)
        t.push_back(double(k) / n);
    return t;
}

// ---- The checks -----------------------------------------------------------------------------------

class Failures {
public:
    void Add(int index, const std::string& kind, const std::string& text) {
        Kind& k = m_kinds[kind];
        if (k.jobs.empty() || k.jobs.back() != index)
            k.jobs.push_back(index);
        if (m_lines.size() < 40)
            m_lines.push_back("  job " + std::to_string(index) + ": " + kind + " " + text);
    }
    bool Empty() const { return m_kinds.empty(); }
    std::string Report(int jobs) const {
        std::ostringstream text;
        std::set<int> failed;
        for (const auto& [name, k] : m_kinds)
            failed.insert(k.jobs.begin(), k.jobs.end());
        text << failed.size() << " failed jobs in " << jobs << " tiled jobs";
        for (const auto& [name, k] : m_kinds) {
            text << "\n" << name << ": " << k.jobs.size() << " jobs:";
            for (size_t i = 0; i < k.jobs.size() && i < 20; ++i)
                text << " " << k.jobs[i];
        }
        text << "\nfirst failures (GRAVIX_TILE_ONLY=<job> runs one alone):";
        for (const std::string& line : m_lines)
            text << "\n" << line;
        return text.str();
    }

private:
    struct Kind {
        std::vector<int> jobs;
    };
    std::map<std::string, Kind> m_kinds;
    std::vector<std::string> m_lines;
};

// One tile's program checked against the untiled one; all in job units, the tile's moves back in
// the job's place.
class TileCheck {
public:
    TileCheck(const TileJob& job, const geBox2& clip, const std::vector<Segment>& untiled,
              const std::vector<Segment>& tile, double tol)
        : m_job(job), m_clip(clip), m_untiled(untiled), m_tile(tile), m_tol(tol), m_safeZ(job.SafeZ()),
          m_surface(job.Surface()), m_untiledAny(untiled, job.U(2), tol, AnySegment),
          m_untiledRapids(untiled, job.U(2), tol, RapidSegment),
          m_tileFeeds(tile, job.U(2), tol, FeedSegment) {}

    void Run(int index, const std::string& name, Failures& failures) {
        m_index = index;
        m_name = name;
        m_failures = &failures;
        for (const Segment& s : m_tile) {
            if (s.rapid)
                CheckRapid(s);
            else
                CheckFeed(s);
        }
        CheckCoverage();
    }

private:
    bool InClip(const gePoint3& p, double grow) const {
        return p.x >= m_clip.min.x - grow && p.x <= m_clip.max.x + grow && p.y >= m_clip.min.y - grow &&
               p.y <= m_clip.max.y + grow;
    }
    bool OnClipEdge(const gePoint3& p) const { return InClip(p, m_tol) && !InClip(p, -m_tol); }
    // The first of each kind in a tile.
    void Fail(const std::string& kind, const std::ostringstream& text) {
        if (!m_failed.insert(kind).second)
            return;
        m_failures->Add(m_index, kind, m_name + ": " + text.str());
        if (OnlyCase() >= 0)
            printf("%s %s: %s\n", kind.c_str(), m_name.c_str(), text.str().c_str());
    }

    // A rapid below safe Z only where the untiled program rapids; straight up anywhere.
    void CheckRapid(const Segment& s) {
        if (std::min(s.a.z, s.b.z) >= m_safeZ - m_tol || (s.Vertical(m_tol) && s.b.z >= s.a.z))
            return;
        for (const double t : Samples(s, m_job.U(kSampleStepMM)))
            if (const double d = m_untiledRapids.Nearest(s.At(t)); d > m_tol) {
                std::ostringstream text;
                text << s << " below safe Z " << m_safeZ << ", " << d << " off every untiled rapid";
                Fail("rapid-below-safe-z", text);
                return;
            }
    }

    void CheckFeed(const Segment& s) {
        const double low = std::min(s.a.z, s.b.z);
        if (low >= m_safeZ - m_tol)
            return;
        if (!InClip(s.a, m_tol) || !InClip(s.b, m_tol)) {
            std::ostringstream text;
            text << s << " outside the clip box " << m_clip.min.x << ", " << m_clip.min.y << " .. "
                 << m_clip.max.x << ", " << m_clip.max.y;
            Fail("cut-outside-tile", text);
        }
        // The first point below safe Z off the untiled path, if any.
        std::optional<gePoint3> off;
        double offBy = 0.0;
        for (const double t : Samples(s, m_job.U(kSampleStepMM))) {
            const gePoint3 p = s.At(t);
            if (p.z >= m_safeZ - m_tol)
                continue;
            if (const double d = m_untiledAny.Nearest(p); d > m_tol) {
                off = p;
                offBy = d;
                break;
            }
        }
        if (!off)
            return;
        const gePoint3 foot = s.a.z < s.b.z ? s.a : s.b;
        if (s.Vertical(m_tol) && m_untiledAny.Nearest(foot) <= m_tol) {
            // Straight above a point of the path: the tool there covers nothing the path's own tool
            // does not, but it goes down into the material straight only where the untiled program
            // does, or where a cut comes back in across the clip box's edge.
            if (s.b.z < s.a.z && s.b.z < m_surface - m_tol && !OnClipEdge(s.b)) {
                std::ostringstream text;
                text << s << ": straight down into the material where the untiled program does not";
                Fail("plunge-not-in-untiled", text);
            }
            return;
        }
        std::ostringstream text;
        text << s << ": at " << *off << " " << offBy << " off the untiled path";
        Fail("new-cut", text);
    }

    // Every untiled cut's part inside the clip box (its edge left aside) is in the tile.
    void CheckCoverage() {
        const geBox2 inner(gePoint2(m_clip.min.x + m_tol, m_clip.min.y + m_tol),
                           gePoint2(m_clip.max.x - m_tol, m_clip.max.y - m_tol));
        for (const Segment& u : m_untiled) {
            if (u.rapid || std::min(u.a.z, u.b.z) >= m_surface - m_tol)
                continue;
            Segment part = u;
            if (!u.Vertical(1e-12)) {
                gePoint2 a, b;
                const gePoint2 p(u.a.x, u.a.y), q(u.b.x, u.b.y);
                if (!inner.Intersects(p, q, a, b))
                    continue;
                const double len = (q - p).Length();
                const double ta = (a - p).Length() / len, tb = (b - p).Length() / len;
                part = {u.At(ta), u.At(tb), false};
            } else if (!InClip(u.a, -m_tol)) {
                continue;
            }
            for (const double t : Samples(part, m_job.U(kSampleStepMM))) {
                const gePoint3 p = part.At(t);
                if (p.z >= m_surface - m_tol)
                    continue;
                if (const double d = m_tileFeeds.Nearest(p); d > m_tol) {
                    std::ostringstream text;
                    text << "untiled " << u << " at " << p << ": " << d << " off the tile's cuts";
                    Fail("cut-missing", text);
                    return;
                }
            }
        }
    }

    const TileJob& m_job;
    geBox2 m_clip;
    const std::vector<Segment>& m_untiled;
    const std::vector<Segment>& m_tile;
    double m_tol, m_safeZ, m_surface;
    SegmentIndex m_untiledAny, m_untiledRapids, m_tileFeeds;
    int m_index = 0;
    std::string m_name;
    Failures* m_failures = nullptr;
    std::set<std::string> m_failed;
};

// The untiled reference: every move passed straight to the post, arcs as the pieces the toolpaths
// keep for them, as every tile gets them.  A second tile that never counts a move makes the writer
// take its tiled way, so the one file is T1_<name>.
class WholeJobTile : public mcOutputTile {
public:
    void SetTarget(mcToolpathOutput* target) override { m_target = target; }
    void SetCounting(bool counting) override { m_counting = counting; }
    bool HasCounted() const override { return m_counting; }
    QString GetName() const override { return QStringLiteral("T1"); }
    bool SupportsFeature(int32_t feature) const override {
        return feature != kFeatureArcs && m_target && m_target->SupportsFeature(feature);
    }
    bool BeginOutput(mcToolpathOutputInfo* info, mcToolpathMoveSource* toolpath,
                     utParameterList* parameters) override {
        return m_counting || (m_target && m_target->BeginOutput(info, toolpath, parameters));
    }
    bool BeginToolpath(mcToolpathOutputInfo* info) override {
        return m_counting || (m_target && m_target->BeginToolpath(info));
    }
    bool OutputMove(const mcToolpathMove* move, bool forcePosition) override {
        return m_counting || (m_target && m_target->OutputMove(move, forcePosition));
    }
    bool EndOutput() override { return m_counting || (m_target && m_target->EndOutput()); }

private:
    mcToolpathOutput* m_target = nullptr;
    bool m_counting = false;
};

class NothingTile : public WholeJobTile {
public:
    bool HasCounted() const override { return false; }
    QString GetName() const override { return QStringLiteral("T2"); }
};

class WholeJobTiling : public mcOutputTiling {
public:
    bool IsTileToolpaths() const override { return true; }
    int GetTileCount() const override { return 2; }
    mcOutputTile* GetTile(int index) override {
        return index == 0 ? &m_whole : static_cast<mcOutputTile*>(&m_nothing);
    }

private:
    WholeJobTile m_whole;
    NothingTile m_nothing;
};

// Writes the job's toolpaths through `post` into `folder`/cut.nc, one file per tile with cuts
// (T<n>_cut.nc); false when the writer fails.
bool WriteJob(TileJob& job, const ShippedPost& shipped, const QString& folder, mcOutputTiling& tiling) {
    mcPostPInfo post;
    post.name = QString::fromStdString(shipped.file);
    post.definitionPath = shipped.path;
    std::vector<mcToolpathMoveSource*> list;
    for (const auto& toolpath : job.toolpaths)
        list.push_back(toolpath.get());
    utParameterList parameters;
    mcToolpathWriter writer({list, 0}, parameters, nullptr, &tiling, QString(), job.block);
    mcToolpathOutputInfo info;
    return writer.RunPostProcessor(folder + QStringLiteral("/cut.nc"), post, true, info);
}

// The program at `path` read back; nullopt (with `error`) when rs274 refuses it.
std::optional<std::vector<Rs274Motion>> ReadBack(const QString& folder, const QString& path,
                                                 std::string& error) {
    const Rs274Runner runner(folder, folder + QStringLiteral("/tools.tbl"));
    const Rs274Runner::Result result = runner.Run(path);
    if (!result.accepted) {
        error = "rs274 refused " + path.toStdString() + ": " + result.messages.toStdString();
        return std::nullopt;
    }
    return Rs274Runner::ParseCanonical(result.canonical);
}

void CheckJob(int index, TileJob& job, const ShippedPost& shipped, Failures& failures) {
    const std::string postName = shipped.file;
    QTemporaryDir dir;
    QFile table(dir.filePath(QStringLiteral("tools.tbl")));
    if (!dir.isValid() || !table.open(QIODevice::WriteOnly) || table.write("T1 P1 Z0 D6\n") < 0) {
        failures.Add(index, "setup", "no folder for the programs");
        return;
    }
    table.close();
    WholeJobTiling whole;
    if (!WriteJob(job, shipped, dir.path(), whole)) {
        failures.Add(index, "untiled-not-written", postName);
        return;
    }
    std::string error;
    const auto untiledMotions = ReadBack(dir.path(), dir.filePath(QStringLiteral("T1_cut.nc")), error);
    if (!untiledMotions) {
        failures.Add(index, "refused", error);
        return;
    }
    // Post units to job units, and the rounding of the written decimals.
    const double scale = shipped.mm == job.inMM ? 1.0 : shipped.mm ? 1.0 / 25.4 : 25.4;
    const double tol = job.U(kSlackMM) + 2 * ReadBackRounding(shipped) * scale;
    const std::vector<Segment> untiled = Segments(*untiledMotions, scale, 0, 0, job.U(kArcSagittaMM));
    if (OnlyCase() >= 0 && std::getenv("GRAVIX_TILE_MOVES")) {
        printf("untiled through %s, %zu moves\n", postName.c_str(), untiled.size());
        for (const Segment& s : untiled)
            std::cout << "  " << s << "\n";
    }

    mcDicedPanelManager tiling(job.block, job.tileWidth, job.tileHeight, job.mode, job.borders);
    if (tiling.GetTileCount() < 2) {
        failures.Add(index, "setup", "fewer than two tiles");
        return;
    }
    tiling.SetTileToolpaths(true);
    const QString tiled = dir.filePath(QStringLiteral("tiled"));
    QDir().mkpath(tiled);
    QFile::copy(table.fileName(), tiled + QStringLiteral("/tools.tbl"));
    if (!WriteJob(job, shipped, tiled, tiling)) {
        failures.Add(index, "tiles-not-written", postName);
        return;
    }
    for (int t = 0; t < tiling.GetTileCount(); ++t) {
        const mcDicedPanel* panel = tiling.GetPanel(t);
        const QString path = tiled + QStringLiteral("/%1_cut.nc").arg(panel->GetName());
        std::vector<Rs274Motion> motions;
        if (QFile::exists(path)) {
            const auto read = ReadBack(tiled, path, error);
            if (!read) {
                failures.Add(index, "refused", error);
                continue;
            }
            motions = *read;
        }
        const std::vector<Segment> tile = Segments(motions, scale, panel->GetTileBox().min.x,
                                                   panel->GetTileBox().min.y, job.U(kArcSagittaMM));
        if (OnlyCase() >= 0) {
            printf("tile %s: clip %g, %g .. %g, %g, %zu moves\n", qPrintable(panel->GetName()),
                   panel->GetClipBox().min.x, panel->GetClipBox().min.y, panel->GetClipBox().max.x,
                   panel->GetClipBox().max.y, tile.size());
            if (std::getenv("GRAVIX_TILE_MOVES"))
                for (const Segment& s : tile)
                    std::cout << "  " << s << "\n";
        }
        TileCheck(job, panel->GetClipBox(), untiled, tile, tol)
            .Run(index, postName + " " + panel->GetName().toStdString(), failures);
    }
}

const ShippedPost* FindPost(const std::vector<ShippedPost>& posts, const std::string& file) {
    for (const ShippedPost& post : posts)
        if (post.file == file)
            return &post;
    return nullptr;
}

// Former failures (seed 0): a linear ramp on a lead-in (100) and a spiral ramp's first lap (111),
// plunges sloping through the tile and ending beyond it, left out of the tile; a 3D raster pass
// ending on a tile's edge off it by a rounding, refused by the tile, so the save failed (184).
TEST(calcTileProperty, EveryTileCutsItsPartOfTheUntiledProgramAndNothingElse) {
    if (!Rs274Runner(QDir::tempPath(), QString()).Available())
        GTEST_SKIP() << "rs274 not found: install linuxcnc-uspace";
    const std::vector<ShippedPost> posts = ShippedPosts();
    ASSERT_FALSE(posts.empty());
    Failures failures;
    const int cases = PropertyCaseCount("GRAVIX_TILE_CASES", kCiCases);
    int jobs = 0;
    const int first = OnlyCase() >= 0 ? OnlyCase() : 0;
    const int last = OnlyCase() >= 0 ? OnlyCase() + 1 : cases;
    for (int index = first; index < last; ++index) {
        const AppJobGuard guard;
        TileJob job = MakeTileJob(index);
        if (OnlyCase() >= 0)
            printf("job %d: %s\n", index, job.Describe().c_str());
        if (job.toolpaths.empty())
            continue;
        ++jobs;
        std::mt19937 random = PropertyJobRandom(1701, index);
        const ShippedPost& any = posts[random() % posts.size()];
        const ShippedPost* linuxCnc = FindPost(posts, random() % 2 ? "LinuxCNC_mm.pp" : "LinuxCNC_inch.pp");
        for (const ShippedPost* post : {&any, linuxCnc})
            if (post && (post == &any || post->file != any.file))
                CheckJob(index, job, *post, failures);
    }
    EXPECT_TRUE(failures.Empty()) << failures.Report(jobs);
}

} // namespace calcTilePropertyTest
