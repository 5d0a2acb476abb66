// Simulating a 10 m toolpath into a 0.1 mm grid of a 600 x 400 mm sheet (24 million cells) with a
// 6 mm end mill, a 6 mm ball nose, a 90 degree V-bit and (for BM_Simulate) a 6 mm end mill with a
// 1 mm corner radius and a 6 mm tapered ball nose of 20 degrees with a 0.5 mm tip: the cutter's
// one-pass sweep on one core,
// the same on all cores (disjoint row bands; "all" is the processors the process may run on, so
// run it under taskset to compare 4 cores with 1), the cuts alone (preparation untimed) on one
// core and on all cores, and the stamp-per-step baseline.  The one-core methods pin the calling
// thread to the first processor the process may run on, so that every part of them (the
// preparation's scans too, which use the task pool) runs on that one core, as a one-core machine
// would run it.  The sheet is filled once per case;
// every run cuts the same path a little deeper into what the runs before left, as the application
// cuts toolpath after toolpath into one grid: each run's preparation pays what the application
// pays per toolpath, the grid's range from its kept tiles (the cuts keep each tile's lowest; a
// lowered tile whose highest could be the grid's is rescanned).  What a run times is what the
// user waits for per toolpath: the cutters' set-up, the preparation, the band plan and the cuts
// up to the last band's end.  BM_PrepareCutting times the scan
// of the whole grid (what the first toolpath after any other write pays) alone;
// BM_PrepareCuttingSpeedup takes that scan on one core and on all in turns, next to a plain read
// of the same bytes (how much more of the memory all cores get than one at that moment: the most
// any scan can gain).  The CPU column of BM_Simulate is the whole process's (every thread), next
// to the wall time.  BM_SimulateSpeedup takes the same runs (preparation and cuts) on one core and
// on all in turns within one process, the order swapped every round: separate processes for the
// two sides compare different moments of a shared machine (one core's time alone moves by half
// from one moment to the next as other processes' load comes and goes), turns compare like with
// like.  The speedups' one-core side runs on each processor of the set in turn, as often on each:
// all cores are then compared with one of the same cores, not with whichever the set lists
// first (a virtual machine's cores, or a processor's fast and slow cores, differ in speed by
// half and more).
//
#include "bench/BenchSamples.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcBandedToolCutter.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcRadiusedEndMillTool.h"
#include "machining/mcRadiusedEngravingTool.h"
#include "machining/mcToolCutter.h"
#include "machining/mcVBitTool.h"
#include "model/cmMeshModel.h"
#include "tests/support/AllocationCounter.h"
#include "util/utTaskPool.h"

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr double kSheetWidthMM = 600.0;
constexpr double kSheetHeightMM = 400.0;
constexpr float kCellMM = 0.1f;
constexpr int kLines = 100;
constexpr double kLineLengthMM = 100.0;
constexpr double kLineSpacingMM = 3.5;
constexpr double kLineAngleDeg = 10.0;
constexpr float kTop = 0.0f;

// The processors the calling thread may run on.
std::vector<int> AllowedProcessors() {
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof(allowed), &allowed);
    std::vector<int> processors;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed))
            processors.push_back(c);
    return processors;
}

// Pins the calling thread to one processor (by default the first it may run on), for its lifetime.
class OneCoreScope {
public:
    explicit OneCoreScope(std::optional<int> processor = std::nullopt) {
        sched_getaffinity(0, sizeof(m_allowed), &m_allowed);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor ? *processor : AllowedProcessors().front(), &one);
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~OneCoreScope() { sched_setaffinity(0, sizeof(m_allowed), &m_allowed); }
    OneCoreScope(const OneCoreScope&) = delete;
    OneCoreScope& operator=(const OneCoreScope&) = delete;

private:
    cpu_set_t m_allowed;
};

// What AlternateOneAndAllCores passes for the turns on every processor.
constexpr int kEveryCore = -1;

// Runs `run(processor)` pinned to one processor and `run(kEveryCore)` on every processor the
// process may use, in turns for at least `rounds` rounds, the side that goes first swapping each
// round, so that the machine's drift from moment to moment weighs on both alike.  The one-core
// side takes the processors in turn, every one as often (the rounds rounded up to a multiple of
// their count): where cores run at different speeds (a virtual machine's cores, a processor with
// fast and slow cores), one chosen core would compare all cores with a core faster or slower than
// the cores they are.
template <class Run> void AlternateOneAndAllCores(int rounds, Run&& run) {
    const std::vector<int> processors = AllowedProcessors();
    const int count = int(processors.size());
    rounds = (rounds + count - 1) / count * count;
    for (int round = 0; round < rounds; ++round)
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                const int processor = processors[size_t(round % count)];
                OneCoreScope pinned(processor);
                run(processor);
            } else {
                run(kEveryCore);
            }
        }
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double ProcessCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

enum ToolChoice { kEndMill, kBallNose, kVBit, kRadiusedEndMill, kTaperedBall };

std::unique_ptr<mcTool> MakeTool(int choice) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = choice == kVBit ? 12.0 : 6.0;
    data.Stepdown = 2.0;
    data.Stepover = 1.0;
    switch (choice) {
    case kEndMill:
        return std::make_unique<mcEndMillTool>(data);
    case kBallNose:
        return std::make_unique<mcBallNoseTool>(data);
    case kRadiusedEndMill:
        return std::make_unique<mcRadiusedEndMillTool>(1.0, data);
    case kTaperedBall:
        return std::make_unique<mcRadiusedEngravingTool>(20.0, 0.5, data);
    default:
        return std::make_unique<mcVBitTool>(90.0, data);
    }
}

// A zigzag of tilted lines joined by short feeds: about 10.3 m of feed moves.
std::vector<mcCutMove> MakeMoves(int choice) {
    const float depth = choice == kVBit ? -3.0f : -1.0f; // 6 mm wide for the V-bit
    const double a = kLineAngleDeg * M_PI / 180.0;
    const double ux = std::cos(a), uy = std::sin(a), px = -std::sin(a), py = std::cos(a);
    std::vector<mcCutMove> moves;
    mcCutPoint at{float(150.0), float(20.0), depth};
    for (int k = 0; k < kLines; ++k) {
        const double sx = 150.0 + k * kLineSpacingMM * px, sy = 20.0 + k * kLineSpacingMM * py;
        mcCutPoint start{float(sx), float(sy), depth},
            end{float(sx + kLineLengthMM * ux), float(sy + kLineLengthMM * uy), depth};
        if (k % 2)
            std::swap(start, end);
        if (k > 0)
            moves.push_back({at, start, false});
        moves.push_back({start, end, k == 0});
        at = end;
    }
    return moves;
}

// Each run cuts this much deeper than the one before (mm).
constexpr float kDeeperPerRun = 0.01f;

// Bytes the sheet's grid asked of operator new.
long long g_sheetBytes = 0;

cmMeshModel& Sheet() {
    static cmMeshModel& sheet = *[] {
        const long long before = AllocatedBytes();
        auto* made = new cmMeshModel(int(kSheetWidthMM / kCellMM), int(kSheetHeightMM / kCellMM),
                                     kSheetWidthMM, kSheetHeightMM);
        g_sheetBytes = AllocatedBytes() - before;
        return made;
    }();
    return sheet;
}

std::vector<mcCutMove> Deeper(const std::vector<mcCutMove>& moves, int run) {
    std::vector<mcCutMove> deeper = moves;
    const float dz = -kDeeperPerRun * float(run);
    for (mcCutMove& m : deeper) {
        m.from.z += dz;
        m.to.z += dz;
    }
    return deeper;
}

int64_t CountSwept(const cmMeshModel& grid) {
    int64_t n = 0;
    const float* h = grid.Heights();
    for (int64_t k = 0; k < grid.GetCellCount(); ++k)
        n += h[k] < kTop;
    return n;
}

// The baseline: one stamp per step along every move.
void CutNaive(mcToolCutter& cutter, const std::vector<mcCutMove>& moves) {
    for (const mcCutMove& m : moves) {
        const double length = std::hypot(double(m.to.x - m.from.x), double(m.to.y - m.from.y));
        const long n = std::max(1L, long(std::floor(length / cutter.GetStep() + 0.5)));
        const float nf = float(n);
        const float dx = (m.to.x - m.from.x) / nf, dy = (m.to.y - m.from.y) / nf,
                    dz = (m.to.z - m.from.z) / nf;
        if (m.cutStart)
            cutter.CutAtPoint(m.from, kTop);
        for (long k = 1; k < n; ++k)
            cutter.CutAtPoint({m.from.x + float(k) * dx, m.from.y + float(k) * dy, m.from.z + float(k) * dz},
                              kTop);
        cutter.CutAtPoint(m.to, kTop);
    }
}

// kCutsOnly is kSweep with the preparation left out of the timing; kAllCoresCutsOnly the same
// for kAllCores.
enum Method { kSweep, kNaive, kAllCores, kCutsOnly, kAllCoresCutsOnly };

// The time of the timed part of one run and the process's CPU time over it.
class RunClock {
public:
    void Start() {
        m_wallStart = std::chrono::steady_clock::now();
        m_cpuStart = ProcessCpuMilliseconds();
    }
    void Stop() {
        m_wallMs += MillisecondsSince(m_wallStart);
        m_cpuMs += ProcessCpuMilliseconds() - m_cpuStart;
    }
    double WallMs() const { return m_wallMs; }
    double CpuMs() const { return m_cpuMs; }

private:
    std::chrono::steady_clock::time_point m_wallStart;
    double m_cpuStart = 0.0;
    double m_wallMs = 0.0;
    double m_cpuMs = 0.0;
};

void BM_Simulate(benchmark::State& state) {
    const int choice = int(state.range(0));
    const Method method = Method(state.range(1));
    auto tool = MakeTool(choice);
    const std::vector<mcCutMove> moves = MakeMoves(choice);
    cmMeshModel& grid = Sheet();
    const bool cutsOnly = method == kCutsOnly || method == kAllCoresCutsOnly;
    const bool allCores = method == kAllCores || method == kAllCoresCutsOnly;
    std::optional<OneCoreScope> pinned;
    if (!allCores)
        pinned.emplace();
    const int bands = allCores ? utTaskPool::ThreadsFor(0) : 1;
    grid.FillHeights(kTop);
    int64_t swept = 0;
    long long runBytes = 0;
    int run = 0;
    BenchSamples wall, cpu;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<mcCutMove> path = Deeper(moves, run);
        const long long before = AllocatedBytes();
        RunClock clock;
        state.ResumeTiming();
        clock.Start();
        if (method == kNaive) {
            mcToolCutter cutter(*tool);
            cutter.PrepareCutting(grid, nullptr, true, 0.0f);
            CutNaive(cutter, path);
        } else {
            mcBandedToolCutter cutter(*tool, bands);
            if (cutsOnly) {
                clock.Stop();
                state.PauseTiming();
            }
            cutter.PrepareCutting(grid, utJobContext::Millimetres());
            if (cutsOnly) {
                state.ResumeTiming();
                clock.Start();
            }
            cutter.CutMoves(path, kTop);
        }
        clock.Stop();
        state.PauseTiming();
        wall.Add(clock.WallMs());
        cpu.Add(clock.CpuMs());
        runBytes = std::max(runBytes, AllocatedBytes() - before);
        if (run == 0)
            swept = CountSwept(grid);
        ++run;
        state.ResumeTiming();
    }
    // One disturbed run moves the mean of the time column by a third: the counters give the
    // median and the fastest run, and the rates follow the median.
    const double perSecond = wall.Median() > 0.0 ? 1e3 / wall.Median() : 0.0;
    state.counters["cores"] = bands;
    state.counters["swept_cells"] = double(swept);
    state.counters["median_ms"] = wall.Median();
    state.counters["min_ms"] = wall.Min();
    state.counters["median_cpu_ms"] = cpu.Median();
    state.counters["cell_updates/s"] = double(swept) * perSecond;
    state.counters["cell_updates/s/core"] = double(swept) / bands * perSecond;
    state.counters["bytes_per_cell"] = double(g_sheetBytes + runBytes) / double(grid.GetCellCount());
}

BENCHMARK(BM_Simulate)
    ->ArgNames({"tool", "method"})
    ->ArgsProduct({{kEndMill, kBallNose, kVBit, kRadiusedEndMill, kTaperedBall},
                   {kSweep, kAllCores, kCutsOnly, kAllCoresCutsOnly, kNaive}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One run as the user waits for it (the cutters' set-up, the preparation and the cuts) on
// `threads` threads, in milliseconds of wall time and of the process's CPU time.
struct TimedRun {
    double wallMs = 0.0;
    double cpuMs = 0.0;
};

TimedRun SimulateOnce(const mcTool& tool, const std::vector<mcCutMove>& path, cmMeshModel& grid,
                      int threads) {
    RunClock clock;
    clock.Start();
    mcBandedToolCutter cutter(tool, threads);
    cutter.PrepareCutting(grid, utJobContext::Millimetres());
    cutter.CutMoves(path, kTop);
    clock.Stop();
    return {clock.WallMs(), clock.CpuMs()};
}

// kSweep and kAllCores in turns, kSpeedupRounds of each (rounded up to a multiple of the cores),
// the order swapped every round and the one-core side on each core in turn; one untimed run first
// (the first cut into the filled sheet).  speedup is one core's median time over all cores',
// speedup_best the same for the fastest runs; speedup_fastest_core takes the one core whose runs
// had the lowest median instead (where cores run at different speeds, the four are compared
// with the fastest of them alone); fastest_core_bound is the most the cores could gain against
// that fastest one if each kept its own speed and the work were split without loss (the sum over
// the cores of the fastest core's median over that core's): on cores of unequal speed even a
// perfect split stays below the core count; the _cpu_ms counters are the medians of the
// process's CPU time per run (every thread): work the split adds shows there.
constexpr int kSpeedupRounds = 15;

void BM_SimulateSpeedup(benchmark::State& state) {
    const int choice = int(state.range(0));
    auto tool = MakeTool(choice);
    const std::vector<mcCutMove> moves = MakeMoves(choice);
    cmMeshModel& grid = Sheet();
    const int cores = utTaskPool::ThreadsFor(0);
    BenchSamples one, all, oneCpu, allCpu;
    std::map<int, BenchSamples> onEachCore;
    for (auto _ : state) {
        grid.FillHeights(kTop);
        int run = 0;
        SimulateOnce(*tool, Deeper(moves, run++), grid, cores);
        AlternateOneAndAllCores(kSpeedupRounds, [&](int processor) {
            const bool single = processor != kEveryCore;
            const TimedRun timed = SimulateOnce(*tool, Deeper(moves, run++), grid, single ? 1 : cores);
            (single ? one : all).Add(timed.wallMs);
            (single ? oneCpu : allCpu).Add(timed.cpuMs);
            if (single)
                onEachCore[processor].Add(timed.wallMs);
        });
    }
    double fastestCoreMs = std::numeric_limits<double>::max();
    for (const auto& [processor, samples] : onEachCore)
        fastestCoreMs = std::min(fastestCoreMs, samples.Median());
    double fastestCoreBound = 0.0;
    for (const auto& [processor, samples] : onEachCore)
        fastestCoreBound += samples.Median() > 0 ? fastestCoreMs / samples.Median() : 0.0;
    state.counters["cores"] = cores;
    state.counters["one_core_ms"] = one.Median();
    state.counters["all_cores_ms"] = all.Median();
    state.counters["one_core_min_ms"] = one.Min();
    state.counters["all_cores_min_ms"] = all.Min();
    state.counters["fastest_core_ms"] = fastestCoreMs;
    state.counters["speedup"] = BenchMedianRatio(one, all);
    state.counters["speedup_best"] = BenchMinRatio(one, all);
    state.counters["speedup_fastest_core"] = all.Median() > 0 ? fastestCoreMs / all.Median() : 0.0;
    state.counters["fastest_core_bound"] = fastestCoreBound;
    state.counters["one_core_cpu_ms"] = oneCpu.Median();
    state.counters["all_cores_cpu_ms"] = allCpu.Median();
}

BENCHMARK(BM_SimulateSpeedup)
    ->ArgNames({"tool"})
    ->DenseRange(kEndMill, kVBit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

namespace {

// What every run pays before its first cut: the preparation's scan of the grid's heights.
void BM_PrepareCutting(benchmark::State& state) {
    auto tool = MakeTool(kEndMill);
    cmMeshModel& grid = Sheet();
    grid.FillHeights(kTop);
    for (auto _ : state) {
        grid.InvalidateHeightRange();
        mcToolCutter cutter(*tool);
        benchmark::DoNotOptimize(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
    }
}

// The lowest of the sheet's heights by a plain read, in the same pieces on the same threads as the
// scan: how fast the memory hands the grid's bytes to one core and to all of them.
float ReadSheet(const cmMeshModel& grid, int threads) {
    const int64_t cells = grid.GetCellCount();
    constexpr int64_t kPiece = int64_t(1) << 18;
    const size_t pieces = size_t((cells + kPiece - 1) / kPiece);
    std::vector<float> lows(pieces);
    utTaskPool::Options options;
    options.threads = threads;
    options.callerTakesTasks = true;
    utTaskPool::Run(
        pieces,
        [&](size_t p, const std::atomic<bool>&) {
            const float* h = grid.Heights() + int64_t(p) * kPiece;
            const int64_t n = std::min(kPiece, cells - int64_t(p) * kPiece);
            float low = h[0];
            for (int64_t k = 1; k < n; ++k)
                low = h[k] < low ? h[k] : low;
            lows[p] = low;
        },
        options);
    return *std::min_element(lows.begin(), lows.end());
}

// The full scan on one core (the calling thread pinned, so that the scan's task pool runs on it
// alone) and on all the process may run on, taken in turns, the order swapped every round; next
// to it the plain read of the same bytes in the same turns.  scan_speedup is one core's median
// time over all cores', read_speedup the same for the plain read: the most the memory lets any
// scan gain from more cores at that moment (the _best forms divide the fastest runs).
constexpr int kScanRounds = 15;

void BM_PrepareCuttingSpeedup(benchmark::State& state) {
    auto tool = MakeTool(kEndMill);
    cmMeshModel& grid = Sheet();
    grid.FillHeights(kTop);
    const int cores = utTaskPool::ThreadsFor(0);
    BenchSamples oneScan, allScan, oneRead, allRead;
    auto scan = [&] {
        const auto start = std::chrono::steady_clock::now();
        grid.InvalidateHeightRange();
        mcToolCutter cutter(*tool);
        benchmark::DoNotOptimize(cutter.PrepareCutting(grid, nullptr, true, 0.0f));
        return MillisecondsSince(start);
    };
    auto read = [&](int threads) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadSheet(grid, threads));
        return MillisecondsSince(start);
    };
    for (auto _ : state)
        AlternateOneAndAllCores(kScanRounds, [&](int processor) {
            const bool single = processor != kEveryCore;
            (single ? oneScan : allScan).Add(scan());
            (single ? oneRead : allRead).Add(read(single ? 1 : cores));
        });
    state.counters["cores"] = cores;
    state.counters["one_core_ms"] = oneScan.Median();
    state.counters["all_cores_ms"] = allScan.Median();
    state.counters["scan_speedup"] = BenchMedianRatio(oneScan, allScan);
    state.counters["scan_speedup_best"] = BenchMinRatio(oneScan, allScan);
    state.counters["read_one_core_ms"] = oneRead.Median();
    state.counters["read_all_cores_ms"] = allRead.Median();
    state.counters["read_speedup"] = BenchMedianRatio(oneRead, allRead);
    state.counters["read_speedup_best"] = BenchMinRatio(oneRead, allRead);
}

BENCHMARK(BM_PrepareCuttingSpeedup)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK(BM_PrepareCutting)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

namespace {

// A whole-sheet job: a 1000 x 1000 mm sheet at 0.1 mm (100 million cells) cleared by a raster of
// 221 lines 4.5 mm apart (about 220 m of feed; 6 mm end mill 1 mm deep, ball nose and V-bit 3 mm
// deep, all 6 mm wide), lines along X or along Y; they leave the sheet's last 4 mm uncut, so that
// the grid's highest stays in tiles no cut lowered, or with whole:1 one more line reaches every
// cell, so that every tile is lowered and could hold the grid's highest (every run's preparation
// rescanned every tile until the end mill's flat cuts bounded each tile they covered whole: now
// it reads one tile again).  Each round cuts the raster a little deeper on one core
// (the calling thread pinned to one of the process's processors, so that a range rescan runs on
// it alone too) and on all of them, the order swapped every round; the counters
// are medians over the rounds.  speedup is one core's time over all cores' (preparation and
// cuts), cuts_speedup the same for the cuts alone; the _best forms divide the fastest runs (the
// least disturbed when other processes share the cores).  The _cpu_ms counters are the process's
// CPU time per run (every thread): work the split adds, and memory stalls, show there even when
// other processes take the cores and stretch the wall times.
constexpr double kLargeSheetMM = 1000.0;
constexpr double kRasterStepoverMM = 4.5;
constexpr double kRasterMarginMM = 3.0;
constexpr int kLargeRounds = 3;

cmMeshModel& LargeSheet() {
    static cmMeshModel& sheet = *new cmMeshModel(int(kLargeSheetMM / kCellMM), int(kLargeSheetMM / kCellMM),
                                                 kLargeSheetMM, kLargeSheetMM);
    return sheet;
}

// A raster whose lines reach every cell (whole) or leave the last 4 mm of the sheet uncut.
std::vector<mcCutMove> MakeRaster(int choice, bool alongY, bool whole) {
    const float depth = choice == kEndMill ? -1.0f : -3.0f;
    std::vector<mcCutMove> moves;
    const double lo = kRasterMarginMM, hi = kLargeSheetMM - kRasterMarginMM;
    auto point = [&](double along, double across) {
        return alongY ? mcCutPoint{float(across), float(along), depth}
                      : mcCutPoint{float(along), float(across), depth};
    };
    mcCutPoint at{};
    const int lines = int((hi - lo) / kRasterStepoverMM) + 1;
    for (int k = 0; k < lines + int(whole); ++k) {
        const double across = std::min(hi, lo + k * kRasterStepoverMM);
        mcCutPoint start = point(k % 2 ? hi : lo, across), end = point(k % 2 ? lo : hi, across);
        if (k > 0)
            moves.push_back({at, start, false});
        moves.push_back({start, end, k == 0});
        at = end;
    }
    return moves;
}

struct LargeRun {
    double prepareMs = 0.0;
    double cutMs = 0.0;
    double cpuMs = 0.0;
};

LargeRun CutLargeSheet(const mcTool& tool, const std::vector<mcCutMove>& moves, int bands) {
    LargeRun run;
    const double cpuStart = ProcessCpuMilliseconds();
    auto start = std::chrono::steady_clock::now();
    mcBandedToolCutter cutter(tool, bands);
    cutter.PrepareCutting(LargeSheet(), utJobContext::Millimetres());
    run.prepareMs = MillisecondsSince(start);
    start = std::chrono::steady_clock::now();
    cutter.CutMoves(moves, kTop);
    run.cutMs = MillisecondsSince(start);
    run.cpuMs = ProcessCpuMilliseconds() - cpuStart;
    return run;
}

void BM_SimulateLargeSheet(benchmark::State& state) {
    const int choice = int(state.range(0));
    const bool alongY = state.range(1) != 0;
    auto tool = MakeTool(choice);
    const std::vector<mcCutMove> raster = MakeRaster(choice, alongY, state.range(2) != 0);
    cmMeshModel& grid = LargeSheet();
    const int cores = utTaskPool::ThreadsFor(0);
    BenchSamples one, all, oneCuts, allCuts, oneCpu, allCpu;
    int64_t swept = 0;
    for (auto _ : state) {
        grid.FillHeights(kTop);
        CutLargeSheet(*tool, raster, cores); // the first cut and the first full scan, untimed
        swept = CountSwept(grid);
        int depthStep = 1;
        AlternateOneAndAllCores(kLargeRounds, [&](int processor) {
            const bool single = processor != kEveryCore;
            const LargeRun run = CutLargeSheet(*tool, Deeper(raster, depthStep++), single ? 1 : cores);
            (single ? one : all).Add(run.prepareMs + run.cutMs);
            (single ? oneCuts : allCuts).Add(run.cutMs);
            (single ? oneCpu : allCpu).Add(run.cpuMs);
        });
    }
    state.counters["cores"] = cores;
    state.counters["swept_cells"] = double(swept);
    state.counters["one_core_ms"] = one.Median();
    state.counters["all_cores_ms"] = all.Median();
    state.counters["speedup"] = BenchMedianRatio(one, all);
    state.counters["one_core_cuts_ms"] = oneCuts.Median();
    state.counters["all_cores_cuts_ms"] = allCuts.Median();
    state.counters["cuts_speedup"] = BenchMedianRatio(oneCuts, allCuts);
    state.counters["one_core_cpu_ms"] = oneCpu.Median();
    state.counters["all_cores_cpu_ms"] = allCpu.Median();
    state.counters["speedup_best"] = BenchMinRatio(one, all);
    state.counters["cuts_speedup_best"] = BenchMinRatio(oneCuts, allCuts);
}

// What each run's preparation pays on the large sheet once a raster has cut it (about 100 000
// kept tiles): the grid's range brought up to date from its tiles, on one thread (as grids of
// fewer than kMinTilesForThreads tiles do) and on every processor the process may run on (the
// threshold set to one tile), in turns, the order swapped every round.  Both sides walk the same
// tiles and join the same rows; the counters are the medians and the slowest of each side.
constexpr int kRefreshRounds = 41;

void BM_RefreshTilesOnThreads(benchmark::State& state) {
    auto tool = MakeTool(kEndMill);
    cmMeshModel& grid = LargeSheet();
    BenchSamples one, all;
    for (auto _ : state) {
        grid.FillHeights(kTop);
        CutLargeSheet(*tool, MakeRaster(kEndMill, false, false), utTaskPool::ThreadsFor(0));
        float low = 0.0f, high = 0.0f;
        grid.GetHeightRange(low, high);
        for (int round = 0; round < kRefreshRounds; ++round)
            for (int turn = 0; turn < 2; ++turn) {
                const bool single = (turn == 0) == (round % 2 == 0);
                grid.SetMinTilesForThreads(single ? std::numeric_limits<size_t>::max() : 1);
                grid.BeginLowering();
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(grid.RefreshHeightRange(low, high));
                (single ? one : all).Add(MillisecondsSince(start));
            }
        grid.SetMinTilesForThreads(cmMeshModel::kMinTilesForThreads);
    }
    state.counters["one_thread_ms"] = one.Median();
    state.counters["all_threads_ms"] = all.Median();
    state.counters["one_thread_max_ms"] = one.Max();
    state.counters["all_threads_max_ms"] = all.Max();
}

BENCHMARK(BM_RefreshTilesOnThreads)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK(BM_SimulateLargeSheet)
    ->ArgNames({"tool", "along_y", "whole"})
    ->ArgsProduct({{kEndMill, kBallNose, kVBit}, {0, 1}, {0}})
    ->Args({kEndMill, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
