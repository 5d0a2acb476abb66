// The profile form's settings through the tab editor and back: every length comes back in the
// current job's units, tab length and thickness included, and the toolpath and tool are kept.
#include "forms/toolpath/uiProfileHandOver.h"
#include "forms/toolpath/uiToolpathDialogData.h"
#include "machining/mcEndMillTool.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

namespace uiProfileHandOverTest {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kLengthTolerance = 1e-9;

// The lengths all differ from one another, so two fields swapped on the way through the block
// would show up as wrong values. The context passed in fixes the unit they are meant in.
uiProfileFormRecords InchRecords() {
    uiProfileFormRecords records(utJobContext::Inches());
    mcProfileParameterData& p = records.profile;
    // A real id is needed: two empty ids would compare equal even if the id were lost on the way.
    utUuidCreate(&p.ToolpathId);
    p.Name = QStringLiteral("Profile 4");
    p.StartDepth = 0.0625;
    p.CutDepth = 0.75;
    p.Allowance = -0.01;
    p.Tolerance = 0.001;
    p.InlayStepDepth = 0.2;
    p.InlayStepWidth = 0.05;
    p.UseTabs = true;
    p.TabLength = 0.5;
    p.TabThickness = 0.125;
    p.ProfileSide = PROFILE_INSIDE;
    records.tabs.TabDistance = 8.0;
    records.ramping.RampDistance = 4.0;
    records.leads.DoLeadIn = true;
    records.leads.LeadLength = 1.0;
    return records;
}

TEST(uiProfileHandOver, KeepsTheToolpathTheToolAndTheMode) {
    auto tool = std::make_unique<mcEndMillTool>();
    // Ownership moves into the block below, so the bare address is what remains for checking that
    // the same tool object comes through.
    const mcTool* given = tool.get();
    const uiProfileFormRecords sent = InchRecords();
    std::unique_ptr<uiToolpathDialogData> block = uiPackProfileHandOver(sent, std::move(tool), 2);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->GetTool(), given);
    EXPECT_EQ(block->GetFormMode(), 2);
    // The receiving records use the sender's units, so the thickness must come back as exactly
    // 0.125.
    uiProfileFormRecords back(utJobContext::Inches());
    ASSERT_TRUE(uiUnpackProfileHandOver(*block, back));
    EXPECT_TRUE(utUuidEqual(&back.profile.ToolpathId, &sent.profile.ToolpathId));
    EXPECT_EQ(back.profile.Name, QStringLiteral("Profile 4"));
    EXPECT_EQ(back.profile.ProfileSide, PROFILE_INSIDE);
    EXPECT_TRUE(back.profile.UseTabs);
    EXPECT_TRUE(back.leads.DoLeadIn);
    EXPECT_DOUBLE_EQ(back.profile.TabThickness, 0.125);
    EXPECT_EQ(block->GetTool(), given) << "the form takes the tool itself";
}

// An inch job turned metric while the tab editor was open: 0.125 in tabs are 3.175 mm, never
// 0.125 mm.
TEST(uiProfileHandOver, EveryLengthIsConvertedWhenTheUnitsChanged) {
    const uiProfileFormRecords sent = InchRecords();
    std::unique_ptr<uiToolpathDialogData> block = uiPackProfileHandOver(sent, nullptr, 0);
    // The unit to convert into comes from the records that receive the values. They are built in
    // millimetres here, while the block was packed from inches.
    uiProfileFormRecords back(utJobContext::Millimetres());
    ASSERT_TRUE(uiUnpackProfileHandOver(*block, back));
    struct Length {
        const char* name;
        double inches, millimetres;
    };
    // Three of the lengths live outside the profile record, in the tab, ramp and lead records, so
    // each of these has to be converted too.
    const Length lengths[] = {
        {"StartDepth", sent.profile.StartDepth, back.profile.StartDepth},
        {"CutDepth", sent.profile.CutDepth, back.profile.CutDepth},
        {"Allowance", sent.profile.Allowance, back.profile.Allowance},
        {"Tolerance", sent.profile.Tolerance, back.profile.Tolerance},
        {"InlayStepDepth", sent.profile.InlayStepDepth, back.profile.InlayStepDepth},
        {"InlayStepWidth", sent.profile.InlayStepWidth, back.profile.InlayStepWidth},
        {"TabLength", sent.profile.TabLength, back.profile.TabLength},
        {"TabThickness", sent.profile.TabThickness, back.profile.TabThickness},
        {"TabDistance", sent.tabs.TabDistance, back.tabs.TabDistance},
        {"RampDistance", sent.ramping.RampDistance, back.ramping.RampDistance},
        {"LeadLength", sent.leads.LeadLength, back.leads.LeadLength},
    };
    // For example, a start depth of 0.0625 must read 1.5875, and the allowance of -0.01 must read
    // -0.254 with its sign kept.
    for (const Length& l : lengths)
        EXPECT_NEAR(l.millimetres, l.inches * kMillimetresPerInch, kLengthTolerance) << l.name;
}

TEST(uiProfileHandOver, ABlockOfAnotherFormIsRefusedAndChangesNothing) {
    uiToolpathDialogData block(GUID{}, QStringLiteral("Pocket 1"), nullptr, 0);
    // The block names another form as its owner, yet it carries a cut depth under a profile key.
    // Had the refusal come after reading, the 6.0 below would have turned into 99.0.
    block.SetString(QStringLiteral("EditingDialog"), QStringLiteral("uiPocketMachineForm"));
    block.SetDouble(QStringLiteral("_ppdCutDepth"), 99.0);
    uiProfileFormRecords records(utJobContext::Millimetres());
    records.profile.CutDepth = 6.0;
    EXPECT_FALSE(uiUnpackProfileHandOver(block, records));
    EXPECT_EQ(records.profile.CutDepth, 6.0);
}

} // namespace uiProfileHandOverTest
