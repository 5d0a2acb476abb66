#pragma once
// Tools of every kind for the cutting and simulation tests, in millimetres.
#include "geometry/zdContour.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcDiamondDragTool.h"
#include "machining/mcDrillTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcFormTool.h"
#include "machining/mcRadiusedEndMillTool.h"
#include "machining/mcRadiusedEngravingTool.h"
#include "machining/mcVBitTool.h"
#include "model/cmMeshModel.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace CutterTestTools {

inline mcToolData MMData(double diameter) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = 2.0;
    data.Stepover = diameter / 4.0;
    data.FeedRate = 1000.0;
    data.PlungeRate = 300.0;
    return data;
}

struct ToolKind {
    std::string name;
    std::function<std::unique_ptr<mcTool>()> make;
};

inline std::vector<ToolKind> EveryToolKind() {
    return {
        {"ball nose 6", [] { return std::make_unique<mcBallNoseTool>(MMData(6)); }},
        {"end mill 6", [] { return std::make_unique<mcEndMillTool>(MMData(6)); }},
        {"radiused end mill 6", [] { return std::make_unique<mcRadiusedEndMillTool>(1.0, MMData(6)); }},
        {"v-bit 90", [] { return std::make_unique<mcVBitTool>(90.0, MMData(12)); }},
        {"v-bit 60", [] { return std::make_unique<mcVBitTool>(60.0, MMData(6)); }},
        {"engraving", [] { return std::make_unique<mcEngravingTool>(90.0, 0.5, MMData(3)); }},
        {"radiused engraving",
         [] { return std::make_unique<mcRadiusedEngravingTool>(90.0, 1.0, MMData(6)); }},
        {"drill", [] { return std::make_unique<mcDrillTool>(MMData(5), 118.0); }},
        {"diamond drag", [] { return std::make_unique<mcDiamondDragTool>(0.1, 90.0, MMData(2)); }},
    };
}

// Every kind, then ball noses of the given diameters (mm): sizes whose reach falls between cells
// in other ways than the 6 mm ball's.
inline std::vector<ToolKind> EveryToolKindAndBalls(std::initializer_list<double> diameters) {
    std::vector<ToolKind> kinds = EveryToolKind();
    for (const double diameter : diameters)
        kinds.push_back({(std::ostringstream() << "ball nose " << diameter).str(),
                         [diameter] { return std::make_unique<mcBallNoseTool>(MMData(diameter)); }});
    return kinds;
}

// A form tool of `diameter` (mm) whose profile runs straight through `points` from the tip (0, 0).
inline std::unique_ptr<mcFormTool> FormTool(const std::vector<gePoint2>& points, double diameter) {
    zdContour profile(0.001);
    profile.AppendPoint(0.0, 0.0);
    for (const gePoint2& p : points)
        profile.LineTo(gePoint3(p.x, p.y, 0.0));
    return std::make_unique<mcFormTool>(&profile, MMData(diameter));
}

// Form tools 6 mm across whose undersides do not rise ever faster: a round nose (a quarter ellipse
// in straight pieces); a cove, steep at the tip and flat at the rim; a step, a narrow tip below a
// shoulder; a ledge, a shoulder halfway out; a ridge that falls past its crest; a dip that falls and
// rises again.
inline std::vector<ToolKind> FormToolKinds() {
    std::vector<gePoint2> roundNose, cove;
    for (int k = 1; k <= 12; ++k) {
        const double a = M_PI / 2 * k / 12;
        roundNose.emplace_back(3.0 * std::sin(a), 1.5 * (1.0 - std::cos(a)));
        cove.emplace_back(3.0 * (1.0 - std::cos(a)), 1.5 * std::sin(a));
    }
    return {
        {"form round nose", [roundNose] { return FormTool(roundNose, 6.0); }},
        {"form cove", [cove] { return FormTool(cove, 6.0); }},
        {"form step",
         [] {
             return FormTool({{0.3, 0.3}, {0.3, 1.2}, {2.0, 1.4}, {3.0, 2.5}}, 6.0);
         }},
        {"form ledge",
         [] {
             return FormTool({{0.8, 0.8}, {1.6, 0.9}, {1.6, 1.8}, {3.0, 2.0}}, 6.0);
         }},
        {"form ridge",
         [] {
             return FormTool({{1.2, 1.0}, {3.0, 0.4}}, 6.0);
         }},
        {"form dip",
         [] {
             return FormTool({{0.5, 0.8}, {1.5, 0.3}, {3.0, 1.5}}, 6.0);
         }},
    };
}

// A flat block of heights `top` over nx x ny cells of `cell` mm from (0, 0).
inline cmMeshModel FlatGrid(int nx, int ny, float cell, float top) {
    cmMeshModel grid(nx, ny, nx * double(cell), ny * double(cell));
    grid.FillHeights(top);
    return grid;
}

// The two grids hold the same heights, bit for bit.
inline bool SameHeights(const cmMeshModel& a, const cmMeshModel& b) {
    return a.GetCellCount() == b.GetCellCount() &&
           std::memcmp(a.Heights(), b.Heights(), size_t(4 * a.GetCellCount())) == 0;
}

// The kept range of every tile, row by row, bit for bit: lowest, highest bound and whether it is
// exact (0 / 1); empty when the grid keeps no tiles.
inline std::vector<uint32_t> KeptTileBits(const cmMeshModel& g) {
    std::vector<uint32_t> bits;
    const int across = (g.GetNX() + cmMeshModel::kRangeTileCells - 1) / cmMeshModel::kRangeTileCells;
    const int down = (g.GetNY() + cmMeshModel::kRangeTileCells - 1) / cmMeshModel::kRangeTileCells;
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx) {
            float low = 0.0f, high = 0.0f;
            bool exact = false;
            if (!g.GetTileHeightBounds(tx, ty, low, high, exact))
                return {};
            bits.insert(bits.end(),
                        {std::bit_cast<uint32_t>(low), std::bit_cast<uint32_t>(high), uint32_t(exact)});
        }
    return bits;
}

inline int CountBelow(const cmMeshModel& g, float level) {
    int n = 0;
    for (int j = 0; j < g.GetNY(); ++j)
        for (int i = 0; i < g.GetNX(); ++i)
            n += g.At(i, j) < level;
    return n;
}

} // namespace CutterTestTools
