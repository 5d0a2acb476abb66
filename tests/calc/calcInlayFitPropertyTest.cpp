// Random inlays machined as the inlay launcher's forms machine them: the female pocket (the pocket
// calculation in its inlay mode), the insert (the profile's male mode) and the female hole (its
// hole mode), each cut with the cutter's own shape into a height grid of the gouge checker's, and
// the insert fitted into the pocket and into the hole.  Outlines are star-shaped polygons with
// convex and concave corners of every angle, some sides arcs, some with a spike or a slot
// narrower than the cutter, an island or a second shape beside; allowances 0, positive and
// negative; millimetre and inch jobs, Z zero on the top and on the table; end mills of several
// sizes, offset and raster clearing.
//
// The fit, read at the grid's cell centres (both parts are sampled at the same points, so an
// insert that fits never shows a cell outside the cavity):
//   - no insert material stands where the pocket or hole keeps its wall;
//   - the gap between them is never less than one allowance on each side, and along most of the
//     insert's edge (its median) no more than that and the grid's reach;
//   - the pocket's floor is cut to depth wherever the cutter fits, and nowhere deeper.
//
// Left out of the outlines: a lobe joined to the rest by a neck narrower than the cutter.  The
// insert keeps the neck's inner corners filled (its cutter cannot reach in), while the pocket,
// closed and then opened by the cutter, keeps its wall beside the neck: the gap there comes out
// narrower than two allowances.  The offsets cannot make such a pair fit; spikes here end narrower
// than the cutter, so they never form one.
//
// The moves are replayed as a post-processor without arcs writes them (arcs as lines within the
// toolpath's tolerance), which keeps a job to a fraction of a second on 0.05 mm cells.
//
// GRAVIX_INLAY_CASES (a number) runs that many jobs instead of the few that keep CI fast, and
// prints the figures; GRAVIX_INLAY_ONLY (an index) runs that job alone and prints its outline.
#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "GougeChecker.h"

#include "calc/calcPocket.h"
#include "calc/calcProfile.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <sstream>

namespace calcInlayFitPropertyTest {

// Jobs in the CI run.
constexpr int kCiCases = 6;
// Grid cell, mm: a twentieth of a millimetre, well below the allowances, which are told apart
// from half their size.
constexpr double kCellMM = 0.05;
// The block: 140 x 100 x 20 mm.
constexpr double kBlockThicknessMM = 20.0;
// The grid reaches this far beyond the outline's box, mm: beyond the widest cutter's path.
constexpr double kGridMarginMM = 8.0;
// What the offsets and the toolpath may be off by, together, mm: three offsets and the moves'
// tolerance (0.01 each) and the grid's float heights.
constexpr double kFitSlackMM = 0.05;
// A cell counts as cut to a depth within this, mm (the grid's float heights).
constexpr double kDepthSlackMM = 0.002;
// The widest turn between two corners of a star round its centre, radians.
constexpr double kWidestTurn = 1.8;
// Contours' own tolerance, and the one the inside test follows arcs to, job units.
constexpr double kContourTol = 0.001;
constexpr double kPolygonTol = 1e-4;

int CaseCount() {
    return PropertyCaseCount("GRAVIX_INLAY_CASES", kCiCases);
}

int OnlyCase() {
    return PropertyOnlyCase("GRAVIX_INLAY_ONLY");
}

bool LongRun() {
    return std::getenv("GRAVIX_INLAY_CASES") != nullptr;
}

// ---- The job -----------------------------------------------------------------------------------

struct Job {
    bool inMM = true;
    int zOrigin = Z_TOP;
    mcMaterialBlock block;
    double U(double mm) const { return inMM ? mm : mm / 25.4; }
    double MM(double length) const { return inMM ? length : length * 25.4; }
    utJobContext Context() const { return utJobContext::InUnits(inMM); }
    double Surface() const { return zOrigin == Z_TOP ? 0.0 : U(kBlockThicknessMM); }
    mcToolpathPosData Position() const {
        mcToolpathPosData pos(Context());
        pos.InMM = inMM;
        pos.SafeZGap = float(U(5.0));
        pos.StartZGap = float(U(2.0));
        pos.HomeX = pos.HomeY = pos.HomeA = 0.0f;
        pos.HomeZ = float(U(40.0));
        return pos;
    }
};

// ---- Outlines ----------------------------------------------------------------------------------

// A side of a polygon outline: to the next point, straight (bulge 0) or an arc (bulge: tan of a
// quarter of its sweep, positive anticlockwise, which on an anticlockwise outline is outwards).
struct Side {
    gePoint2 to;
    double bulge = 0.0;
};

struct Outline {
    std::unique_ptr<zdContourGroup> contours; // job units
    std::string features;                     // what the generator put in, for the report
};

std::unique_ptr<zdContour> ContourOf(const std::vector<Side>& sides) {
    auto c = std::make_unique<zdContour>(kContourTol);
    c->AppendPoint(sides.back().to.x, sides.back().to.y);
    for (const Side& side : sides) {
        if (side.bulge != 0.0)
            c->ArcTo(side.to, side.bulge);
        else
            c->LineTo(gePoint3(side.to.x, side.to.y, 0));
    }
    return c;
}

// The nearest the polygon through `points` comes to `p`.
double Clearance(const std::vector<gePoint2>& points, const gePoint2& p) {
    double best = 1e300;
    for (size_t k = 0; k < points.size(); ++k) {
        const gePoint2 a = points[k], b = points[(k + 1) % points.size()];
        const geVector2 ab = b - a;
        const double t =
            std::clamp(((p - a).x * ab.x + (p - a).y * ab.y) / std::max(ab.LengthSq(), 1e-18), 0.0, 1.0);
        best = std::min(best, (p - gePoint2(a.x + ab.x * t, a.y + ab.y * t)).Length());
    }
    return best;
}

// A star-shaped outline round (cx, cy), mm, for a cutter of `diameter` mm: corners of every angle
// both ways, some sides arcs, maybe a spike or a slot of about the cutter's width, maybe an
// island.  `room` (mm) is what an island leaves between itself and the outline at least.
Outline MakeStar(std::mt19937& random, double cx, double cy, double size, double diameter, double room,
                 std::string& features) {
    const int n = 4 + int(random() % 6);
    std::vector<double> angles;
    const double start = Uniform(random, 0, 2 * std::numbers::pi);
    // Sorted angles 0.25 to kWidestTurn rad apart: a star round its centre, never a sliver to one
    // side of it.
    std::vector<double> gaps(static_cast<size_t>(n));
    do {
        const double spare = 2 * std::numbers::pi - 0.25 * n;
        double total = 0.0;
        for (double& g : gaps)
            total += (g = Uniform(random, 0.1, 1.0));
        for (double& g : gaps)
            g = 0.25 + spare * g / total;
    } while (*std::max_element(gaps.begin(), gaps.end()) > kWidestTurn);
    double angle = start;
    for (int k = 0; k < n; ++k) {
        angles.push_back(angle);
        angle += gaps[size_t(k)];
    }
    struct Vertex {
        double angle, radius;
        bool feature = false; // a spike's or slot's: its sides stay straight
    };
    std::vector<Vertex> vertices;
    for (double a : angles)
        vertices.push_back({a, Uniform(random, 0.5, 1.0) * size});
    // A spike out or a slot in, between two corners, tapering to an end about the cutter's width
    // (a spike's narrower than the cutter: one ending wider than it starts is a lobe on a neck,
    // which the outlines leave out, see above).
    const auto insertFeature = [&](bool spike) {
        const size_t k = random() % vertices.size();
        const double a0 = vertices[k].angle, a1 = k + 1 < vertices.size()
                                                      ? vertices[k + 1].angle
                                                      : vertices[0].angle + 2 * std::numbers::pi;
        const double mid = 0.5 * (a0 + a1);
        const double width = Uniform(random, 0.3, spike ? 0.9 : 1.5) * diameter;
        const double radius = spike ? 1.3 * size : 0.25 * size;
        const double half = std::asin(std::min(0.9, 0.5 * width / radius));
        if (half > 0.4 * (a1 - a0))
            return;
        vertices.insert(vertices.begin() + long(k) + 1,
                        {Vertex{mid - half, radius, true}, Vertex{mid + half, radius, true}});
        features += spike ? " spike" : " slot";
    };
    if (random() % 3 == 0)
        insertFeature(true);
    if (random() % 3 == 0)
        insertFeature(false);
    std::vector<gePoint2> points;
    for (const Vertex& v : vertices)
        points.emplace_back(cx + v.radius * std::cos(v.angle), cy + v.radius * std::sin(v.angle));
    std::vector<Side> sides;
    bool arcs = false;
    for (size_t k = 0; k < points.size(); ++k) {
        const size_t next = (k + 1) % points.size();
        Side side{points[next], 0.0};
        if (!vertices[k].feature && !vertices[next].feature && random() % 3 == 0) {
            side.bulge = random() % 2 ? Uniform(random, 0.1, 0.4) : -Uniform(random, 0.1, 0.25);
            arcs = true;
        }
        sides.push_back(side);
    }
    if (arcs)
        features += " arcs";
    Outline outline;
    outline.contours = std::make_unique<zdContourGroup>(true);
    outline.contours->AddTail(ContourOf(sides).release());
    // An island round the middle, `room` clear of the polygon less the sag of the sides bowing in.
    if (random() % 3 == 0) {
        double sagged = 0.0;
        for (size_t k = 0; k < sides.size(); ++k)
            if (sides[k].bulge < 0)
                sagged = std::max(sagged, -sides[k].bulge * 0.5 *
                                              (points[(k + 1) % points.size()] - points[k]).Length());
        const double clear = Clearance(points, gePoint2(cx, cy)) - sagged - room;
        if (clear >= 1.0) {
            const double r = Uniform(random, 1.0, std::min(clear, 6.0));
            outline.contours->AddTail(zdContour::CreateCircle(cx, cy, r, kContourTol, 0.0).release());
            features += " island";
        }
    }
    return outline;
}

// The job's outline: a star, sometimes with a circle or a square beside it, far enough away for the
// cutter to pass between the parts of both the pocket and the insert.
Outline MakeOutline(std::mt19937& random, const Job& job, double diameter, double allowance) {
    std::string features;
    const double size = Uniform(random, 12.0, 22.0);
    const double room = diameter + 2.0 * std::fabs(allowance) + 1.5;
    Outline outline = MakeStar(random, 35.0, 50.0, size, diameter, room, features);
    if (random() % 4 == 0) {
        const double r = Uniform(random, 0.6 * diameter + 1.0, 14.0);
        const double right = outline.contours->GetHead()->BoundingBox2D().max.x;
        const double x = right + 2.0 * diameter + 2.0 * std::fabs(allowance) + 2.0 + r;
        if (random() % 2)
            outline.contours->AddTail(zdContour::CreateCircle(x, 50.0, r, kContourTol, 0.0).release());
        else
            outline.contours->AddTail(
                ContourOf({{{x + r, 50 - r}}, {{x + r, 50 + r}}, {{x - r, 50 + r}}, {{x - r, 50 - r}}})
                    .release());
        features += " second";
    }
    if (!job.inMM) {
        const geMatrix3 scale = ScalingMatrix2D(geVector2(1.0 / 25.4, 1.0 / 25.4));
        for (zdContour* c : outline.contours->Contours())
            c->Transform(scale);
    }
    outline.features = features.empty() ? std::string(" plain") : features;
    return outline;
}

// ---- Fields on the grid's cells ----------------------------------------------------------------

using Mask = std::vector<uint8_t>;

// Cells whose centre lies inside an odd number of the outline's contours (arcs followed within
// kPolygonTol).
Mask InsideMask(const zdContourGroup& contours, const GougeGrid& grid) {
    std::vector<std::pair<gePoint2, gePoint2>> edges;
    for (const zdContour* c : contours.Contours()) {
        std::vector<gePoint2> polygon;
        c->PolygonizeWith(
            [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
                polygon.push_back(p.XY());
                return true;
            },
            false, kPolygonTol);
        for (size_t k = 0; k < polygon.size(); ++k)
            edges.push_back({polygon[k], polygon[(k + 1) % polygon.size()]});
    }
    Mask inside(size_t(grid.CellsX()) * size_t(grid.CellsY()), 0);
    std::vector<double> crossings;
    for (int j = 0; j < grid.CellsY(); ++j) {
        const double y = grid.CellY(j);
        crossings.clear();
        for (const auto& [a, b] : edges)
            if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y))
                crossings.push_back(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2)
            for (int i = 0; i < grid.CellsX(); ++i)
                if (const double x = grid.CellX(i); x > crossings[k] && x < crossings[k + 1])
                    inside[size_t(j) * size_t(grid.CellsX()) + size_t(i)] = 1;
    }
    return inside;
}

// One line of the exact squared distance transform (Felzenszwalb and Huttenlocher).
void DistanceLine(const std::vector<double>& f, std::vector<double>& d, int n, std::vector<int>& v,
                  std::vector<double>& z) {
    int k = 0;
    v[0] = 0;
    z[0] = -1e300;
    z[1] = 1e300;
    for (int q = 1; q < n; ++q) {
        double s;
        while (true) {
            s = ((f[size_t(q)] + double(q) * q) -
                 (f[size_t(v[size_t(k)])] + double(v[size_t(k)]) * v[size_t(k)])) /
                (2.0 * q - 2.0 * v[size_t(k)]);
            if (s > z[size_t(k)] || k == 0)
                break;
            --k;
        }
        if (s <= z[size_t(k)]) {
            v[0] = q;
            z[0] = -1e300;
            z[1] = 1e300;
            k = 0;
            continue;
        }
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = 1e300;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[size_t(k) + 1] < q)
            ++k;
        const double dq = q - v[size_t(k)];
        d[size_t(q)] = dq * dq + f[size_t(v[size_t(k)])];
    }
}

// The distance (job units) from every cell centre to the nearest centre of a cell in `target`; a
// very large number without one.
std::vector<float> DistanceTo(const Mask& target, const GougeGrid& grid) {
    const int nx = grid.CellsX(), ny = grid.CellsY();
    constexpr double kFar = 1e20;
    std::vector<double> field(size_t(nx) * size_t(ny));
    for (size_t k = 0; k < field.size(); ++k)
        field[k] = target[k] ? 0.0 : kFar;
    const int n = std::max(nx, ny);
    const auto count = static_cast<size_t>(n);
    std::vector<double> f(count), d(count), z(count + 1);
    std::vector<int> v(count);
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j)
            f[size_t(j)] = field[size_t(j) * size_t(nx) + size_t(i)];
        DistanceLine(f, d, ny, v, z);
        for (int j = 0; j < ny; ++j)
            field[size_t(j) * size_t(nx) + size_t(i)] = d[size_t(j)];
    }
    std::vector<float> out(field.size());
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i)
            f[size_t(i)] = field[size_t(j) * size_t(nx) + size_t(i)];
        DistanceLine(f, d, nx, v, z);
        for (int i = 0; i < nx; ++i)
            out[size_t(j) * size_t(nx) + size_t(i)] = float(std::sqrt(d[size_t(i)]) * grid.Cell());
    }
    return out;
}

// Cells not cut down to `bottom` (within kDepthSlackMM).
Mask Standing(const GougeGrid& grid, double bottom, double slack) {
    Mask standing(size_t(grid.CellsX()) * size_t(grid.CellsY()));
    for (int j = 0; j < grid.CellsY(); ++j)
        for (int i = 0; i < grid.CellsX(); ++i)
            standing[size_t(j) * size_t(grid.CellsX()) + size_t(i)] =
                grid.HeightAt(grid.CellX(i), grid.CellY(j)) > bottom + slack;
    return standing;
}

// The pieces of `material` (cells joined side to side) that lie mostly inside the outline: the
// insert of a male cut, the loose cores of a through hole; not the waste round them or the islands.
Mask PiecesInside(const Mask& material, const Mask& inside, const GougeGrid& grid) {
    const int nx = grid.CellsX(), ny = grid.CellsY();
    std::vector<int> label(material.size(), -1);
    Mask keep(material.size(), 0);
    std::vector<size_t> piece;
    std::deque<size_t> queue;
    for (size_t seed = 0; seed < material.size(); ++seed) {
        if (!material[seed] || label[seed] >= 0)
            continue;
        piece.clear();
        queue.push_back(seed);
        label[seed] = 1;
        long balance = 0;
        while (!queue.empty()) {
            const size_t k = queue.front();
            queue.pop_front();
            piece.push_back(k);
            balance += inside[k] ? 1 : -1;
            const int i = int(k % size_t(nx)), j = int(k / size_t(nx));
            const auto visit = [&](int ii, int jj) {
                if (ii < 0 || jj < 0 || ii >= nx || jj >= ny)
                    return;
                const size_t m = size_t(jj) * size_t(nx) + size_t(ii);
                if (material[m] && label[m] < 0) {
                    label[m] = 1;
                    queue.push_back(m);
                }
            };
            visit(i - 1, j), visit(i + 1, j), visit(i, j - 1), visit(i, j + 1);
        }
        if (balance > 0)
            for (size_t k : piece)
                keep[k] = 1;
    }
    return keep;
}

// ---- The fit -----------------------------------------------------------------------------------

struct Fit {
    int insertCells = 0;
    double worstGap = 1e300; // the narrowest gap, negative where the insert overlaps the wall
    double medianGap = 0.0;  // along the insert's edge
    int overlapCells = 0;    // insert cells where the wall stands
    double overlapX = 0.0, overlapY = 0.0;
};

// The insert against a cavity, both on the same cells: at each insert cell, the distance to the
// nearest wall cell when the cavity holds it, else minus the distance to the nearest cavity cell.
Fit FitInto(const Mask& insert, const Mask& cavity, const GougeGrid& grid) {
    Mask wall(cavity.size());
    for (size_t k = 0; k < cavity.size(); ++k)
        wall[k] = !cavity[k];
    const std::vector<float> toWall = DistanceTo(wall, grid), toCavity = DistanceTo(cavity, grid);
    Fit fit;
    std::vector<double> edge;
    const int nx = grid.CellsX(), ny = grid.CellsY();
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const size_t k = size_t(j) * size_t(nx) + size_t(i);
            if (!insert[k])
                continue;
            ++fit.insertCells;
            const double gap = cavity[k] ? toWall[k] : -toCavity[k];
            if (!cavity[k])
                ++fit.overlapCells;
            if (gap < fit.worstGap) {
                fit.worstGap = gap;
                fit.overlapX = grid.CellX(i), fit.overlapY = grid.CellY(j);
            }
            const bool onEdge = i == 0 || j == 0 || i == nx - 1 || j == ny - 1 || !insert[k - 1] ||
                                !insert[k + 1] || !insert[k - size_t(nx)] || !insert[k + size_t(nx)];
            if (onEdge)
                edge.push_back(gap);
        }
    if (!edge.empty()) {
        std::nth_element(edge.begin(), edge.begin() + long(edge.size() / 2), edge.end());
        fit.medianGap = edge[edge.size() / 2];
    }
    return fit;
}

// ---- What a single job prints -------------------------------------------------------------------

void Dump(const zdContourGroup& contours) {
    for (const zdContour* c : contours.Contours()) {
        printf("contour\n");
        for (zdSpanPosition pos = c->GetHeadPosition(); pos;) {
            const zdSpan* span = c->GetNext(pos);
            const auto* arc = dynamic_cast<const zdArcSpan*>(span);
            printf("  %.4f %.4f -> %.4f %.4f bulge %.4f\n", span->StartPoint2D().x, span->StartPoint2D().y,
                   span->EndPoint2D().x, span->EndPoint2D().y, arc ? arc->Bulge() : 0.0);
        }
    }
}

// The cells round (x, y): '#' insert in the cavity, 'X' insert where the wall stands, '.' cavity,
// ' ' wall.
void Map(const Mask& insert, const Mask& cavity, const GougeGrid& grid, double x, double y) {
    const int ci = int(std::floor((x - grid.CellX(0)) / grid.Cell() + 0.5));
    const int cj = int(std::floor((y - grid.CellY(0)) / grid.Cell() + 0.5));
    for (int j = cj + 20; j >= cj - 20; --j) {
        std::string row;
        for (int i = ci - 40; i <= ci + 40; ++i) {
            if (i < 0 || j < 0 || i >= grid.CellsX() || j >= grid.CellsY()) {
                row += '?';
                continue;
            }
            const size_t k = size_t(j) * size_t(grid.CellsX()) + size_t(i);
            row += insert[k] ? (cavity[k] ? '#' : 'X') : (cavity[k] ? '.' : ' ');
        }
        printf("|%s|\n", row.c_str());
    }
}

// ---- The run -----------------------------------------------------------------------------------

// The figures of a run: jobs, those refused alike by the pocket and the hole (the cutter too large
// for a part), failures by kind (the jobs each hit) and the worst amounts.
struct Figures {
    int jobs = 0;
    int refused = 0;
    int failedJobs = 0;
    std::map<std::string, int> kinds;
    double worstOverlapMM = 0.0;  // how far the insert reaches into a wall
    double worstGapErrorMM = 0.0; // how far the gap misses two allowances (narrower, or at the median wider)
    std::vector<std::string> lines;
    std::string Report() const {
        std::ostringstream text;
        text << failedJobs << " of " << jobs << " jobs failed (" << refused
             << " refused by pocket and hole alike); worst overlap " << worstOverlapMM
             << " mm, worst gap error " << worstGapErrorMM << " mm";
        for (const auto& [kind, count] : kinds)
            text << "; " << kind << ": " << count;
        for (size_t i = 0; i < lines.size() && i < 30; ++i)
            text << "\n  " << lines[i];
        return text.str();
    }
};

std::unique_ptr<mcEndMillTool> EndMill(const Job& job, double diameterMM, double stepdownMM, double share) {
    return std::make_unique<mcEndMillTool>(RandomJobToolData(job, diameterMM, stepdownMM, share));
}

std::unique_ptr<mcToolpath> Insert(const Job& job, const zdContourGroup& outline, const mcTool& tool,
                                   double depth, double allowance, mcPPD_ProfileMode mode, std::string& why) {
    mcProfileParameterData record{job.Context()};
    record.Name = QStringLiteral("Inlay");
    record.ProfileMode = mode;
    // As the profile form sets its inlay modes: the insert cut round its outline, the hole inside.
    record.ProfileSide = mode == PROFILE_FEMALE_INLAY ? PROFILE_INSIDE : PROFILE_OUTSIDE;
    record.CreateSquareCorners = false;
    record.CornerSharpen = false;
    record.CutDepth = depth;
    record.Allowance = allowance;
    record.Tolerance = job.U(0.01);
    calcProfileRequest request;
    request.job = job.Context();
    request.block = &job.block;
    request.posData = job.Position();
    request.cutter = calcResolveCutter(&tool, request.job);
    request.record = &record;
    RecordingSink sink;
    request.diagnostics = &sink;
    calcProfileResult result = CalculateProfileToolpath(outline, request);
    why = result.messageId;
    return std::move(result.toolpath);
}

std::unique_ptr<mcToolpath> Pocket(const Job& job, const zdContourGroup& outline, const mcTool& tool,
                                   double depth, double allowance, bool raster, std::string& why) {
    mcPocketParameterData record{job.Context()};
    record.Name = QStringLiteral("Pocket Inlay");
    record.PocketMode = POCKET_INLAY;
    record.CutDepth = depth;
    record.Allowance = allowance;
    record.Tolerance = job.U(0.01);
    record.DoRasterClearance = raster;
    record.RasterAngle = raster ? 30.0 : 0.0;
    calcPocketRequest request;
    request.job = job.Context();
    request.block = &job.block;
    request.posData = job.Position();
    request.cutter = calcResolveCutter(&tool, request.job);
    // The pocket form's raster allowance: a fifth of the step-over.
    record.RasterAllowance = 0.2 * request.cutter->Stepover();
    request.record = &record;
    request.threads = 1;
    RecordingSink sink;
    request.diagnostics = &sink;
    calcPocketResult result = CalculatePocketToolpath(outline, request);
    why = result.messageId;
    return std::move(result.toolpath);
}

GougeGrid Cut(const Job& job, const zdContourGroup& outline, const mcToolpath& toolpath, double diameter) {
    geBox2 box;
    for (const zdContour* c : outline.Contours())
        box.Merge(c->BoundingBox2D());
    const double margin = job.U(kGridMarginMM);
    GougeGrid grid(box.min.x - margin, box.min.y - margin, box.max.x + margin, box.max.y + margin,
                   job.U(kCellMM), job.Surface());
    const std::vector<Rs274Motion> motions = ToolpathMotions(toolpath, true);
    if (!motions.empty())
        grid.Replay(motions, GougeTool::EndMill(diameter), motions.front().x, motions.front().y,
                    motions.front().z);
    return grid;
}

// Job `index` drawn with another seed (0: the recorded jobs).
void RunJob(int index, unsigned seed, Figures& figures) {
    std::mt19937 random = PropertyJobRandom(1700, index, seed);
    Job job;
    job.inMM = random() % 2 == 0;
    job.zOrigin = random() % 2 == 0 ? Z_TOP : Z_BOTTOM;
    job.block.Setup(job.inMM, job.U(140), job.U(100), job.U(kBlockThicknessMM), BLC, gePoint2(0, 0),
                    job.zOrigin);
    const double diameterMM = std::array{3.0, 3.175, 4.0, 6.0, 6.35}[random() % 5];
    const int allowanceKind = int(random() % 3);
    const double allowanceMM = allowanceKind == 0   ? 0.0
                               : allowanceKind == 1 ? Uniform(random, 0.15, 0.6)
                                                    : -Uniform(random, 0.15, 0.6);
    Outline outline = MakeOutline(random, job, diameterMM, allowanceMM);
    // One draw a statement, in the order GCC evaluates a call's arguments (the last first).
    const double share = Uniform(random, 0.3, 0.6);
    const double stepdown = Uniform(random, 2.0, 6.0);
    const auto tool = EndMill(job, diameterMM, stepdown, share);
    const double depth = job.U(Uniform(random, 3.0, 8.0));
    const bool raster = random() % 2 == 0;
    const double allowance = job.U(allowanceMM);
    std::ostringstream name;
    name << "job " << index << " (" << (job.inMM ? "mm" : "inch") << ", cutter " << diameterMM
         << " mm, allowance " << allowanceMM << " mm," << (raster ? " raster," : " offset,")
         << outline.features << ")";
    ++figures.jobs;
    std::set<std::string> kinds;
    const auto fail = [&](const std::string& kind, const std::string& what) {
        figures.lines.push_back(name.str() + ": " + what);
        kinds.insert(kind);
    };
    const auto count = [&] {
        figures.failedJobs += kinds.empty() ? 0 : 1;
        for (const std::string& kind : kinds)
            ++figures.kinds[kind];
    };
    if (OnlyCase() >= 0)
        Dump(*outline.contours);

    std::string pocketWhy, insertWhy, holeWhy;
    const std::unique_ptr<mcToolpath> pocket =
        Pocket(job, *outline.contours, *tool, depth, allowance, raster, pocketWhy);
    const std::unique_ptr<mcToolpath> insert =
        Insert(job, *outline.contours, *tool, depth, allowance, PROFILE_MALE_INLAY, insertWhy);
    const std::unique_ptr<mcToolpath> hole =
        Insert(job, *outline.contours, *tool, depth, allowance, PROFILE_FEMALE_INLAY, holeWhy);
    // A part the cutter is too large for: the pocket refuses it as the hole does.
    if (!pocket && !hole && pocketWhy == kCalcInlayOffsetFailedId && holeWhy == kCalcInlayOffsetFailedId) {
        ++figures.refused;
        return;
    }
    if (!pocket)
        fail("no pocket", "no pocket: " + pocketWhy);
    if (!insert)
        fail("no insert", "no insert: " + insertWhy);
    if (!hole)
        fail("no hole", "no hole: " + holeWhy);
    if (!pocket || !insert || !hole) {
        count();
        return;
    }
    const double diameter = job.U(diameterMM);
    const double bottom = job.Surface() - depth;
    const double slack = job.U(kDepthSlackMM);
    const double fitSlack = job.U(kFitSlackMM);
    const double wanted = 2.0 * std::fabs(allowance);

    const GougeGrid pocketGrid = Cut(job, *outline.contours, *pocket, diameter);
    const GougeGrid insertGrid = Cut(job, *outline.contours, *insert, diameter);
    const GougeGrid holeGrid = Cut(job, *outline.contours, *hole, diameter);
    const Mask inside = InsideMask(*outline.contours, pocketGrid);

    // The insert: what stands of the male cut within the outline.
    const Mask insertCells = PiecesInside(Standing(insertGrid, bottom, slack), inside, insertGrid);
    // The pocket's cavity: cut to its floor.  The hole's: cut through, with the cores that drop out.
    Mask pocketCavity = Standing(pocketGrid, bottom, slack);
    for (uint8_t& cell : pocketCavity)
        cell = !cell;
    Mask holeCavity = Standing(holeGrid, bottom, slack);
    const Mask cores = PiecesInside(holeCavity, inside, holeGrid);
    for (size_t k = 0; k < holeCavity.size(); ++k)
        holeCavity[k] = !holeCavity[k] || cores[k];

    const double cell = pocketGrid.Cell();
    for (const auto& [what, cavity] : {std::pair{"pocket", &pocketCavity}, std::pair{"hole", &holeCavity}}) {
        const Fit fit = FitInto(insertCells, *cavity, pocketGrid);
        if (OnlyCase() >= 0) {
            printf("%s: worst gap %.4f at %.4f %.4f, median %.4f\n", what, fit.worstGap, fit.overlapX,
                   fit.overlapY, fit.medianGap);
            Map(insertCells, *cavity, pocketGrid, fit.overlapX, fit.overlapY);
        }
        if (fit.insertCells == 0) {
            fail("no insert", "no insert stands");
            break;
        }
        const double shortBy = wanted - fit.worstGap;
        // Along the edge the gap is two allowances; the median cell sees it from up to a cell inside
        // the insert to the centre of the nearest wall cell.
        const double wideBy = fit.medianGap - (wanted + 2.0 * cell);
        figures.worstGapErrorMM = std::max(figures.worstGapErrorMM, job.MM(std::max({shortBy, wideBy, 0.0})));
        figures.worstOverlapMM = std::max(figures.worstOverlapMM, job.MM(std::max(0.0, -fit.worstGap)));
        std::ostringstream text;
        // An overlap is read up to a cell deeper than it is: the nearest cavity cell's centre.
        if (shortBy > fitSlack + (fit.overlapCells > 0 ? cell : 0.0)) {
            text << "the insert " << (fit.worstGap < 0 ? "overlaps the " : "comes too near the ") << what
                 << "'s wall: gap " << job.MM(fit.worstGap) << " mm of " << job.MM(wanted) << " at "
                 << fit.overlapX << ", " << fit.overlapY << " (" << fit.overlapCells << " cells overlap)";
            fail(std::string(what) + (fit.overlapCells > 0 ? " overlap" : " gap too narrow"), text.str());
        } else if (wideBy > fitSlack) {
            text << "the gap to the " << what << "'s wall is " << job.MM(fit.medianGap)
                 << " mm along the edge, not " << job.MM(wanted);
            fail(std::string(what) + " gap too wide", text.str());
        }
    }

    // The pocket's floor: at its depth wherever the cutter fits inside the outline, never deeper.
    const std::vector<float> clearance = [&] {
        Mask outside(inside.size());
        for (size_t k = 0; k < inside.size(); ++k)
            outside[k] = !inside[k];
        return DistanceTo(outside, pocketGrid);
    }();
    const GougeGrid::Worst left = pocketGrid.LeftAbove(
        [&](double x, double y) {
            const int i = int(std::floor((x - pocketGrid.CellX(0)) / cell + 0.5));
            const int j = int(std::floor((y - pocketGrid.CellY(0)) / cell + 0.5));
            return clearance[size_t(j) * size_t(pocketGrid.CellsX()) + size_t(i)] >=
                   0.5 * diameter + 2.0 * cell;
        },
        [&](double, double) { return bottom; }, slack + job.U(0.01));
    if (left.cells) {
        std::ostringstream text;
        text << "floor left " << job.MM(left.excess) << " mm high at " << left.x << ", " << left.y << " ("
             << left.cells << " cells)";
        fail("pocket floor left", text.str());
    }
    const GougeGrid::Worst deep = pocketGrid.CutBelow(
        [](double, double) { return true; }, [&](double, double) { return bottom; }, slack + job.U(0.01));
    if (deep.cells) {
        std::ostringstream text;
        text << "floor cut " << job.MM(deep.excess) << " mm too deep at " << deep.x << ", " << deep.y;
        fail("pocket floor too deep", text.str());
    }
    count();
}

// Former failures of runs with other seeds (seed, job): a star with an island whose pocket ring
// through the neck between them, at about the neck's clearance, missed closing by 0.013 mm, and
// the pocket's rings ended there, its floor left standing (7, 14).
constexpr std::pair<unsigned, int> kFormerFailures[] = {{7, 14}};

TEST(calcInlayFitProperty, TheInsertFitsThePocketAndTheHoleWithTwoAllowancesOfGap) {
    Figures figures;
    const unsigned seed = PropertySeed();
    for (int index = 0; index < CaseCount(); ++index)
        if (OnlyCase() < 0 || index == OnlyCase())
            RunJob(index, seed, figures);
    if (OnlyCase() >= CaseCount())
        RunJob(OnlyCase(), seed, figures);
    if (OnlyCase() < 0 && seed == 0)
        for (const auto& [formerSeed, index] : kFormerFailures)
            RunJob(index, formerSeed, figures);
    if (LongRun())
        printf("%s\n", figures.Report().c_str());
    EXPECT_EQ(figures.failedJobs, 0) << figures.Report();
}

} // namespace calcInlayFitPropertyTest
