// Quick engrave: an outline on the vectors and fills of the shapes (offset, hatch, cross hatch)
// made by the profile and pocket calculations, both carrying the engraving record; the effective
// depth of drag and nose-cone tools as the simulation's floor; registered from a selection,
// recalculated from its record, and accepted by rs274 through a shipped post.
#include "calc/calcQuickEngrave.h"

#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "CalcPostSupport.h"
#include "cad/gxGeometryFilter.h"
#include "calc/calcFromSelection.h"
#include "calc/calcRecalculation.h"
#include "machining/mcDiamondDragTool.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcVBitTool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace calcQuickEngraveTest {

namespace {

// Plays the document for the calculations: it hands out the vectors held in `selection` and
// remembers the last preview it was asked to show. A test changes the drawing by assigning or
// resetting `selection`.
class Selection : public calcSelectionDocument {
public:
    std::unique_ptr<zdContourGroup> SelectedContours() override {
        // The caller owns what it gets, and the same selection is asked for again when a toolpath
        // is recalculated, so a clone is given. An empty selection comes back as null.
        return selection ? selection->Clone() : nullptr;
    }
    void ShowToolpathPreview(const GUID& toolpath, std::unique_ptr<zdContourGroup> outline, double) override {
        previewOf = toolpath;
        preview = std::move(outline);
    }
    std::unique_ptr<zdContourGroup> selection;
    GUID previewOf{};
    std::unique_ptr<zdContourGroup> preview;
};

mcToolData EngravingData(double diameter) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = 2.0;
    // The stepover follows the diameter: 1.2 mm for a 3 mm tool, 2.4 mm for a 6 mm one.
    data.Stepover = 0.4 * diameter;
    data.FeedRate = 1000.0;
    data.PlungeRate = 500.0;
    data.ToolNumber = 1;
    return data;
}

// Fixture for engraving one rectangle. The requests it builds point at its `record` and `sink`, so
// they must not outlive it, and a test sets up a case by changing `record` before it creates the
// toolpath.
class QuickEngrave : public PostedCut {
protected:
    void SetUp() override {
        PostedCut::SetUp();
        // Recalculation looks up its driver in this registry; without the registration the
        // toolpaths made here could be created but not recalculated.
        calcRegisterQuickEngraveDriver(drivers);
        record.Name = QStringLiteral("Quick Engrave 1");
        record.CutDepth = 0.5;
        record.DoEngraving = true;
        record.EngravingStepover = 1.0;
        record.PreserveArcs = false;
        // The corners are (20, 20) and (60, 40), a shape of 40 by 20 mm; the bounds expected in
        // the tests come from these numbers.
        document.selection = Rectangles({{20, 20, 60, 40}});
    }
    calcQuickEngraveRequest Request(const mcTool& tool, bool outline) {
        calcQuickEngraveRequest request;
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        request.cutter = calcResolveCutter(&tool, request.job);
        request.record = &record;
        request.doOutline = outline;
        request.diagnostics = &sink;
        return request;
    }
    // Carries neither record nor outline choice, so a recalculation has to take both from the
    // stored toolpath. The vectors are fetched when the callback runs, which lets a test swap the
    // selection after the toolpath was made.
    calcRecalcRequest Recalc() {
        calcRecalcRequest request;
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        request.vectors = [this](const mcToolpath&) { return document.SelectedContours(); };
        request.diagnostics = &sink;
        return request;
    }

    CalcJob job;
    Selection document;
    mcToolpathManager manager;
    calcRecalcDriverRegistry drivers;
    RecordingSink sink{IDOK};
    mcPocketParameterData record{utJobContext::Millimetres()};
    mcEndMillTool mill{EngravingData(3.0)};
};

} // namespace

TEST_F(QuickEngrave, TheOutlineCutsOnTheVectorsAndCarriesBothRecords) {
    gxGeometryFilter filter(utJobContext::Millimetres());
    calcQuickEngraveRequest request = Request(mill, true);
    request.filter = &filter;
    mcToolpath* made = CreateQuickEngraveToolpathFromSelection(document, manager, request);
    ASSERT_NE(made, nullptr) << (sink.reported.empty() ? "" : sink.reported.front());
    EXPECT_EQ(made->GetName(), QStringLiteral("Quick Engrave 1"));
    EXPECT_EQ(made->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QString::fromLatin1(kCalcQuickEngraveEditingDialog));
    EXPECT_TRUE(made->GetBool(QStringLiteral("DoOutline"), false, false));
    EXPECT_EQ(made->GetInt(QStringLiteral("_ppdProfileType"), -1, false), int(PROFILE_ON));
    EXPECT_TRUE(mcPocketParameterData::HasParameters(made));
    EXPECT_TRUE(gxGeometryFilter::HasFilterData(made));
    EXPECT_FALSE(made->ParameterExists(QString::fromLatin1(kCalcSimulationMinZKey), UTP_DOUBLE))
        << "an end mill cuts where its moves go";
    EXPECT_EQ(document.previewOf, made->GetId());
    // The level -0.25 lies halfway between the surface and the 0.5 mm cut depth.
    const CutExtent box = CutBox(*made, -0.25);
    // On the vectors means no offset by the tool radius: the box equals the rectangle. Cut outside
    // it, the 3 mm tool would reach from 18.5 to 61.5 in x.
    EXPECT_NEAR(box.minX, 20.0, 1e-6);
    EXPECT_NEAR(box.maxX, 60.0, 1e-6);
    EXPECT_NEAR(box.minY, 20.0, 1e-6);
    EXPECT_NEAR(box.maxY, 40.0, 1e-6);
    EXPECT_NEAR(box.minZ, -0.5, 1e-6);

    // The points are copied out before the recalculation, which may replace the object behind
    // `made`; from there on the toolpath is fetched from the manager again.
    const std::vector<gePoint3> before = CutPoints(*made);
    ASSERT_TRUE(RecalculateToolpath(manager, made, drivers, Recalc()));
    ASSERT_EQ(manager.GetCount(), 1);
    const std::vector<gePoint3> after = CutPoints(*manager.GetToolpath(0));
    // Must stop the test on a mismatch, since the loop indexes `before` by the size of `after`.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(after[i].IsCoincident(before[i], 1e-9)) << i;
    const QString program = Post(*manager.GetToolpath(0), "LinuxCNC_mm.pp");
    ASSERT_FALSE(program.isEmpty());
    EXPECT_FALSE(Interpret(program).empty());
}

TEST_F(QuickEngrave, FillsAreOffsetHatchedOrCrossHatchedInsideTheShape) {
    struct Case {
        const char* name;
        bool hatch, crossHatch;
    };
    for (const Case& c :
         {Case{"offset", false, false}, Case{"hatch", true, false}, Case{"cross hatch", true, true}}) {
        SCOPED_TRACE(c.name);
        manager.DeleteAllToolpaths();
        // The cases share one record, so the id is zeroed to keep an earlier case's toolpath id
        // from being carried into the next.
        record.ToolpathId = GUID{};
        record.DoRasterClearance = c.hatch;
        record.Do2ndRaster = c.crossHatch;
        record.RasterAngle = 30.0;
        mcToolpath* made = CreateQuickEngraveToolpathFromSelection(document, manager, Request(mill, false));
        ASSERT_NE(made, nullptr);
        // The fallback passed in is the opposite of the expected value, so a missing parameter
        // fails the check instead of passing by default. The two raster flags below are read the
        // same way.
        EXPECT_FALSE(made->GetBool(QStringLiteral("DoOutline"), true, false));
        EXPECT_EQ(made->GetString(QStringLiteral("EditingDialog"), QString(), false),
                  QString::fromLatin1(kCalcQuickEngraveEditingDialog));
        EXPECT_EQ(made->GetBool(QStringLiteral("_pkpdDoRaster"), !c.hatch, false), c.hatch);
        EXPECT_EQ(made->GetBool(QStringLiteral("_pkpdDo2ndRaster"), !c.crossHatch, false), c.crossHatch);
        const CutExtent box = CutBox(*made, -0.25);
        // The bounds below only limit the extent, so a nearly empty toolpath could meet them; the
        // count makes sure that something was filled.
        ASSERT_GT(box.count, 8);
        // Engraving fills run the tool's centre up to the vectors.
        EXPECT_GE(box.minX, 20.0 - 1e-6);
        EXPECT_LE(box.maxX, 60.0 + 1e-6);
        EXPECT_GE(box.minY, 20.0 - 1e-6);
        EXPECT_LE(box.maxY, 40.0 + 1e-6);
        EXPECT_NEAR(box.minZ, -0.5, 1e-6);
        const QString program = Post(*made, "LinuxCNC_mm.pp");
        ASSERT_FALSE(program.isEmpty());
        EXPECT_FALSE(Interpret(program).empty());
    }
}

TEST_F(QuickEngrave, RecalculationFollowsMovedVectorsAndKeepsTheFill) {
    record.DoRasterClearance = true;
    mcToolpath* made = CreateQuickEngraveToolpathFromSelection(document, manager, Request(mill, false));
    ASSERT_NE(made, nullptr);
    const GUID id = made->GetId();
    // The same 40 by 20 mm shape moved by 90 in x and 30 in y. It does not overlap the old one, so
    // any move left from the first calculation breaks the bounds.
    document.selection = Rectangles({{110, 50, 150, 70}});
    ASSERT_TRUE(RecalculateToolpath(manager, made, drivers, Recalc()));
    ASSERT_EQ(manager.GetCount(), 1);
    mcToolpath* moved = manager.GetToolpath(0);
    EXPECT_EQ(moved->GetId(), id);
    // Nothing in the recalculation request says fill or outline; a false here shows that the
    // choice was read back from the toolpath.
    EXPECT_FALSE(moved->GetBool(QStringLiteral("DoOutline"), true, false));
    const CutExtent box = CutBox(*moved, -0.25);
    EXPECT_GE(box.minX, 110.0 - 1e-6);
    EXPECT_LE(box.maxX, 150.0 + 1e-6);
    EXPECT_GE(box.minY, 50.0 - 1e-6);
    EXPECT_LE(box.maxY, 70.0 + 1e-6);
}

TEST_F(QuickEngrave, DragAndNoseConeToolsAreSimulatedAtTheirEffectiveDepth) {
    // 90 degree points of 6 mm: a 0.5 mm line presses 0.25 deep; a 10 mm line is wider than the
    // point ever gets, and the floor holds.
    const mcDiamondDragTool narrow(0.5, 90.0, EngravingData(6.0));
    const mcDiamondDragTool wide(10.0, 90.0, EngravingData(6.0));
    const mcVBitTool vbit(90.0, EngravingData(6.0));
    struct Case {
        const char* name;
        const mcTool* tool;
        bool noseCone;
        std::optional<double> depth;
    };
    // The narrow line is 0.25 mm to each side, and at 45 degrees per side that is 0.25 deep. The
    // 10 mm line exceeds the 6 mm point, so 0.1 is expected. The last two cases use the same V-bit
    // and nose-cone depth, and only the flag tells them apart.
    for (const Case& c : {Case{"narrow drag", &narrow, false, 0.25}, Case{"wide drag", &wide, false, 0.1},
                          Case{"nose cone", &vbit, true, 0.3}, Case{"plain", &vbit, false, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        manager.DeleteAllToolpaths();
        record.UseNoseCone = c.noseCone;
        record.NoseConeDepth = 0.3;
        const calcQuickEngraveRequest request = Request(*c.tool, true);
        // Worked out from the same cutter and record as the toolpath, so the stored value can be
        // compared with it exactly further down.
        const std::optional<double> depth = calcEffectiveEngraveDepth(*request.cutter, record);
        ASSERT_EQ(depth.has_value(), c.depth.has_value());
        mcToolpath* made = CreateQuickEngraveToolpathFromSelection(document, manager, request);
        ASSERT_NE(made, nullptr);
        const QString key = QString::fromLatin1(kCalcSimulationMinZKey);
        EXPECT_EQ(made->ParameterExists(key, UTP_DOUBLE), c.depth.has_value());
        if (c.depth) {
            // The point's height is read from its sampled profile.
            EXPECT_NEAR(*depth, *c.depth, 1e-3);
            // The depth is positive downwards and the stored floor is a Z height, hence the sign:
            // 0.25 deep is stored as -0.25.
            EXPECT_DOUBLE_EQ(made->GetDouble(key, 0.0, false), -*depth) << "Z zero on the surface";
        }
    }
}

TEST_F(QuickEngrave, TheDragFloorOfAnInchJobIsFourThousandths) {
    const mcDiamondDragTool wide(10.0, 90.0, EngravingData(6.0));
    // The tool data stays in millimetres and only the job is in inches, so the floor has to follow
    // the unit of the resolved cutter. The 10 mm line is again wider than the 6 mm point.
    const std::optional<mcCutter> cutter = calcResolveCutter(&wide, utJobContext::Inches());
    ASSERT_TRUE(cutter);
    const std::optional<double> depth = calcEffectiveEngraveDepth(*cutter, record);
    ASSERT_TRUE(depth);
    EXPECT_DOUBLE_EQ(*depth, kCalcDragFloorInch);
}

TEST_F(QuickEngrave, NothingSelectedIsSaidOnlyWhenInteractive) {
    document.selection.reset();
    for (bool interactive : {false, true}) {
        calcQuickEngraveRequest request = Request(mill, true);
        request.interactive = interactive;
        EXPECT_EQ(CreateQuickEngraveToolpathFromSelection(document, manager, request), nullptr);
    }
    // Checked after both rounds: a single message for two failed attempts means that the round
    // with `interactive` off stayed silent.
    EXPECT_EQ(sink.reported, std::vector<std::string>{kCalcNoVectorsSelectedId});
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(QuickEngrave, StoredSettingsReadBackWithTheOutlineChoice) {
    record.DoRasterClearance = true;
    record.RasterAngle = 45.0;
    record.UseNoseCone = true;
    record.NumNoseConePasses = 3;
    mcToolpath* made = CreateQuickEngraveToolpathFromSelection(document, manager, Request(mill, false));
    ASSERT_NE(made, nullptr);
    mcPocketParameterData read(utJobContext::Millimetres());
    // Starts as the opposite of what was stored, so that the load has to write it.
    bool outline = true;
    ASSERT_TRUE(LoadQuickEngraveParameters(*made, outline, read, nullptr));
    EXPECT_FALSE(outline);
    EXPECT_TRUE(read.DoRasterClearance);
    EXPECT_DOUBLE_EQ(read.RasterAngle, 45.0);
    EXPECT_EQ(read.NumNoseConePasses, 3);
    EXPECT_DOUBLE_EQ(read.CutDepth, 0.5);
}

} // namespace calcQuickEngraveTest
