/*
 * Checks the two look-up tables sampled from a tool profile, height by radius and radius by
 * height. An object made by the constructor samples nothing until it is first asked for a table,
 * while BuildNow samples at once, and both must end with identical tables. First use may come from
 * several threads together, and they must all receive the same table.
 */
#include "machining/mcToolProfileSamples.h"
#include "geometry/BulgePolyline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace mcToolProfileSamplesTest {

namespace {
constexpr double kStepMM = 0.01;

std::unique_ptr<BulgePolyline> Profile(const std::vector<gePoint2>& points) {
    auto profile = BulgePolyline::CreateFromPoints(points);
    EXPECT_TRUE(profile);
    return profile;
}

// Two missing tables count as equal. Values are compared exactly, including the spare entries
// after the counted ones; the counts are compared first, so std::equal does not run past the end
// of b.
bool SameTable(const utCurveInterpolator* a, const utCurveInterpolator* b) {
    if (!a || !b)
        return a == b;
    return a->GetCount() == b->GetCount() && a->GetStep() == b->GetStep() &&
           a->GetLength() == b->GetLength() &&
           std::equal(a->GetValues(), a->GetValues() + a->GetCount() + utCurveInterpolator::kSpareEntries,
                      b->GetValues());
}
} // namespace

// The load-time check must refuse exactly the profiles sampling refuses: a profile it passes
// that then cannot be sampled would load as a tool with a profile and no look-ups.
TEST(mcToolProfileSamples, CanSampleAgreesWithBuilding) {
    // A profile needs height but not width: the line up the axis is sampled, the flat one is not.
    // At a step of 0.01 mm, a height of 50000 mm would take five million steps, which is refused.
    struct Case {
        const char* what;
        std::vector<gePoint2> points; // mm
        bool sampled;
    };
    const Case cases[] = {
        {"vee", {{0, 0}, {2, 2}, {0, 2}}, true},
        {"end mill", {{0, 0}, {3, 0}, {3, 20}, {0, 20}}, true},
        {"starts above the tip", {{0, 1}, {2, 3}, {0, 3}}, false},
        {"flat, no height", {{0, 0}, {2, 0}}, false},
        {"up the axis", {{0, 0}, {0, 5}}, true},
        {"taller than any table", {{0, 0}, {3, 0}, {3, 50000}, {0, 50000}}, false},
    };
    for (const Case& c : cases) {
        const auto profile = Profile(c.points);
        ASSERT_TRUE(profile) << c.what;
        EXPECT_EQ(mcToolProfileSamples::CanSample(*profile, kStepMM), c.sampled) << c.what;
        EXPECT_EQ(mcToolProfileSamples::BuildNow(*profile, kStepMM)->HasTables(), c.sampled) << c.what;
    }
}

TEST(mcToolProfileSamples, TablesAreBuiltOnFirstUseAndEqualBuildingAtOnce) {
    const auto profile = Profile({{0, 0}, {3, 3}, {3, 8}, {1.5, 8}, {1.5, 20}, {0, 20}});
    const mcToolProfileSamples lazy(*profile, kStepMM);
    // This must come before HasTables, which is itself a first use and triggers the build.
    EXPECT_FALSE(lazy.IsBuilt());
    const auto now = mcToolProfileSamples::BuildNow(*profile, kStepMM);
    EXPECT_TRUE(now->IsBuilt());
    ASSERT_TRUE(lazy.HasTables());
    EXPECT_TRUE(lazy.IsBuilt());
    EXPECT_TRUE(SameTable(lazy.Height(), now->Height()));
    EXPECT_TRUE(SameTable(lazy.Radius(), now->Radius()));
}

TEST(mcToolProfileSamples, ConcurrentFirstUseBuildsOneTable) {
    const auto profile = Profile({{0, 0}, {6, 6}, {6, 10}, {0, 10}});
    const mcToolProfileSamples lazy(*profile, kStepMM);
    constexpr int kThreads = 6;
    std::vector<const utCurveInterpolator*> heights(kThreads), radii(kThreads);
    std::vector<std::thread> threads;
    // Each thread writes only its own elements of vectors sized beforehand, so the results need no
    // lock. The index is captured by value because the loop goes on changing it.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            heights[size_t(i)] = lazy.Height();
            radii[size_t(i)] = lazy.Radius();
        });
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(heights[0] && radii[0]);
    for (int i = 1; i < kThreads; ++i) {
        // Comparing addresses, not contents, shows that one table was shared and not built twice
        // with equal values.
        EXPECT_EQ(heights[size_t(i)], heights[0]);
        EXPECT_EQ(radii[size_t(i)], radii[0]);
    }
    // The 45 degree cone: height equals radius along it.
    EXPECT_NEAR(heights[0]->GetValue(2.0f), 2.0f, 0.01f);
    EXPECT_NEAR(radii[0]->GetValue(2.0f), 2.0f, 0.01f);
    // Height 8 is on the straight wall between 6 and 10, where the radius stays 6.
    EXPECT_NEAR(radii[0]->GetValue(8.0f), 6.0f, 0.01f);
}

} // namespace mcToolProfileSamplesTest
