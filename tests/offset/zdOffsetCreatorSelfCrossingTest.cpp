// Closed contours that cross themselves (both lobes over a square millimetre) through the Voronoi
// diagram and the offset creator: the diagram of the region refuses every one with a message to
// its diagnostics sink and the creator gives no offset, inwards and as passes, where it gave one
// lobe's rings or a wrong mixture.
// Clean generated outlines still make a diagram.
#include "offset/OffsetPropertyShapes.h"
#include "offset/SelfCrossingShapes.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/utDiagnostics.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace zdOffsetCreatorSelfCrossingTest {

using namespace offsettest;

namespace {

constexpr double kTolerance = 0.01;

class CountingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override { ++reports; }
    int reports = 0;
};

} // namespace

TEST(zdOffsetCreatorSelfCrossing, EveryKindIsRefusedWithAMessage) {
    const int cases = 100 * PropertyRunFactor();
    std::mt19937 rng(MixedPropertySeed(4242));
    int tried = 0, failures = 0;
    for (int i = 0; i < cases; ++i) {
        const CrossingKind kind = CrossingKind(i % int(CrossingKind::Count));
        const CrossingShape s = GenerateCrossing(rng, kind);
        if (!CrossesItself(s))
            continue;
        ++tried;
        auto group = GroupOf(s);
        CountingSink sink;
        zdVoronoiDiagram diagram(group.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(),
                                                                        .keepArcs = true,
                                                                        .diagnostics = &sink});
        zdOffsetCreator creator(true, kTolerance);
        const double distance = 0.1 + 0.02 * (i % 40);
        const auto offset = creator.CreateOffset(distance, false, &diagram);
        const auto passes = creator.CreateOffsets(distance, 0.2, 0.0, 3, 0.0, false, true, &diagram);
        if (offset || passes || sink.reports == 0) {
            ++failures;
            ADD_FAILURE() << "case " << i << " (" << KindName(kind) << "): offset "
                          << (offset ? "given" : "none") << ", passes " << (passes ? "given" : "none") << ", "
                          << sink.reports << " messages";
        }
    }
    EXPECT_GT(tried, cases / 2);
    RecordProperty("cases", tried);
    RecordProperty("failures", failures);
}

// The smaller loop of these crossings has two corners and the crossing point: no micro loop.
TEST(zdOffsetCreatorSelfCrossing, FewCornerCrossingsAreRefusedWithAMessage) {
    for (const NamedCrossing& c : FewCornerCrossings()) {
        ASSERT_TRUE(CrossesItself(c.shape)) << c.name;
        for (const bool asPasses : {false, true}) {
            auto group = GroupOf(c.shape);
            CountingSink sink;
            zdVoronoiDiagram diagram(
                group.get(), zdVoronoiDiagram::Options{
                                 .job = utJobContext::Millimetres(), .keepArcs = true, .diagnostics = &sink});
            zdOffsetCreator creator(true, kTolerance);
            const auto offset = asPasses ? creator.CreateOffsets(0.5, 0.2, 0.0, 3, 0.0, false, true, &diagram)
                                         : creator.CreateOffset(0.5, false, &diagram);
            EXPECT_FALSE(offset) << c.name << (asPasses ? ", passes" : ", one offset");
            EXPECT_TRUE(diagram.IsFailed()) << c.name;
            EXPECT_EQ(sink.reports, 1) << c.name;
        }
    }
}

TEST(zdOffsetCreatorSelfCrossing, CleanOutlinesStillMakeADiagram) {
    OutlineGenerator gen(91);
    for (int i = 0; i < 20; ++i) {
        const OutlineFeature feature = OutlineFeature(i % int(OutlineFeature::Count));
        const GeneratedOutline o = Generate(gen, feature);
        if (o.contours.empty())
            continue; // the generator found no clean outline
        auto group = offsettest::GroupOf(o, 1.0, 0.001);
        CountingSink sink;
        zdVoronoiDiagram diagram(group.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(),
                                                                        .keepArcs = true,
                                                                        .diagnostics = &sink});
        EXPECT_FALSE(diagram.IsFailed()) << "case " << i << ": " << FeatureName(feature);
        EXPECT_EQ(sink.reports, 0) << "case " << i << ": " << FeatureName(feature);
    }
}

} // namespace zdOffsetCreatorSelfCrossingTest
