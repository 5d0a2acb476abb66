#include "geometry/mcTPO_LinKernighan.h"
#include "geometry/mcTPO_TourSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace mcTPO_LinKernighanTest {

namespace {

struct Holes {
    mcTPO_Segment* Add(float x, float y) {
        auto s = std::make_unique<mcTPO_Segment>();
        s->m_start = s->m_end = mcTPO_Point(x, y, 0, 0);
        s->m_box = geBox2(gePoint2(x, y), gePoint2(x, y));
        segments.push_back(s.get());
        owned.push_back(std::move(s));
        return segments.back();
    }
    std::vector<mcTPO_Segment*> Solve(const mcTPO_Point& start) const {
        mcTPO_LinKernighan solver;
        for (mcTPO_Segment* s : segments)
            EXPECT_TRUE(solver.AddSegment(s));
        EXPECT_TRUE(solver.Solve(start));
        std::vector<mcTPO_Segment*> order;
        solver.GetOrderedSegments(order);
        return order;
    }
    std::vector<std::unique_ptr<mcTPO_Segment>> owned;
    std::vector<mcTPO_Segment*> segments;
};

double WalkCost(const std::vector<mcTPO_Segment*>& order, const mcTPO_Point& start) {
    double sum = 0.0;
    mcTPO_Point at = start;
    for (const mcTPO_Segment* s : order) {
        sum += std::hypot(double(at.v[0]) - s->m_start.v[0], double(at.v[1]) - s->m_start.v[1]);
        at = s->m_end;
    }
    return sum + std::hypot(double(at.v[0]) - start.v[0], double(at.v[1]) - start.v[1]);
}

std::vector<gePoint2> RandomPoints(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> c(0.0, 1000.0);
    std::vector<gePoint2> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(c(random), c(random));
    return points;
}

double Edge(const std::vector<gePoint2>& p, int a, int b) {
    return std::hypot(p[size_t(a)].x - p[size_t(b)].x, p[size_t(a)].y - p[size_t(b)].y);
}

bool IsPermutation(std::vector<int> order, int n) {
    std::sort(order.begin(), order.end());
    std::vector<int> all(static_cast<size_t>(n));
    std::iota(all.begin(), all.end(), 0);
    return order == all;
}

TEST(mcTPO_LinKernighan, OneOrTwoElementsKeepTheirOrder) {
    Holes holes;
    mcTPO_Segment* far = holes.Add(100, 0);
    EXPECT_EQ(holes.Solve(mcTPO_Point(0, 0, 0, 0)), (std::vector<mcTPO_Segment*>{far}));
    mcTPO_Segment* near = holes.Add(10, 0);
    EXPECT_EQ(holes.Solve(mcTPO_Point(0, 0, 0, 0)), (std::vector<mcTPO_Segment*>{far, near}));
}

// Five holes: the one farthest from the start is machined last, the others on the shortest
// way there (checked against every order).
TEST(mcTPO_LinKernighan, FiveElementsEndAtTheFarthestOnTheShortestWay) {
    Holes holes;
    holes.Add(40, 30);
    holes.Add(-20, 50);
    mcTPO_Segment* farthest = holes.Add(90, 80);
    holes.Add(10, -10);
    holes.Add(70, 10);
    const mcTPO_Point start(0, 0, 0, 0);
    const std::vector<mcTPO_Segment*> order = holes.Solve(start);
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order.back(), farthest);
    std::vector<mcTPO_Segment*> others;
    for (mcTPO_Segment* s : holes.segments)
        if (s != farthest)
            others.push_back(s);
    std::sort(others.begin(), others.end());
    double best = HUGE_VAL;
    do {
        std::vector<mcTPO_Segment*> candidate = others;
        candidate.push_back(farthest);
        best = std::min(best, WalkCost(candidate, start));
    } while (std::next_permutation(others.begin(), others.end()));
    EXPECT_NEAR(WalkCost(order, start), best, 1e-9);
}

TEST(mcTPO_LinKernighan, SameElementsSameOrderAndNullRefused) {
    Holes holes;
    const std::vector<gePoint2> points = RandomPoints(300, 7);
    for (const gePoint2& p : points)
        holes.Add(float(p.x), float(p.y));
    const mcTPO_Point start(0, 0, 0, 0);
    const std::vector<mcTPO_Segment*> first = holes.Solve(start);
    EXPECT_EQ(holes.Solve(start), first);
    std::vector<mcTPO_Segment*> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    std::vector<mcTPO_Segment*> input = holes.segments;
    std::sort(input.begin(), input.end());
    EXPECT_EQ(sorted, input);
    mcTPO_LinKernighan solver;
    EXPECT_FALSE(solver.AddSegment(nullptr));
    std::vector<mcTPO_Segment*> none;
    EXPECT_FALSE(solver.GetOrderedSegments(none));
}

// Points on a circle, shuffled: the only tour without crossings goes round, and any tour with a
// crossing can be shortened by one flip, so the solver must find the circle's polygon.
TEST(mcTPO_TourSolver, FindsTheRoundTourOfPointsOnACircle) {
    for (int n : {10, 57, 400}) {
        std::vector<gePoint2> points;
        for (int i = 0; i < n; ++i)
            points.emplace_back(500 * std::cos(2 * M_PI * i / n), 500 * std::sin(2 * M_PI * i / n));
        std::shuffle(points.begin(), points.end(), std::mt19937(unsigned(n)));
        const std::vector<int> tour = mcTPO_TourSolver().FindTour(points);
        ASSERT_TRUE(IsPermutation(tour, n));
        EXPECT_NEAR(mcTPO_TourSolver::TourLength(points, tour), n * 1000 * std::sin(M_PI / n), 1e-6) << n;
    }
}

// A path with fixed ends: a permutation from `first` to `last`, no longer than the nearest-
// neighbour path, and with no flip of two of its edges that would shorten it.
TEST(mcTPO_TourSolver, PathsKeepTheirEndsAndNoFlipShortensThem) {
    for (int n : {2, 3, 9, 10, 11, 40, 250}) {
        const std::vector<gePoint2> p = RandomPoints(n, unsigned(100 + n));
        const int first = n / 3;
        const int last = n - 1;
        const std::vector<int> path = mcTPO_TourSolver().FindPath(p, first, last);
        ASSERT_TRUE(IsPermutation(path, n)) << n;
        EXPECT_EQ(path.front(), first);
        EXPECT_EQ(path.back(), last);
        // Nearest-neighbour path from `first`, ending at `last`.
        std::vector<int> nearest{first};
        std::vector<bool> used(size_t(n), false);
        used[size_t(first)] = used[size_t(last)] = true;
        for (int k = 0; k < n - 2; ++k) {
            int best = -1;
            for (int j = 0; j < n; ++j)
                if (!used[size_t(j)] &&
                    (best < 0 || Edge(p, nearest.back(), j) < Edge(p, nearest.back(), best)))
                    best = j;
            used[size_t(best)] = true;
            nearest.push_back(best);
        }
        nearest.push_back(last);
        const double length = mcTPO_TourSolver::PathLength(p, path);
        EXPECT_LE(length, mcTPO_TourSolver::PathLength(p, nearest) + 1e-9) << n;
        // Reversing path[i+1 .. j] replaces edges (i, i+1) and (j, j+1).
        for (size_t i = 0; i + 2 < path.size(); ++i) {
            for (size_t j = i + 2; j + 1 < path.size(); ++j) {
                const double gain = Edge(p, path[i], path[i + 1]) + Edge(p, path[j], path[j + 1]) -
                                    Edge(p, path[i], path[j]) - Edge(p, path[i + 1], path[j + 1]);
                ASSERT_LE(gain, 1e-7) << n << ": flip " << i << ", " << j;
            }
        }
    }
}

// No segment of one to three points put between two neighbouring points elsewhere (either way
// round, one of its ends next to one of its five nearest points) shortens a tour, with or without
// kicks after the first local search.
TEST(mcTPO_TourSolver, NoSegmentMovedElsewhereShortensATour) {
    const int n = 300;
    const std::vector<gePoint2> p = RandomPoints(n, 31);
    std::vector<std::vector<int>> nearest(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::vector<int>& list = nearest[size_t(i)];
        for (int j = 0; j < n; ++j)
            if (j != i)
                list.push_back(j);
        std::partial_sort(list.begin(), list.begin() + 5, list.end(),
                          [&](int a, int b) { return Edge(p, i, a) < Edge(p, i, b); });
        list.resize(5);
    }
    for (int kicks : {0, -1}) {
        mcTPO_TourOptions options;
        options.kickCount = kicks;
        const std::vector<int> tour = mcTPO_TourSolver(options).FindTour(p);
        ASSERT_TRUE(IsPermutation(tour, n)) << kicks;
        std::vector<int> at(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            at[size_t(tour[size_t(k)])] = k;
        const auto city = [&](int k) { return tour[size_t(((k % n) + n) % n)]; };
        for (int start = 0; start < n; ++start) {
            for (int len = 1; len <= 3; ++len) {
                const int first = city(start), last = city(start + len - 1);
                const int before = city(start - 1), after = city(start + len);
                const double removed = Edge(p, before, first) + Edge(p, last, after) - Edge(p, before, after);
                const auto onSegment = [&](int c) { return (at[size_t(c)] - start + n) % n < len; };
                for (const int end : {first, last}) {
                    const int other = end == first ? last : first;
                    for (int c : nearest[size_t(end)]) {
                        // Only a join shorter than what taking the segment out saves can pay.
                        if (onSegment(c) || Edge(p, end, c) >= removed)
                            continue;
                        for (int d : {city(at[size_t(c)] - 1), city(at[size_t(c)] + 1)}) {
                            if (onSegment(d))
                                continue;
                            const double gain = removed - Edge(p, end, c) - Edge(p, other, d) + Edge(p, c, d);
                            ASSERT_LE(gain, 1e-7) << "kicks " << kicks << ": " << len << " from " << start;
                        }
                    }
                }
            }
        }
    }
}

// The same points give the same tour and the same path, every time and however many solvers run
// at once: an ordering never changes between two calculations of one toolpath.
TEST(mcTPO_TourSolver, TheSamePointsGiveTheSameTourAndPath) {
    for (int n : {40, 3000}) {
        const std::vector<gePoint2> p = RandomPoints(n, unsigned(7 + n));
        const std::vector<int> tour = mcTPO_TourSolver().FindTour(p);
        ASSERT_TRUE(IsPermutation(tour, n)) << n;
        EXPECT_EQ(mcTPO_TourSolver().FindTour(p), tour) << n;
        const std::vector<int> path = mcTPO_TourSolver().FindPath(p, 1, n - 2);
        ASSERT_TRUE(IsPermutation(path, n)) << n;
        EXPECT_EQ(mcTPO_TourSolver().FindPath(p, 1, n - 2), path) << n;
        std::vector<std::vector<int>> tours(2), paths(2);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < tours.size(); ++t)
            threads.emplace_back([&, t] {
                tours[t] = mcTPO_TourSolver().FindTour(p);
                paths[t] = mcTPO_TourSolver().FindPath(p, 1, n - 2);
            });
        for (std::thread& thread : threads)
            thread.join();
        for (size_t t = 0; t < tours.size(); ++t) {
            EXPECT_EQ(tours[t], tour) << n << ", thread " << t;
            EXPECT_EQ(paths[t], path) << n << ", thread " << t;
        }
    }
}

// The search asks keepGoing as it goes, not only before and after: told to stop after a few
// answers, it asks no more and answers nothing; a keepGoing that never stops it changes nothing.
TEST(mcTPO_TourSolver, KeepGoingStopsTheSearchInsideAndChangesNothingElse) {
    const int n = 3000;
    const std::vector<gePoint2> p = RandomPoints(n, 21);
    const std::vector<int> path = mcTPO_TourSolver().FindPath(p, 0, n - 1);
    const std::vector<int> tour = mcTPO_TourSolver().FindTour(p);
    ASSERT_TRUE(IsPermutation(path, n));

    int asked = 0;
    mcTPO_TourOptions always;
    always.keepGoing = [&asked] {
        ++asked;
        return true;
    };
    EXPECT_EQ(mcTPO_TourSolver(always).FindPath(p, 0, n - 1), path);
    EXPECT_GT(asked, 100) << "asked during the search";
    EXPECT_EQ(mcTPO_TourSolver(always).FindTour(p), tour);

    for (int stopAt : {1, 5, 200}) {
        int answers = 0;
        mcTPO_TourOptions stopping;
        stopping.keepGoing = [&answers, stopAt] { return ++answers < stopAt; };
        EXPECT_TRUE(mcTPO_TourSolver(stopping).FindPath(p, 0, n - 1).empty()) << stopAt;
        EXPECT_EQ(answers, stopAt) << "no question after the answer to stop";
        answers = 0;
        EXPECT_TRUE(mcTPO_TourSolver(stopping).FindTour(p).empty()) << stopAt;
        EXPECT_EQ(answers, stopAt);
    }
}

// Public point sets whose shortest closed tours are known (TSPLIB: pcb442, a printed-circuit
// board's drill holes, and pr1002): each tour comes within 1 % of the shortest, measured with the
// set's own rounded distances.
TEST(mcTPO_TourSolver, KnownSetsComeWithinOnePercentOfTheirShortestTours) {
    struct Known {
        const char* file;
        size_t points;
        double shortest;
    };
    for (const Known& set : {Known{"pcb442.xy", 442, 50778}, Known{"pr1002.xy", 1002, 259045}}) {
        SCOPED_TRACE(set.file);
        std::ifstream in(std::string(GRAVIX_TEST_DATA_DIR "/tsp/") + set.file);
        std::vector<gePoint2> p;
        double x = 0.0, y = 0.0;
        while (in >> x >> y)
            p.emplace_back(x, y);
        ASSERT_EQ(p.size(), set.points);
        const std::vector<int> tour = mcTPO_TourSolver().FindTour(p);
        ASSERT_TRUE(IsPermutation(tour, int(set.points)));
        double length = 0.0;
        for (size_t i = 0; i < tour.size(); ++i)
            length += std::floor(Edge(p, tour[i], tour[(i + 1) % tour.size()]) + 0.5);
        EXPECT_LE(length, 1.01 * set.shortest);
    }
}

TEST(mcTPO_LinKernighan, ManyHolesAtOnePlaceAndAPointAtInfinity) {
    Holes holes;
    for (int i = 0; i < 60; ++i)
        holes.Add(float(i % 3), 0);
    for (int i = 0; i < 40; ++i)
        holes.Add(5, 5);
    const mcTPO_Point start(0, 0, 0, 0);
    const std::vector<mcTPO_Segment*> order = holes.Solve(start);
    ASSERT_EQ(order.size(), 100u);
    // Three places on a line and one beside it: out along the line, over and back home.
    EXPECT_NEAR(WalkCost(order, start), 2 + std::hypot(3.0, 5.0) + std::hypot(5.0, 5.0), 1e-6);
    holes.Add(std::numeric_limits<float>::infinity(), 0);
    mcTPO_LinKernighan solver;
    for (mcTPO_Segment* s : holes.segments)
        solver.AddSegment(s);
    EXPECT_FALSE(solver.Solve(start));
}

TEST(mcTPO_TourSolver, PointsBeyondFloatRangeStillGiveAPath) {
    std::vector<gePoint2> p = RandomPoints(30, 3);
    p[4] = gePoint2(1e39, 0);
    p[9] = gePoint2(-1e39, 5);
    const std::vector<int> path = mcTPO_TourSolver().FindPath(p, 0, 29);
    EXPECT_TRUE(IsPermutation(path, 30));
}

TEST(mcTPO_TourSolver, RefusesBadEnds) {
    const std::vector<gePoint2> p = RandomPoints(5, 1);
    EXPECT_TRUE(mcTPO_TourSolver().FindPath(p, 2, 2).empty());
    EXPECT_TRUE(mcTPO_TourSolver().FindPath(p, -1, 2).empty());
    EXPECT_TRUE(mcTPO_TourSolver().FindPath(p, 0, 5).empty());
    EXPECT_TRUE(mcTPO_TourSolver().FindTour({}).empty());
    mcTPO_TourOptions bounded;
    bounded.maxPoints = 4;
    EXPECT_TRUE(mcTPO_TourSolver(bounded).FindTour(p).empty());
    EXPECT_TRUE(mcTPO_TourSolver(bounded).FindPath(p, 0, 1).empty());
    // The shortest-path ordering then fails, and the optimiser with it.
    Holes holes;
    for (const gePoint2& q : p)
        holes.Add(float(q.x), float(q.y));
    mcTPO_LinKernighan solver(bounded);
    for (mcTPO_Segment* s : holes.segments)
        solver.AddSegment(s);
    EXPECT_FALSE(solver.Solve(mcTPO_Point(0, 0, 0, 0)));
}

} // namespace

} // namespace mcTPO_LinKernighanTest
