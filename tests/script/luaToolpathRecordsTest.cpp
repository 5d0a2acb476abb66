// The job context and toolpath records scripts fill before they create a toolpath: the
// material block view, the position data, the parameter records and tools.
#include "luaScriptEval.h"

#include "geometry/gePoint2.h"
#include "machining/mcMaterialBlock.h"
#include "script/document/luaDocumentSeam.h"

namespace luaToolpathRecordsTest {

// A job without a document: only its block and units.
class BlockSeam : public luaDocumentSeam {
public:
    TolvaneCadDoc* OpenDocument() override { return nullptr; }
    // Hands out the member itself, so a script sees whatever Setup last did to it. The seam keeps
    // ownership.
    mcMaterialBlock* MaterialBlock() override { return &block; }
    // Read from the block and not stored beside it, so the job's units and the block's units
    // cannot disagree.
    bool IsInMM() const override { return block.IsInMM(); }
    bool SetClipboardText(const QString&) override { return false; }
    bool ClearClipboard() override { return false; }
    bool CreateDocumentFromTemplate() override { return false; }
    utParameterList* PostParameters() override { return nullptr; }
    void ShowToolpathPreview() override {}

    // Stays default-constructed until a test calls SetUpJob; AnEmptyBlockHasNoSizeAndNoOrigin
    // depends on that.
    mcMaterialBlock block;
};

class ToolpathRecords : public luaEvalTest {
protected:
    // The base set-up runs first because the seam is attached to its Lua state.
    void SetUp() override {
        luaEvalTest::SetUp();
        luaDocumentSeam::Attach(state.GetLuaState(), &seam);
    }
    // A 100 x 50 x `thickness` block with its XY origin at the min corner.
    void SetUpJob(bool inMM, double thickness, int zOrigin) {
        ASSERT_TRUE(seam.block.Setup(inMM, 100, 50, thickness, BLC, gePoint2(0, 0), zOrigin));
    }

    BlockSeam seam;
};

TEST_F(ToolpathRecords, MaterialBlockTurnsDepthsIntoMachineZ) {
    // Z_BOTTOM puts zero under the stock, so the surface of a 10 mm block is at Z 10. A relative Z
    // of -3 and a depth of 3 both land on 10 - 3 = 7, and the way back gives 10 - 7 = 3.
    SetUpJob(true, 10, Z_BOTTOM);
    // CalcAbsoluteZ takes a signed offset from the surface, CalcDepthFromAbsoluteZ returns a
    // positive depth below it. The last row expects the assignment to raise an error, which pcall
    // turns into false: scripts may read the block's size but not write it.
    ExpectCases({
        {"m = MaterialBlock()", "m:CalcAbsoluteZ(-3)", "7"},
        {"m = MaterialBlock()", "m:CalcAbsoluteZFromDepth(3)", "7"},
        {"m = MaterialBlock()", "m:CalcDepthFromAbsoluteZ(7)", "3"},
        {"m = MaterialBlock()",
         "m.MaterialSurfaceZ .. ',' .. m.Thickness .. ',' .. m.Width .. ',' .. m.Height", "10,10,100,50"},
        {"m = MaterialBlock()", "tostring(m.ZOrigin == MaterialBlock.Z_BOTTOM) .. ',' .. m.XYOrigin",
         "true,0"},
        {"m = MaterialBlock()", "m.BlcOrigin.Z .. ',' .. m.MaterialBox.MaxZ .. ',' .. tostring(m.InMM)",
         "0,10,true"},
        {"m = MaterialBlock()", "pcall(function() m.Thickness = 3 end)", "false"},
    });
}

TEST_F(ToolpathRecords, AnEmptyBlockHasNoSizeAndNoOrigin) {
    // SetUpJob is left out on purpose. With no thickness the surface is at 0, so -3 stays -3, and
    // an absolute Z of 2 lies above the surface and gives the depth 0 - 2 = -2.
    ExpectCases({
        {"m = MaterialBlock()", "m.Width .. ',' .. m.Height .. ',' .. m.Thickness", "0,0,0"},
        {"m = MaterialBlock()", "m.ActualXYOrigin:IsInvalid()", "true"},
        {"m = MaterialBlock()", "m:CalcAbsoluteZ(-3) .. ',' .. m:CalcDepthFromAbsoluteZ(2)", "-3,-2"},
    });
}

TEST_F(ToolpathRecords, GapsAreDistancesAndTheStartGapStaysBelowTheSafeGap) {
    SetUpJob(true, 10, Z_BOTTOM);
    // A negative gap loses its sign: -4 is kept as 4, and the start gap of 6 set earlier is pulled
    // down to 4 with it. The limit also holds the other way round, when a start gap of 10 is
    // written after a safe gap of 4. SafeZ is a position and not a gap: surface 10 plus gap 3
    // gives 13.
    ExpectCases({
        {"p = ToolpathPosData() p.SafeZGap = 8 p.StartZGap = 6 p.SafeZGap = -4",
         "p.SafeZGap .. ',' .. p.StartZGap", "4,4"},
        {"p = ToolpathPosData() p.SafeZGap = 4 p.StartZGap = 10", "p.StartZGap", "4"},
        {"p = ToolpathPosData() p.SafeZGap = 3", "p.SafeZ", "13"},
        {"p = ToolpathPosData() p:SetHomePosition(1, 2, 3)", "p.HomeX .. ',' .. p.HomeY .. ',' .. p.HomeZ",
         "1,2,3"},
        {"p = ToolpathPosData() p.InMM = false", "tostring(p.InMM)", "false"},
    });
}

// A repaired gap must raise home Z as well: a home on the table under 10 mm of stock would
// otherwise rapid through the material.
TEST_F(ToolpathRecords, EnsureHomeZIsSafeRaisesHomeAboveTheSurface) {
    // A gap of 0 is replaced by a default in the record's units, 5 mm or 0.2 inch, while a usable
    // gap of 2 is kept. Home Z then becomes surface plus gap: 10 + 5 = 15, 10 + 2 = 12 and 0.5 +
    // 0.2 = 0.7.
    const struct {
        bool inMM;
        double thickness;
        const char* gap;
        const char* expected; // safe gap, home Z
    } cases[] = {
        {true, 10, "0", "5,15.0"},
        {true, 10, "2", "2,12.0"},
        {false, 0.5, "0", "0.2,0.7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        SetUpJob(c.inMM, c.thickness, Z_BOTTOM);
        // Home starts at Z 0, which is the table with Z_BOTTOM, so each row has to lift it. The
        // units are written before the gap, and the check comes last because it works on both.
        const std::string statements = std::string("p = ToolpathPosData() p:SetHomePosition(0, 0, 0) ") +
                                       "p.InMM = " + (c.inMM ? "true" : "false") + " p.SafeZGap = " + c.gap +
                                       " p:EnsureHomeZIsSafe()";
        // Home Z is a sum and is printed to one decimal, so binary rounding cannot change the
        // text.
        EXPECT_EQ(Eval(statements.c_str(), "p.SafeZGap .. ',' .. string.format('%.1f', p.HomeZ)"),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(ToolpathRecords, RecordDefaultsFollowTheJobUnits) {
    // The values stand in the order of the expression below, from the profile's tab length to the
    // tab form's distance. The inch row has round figures of its own and is no conversion: 12 mm
    // would be about 0.47 inch, not 0.5.
    const struct {
        bool inMM;
        const char* expected;
    } cases[] = {{true, "12,3,25,100,25,50,200"}, {false, "0.5,0.125,1,4,1,2,8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inMM);
        // The thickness is 10 in both rows, so the units alone can account for different defaults.
        // The job must be set up before Eval, which constructs the records.
        SetUpJob(c.inMM, 10, Z_TOP);
        EXPECT_EQ(
            Eval("p = ProfileParameterData() k = PocketParameterData() r = RampingData() "
                 "l = LeadInOutData() t = TabFormData()",
                 "p.TabLength .. ',' .. p.TabThickness .. ',' .. k.RampDistance .. ',' .. r.RampDistance "
                 ".. ',' .. l.LeadLength .. ',' .. l.CirularLeadRadius .. ',' .. t.TabDistance"),
            QString::fromUtf8(c.expected));
    }
}

TEST_F(ToolpathRecords, RecordsKeepWhatScriptsWrite) {
    SetUpJob(true, 10, Z_TOP);
    // Writing an empty or nil name leaves the earlier one in place, though a new record starts
    // with an empty name. The constants are plain numbers, so a pocket accepts the profile's
    // CONVENTIONAL_DIRECTION and reads back 1. A text written to a numeric field raises an error.
    ExpectCases({
        {"p = ProfileParameterData() p.Name = 'Profile 1' p.Name = ''", "p.Name", "Profile 1"},
        {"p = ProfileParameterData() p.Name = 'Profile 1' p.Name = nil", "p.Name", "Profile 1"},
        {"p = DrillParameterData()", "'[' .. p.Name .. ']'", "[]"},
        {"", "PrismCarveParameterData().CutDirection .. ',' .. ProfileParameterData().CutDirection", "1,0"},
        {"p = ProfileParameterData() p.ProfileSide = ProfileParameterData.PROFILE_INSIDE",
         "p.ProfileSide .. ',' .. ProfileParameterData.PROFILE_ON", "1,2"},
        {"k = PocketParameterData()", "k.ProfilePassType == PocketParameterData.PROFILE_LAST", "true"},
        {"k = PocketParameterData() k.CutDirection = ProfileParameterData.CONVENTIONAL_DIRECTION",
         "k.CutDirection", "1"},
        {"r = RampingData() r.RampType = RampingData.RAMP_SPIRAL",
         "r.RampType .. ',' .. tostring(r.DoFluting)", "2,false"},
        {"t = TabFormData()",
         "t.NumTabs .. ',' .. t.MinNumTabs .. ',' .. t.MaxNumTabs .. ',' .. tostring(t.TabAtStart)",
         "1,1,10,true"},
        {"g = GravixParameterData() g.FlatDepth = 2.5", "g.FlatDepth .. ',' .. tostring(g.PreserveArcs)",
         "2.5,true"},
        {"p = ProfileParameterData()", "pcall(function() p.TabLength = 'long' end)", "false"},
    });
}

// A tool takes the job's units: a 6 mm cutter in a millimetre job must not become 6 inches.
TEST_F(ToolpathRecords, ToolsTakeTheJobUnits) {
    for (const bool inMM : {true, false}) {
        SCOPED_TRACE(inMM);
        // The same numbers are used for both units, so a wrong flag cannot be hidden by a
        // different block.
        SetUpJob(inMM, 10, Z_TOP);
        EXPECT_EQ(Eval("", "Tool('Cutter', 99).InMM"),
                  inMM ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

TEST_F(ToolpathRecords, CreateToolBuildsOnlyUsableCutters) {
    SetUpJob(true, 10, Z_TOP);
    // An unknown type such as 99 falls back to type 1. Name stays nil until CreateTool succeeds.
    // An end mill needs a diameter, a V-bit also an angle below 180 degrees (the default of 90
    // passes), and an engraving tool is refused with a diameter alone. ConvertValueToUnits takes
    // the target unit as its flag: 25.4 mm gives 1 inch, and 3 to millimetres stays 3.
    ExpectCases({
        {"t = Tool('Cutter', 99)", "t.ToolType .. ',' .. t.VBit_Angle .. ',' .. tostring(t.Name)",
         "1,90,nil"},
        {"t = Tool('Cutter', Tool.END_MILL)", "t:CreateTool()", "false"},
        {"t = Tool('Cutter', Tool.END_MILL) t.ToolDia = 6", "tostring(t:CreateTool()) .. ',' .. type(t.Name)",
         "true,string"},
        {"t = Tool('V', Tool.VBIT) t.ToolDia = 6 t.VBit_Angle = 180", "t:CreateTool()", "false"},
        {"t = Tool('V', Tool.VBIT) t.ToolDia = 6", "t:CreateTool()", "true"},
        {"t = Tool('E', Tool.ENGRAVING) t.ToolDia = 6", "tostring(t:CreateTool()) .. ',' .. tostring(t.Name)",
         "false,nil"},
        {"t = Tool('Cutter', 1)",
         "t:ConvertValueToUnits(25.4, false) .. ',' .. t:ConvertValueToUnits(3, true)", "1,3"},
    });
}

} // namespace luaToolpathRecordsTest
