// One tile: clipping at its edges, leaving and re-entering through safe Z, the shift, counting,
// and where a toolpath's first cut in the tile starts.
#include "mcToolpathTestSupport.h"

#include "machining/mcDicedPanel.h"
#include "machining/mcMaterialBlock.h"
#include "platform/Archive.h"

namespace mcDicedPanelTest {

namespace {
constexpr double kSafeZ = 6.0;

struct Sent {
    mcMoveKind kind;
    double x, y, z;
    bool operator==(const Sent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << int(s.kind) << " (" << s.x << ", " << s.y << ", " << s.z << ")";
}

// A tile from (600, 0) to (1000, 400) on a block with Z 0 on the surface; safe Z 6, home at
// (0, 0, 20) or as set.
class DicedPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(info.material.Setup(true, 1000, 400, 10, BLC, gePoint2(0, 0), Z_TOP));
        info.position = TestPosition();
    }
    std::vector<Sent> Run(const std::vector<mcToolpathMove>& moves,
                          int purpose = mcDicedPanel::kDrawInPlace) {
        MoveRecorder recorder;
        panel.SetOutput(purpose, &recorder);
        EXPECT_TRUE(panel.BeginOutput(&info, nullptr, nullptr));
        for (const mcToolpathMove& move : moves)
            EXPECT_TRUE(panel.OutputMove(&move, false));
        EXPECT_TRUE(panel.EndOutput());
        panel.SetOutput(mcDicedPanel::kDetach, nullptr);
        std::vector<Sent> sent;
        for (const mcToolpathMove& m : recorder.moves)
            sent.push_back({m.kind, m.x, m.y, m.z});
        return sent;
    }

    mcToolpathOutputInfo info;
    mcDicedPanel panel{QStringLiteral("T2"), geBox2(gePoint2(600, 0), gePoint2(1000, 400)), mcDicedBorders{}};
};

using K = mcMoveKind;
} // namespace

TEST_F(DicedPanelTest, AFeedLeavingIsCutAtTheEdgeAndComesBackThroughSafeZ) {
    const auto sent = Run({MakeMove(K::rapid, 700, 100, kSafeZ), MakeMove(K::plunge, 700, 100, -3),
                           MakeMove(K::feed, 500, 100, -5), MakeMove(K::feed, 800, 100, -3),
                           MakeMove(K::retract, 800, 100, kSafeZ)});
    EXPECT_EQ(sent, (std::vector<Sent>{{K::rapid, 700, 100, kSafeZ},
                                       {K::plunge, 700, 100, -3},
                                       {K::feed, 600, 100, -4},
                                       {K::retract, 600, 100, kSafeZ},
                                       {K::plunge, 600, 100, -5.0 + (100.0 / 300.0) * 2.0},
                                       {K::feed, 800, 100, -3},
                                       {K::retract, 800, 100, kSafeZ}}));
}

TEST_F(DicedPanelTest, AFeedPassingThroughSendsItsInnerPart) {
    const auto sent = Run({MakeMove(K::rapid, 500, 100, kSafeZ), MakeMove(K::plunge, 500, 100, -2),
                           MakeMove(K::feed, 1100, 100, -2), MakeMove(K::retract, 1100, 100, kSafeZ)});
    EXPECT_EQ(sent, (std::vector<Sent>{{K::rapid, 600, 100, kSafeZ},
                                       {K::plunge, 600, 100, -2},
                                       {K::feed, 1000, 100, -2},
                                       {K::retract, 1000, 100, kSafeZ}}));
}

TEST_F(DicedPanelTest, WithTheShiftOnTheTileCornerBecomesTheOrigin) {
    info.position.HomeX = 650;
    info.position.HomeZ = 2; // below safe Z: the run starts with a retract at home
    const auto sent =
        Run({MakeMove(K::rapid, 700, 100, kSafeZ), MakeMove(K::plunge, 700, 100, -3)}, mcDicedPanel::kSave);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], (Sent{K::retract, 50, 0, kSafeZ}));
    EXPECT_EQ(sent[1], (Sent{K::rapid, 100, 100, kSafeZ}));
}

// A peck's retract ends below safe Z over its own hole: the next peck starts from there, as in
// the untiled program, not from safe Z at the plunge feed.
TEST_F(DicedPanelTest, APeckInsideTheTileKeepsItsRetractHeight) {
    const auto sent = Run({MakeMove(K::rapid, 700, 100, kSafeZ), MakeMove(K::plunge, 700, 100, -2),
                           MakeMove(K::retract, 700, 100, 1), MakeMove(K::plunge, 700, 100, -4),
                           MakeMove(K::retract, 700, 100, kSafeZ)});
    EXPECT_EQ(sent, (std::vector<Sent>{{K::rapid, 700, 100, kSafeZ},
                                       {K::plunge, 700, 100, -2},
                                       {K::retract, 700, 100, 1},
                                       {K::plunge, 700, 100, -4},
                                       {K::retract, 700, 100, kSafeZ}}));
}

TEST_F(DicedPanelTest, CountingSendsNothingAndSeesCuts) {
    MoveRecorder recorder;
    panel.SetOutput(mcDicedPanel::kSave, &recorder);
    panel.SetCountOnly(true);
    ASSERT_TRUE(panel.BeginOutput(&info, nullptr, nullptr));
    const mcToolpathMove outside = MakeMove(K::plunge, 100, 100, -3);
    ASSERT_TRUE(panel.OutputMove(&outside, false));
    EXPECT_FALSE(panel.HasCuts()) << "a plunge outside the tile is dropped";
    const mcToolpathMove in = MakeMove(K::feed, 700, 100, -3);
    ASSERT_TRUE(panel.OutputMove(&in, false));
    ASSERT_TRUE(panel.EndOutput());
    EXPECT_TRUE(panel.HasCuts());
    EXPECT_TRUE(recorder.moves.empty());
}

// Regression: a toolpath's first cut in a tile was reached by a rapid and a vertical plunge at
// the cut's end, so a ramp lost its slope.
TEST_F(DicedPanelTest, ARampIsSentWholeFromItsStart) {
    struct Case {
        const char* name;
        mcMoveKind rampKind;
    };
    for (const Case c : {Case{"ramp as a plunge", K::plunge}, Case{"ramp as a feed", K::feed}}) {
        const auto sent = Run({MakeMove(K::rapid, 700, 100, kSafeZ), MakeMove(c.rampKind, 750, 100, -3),
                               MakeMove(K::feed, 800, 100, -3)});
        EXPECT_EQ(sent,
                  (std::vector<Sent>{
                      {K::rapid, 700, 100, kSafeZ}, {c.rampKind, 750, 100, -3}, {K::feed, 800, 100, -3}}))
            << c.name;
    }
}

// Regression: ramps come as sloping plunges; a toolpath's first leg that crossed the tile but ended
// beyond it was dropped as if it were a plunge outside, and the tile came in later, straight down
// to a deeper leg.
TEST_F(DicedPanelTest, ARampLegCrossingTheTileIsCutAcrossIt) {
    const auto at = [](double fromZ, double toZ, double share) { return fromZ + share * (toZ - fromZ); };
    const auto sent = Run({MakeMove(K::rapid, 500, 100, kSafeZ), MakeMove(K::plunge, 500, 100, 0),
                           MakeMove(K::plunge, 1100, 100, -3), MakeMove(K::plunge, 500, 100, -6)});
    EXPECT_EQ(sent, (std::vector<Sent>{{K::rapid, 600, 100, kSafeZ},
                                       {K::plunge, 600, 100, at(0, -3, 100.0 / 600.0)},
                                       {K::plunge, 1000, 100, at(0, -3, 500.0 / 600.0)},
                                       {K::retract, 1000, 100, kSafeZ},
                                       {K::plunge, 1000, 100, at(-3, -6, 100.0 / 600.0)},
                                       {K::plunge, 600, 100, at(-3, -6, 500.0 / 600.0)},
                                       {K::retract, 600, 100, kSafeZ}}));
}

// Regression: the first move was clipped from a cleared (0, 0, 0) instead of the home point,
// inventing a cut from the tile's edge.
TEST_F(DicedPanelTest, TheFirstMoveStartsAtHome) {
    info.position.HomeX = 700;
    info.position.HomeY = 100;
    const auto sent = Run({MakeMove(K::feed, 720, 100, -1), MakeMove(K::feed, 760, 100, -1)});
    for (const Sent& s : sent)
        EXPECT_NE(s.x, 600.0) << "nothing at the tile's edge: " << s;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (Sent{K::feed, 760, 100, -1}));
}

// Regression: a move that ends off the clip box's edge by a rounding (a 3D raster pass along a
// tile's edge), or starts off it so after the path left the tile, is neither wholly inside nor
// cut at the edge; the tile refused it and the whole save failed.
TEST_F(DicedPanelTest, AMoveOffTheEdgeByARoundingIsCutWhole) {
    constexpr double kOff = 1e-9;
    struct Case {
        const char* name;
        std::vector<mcToolpathMove> moves;
    };
    const Case cases[] = {
        {"ends below the bottom edge",
         {MakeMove(K::rapid, 700, 100, kSafeZ), MakeMove(K::plunge, 700, 100, -3),
          MakeMove(K::feed, 700, -kOff, -3), MakeMove(K::feed, 800, 100, -3)}},
        {"ends left of the left edge",
         {MakeMove(K::rapid, 700, 100, kSafeZ), MakeMove(K::plunge, 700, 100, -3),
          MakeMove(K::feed, 600 - kOff, 100, -3), MakeMove(K::feed, 800, 100, -3)}},
        {"starts below the bottom edge after leaving",
         {MakeMove(K::rapid, 700, 100, kSafeZ), MakeMove(K::plunge, 700, 100, -3),
          MakeMove(K::feed, 700, -5, -3), MakeMove(K::feed, 700, -kOff, -3),
          MakeMove(K::feed, 800, 100, -3)}},
    };
    for (const Case& c : cases) {
        const auto sent = Run(c.moves);
        ASSERT_FALSE(sent.empty()) << c.name;
        EXPECT_EQ(sent.back(), (Sent{K::feed, 800, 100, -3})) << c.name;
        for (const Sent& s : sent)
            EXPECT_TRUE(panel.GetClipBox().IsInsideOrOn(gePoint2(s.x, s.y), 1e-6)) << c.name << ": " << s;
    }
}

TEST_F(DicedPanelTest, EveryRunRestartsFromHome) {
    const std::vector<mcToolpathMove> moves = {MakeMove(K::rapid, 700, 100, kSafeZ),
                                               MakeMove(K::plunge, 700, 100, -3),
                                               MakeMove(K::feed, 800, 100, -3)};
    EXPECT_EQ(Run(moves), Run(moves));
}

TEST_F(DicedPanelTest, DisabledBordersDoNotGrowTheClipBox) {
    mcDicedBorders borders(10, 20, 30, 40);
    borders.useRight = false;
    mcDicedPanel grown(QStringLiteral("T1"), geBox2(gePoint2(0, 0), gePoint2(100, 100)), borders);
    EXPECT_EQ(grown.GetClipBox(), geBox2(gePoint2(-10, -40), gePoint2(100, 130)));
    EXPECT_EQ(grown.GetShift(), gePoint2(0, 0));
}

TEST_F(DicedPanelTest, WithoutAnOutputEverythingFails) {
    const mcToolpathMove move = MakeMove(K::feed, 700, 100, -3);
    EXPECT_FALSE(panel.BeginOutput(&info, nullptr, nullptr));
    EXPECT_FALSE(panel.OutputMove(&move, false));
    EXPECT_FALSE(panel.EndOutput());
    EXPECT_FALSE(panel.SupportsFeature(kFeatureArcs));
}

TEST_F(DicedPanelTest, StoredFormRoundTrips) {
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        panel.Serialize(ar);
    }
    mcDicedPanel loaded;
    Archive ar(bytes, Archive::Mode::Load);
    loaded.Serialize(ar);
    EXPECT_EQ(ar.BytesLeft(), 0u);
    EXPECT_EQ(loaded.GetName(), QStringLiteral("T2"));
    EXPECT_EQ(loaded.GetTileBox(), panel.GetTileBox());
    EXPECT_EQ(loaded.GetClipBox(), panel.GetClipBox());
    EXPECT_EQ(loaded.GetShift(), gePoint2(-600, 0));
}

} // namespace mcDicedPanelTest
