// Draping raster lines over a relief with a 6 mm ball nose: the projector (the prepared cutter's
// drop onto the grid, then thinning) against a plain drop-cutter of our own that lowers the ball
// onto every grid cell under it at every sample, with no acceleration.  Both read the same
// surface at the same sample points (one per cell along every line) in one run; the counter
// points_per_second compares them.  Goal: the projector at least 20x the plain drop-cutter.
// Argument 0: lines along X; 1: lines at 45 degrees (as draped profiles run); 2: lines along Y.  The
// projector is initialised once, as one projection of a whole toolpath does; BM_ProjectorInitialises times
// that preparation on its own.
// The yardstick searches the same cells (every grid point within the radius of the sample, the
// window the cutter's own search covers) exactly, as the projector's drop does: before timing,
// both answer every sample of a line to within float rounding, or the run stops with an error.
// Both count the path's samples alone; the projector's check of every straight move between two
// drops against the samples under the tool along it, and its extra drops where one would cut, are
// its own extra work.  BM_ProjectorDrapesLinesWithTool drapes the same lines with the other tool
// shapes of the same 6 mm diameter, its first argument the tool (1: end mill, 2: end mill with a
// 1 mm corner radius, 3: 90 degree V-bit, 4: 30 degree tapered ball nose with a 0.5 mm tip radius,
// 5: 60 degree engraving tool with a 0.5 mm flat, 6: form tool of a round nose 1.5 mm high, whose
// surface rises ever faster, 7: form tool of a cove 1.5 mm high, steep at the tip, whose surface
// does not), its second the direction as above; it has no yardstick and times the projector's
// whole work, the check of its straight moves included.
// BM_ThinningAStraightMove times the thinning of one long straight move against the plain
// point-by-point measure.
#include "geometry/zdContour.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcFormTool.h"
#include "machining/mcHeightGrid.h"
#include "machining/mcRadiusedEndMillTool.h"
#include "machining/mcRadiusedEngravingTool.h"
#include "machining/mcToolpathProjector.h"
#include "machining/mcVBitTool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kCells = 1000;     // a side
constexpr float kCell = 0.1f;    // mm: a 100 x 100 mm relief
constexpr double kLineGap = 2.0; // mm between raster lines
constexpr double kRadius = 3.0;  // mm

// A relief 30 mm deep of crossing waves, on a plain array.
class ReliefGrid : public mcHeightGrid {
public:
    ReliefGrid() {
        m_heights.Allocate(kCells, kCells);
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i)
                m_heights.At(i, j) = float(15.0 + 7.5 * std::sin(i * 0.013) + 7.5 * std::cos(j * 0.021));
    }
    utFloatGrid& GetHeightArray() override { return m_heights; }
    const utFloatGrid& GetHeightArray() const override { return m_heights; }
    mcHeightGridFrame GetFrame() const override { return {0.0f, 0.0f, -30.0f, kCell, kCell}; }
    bool GetHeightRange(float& low, float& high) override { return ComputeHeightRange(low, high); }
    bool ComputeHeightRange(float& low, float& high) const override {
        low = 0.0f;
        high = 30.0f;
        return true;
    }
    float GetHeightAt(double x, double y) const override {
        const int i = int(std::floor(x / kCell)), j = int(std::floor(y / kCell));
        return i < 0 || j < 0 || i >= kCells || j >= kCells ? utFloatGrid::kNoHeight : m_heights.At(i, j);
    }
    void InvalidateHeightRange() override {}

private:
    utFloatGrid m_heights;
};

ReliefGrid& Relief() {
    static ReliefGrid grid;
    return grid;
}

// Lines kLineGap apart over the relief (inset 0.05 mm), in the benchmark argument's direction.
std::vector<std::vector<gePoint2>> Lines(int64_t direction) {
    constexpr double lo = 0.05, hi = kCells * kCell - 0.05;
    std::vector<std::vector<gePoint2>> lines;
    if (direction != 1) {
        for (double at = kLineGap / 2; at < kCells * kCell; at += kLineGap)
            lines.push_back(direction == 0 ? std::vector{gePoint2(lo, at), gePoint2(hi, at)}
                                           : std::vector{gePoint2(at, lo), gePoint2(at, hi)});
        return lines;
    }
    // y = x + c, clipped to the square.
    for (double c = -(hi - lo) + kLineGap; c < hi - lo; c += kLineGap * std::sqrt(2.0)) {
        const double x0 = std::max(lo, lo - c), x1 = std::min(hi, hi - c);
        lines.push_back({gePoint2(x0, x0 + c), gePoint2(x1, x1 + c)});
    }
    return lines;
}

// Spans a line is cut into, as the projector cuts it: about one cell each.
int Spans(const std::vector<gePoint2>& line) {
    const double length = std::hypot(line[1].x - line[0].x, line[1].y - line[0].y);
    int n = int(length / kCell);
    if (length - n * double(kCell) > kCell / 2.0)
        ++n;
    return std::max(n, 1);
}

gePoint2 SampleOf(const std::vector<gePoint2>& line, int s, int spans) {
    const double t = double(s) / spans;
    return gePoint2(line[0].x + t * (line[1].x - line[0].x), line[0].y + t * (line[1].y - line[0].y));
}

mcToolData BallData() {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 2 * kRadius;
    data.Stepdown = 2;
    data.Stepover = 1;
    return data;
}

long long PathSamples(const std::vector<std::vector<gePoint2>>& lines) {
    long long count = 0;
    for (const auto& line : lines)
        count += Spans(line) + 1;
    return count;
}

// The plain drop-cutter: the tip height at which the ball over (x, y) rests on the grid.
float PlainDrop(const utFloatGrid& h, double x, double y) {
    const int reach = int(std::ceil(kRadius / kCell));
    const int ci = int(std::floor(x / kCell)), cj = int(std::floor(y / kCell));
    float tip = -1e30f;
    for (int j = std::max(0, cj - reach); j <= std::min(kCells - 1, cj + reach); ++j)
        for (int i = std::max(0, ci - reach); i <= std::min(kCells - 1, ci + reach); ++i) {
            const double dx = i * kCell - x, dy = j * kCell - y, d2 = dx * dx + dy * dy;
            if (d2 > kRadius * kRadius)
                continue;
            tip = std::max(tip, float(h.At(i, j) - (kRadius - std::sqrt(kRadius * kRadius - d2))));
        }
    return tip;
}

// False unless the projector's drop and the plain one agree at every sample of the middle line.
bool DropsAgree(ReliefGrid& grid, const mcBallNoseTool& ball, const std::vector<gePoint2>& line) {
    mcToolpathProjector projector;
    mcProjectorSetup setup;
    setup.everywhere = true;
    projector.Initialise(&ball, &grid, setup);
    const int n = Spans(line);
    for (int s = 0; s <= n; ++s) {
        const gePoint2 q = SampleOf(line, s, n);
        // Both heights relative to the grid's Z origin.
        if (std::fabs(projector.HeightAt(q, true) - PlainDrop(grid.GetHeightArray(), q.x, q.y)) > 1e-4)
            return false;
    }
    return true;
}

void BM_ProjectorDrapesLines(benchmark::State& state) {
    ReliefGrid& grid = Relief();
    const mcBallNoseTool ball(BallData());
    const auto lines = Lines(state.range(0));
    if (!DropsAgree(grid, ball, lines[lines.size() / 2])) {
        state.SkipWithError("the projector's drop and the plain drop-cutter disagree");
        return;
    }
    mcToolpathProjector projector;
    mcProjectorSetup setup;
    setup.everywhere = true;
    projector.Initialise(&ball, &grid, setup);
    long long samples = 0;
    for (auto _ : state) {
        for (const auto& line : lines)
            benchmark::DoNotOptimize(projector.ProjectPoints2D(line.data(), 2, {true, 0.01, 40.0}));
        // The path's samples only: drops the projector adds where the tool bulges over an edge
        // are its own extra work.
        samples += PathSamples(lines);
    }
    state.counters["points_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
}

// The lines draped with another tool of the ball's diameter (argument 0: 1 end mill, 2 radiused end
// mill, 3 V-bit, 4 tapered ball nose, 5 engraving tool, 6 round-nose and 7 cove form tools;
// argument 1: the direction).
void BM_ProjectorDrapesLinesWithTool(benchmark::State& state) {
    ReliefGrid& grid = Relief();
    std::unique_ptr<mcTool> tool;
    switch (state.range(0)) {
    case 1:
        tool = std::make_unique<mcEndMillTool>(BallData());
        break;
    case 2:
        tool = std::make_unique<mcRadiusedEndMillTool>(1.0, BallData());
        break;
    case 4:
        tool = std::make_unique<mcRadiusedEngravingTool>(30.0, 0.5, BallData());
        break;
    case 5:
        tool = std::make_unique<mcEngravingTool>(60.0, 0.5, BallData());
        break;
    case 6:
    case 7: {
        // A quarter of an ellipse 3 mm out and 1.5 mm up in 12 straight pieces.
        const bool cove = state.range(0) == 7;
        zdContour profile(0.001);
        profile.AppendPoint(0.0, 0.0);
        for (int k = 1; k <= 12; ++k) {
            const double a = M_PI / 2 * k / 12;
            profile.LineTo(cove ? gePoint3(kRadius * (1.0 - std::cos(a)), 1.5 * std::sin(a), 0.0)
                                : gePoint3(kRadius * std::sin(a), 1.5 * (1.0 - std::cos(a)), 0.0));
        }
        tool = std::make_unique<mcFormTool>(&profile, BallData());
        break;
    }
    default:
        tool = std::make_unique<mcVBitTool>(90.0, BallData());
        break;
    }
    const auto lines = Lines(state.range(1));
    mcToolpathProjector projector;
    mcProjectorSetup setup;
    setup.everywhere = true;
    projector.Initialise(tool.get(), &grid, setup);
    long long samples = 0;
    for (auto _ : state) {
        for (const auto& line : lines)
            benchmark::DoNotOptimize(projector.ProjectPoints2D(line.data(), 2, {true, 0.01, 40.0}));
        samples += PathSamples(lines);
    }
    state.counters["points_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
}

// The preparation the projector's figure leaves out: the cutter and the drop's bounds.
void BM_ProjectorInitialises(benchmark::State& state) {
    ReliefGrid& grid = Relief();
    const mcBallNoseTool ball(BallData());
    mcProjectorSetup setup;
    setup.everywhere = true;
    for (auto _ : state) {
        mcToolpathProjector projector;
        benchmark::DoNotOptimize(projector.Initialise(&ball, &grid, setup));
    }
}

// The yardstick: the ball lowered onto every cell within its radius of each sample.
void BM_PlainDropCutter(benchmark::State& state) {
    const ReliefGrid& grid = Relief();
    const utFloatGrid& h = grid.GetHeightArray();
    const auto lines = Lines(state.range(0));
    long long samples = 0;
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& line : lines) {
            const int n = Spans(line);
            for (int s = 0; s <= n; ++s) {
                const gePoint2 q = SampleOf(line, s, n);
                sum += PlainDrop(h, q.x, q.y);
                ++samples;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["points_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
}

// Thinning one long straight draped move: 20,000 samples 0.01 mm apart along X, their heights
// off the line by far less than the 0.01 mm tolerance, so the whole move is one run.  Argument 0 is
// the baseline, the one-at-a-time width, which measures every run point by point (n^2 / 2 distances);
// 1 is the widest width the processor has, which keeps the very same two points.
void BM_ThinningAStraightMove(benchmark::State& state) {
    const mcThinningLanes lanes = state.range(0) == 0 ? mcThinningLanes::One : WidestThinningLanes();
    std::vector<gePoint3> move;
    for (int k = 0; k < 20000; ++k)
        move.emplace_back(10.0 + k * 0.01, 20.0, 5.0 + 1e-6 * std::sin(k * 0.7));
    for (auto _ : state) {
        const std::vector<gePoint3> kept = SimplifyPointChain(move, 0.01, lanes);
        if (kept.size() != 2) {
            state.SkipWithError("the straight move kept more than its two ends");
            return;
        }
    }
    state.counters["samples_per_second"] =
        benchmark::Counter(double(move.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ThinningAStraightMove)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectorDrapesLines)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectorDrapesLinesWithTool)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDropCutter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectorInitialises)->Unit(benchmark::kMillisecond);
