#include "offset/zdSegmentPairFinder.h"
#include "offset/zdVoronoiInputCleaner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zdSegmentPairFinderTest {

namespace {

using i128 = __int128;
using Pair = zdSegmentPairFinder::Pair;
using Segments = std::vector<zdGridSegment>;

#ifdef __SANITIZE_ADDRESS__
constexpr int kSeeds = 3;
#else
constexpr int kSeeds = 8;
#endif

int Side(const zdGridPoint& a, const zdGridPoint& b, const zdGridPoint& c) {
    const i128 v = i128(b.x - a.x) * (c.y - a.y) - i128(b.y - a.y) * (c.x - a.x);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool OnClosed(const zdGridSegment& s, const zdGridPoint& p) {
    return Side(s.a, s.b, p) == 0 && p.x >= std::min(s.a.x, s.b.x) && p.x <= std::max(s.a.x, s.b.x) &&
           p.y >= std::min(s.a.y, s.b.y) && p.y <= std::max(s.a.y, s.b.y);
}

bool StrictlyInside(const zdGridSegment& s, const zdGridPoint& p) {
    return OnClosed(s, p) && !(p == s.a) && !(p == s.b);
}

// The two closed segments have a point in common.
bool Meet(const zdGridSegment& s, const zdGridSegment& t) {
    const int d1 = Side(s.a, s.b, t.a), d2 = Side(s.a, s.b, t.b);
    const int d3 = Side(t.a, t.b, s.a), d4 = Side(t.a, t.b, s.b);
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    return OnClosed(s, t.a) || OnClosed(s, t.b) || OnClosed(t, s.a) || OnClosed(t, s.b);
}

// The pair needs a split: an end of one inside the other, or a proper crossing.
bool NeedsSplit(const zdGridSegment& s, const zdGridSegment& t) {
    if (StrictlyInside(s, t.a) || StrictlyInside(s, t.b) || StrictlyInside(t, s.a) || StrictlyInside(t, s.b))
        return true;
    return Side(s.a, s.b, t.a) * Side(s.a, s.b, t.b) < 0 && Side(t.a, t.b, s.a) * Side(t.a, t.b, s.b) < 0;
}

bool BoxesOverlap(const zdGridSegment& s, const zdGridSegment& t) {
    return std::max(s.a.x, s.b.x) >= std::min(t.a.x, t.b.x) &&
           std::max(t.a.x, t.b.x) >= std::min(s.a.x, s.b.x) &&
           std::max(s.a.y, s.b.y) >= std::min(t.a.y, t.b.y) &&
           std::max(t.a.y, t.b.y) >= std::min(s.a.y, s.b.y);
}

// Every pair whose boxes overlap: the candidates the repair tested before.
std::vector<Pair> BoxPairs(const Segments& segs) {
    std::vector<Pair> pairs;
    for (uint32_t i = 0; i < segs.size(); ++i)
        for (uint32_t j = i + 1; j < segs.size(); ++j)
            if (BoxesOverlap(segs[i], segs[j]))
                pairs.push_back({i, j});
    return pairs;
}

Segments RandomShort(std::mt19937& rng, int n, int64_t extent, int64_t maxLength) {
    std::uniform_int_distribution<int64_t> at(0, extent), step(-maxLength, maxLength);
    Segments segs;
    for (int i = 0; i < n; ++i) {
        const zdGridPoint a{at(rng), at(rng)};
        segs.push_back({a, {a.x + step(rng), a.y + step(rng)}});
    }
    return segs;
}

// Axis-parallel pieces on a coarse lattice: shared x values, vertical overlaps and T-junctions.
Segments RandomRectilinear(std::mt19937& rng, int n) {
    std::uniform_int_distribution<int64_t> at(0, 30), length(0, 12);
    std::bernoulli_distribution vertical(0.5);
    Segments segs;
    for (int i = 0; i < n; ++i) {
        const zdGridPoint a{at(rng) * 1000, at(rng) * 1000};
        const int64_t l = length(rng) * 1000;
        segs.push_back({a, vertical(rng) ? zdGridPoint{a.x, a.y + l} : zdGridPoint{a.x + l, a.y}});
    }
    return segs;
}

// A closed star about the origin with long near-radial sides, plus a few long chords across it.
Segments RandomStar(std::mt19937& rng, int sides, int chords) {
    std::uniform_real_distribution<double> turn(0.0, 2.0 * M_PI), inner(1e3, 1e5), outer(5e6, 6e6);
    std::vector<double> angles(static_cast<size_t>(sides));
    for (double& a : angles)
        a = turn(rng);
    std::sort(angles.begin(), angles.end());
    std::vector<zdGridPoint> corners;
    for (size_t k = 0; k < angles.size(); ++k) {
        const double r = (k % 2 == 0) ? inner(rng) : outer(rng);
        corners.push_back({std::llround(r * std::cos(angles[k])), std::llround(r * std::sin(angles[k]))});
    }
    Segments segs;
    for (size_t k = 0; k < corners.size(); ++k)
        segs.push_back({corners[k], corners[(k + 1) % corners.size()]});
    std::uniform_int_distribution<size_t> corner(0, corners.size() - 1);
    for (int c = 0; c < chords; ++c)
        segs.push_back({corners[corner(rng)], corners[corner(rng)]});
    return segs;
}

struct InputCase {
    const char* name;
    std::function<Segments(std::mt19937&)> make;
};

const InputCase kInputs[] = {
    {"ShortOnSmallLattice", [](std::mt19937& r) { return RandomShort(r, 400, 40, 6); }},
    {"LongCrossing", [](std::mt19937& r) { return RandomShort(r, 150, 100000, 100000); }},
    {"Rectilinear", [](std::mt19937& r) { return RandomRectilinear(r, 500); }},
    {"StarWithLongSides", [](std::mt19937& r) { return RandomStar(r, 1500, 0); }},
    {"StarCrossedByChords", [](std::mt19937& r) { return RandomStar(r, 800, 6); }},
};

} // namespace

// The tree lists exactly the box-overlapping pairs that meet, and never misses one needing a split.
TEST(zdSegmentPairFinder, ListsThePairsThatMeetAmongAllBoxPairs) {
    for (const InputCase& input : kInputs) {
        for (int seed = 1; seed <= kSeeds; ++seed) {
            std::mt19937 rng(static_cast<unsigned>(seed));
            const Segments segs = input.make(rng);
            std::vector<Pair> found;
            ASSERT_TRUE(zdSegmentPairFinder::FindPairs(segs, found));
            ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
            ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end());
            const std::set<Pair> foundSet(found.begin(), found.end());
            size_t needing = 0;
            for (const Pair& p : BoxPairs(segs)) {
                const zdGridSegment& s = segs[p.first];
                const zdGridSegment& t = segs[p.second];
                if (NeedsSplit(s, t)) {
                    ++needing;
                    EXPECT_TRUE(foundSet.count(p))
                        << input.name << " seed " << seed << " pair " << p.first << "," << p.second;
                }
            }
            for (const Pair& p : found)
                EXPECT_TRUE(Meet(segs[p.first], segs[p.second]))
                    << input.name << " seed " << seed << " pair " << p.first << "," << p.second;
            if (std::string(input.name) != "StarWithLongSides") {
                EXPECT_GT(needing, 0u) << input.name << ": the case must exercise repairs";
            }
        }
    }
}

// Searching on several threads finds the same pairs as on one.  The dense case has enough ends
// and pairs that their sorts run on threads too.
TEST(zdSegmentPairFinder, ThreadsFindThePairsOfOneThread) {
    std::vector<InputCase> inputs(std::begin(kInputs), std::end(kInputs));
    inputs.push_back({"ManyShortDense", [](std::mt19937& r) { return RandomShort(r, 17000, 1000, 30); }});
    for (const InputCase& input : inputs) {
        const bool dense = std::string(input.name) == "ManyShortDense";
        for (int seed = 1; seed <= (dense ? 1 : kSeeds); ++seed) {
            std::mt19937 rng(static_cast<unsigned>(seed));
            const Segments segs = input.make(rng);
            std::vector<Pair> serial, threaded;
            ASSERT_TRUE(zdSegmentPairFinder::FindPairs(segs, serial));
            for (const int threads : {3, 4}) {
                zdSegmentPairFinder::Options options;
                options.threads = threads;
                ASSERT_TRUE(zdSegmentPairFinder::FindPairs(segs, threaded, options));
                EXPECT_EQ(threaded, serial) << input.name << " seed " << seed << " threads " << threads;
            }
            EXPECT_GT(serial.size(), dense ? size_t(1) << 15 : 0) << input.name;
        }
    }
}

TEST(zdSegmentPairFinder, DegenerateInputs) {
    struct Case {
        const char* name;
        Segments segs;
        std::vector<Pair> expected;
    };
    const std::vector<Case> cases = {
        {"Empty", {}, {}},
        {"OneSegment", {{{0, 0}, {5, 5}}}, {}},
        {"PointOnSegment", {{{0, 0}, {10, 0}}, {{4, 0}, {4, 0}}}, {{0, 1}}},
        {"AllVerticalOverlapping", {{{3, 0}, {3, 5}}, {{3, 5}, {3, 9}}, {{3, 10}, {3, 12}}}, {{0, 1}}},
        {"OppositeSidesOfSharedEnd", {{{0, 0}, {5, 5}}, {{5, 5}, {9, 0}}}, {}},
        {"SameSideOfSharedEnd", {{{0, 0}, {5, 5}}, {{0, 0}, {9, 1}}}, {{0, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<Pair> found;
        ASSERT_TRUE(zdSegmentPairFinder::FindPairs(c.segs, found)) << c.name;
        if (std::string(c.name) == "OppositeSidesOfSharedEnd") {
            EXPECT_LE(found.size(), 1u) << c.name; // may be listed; it needs no split
        } else {
            EXPECT_EQ(found, c.expected) << c.name;
        }
    }
}

TEST(zdSegmentPairFinder, RefusesEndsBeyondItsExactRange) {
    const int64_t far = zdSegmentPairFinder::kMaxCoordinate + 1;
    std::vector<Pair> found{{0, 1}};
    EXPECT_FALSE(zdSegmentPairFinder::FindPairs({{{0, 0}, {far, 0}}, {{1, -1}, {1, 1}}}, found));
    EXPECT_TRUE(found.empty());
}

// A star with long sides defeats the cleaner's grid; the repaired result still has no pair to split
// and keeps every input segment's trace.  Far from the origin, boxes no longer fit floats exactly
// and ends lie beyond the pair finder's exact range.
TEST(zdSegmentPairFinder, CleanerRepairsStarsWhoseSidesDefeatTheGrid) {
    for (const int64_t shift : {int64_t(0), (int64_t(1) << 34) + 12345}) {
        SCOPED_TRACE(shift);
        for (int seed = 1; seed <= kSeeds; ++seed) {
            std::mt19937 rng(static_cast<unsigned>(seed));
            Segments segs = RandomStar(rng, 1200, 5);
            for (size_t i = 0; i < segs.size(); ++i) {
                segs[i].input = static_cast<int>(i);
                for (zdGridPoint* p : {&segs[i].a, &segs[i].b}) {
                    p->x += shift;
                    p->y -= shift;
                }
            }
            const Segments before = segs;
            std::vector<zdGridPoint> points;
            zdVoronoiInputCleaner(nullptr).Clean(segs, points);
            for (size_t i = 0; i < segs.size(); ++i) {
                for (size_t j = i + 1; j < segs.size(); ++j) {
                    if (BoxesOverlap(segs[i], segs[j])) {
                        ASSERT_FALSE(NeedsSplit(segs[i], segs[j]))
                            << "seed " << seed << " pieces " << i << "," << j;
                    }
                }
            }
            std::set<std::pair<std::pair<int64_t, int64_t>, std::pair<int64_t, int64_t>>> ends;
            for (const zdGridSegment& piece : segs) {
                ASSERT_FALSE(piece.a == piece.b) << "seed " << seed;
                const std::pair<int64_t, int64_t> p{piece.a.x, piece.a.y}, q{piece.b.x, piece.b.y};
                EXPECT_TRUE(ends.insert(p < q ? std::pair{p, q} : std::pair{q, p}).second) << "seed " << seed;
            }
            for (const zdGridSegment& piece : segs) {
                ASSERT_GE(piece.input, 0);
                const zdGridSegment& source = before[static_cast<size_t>(piece.input)];
                // Crossing points are rounded to the grid, once per repair pass: piece ends stay within a
                // couple of cells of their source line.
                for (const zdGridPoint& end : {piece.a, piece.b}) {
                    const double dx = double(source.b.x - source.a.x), dy = double(source.b.y - source.a.y);
                    const double off =
                        std::fabs(dx * double(end.y - source.a.y) - dy * double(end.x - source.a.x)) /
                        std::hypot(dx, dy);
                    EXPECT_LE(off, 2.0) << "seed " << seed;
                }
            }
        }
    }
}

// Two segments crossing just above a third round their crossing onto it: a later pass, testing the
// new pieces, finds that T-junction (the third's ends, a unit beside the two, snap onto them in the
// first).  Far out, the boxes of that pass are not exact in floats.
TEST(zdSegmentPairFinder, CleanerSplitsAtCrossingsRoundedOntoAnotherSegment) {
    for (const int64_t shift : {int64_t(0), (int64_t(1) << 34) + 12345}) {
        SCOPED_TRACE(shift);
        const int64_t x = shift + 1000, y = 12345 - shift;
        // a and b cross at (x, y + 0.3), which rounds to (x, y) inside c; neither meets c itself.
        Segments segs = {{{x - 70, y + 1}, {x + 30, y}, -1, 0},
                         {{x - 30, y}, {x + 70, y + 1}, -1, 1},
                         {{x - 5, y}, {x + 5, y}, -1, 2}};
        int passes = 1;
        std::vector<zdGridPoint> points;
        zdVoronoiInputCleaner([&] { ++passes; }).Clean(segs, points);
        EXPECT_GE(passes, 2);
        for (size_t i = 0; i < segs.size(); ++i)
            for (size_t j = i + 1; j < segs.size(); ++j)
                EXPECT_FALSE(BoxesOverlap(segs[i], segs[j]) && NeedsSplit(segs[i], segs[j])) << i << "," << j;
    }
}

// Repairing on several threads gives the same pieces, in the same order, as on one.
TEST(zdSegmentPairFinder, CleanerOnThreadsRepairsAsOnOneThread) {
    auto clean = [](Segments segs, int threads) {
        zdVoronoiInputCleaner::Options options;
        options.threads = threads;
        options.threadsFrom = 0;
        std::vector<zdGridPoint> points;
        zdVoronoiInputCleaner(nullptr, options).Clean(segs, points);
        return segs;
    };
    for (const InputCase& input : kInputs) {
        for (int seed = 1; seed <= kSeeds; ++seed) {
            std::mt19937 rng(static_cast<unsigned>(seed));
            Segments segs = input.make(rng);
            for (size_t i = 0; i < segs.size(); ++i)
                segs[i].input = static_cast<int>(i);
            const Segments serial = clean(segs, 1);
            EXPECT_GT(serial.size(), segs.size() / 2) << input.name;
            for (const int threads : {0, 4}) { // 0: as many as the process may run on
                const Segments threaded = clean(segs, threads);
                ASSERT_EQ(threaded.size(), serial.size()) << input.name << " seed " << seed;
                for (size_t i = 0; i < serial.size(); ++i) {
                    const zdGridSegment &t = threaded[i], &s = serial[i];
                    EXPECT_TRUE(t.a == s.a && t.b == s.b && t.arc == s.arc && t.input == s.input &&
                                t.twoSided == s.twoSided)
                        << input.name << " seed " << seed << " threads " << threads << " piece " << i;
                }
            }
        }
    }
}

// A split can make a piece that repeats another segment; the first in order stays, whichever of
// the two was split, and no piece of zero length is left.
TEST(zdSegmentPairFinder, CleanerKeepsTheFirstOfSegmentsThatSplittingMadeEqual) {
    const zdGridSegment a{{0, 0}, {10, 0}, -1, 0}, b{{5, -5}, {5, 5}, -1, 1}, c{{0, 0}, {5, 0}, -1, 2};
    struct Case {
        const char* name;
        Segments input;
        std::vector<std::pair<zdGridSegment, int>> expected; // piece and its input
    };
    auto piece = [](zdGridPoint p, zdGridPoint q) { return zdGridSegment{p, q}; };
    const std::vector<Case> cases = {
        {"SplitPieceFirst",
         {a, b, c},
         {{piece({0, 0}, {5, 0}), 0},
          {piece({5, 0}, {10, 0}), 0},
          {piece({5, -5}, {5, 0}), 1},
          {piece({5, 0}, {5, 5}), 1}}},
        {"UnsplitSegmentFirst",
         {c, a, b},
         {{piece({0, 0}, {5, 0}), 2},
          {piece({5, 0}, {10, 0}), 0},
          {piece({5, -5}, {5, 0}), 1},
          {piece({5, 0}, {5, 5}), 1}}},
    };
    for (const Case& t : cases) {
        Segments segs = t.input;
        std::vector<zdGridPoint> points;
        zdVoronoiInputCleaner(nullptr).Clean(segs, points);
        ASSERT_EQ(segs.size(), t.expected.size()) << t.name;
        for (size_t i = 0; i < segs.size(); ++i) {
            EXPECT_TRUE(segs[i].a == t.expected[i].first.a && segs[i].b == t.expected[i].first.b)
                << t.name << " " << i;
            EXPECT_EQ(segs[i].input, t.expected[i].second) << t.name << " " << i;
        }
    }
}

} // namespace zdSegmentPairFinderTest
