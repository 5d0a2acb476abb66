// Ordering on the TSPLIB point sets (pcb442 ... d15112): the shortest-path ordering as a user
// gets it (each point an element, the first point the start, the farthest point machined
// last), the tour solver alone (a closed tour, nothing fixed), and two baselines: the previous
// tour solver (tour_baseline.cpp: a nearest-neighbour start, then the same search) and the
// nearest-neighbour order the ordering gave before that; also the three grid strategies tried by
// default, and the tour solver and its predecessor on uniform random points up to 200,000.  Each
// TSPLIB run reports "ratio": the closed tour's length under the set's own TSPLIB distance rule
// (EUC_2D: rounded to the nearest integer; pla7397 CEIL_2D: rounded up) over the set's known
// optimum, the yardstick; TourSolverSeeds/ gives the mean and worst ratio of eight seeds.  One
// core; each run from scratch.  Compare the solver with its predecessor in interleaved runs
// (alternate --benchmark_filter=TourSolver/ and =PreviousTour/) and take the minimum and median
// of each.
//
// Run: bench_geometry_ordering --tsp-dir=/path/to/fixtures/tsp [benchmark options]
// The point sets are not copied into the tree; without --tsp-dir nothing is registered.
#include "geometry/mcSequencingData.h"
#include "geometry/mcTPO_Optimiser.h"
#include "geometry/mcTPO_TourSolver.h"
#include "tour_baseline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct TspSet {
    const char* name;
    double optimum;
    bool ceilDistances;
};
constexpr TspSet kSets[] = {
    {"pcb442", 50778, false},    {"pr1002", 259045, false},   {"fnl4461", 182566, false},
    {"pla7397", 23260728, true}, {"brd14051", 469385, false}, {"d15112", 1573084, false},
};

std::vector<gePoint2> ReadPoints(const std::string& path) {
    std::vector<gePoint2> points;
    std::ifstream in(path);
    double x = 0.0, y = 0.0;
    while (in >> x >> y)
        points.emplace_back(x, y);
    return points;
}

double TsplibTourLength(const std::vector<gePoint2>& p, const std::vector<int>& tour, bool ceilDistances) {
    double sum = 0.0;
    for (size_t i = 0; i < tour.size(); ++i) {
        const gePoint2& a = p[size_t(tour[i])];
        const gePoint2& b = p[size_t(tour[(i + 1) % tour.size()])];
        const double d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
        sum += ceilDistances ? std::ceil(d) : std::floor(d + 0.5);
    }
    return sum;
}

// Elements standing for the points (start = end), as drilled holes give them.
struct Holes {
    explicit Holes(const std::vector<gePoint2>& points) {
        for (size_t i = 1; i < points.size(); ++i) {
            auto s = std::make_unique<mcTPO_Segment>();
            s->m_start = s->m_end = mcTPO_Point(float(points[i].x), float(points[i].y), 0.0f, 0.0f);
            s->m_box = geBox2(points[i], points[i]);
            index[s.get()] = int(i);
            segments.push_back(s.get());
            owned.push_back(std::move(s));
        }
    }
    std::vector<std::unique_ptr<mcTPO_Segment>> owned;
    std::vector<mcTPO_Segment*> segments;
    std::unordered_map<const mcTPO_Segment*, int> index;
};

// One run of the optimiser over the holes from the first point; `data` null: its default strategies.
void OptimiserOrdering(benchmark::State& state, const std::vector<gePoint2>& points, const TspSet& set,
                       const mcSequencingData* data) {
    Holes holes(points);
    const mcTPO_Point start(float(points[0].x), float(points[0].y), 0.0f, 0.0f);
    std::vector<int> tour;
    for (auto _ : state) {
        mcTPO_Optimiser optimiser;
        if (!optimiser.Optimise(&holes.segments, data, start)) {
            state.SkipWithError("ordering failed");
            return;
        }
        const auto ordered = optimiser.GetOrderedSegments();
        tour.assign(1, 0);
        for (const mcTPO_Segment* s : *ordered)
            tour.push_back(holes.index[s]);
        benchmark::DoNotOptimize(tour.data());
    }
    state.counters["ratio"] = TsplibTourLength(points, tour, set.ceilDistances) / set.optimum;
}

void ShortestPathOrdering(benchmark::State& state, std::vector<gePoint2> points, TspSet set) {
    mcSequencingData data;
    data.AddSequenceType(kSequenceShortestPath);
    OptimiserOrdering(state, points, set, &data);
}

void TourSolver(benchmark::State& state, std::vector<gePoint2> points, TspSet set) {
    std::vector<int> tour;
    for (auto _ : state) {
        tour = mcTPO_TourSolver().FindTour(points);
        benchmark::DoNotOptimize(tour.data());
    }
    state.counters["ratio"] = TsplibTourLength(points, tour, set.ceilDistances) / set.optimum;
}

// The tour solver under eight seeds (its own, then 1 to 7), one iteration being the eight solves:
// "mean" and "worst" ratio show how much of one run's ratio is the seed's luck.
void TourSolverSeeds(benchmark::State& state, std::vector<gePoint2> points, TspSet set) {
    constexpr int kSeeds = 8;
    std::vector<double> ratios;
    for (auto _ : state) {
        ratios.clear();
        for (int seed = 0; seed < kSeeds; ++seed) {
            mcTPO_TourOptions options;
            if (seed > 0)
                options.seed = uint64_t(seed);
            const std::vector<int> tour = mcTPO_TourSolver(options).FindTour(points);
            ratios.push_back(TsplibTourLength(points, tour, set.ceilDistances) / set.optimum);
        }
    }
    state.counters["mean"] = std::accumulate(ratios.begin(), ratios.end(), 0.0) / double(ratios.size());
    state.counters["worst"] = *std::max_element(ratios.begin(), ratios.end());
}

void PreviousTourSolver(benchmark::State& state, std::vector<gePoint2> points, TspSet set) {
    std::vector<int> tour;
    for (auto _ : state) {
        tour = tourBaselineFindTour(points);
        benchmark::DoNotOptimize(tour.data());
    }
    state.counters["ratio"] = TsplibTourLength(points, tour, set.ceilDistances) / set.optimum;
}

// The order the ordering gave before: always the nearest remaining start, O(n^2).
void NearestNeighbourBaseline(benchmark::State& state, std::vector<gePoint2> points, TspSet set) {
    std::vector<int> tour;
    for (auto _ : state) {
        std::vector<int> left;
        for (int i = 1; i < int(points.size()); ++i)
            left.push_back(i);
        tour.assign(1, 0);
        int current = 0;
        while (!left.empty()) {
            size_t best = 0;
            double bestDistance = HUGE_VAL;
            for (size_t k = 0; k < left.size(); ++k) {
                const gePoint2& a = points[size_t(current)];
                const gePoint2& b = points[size_t(left[k])];
                const double d = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
            current = left[best];
            left[best] = left.back();
            left.pop_back();
            tour.push_back(current);
        }
        benchmark::DoNotOptimize(tour.data());
    }
    state.counters["ratio"] = TsplibTourLength(points, tour, set.ceilDistances) / set.optimum;
}

// The three grid strategies a toolpath tries by default, as one run of the optimiser.
void DefaultGridStrategies(benchmark::State& state, std::vector<gePoint2> points, TspSet set) {
    OptimiserOrdering(state, points, set, nullptr);
}

// Uniform random points: how the tour solver scales past the TSPLIB sizes (no optimum known;
// "over_bhh" is the tour length over the asymptotic 0.7124 sqrt(n A) of random uniform tours).
std::vector<gePoint2> RandomPoints(int n) {
    std::vector<gePoint2> points;
    uint64_t x = 88172645463325252ULL;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return double(x % 1000000) / 1000000.0;
    };
    for (int i = 0; i < n; ++i)
        points.emplace_back(next() * 1000.0, next() * 1000.0);
    return points;
}

template <std::vector<int> (*Solve)(const std::vector<gePoint2>&)>
void RandomPointTour(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<gePoint2> points = RandomPoints(n);
    std::vector<int> tour;
    for (auto _ : state) {
        tour = Solve(points);
        benchmark::DoNotOptimize(tour.data());
    }
    state.counters["over_bhh"] =
        mcTPO_TourSolver::TourLength(points, tour) / (0.7124 * std::sqrt(double(n)) * 1000.0);
}
std::vector<int> SolveNow(const std::vector<gePoint2>& points) {
    return mcTPO_TourSolver().FindTour(points);
}
std::vector<int> SolveBefore(const std::vector<gePoint2>& points) {
    return tourBaselineFindTour(points);
}
void RandomTour(benchmark::State& state) {
    RandomPointTour<SolveNow>(state);
}
void PreviousTourRandom(benchmark::State& state) {
    RandomPointTour<SolveBefore>(state);
}
BENCHMARK(RandomTour)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(PreviousTourRandom)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

using TspRun = void (*)(benchmark::State&, std::vector<gePoint2>, TspSet);
const std::pair<std::string, TspRun> kTspRuns[] = {
    {"ShortestPath/", ShortestPathOrdering},         {"TourSolver/", TourSolver},
    {"TourSolverSeeds/", TourSolverSeeds},           {"PreviousTour/", PreviousTourSolver},
    {"NearestNeighbour/", NearestNeighbourBaseline}, {"GridStrategies/", DefaultGridStrategies},
};

} // namespace

int main(int argc, char** argv) {
    std::string directory;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tsp-dir=", 10) == 0)
            directory = argv[i] + 10;
        else
            rest.push_back(argv[i]);
    }
    if (directory.empty())
        std::cerr << "No --tsp-dir given: no ordering benchmark registered.\n";
    for (const TspSet& set : kSets) {
        if (directory.empty())
            break;
        const std::vector<gePoint2> points = ReadPoints(directory + "/" + set.name + ".xy");
        if (points.size() < 2) {
            std::cerr << "Cannot read " << set.name << ".xy in " << directory << "\n";
            continue;
        }
        const std::string name = set.name;
        for (const auto& [prefix, run] : kTspRuns)
            benchmark::RegisterBenchmark((prefix + name).c_str(), run, points, set)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
