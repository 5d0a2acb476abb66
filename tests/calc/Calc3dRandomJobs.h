#pragma once
// The random jobs of the 3D machining property tests: blocks in mm and inches, height-grid models
// (primitives on a base, rasterised triangle meshes, placed components), tools of every kind with
// the checker's eroded shape of each, boundaries and the 3D strategies' settings.  Each job is
// drawn from its own seed (its strategy and index), so that a test that reuses the models draws
// the same ones.
#include "CalcJobSupport.h"
#include "GougeChecker.h"
#include "support/ShippedPosts.h"

#include "calc/calc3dMachining.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcFormTool.h"
#include "machining/mcRadiusedEndMillTool.h"
#include "machining/mcRadiusedEngravingTool.h"
#include "machining/mcVBitTool.h"
#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "model/cmModelNode.h"
#include "model/cmModelTree.h"
#include "util/utToolpathTolerances.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace calc3dJobs {

// The checker's tool is this much narrower than the tool, mm: a sample at the tool's very edge is
// seen by the program's float arithmetic on one side or the other of it.
constexpr double kEdgeSlackMM = 0.001;

enum class Strategy { Raster, ZLevelX, ZLevelY, ZLevelOffset, FinishOffset, FinishRaster };

inline const char* StrategyName(Strategy s) {
    static const char* names[] = {"raster roughing", "Z-level raster X", "Z-level raster Y",
                                  "Z-level offset",  "offset finishing", "raster finishing"};
    return names[int(s)];
}
inline bool IsRoughing(Strategy s) {
    return s == Strategy::Raster || s == Strategy::ZLevelX || s == Strategy::ZLevelY ||
           s == Strategy::ZLevelOffset;
}

enum class ToolKind { EndMill, BallNose, RadiusedEndMill, Engraving, VBit, TaperedBall, Form };
inline const char* ToolName(ToolKind k) {
    static const char* names[] = {"end mill", "ball nose",    "radiused end mill", "engraving",
                                  "V-bit",    "tapered ball", "form tool"};
    return names[int(k)];
}

enum class ModelKind { Primitives, Mesh, Placed };
inline const char* ModelName(ModelKind k) {
    static const char* names[] = {"primitives", "mesh", "placed components"};
    return names[int(k)];
}

// One job: block, model, tool, strategy settings and boundary, all lengths in the job's units.
struct Case {
    Strategy strategy = Strategy::Raster;
    bool inMM = true;
    int zOrigin = Z_TOP;
    double width = 0, height = 0, thickness = 0; // the block
    double cell = 0;
    int nx = 0, ny = 0;
    std::vector<float> heights; // above the model's origin (the block's bottom); kNoHeight: none
    std::string modelText;
    ToolKind toolKind = ToolKind::EndMill;
    mcToolData data;
    double angle = 90.0, flatDiameter = 0.0, corner = 0.0;
    double tipRadius = 0.0;            // tapered ball
    std::vector<gePoint2> formProfile; // form tool: from the tip (0, 0) out to (radius, height)
    ModelKind modelKind = ModelKind::Primitives;
    // False: the job as first drawn, before the later kinds entered the draw.
    bool widened = true;
    unsigned seed = 0;        // the other seed it was drawn with (0: none)
    std::string settingsText; // the later settings, for the report
    double tolerance3d = 0.0; // the 3D default tolerance of the job (units); 0: as it stands
    double flatTolerance = 0.0;
    bool ramp = false, secondRaster = false;
    double rampDistance = 0.0;
    int profilePass = 2;
    double allowance = 0.0;      // roughing allowance
    double boundaryOffset = 0.0; // the record's boundary offset
    double rasterAngle = 0.0;
    int profile = 1;
    bool conventional = false;
    std::vector<gePoint2> boundary; // empty: the material rectangle
    double U(double mm) const { return inMM ? mm : mm / 25.4; }
    double Bottom() const {
        return zOrigin == Z_TOP ? -thickness : zOrigin == Z_CENTRE ? -thickness / 2 : 0.0;
    }
    double Top() const { return Bottom() + thickness; }
};

// ---- Models ---------------------------------------------------------------------------------------

// Heights (above the block's bottom) drawn from primitives on a base, every length in job units.
inline void MakeModel(Case& c, std::mt19937& random, double stepdown) {
    const double t = c.thickness;
    const double base = Uniform(random, 0.0, 0.3) * t;
    c.heights.assign(size_t(c.nx) * size_t(c.ny), float(base));
    std::ostringstream text;
    text << "base " << base;
    auto at = [&](int i, int j) -> float& { return c.heights[size_t(j) * size_t(c.nx) + size_t(i)]; };
    const double r = c.data.ToolDia / 2;
    // A height that is exactly a level of the Z-level strategies (or one below it by the allowance).
    auto level = [&]() {
        const int k = 1 + int(random() % 4);
        double z = t - k * stepdown;
        if (random() % 2)
            z -= c.allowance;
        return std::clamp(z, base, t);
    };
    const int count = 1 + int(random() % 5);
    for (int p = 0; p < count; ++p) {
        // Centres anywhere, a fifth of them on the block's edge.
        double cx = Uniform(random, 0, c.width), cy = Uniform(random, 0, c.height);
        if (random() % 5 == 0)
            (random() % 2 ? cx : cy) = random() % 2 ? 0.0 : (random() % 2 ? c.width : c.height);
        const double size = Uniform(random, 0.08, 0.4) * std::min(c.width, c.height);
        const double top = random() % 4 == 0 ? level() : Uniform(random, base, t);
        const double angle = Uniform(random, 0, std::numbers::pi);
        const double ca = std::cos(angle), sa = std::sin(angle);
        const int kind = int(random() % 7);
        const double w = kind == 4 || kind == 5 ? Uniform(random, 0.3, 1.8) * r : 0.0; // ridge, pit
        const double plateau = kind == 6 ? level() : 0.0;
        const double pitDepth = kind == 5 ? Uniform(random, 0, 0.2) * t : 0.0;
        static const char* names[] = {"dome", "cone", "pyramid", "box", "ridge", "pit", "plateau"};
        text << "; " << names[kind] << " at " << cx << ", " << cy << " size " << size << " top "
             << (kind == 6   ? plateau
                 : kind == 5 ? base - pitDepth
                             : top);
        if (w > 0)
            text << " width " << w;
        for (int j = 0; j < c.ny; ++j)
            for (int i = 0; i < c.nx; ++i) {
                const double x = i * c.cell - cx, y = j * c.cell - cy;
                const double u = x * ca + y * sa, v = -x * sa + y * ca;
                const double d = std::hypot(x, y);
                double h = -1e9;
                switch (kind) {
                case 0: // a dome: an ellipsoid's cap
                    if (d < size)
                        h = base + (top - base) * std::sqrt(1 - (d / size) * (d / size));
                    break;
                case 1: // a cone, steep or shallow
                    if (d < size)
                        h = top - (top - base) * d / size;
                    break;
                case 2: // a pyramid turned by the angle
                    if (std::max(std::fabs(u), std::fabs(v)) < size)
                        h = top - (top - base) * std::max(std::fabs(u), std::fabs(v)) / size;
                    break;
                case 3: // a box with vertical walls
                case 6: // a plateau, at a level
                    if (std::fabs(u) < size && std::fabs(v) < size / 2)
                        h = kind == 6 ? plateau : top;
                    break;
                case 4: // a ridge narrower than the tool
                    if (std::fabs(u) < size && std::fabs(v) < w / 2)
                        h = top;
                    break;
                case 5: { // a pit narrower than the tool, down to the base or below it
                    if (std::fabs(u) < size / 2 && std::fabs(v) < w / 2) {
                        float& cell = at(i, j);
                        cell = float(std::max(0.0, std::min<double>(cell, base - pitDepth)));
                    }
                    break;
                }
                }
                if (h > -1e8)
                    at(i, j) = std::max(at(i, j), float(std::min(h, t)));
            }
    }
    // Undefined cells: a rectangle of them in one job in six.
    if (random() % 6 == 0) {
        const int i0 = int(random() % unsigned(c.nx)), j0 = int(random() % unsigned(c.ny));
        const int i1 = std::min(c.nx, i0 + 2 + int(random() % 40)),
                  j1 = std::min(c.ny, j0 + 2 + int(random() % 40));
        for (int j = j0; j < j1; ++j)
            for (int i = i0; i < i1; ++i)
                at(i, j) = utFloatGrid::kNoHeight;
        text << "; undefined cells " << i0 << ".." << i1 - 1 << " x " << j0 << ".." << j1 - 1;
    }
    c.modelText = text.str();
}

// A boundary drawn over the block: a rectangle (with notches or without), a circle (as lines) or a
// star, one job in two.
inline void MakeBoundary(Case& c, std::mt19937& random) {
    if (random() % 2)
        return;
    const double cx = Uniform(random, 0.2, 0.8) * c.width, cy = Uniform(random, 0.2, 0.8) * c.height;
    const double size = Uniform(random, 0.2, 0.6) * std::min(c.width, c.height);
    switch (random() % 3) {
    case 0: {
        const double w = size * Uniform(random, 0.6, 1.4), h = size * Uniform(random, 0.6, 1.4);
        const std::vector<gePoint2> corners = {
            {cx - w, cy - h}, {cx + w, cy - h}, {cx + w, cy + h}, {cx - w, cy + h}};
        // Two rectangles in three have V notches cut into their edges, 20 to 150 degrees open: the
        // concave corners that the grown boundary and the tool's radius must not round over.
        std::vector<std::vector<double>> notches(4); // per edge: where along it, as a share
        if (random() % 3 != 0)
            for (int k = 1 + int(random() % 3); k > 0; --k) {
                const size_t edge = random() % 4;
                notches[edge].push_back(Uniform(random, 0.2, 0.8));
            }
        for (size_t e = 0; e < 4; ++e) {
            const gePoint2& a = corners[e];
            const gePoint2& b = corners[(e + 1) % 4];
            c.boundary.push_back(a);
            std::vector<double>& along = notches[e];
            std::sort(along.begin(), along.end());
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
            double from = 0.0;
            for (size_t n = 0; n < along.size(); ++n) {
                const double opening = Uniform(random, 20.0, 150.0) * std::numbers::pi / 180.0;
                const double depth = Uniform(random, 0.1, 0.4) * std::min(w, h);
                // Narrow enough to keep clear of the corners and the next notch.
                const double next = n + 1 < along.size() ? along[n + 1] * length : length;
                const double at = along[n] * length;
                const double half =
                    std::min({depth * std::tan(opening / 2), (at - from) / 2, (next - at) / 2});
                const double deep = half / std::tan(opening / 2);
                c.boundary.emplace_back(a.x + (at - half) * ux, a.y + (at - half) * uy);
                c.boundary.emplace_back(a.x + at * ux - deep * uy, a.y + at * uy + deep * ux);
                c.boundary.emplace_back(a.x + (at + half) * ux, a.y + (at + half) * uy);
                from = at + half;
            }
        }
        break;
    }
    case 1:
        for (int k = 0; k < 72; ++k)
            c.boundary.emplace_back(cx + size * std::cos(k * std::numbers::pi / 36),
                                    cy + size * std::sin(k * std::numbers::pi / 36));
        break;
    default: {
        const int points = 4 + int(random() % 4);
        const double inner = Uniform(random, 0.35, 0.8);
        for (int k = 0; k < 2 * points; ++k) {
            const double a = k * std::numbers::pi / points, s = k % 2 ? size * inner : size;
            c.boundary.emplace_back(cx + s * std::cos(a), cy + s * std::sin(a));
        }
        break;
    }
    }
}

// ---- Models from triangles ------------------------------------------------------------------------

// Triangles of closed solids and open sheets, as an imported mesh gives them: every length in job
// units.
using Triangle = std::array<gePoint3, 3>;
using Mesh = std::vector<Triangle>;

inline void AddQuad(Mesh& mesh, const gePoint3& a, const gePoint3& b, const gePoint3& c, const gePoint3& d) {
    mesh.push_back({a, b, c});
    mesh.push_back({a, c, d});
}

// An ellipsoid about `centre`, turned about Z by `turn` (radians): its lower half hangs over
// whatever lies below it.
inline void AddEllipsoid(Mesh& mesh, const gePoint3& centre, double ax, double ay, double az, double turn) {
    constexpr int kAround = 24, kUp = 12;
    auto at = [&](int i, int j) {
        const double a = 2 * std::numbers::pi * i / kAround,
                     b = std::numbers::pi * j / kUp - std::numbers::pi / 2;
        const double x = ax * std::cos(b) * std::cos(a), y = ay * std::cos(b) * std::sin(a);
        return gePoint3(centre.x + x * std::cos(turn) - y * std::sin(turn),
                        centre.y + x * std::sin(turn) + y * std::cos(turn), centre.z + az * std::sin(b));
    };
    for (int j = 0; j < kUp; ++j)
        for (int i = 0; i < kAround; ++i)
            AddQuad(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
}

// A vertical prism over the convex polygon from z0 to z1: vertical walls, flat caps.
inline void AddPrism(Mesh& mesh, const std::vector<gePoint2>& polygon, double z0, double z1) {
    const size_t n = polygon.size();
    for (size_t k = 0; k < n; ++k) {
        const gePoint2 &p = polygon[k], &q = polygon[(k + 1) % n];
        AddQuad(mesh, {p.x, p.y, z0}, {q.x, q.y, z0}, {q.x, q.y, z1}, {p.x, p.y, z1});
        if (k > 0 && k + 1 < n) {
            mesh.push_back(
                {gePoint3(polygon[0].x, polygon[0].y, z1), gePoint3(p.x, p.y, z1), gePoint3(q.x, q.y, z1)});
            mesh.push_back(
                {gePoint3(polygon[0].x, polygon[0].y, z0), gePoint3(q.x, q.y, z0), gePoint3(p.x, p.y, z0)});
        }
    }
}

// A regular polygon of `sides` about (cx, cy), turned by `turn` (radians).
inline std::vector<gePoint2> Polygon(double cx, double cy, double radius, int sides, double turn) {
    std::vector<gePoint2> polygon;
    for (int k = 0; k < sides; ++k)
        polygon.emplace_back(cx + radius * std::cos(turn + 2 * std::numbers::pi * k / sides),
                             cy + radius * std::sin(turn + 2 * std::numbers::pi * k / sides));
    return polygon;
}

// A pyramid over the convex polygon at z0 up to `apex`: facets as steep as the apex is high.
inline void AddPyramid(Mesh& mesh, const std::vector<gePoint2>& polygon, double z0, const gePoint3& apex) {
    const size_t n = polygon.size();
    for (size_t k = 0; k < n; ++k) {
        const gePoint2 &p = polygon[k], &q = polygon[(k + 1) % n];
        mesh.push_back({gePoint3(p.x, p.y, z0), gePoint3(q.x, q.y, z0), apex});
        if (k > 0 && k + 1 < n)
            mesh.push_back(
                {gePoint3(polygon[0].x, polygon[0].y, z0), gePoint3(q.x, q.y, z0), gePoint3(p.x, p.y, z0)});
    }
}

// A box of the half sizes about `centre`, turned about Z by `turn` and then tipped about its own X
// axis by `tip` (radians): sloping faces over an undercut.
inline void AddTippedBox(Mesh& mesh, const gePoint3& centre, double hx, double hy, double hz, double turn,
                         double tip) {
    auto corner = [&](int sx, int sy, int sz) {
        const double x = sx * hx, y0 = sy * hy, z0 = sz * hz;
        const double y = y0 * std::cos(tip) - z0 * std::sin(tip), z = y0 * std::sin(tip) + z0 * std::cos(tip);
        return gePoint3(centre.x + x * std::cos(turn) - y * std::sin(turn),
                        centre.y + x * std::sin(turn) + y * std::cos(turn), centre.z + z);
    };
    const gePoint3 p[8] = {corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1),
                           corner(-1, -1, 1),  corner(1, -1, 1),  corner(1, 1, 1),  corner(-1, 1, 1)};
    AddQuad(mesh, p[0], p[3], p[2], p[1]);
    AddQuad(mesh, p[4], p[5], p[6], p[7]);
    for (int k = 0; k < 4; ++k)
        AddQuad(mesh, p[k], p[(k + 1) % 4], p[4 + (k + 1) % 4], p[4 + k]);
}

// Solids over a block of `width` x `height` whose shapes may rise to `top` above `base`; each
// described in `text`.  `r` is the tool's radius: walls are drawn about as thin as it.
inline Mesh MakeMesh(std::mt19937& random, double width, double height, double base, double top, double r,
                     double cell, std::ostringstream& text) {
    Mesh mesh;
    const double s = std::min(width, height);
    // Walls and stems reach this far below the base, into it.
    const double sink = 0.1 * (top - base);
    const int count = 1 + int(random() % 4);
    for (int p = 0; p < count; ++p) {
        const double cx = Uniform(random, -0.05, 1.05) * width, cy = Uniform(random, -0.05, 1.05) * height;
        const double turn = Uniform(random, 0, std::numbers::pi);
        const double rise = Uniform(random, 0.2, 1.0) * (top - base);
        switch (random() % 6) {
        case 0: { // an ellipsoid, sunk into the base or floating over it
            const double a = Uniform(random, 0.06, 0.3) * s, b = a * Uniform(random, 0.5, 1.5);
            const double c = rise * Uniform(random, 0.15, 0.45), z = base + Uniform(random, -0.5, 1.5) * c;
            AddEllipsoid(mesh, {cx, cy, z}, a, b, c, turn);
            text << "; ellipsoid at " << cx << ", " << cy << ", " << z << " axes " << a << ", " << b << ", "
                 << c;
            break;
        }
        case 1: { // a mushroom: a thin stem under a wide cap
            const double stem = Uniform(random, 0.3, 1.5) * r, cap = Uniform(random, 0.08, 0.25) * s;
            const double z = base + rise * Uniform(random, 0.4, 0.8);
            AddPrism(mesh, Polygon(cx, cy, stem, 12, turn), base - sink, z);
            AddEllipsoid(mesh, {cx, cy, z}, cap, cap * Uniform(random, 0.6, 1.0), base + rise - z, turn);
            text << "; mushroom at " << cx << ", " << cy << " stem " << stem << " cap " << cap << " at " << z;
            break;
        }
        case 2: { // thin walls: a frame or a fence, some thinner than a cell
            const double wall =
                random() % 4 == 0 ? Uniform(random, 0.5, 1.5) * cell : Uniform(random, 0.3, 2.0) * r;
            const double a = Uniform(random, 0.1, 0.35) * s, b = Uniform(random, 0.1, 0.35) * s;
            const double z = base + rise;
            auto wallBox = [&](double x, double y, double hx, double hy) {
                AddTippedBox(mesh,
                             {cx + x * std::cos(turn) - y * std::sin(turn),
                              cy + x * std::sin(turn) + y * std::cos(turn), (base - sink + z) / 2},
                             hx, hy, (z - base + sink) / 2, turn, 0.0);
            };
            if (random() % 2) {
                wallBox(0, -b, a, wall / 2);
                wallBox(0, b, a, wall / 2);
                wallBox(-a, 0, wall / 2, b);
                wallBox(a, 0, wall / 2, b);
                text << "; frame";
            } else {
                wallBox(0, 0, a, wall / 2);
                text << "; fence";
            }
            text << " at " << cx << ", " << cy << " size " << a << " x " << b << " wall " << wall << " top "
                 << z;
            break;
        }
        case 3: { // spikes: pyramids of a few steep facets
            const int spikes = 1 + int(random() % 4), sides = 3 + int(random() % 4);
            text << "; " << spikes << " spikes of " << sides << " sides near " << cx << ", " << cy;
            for (int k = 0; k < spikes; ++k) {
                const double x = cx + Uniform(random, -0.1, 0.1) * s, y = cy + Uniform(random, -0.1, 0.1) * s;
                const double foot = Uniform(random, 0.3, 3.0) * r;
                AddPyramid(mesh, Polygon(x, y, foot, sides, turn + k), base - sink,
                           {x + Uniform(random, -0.5, 0.5) * foot, y + Uniform(random, -0.5, 0.5) * foot,
                            base + Uniform(random, 0.3, 1.0) * rise});
            }
            break;
        }
        case 4: { // a slab tipped over: one face hangs over the base
            const double hx = Uniform(random, 0.05, 0.25) * s, hy = Uniform(random, 0.03, 0.15) * s;
            const double hz = Uniform(random, 0.05, 0.3) * rise, tip = Uniform(random, 0.3, 1.3);
            const double z = base + Uniform(random, 0.3, 0.8) * rise;
            AddTippedBox(mesh, {cx, cy, z}, hx, hy, hz, turn, tip);
            text << "; slab at " << cx << ", " << cy << ", " << z << " half sizes " << hx << ", " << hy
                 << ", " << hz << " tipped " << tip;
            break;
        }
        default: { // an open sheet of large facets over random heights
            const int n = 3 + int(random() % 5);
            const double a = Uniform(random, 0.15, 0.5) * s;
            std::vector<double> z(size_t((n + 1) * (n + 1)));
            for (double& h : z)
                h = base + Uniform(random, 0.0, 1.0) * rise;
            auto at = [&](int i, int j) {
                return gePoint3(cx - a + 2 * a * i / n, cy - a + 2 * a * j / n, z[size_t(j * (n + 1) + i)]);
            };
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    AddQuad(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
            text << "; sheet of " << n << " x " << n << " facets at " << cx << ", " << cy << " size "
                 << 2 * a;
            break;
        }
        }
    }
    return mesh;
}

// The mesh rasterised (the higher surface wins, as seen from above) into a grid of nx x ny samples
// `cell` apart, defined cells at `fill` (kNoHeight: void where no triangle lies): the program's
// own rasterising, whose samples stand on the mesh as drawn.
inline cmMeshModel Rasterised(const Mesh& mesh, int nx, int ny, double cell, float fill) {
    cmMeshModel grid(nx, ny, nx * cell, ny * cell);
    grid.FillHeights(fill);
    for (const Triangle& t : mesh)
        grid.AddTriangle(t[0], t[1], t[2], true);
    return grid;
}

// A model of solids from triangles, on the base or void around them.
inline void MakeMeshModel(Case& c, std::mt19937& random, double top) {
    const double base = Uniform(random, 0.0, 0.3) * c.thickness;
    const bool voidAround = random() % 4 == 0;
    std::ostringstream text;
    text << "mesh on " << (voidAround ? "void" : "base ");
    if (!voidAround)
        text << base;
    const Mesh mesh = MakeMesh(random, c.width, c.height, base, top, c.data.ToolDia / 2, c.cell, text);
    const cmMeshModel grid =
        Rasterised(mesh, c.nx, c.ny, c.cell, voidAround ? utFloatGrid::kNoHeight : float(base));
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i) {
            const float h = grid.At(i, j);
            c.heights[size_t(j) * size_t(c.nx) + size_t(i)] =
                h == utFloatGrid::kNoHeight ? h : float(std::clamp<double>(h, 0.0, top));
        }
    text << "; " << mesh.size() << " triangles";
    c.modelText = text.str();
}

// Components as a user places them: each a model of its own (triangles rasterised at a cell of its
// own, void around), scaled, turned, tilted and moved (partly off the block), its heights scaled
// and raised, merged or added into the composite grid the component tree renders, on a base or
// void.
inline void MakePlacedModel(Case& c, std::mt19937& random, double top) {
    cmModelTree tree;
    std::ostringstream text;
    const double s = std::min(c.width, c.height);
    const int count = 1 + int(random() % 3);
    text << count << " placed components";
    for (int p = 0; p < count; ++p) {
        const double size = Uniform(random, 0.2, 0.6) * s, cell = c.cell * Uniform(random, 0.4, 2.0);
        const int n = std::max(10, int(size / cell));
        std::ostringstream parts;
        const Mesh mesh = MakeMesh(random, n * cell, n * cell, 0.0, Uniform(random, 0.3, 1.0) * c.thickness,
                                   c.data.ToolDia / 2, cell, parts);
        auto grid = std::make_unique<cmMeshModel>(Rasterised(mesh, n, n, cell, utFloatGrid::kNoHeight));
        const bool add = random() % 4 == 0;
        auto model =
            std::make_unique<cmModelNode>(std::move(grid), add ? kCmAdd : kCmMerge, QStringLiteral("mesh"));
        const GUID id = model->GetId();
        std::unique_ptr<cmObjectNode> node = std::move(model);
        tree.AddModelNode(node);
        std::unique_ptr<cmObjectNode> instance = std::make_unique<cmInstanceNode>(id, nullptr, &tree);
        auto* placed = static_cast<cmInstanceNode*>(instance.get());
        const double scale = Uniform(random, 0.5, 2.0);
        const double sx = scale, sy = random() % 3 == 0 ? scale * Uniform(random, 0.6, 1.6) : scale;
        const double turn = random() % 3 == 0 ? 90.0 * double(random() % 4) : Uniform(random, 0, 360);
        const gePoint2 at(Uniform(random, -0.1, 1.1) * c.width, Uniform(random, -0.1, 1.1) * c.height);
        const double centre = n * cell / 2;
        placed->SetTransform(TranslationMatrix2D({at.x, at.y}) * RotationMatrix2D(gePoint2(0, 0), turn) *
                                 ScalingMatrix2D({sx, sy}) * TranslationMatrix2D({-centre, -centre}),
                             false);
        const double heightScale = Uniform(random, 0.3, 1.5),
                     baseHeight = Uniform(random, 0.0, 0.3) * c.thickness;
        placed->SetHeightScale(float(heightScale));
        placed->SetBaseHeight(float(baseHeight));
        text << "; " << (add ? "added" : "merged") << " at " << at.x << ", " << at.y << " scale " << sx
             << " x " << sy << " turned " << turn << " heights x " << heightScale << " + " << baseHeight
             << " (cell " << cell << parts.str() << ")";
        if (random() % 4 == 0) {
            const double tilt = Uniform(random, -30, 30);
            placed->SetTilt(at, gePoint2(at.x + size, at.y + Uniform(random, -1, 1) * size), tilt);
            text << " tilted " << tilt;
        }
        tree.AddNode(instance, true, nullptr);
        tree.UpdateRootBounds();
        placed->UpdateHeightRange();
    }
    const double base = Uniform(random, 0.0, 0.3) * c.thickness;
    const bool voidAround = random() % 3 == 0;
    cmMeshModel composite(c.nx, c.ny, c.width, c.height);
    composite.FillHeights(voidAround ? utFloatGrid::kNoHeight : float(base));
    tree.Render(&composite, nullptr, nullptr, false, nullptr);
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i) {
            const float h = composite.At(i, j);
            c.heights[size_t(j) * size_t(c.nx) + size_t(i)] =
                h == utFloatGrid::kNoHeight ? h : float(std::clamp<double>(h, 0.0, top));
        }
    text << "; " << (voidAround ? "void around" : "on base ");
    if (!voidAround)
        text << base;
    c.modelText = text.str();
}

// ---- Tools of the later kinds ---------------------------------------------------------------------

// A form tool's profile as a user draws one: from the tip out to (radius, height), never falling.
inline std::vector<gePoint2> MakeFormProfile(std::mt19937& random, double radius) {
    const double height = Uniform(random, 0.3, 1.5) * radius;
    std::vector<gePoint2> points{{0, 0}};
    const double flat = random() % 2 ? Uniform(random, 0.0, 0.6) * radius : 0.0;
    if (flat > 0)
        points.emplace_back(flat, 0);
    switch (random() % 3) {
    case 0: { // straight pieces, a step or a ledge among them
        const int n = 1 + int(random() % 4);
        std::vector<double> xs, ys;
        for (int k = 0; k < n; ++k) {
            xs.push_back(Uniform(random, flat, radius));
            ys.push_back(Uniform(random, 0, height));
        }
        std::sort(xs.begin(), xs.end());
        std::sort(ys.begin(), ys.end());
        if (n > 1 && random() % 3 == 0)
            xs[1] = xs[0]; // a vertical step
        for (int k = 0; k < n; ++k)
            points.emplace_back(xs[size_t(k)], ys[size_t(k)]);
        break;
    }
    case 1:   // a round nose of the rest of the radius (a bull nose)
    case 2: { // a cove: steep at the tip, flat at the outside
        const bool cove = points.size() == 1 && random() % 2;
        const double q = radius - flat;
        const double rise = Uniform(random, 0.2, 1.0) * height;
        for (int k = 1; k <= 12; ++k) {
            const double a = std::numbers::pi / 2 * k / 12;
            if (cove)
                points.emplace_back(flat + q * (1 - std::cos(a)), rise * std::sin(a));
            else
                points.emplace_back(flat + q * std::sin(a), rise * (1 - std::cos(a)));
        }
        break;
    }
    }
    if (points.back().x < radius)
        points.emplace_back(radius, std::max(points.back().y, height));
    else
        points.back() = gePoint2(radius, std::max(points.back().y, height));
    return points;
}

// The profile's height at distance d from the axis: the lowest where it has several.
inline double FormHeight(const std::vector<gePoint2>& profile, double d) {
    for (size_t k = 1; k < profile.size(); ++k) {
        const gePoint2 &a = profile[k - 1], &b = profile[k];
        if (d <= b.x) {
            if (b.x - a.x <= 0)
                return a.y;
            return a.y + (b.y - a.y) * std::clamp((d - a.x) / (b.x - a.x), 0.0, 1.0);
        }
    }
    return profile.back().y;
}

// ---- The later kinds in the draw ------------------------------------------------------------------

// The job's later kinds and settings, from a stream of their own: a job keeps what the first draw
// gave it wherever this leaves it alone.
inline void Widen(Case& c, int index) {
    std::mt19937 random = PropertyJobRandom(950u + unsigned(c.strategy), index, c.seed);
    std::ostringstream text;
    const double r = c.data.ToolDia / 2;
    switch (random() % 7) {
    case 5:
        c.toolKind = ToolKind::TaperedBall;
        c.angle = std::array{10.0, 20.0, 30.0, 60.0, 90.0}[random() % 5];
        c.tipRadius = Uniform(random, 0.05, 0.6) * r;
        break;
    case 6:
        c.toolKind = ToolKind::Form;
        c.formProfile = MakeFormProfile(random, r);
        break;
    default:
        break;
    }
    const double top = random() % 5 == 0 ? c.thickness * Uniform(random, 1.05, 1.4) : c.thickness;
    switch (random() % 4) {
    case 0:
        c.modelKind = ModelKind::Mesh;
        MakeMeshModel(c, random, top);
        break;
    case 1:
        c.modelKind = ModelKind::Placed;
        MakePlacedModel(c, random, top);
        break;
    default:
        break;
    }
    if (top > c.thickness && c.modelKind != ModelKind::Primitives)
        text << "model up to " << top << " above the block's bottom; ";
    switch (random() % 8) {
    case 0:
        c.data.Stepover = std::max(Uniform(random, 0.02, 0.08) * c.data.ToolDia, c.cell / 2);
        text << "tiny stepover; ";
        break;
    case 1:
        c.data.Stepover = Uniform(random, 0.8, 1.0) * c.data.ToolDia;
        text << "huge stepover; ";
        break;
    default:
        break;
    }
    switch (random() % 10) {
    case 0:
        c.tolerance3d = c.inMM ? kMinToolpathToleranceInch * 25.4 : kMinToolpathToleranceInch;
        break;
    case 1:
        c.tolerance3d = c.inMM ? kMaxToolpathToleranceInch * 25.4 : kMaxToolpathToleranceInch;
        break;
    default:
        break;
    }
    if (c.tolerance3d > 0)
        text << "3D tolerance " << c.tolerance3d << "; ";
    if (random() % 10 == 0) {
        c.allowance = Uniform(random, 0.2, 0.5) * c.data.ToolDia;
        text << "large allowance; ";
    }
    c.flatTolerance = c.U(std::array{0.001, 0.01, 0.01, 0.1}[random() % 4]);
    c.ramp = random() % 4 == 0;
    c.rampDistance = c.U(Uniform(random, 2.0, 30.0));
    c.profilePass = int(random() % 3);
    c.secondRaster = random() % 4 == 0;
    text << "flat tolerance " << c.flatTolerance << ", ramp " << (c.ramp ? c.rampDistance : 0.0)
         << ", boundary pass " << c.profilePass << (c.secondRaster ? ", second raster" : "");
    c.settingsText = text.str();
}

// Job `index` of the strategy drawn with the other seed `seed` (0: none); `widened` false: as first
// drawn, without the later kinds.
inline Case MakeCase(Strategy strategy, int index, bool widened, unsigned seed) {
    std::mt19937 random = PropertyJobRandom(900u + unsigned(strategy), index, seed);
    Case c;
    c.strategy = strategy;
    c.widened = widened;
    c.seed = seed;
    c.inMM = random() % 2 == 0;
    c.zOrigin = random() % 2 == 0 ? Z_TOP : Z_BOTTOM;
    // Blocks both under and over the 75 mm of the small-block tolerance.
    c.width = c.U(Uniform(random, 30, 110));
    c.height = c.U(Uniform(random, 30, 100));
    c.thickness = c.U(Uniform(random, 8, 30));
    const double cells[] = {0.2, 0.25, 0.4, 0.5};
    c.cell = c.U(cells[random() % 4]);
    c.nx = int(std::lround(c.width / c.cell));
    c.ny = int(std::lround(c.height / c.cell));
    c.width = c.nx * c.cell;
    c.height = c.ny * c.cell;

    c.toolKind = ToolKind(random() % 5);
    const double diameter = Uniform(random, 1.5, 12.0);
    c.data.InMM = c.inMM;
    c.data.ToolDia = c.U(diameter);
    c.data.Stepdown = c.U(Uniform(random, 0.2, 1.0) * std::max(diameter, 3.0));
    c.data.Stepover = Uniform(random, 0.15, 0.6) * c.data.ToolDia;
    c.data.FeedRate = c.U(1500.0);
    c.data.PlungeRate = c.U(500.0);
    c.data.ToolNumber = 1;
    c.angle = std::array{60.0, 90.0, 120.0}[random() % 3];
    c.flatDiameter = Uniform(random, 0.1, 0.5) * c.data.ToolDia;
    c.corner = Uniform(random, 0.1, 0.5) * c.data.ToolDia;
    c.allowance = random() % 3 == 0 ? 0.0 : Uniform(random, 0.0, 0.2) * c.data.ToolDia;
    c.boundaryOffset = random() % 2 ? 0.0 : c.U(Uniform(random, -2.0, 3.0));
    c.rasterAngle = random() % 3 == 0 ? 90.0 * double(random() % 3) : Uniform(random, 0, 180);
    c.profile = int(random() % 3);
    c.conventional = random() % 2;
    MakeModel(c, random, c.data.Stepdown);
    MakeBoundary(c, random);
    c.flatTolerance = c.U(0.01);
    if (widened)
        Widen(c, index);
    return c;
}

inline std::unique_ptr<mcTool> MakeTool(const Case& c) {
    switch (c.toolKind) {
    case ToolKind::EndMill:
        return std::make_unique<mcEndMillTool>(c.data);
    case ToolKind::BallNose:
        return std::make_unique<mcBallNoseTool>(c.data);
    case ToolKind::RadiusedEndMill:
        return std::make_unique<mcRadiusedEndMillTool>(c.corner, c.data);
    case ToolKind::Engraving:
        return std::make_unique<mcEngravingTool>(c.angle, c.flatDiameter, c.data);
    case ToolKind::VBit:
        return std::make_unique<mcVBitTool>(c.angle, c.data);
    case ToolKind::TaperedBall:
        return std::make_unique<mcRadiusedEngravingTool>(c.angle, c.tipRadius, c.data);
    case ToolKind::Form: {
        zdContour profile(c.U(0.001));
        profile.AppendPoint(c.formProfile.front().x, c.formProfile.front().y);
        for (size_t k = 1; k < c.formProfile.size(); ++k)
            profile.LineTo(gePoint3(c.formProfile[k].x, c.formProfile[k].y, 0));
        return std::make_unique<mcFormTool>(&profile, c.data);
    }
    }
    return nullptr;
}

// A tool of any shape, given by its edge height at a distance from the axis up to `radius`, eroded
// by `tolerance` all round (the radius by `edgeSlack` more): the section through the axis, mirrored
// about it, keeps the points at least the tolerance inside it.  The edge is taken at fine samples
// and exactly at its `corners`, where a point of it nearest the eroded edge may lie.  The eroded
// tool's tip lies `lift` above the tool's.
inline GougeTool ErodedTool(const std::function<double(double)>& height, const std::vector<gePoint2>& corners,
                            double radius, double tolerance, double edgeSlack, double& lift) {
    // Samples of the edge, and at most this many either side of a point across the tolerance.
    constexpr int kSamples = 16384, kAcross = 256;
    const double step = radius / kSamples;
    std::vector<double> edge(kSamples + 1);
    for (int k = 0; k <= kSamples; ++k)
        edge[size_t(k)] = height(k * step);
    const int across = int(std::floor(tolerance / step));
    const int stride = std::max(1, across / kAcross);
    GougeTool g;
    g.radius = radius - tolerance - edgeSlack;
    g.profileStep = step;
    const int last = std::min(kSamples, int(std::ceil(g.radius / step)));
    g.profile.resize(size_t(last) + 1);
    for (int k = 0; k <= last; ++k) {
        double best = edge[size_t(k)] + tolerance;
        auto consider = [&](double offset, double h) {
            if (std::fabs(offset) <= tolerance)
                best = std::max(best, h + std::sqrt(std::max(0.0, tolerance * tolerance - offset * offset)));
        };
        for (int m = stride;; m += stride) {
            m = std::min(m, across);
            for (const int at : {k - m, k + m})
                if (std::abs(at) <= kSamples)
                    consider(m * step, edge[size_t(std::abs(at))]);
            if (m >= across)
                break;
        }
        for (const gePoint2& p : corners) {
            consider(p.x - k * step, p.y);
            consider(-p.x - k * step, p.y);
        }
        g.profile[size_t(k)] = best;
    }
    lift = g.profile.front();
    for (double& h : g.profile)
        h -= lift;
    return g;
}

// The checker's shape of the job's tool, eroded by `tolerance` all round (a hair more across,
// kEdgeSlackMM): where it stays clear of what must stay, the tool itself comes no closer to it
// than the tolerance in any direction.  The eroded tool's tip lies `lift` above the tool's.  Every
// tool but the form tool is convex, flat, round and conical faces under a cylinder: eroding it
// moves each face inwards by the tolerance, which shrinks a round face about its centre (down to
// nothing) and keeps the cone's angle, so the eroded tool is one of the same kind in closed form.
inline GougeTool CheckTool(const Case& c, const mcTool& tool, double tolerance, double& lift) {
    const double radius = tool.GetRadius(c.inMM);
    const double r = radius - tolerance - c.U(kEdgeSlackMM);
    const double half = c.angle / 2.0 * std::numbers::pi / 180.0;
    const double slope = 1.0 / std::tan(half);
    lift = tolerance;
    // A flank moved inwards by the tolerance across it rises by this.
    const double flankLift = tolerance / std::sin(half);
    switch (c.toolKind) {
    case ToolKind::EndMill:
        return {r, r, 0.0};
    case ToolKind::BallNose:
        return {r, 0.0, 0.0, true};
    case ToolKind::RadiusedEndMill: {
        // The corner's centre stays where it is, at the tool's radius less the corner's (the
        // radius less the edge slack), its radius less the tolerance.
        const double corner =
            std::min<double>(static_cast<const mcRadiusedEndMillTool&>(tool).CornerRadius(), radius);
        GougeTool g{r, r, 0.0};
        g.corner = std::max(0.0, corner - tolerance);
        return g;
    }
    case ToolKind::Engraving:
    case ToolKind::VBit: {
        // The flat rises by the tolerance, the flanks by more: the flat shrinks to where they meet,
        // and where it vanishes the tip is the flanks' own.
        const double flat = c.toolKind == ToolKind::VBit ? 0.0 : tool.GetFlatRadius(c.inMM);
        lift = std::max(tolerance, flankLift - flat * slope);
        return {r, std::max(0.0, flat - (flankLift - tolerance) / slope), slope};
    }
    case ToolKind::TaperedBall: {
        // The tip's ball shrinks about its centre and the cone stays tangent to it; a ball smaller
        // than the tolerance vanishes and leaves the cone's own point.
        const double tip = std::min(c.tipRadius, radius), eroded = std::max(0.0, tip - tolerance);
        lift = tip >= tolerance ? tolerance : tip + (tolerance - tip) / std::sin(half);
        const double meetR = eroded * std::cos(half), meetZ = eroded * (1 - std::sin(half));
        // Sampled finely: between samples the profile lies above the ball by less than a
        // millionth of a millimetre.
        constexpr int kSamples = 16384;
        GougeTool g;
        g.radius = r;
        g.profileStep = r / kSamples;
        g.profile.resize(kSamples + 1);
        for (int k = 0; k <= kSamples; ++k) {
            const double d = k * g.profileStep;
            g.profile[size_t(k)] = d <= meetR ? eroded - std::sqrt(std::max(0.0, eroded * eroded - d * d))
                                              : meetZ + (d - meetR) * slope;
        }
        return g;
    }
    case ToolKind::Form:
        return ErodedTool([&](double d) { return FormHeight(c.formProfile, d); }, c.formProfile, radius,
                          tolerance, c.U(kEdgeSlackMM), lift);
    }
    return {};
}

// How far the post `file` and the interpreter reading its program back round a coordinate, in the
// post's units; a failure when it is not shipped or gives no decimals.
inline double PostRounding(const std::string& file) {
    static const std::vector<ShippedPost> posts = ShippedPosts();
    for (const ShippedPost& post : posts)
        if (post.file == file && post.decimals >= 0)
            return ReadBackRounding(post);
    ADD_FAILURE() << file << " is not shipped or gives no decimals";
    return 0.0;
}

} // namespace calc3dJobs
