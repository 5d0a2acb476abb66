// The move output interface: feed-rate conversion, the information record, and the replay
// rules of the move list that stands in for a toolpath.
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"

#include "machining/mcToolpathOutput.h"

namespace mcToolpathOutputTest {

namespace {

// Records what a replay hands over, answering the capabilities it is given.
class RecordingOutput : public mcToolpathOutput {
public:
    explicit RecordingOutput(std::vector<int32_t> features) : m_features(std::move(features)) {}
    bool SupportsFeature(int32_t feature) const override {
        return std::find(m_features.begin(), m_features.end(), feature) != m_features.end();
    }
    // Keeps the pointer in the inherited info member without taking a copy, so the record has to
    // outlive its use through this output.
    bool BeginOutput(mcToolpathOutputInfo* record, mcToolpathMoveSource*, utParameterList*) override {
        info = record;
        return true;
    }
    bool BeginToolpath(mcToolpathOutputInfo*) override { return false; }
    bool OutputMove(const mcToolpathMove* move, bool forcePosition) override {
        moves.push_back(*move);
        forced.push_back(forcePosition);
        // The move is stored before the answer is worked out, so the refused one counts: with
        // failAt 2 two moves are kept. The default of -1 matches no size, so nothing is refused.
        return int(moves.size()) != failAt;
    }
    bool EndOutput() override { return true; }

    std::vector<mcToolpathMove> moves;
    std::vector<bool> forced;
    int failAt = -1;

private:
    std::vector<int32_t> m_features;
};

} // namespace

// Ten feet are 120 inches or 3048 mm. Rates per second are also multiplied by 60: 5 mm/s is 300
// mm/min, about 11.81 inches per minute.
TEST(mcToolpathOutput, FeedRatesPerMinuteOfTheOutputUnits) {
    EXPECT_DOUBLE_EQ(mcToolpathOutput::ConvertFeedRate(10, FEET_MIN, false), 120.0);
    EXPECT_DOUBLE_EQ(mcToolpathOutput::ConvertFeedRate(10, FEET_MIN, true), 3048.0);
    EXPECT_DOUBLE_EQ(mcToolpathOutput::ConvertFeedRate(5, MM_SEC, true), 300.0);
    EXPECT_DOUBLE_EQ(mcToolpathOutput::ConvertFeedRate(5, MM_SEC, false), 5 * 0.03937007874 * 60);
    EXPECT_DOUBLE_EQ(mcToolpathOutput::ConvertFeedRate(3, MM_MIN, false), 3 * 0.03937007874);
    EXPECT_DOUBLE_EQ(mcToolpathOutput::ConvertFeedRate(3, METRES_MIN, false), 3000 * 0.03937007874);
    EXPECT_DOUBLE_EQ(mcToolpathOutput::ConvertFeedRate(2, INCHES_SEC, true), 2 * 25.4 * 60);
    EXPECT_DOUBLE_EQ(mcToolpathOutput::ConvertFeedRate(2, INCHES_MIN, false), 2.0);
    // A unit code outside the known ones passes the rate through unchanged, even for a millimetre
    // output.
    for (int other : {-1, 6, 100})
        EXPECT_DOUBLE_EQ(mcToolpathOutput::ConvertFeedRate(7, other, true), 7.0);
    RecordingOutput output({});
    EXPECT_DOUBLE_EQ(output.ConvertFeedRate(7.5), 7.5) << "no record yet";
    EXPECT_TRUE(output.GetOutputText().isNull());
    EXPECT_FALSE(output.SupportsFeature(1));
}

TEST(mcToolpathOutputInfo, FilledFromAToolpathAndCopied) {
    AppJobGuard guard;
    SetTestMaterial(false);
    mcMoveListSource source(QStringLiteral("Outline"), TestTool(4), TestPosition());
    source.SetNotes(QStringLiteral("two\nlines"));
    mcToolpathOutputInfo record;
    record.wrapDiameter = 3.0;
    ASSERT_TRUE(record.SetFromToolpath(source, utJobContext::FromApp(), GetAppMaterialBlock()));
    EXPECT_EQ(record.toolpathName, QByteArray("Outline"));
    EXPECT_EQ(record.toolpathNotes, QByteArray("two\nlines"));
    EXPECT_FALSE(record.jobInMM);
    EXPECT_EQ(record.tool.ToolNumber, 4);
    EXPECT_TRUE(record.tool.InMM) << "the tool keeps its own units";
    // The test block reaches X 110 mm, and the inch job sees it as 110 / 25.4, about 4.33.
    EXPECT_DOUBLE_EQ(record.materialMax[0], 110 / 25.4);
    EXPECT_FALSE(record.material.IsInMM());
    EXPECT_DOUBLE_EQ(record.wrapDiameter, 3.0) << "the wrap values are the saver's";

    SetTestMaterial(true);
    mcMoveListSource noTool(QStringLiteral("No tool"), std::nullopt, TestPosition());
    // Name and job units are written even though the missing tool makes the call fail. After this
    // false the record is mixed, with jobInMM true beside an extent still in inches, so the result
    // has to be tested before the record is used.
    EXPECT_FALSE(record.SetFromToolpath(noTool, utJobContext::FromApp(), GetAppMaterialBlock()));
    EXPECT_EQ(record.toolpathName, QByteArray("No tool"));
    EXPECT_TRUE(record.jobInMM);
    EXPECT_EQ(record.tool.ToolNumber, 4) << "tool data and material stay as they were";
    EXPECT_DOUBLE_EQ(record.materialMax[0], 110 / 25.4);

    mcToolpathOutputInfo copy;
    copy.SetText(QStringLiteral("/out/keep.nc"));
    // A default QByteArray is null, which CopyFrom takes as no text given; the path set in copy
    // just above survives.
    record.outputPath = QByteArray();
    copy.CopyFrom(record);
    EXPECT_EQ(copy.outputPath, QByteArray("/out/keep.nc")) << "a missing text is not copied";
    EXPECT_EQ(copy.toolpathName, QByteArray("No tool"));
    EXPECT_EQ(copy.tool.ToolNumber, 4);
    EXPECT_DOUBLE_EQ(copy.wrapDiameter, 3.0);

    GetAppMaterialBlock() = mcMaterialBlock();
    ASSERT_TRUE(record.SetFromToolpath(source, utJobContext::FromApp(), GetAppMaterialBlock()));
    EXPECT_EQ(record.materialMax, (std::array<double, 3>{0, 0, 0})) << "no material box: zeros";
}

TEST(mcMoveListSource, ArcsArriveWholeOnlyWhenTheOutputTakesArcs) {
    AppJobGuard guard;
    SetTestMaterial(true);
    mcMoveListSource source = MakeSource();
    source.AddRapid(10, 0, 6);
    source.AddFeed(10, 0, -1);
    // From (10, 0) to (0, 10) about the origin, anticlockwise because the last argument is false:
    // a sweep of 90 degrees with its mid point at 45 degrees, about (7.07, 7.07). Z falls from -1
    // to -2 on the way.
    source.AddArc(0, 10, -2, 0, 0, false); // a quarter, helical
    RecordingOutput whole({kFeatureArcs});
    ASSERT_TRUE(source.OutputMoves(&whole, GetAppMaterialBlock()));
    ASSERT_EQ(whole.moves.size(), 3u);
    const mcToolpathMove& arc = whole.moves[2];
    EXPECT_EQ(arc.kind, mcMoveKind::ccwArc);
    EXPECT_DOUBLE_EQ(arc.arcSweep, 90.0);
    EXPECT_DOUBLE_EQ(arc.arcRadius, 10.0);
    EXPECT_NEAR(arc.arcMidX, 10 * std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(arc.arcMidY, 10 * std::sqrt(0.5), 1e-12);
    EXPECT_EQ(whole.forced, (std::vector<bool>{true, false, false}));

    RecordingOutput pieces({});
    ASSERT_TRUE(source.OutputMoves(&pieces, GetAppMaterialBlock()));
    ASSERT_GT(pieces.moves.size(), 20u);
    for (size_t i = 2; i < pieces.moves.size(); ++i) {
        const mcToolpathMove& piece = pieces.moves[i];
        EXPECT_EQ(piece.kind, mcMoveKind::feed);
        EXPECT_NEAR(std::hypot(piece.x, piece.y), 10.0, 1e-9);
    }
    // The last chord has to end on the given point itself: 10 * cos(90 degrees) worked out in
    // doubles is about 6e-16, which EXPECT_DOUBLE_EQ does not accept as 0.
    EXPECT_DOUBLE_EQ(pieces.moves.back().x, 0.0);
    EXPECT_DOUBLE_EQ(pieces.moves.back().z, -2.0);
    // Chords stay within the tolerance of the arc.
    const double step =
        std::hypot(pieces.moves[3].x - pieces.moves[2].x, pieces.moves[3].y - pieces.moves[2].y);
    // The gap between a chord and its arc is r - sqrt(r * r - (chord / 2)^2), here with r 10. The
    // small addition allows for rounding.
    EXPECT_LE(10.0 - std::sqrt(100.0 - step * step / 4), mcMoveListSource::kArcPieceToleranceMM + 1e-12);

    mcMoveListSource circle = MakeSource();
    circle.AddFeed(5, 0, 0);
    // The end equals the start, which means a full circle and not an arc of length zero. Its mid
    // point lies opposite the start, at X -5.
    circle.AddArc(5, 0, 0, 0, 0, true);
    RecordingOutput full({kFeatureArcs});
    ASSERT_TRUE(circle.OutputMoves(&full, GetAppMaterialBlock()));
    EXPECT_EQ(full.moves[1].kind, mcMoveKind::cwArc);
    EXPECT_DOUBLE_EQ(full.moves[1].arcSweep, 360.0);
    EXPECT_NEAR(full.moves[1].arcMidX, -5.0, 1e-12);
}

TEST(mcMoveListSource, ReplayFailsWithoutToolMovesOrRotarySupportAndStopsAtAFalse) {
    AppJobGuard guard;
    SetTestMaterial(true);
    RecordingOutput output({});
    mcMoveListSource empty = MakeSource();
    EXPECT_FALSE(empty.OutputMoves(&output, GetAppMaterialBlock()));
    mcMoveListSource noTool(QStringLiteral("x"), std::nullopt, TestPosition());
    noTool.AddFeed(1, 1, 1);
    EXPECT_FALSE(noTool.OutputMoves(&output, GetAppMaterialBlock()));
    mcMoveListSource rotary = MakeSource();
    rotary.SetRotary(true);
    rotary.AddFeed(1, 1, 1, 90);
    EXPECT_FALSE(rotary.OutputMoves(&output, GetAppMaterialBlock()));
    // The three refusals above share one output, so an empty list shows that each was made before
    // any move was sent.
    EXPECT_TRUE(output.moves.empty());
    RecordingOutput rotaryOutput({kFeatureRotary});
    ASSERT_TRUE(rotary.OutputMoves(&rotaryOutput, GetAppMaterialBlock()));
    EXPECT_DOUBLE_EQ(rotaryOutput.moves[0].a, 90.0);

    mcMoveListSource three = MakeSource();
    three.AddFeed(1, 0, 0);
    three.AddFeed(2, 0, 0);
    three.AddFeed(3, 0, 0);
    RecordingOutput stopping({});
    stopping.failAt = 2;
    EXPECT_FALSE(three.OutputMoves(&stopping, GetAppMaterialBlock()));
    // The second move was handed over and refused; the third is not sent.
    EXPECT_EQ(stopping.moves.size(), 2u);
}

} // namespace mcToolpathOutputTest
