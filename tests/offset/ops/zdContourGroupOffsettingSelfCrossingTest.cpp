// Closed contours that cross themselves (bow-ties with line or arc sides, figure eights, rings
// running twice round, random polygons, stars), seeded: the group offset refuses every one,
// outwards and inwards, with no result and a message to the caller's diagnostics sink, never a
// silent offset of one lobe.  Each case is confirmed here, by brute force over its sides' chords, to cross
// itself cutting off lobes of more than a square millimetre; clean generated outlines are offset as before.
#include "offset/OffsetGeometryCheck.h"
#include "offset/OffsetPropertyShapes.h"
#include "offset/SelfCrossingShapes.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "util/utDiagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace zdContourGroupOffsettingSelfCrossingTest {

using namespace offsettest;

namespace {

constexpr double kTolerance = 0.01;

class CountingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override { ++reports; }
    int reports = 0;
};

} // namespace

TEST(zdContourGroupOffsettingSelfCrossing, EveryKindIsRefusedWithAMessage) {
    const int cases = 100 * PropertyRunFactor();
    std::mt19937 rng(MixedPropertySeed(1216));
    int tried = 0, failures = 0;
    for (int i = 0; i < cases; ++i) {
        const CrossingKind kind = CrossingKind(i % int(CrossingKind::Count));
        const CrossingShape s = GenerateCrossing(rng, kind);
        if (!CrossesItself(s))
            continue; // a random polygon that happens to be simple
        ++tried;
        const auto group = GroupOf(s);
        const double distance = (i % 3 == 0 ? -1.0 : 1.0) * (0.1 + 0.03 * (i % 50));
        CountingSink sink;
        zdGroupOffsetOptions options;
        options.distance = distance;
        options.tolerance = kTolerance;
        options.threads = 1;
        options.diagnostics = &sink;
        const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(options);
        if (r.contours || sink.reports == 0) {
            ++failures;
            ADD_FAILURE() << "case " << i << " (" << KindName(kind) << ", offset " << distance
                          << "): a result without a refusal, status " << int(r.status) << ", " << sink.reports
                          << " messages";
        }
    }
    EXPECT_GT(tried, cases / 2);
    RecordProperty("cases", tried);
    RecordProperty("failures", failures);
}

// The smaller loop of these crossings has two corners and the crossing point: no micro loop.
TEST(zdContourGroupOffsettingSelfCrossing, FewCornerCrossingsAreRefusedWithAMessage) {
    for (const NamedCrossing& c : FewCornerCrossings()) {
        ASSERT_TRUE(CrossesItself(c.shape)) << c.name;
        for (const double distance : {1.0, -0.5}) {
            const auto group = GroupOf(c.shape);
            CountingSink sink;
            zdGroupOffsetOptions options;
            options.distance = distance;
            options.tolerance = kTolerance;
            options.threads = 1;
            options.diagnostics = &sink;
            const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(options);
            EXPECT_FALSE(r.contours) << c.name << ", offset " << distance;
            EXPECT_EQ(r.status, zdGroupOffsetStatus::DiagramFailed) << c.name << ", offset " << distance;
            EXPECT_EQ(sink.reports, 1) << c.name << ", offset " << distance;
        }
    }
}

TEST(zdContourGroupOffsettingSelfCrossing, CleanOutlinesAreStillOffset) {
    OutlineGenerator gen(77);
    for (int i = 0; i < 40; ++i) {
        const OutlineFeature feature = OutlineFeature(i % int(OutlineFeature::Count));
        const GeneratedOutline o = Generate(gen, feature);
        if (o.contours.empty())
            continue; // the generator found no clean outline
        const auto group = offsettest::GroupOf(o, 1.0, 0.001);
        CountingSink sink;
        zdGroupOffsetOptions options;
        options.distance = i % 2 ? 0.3 : -0.2;
        options.tolerance = kTolerance;
        options.threads = 1;
        options.diagnostics = &sink;
        const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(options);
        EXPECT_NE(r.status, zdGroupOffsetStatus::DiagramFailed)
            << "case " << i << ": " << FeatureName(feature);
        EXPECT_EQ(sink.reports, 0) << "case " << i << ": " << FeatureName(feature);
    }
}

} // namespace zdContourGroupOffsettingSelfCrossingTest
