// Profile and V-carve results written through shipped post-processors, read back by LinuxCNC's
// rs274 and cut into an independent height grid: the part is never cut into, and a V-carving
// reaches the depth its clearance asks for.
#include "CalcJobSupport.h"
#include "CalcPostSupport.h"
#include "GougeChecker.h"

#include "calc/calcGravix.h"
#include "calc/calcProfile.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcVBitTool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace calcGougeTest {

// Grid cell, mm: a V-bit's cut surface is sampled within a quarter cell along each move.
constexpr double kCell = 0.1;
// Cut depths read off the grid are within this of the true surface (cells and arc facets), mm.
constexpr double kGridTol = 0.05;

// The part: the square 0..20 x 0..20.  A planted program runs a 6 mm end mill along a line at
// Z -0.2 whose edge enters the part by 1 mm; the same line 2 mm further out touches nothing.
TEST_F(PostedCut, CheckerFindsAPlantedGouge) {
    const auto inside = [](double x, double y) { return x > 0 && x < 20 && y > 0 && y < 20; };
    const auto surface = [](double, double) { return 0.0; };
    for (double lineX : {-2.0, -4.0}) {
        SCOPED_TRACE(lineX);
        const QByteArray program =
            QStringLiteral("G21 G90 G17\nG0 Z5\nG0 X%1 Y-5\nG1 Z-0.2 F300\nG1 X%1 Y25\n"
                           "G0 Z5\nM2\n")
                .arg(lineX)
                .toLatin1();
        const std::vector<Rs274Motion> motions = Interpret(WriteFile(QStringLiteral("planted.ngc"), program));
        ASSERT_FALSE(motions.empty());
        GougeGrid grid(-10, -10, 30, 30, kCell);
        grid.Replay(motions, GougeTool::EndMill(6.0), 0, 0, 5);
        const GougeGrid::Worst worst = grid.CutBelow(inside, surface, 0.01);
        if (lineX == -2.0) {
            EXPECT_GT(worst.cells, 0);
            EXPECT_NEAR(worst.excess, 0.2, 1e-3);
            EXPECT_LT(worst.x, 1.0);
        } else {
            EXPECT_EQ(worst.cells, 0);
        }
    }
}

mcProfileParameterData OutsideProfile() {
    mcProfileParameterData record{utJobContext::Millimetres()};
    record.Name = QStringLiteral("Profile 1");
    record.ProfileSide = PROFILE_OUTSIDE;
    record.CutDepth = 6.0;
    record.Tolerance = 0.01;
    return record;
}

struct PostCase {
    const char* definition;
};

class PostedProfile : public PostedCut, public ::testing::WithParamInterface<PostCase> {};

TEST_P(PostedProfile, OutsideProfileNeverCutsThePart) {
    CalcJob job;
    mcToolData millData;
    millData.InMM = true;
    millData.ToolDia = 6.0;
    millData.Stepdown = 3.0;
    millData.Stepover = 2.4;
    millData.FeedRate = 1000.0;
    millData.PlungeRate = 500.0;
    millData.ToolNumber = 1;
    auto mill = std::make_unique<mcEndMillTool>(millData);
    const mcProfileParameterData record = OutsideProfile();
    calcProfileRequest request;
    request.block = &job.Block();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    RecordingSink sink;
    request.diagnostics = &sink;
    // A rectangle with a circle beside it.
    auto shapes = Rectangles({{50, 30, 90, 50}});
    shapes->AddTail(zdContour::CreateCircle(120, 40, 8.0, 0.001, 0.0));
    calcProfileResult result = CalculateProfileToolpath(*shapes, request);
    ASSERT_TRUE(result.toolpath) << result.messageId;
    const QString program = Post(*result.toolpath, GetParam().definition);
    ASSERT_FALSE(program.isEmpty());
    const std::vector<Rs274Motion> motions = Interpret(program);
    ASSERT_FALSE(motions.empty());
    GougeGrid grid(40, 20, 135, 60, kCell);
    grid.Replay(motions, GougeTool::EndMill(6.0), 0, 0, 20);
    const auto inPart = [](double x, double y) {
        return (x > 50 && x < 90 && y > 30 && y < 50) || std::hypot(x - 120, y - 40) < 8.0 - 0.01;
    };
    const GougeGrid::Worst worst = grid.CutBelow(
        inPart, [](double, double) { return 0.0; }, 0.01);
    EXPECT_EQ(worst.cells, 0) << worst.excess << " at " << worst.x << ", " << worst.y;
    // The cut goes all the way round at the full depth.
    EXPECT_NEAR(grid.HeightAt(70, 27), -6.0, 1e-3);
    EXPECT_NEAR(grid.HeightAt(131, 40), -6.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Shipped, PostedProfile,
                         ::testing::Values(PostCase{"LinuxCNC_mm.pp"}, PostCase{"Generic_GCode_Arcs_mm.pp"},
                                           PostCase{"Generic_GCode_mm.pp"}),
                         [](const auto& info) {
                             std::string name = info.param.definition;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The carved surface of a square is a roof: at every point the V-bit's depth for the distance to
// the nearest side; outside the square nothing is cut.
TEST_F(PostedCut, VCarvedSquareMatchesItsClearanceDepth) {
    CalcJob job;
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 20.0;
    data.Stepdown = 50.0;
    data.Stepover = 2.0;
    data.ToolNumber = 1;
    data.FeedRate = 1000.0;
    data.PlungeRate = 500.0;
    const mcVBitTool vbit(90.0, data);
    mcGravixParameterData record{utJobContext::Millimetres()};
    record.Name = QStringLiteral("V-Carve 1");
    record.Tolerance = 0.01;
    calcGravixRequest request;
    request.block = &job.Block();
    request.posData = CalcJob::Position();
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.record = &record;
    RecordingSink sink;
    request.diagnostics = &sink;
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    regions.push_back(Rectangles({{50, 30, 60, 40}}));
    calcGravixResult result = CalculateGravixToolpath(std::move(regions), request);
    ASSERT_TRUE(result.carving) << result.messageId;
    const QString program = Post(*result.carving, "LinuxCNC_mm.pp");
    ASSERT_FALSE(program.isEmpty());
    const std::vector<Rs274Motion> motions = Interpret(program);
    ASSERT_FALSE(motions.empty());
    GougeGrid grid(45, 25, 65, 45, kCell);
    grid.Replay(motions, GougeTool::VBit(90.0, 20.0), 0, 0, 20);
    const auto clearance = [](double x, double y) { return std::min({x - 50, 60 - x, y - 30, 40 - y}); };
    const auto roof = [&](double x, double y) { return -clearance(x, y); };
    // Nowhere deeper than the roof, nothing outside the square.
    const auto everywhere = [](double, double) { return true; };
    const auto limit = [&](double x, double y) { return clearance(x, y) > 0 ? roof(x, y) : 0.0; };
    const GougeGrid::Worst worst = grid.CutBelow(everywhere, limit, kGridTol);
    EXPECT_EQ(worst.cells, 0) << worst.excess << " at " << worst.x << ", " << worst.y;
    // And as deep as the roof at sampled points.
    for (double x = 50.55; x < 60; x += 1.0)
        for (double y = 30.55; y < 40; y += 1.0)
            EXPECT_NEAR(grid.HeightAt(x, y), roof(x, y), kGridTol) << x << ", " << y;
}

// A flat bottom cleared by a 6 mm end mill: the V-bit cuts the walls down to the flat depth and the
// band in the corners the end mill cannot reach; together they leave the floor flat at the depth
// everywhere the V-bit is wide enough, and cut nothing deeper than the V-bit's wall.
TEST_F(PostedCut, FlatBottomWithAFlatToolLeavesAFlatFloorAndTrueWalls) {
    CalcJob job;
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 20.0;
    data.Stepdown = 50.0;
    data.Stepover = 0.5;
    data.ToolNumber = 1;
    data.FeedRate = 1000.0;
    data.PlungeRate = 500.0;
    const mcVBitTool vbit(90.0, data);
    mcToolData millData = data;
    millData.ToolDia = 6.0;
    millData.Stepdown = 3.0;
    millData.Stepover = 2.4;
    const mcEndMillTool mill(millData);
    mcGravixParameterData record{utJobContext::Millimetres()};
    record.Name = QStringLiteral("V-Carve 1");
    record.Tolerance = 0.01;
    record.DoFlatBottom = true;
    record.FlatDepth = 3.0;
    mcPocketParameterData flatArea{utJobContext::Millimetres()};
    flatArea.Tolerance = 0.01;
    calcGravixRequest request;
    request.block = &job.Block();
    request.posData = CalcJob::Position();
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.flatCutter = calcResolveCutter(&mill, request.job);
    request.record = &record;
    request.flatArea = &flatArea;
    RecordingSink sink;
    request.diagnostics = &sink;
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    regions.push_back(Rectangles({{50, 30, 80, 50}}));
    calcGravixResult result = CalculateGravixToolpath(std::move(regions), request);
    ASSERT_TRUE(result.carving && result.flatArea) << result.messageId;
    GougeGrid grid(45, 25, 85, 55, kCell);
    for (auto [toolpath, tool] : {std::pair{result.carving.get(), GougeTool::VBit(90.0, 20.0)},
                                  std::pair{result.flatArea.get(), GougeTool::EndMill(6.0)}}) {
        const QString program = Post(*toolpath, "LinuxCNC_mm.pp");
        ASSERT_FALSE(program.isEmpty());
        const std::vector<Rs274Motion> motions = Interpret(program);
        ASSERT_FALSE(motions.empty());
        grid.Replay(motions, tool, 0, 0, 20);
    }
    const auto clearance = [](double x, double y) { return std::min({x - 50, 80 - x, y - 30, 50 - y}); };
    const auto wall = [&](double x, double y) {
        const double c = clearance(x, y);
        return c > 0 ? -std::min(c, 3.0) : 0.0;
    };
    const auto everywhere = [](double, double) { return true; };
    const GougeGrid::Worst deeper = grid.CutBelow(everywhere, wall, kGridTol);
    EXPECT_EQ(deeper.cells, 0) << deeper.excess << " at " << deeper.x << ", " << deeper.y;
    // Material left above the floor or the walls: the depth asked for minus the depth cut.  The
    // V-bit's rings in the corners leave ridges of half their step times its slope.
    const double ridge = 0.5 * vbit.GetStepover(true) * 1.0;
    int left = 0;
    double worstLeft = 0.0, wx = 0, wy = 0;
    for (double x = 50.05; x < 80; x += kCell)
        for (double y = 30.05; y < 50; y += kCell) {
            const double excess = grid.HeightAt(x, y) - wall(x, y);
            if (excess > ridge + kGridTol) {
                ++left;
                if (excess > worstLeft)
                    worstLeft = excess, wx = x, wy = y;
            }
        }
    EXPECT_EQ(left, 0) << worstLeft << " left at " << wx << ", " << wy;
}

} // namespace calcGougeTest
