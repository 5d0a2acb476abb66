#include "CalcJobSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcDrilling.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"

#include <gtest/gtest.h>

namespace calcDrillingTest {

struct DrillMove {
    int32_t kind;
    gePoint3 end;
};

std::vector<DrillMove> MovesOf(const mcToolpath& toolpath) {
    std::vector<DrillMove> moves;
    for (mcMoveWalker walk(toolpath.GetMoveData(), size_t(toolpath.GetMoveByteCount())); !walk.AtEnd();
         walk.Next())
        moves.push_back({ReadRecordKind(walk.Current()), ReadRecordEnd(walk.Current())});
    return moves;
}

class DrillingCalc : public ::testing::Test {
protected:
    calcDrillingRequest Request(const mcDrillParameterData& record, RecordingSink& sink) const {
        calcDrillingRequest request;
        request.job = utJobContext::Millimetres();
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        request.cutter = calcResolveCutter(m_tool.get(), request.job);
        request.record = &record;
        request.diagnostics = &sink;
        return request;
    }

    std::unique_ptr<mcEndMillTool> m_tool = CalcEndMill(6.0, 1.5);
};

// Start depth 2 and cut depth 3: from 2 below the surface to 5 below it, pecks of the tool's
// step-down counted from the start level, retracts to the gap above the start level.
TEST_F(DrillingCalc, PecksFromTheStartLevel) {
    CalcJob job;
    mcDrillParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Drill 1");
    record.StartDepth = 2.0;
    record.CutDepth = 3.0;
    record.DoPeckDrill = true;
    record.PeckRetractGap = 1.0;
    RecordingSink sink;
    calcDrillingResult result =
        CalculateDrillingToolpath(*Rectangles({{10, 10, 20, 20}}), Request(record, sink));
    ASSERT_TRUE(result.toolpath) << result.messageId;
    EXPECT_EQ(result.toolpath->TopZ(), -2.0);
    EXPECT_EQ(result.toolpath->RetractZ(), -1.0);
    std::vector<float> plunges, retracts;
    for (const DrillMove& m : MovesOf(*result.toolpath)) {
        if (m.kind == kMovePlunge)
            plunges.push_back(float(m.end.z));
        if (m.kind == kMoveRetract)
            retracts.push_back(float(m.end.z));
        if (m.kind == kMovePlunge || m.kind == kMoveRetract) {
            EXPECT_FLOAT_EQ(float(m.end.x), 15.0f);
            EXPECT_FLOAT_EQ(float(m.end.y), 15.0f);
        }
    }
    EXPECT_EQ(plunges, (std::vector<float>{-3.5f, -5.0f}));
    EXPECT_EQ(retracts, (std::vector<float>{-1.0f, 6.0f}));
    EXPECT_EQ(result.toolpath->GetString(QStringLiteral("ToolpathType"), QString(), false),
              QStringLiteral("Drill"));
    EXPECT_TRUE(mcDrillParameterData::HasParameters(result.toolpath.get()));
}

// A retract gap that would lift the drill above the safe Z is held at the safe Z.
TEST_F(DrillingCalc, RetractNeverAboveSafeZ) {
    CalcJob job;
    mcDrillParameterData record(utJobContext::Millimetres());
    record.CutDepth = 6.0;
    record.DoPeckDrill = true;
    record.PeckRetractGap = 50.0;
    RecordingSink sink;
    calcDrillingResult result =
        CalculateDrillingToolpath(*Rectangles({{10, 10, 20, 20}}), Request(record, sink));
    ASSERT_TRUE(result.toolpath);
    EXPECT_EQ(result.toolpath->RetractZ(), 6.0);
}

// The job's block places the safe Z, whatever block the application holds: Z zero on the table
// of an 18 mm block lifts the last retract to 18 + 6.
TEST_F(DrillingCalc, SafeZStandsOnTheJobsBlock) {
    CalcJob job;
    mcMaterialBlock jobBlock;
    ASSERT_TRUE(jobBlock.Setup(true, 200, 100, 18, BLC, gePoint2(0, 0), Z_BOTTOM));
    mcDrillParameterData record(utJobContext::Millimetres());
    record.CutDepth = 3.0;
    RecordingSink sink;
    calcDrillingRequest request = Request(record, sink);
    request.block = &jobBlock;
    calcDrillingResult result = CalculateDrillingToolpath(*Rectangles({{10, 10, 20, 20}}), request);
    ASSERT_TRUE(result.toolpath) << result.messageId;
    const std::vector<DrillMove> moves = MovesOf(*result.toolpath);
    ASSERT_FALSE(moves.empty());
    EXPECT_FLOAT_EQ(float(moves.back().end.z), 24.0f);
}

TEST_F(DrillingCalc, ShapeWithoutACentreReportsNoDrillPoints) {
    CalcJob job;
    mcDrillParameterData record(utJobContext::Millimetres());
    record.CutDepth = 3.0;
    auto open = std::make_unique<zdContourGroup>(true);
    open->AddTail(new zdContour(0.001));
    RecordingSink sink;
    calcDrillingResult result = CalculateDrillingToolpath(*open, Request(record, sink));
    EXPECT_FALSE(result.toolpath);
    EXPECT_STREQ(result.messageId, kCalcNoDrillPointsId);
    EXPECT_EQ(sink.reported, (std::vector<std::string>{kCalcNoDrillPointsId}));
}

class DrillingCutThrough : public DrillingCalc, public ::testing::WithParamInterface<CutThroughCase> {};

// Nine millimetres into a ten millimetre block never asks, whatever the Z origin (the table rule
// asked with Z zero at the centre); twelve always does, and Cancel gives no toolpath.
TEST_P(DrillingCutThrough, AsksOnlyWhenDeeperThanTheBlock) {
    const CutThroughCase& c = GetParam();
    CalcJob job(c.zOrigin);
    mcDrillParameterData record(utJobContext::Millimetres());
    record.CutDepth = c.cutDepth;
    RecordingSink sink(IDCANCEL);
    calcDrillingResult result =
        CalculateDrillingToolpath(*Rectangles({{10, 10, 20, 20}}), Request(record, sink));
    EXPECT_EQ(sink.asked.size(), c.asks ? 1u : 0u);
    EXPECT_EQ(bool(result.toolpath), !c.asks);
}

INSTANTIATE_TEST_SUITE_P(ZOrigins, DrillingCutThrough, ::testing::ValuesIn(kCutThroughCases),
                         CutThroughCaseName);

// The X of each plunge, in cutting order.
std::vector<double> PlungeXs(const mcToolpath& toolpath) {
    std::vector<double> xs;
    for (const DrillMove& m : MovesOf(toolpath))
        if (m.kind == kMovePlunge && (xs.empty() || xs.back() != m.end.x))
            xs.push_back(m.end.x);
    return xs;
}

// Holes selected back and forth across the job are drilled in a short order by the order
// settings; the selection order alone keeps them as selected.
TEST_F(DrillingCalc, OrderSettingsOrderTheHoles) {
    CalcJob job;
    mcDrillParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Drill 1");
    record.CutDepth = 3.0;
    RecordingSink sink;
    const std::unique_ptr<zdContourGroup> holes =
        Rectangles({{8, 8, 12, 12}, {188, 8, 192, 12}, {18, 8, 22, 12}, {178, 8, 182, 12}});
    calcDrillingRequest request = Request(record, sink);
    mcSequencingData selectionOrder;
    selectionOrder.AddSequenceType(10);
    request.sequencing = &selectionOrder;
    calcDrillingResult kept = CalculateDrillingToolpath(*holes, request);
    ASSERT_TRUE(kept.toolpath) << kept.messageId;
    EXPECT_EQ(PlungeXs(*kept.toolpath), (std::vector<double>{10, 190, 20, 180}));

    mcSequencingData optimised;
    optimised.SetPreset(mcSequencingData::kPresetAll);
    request.sequencing = &optimised;
    calcDrillingResult ordered = CalculateDrillingToolpath(*holes, request);
    ASSERT_TRUE(ordered.toolpath) << ordered.messageId;
    EXPECT_EQ(PlungeXs(*ordered.toolpath), (std::vector<double>{10, 20, 180, 190}));
}

} // namespace calcDrillingTest
