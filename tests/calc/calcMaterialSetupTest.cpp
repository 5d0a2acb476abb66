/*
 * Tests the material setup decision and the step that applies it. The decision takes an opening
 * state, an edited state and a sink, and returns whether the edit is accepted, position data that
 * may have been adjusted, and flags for what changed. Most tests build both states with one helper
 * and check the decision alone; the last passes an accepted decision on to the apply step and
 * reads back the global material block and default position data.
 */
#include "CalcJobSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcDefaultPosData.h"
#include "calc/calcMaterialSetup.h"
#include "support/utTestFolders.h"

#include <gtest/gtest.h>

namespace calcMaterialSetupTest {

// The start gap is capped at the safe gap, so a small safe gap never leaves a larger start gap: 5
// gives 2, 0 gives 0.
calcMaterialSetupState State(double thickness, int zOrigin, double safeGap = 5.0, float homeZ = 40.0f) {
    calcMaterialSetupState state;
    state.thickness = thickness;
    state.zOrigin = zOrigin;
    state.posData = mcToolpathPosData(utJobContext::Millimetres());
    state.posData.SafeZGap = safeGap;
    state.posData.StartZGap = std::min(safeGap, 2.0);
    state.posData.HomeZ = homeZ;
    return state;
}

// Home Z 1 with a safe gap of 5 over a 20 block with Z zero on the table: raised to 25.001.
TEST(MaterialSetup, HomeBelowTheSafeHeightIsRaisedJustAboveIt) {
    RecordingSink sink;
    const calcMaterialSetupDecision decision =
        calcDecideMaterialSetup(State(20, Z_BOTTOM), State(20, Z_BOTTOM, 5.0, 1.0f), &sink);
    ASSERT_TRUE(decision.accepted);
    EXPECT_FLOAT_EQ(decision.posData.HomeZ, 25.001f);
    EXPECT_TRUE(decision.positionChanged);
    EXPECT_EQ(sink.reported, std::vector<std::string>{kCalcHomeBelowSafeZId});
}

// One row: the opening zero and thickness, the edited pair, then the two flags expected from the
// decision.
struct ChangeCase {
    const char* name;
    int openingZero;
    double openingThickness;
    int zero;
    double thickness;
    bool zeroMoved;
    bool materialChanged;
};

class MaterialSetupChange : public ::testing::TestWithParam<ChangeCase> {};

// A centre Z zero stays the centre: changing it, or the thickness under it, moves the zero.
TEST_P(MaterialSetupChange, CountsAsZeroMovedWhenHeightsMove) {
    const ChangeCase& c = GetParam();
    RecordingSink sink;
    const calcMaterialSetupDecision decision =
        calcDecideMaterialSetup(State(c.openingThickness, c.openingZero), State(c.thickness, c.zero), &sink);
    ASSERT_TRUE(decision.accepted);
    EXPECT_EQ(decision.zeroMoved, c.zeroMoved);
    EXPECT_EQ(decision.materialChanged, c.materialChanged);
}

// Going from 18 to 19 thick shifts the centre from 9 to 9.5 above the table, while a surface zero
// stays on the surface, so only that row changes material without moving zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaterialSetupChange,
    ::testing::Values(ChangeCase{"Unchanged", Z_CENTRE, 18, Z_CENTRE, 18, false, false},
                      ChangeCase{"CentreToTable", Z_CENTRE, 18, Z_BOTTOM, 18, true, true},
                      ChangeCase{"CentreThickness", Z_CENTRE, 18, Z_CENTRE, 19, true, true},
                      ChangeCase{"SurfaceThickness", Z_TOP, 18, Z_TOP, 19, false, true},
                      ChangeCase{"TableThickness", Z_BOTTOM, 18, Z_BOTTOM, 19, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both calls share one sink, so the exact list also proves that each refusal reports a single id,
// in call order.
TEST(MaterialSetup, RefusesThicknessOrSafeGapNotAboveZero) {
    RecordingSink sink;
    EXPECT_FALSE(calcDecideMaterialSetup(State(18, Z_TOP), State(0, Z_TOP), &sink).accepted);
    EXPECT_FALSE(calcDecideMaterialSetup(State(18, Z_TOP), State(18, Z_TOP, 0.0), &sink).accepted);
    EXPECT_EQ(sink.reported,
              (std::vector<std::string>{kCalcThicknessNotPositiveId, kCalcSafeGapNotPositiveId}));
}

// The block keeps a centre Z zero; the position data becomes the default.
TEST(MaterialSetup, ApplyKeepsTheCentreAndStoresTheDefaults) {
    utClearSettings();
    CalcJob job(Z_CENTRE);
    RecordingSink sink;
    // Thickness 12 and gap 4 differ from the opening 10 and 5, so the checks below can tell which
    // state was stored.
    const calcMaterialSetupState current = State(12, Z_CENTRE, 4.0, 30.0f);
    const calcMaterialSetupDecision decision = calcDecideMaterialSetup(State(10, Z_CENTRE), current, &sink);
    calcApplyMaterialSetup(decision, current, GetAppMaterialBlock(), utJobContext::Millimetres());
    EXPECT_EQ(GetAppMaterialBlock().GetZOrigin(), Z_CENTRE);
    EXPECT_DOUBLE_EQ(GetAppMaterialBlock().GetThickness(), 12.0);
    EXPECT_DOUBLE_EQ(GetDefaultToolpathPosData(utJobContext::Millimetres()).SafeZGap, 4.0);
    ReleaseDefaultToolpathPosData();
}

} // namespace calcMaterialSetupTest
