// From a selection to a registered toolpath and back: the profile of a rectangle and a circle and
// the V-carving of a letter put into the manager with their parameters and previews, rebuilt by
// the recalculation with the same moves, and accepted by rs274 through a shipped post.
#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "CalcPostSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcCarvingDrivers.h"
#include "calc/calcFromSelection.h"
#include "calc/calcRecalculation.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcVBitTool.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"

#include <gtest/gtest.h>

namespace calcFromSelectionTest {

// The selection of a drawing: contours or characters, and the previews it was handed.
class FakeDocument : public calcSelectionDocument {
public:
    // Each call hands out a copy, so the selection is still there for the recalculation to ask for
    // again. An unset selection gives null, which is how the test with nothing selected gets its
    // case.
    std::unique_ptr<zdContourGroup> SelectedContours() override {
        return selection ? selection->Clone() : nullptr;
    }
    std::vector<std::unique_ptr<zdContourGroup>> SelectedCharacters() override {
        std::vector<std::unique_ptr<zdContourGroup>> copies;
        for (const auto& c : characters)
            copies.push_back(c->Clone());
        return copies;
    }
    // Only the last preview is kept, together with the id of the toolpath it was made for.
    void ShowToolpathPreview(const GUID& toolpath, std::unique_ptr<zdContourGroup> outline,
                             double width) override {
        previewOf = toolpath;
        preview = std::move(outline);
        previewWidth = width;
    }
    std::unique_ptr<zdContourGroup> selection;
    std::vector<std::unique_ptr<zdContourGroup>> characters;
    GUID previewOf{};
    std::unique_ptr<zdContourGroup> preview;
    // Neither test expects a negative width, so a preview that was never shown cannot pass as one
    // of width 0.
    double previewWidth = -1.0;
};

// The step-over follows the diameter at 40 %, so a 6 mm cutter steps 2.4 mm.
mcToolData Cutter(double diameter, double stepDown) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepDown;
    data.Stepover = 0.4 * diameter;
    data.FeedRate = 1000.0;
    data.PlungeRate = 500.0;
    data.ToolNumber = 1;
    return data;
}

class FromSelection : public PostedCut {
protected:
    // Overriding SetUp hides the base version, so PostedCut's own preparation has to be called
    // here. The two drivers cover the two kinds of toolpath that these tests recalculate.
    void SetUp() override {
        PostedCut::SetUp();
        calcRegisterProfileDriver(drivers);
        calcRegisterGravixDriver(drivers);
    }
    calcRecalcRequest Recalc() {
        calcRecalcRequest request;
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        // The vectors come from the same unchanged selection, which is why the rebuilt moves can
        // be expected to match exactly. The lambda captures the fixture, so the request must not
        // outlive the test.
        request.vectors = [this](const mcToolpath&) { return document.SelectedContours(); };
        request.diagnostics = &sink;
        return request;
    }
    // Coordinates are compared with ==, not within a tolerance: the same vectors and settings must
    // give the same numbers again. The size check comes first because the loop indexes both lists.
    static void ExpectSameCuts(const std::vector<gePoint3>& a, const std::vector<gePoint3>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z) << i;
    }
    // An empty program ends the check early, before the interpreter is given nothing to read.
    void ExpectAcceptedByRs274(mcToolpath& toolpath) {
        const QString program = Post(toolpath, "LinuxCNC_mm.pp");
        ASSERT_FALSE(program.isEmpty());
        EXPECT_FALSE(Interpret(program).empty());
    }

    CalcJob job;
    FakeDocument document;
    mcToolpathManager manager;
    calcRecalcDriverRegistry drivers;
    // Questions put to the user are answered with OK, and reported message ids are kept for the
    // tests to compare.
    RecordingSink sink{IDOK};
};

TEST_F(FromSelection, ProfileOfARectangleAndACircle) {
    document.selection = Rectangles({{20, 20, 120, 70}});
    document.selection->AddTail(zdContour::CreateCircle(160, 50, 15.0, 0.001, 0.0));
    // Steps of 3 mm cut the 6 mm depth in two passes.
    const mcEndMillTool mill(Cutter(6.0, 3.0));
    mcProfileParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Profile 1");
    record.CutDepth = 6.0;
    record.Tolerance = 0.01;
    calcProfileRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(&mill, request.job);
    request.record = &record;
    request.diagnostics = &sink;
    mcToolpath* made = CreateProfileToolpathFromSelection(document, manager, request);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(manager.GetCount(), 1);
    // The manager holds the very object that was returned, so the pointer is a view into the
    // manager and not a second toolpath.
    EXPECT_EQ(manager.GetToolpath(0), made);
    EXPECT_EQ(made->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QStringLiteral("uiProfileMachineForm"));
    EXPECT_EQ(made->GetString(QStringLiteral("ToolpathType"), QString(), false),
              QStringLiteral("Profile Outside"));
    // The settings are stored in the toolpath itself, which lets the recalculation below run
    // without being given the record.
    EXPECT_DOUBLE_EQ(made->GetDouble(QStringLiteral("_ppdCutDepth"), 0.0, false), 6.0);
    EXPECT_EQ(document.previewOf, made->GetId());
    ASSERT_TRUE(document.preview);
    // There is one outline for the rectangle and one for the circle, drawn at the cutter's 6 mm
    // width.
    EXPECT_EQ(document.preview->Count(), 2);
    EXPECT_DOUBLE_EQ(document.previewWidth, 6.0);

    // The points are copied out before the recalculation, and the toolpath is fetched from the
    // manager again afterwards, so nothing depends on the old pointer once the toolpath has been
    // rebuilt.
    const std::vector<gePoint3> before = CutPoints(*made);
    ASSERT_TRUE(RecalculateToolpath(manager, made, drivers, Recalc()));
    // A count of one shows that the rebuilt toolpath took the old one's place and was not added
    // beside it.
    ASSERT_EQ(manager.GetCount(), 1);
    ExpectSameCuts(CutPoints(*manager.GetToolpath(0)), before);
    ExpectAcceptedByRs274(*manager.GetToolpath(0));
}

TEST_F(FromSelection, NothingSelectedIsSaidWhenInteractive) {
    const mcEndMillTool mill(Cutter(6.0, 3.0));
    mcProfileParameterData record(utJobContext::Millimetres());
    calcProfileRequest request;
    // The block and position data are left unset because the missing selection should end the call
    // before they matter.
    request.cutter = calcResolveCutter(&mill, request.job);
    request.record = &record;
    request.diagnostics = &sink;
    // Both rounds return null, but the single id expected below shows that only the interactive
    // one reports it. The quiet round runs first into the same sink, so a message from it would
    // show up as a second entry.
    for (bool interactive : {false, true}) {
        request.interactive = interactive;
        EXPECT_EQ(CreateProfileToolpathFromSelection(document, manager, request), nullptr);
    }
    EXPECT_EQ(sink.reported, std::vector<std::string>{kCalcNoVectorsSelectedId});
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(FromSelection, VCarveOfALetter) {
    txtLogicalFont face;
    face.faceName = QStringLiteral("DejaVu Sans");
    txtTtfFont font(face);
    // The outline depends on a font installed on the machine, so the test is skipped where the
    // font cannot be loaded.
    if (font.Status() != txtFontStatus::Ok)
        GTEST_SKIP() << "no DejaVu Sans";
    font.SetHeight(30.0);
    const txtBlock block(QStringLiteral("R"), font, gePoint2(40.0, 30.0), geVector2(1.0, 0.0), false);
    txtCharGroupList characters;
    ASSERT_TRUE(block.GetCharacterOutlines(characters));
    ASSERT_EQ(characters.size(), 1u);
    // The letter's outlines are offered as ordinary selected contours; the list of characters
    // stays empty.
    document.selection = characters.front()->Clone();
    // At 90 degrees a 12 mm bit has a cutting edge 6 mm high, so the 20 mm stepdown never splits
    // the carving into passes.
    const mcVBitTool vbit(90.0, Cutter(12.0, 20.0));
    mcGravixParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("V-Carve 1");
    record.Tolerance = 0.01;
    calcGravixRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    // Only the carving cutter is set, so there is no separate tool for flat areas.
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.record = &record;
    request.diagnostics = &sink;
    mcToolpath* made = CreateGravixToolpathFromSelection(document, manager, request);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(made->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QStringLiteral("GravixFlatToolpathDialog"));
    EXPECT_EQ(made->GetString(QStringLiteral("ToolpathType"), QString(), false),
              QStringLiteral("GravixToolpath"));
    // The toolpath must be given a group id, so the all-zero default is not accepted.
    EXPECT_NE(made->GetGroupId(), GUID{});
    EXPECT_EQ(document.previewOf, made->GetId());
    ASSERT_TRUE(document.preview && !document.preview->IsEmpty());
    // A V-bit's cut has no single width, and the preview is handed over with width 0, unlike the
    // profile's 6.
    EXPECT_EQ(document.previewWidth, 0.0);

    const std::vector<gePoint3> before = CutPoints(*made);
    ASSERT_TRUE(RecalculateToolpath(manager, made, drivers, Recalc()));
    ASSERT_EQ(manager.GetCount(), 1);
    // The carving gets the same exact comparison as the profile, this time through the driver
    // registered for the V-carving dialog.
    ExpectSameCuts(CutPoints(*manager.GetToolpath(0)), before);
    ExpectAcceptedByRs274(*manager.GetToolpath(0));
}

} // namespace calcFromSelectionTest
