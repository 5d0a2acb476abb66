#include "CalcJobSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcDrilling.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "model/cmMeshModel.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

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

    // A drilling 3 deep, in millimetres.
    static mcDrillParameterData Drill3Deep() {
        mcDrillParameterData record(utJobContext::Millimetres());
        record.Name = QStringLiteral("Drill 1");
        record.CutDepth = 3.0;
        return record;
    }

    std::unique_ptr<mcEndMillTool> m_tool = CalcEndMill(6.0, 1.5);
};

// Start depth 2 and cut depth 3: from 2 below the surface to 5 below it, pecks of the tool's
// step-down counted from the start level, retracts to the gap above the start level.
TEST_F(DrillingCalc, PecksFromTheStartLevel) {
    CalcJob job;
    mcDrillParameterData record = Drill3Deep();
    record.StartDepth = 2.0;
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
    mcDrillParameterData record = Drill3Deep();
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

namespace {
// Presses Cancel (the worker scope's flag) as the holes' ordering opens.
std::atomic<bool> g_cancel{false};
void CancelAsTheHolesAreOrdered(const char* stage) {
    if (std::strcmp(stage, kCalcDrillingOrderingStage) == 0)
        g_cancel = true;
}
} // namespace

// Cancel pressed as the holes are put in order stops the calculation: no toolpath, and no
// question about cutting through.
TEST_F(DrillingCalc, CancelWhileOrderingTheHolesMakesNothing) {
    CalcJob job;
    mcDrillParameterData record = Drill3Deep();
    RecordingSink sink;
    std::vector<std::array<double, 4>> boxes;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            boxes.push_back({5.0 * i, 5.0 * j, 5.0 * i + 2, 5.0 * j + 2});
    calcDrillingRequest request = Request(record, sink);
    mcSequencingData shortest;
    shortest.AddSequenceType(kSequenceShortestPath);
    request.sequencing = &shortest;
    g_cancel = false;
    zdProgress::SetStageHook(&CancelAsTheHolesAreOrdered);
    calcDrillingResult result;
    {
        const zdProgress::WorkerScope scope(g_cancel);
        result = CalculateDrillingToolpath(*Rectangles(boxes), request);
    }
    zdProgress::SetStageHook(nullptr);
    EXPECT_TRUE(g_cancel.load()) << "the ordering opened its stage";
    EXPECT_FALSE(result.toolpath);
    EXPECT_STREQ(result.messageId, kCalcDrillingCancelledId);
    EXPECT_TRUE(sink.reported.empty());
    EXPECT_TRUE(sink.asked.empty());
}

// With "ProjectToolpath" each hole goes its depth below the model's surface under its centre;
// holes off the model are left out, and with none on it (or no model at all) the holes stay flat.
TEST_F(DrillingCalc, ProjectedHolesGoTheirDepthBelowTheModelsSurface) {
    CalcJob job;
    // 1 mm cells over x 0..100, y 0..50 on the block's bottom (Z -18): 14 high (surface at Z -4)
    // left of x 50, no model right of it.
    cmMeshModel model(100, 50, 100.0, 50.0);
    model.SetOrigin(0.0f, 0.0f, -18.0f);
    for (int j = 0; j < 50; ++j)
        for (int i = 0; i < 100; ++i)
            model.SetHeight(i, j, i < 50 ? 14.0f : utFloatGrid::kNoHeight);
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> squares;
        bool withModel;
        std::vector<gePoint3> holes; // the plunges' ends
        bool told;
    };
    const Case cases[] = {
        {"on, void, beyond",
         {{10, 10, 20, 20}, {60, 10, 70, 20}, {150, 10, 160, 20}},
         true,
         {{15, 15, -7}},
         false},
        {"none on the model", {{60, 10, 70, 20}}, true, {{65, 15, -3}}, false},
        {"no model", {{10, 10, 20, 20}}, false, {{15, 15, -3}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcDrillParameterData record(utJobContext::Millimetres());
        record.CutDepth = 3.0;
        record.ProjectToolpath = true;
        RecordingSink sink;
        calcDrillingRequest request = Request(record, sink);
        request.model = c.withModel ? &model : nullptr;
        request.interactive = true;
        const calcDrillingResult result = CalculateDrillingToolpath(*Rectangles(c.squares), request);
        ASSERT_TRUE(result.toolpath) << result.messageId;
        std::vector<gePoint3> plunges;
        for (const DrillMove& m : MovesOf(*result.toolpath))
            if (m.kind == kMovePlunge)
                plunges.push_back(m.end);
        ASSERT_EQ(plunges.size(), c.holes.size());
        for (size_t i = 0; i < plunges.size(); ++i) {
            EXPECT_NEAR(plunges[i].x, c.holes[i].x, 1e-9);
            EXPECT_NEAR(plunges[i].y, c.holes[i].y, 1e-9);
            EXPECT_NEAR(plunges[i].z, c.holes[i].z, 1e-5);
        }
        const std::vector<std::string> told =
            c.told ? std::vector<std::string>{kCalcNoModelToProjectId} : std::vector<std::string>{};
        EXPECT_EQ(result.notes, told);
        EXPECT_EQ(sink.reported, told);
    }
}

} // namespace calcDrillingTest
