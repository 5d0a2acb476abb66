// Random 2D toolpaths projected onto random 3D models: profiles on, outside and inside shapes,
// pockets (offset and raster), V-carvings and flutes over circles, rectangles and stars, some
// running off the model, on the models and with the tools of the 3D machining property test (in
// mm and inches, Z zero on the top, half way or on the table, the XY datum at any corner or the
// centre), some with tiny tools, profiles some with ramps and leads, V-carvings some with a flat
// bottom at the depth whose floor an end mill clears (offsets or raster).  Each job is calculated flat
// and projected; the projected toolpath is written through LinuxCNC's post-processor, the flat
// one through the post without arcs (its arcs as the pieces the toolpath keeps for such posts,
// which are what the projection drapes), and both are read back by LinuxCNC's interpreter.
//
// The projection drapes the tool's axis over the bare surface: every cutting point goes its flat
// depth below the material top below the surface under it, and no lower than the block's bottom.
// So each point of the projected program's feed moves (sampled finely) must lie within the
// tolerance across of a point of the flat program's cuts, and its Z within the tolerance of the
// surface near it less that point's depth: never below the lowest sample near it (the tip never
// cuts below the model lowered by the depth), never above the highest (the tool is not left
// floating), unless the model ends near it (the toolpath lifts there by design).  "Near": the
// samples within the drape's sampling step and a cell of it, since the drape reads the surface
// about a cell apart and moves straight between its reads.  Lifts run at the safe Z and must start
// and end by an undefined sample or the grid's edge; rapids stay above the block.  The other way,
// every flat cut over the model, away from where it ends, has a draped cut across it (a point cut
// alone draped above the start height may be the end of the rapid down to it).  The tool's
// sides are not checked: they cut into a slope as deep as its shape reaches below the tip.  A flat
// area drapes as the carving does and is checked the same way; flat, no cut of either goes below
// the flat bottom, and the flat area's floor lies on it: draped, on the surface less its depth.
//
// GRAVIX_PROJECT_CASES (a number) runs that many jobs of each kind instead of the few of CI;
// GRAVIX_PROJECT_ONLY (an index) runs that job alone and prints it and the moves about its worst
// places; GRAVIX_PROPERTY_SEED draws other jobs.
#include "Calc3dRandomJobs.h"
#include "CalcJobSupport.h"
#include "CalcPostSupport.h"
#include "tests/support/PolygonDistance.h"

#include "calc/calcCutter.h"
#include "calc/calcFluting.h"
#include "calc/calcGravix.h"
#include "calc/calcPocket.h"
#include "calc/calcProfile.h"
#include "calc/calcTexture.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcFlutingParameterData.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcTextureParameterData.h"
#include "util/utRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

namespace calcProjectToolpathPropertyTest {

using namespace calc3dJobs;

// Jobs of each kind in the CI run.
constexpr int kCiCases = 2;
// Checks allow the tolerance plus this, mm: the float heights of the model.
constexpr double kSlackMM = 0.002;

int CaseCount() {
    return PropertyCaseCount("GRAVIX_PROJECT_CASES", kCiCases);
}
int OnlyCase() {
    return PropertyOnlyCase("GRAVIX_PROJECT_ONLY");
}

enum class Kind {
    ProfileOn,
    ProfileOutside,
    ProfileInside,
    OffsetPocket,
    RasterPocket,
    VCarve,
    Fluting,
    Texture
};
const char* KindName(Kind k) {
    static const char* names[] = {"profile on",    "profile outside", "profile inside", "offset pocket",
                                  "raster pocket", "V-carve",         "fluting",        "texture"};
    return names[int(k)];
}

const char* ZOriginName(int zOrigin) {
    return zOrigin == Z_TOP ? "top" : zOrigin == Z_CENTRE ? "centre" : "table";
}

// One job: the model and tool of a 3D job, shapes over it and the 2D operation's settings.
struct Job {
    Case c;
    Kind kind = Kind::ProfileOn;
    std::vector<std::vector<gePoint2>> polygons; // closed shapes, or for fluting open lines
    std::vector<std::array<double, 3>> circles;  // centre and radius
    double depth = 0.0, startDepth = 0.0, tolerance = 0.0;
    double rasterAngle = 0.0;
    int fluteType = 0;
    double rampRatio = 1.0;
    // The block's XY datum and where its lower-left corner lies: the shapes, the model and the
    // program are the job's own moved by it; the checks move the program back.
    int xyOrigin = BLC;
    gePoint2 corner{0, 0};
    std::optional<mcRampingData> ramping; // profiles
    std::optional<mcLeadInOutData> leads; // profiles
    // V-carvings: a flat bottom at the depth, its floor cleared by this end mill, along offsets or
    // raster lines at the angle.
    std::optional<mcToolData> flatTool;
    bool flatRaster = false;
    double flatRasterAngle = 0.0;
    std::string text;
};

// The later kinds of job, from a stream of their own: a job keeps what the first draw gave it
// wherever this leaves it alone.
void Widen(Job& job, int index, unsigned seed) {
    std::mt19937 random = PropertyJobRandom(990u + unsigned(job.kind), index, seed);
    Case& c = job.c;
    std::ostringstream text;
    // The datum at another corner of the block or at its centre: negative coordinates.
    if (random() % 4 == 0) {
        job.xyOrigin = int(1 + random() % 4);
        mcMaterialBlock block;
        block.Setup(c.inMM, c.width, c.height, c.thickness, job.xyOrigin, gePoint2(0, 0), c.zOrigin);
        job.corner = block.BlcFromOrigin(c.width, c.height, gePoint2(0, 0));
        text << "; XY datum " << job.xyOrigin;
    }
    // Z zero half way through the block.
    if (random() % 6 == 0) {
        c.zOrigin = Z_CENTRE;
        text << "; Z centre";
    }
    // A tiny tool, cutting shallow as one does with it.
    if (random() % 8 == 0) {
        const double diameter = c.U(Uniform(random, 0.4, 1.2));
        c.data.ToolDia = diameter;
        c.data.Stepdown = Uniform(random, 0.3, 1.0) * diameter;
        c.data.Stepover = Uniform(random, 0.3, 0.6) * diameter;
        c.flatDiameter = Uniform(random, 0.1, 0.5) * diameter;
        c.corner = Uniform(random, 0.1, 0.5) * diameter;
        c.tipRadius = Uniform(random, 0.05, 0.6) * diameter / 2;
        job.depth = std::min(job.depth, Uniform(random, 0.5, 2.0) * c.data.Stepdown);
        text << "; tiny tool " << diameter << ", depth " << job.depth;
    }
    const bool profile =
        job.kind == Kind::ProfileOn || job.kind == Kind::ProfileOutside || job.kind == Kind::ProfileInside;
    if (profile && random() % 3 == 0) {
        mcRampingData& r = job.ramping.emplace(utJobContext::InUnits(c.inMM));
        r.DoRamping = true;
        r.RampType = mcRampType(random() % 3);
        r.RampConstraint = mcRampConstraint(random() % 2);
        r.RampDistance = c.U(Uniform(random, 1.0, 40.0));
        r.RampAngle = Uniform(random, 2.0, 45.0);
        r.RampMaxAngleDist = c.U(Uniform(random, 1.0, 40.0));
        r.RampOnLeadIn = random() % 2;
        text << "; ramp type " << r.RampType << " constraint " << r.RampConstraint << " distance "
             << r.RampDistance << " angle " << r.RampAngle << " up to " << r.RampMaxAngleDist
             << (r.RampOnLeadIn ? " on the lead-in" : "");
    }
    if (profile && random() % 3 == 0) {
        mcLeadInOutData& l = job.leads.emplace(utJobContext::InUnits(c.inMM));
        l.DoLeadIn = random() % 4 != 0;
        l.DoLeadOut = random() % 2;
        l.LeadType = mcLeadType(random() % 2);
        l.LeadLength = c.U(Uniform(random, 0.5, 15.0));
        l.LinearLeadAngle = Uniform(random, 10.0, 90.0);
        l.CircularLeadRadius = c.U(Uniform(random, 0.5, 15.0));
        l.OvercutDistance = random() % 2 ? 0.0 : c.U(Uniform(random, 0.0, 5.0));
        text << "; leads in " << l.DoLeadIn << " out " << l.DoLeadOut << " type " << l.LeadType << " length "
             << l.LeadLength << " angle " << l.LinearLeadAngle << " radius " << l.CircularLeadRadius
             << " overcut " << l.OvercutDistance;
    }
    // Every other V-carving with a flat bottom and a flat-area tool, the second job of CI among them.
    if (job.kind == Kind::VCarve && index % 2 == 1) {
        // One draw a statement: the order of a call's arguments is the compiler's.
        const double diameter = Uniform(random, 1.0, 8.0);
        const double stepdown = Uniform(random, 1.0, 6.0);
        const double share = Uniform(random, 0.3, 0.7);
        job.flatTool = RandomJobToolData(c, diameter, stepdown, share);
        job.flatRaster = random() % 3 == 0;
        job.flatRasterAngle = job.flatRaster ? Uniform(random, 0, 180) : 0.0;
        text << "; flat bottom at " << job.depth << ", flat tool " << job.flatTool->ToolDia << " step down "
             << job.flatTool->Stepdown << " over " << job.flatTool->Stepover;
        if (job.flatRaster)
            text << ", raster at " << job.flatRasterAngle;
    }
    job.text += text.str();
}

// Job `index` of the kind: the model and tool of the 3D raster finishing job of the same index
// (a conical tool for V-carving, a ball nose for the form tool), shapes from a stream of its own;
// `widened` false: as first drawn, without the later kinds.
Job MakeJob(Kind kind, int index, unsigned seed, bool widened) {
    Job job;
    job.kind = kind;
    job.c = MakeCase(Strategy::FinishRaster, index, true, seed);
    Case& c = job.c;
    std::mt19937 random = PropertyJobRandom(970u + unsigned(kind), index, seed);
    if (c.toolKind == ToolKind::Form)
        c.toolKind = ToolKind::BallNose;
    if (kind == Kind::VCarve && c.toolKind != ToolKind::VBit && c.toolKind != ToolKind::Engraving)
        c.toolKind = random() % 2 ? ToolKind::VBit : ToolKind::Engraving;
    const double s = std::min(c.width, c.height);
    std::ostringstream text;
    const int count = 1 + int(random() % 3);
    for (int k = 0; k < count; ++k) {
        // Centres over the block, one shape in five about its edge: it runs off the model.
        double cx = Uniform(random, 0.15, 0.85) * c.width, cy = Uniform(random, 0.15, 0.85) * c.height;
        if (random() % 5 == 0)
            (random() % 2 ? cx : cy) = random() % 2 ? 0.0 : (random() % 2 ? c.width : c.height);
        const double size = Uniform(random, 0.08, 0.3) * s;
        if (kind == Kind::Fluting) {
            const double a = Uniform(random, 0, std::numbers::pi);
            job.polygons.push_back({{cx - size * std::cos(a), cy - size * std::sin(a)},
                                    {cx + size * std::cos(a), cy + size * std::sin(a)}});
            text << "line at " << cx << ", " << cy << " half length " << size << "; ";
            continue;
        }
        switch (random() % 3) {
        case 0:
            job.circles.push_back({cx, cy, size});
            text << "circle at " << cx << ", " << cy << " radius " << size << "; ";
            break;
        case 1: {
            const double w = size * Uniform(random, 0.5, 1.0), h = size * Uniform(random, 0.5, 1.0);
            job.polygons.push_back({{cx - w, cy - h}, {cx + w, cy - h}, {cx + w, cy + h}, {cx - w, cy + h}});
            text << "rectangle at " << cx << ", " << cy << " half sizes " << w << ", " << h << "; ";
            break;
        }
        default: {
            const int points = 4 + int(random() % 4);
            const double inner = Uniform(random, 0.35, 0.8), turn = Uniform(random, 0, std::numbers::pi);
            std::vector<gePoint2> star;
            for (int p = 0; p < 2 * points; ++p) {
                const double a = turn + p * std::numbers::pi / points, r = p % 2 ? size * inner : size;
                star.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
            }
            job.polygons.push_back(star);
            text << points << "-point star at " << cx << ", " << cy << " size " << size << "; ";
            break;
        }
        }
    }
    job.depth = std::min(c.U(Uniform(random, 0.3, 6.0)), 0.4 * c.thickness);
    job.startDepth = random() % 4 == 0 ? c.U(Uniform(random, 0.0, 1.5)) : 0.0;
    job.tolerance = c.U(std::array{0.005, 0.01, 0.01, 0.025}[random() % 4]);
    job.rasterAngle = random() % 2 ? 0.0 : Uniform(random, 0, 180);
    job.fluteType = int(random() % 3);
    job.rampRatio = Uniform(random, 0.1, 1.0);
    text << "depth " << job.depth << " from " << job.startDepth << ", tolerance " << job.tolerance;
    job.text = text.str();
    if (widened)
        Widen(job, index, seed);
    return job;
}

std::unique_ptr<zdContourGroup> Shapes(const Job& job) {
    auto group = std::make_unique<zdContourGroup>(true);
    const double tol = job.c.U(0.001);
    const gePoint2& o = job.corner;
    for (const auto& [x, y, r] : job.circles)
        group->AddTail(zdContour::CreateCircle(o.x + x, o.y + y, r, tol, 0.0));
    for (const std::vector<gePoint2>& polygon : job.polygons) {
        auto contour = std::make_unique<zdContour>(tol);
        contour->AppendPoint(o.x + polygon.front().x, o.y + polygon.front().y);
        const bool closed = job.kind != Kind::Fluting;
        for (size_t k = 1; k < polygon.size() + (closed ? 1 : 0); ++k) {
            const gePoint2& p = polygon[k % polygon.size()];
            contour->LineTo(gePoint3(o.x + p.x, o.y + p.y, 0));
        }
        group->AddTail(contour.release());
    }
    return group;
}

// Whether the operation's toolpath is draped (the projection marks its toolpaths with their 3D
// tolerance) rather than kept flat.
bool Draped(mcToolpath& toolpath) {
    if (auto* composite = dynamic_cast<mcCompositeToolpath*>(&toolpath)) {
        for (int i = 0; i < composite->GetMemberCount(); ++i)
            if (Draped(*composite->GetMember(i)))
                return true;
        return false;
    }
    return toolpath.GetDouble(QStringLiteral("_3dToolpathTolerance"), -1.0, false) >= 0.0;
}

// A straight piece of a read-back feed move (arcs in short chords).
struct Piece {
    gePoint3 a, b;
};

// The feed moves (arcs as chords within a thousandth of `fine`) of read-back motions.
std::vector<Piece> FeedPieces(const std::vector<Rs274Motion>& motions, double fine) {
    std::vector<Piece> pieces;
    if (motions.empty())
        return pieces;
    gePoint3 at(motions.front().x, motions.front().y, motions.front().z);
    for (const Rs274Motion& m : motions) {
        const gePoint3 to(m.x, m.y, m.z);
        if (m.kind == Rs274Motion::feed) {
            pieces.push_back({at, to});
        } else if (m.kind == Rs274Motion::arc) {
            const double r = std::hypot(at.x - m.cx, at.y - m.cy);
            const double a0 = std::atan2(at.y - m.cy, at.x - m.cx), a1 = std::atan2(m.y - m.cy, m.x - m.cx);
            constexpr double kTurn = 2 * std::numbers::pi;
            double sweep = a1 - a0;
            if (m.rotation > 0) {
                while (sweep <= 1e-12)
                    sweep += kTurn;
                sweep += (m.rotation - 1) * kTurn;
            } else {
                while (sweep >= -1e-12)
                    sweep -= kTurn;
                sweep -= (-m.rotation - 1) * kTurn;
            }
            const double chord = r > 0 ? 2 * std::acos(std::max(-1.0, 1 - 0.001 * fine / r)) : kTurn;
            const int n = std::max(1, int(std::ceil(std::fabs(sweep) / std::max(chord, 1e-3))));
            gePoint3 from = at;
            for (int k = 1; k <= n; ++k) {
                const double a = a0 + sweep * k / n;
                const gePoint3 p = k == n ? to
                                          : gePoint3(m.cx + r * std::cos(a), m.cy + r * std::sin(a),
                                                     at.z + (to.z - at.z) * k / n);
                pieces.push_back({from, p});
                from = p;
            }
        }
        at = to;
    }
    return pieces;
}

// The flat program's cutting pieces, bucketed over the block for the question which of them pass
// near a point.
class FlatCuts {
public:
    FlatCuts(std::vector<Piece> pieces, double reach, double bucket)
        : m_pieces(std::move(pieces)), m_reach(reach), m_bucket(bucket) {
        for (size_t k = 0; k < m_pieces.size(); ++k) {
            const Piece& p = m_pieces[k];
            const int i0 = Cell(std::min(p.a.x, p.b.x) - reach), i1 = Cell(std::max(p.a.x, p.b.x) + reach);
            const int j0 = Cell(std::min(p.a.y, p.b.y) - reach), j1 = Cell(std::max(p.a.y, p.b.y) + reach);
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i)
                    m_buckets[Key(i, j)].push_back(k);
        }
    }
    // Whether a cut passes within the reach of (x, y), and the range of its Z there.
    bool ZRange(double x, double y, double& lo, double& hi) const {
        const auto found = m_buckets.find(Key(Cell(x), Cell(y)));
        if (found == m_buckets.end())
            return false;
        bool any = false;
        lo = 1e300, hi = -1e300;
        for (size_t k : found->second) {
            const Piece& p = m_pieces[k];
            const double dx = p.b.x - p.a.x, dy = p.b.y - p.a.y, length2 = dx * dx + dy * dy;
            double t0 = 0.0, t1 = 1.0;
            if (length2 > 1e-18) {
                const double t = std::clamp(((x - p.a.x) * dx + (y - p.a.y) * dy) / length2, 0.0, 1.0);
                const double d2 = std::pow(p.a.x + t * dx - x, 2) + std::pow(p.a.y + t * dy - y, 2);
                if (d2 > m_reach * m_reach)
                    continue;
                // The stretch of the piece within the reach: around the nearest point.
                const double half = std::sqrt((m_reach * m_reach - d2) / length2);
                t0 = std::max(0.0, t - half), t1 = std::min(1.0, t + half);
            } else if (std::hypot(p.a.x - x, p.a.y - y) > m_reach) {
                continue;
            }
            const double z0 = p.a.z + (p.b.z - p.a.z) * t0, z1 = p.a.z + (p.b.z - p.a.z) * t1;
            lo = std::min({lo, z0, z1}), hi = std::max({hi, z0, z1});
            any = true;
        }
        return any;
    }

private:
    int Cell(double v) const { return int(std::floor(v / m_bucket)); }
    static long long Key(int i, int j) { return (long long)(i)*1000003LL + j; }
    std::vector<Piece> m_pieces;
    double m_reach, m_bucket;
    std::map<long long, std::vector<size_t>> m_buckets;
};

struct Failures {
    void Add(int index, const Job& job, const std::string& what) {
        std::ostringstream text;
        text << KindName(job.kind) << " job " << index;
        if (job.c.seed != PropertySeed())
            text << " of seed " << job.c.seed;
        text << " (" << ToolName(job.c.toolKind) << ", " << ModelName(job.c.modelKind) << ", "
             << (job.c.inMM ? "mm" : "inch") << ", Z " << ZOriginName(job.c.zOrigin) << "): " << what;
        lines.push_back(text.str());
        kinds[what.substr(0, what.find(':'))].insert(index);
        failedJobs.insert(index);
    }
    std::string Report(size_t shown = 25) const {
        std::ostringstream text;
        text << failedJobs.size() << " failed jobs in " << jobs << " jobs (" << made << " projected, "
             << keptFlat << " kept flat off the model, " << flatAreas << " with a flat area)";
        for (const auto& [kind, which] : kinds)
            text << "; " << kind << ": " << which.size();
        for (size_t i = 0; i < lines.size() && i < shown; ++i)
            text << "\n  " << lines[i];
        return text.str();
    }
    std::vector<std::string> lines;
    std::map<std::string, std::set<int>> kinds;
    std::set<int> failedJobs;
    int jobs = 0, made = 0, keptFlat = 0, flatAreas = 0;
};

// A V-carving's flat bottom: its start depth and flat depth below the top, no deeper than the bit's
// cutting edge reaches.  No cut of the flat program goes below it; the flat area's cuts reach it.
struct Floor {
    double z = 0.0;
    bool reached = false;
};

std::optional<Floor> FlatBottom(const Job& job, bool reached) {
    if (!job.flatTool)
        return std::nullopt;
    const Case& c = job.c;
    const double flat = c.toolKind == ToolKind::Engraving ? c.flatDiameter / 2 : 0.0;
    const double edge = (c.data.ToolDia / 2 - flat) / std::tan(c.angle / 2 * std::numbers::pi / 180);
    return Floor{c.Top() - job.startDepth - std::min(job.depth, edge), reached};
}

// The flat cuts against the flat bottom; `slack`: of the read-back.
void CheckFloor(const std::vector<Piece>& cuts, const Floor& floor, double slack,
                const std::function<void(const std::string&)>& fail) {
    gePoint3 lowest(0, 0, 1e300);
    for (const Piece& p : cuts)
        for (const gePoint3& q : {p.a, p.b})
            if (q.z < lowest.z)
                lowest = q;
    std::ostringstream text;
    if (lowest.z < floor.z - slack)
        text << "deep: a flat cut " << floor.z - lowest.z << " below the flat bottom at " << lowest.x << ", "
             << lowest.y;
    else if (floor.reached && lowest.z > floor.z + slack)
        text << "shallow: the floor " << lowest.z - floor.z << " above the flat bottom";
    if (!text.str().empty())
        fail(text.str());
}

// The flat texture's cuts: every stroke is clipped to the shapes (it may cut inside any of them,
// whichever way overlapping shapes make the region), and none goes deeper below the start depth than
// the nominal depth.  `slack`: of the read-back.
void CheckFlatTexture(int index, const Job& job, const std::vector<Piece>& cuts, double slack,
                      Failures& failures) {
    const Case& c = job.c;
    const double nominal = mcTextureParameterData(utJobContext::InUnits(c.inMM)).Depth.GetValue();
    const double start = c.Top() - job.startDepth;
    // The clipping follows the boundary within the geometric tolerance.
    const double clip = c.U(0.01) + slack;
    double deepest = 0.0, farthest = 0.0;
    gePoint3 deepAt, farAt;
    for (const Piece& p : cuts) {
        const int n = std::max(1, int(std::ceil(std::hypot(p.b.x - p.a.x, p.b.y - p.a.y) / c.U(0.05))));
        for (int k = 0; k <= n; ++k) {
            const gePoint3 q = p.a + (p.b - p.a) * (double(k) / n);
            if (start - q.z > deepest)
                deepest = start - q.z, deepAt = q;
            if (q.z >= start - slack)
                continue;
            double outside = 1e300;
            for (const auto& [x, y, r] : job.circles)
                outside = std::min(outside, std::hypot(q.x - x, q.y - y) - r);
            for (const std::vector<gePoint2>& polygon : job.polygons)
                outside = std::min(outside, SignedDistance(polygon, q.x, q.y));
            if (outside > farthest)
                farthest = outside, farAt = q;
        }
    }
    if (deepest > nominal + slack) {
        std::ostringstream text;
        text << "deep: a stroke " << deepest << " below the start depth (nominal " << nominal << ") at "
             << deepAt.x << ", " << deepAt.y;
        failures.Add(index, job, text.str());
    }
    if (farthest > clip) {
        std::ostringstream text;
        text << "unclipped: a stroke cuts " << farthest << " outside the shapes at " << farAt.x << ", "
             << farAt.y;
        failures.Add(index, job, text.str());
    }
}

// Read-back motions moved so that the block's lower-left corner lies at the origin, where the
// job's shapes and model samples are drawn.
std::vector<Rs274Motion> InBlockFrame(std::vector<Rs274Motion> motions, const gePoint2& corner) {
    for (Rs274Motion& m : motions) {
        m.x -= corner.x, m.y -= corner.y;
        m.cx -= corner.x, m.cy -= corner.y;
        m.midX -= corner.x, m.midY -= corner.y;
    }
    return motions;
}

// A job's toolpaths: the cut, and a V-carving's flat area when its flat tool cleared one.
struct Toolpaths {
    std::unique_ptr<mcToolpath> cut;
    std::unique_ptr<mcToolpath> flatArea;
};

class ProjectProperty : public PostedCut {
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
    // The operation's toolpaths, over the model or flat; `tolerance` is set to the projection's.
    Toolpaths Calculate(const Job& job, const mcTool& tool, mcHeightGrid* model, double& tolerance,
                        std::string& why);
    void Check(int index, const Job& job, Failures& failures);
    // Checks one of the job's toolpaths draped against the same flat (`which` names it in the
    // failures); true when it was rightly kept flat off the model.
    bool CheckDrape(int index, const Job& job, const std::string& which, mcToolpath& flat,
                    mcToolpath& projected, double tolerance, const std::optional<Floor>& floor,
                    Failures& failures);
    // A job drawn with another seed.
    struct SeededJob {
        unsigned seed;
        int index;
    };
    void Run(Kind kind, std::initializer_list<int> formerFailures = {},
             std::initializer_list<SeededJob> seededFailures = {});

private:
    mcMaterialBlock m_savedBlock;
    bool m_savedInMM = true;
    double m_saved3dToleranceMM = 0.0;
};

Toolpaths ProjectProperty::Calculate(const Job& job, const mcTool& tool, mcHeightGrid* model,
                                     double& tolerance, std::string& why) {
    const Case& c = job.c;
    const utJobContext units = utJobContext::InUnits(c.inMM);
    mcToolpathPosData position(units);
    position.InMM = c.inMM;
    position.SafeZGap = float(c.U(5.0));
    position.StartZGap = float(c.U(2.0));
    position.HomeX = position.HomeY = position.HomeA = 0.0f;
    position.HomeZ = float(c.Top() + c.U(20.0));
    RecordingSink sink;
    const std::unique_ptr<zdContourGroup> shapes = Shapes(job);
    tolerance = job.tolerance;
    switch (job.kind) {
    case Kind::ProfileOn:
    case Kind::ProfileOutside:
    case Kind::ProfileInside: {
        mcProfileParameterData record(units);
        record.Name = QStringLiteral("Profile");
        record.ProfileSide = job.kind == Kind::ProfileOn        ? PROFILE_ON
                             : job.kind == Kind::ProfileOutside ? PROFILE_OUTSIDE
                                                                : PROFILE_INSIDE;
        record.CutDepth = job.depth;
        record.StartDepth = job.startDepth;
        record.Tolerance = job.tolerance;
        record.ProjectToolpath = model != nullptr;
        calcProfileRequest request;
        request.job = units;
        request.block = &GetAppMaterialBlock();
        request.posData = position;
        request.cutter = calcResolveCutter(&tool, units);
        request.record = &record;
        request.ramping = job.ramping ? &*job.ramping : nullptr;
        request.leads = job.leads ? &*job.leads : nullptr;
        request.model = model;
        request.diagnostics = &sink;
        calcProfileResult result = CalculateProfileToolpath(*shapes, request);
        why = result.messageId;
        return {std::move(result.toolpath), nullptr};
    }
    case Kind::OffsetPocket:
    case Kind::RasterPocket: {
        mcPocketParameterData record(units);
        record.Name = QStringLiteral("Pocket");
        record.CutDepth = job.depth;
        record.StartDepth = job.startDepth;
        record.Tolerance = job.tolerance;
        record.DoRasterClearance = job.kind == Kind::RasterPocket;
        record.RasterAngle = job.rasterAngle;
        record.ProjectToolpath = model != nullptr;
        calcPocketRequest request;
        request.job = units;
        request.block = &GetAppMaterialBlock();
        request.posData = position;
        request.cutter = calcResolveCutter(&tool, units);
        request.record = &record;
        request.model = model;
        request.threads = 1;
        request.diagnostics = &sink;
        calcPocketResult result = CalculatePocketToolpath(*shapes, request);
        why = result.messageId;
        return {std::move(result.toolpath), nullptr};
    }
    case Kind::VCarve: {
        mcGravixParameterData record(units);
        record.Name = QStringLiteral("V-Carve");
        record.Tolerance = job.tolerance;
        record.StartDepth = job.startDepth;
        record.ProjectToolpath = model != nullptr;
        record.DoFlatBottom = job.flatTool.has_value();
        record.FlatDepth = job.flatTool ? job.depth : 0.0;
        mcPocketParameterData flatArea(units);
        flatArea.Tolerance = job.tolerance;
        flatArea.DoRasterClearance = job.flatRaster;
        flatArea.RasterAngle = job.flatRasterAngle;
        const std::optional<mcEndMillTool> mill =
            job.flatTool ? std::optional<mcEndMillTool>(std::in_place, *job.flatTool) : std::nullopt;
        calcGravixRequest request;
        request.job = units;
        request.block = &GetAppMaterialBlock();
        request.posData = position;
        request.carveCutter = calcResolveCutter(&tool, units);
        request.flatCutter = calcResolveCutter(mill ? &*mill : nullptr, units);
        request.record = &record;
        request.flatArea = &flatArea;
        request.threads = 1;
        request.model = model;
        request.diagnostics = &sink;
        // Each shape a region of its own.
        std::vector<std::unique_ptr<zdContourGroup>> regions;
        while (!shapes->IsEmpty()) {
            regions.push_back(std::make_unique<zdContourGroup>(true));
            regions.back()->AddTail(shapes->TakeHead());
        }
        calcGravixResult result = CalculateGravixToolpath(std::move(regions), request);
        why = result.messageId;
        return {std::move(result.carving), std::move(result.flatArea)};
    }
    case Kind::Fluting: {
        mcFlutingParameterData record(units);
        record.Name = QStringLiteral("Fluting");
        record.CutDepth = job.depth;
        record.StartDepth = job.startDepth;
        record.FluteType = job.fluteType;
        record.RampRatio = job.rampRatio;
        record.ProjectToolpath = model != nullptr;
        calcFlutingRequest request;
        request.job = units;
        request.block = &GetAppMaterialBlock();
        request.posData = position;
        request.cutter = calcResolveCutter(&tool, units);
        request.record = &record;
        request.model = model;
        request.diagnostics = &sink;
        tolerance = units.DefaultToolpathTolerance(kTolerance3d);
        calcFlutingResult result = CalculateFlutingToolpath(*shapes, request);
        why = result.messageId;
        return {std::move(result.toolpath), nullptr};
    }
    case Kind::Texture: {
        // The strokes at the texture's defaults for the units, over the shapes as the boundary; the
        // same strokes flat and projected.
        mcTextureParameterData record(units);
        record.Name = QStringLiteral("Texture");
        record.StartDepth = job.startDepth;
        record.BoundaryOffsetDist = 0.0;
        record.ProjectToolpath = model != nullptr;
        calcTextureRequest request;
        request.job = units;
        request.block = &GetAppMaterialBlock();
        request.posData = position;
        request.cutter = calcResolveCutter(&tool, units);
        request.record = &record;
        request.selection = shapes.get();
        request.model = model;
        request.diagnostics = &sink;
        tolerance = units.DefaultToolpathTolerance(kTolerance3d);
        utSRand(7);
        calcTextureResult result = CalculateTextureToolpath(request);
        why = result.messageId;
        return {std::move(result.toolpath), nullptr};
    }
    }
    return {};
}

void ProjectProperty::Check(int index, const Job& job, Failures& failures) {
    const Case& c = job.c;
    const bool only = OnlyCase() >= 0;
    GetAppMaterialBlock().Setup(c.inMM, c.width, c.height, c.thickness, job.xyOrigin, gePoint2(0, 0),
                                c.zOrigin);
    SetAppInMM(c.inMM);
    SetDefaultToolpathTolerance(c.tolerance3d > 0 ? c.tolerance3d : c.U(m_saved3dToleranceMM), c.inMM, false,
                                kTolerance3d);
    cmMeshModel model(c.nx, c.ny, c.width, c.height);
    model.SetOrigin(float(job.corner.x), float(job.corner.y), float(c.Bottom()));
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i)
            model.SetHeight(i, j, c.heights[size_t(j) * size_t(c.nx) + size_t(i)]);
    const std::unique_ptr<mcTool> tool = MakeTool(c);
    if (only)
        printf("%s job %d: %s, block %g x %g x %g, cells %g (%d x %d), Z %s\n%s model: %s\ntool %s dia %g "
               "step down %g over %g angle %g flat %g corner %g tip %g\n%s\n",
               KindName(job.kind), index, c.inMM ? "mm" : "inch", c.width, c.height, c.thickness, c.cell,
               c.nx, c.ny, ZOriginName(c.zOrigin), ModelName(c.modelKind), c.modelText.c_str(),
               ToolName(c.toolKind), c.data.ToolDia, c.data.Stepdown, c.data.Stepover, c.angle,
               c.flatDiameter, c.corner, c.tipRadius, job.text.c_str());
    ++failures.jobs;
    double tolerance = 0.0, flatTolerance = 0.0;
    std::string why, flatWhy;
    const Toolpaths flat = Calculate(job, *tool, nullptr, flatTolerance, flatWhy);
    const Toolpaths projected = Calculate(job, *tool, &model, tolerance, why);
    if (!flat.cut) {
        // Nothing to project: the operation refuses the tool or the shapes alike either way.
        if (projected.cut)
            failures.Add(index, job, "made: a projection without a flat toolpath");
        if (only)
            printf("no flat toolpath: %s\n", flatWhy.c_str());
        return;
    }
    if (!projected.cut) {
        // Only where the whole toolpath lies off the model; shapes on it always leave some on it.
        if (only)
            printf("no projected toolpath: %s\n", why.c_str());
        if (why != std::string())
            failures.Add(index, job, "none: " + why);
        return;
    }
    ++failures.made;
    if (CheckDrape(index, job, "", *flat.cut, *projected.cut, tolerance, FlatBottom(job, false), failures))
        ++failures.keptFlat;
    // The flat area is cleared where the carving reached the flat depth: the same flat and draped.
    if (!flat.flatArea != !projected.flatArea) {
        failures.Add(index, job, flat.flatArea ? "flat area: none draped" : "flat area: draped only");
        return;
    }
    if (!flat.flatArea)
        return;
    ++failures.flatAreas;
    if (only)
        printf("flat area:\n");
    CheckDrape(index, job, "flat area ", *flat.flatArea, *projected.flatArea, tolerance,
               FlatBottom(job, true), failures);
}

bool ProjectProperty::CheckDrape(int index, const Job& job, const std::string& which, mcToolpath& flat,
                                 mcToolpath& projected, double tolerance, const std::optional<Floor>& floor,
                                 Failures& failures) {
    const Case& c = job.c;
    const bool only = OnlyCase() >= 0;
    auto fail = [&](const std::string& what) { failures.Add(index, job, which + what); };
    const char* const postFile = c.inMM ? "LinuxCNC_mm.pp" : "LinuxCNC_inch.pp";
    // The flat toolpath as a post without arcs writes it: its arcs as the pieces the toolpath keeps
    // for such posts, which are what the projection drapes (the arcs themselves may lie up to the
    // toolpath's own arc tolerance off them).
    const char* const flatPostFile = c.inMM ? "Generic_GCode_mm.pp" : "Generic_GCode_inch.pp";
    const std::vector<Rs274Motion> flatMotions = InBlockFrame(Written(flat, flatPostFile), job.corner);
    const std::vector<Rs274Motion> motions = InBlockFrame(Written(projected, postFile), job.corner);
    if (flatMotions.empty() || motions.empty()) {
        fail("post: nothing written or read back");
        return false;
    }
    const double rounding = PostRounding(postFile);
    const double slack = c.U(kSlackMM) + rounding;
    // Across: the draped chain is thinned within the tolerance of samples on the flat path.
    const double across =
        tolerance + std::sqrt(2.0) * (rounding + PostRounding(flatPostFile)) + c.U(kSlackMM);
    const double top = c.Top();
    std::vector<Piece> cuts;
    for (const Piece& p : FeedPieces(flatMotions, tolerance))
        if (std::min(p.a.z, p.b.z) <= top + slack)
            cuts.push_back(p);
    if (job.kind == Kind::Texture)
        CheckFlatTexture(index, job, cuts, std::sqrt(2.0) * PostRounding(flatPostFile) + c.U(kSlackMM),
                         failures);
    if (floor)
        CheckFloor(cuts, *floor, PostRounding(flatPostFile) + c.U(kSlackMM), fail);
    auto height = [&](int i, int j) { return c.heights[size_t(j) * size_t(c.nx) + size_t(i)]; };
    if (!Draped(projected)) {
        // Nothing of the toolpath lies on the model as the drape reads it: at samples along each
        // move less than a step and a half (a cell's length) apart and at its ends, each reading the
        // cell under it.  A cut that runs over the model for longer than that met a sample there; a
        // shorter stretch (across a corner of the model) may lie between two, as a draped one may.
        const double longest = 1.5 * c.cell + 2 * slack, fine = c.cell / 8;
        double run = -1.0; // along the cut over the model so far, below 0 off it
        const Piece* previous = nullptr;
        for (const Piece& p : cuts) {
            const double length = std::hypot(p.b.x - p.a.x, p.b.y - p.a.y);
            const bool goesOn = previous && p.a.x == previous->b.x && p.a.y == previous->b.y;
            if (!goesOn)
                run = -1.0;
            previous = &p;
            const int n = std::max(1, int(std::ceil(length / fine)));
            for (int k = goesOn ? 1 : 0; k <= n; ++k) {
                const double x = p.a.x + (p.b.x - p.a.x) * k / n, y = p.a.y + (p.b.y - p.a.y) * k / n;
                const int i = int(std::floor(x / c.cell)), j = int(std::floor(y / c.cell));
                if (i < 0 || j < 0 || i >= c.nx || j >= c.ny || height(i, j) == utFloatGrid::kNoHeight) {
                    run = -1.0;
                    continue;
                }
                run = run < 0.0 ? 0.0 : run + length / n;
                if (run > longest) {
                    std::ostringstream text;
                    text << "flat: kept flat though it runs over the model for " << run << " to " << x << ", "
                         << y;
                    fail(text.str());
                    return false;
                }
            }
        }
        return true;
    }
    const FlatCuts flatCuts(cuts, across, std::max(c.cell, 4 * across));
    // The drape reads the surface at samples up to a step and a half (a cell's length) apart, the
    // sample of the cell under each: the cells it read for a move lie within that of its points.
    const double near = 2.5 * c.cell + across;
    const int reach = int(std::ceil(near / c.cell));
    struct Worst {
        int count = 0;
        double excess = 0.0, x = 0.0, y = 0.0, z = 0.0;
        void Note(double e, double px, double py, double pz) {
            ++count;
            if (e > excess)
                excess = e, x = px, y = py, z = pz;
        }
    } below, floating, astray, missing;
    // The model's samples near (x, y), each standing for the cell it is the lower corner of (the
    // drape reads the sample of the cell under a point): the lowest and highest defined, and
    // whether any is undefined or the grid ends there (the drape lifts off the model).
    auto nearby = [&](double x, double y, double& lo, double& hi) {
        lo = 1e300, hi = -1e300;
        bool offModel = false;
        const int ci = int(std::floor(x / c.cell)), cj = int(std::floor(y / c.cell));
        for (int j = cj - reach; j <= cj + reach; ++j)
            for (int i = ci - reach; i <= ci + reach; ++i) {
                const double dx = std::max({i * c.cell - x, 0.0, x - (i + 1) * c.cell}),
                             dy = std::max({j * c.cell - y, 0.0, y - (j + 1) * c.cell});
                if (std::hypot(dx, dy) > near)
                    continue;
                if (i < 0 || j < 0 || i >= c.nx || j >= c.ny || height(i, j) == utFloatGrid::kNoHeight) {
                    offModel = true;
                    continue;
                }
                lo = std::min(lo, double(height(i, j))), hi = std::max(hi, double(height(i, j)));
            }
        return offModel;
    };
    // Lifts off the model run at the safe Z, straight from where the drape left the model to where
    // it meets it again.
    const double liftZ = top + c.U(5.0);
    // Rapids stay above the block: the projected toolpath goes down to the surface at the feed.
    for (const Rs274Motion& m : motions)
        if (m.kind == Rs274Motion::traverse && m.z < top - slack) {
            std::ostringstream text;
            text << "rapid: to " << m.x << ", " << m.y << ", " << m.z << ", below the block's top";
            fail(text.str());
            break;
        }
    const double step = c.cell / 4;
    for (const Piece& p : FeedPieces(motions, tolerance)) {
        const double length = std::hypot(p.b.x - p.a.x, p.b.y - p.a.y);
        if (length < tolerance) // plunges and retracts: the tool goes down to the drape and back up
            continue;
        double lo = 0.0, hi = 0.0;
        if (std::fabs(p.a.z - liftZ) <= slack && std::fabs(p.b.z - liftZ) <= slack) {
            if (!nearby(p.a.x, p.a.y, lo, hi) || !nearby(p.b.x, p.b.y, lo, hi))
                floating.Note(p.a.z - top, p.a.x, p.a.y, p.a.z);
            continue;
        }
        const int n = std::max(1, int(std::ceil(length / step)));
        for (int k = 0; k <= n; ++k) {
            const double t = double(k) / n;
            const double x = p.a.x + (p.b.x - p.a.x) * t, y = p.a.y + (p.b.y - p.a.y) * t,
                         z = p.a.z + (p.b.z - p.a.z) * t;
            const bool offModel = nearby(x, y, lo, hi);
            double flatLo = 0.0, flatHi = 0.0;
            if (!flatCuts.ZRange(x, y, flatLo, flatHi)) {
                astray.Note(1.0, x, y, z);
                continue;
            }
            // The flat cut's depths below the top, under the surface.
            const double deepest = c.Bottom() + lo - (top - flatLo),
                         highest = c.Bottom() + hi - (top - flatHi);
            // Never below the block's bottom: the drape stops on it.
            const double lowest = lo <= hi ? std::max(deepest, c.Bottom()) : c.Bottom(),
                         rest = std::max(highest, c.Bottom());
            if (z < lowest - tolerance - slack)
                below.Note(lowest - z, x, y, z);
            if (!offModel && (lo > hi || z > rest + tolerance + slack))
                floating.Note(z - rest, x, y, z);
        }
    }
    // The other way: the flat cuts over the model, away from where it ends, are all draped.
    std::vector<Piece> draped;
    for (const Piece& p : FeedPieces(motions, tolerance))
        if (std::fabs(p.a.z - liftZ) > slack || std::fabs(p.b.z - liftZ) > slack)
            draped.push_back(p);
    // Where the model stands above the block, a draped point may lie above the start height: the
    // tool goes down to it at the rapid rate, in the air above the block.  Such a point alone (a
    // V-carving's plunge at a circle's centre) is cut by the rapid's end, not by a feed move.
    for (size_t k = 1; k < motions.size(); ++k) {
        const Rs274Motion &a = motions[k - 1], &b = motions[k];
        if (b.kind == Rs274Motion::traverse && b.z < a.z && b.z > top + slack &&
            std::hypot(b.x - a.x, b.y - a.y) < tolerance)
            draped.push_back({gePoint3(b.x, b.y, b.z), gePoint3(b.x, b.y, b.z)});
    }
    const FlatCuts drapedCuts(std::move(draped), across, std::max(c.cell, 4 * across));
    for (const Piece& p : cuts) {
        const int n = std::max(1, int(std::ceil(std::hypot(p.b.x - p.a.x, p.b.y - p.a.y) / step)));
        for (int k = 0; k <= n; ++k) {
            const double x = p.a.x + (p.b.x - p.a.x) * k / n, y = p.a.y + (p.b.y - p.a.y) * k / n;
            double lo = 0.0, hi = 0.0, zLo = 0.0, zHi = 0.0;
            if (!nearby(x, y, lo, hi) && !drapedCuts.ZRange(x, y, zLo, zHi))
                missing.Note(1.0, x, y, p.a.z + (p.b.z - p.a.z) * k / n);
        }
    }
    // Alone: the moves of both programs that start or end within a few cells of each worst place,
    // and the model's samples around it.
    auto around = [&](const char* what, const Worst& w) {
        if (!only || !w.count)
            return;
        const double reachOut = 4 * c.cell;
        printf("around the worst %s at %g, %g:\n", what, w.x, w.y);
        for (const auto& [name, moves] : {std::pair{"flat", &flatMotions}, std::pair{"projected", &motions}})
            for (size_t k = 1; k < moves->size(); ++k) {
                const Rs274Motion &a = (*moves)[k - 1], &b = (*moves)[k];
                if (std::hypot(a.x - w.x, a.y - w.y) < reachOut ||
                    std::hypot(b.x - w.x, b.y - w.y) < reachOut)
                    printf("  %s move %zu kind %d: %.5f %.5f %.5f to %.5f %.5f %.5f\n", name, k, int(b.kind),
                           a.x, a.y, a.z, b.x, b.y, b.z);
            }
        const int ci = int(std::lround(w.x / c.cell)), cj = int(std::lround(w.y / c.cell));
        for (int j = cj + 2; j >= cj - 2; --j) {
            for (int i = ci - 2; i <= ci + 2; ++i)
                printf(" %10.4f",
                       i >= 0 && j >= 0 && i < c.nx && j < c.ny && height(i, j) != utFloatGrid::kNoHeight
                           ? c.Bottom() + height(i, j)
                           : std::nan(""));
            printf("\n");
        }
    };
    around("cut below", below);
    around("float", floating);
    around("stray", astray);
    around("missing cut", missing);
    auto report = [&](const char* what, const Worst& w, const char* unit) {
        if (!w.count)
            return;
        std::ostringstream text;
        text << what << ": ";
        if (unit)
            text << w.excess << unit << ", the worst";
        text << " at " << w.x << ", " << w.y << ", " << w.z << " (" << w.count << " samples, tolerance "
             << tolerance << ")";
        fail(text.str());
    };
    report("below", below, " below the surface less the depth");
    report("floating", floating, " above the surface less the depth");
    report("astray", astray, nullptr);   // no flat cut within the tolerance across
    report("missing", missing, nullptr); // a flat cut over the model with no draped one across
    if (only)
        printf("%zu flat and %zu projected moves; below %d, floating %d, astray %d, missing %d samples\n",
               flatMotions.size(), motions.size(), below.count, floating.count, astray.count, missing.count);
    return false;
}

// The first CaseCount() jobs and the jobs that once failed in a larger run (drawn without the
// extra seed, or with the one they failed with, and without the later kinds), each a reproducer of the fault
// it was mended on, in the program or in the checker.
void ProjectProperty::Run(Kind kind, std::initializer_list<int> formerFailures,
                          std::initializer_list<SeededJob> seededFailures) {
    // Index, seed and whether the later kinds are drawn: the former failures are drawn as they
    // failed, before those kinds entered the draw.
    std::vector<std::tuple<int, unsigned, bool>> jobs;
    for (int index = 0; index < CaseCount(); ++index)
        jobs.emplace_back(index, PropertySeed(), true);
    for (int index : formerFailures)
        jobs.emplace_back(index, 0u, false);
    for (const SeededJob& job : seededFailures)
        jobs.emplace_back(job.index, job.seed, false);
    if (OnlyCase() >= 0)
        jobs = {{OnlyCase(), PropertySeed(), true}};
    Failures failures;
    for (const auto& [index, seed, widened] : jobs)
        Check(index, MakeJob(kind, index, seed, widened), failures);
    const bool large = CaseCount() != kCiCases || OnlyCase() >= 0;
    if (large)
        printf("%s: %s\n", KindName(kind), failures.Report(failures.lines.size()).c_str());
    EXPECT_TRUE(failures.failedJobs.empty())
        << KindName(kind) << ": " << failures.failedJobs.size() << " failed jobs"
        << (large ? std::string() : ": " + failures.Report());
}

TEST_F(ProjectProperty, ProfilesOnTheVectorFollowTheModel) {
    Run(Kind::ProfileOn, {180}, {{571, 100}});
}
TEST_F(ProjectProperty, ProfilesOutsideFollowTheModel) {
    Run(Kind::ProfileOutside, {}, {{569, 29}});
}
TEST_F(ProjectProperty, ProfilesInsideFollowTheModel) {
    Run(Kind::ProfileInside, {}, {{571, 182}});
}
TEST_F(ProjectProperty, OffsetPocketsFollowTheModel) {
    Run(Kind::OffsetPocket, {18}, {{503, 248}});
}
TEST_F(ProjectProperty, RasterPocketsFollowTheModel) {
    Run(Kind::RasterPocket);
}
TEST_F(ProjectProperty, VCarvingsFollowTheModel) {
    Run(Kind::VCarve, {9}, {{659, 860}});
}
TEST_F(ProjectProperty, FlutesFollowTheModel) {
    Run(Kind::Fluting, {8});
}
TEST_F(ProjectProperty, TexturesFollowTheModel) {
    Run(Kind::Texture, {}, {{569, 96}});
}

} // namespace calcProjectToolpathPropertyTest
