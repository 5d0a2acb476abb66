// The job setup form in the started application: the block it sets up, the Z zero it keeps,
// the sizes OK accepts, the drawing following units and material, and everything put back by
// Cancel or by removing the form.
#include "forms/drawing/SheetForm.h"
#include "app/document/job/AppJob.h"

#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneSimulation.h"
#include "cad/CadTestSupport.h"
#include "cad/gxCadLayer.h"
#include "forms/drawing/uiDrawingForms.h"
#include "model/TolvaneModelManager.h"
#include "model/rlfDrawableRelief.h"
#include "support/AppTestHarness.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"
#include "util/gui/utEditNumber.h"
#include "util/utAppServices.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace SheetFormTest {

namespace {
// Command id passed to Run(). The start-up button of the same command is named after it: "item%1"
// gives "item57600".
constexpr int kFileNew = 57600;
// Absolute tolerance, applied to millimetres and inches alike. It leaves room for rounding in
// double arithmetic but not for a value read back from a rounded edit box.
constexpr double kExact = 1e-9;

// Builds blocks both as input and as expected results. The function returns a value, so it has to
// use EXPECT_TRUE: a fatal gtest assertion compiles only in a void function. A refused Setup()
// therefore fails the test but still hands back the block.
mcMaterialBlock Block(bool inMM, double w, double h, double t, int xy, gePoint2 origin, int z) {
    mcMaterialBlock block;
    EXPECT_TRUE(block.Setup(inMM, w, h, t, xy, origin, z));
    return block;
}

// Compares the unit, both origin codes and the six box coordinates; width, height and thickness
// follow from the box. The checks are non-fatal, so one run shows each difference between the two
// blocks.
void ExpectSameBlock(const mcMaterialBlock& a, const mcMaterialBlock& b) {
    EXPECT_EQ(a.IsInMM(), b.IsInMM());
    EXPECT_EQ(a.GetXYOrigin(), b.GetXYOrigin());
    EXPECT_EQ(a.GetZOrigin(), b.GetZOrigin());
    const geBox3& p = a.GetBox();
    const geBox3& q = b.GetBox();
    EXPECT_NEAR(p.min.x, q.min.x, kExact);
    EXPECT_NEAR(p.min.y, q.min.y, kExact);
    EXPECT_NEAR(p.min.z, q.min.z, kExact);
    EXPECT_NEAR(p.max.x, q.max.x, kExact);
    EXPECT_NEAR(p.max.y, q.max.y, kExact);
    EXPECT_NEAR(p.max.z, q.max.z, kExact);
}

// A started application with an open document whose job-setup form is not shown yet.
class SheetFormFixture : public ::testing::Test {
protected:
    // The job's block and the unit are global to the process, so they are copied here, before
    // SetUp() starts the application and the tests overwrite them.
    SheetFormFixture() : m_savedBlock(GetAppMaterialBlock()), m_savedInMM(InMM()) {}
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        // Without the forms registered the new document opens straight to the drawing tab.
        ASSERT_TRUE(harness.Run(kFileNew));
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        uiRegisterDrawingForms(TolvaneApp::FormHost());
    }
    // A test may end with a form still open and the application marked as working. The flag is
    // cleared in a loop because the code does not count on one call being enough; the loop ends
    // when IsAppWorking() reports false.
    void TearDown() override {
        while (IsAppWorking())
            SetAppWorking(false);
    }
    // gtest destroys the fixture even when SetUp() or the test stopped at a fatal assertion, so
    // the globals are put back on those paths too. The body runs before the harness member is
    // destroyed.
    ~SheetFormFixture() override {
        GetAppMaterialBlock() = m_savedBlock;
        SetAppInMM(m_savedInMM);
    }

    // Stores the block as the job's block before running the command, because the form starts from
    // the job's block and Cancel has to return to it. The result is null when the active form is
    // no SheetForm, so callers check it before using it.
    SheetForm* OpenFromCommand(const mcMaterialBlock& block) {
        GetAppMaterialBlock() = block;
        EXPECT_TRUE(harness.Run(kJobSetupCommandId));
        return dynamic_cast<SheetForm*>(harness.Frame().DrawingToolbox()->GetActiveForm());
    }
    // Controls are looked up by id on each call rather than kept, since the tests open and remove
    // several forms in a row.
    QLineEdit* Edit(int id) { return harness.Control<QLineEdit>(id); }
    QAbstractButton* Button(int id) { return harness.Control<QAbstractButton>(id); }
    // Needs an open form, as the looked-up control is used without a check. QLineEdit::setText()
    // emits textChanged but not textEdited, so a form that listened only for the latter would miss
    // these changes.
    void Type(int id, const QString& text) { Edit(id)->setText(text); }
    // In Qt click() does nothing on a disabled button. A Click(kSheetOk) with OK greyed therefore
    // passes silently, and it is the expectations after it that fail.
    void Click(int id) { Button(id)->click(); }

    // x and y are the lower left corner: (100, 50, 20) spans 100 to 120 in x. The raw pointer is
    // taken before release() gives the object up to the layer, and the caller must not delete it.
    gxCadContour* AddSquare(double x, double y, double size) {
        auto object = cadtest::ContourObject(cadtest::Square(x, y, size));
        gxCadContour* raw = object.get();
        EXPECT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(object.release(), true));
        return raw;
    }
    // Boxes come layer by layer and in object order within a layer. The tests rely on that order:
    // front() is the square added first, and two lists are compared index by index.
    std::vector<geBox2> ObjectBoxes() {
        std::vector<geBox2> boxes;
        for (const auto& layer : document->Layers().Layers())
            for (const gxCadObject* object : layer->Objects())
                boxes.push_back(object->GetBoundingBox());
        return boxes;
    }
    // The sizes must match before the loop, which indexes both lists by the length of the first. A
    // fatal failure here leaves this helper, not the test that called it.
    static void ExpectSameBoxes(const std::vector<geBox2>& a, const std::vector<geBox2>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].min.x, b[i].min.x, kExact) << i;
            EXPECT_NEAR(a[i].min.y, b[i].min.y, kExact) << i;
            EXPECT_NEAR(a[i].max.x, b[i].max.x, kExact) << i;
            EXPECT_NEAR(a[i].max.y, b[i].max.y, kExact) << i;
        }
    }

    AppTestHarness harness;
    // Borrowed from the application; null until SetUp() has run the new-file command.
    TolvaneCadDoc* document = nullptr;

private:
    mcMaterialBlock m_savedBlock;
    bool m_savedInMM;
};
} // namespace

// Checks Setup() alone, without the application. Width 100 and height 50 around (0, 0) give -50 to
// 50 and -25 to 25; with Z zero on top, thickness 18 reaches down to -18.
TEST(SheetFormSetup, CentreOriginWithZOnTopLiesAroundTheOrigin) {
    mcMaterialBlock block;
    ASSERT_TRUE(block.Setup(true, 100, 50, 18, CENTRE, gePoint2(0, 0), Z_TOP));
    const geBox3& box = block.GetBox();
    EXPECT_DOUBLE_EQ(box.min.x, -50);
    EXPECT_DOUBLE_EQ(box.min.y, -25);
    EXPECT_DOUBLE_EQ(box.min.z, -18);
    EXPECT_DOUBLE_EQ(box.max.x, 50);
    EXPECT_DOUBLE_EQ(box.max.y, 25);
    EXPECT_DOUBLE_EQ(box.max.z, 0);
}

// Starts from a block that differs in size, XY origin and Z zero, so no expected value can be left
// over from the opening state.
TEST_F(SheetFormFixture, TypedCentreJobBecomesTheJobsBlockOnOk) {
    SheetForm* form = OpenFromCommand(Block(true, 300, 200, 10, BLC, {0, 0}, Z_BOTTOM));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(SheetForm::IsOpen());
    Type(kSheetWidth, QStringLiteral("100"));
    Type(kSheetHeight, QStringLiteral("50"));
    Type(kSheetThickness, QStringLiteral("18"));
    Click(kSheetZSurface);
    Click(kSheetXYCentre);
    Click(kSheetOk);
    ExpectSameBlock(GetAppMaterialBlock(), Block(true, 100, 50, 18, CENTRE, {0, 0}, Z_TOP));
    // The form has already left the toolbox when its report is read, so the object must outlive
    // its removal. No events are processed in between, and none should be added before these
    // reads.
    EXPECT_TRUE(form->GetOkReport().settingsChanged);
    EXPECT_TRUE(form->GetOkReport().zChanged);
    EXPECT_FALSE(harness.Frame().DrawingToolbox()->HasActiveForm()) << "OK takes the form away";
    EXPECT_FALSE(SheetForm::IsOpen());
    // The default of -1 tells a missing entry from a stored 0, so this passes only if OK really
    // wrote the value. The document's own entry is checked the same way below.
    EXPECT_EQ(utGetProfileInt(QString::fromLatin1(kSheetFormSection), QStringLiteral("PlateOrCylinder"), -1),
              0)
        << "always a flat plate";
    EXPECT_EQ(document->GetInt(QStringLiteral("PlateOrCylinder"), -1, false), 0);
}

// Does not use the fixture, because that one opens a document in SetUp(). The job's block is
// global and exists without one, and the command must still run and OK must still write to it.
TEST(SheetFormWithoutDocument, StillEditsTheJobsBlock) {
    const mcMaterialBlock saved = GetAppMaterialBlock();
    {
        // The inner scope ends the application before the saved block is put back, so nothing the
        // application does while closing can overwrite the restored value.
        AppTestHarness harness;
        ASSERT_TRUE(harness.Start());
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        GetAppMaterialBlock() = Block(true, 100, 50, 10, BLC, {0, 0}, Z_TOP);
        ASSERT_TRUE(harness.Run(kJobSetupCommandId));
        ASSERT_NE(dynamic_cast<SheetForm*>(harness.Frame().DrawingToolbox()->GetActiveForm()), nullptr);
        harness.Control<QLineEdit>(kSheetWidth)->setText(QStringLiteral("300"));
        harness.Control<QAbstractButton>(kSheetOk)->click();
        EXPECT_NEAR(GetAppMaterialBlock().GetWidth(), 300, kExact);
    }
    GetAppMaterialBlock() = saved;
}

// OK on an untouched form keeps the job's block exactly: the Z zero it was stored with, and
// sizes and offsets with more decimals than the boxes show.
TEST_F(SheetFormFixture, UntouchedOkKeepsTheStoredBlock) {
    // A form that rebuilt the block from its edit texts would fail here. Shown with four decimals,
    // for instance, 12.3456789 would come back as 12.3457, about 2e-5 off and far outside kExact.
    // The third case repeats this in inches with an offset top-right origin.
    const struct {
        const char* name;
        mcMaterialBlock block;
    } cases[] = {
        {"Z zero at the centre", Block(true, 100, 50, 18, CENTRE, {0, 0}, Z_CENTRE)},
        {"thickness finer than the box", Block(true, 120, 80, 12.3456789, BLC, {0, 0}, Z_TOP)},
        {"offset finer than the box", Block(false, 10, 8, 0.75, TRC, {3.1234567, -2.7654321}, Z_BOTTOM)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetForm* form = OpenFromCommand(c.block);
        ASSERT_NE(form, nullptr);
        Click(kSheetOk);
        ExpectSameBlock(GetAppMaterialBlock(), c.block);
        EXPECT_FALSE(form->GetOkReport().settingsChanged);
        EXPECT_FALSE(form->GetOkReport().zChanged);
        EXPECT_FALSE(form->GetOkReport().surfaceMoved);
        // Lets work queued by OK run before the next round opens another form. The reports are
        // read above this line, while the form is known to be usable.
        AppTestHarness::ProcessEvents();
    }
}

// With Z zero at the centre an 18 mm block reaches from -9 to 9. Choosing the table puts the
// surface at 18, so the report has to show both a Z change and a moved surface.
TEST_F(SheetFormFixture, CentreZZeroOpensAsCentreAndAChangeCounts) {
    SheetForm* form = OpenFromCommand(Block(true, 100, 50, 18, CENTRE, {0, 0}, Z_CENTRE));
    ASSERT_NE(form, nullptr);
    ASSERT_NE(Button(kSheetZCentre), nullptr);
    EXPECT_FALSE(Button(kSheetZCentre)->isHidden());
    EXPECT_TRUE(Button(kSheetZCentre)->isChecked());
    EXPECT_FALSE(Button(kSheetZTable)->isChecked());
    EXPECT_FALSE(Button(kSheetZSurface)->isChecked());

    Click(kSheetZTable);
    Click(kSheetOk);
    EXPECT_EQ(GetAppMaterialBlock().GetZOrigin(), Z_BOTTOM);
    EXPECT_TRUE(form->GetOkReport().zChanged);
    EXPECT_TRUE(form->GetOkReport().surfaceMoved);
}

// Components stand on the material's bottom whichever face holds Z zero: OK moves the modelling
// plane and the composite model with it.
TEST_F(SheetFormFixture, OkStandsTheModelOnTheMaterialsBottom) {
    // The document needs a component before it has a composite model whose height can be checked.
    // The shape does not matter here, so a flat 4 x 4 grid will do.
    cmMeshModel grid(4, 4, 40.0, 40.0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            grid.SetHeight(i, j, 2.0f);
    ASSERT_NE(document->GetModelManager().CreateComponent(grid, cmCreateComponentOptions{}), nullptr);
    // The plane is where the material's bottom lies after OK: -18 with Z zero on the surface of an
    // 18 mm block, 0 with Z zero on the table. The last row clicks the choice that is already set,
    // so the plane has to be placed even when the block stays the same.
    const struct {
        int from, click;
        double plane; // mm
    } cases[] = {
        {Z_BOTTOM, kSheetZSurface, -18.0}, {Z_TOP, kSheetZTable, 0.0}, {Z_TOP, kSheetZSurface, -18.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        // A height that no case expects. If OK left the plane alone, 99 would remain and the check
        // below would fail.
        document->GetModelManager().SetModelingPlaneHeight(99.0);
        ASSERT_NE(OpenFromCommand(Block(true, 100, 50, 18, BLC, {0, 0}, c.from)), nullptr);
        Click(c.click);
        Click(kSheetOk);
        EXPECT_EQ(document->GetModelManager().GetModelingPlaneHeight(), c.plane);
        ASSERT_NE(document->GetModelManager().GetCompositeModel(), nullptr);
        // The composite stores its origin as a float, so the expected value is narrowed too. An
        // exact comparison works because -18 and 0 have exact float values.
        EXPECT_EQ(document->GetModelManager().GetCompositeModel()->GetOriginZ(), float(c.plane));
        AppTestHarness::ProcessEvents();
    }
}

TEST_F(SheetFormFixture, CentreChoiceIsOfferedOnlyToAJobThatHasIt) {
    ASSERT_NE(OpenFromCommand(Block(true, 100, 50, 18, BLC, {0, 0}, Z_TOP)), nullptr);
    // isHidden() tells whether the button itself was hidden, whatever the state of the window
    // around it; isVisible() would also be false in a window that is not shown.
    EXPECT_TRUE(Button(kSheetZCentre)->isHidden());
    EXPECT_TRUE(Button(kSheetZSurface)->isChecked());
}

TEST_F(SheetFormFixture, OkNeedsEverySizeAboveZero) {
    ASSERT_NE(OpenFromCommand(Block(true, 100, 50, 18, BLC, {0, 0}, Z_TOP)), nullptr);
    // The rows run on one open form, so they also check the way back: after three disabled rows,
    // the last one needs OK enabled again. Each of the three sizes is zero in one row, and
    // thickness is also tried negative.
    const struct {
        const char* width;
        const char* height;
        const char* thickness;
        bool okEnabled;
    } cases[] = {
        {"100", "50", "18", true}, {"100", "50", "0", false}, {"100", "50", "-3", false},
        {"0", "50", "18", false},  {"100", "0", "18", false}, {"100", "50", "0.01", true},
    };
    for (const auto& c : cases) {
        Type(kSheetWidth, QString::fromLatin1(c.width));
        Type(kSheetHeight, QString::fromLatin1(c.height));
        Type(kSheetThickness, QString::fromLatin1(c.thickness));
        EXPECT_EQ(Button(kSheetOk)->isEnabled(), c.okEnabled)
            << c.width << " x " << c.height << " x " << c.thickness;
    }
}

// For an existing job a change of unit keeps the physical size: 250 mm / 25.4 = 9.842519685 in.
// The drawing is converted with it, so the square's left edge moves from 100 to about 3.937.
TEST_F(SheetFormFixture, InchesFromTheCommandScaleJobAndDrawing) {
    AddSquare(100, 50, 20);
    SheetForm* form = OpenFromCommand(Block(true, 250, 250, 10, BLC, {0, 0}, Z_TOP));
    ASSERT_NE(form, nullptr);
    Click(kSheetInches);
    EXPECT_FALSE(form->GetWorkingBlock().IsInMM());
    EXPECT_NEAR(form->GetWorkingBlock().GetWidth(), 9.842519685, 1e-9);
    EXPECT_NEAR(form->GetWorkingBlock().GetHeight(), 9.842519685, 1e-9);
    // The click changes the form's working block at once and leaves the preview pending. Calling
    // Preview() directly brings it to the job and the drawing without the test having to wait.
    EXPECT_TRUE(form->IsPreviewPending());
    form->Preview();
    EXPECT_NEAR(GetAppMaterialBlock().GetWidth(), 9.842519685, 1e-9);
    const geBox2 box = ObjectBoxes().front();
    EXPECT_NEAR(box.min.x, 100 / 25.4, 1e-6);
    EXPECT_NEAR(box.min.y, 50 / 25.4, 1e-6);
    EXPECT_NEAR(box.max.x, 120 / 25.4, 1e-6);
}

TEST_F(SheetFormFixture, ScaleDataWithJobUsesTheSmallerRatio) {
    // The factor is the smaller of new width / 100 and new height / 50. For 200 x 50 that is
    // min(2, 1) = 1, for 200 x 100 min(2, 2) = 2, and for 50 x 100 min(0.5, 2) = 0.5.
    const struct {
        const char* width;
        const char* height;
        double factor;
    } cases[] = {{"200", "50", 1.0}, {"200", "100", 2.0}, {"50", "100", 0.5}};
    AddSquare(10, 10, 10);
    for (const auto& c : cases) {
        SheetForm* form = OpenFromCommand(Block(true, 100, 50, 10, BLC, {0, 0}, Z_TOP));
        ASSERT_NE(form, nullptr);
        Click(kSheetScaleData);
        Type(kSheetWidth, QString::fromLatin1(c.width));
        Type(kSheetHeight, QString::fromLatin1(c.height));
        form->Preview();
        const geBox2 box = ObjectBoxes().front();
        // Scaling is about the drawing origin, so the position changes with the size: factor 2
        // takes the square from 10..20 to 20..40.
        EXPECT_NEAR(box.min.x, 10 * c.factor, kExact) << c.width << " x " << c.height;
        EXPECT_NEAR(box.max.x, 20 * c.factor, kExact) << c.width << " x " << c.height;
        // Cancel puts the square back to 10..20. The next round depends on it, as the square is
        // added once and the factors would otherwise multiply.
        Click(kSheetCancel);
        AppTestHarness::ProcessEvents();
    }
}

// With its top-right corner at (0, 0) the block covers -100..0 by -50..0, so its middle is (-50,
// -25). The two squares together cover 10..34 by 10..24 with their middle at (22, 17), which makes
// the move (-72, -42).
TEST_F(SheetFormFixture, CentreDataPutsTheDrawingsMiddleOnTheMaterial) {
    AddSquare(10, 10, 10);
    AddSquare(30, 20, 4);
    SheetForm* form = OpenFromCommand(Block(true, 100, 50, 10, TRC, {0, 0}, Z_TOP));
    ASSERT_NE(form, nullptr);
    Click(kSheetCentreData);
    // Merge() has to treat the fresh box as empty. If it counted as the point (0, 0), the moved
    // drawing at -62..-38 would measure 62 wide instead of 24.
    geBox2 all;
    for (const geBox2& box : ObjectBoxes())
        all.Merge(box);
    EXPECT_NEAR((all.min.x + all.max.x) / 2, -50, kExact) << "the block lies left of its top-right origin";
    EXPECT_NEAR((all.min.y + all.max.y) / 2, -25, kExact);
    EXPECT_NEAR(all.max.x - all.min.x, 24, kExact) << "moved, not scaled";
    // No Preview() is called after either click: this tick box acts on the drawing immediately,
    // unlike a typed size or a change of unit.
    Click(kSheetCentreData);
    EXPECT_NEAR(ObjectBoxes().front().min.x, 10, kExact) << "unticked: back where it was";
}

// Several previews (size, origin, centring, units) in a row, then the form goes without OK:
// by Cancel, or taken away by the toolbox.
class SheetFormRevert : public SheetFormFixture {
protected:
    // Leaves the form open with both the job and the drawing changed. The first preview scales by
    // min(300 / 100, 170 / 50) = 3; the second adds the centred origin and the conversion to
    // inches.
    void PreviewSeveralChanges() {
        AddSquare(10, 10, 10);
        AddSquare(-35.5, 12.25, 3.3);
        // Recorded before the form opens, so the comparison is with the drawing as the user left
        // it.
        before = ObjectBoxes();
        opening = Block(true, 100, 50, 10, BLC, {0, 0}, Z_TOP);
        form = OpenFromCommand(opening);
        ASSERT_NE(form, nullptr);
        Click(kSheetScaleData);
        Type(kSheetWidth, QStringLiteral("300"));
        Type(kSheetHeight, QStringLiteral("170"));
        form->Preview();
        Click(kSheetCentreData);
        Click(kSheetXYCentre);
        Click(kSheetInches);
        form->Preview();
        // These two checks keep the revert tests meaningful: if the previews had changed nothing,
        // restoring would succeed trivially.
        ASSERT_FALSE(GetAppMaterialBlock().IsInMM()) << "the previews reached the job";
        ASSERT_GT(std::fabs(ObjectBoxes().front().min.x - before.front().min.x), 1.0) << "and the drawing";
    }
    SheetForm* form = nullptr;
    mcMaterialBlock opening;
    std::vector<geBox2> before;
};

// The boxes must return to within 1e-9 although they were scaled, moved and converted. The
// comparison follows the click directly, so the restoring has to be complete when Cancel returns.
TEST_F(SheetFormRevert, CancelRestoresDrawingAndBlock) {
    PreviewSeveralChanges();
    Click(kSheetCancel);
    ExpectSameBoxes(ObjectBoxes(), before);
    ExpectSameBlock(GetAppMaterialBlock(), opening);
    EXPECT_FALSE(harness.Frame().DrawingToolbox()->HasActiveForm());
}

TEST_F(SheetFormRevert, RemovalWithoutOkOrCancelRestoresDrawingAndBlock) {
    PreviewSeveralChanges();
    // The toolbox removes the form without either button being pressed, so the form has to undo
    // its previews as part of being removed.
    ASSERT_TRUE(harness.Frame().DrawingToolbox()->RemoveActiveForm());
    ExpectSameBoxes(ObjectBoxes(), before);
    ExpectSameBlock(GetAppMaterialBlock(), opening);
    EXPECT_FALSE(SheetForm::IsOpen());
}

// A new thickness moves the surface only when Z zero is not on it: that decides between the
// "recalculate everything" notice and the list of toolpaths cutting through.
TEST_F(SheetFormFixture, ThicknessAloneMovesTheSurfaceOnlyOffTheTop) {
    // Going from 18 to 12 mm, the surface stays at 0 with Z zero on top, drops from 18 to 12 with
    // Z zero on the table, and from 9 to 6 with Z zero at the centre.
    const struct {
        int zOrigin;
        bool surfaceMoved;
    } cases[] = {{Z_TOP, false}, {Z_BOTTOM, true}, {Z_CENTRE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zOrigin);
        SheetForm* form = OpenFromCommand(Block(true, 100, 50, 18, BLC, {0, 0}, c.zOrigin));
        ASSERT_NE(form, nullptr);
        Type(kSheetThickness, QStringLiteral("12"));
        Click(kSheetOk);
        EXPECT_NEAR(GetAppMaterialBlock().GetThickness(), 12, kExact);
        EXPECT_EQ(GetAppMaterialBlock().GetZOrigin(), c.zOrigin);
        // Thickness is reported through zChanged, even though the Z origin itself is the same;
        // settingsChanged stays false for it.
        EXPECT_FALSE(form->GetOkReport().settingsChanged);
        EXPECT_TRUE(form->GetOkReport().zChanged);
        EXPECT_EQ(form->GetOkReport().surfaceMoved, c.surfaceMoved);
        AppTestHarness::ProcessEvents();
    }
}

// A changed block is simulated again on OK, not left without material in 3D: the uncut top of
// a block with Z zero on the table lies at its new thickness.
TEST_F(SheetFormFixture, OkCutsTheSimulationAgainOnTheChangedBlock) {
    SheetForm* form = OpenFromCommand(Block(true, 100, 50, 18, BLC, {0, 0}, Z_BOTTOM));
    ASSERT_NE(form, nullptr);
    // Simulating first gives the document a result for the 18 mm block, so a simulation merely
    // kept from before would show 18 and fail.
    ASSERT_TRUE(document->SimulateToolpath());
    Type(kSheetThickness, QStringLiteral("12"));
    Click(kSheetOk);
    AppTestHarness::ProcessEvents();
    ASSERT_TRUE(document->HasSimulation());
    const cmMeshModel& grid = document->GetSimulation()->Model();
    // Grid heights are relative to the model's origin, so the two are added to get the height in
    // the job. (50, 25) is the middle of the block; the tolerance is wider than kExact because the
    // model works with floats.
    EXPECT_NEAR(grid.GetHeightAt(50, 25) + grid.GetOriginZ(), 12.0, 1e-3);
}

// The bottom-left origin at (5, 7) is also the block's lowest corner. Clearing the tick zeroes and
// disables the offset, and after the preview that corner lies at (0, 0).
TEST_F(SheetFormFixture, UntickingTheOffsetMovesTheOriginToTheDrawingOrigin) {
    SheetForm* form = OpenFromCommand(Block(true, 100, 50, 10, BLC, {5, 7}, Z_TOP));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(Button(kSheetUseOffset)->isChecked()) << "an origin off the drawing origin ticks it";
    EXPECT_NEAR(utGetEditDouble(Edit(kSheetOffsetX)), 5, kExact);
    Click(kSheetUseOffset);
    EXPECT_EQ(utGetEditDouble(Edit(kSheetOffsetX)), 0.0);
    EXPECT_EQ(utGetEditDouble(Edit(kSheetOffsetY)), 0.0);
    EXPECT_FALSE(Edit(kSheetOffsetX)->isEnabled());
    EXPECT_TRUE(form->IsPreviewPending());
    form->Preview();
    EXPECT_NEAR(GetAppMaterialBlock().GetBox().min.x, 0, kExact);
    EXPECT_NEAR(GetAppMaterialBlock().GetBox().min.y, 0, kExact);
}

TEST_F(SheetFormFixture, OkFromTheCommandMarksTheJobModified) {
    // Cleared first, so that the flag seen after OK can come only from the form. The block is not
    // edited here: OK on the command's form marks the job modified even then.
    document->SetModifiedFlag(false);
    ASSERT_NE(OpenFromCommand(Block(true, 100, 50, 10, BLC, {0, 0}, Z_TOP)), nullptr);
    Click(kSheetOk);
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(harness.Frame().DrawingToolbox()->FindGroup(DrawingGroupRows().front().groupId) != nullptr)
        << "the drawing commands come back";
}

// Shows the form through the application with a request instead of the command. Whether the file
// was imported decides if scaling the drawing is offered; the unit can be chosen in both cases.
TEST_F(SheetFormFixture, OpenedFileWithoutMaterialCannotCancel) {
    const struct { bool imported; } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        GetAppMaterialBlock() = Block(true, 100, 50, 25, BLC, {0, 0}, Z_TOP);
        JobSetupRequest request;
        request.origin = JobSetupOrigin::OpenedWithoutMaterial;
        request.document = document;
        request.imported = c.imported;
        ASSERT_TRUE(harness.App().ShowJobSetupForm(request));
        ASSERT_NE(dynamic_cast<SheetForm*>(harness.Frame().DrawingToolbox()->GetActiveForm()), nullptr);
        EXPECT_FALSE(Button(kSheetCancel)->isEnabled());
        EXPECT_TRUE(Button(kSheetInches)->isEnabled());
        EXPECT_EQ(Button(kSheetScaleData)->isEnabled(), c.imported);
        EXPECT_FALSE(harness.App().ShowJobSetupForm(request)) << "one job-setup form at a time";
        // With Cancel disabled, OK closes the form. The next round needs that, since a second
        // request is refused while a form is open.
        Click(kSheetOk);
        AppTestHarness::ProcessEvents();
    }
}

TEST_F(SheetFormFixture, SecondCommandWhileOpenKeepsTheForm) {
    SheetForm* form = OpenFromCommand(Block(true, 100, 50, 10, BLC, {0, 0}, Z_TOP));
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(harness.Run(kJobSetupCommandId)) << "greyed while the form is open";
    // The pointer must be the same, which shows that the open form was neither replaced nor
    // rebuilt and the entries in it are not lost.
    EXPECT_EQ(harness.Frame().DrawingToolbox()->GetActiveForm(), form);
}

// New documents: the form in the start-up toolbox, with the stored block of new jobs.
class SheetFormNewDocument : public ::testing::Test {
protected:
    // The globals are copied before the unit is changed, so the destructor restores what was there
    // before this fixture.
    SheetFormNewDocument() : m_savedBlock(GetAppMaterialBlock()), m_savedInMM(InMM()) {
        // A first start in a metric locale: the job's block is in millimetres.
        GetAppMaterialBlock().SetInMM(true, false);
    }
    ~SheetFormNewDocument() override {
        while (IsAppWorking())
            SetAppWorking(false);
        GetAppMaterialBlock() = m_savedBlock;
        SetAppInMM(m_savedInMM);
    }
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        // Registered before any new-file command, the reverse of SheetFormFixture. That order is
        // what makes a new document open the form in the start-up toolbox.
        uiRegisterDrawingForms(TolvaneApp::FormHost());
    }
    // Asks the toolbox again on each call and gives null when its active form is no SheetForm or
    // there is none.
    SheetForm* StartupForm() {
        return dynamic_cast<SheetForm*>(harness.Frame().StartupToolbox()->GetActiveForm());
    }
    AppTestHarness harness;

private:
    mcMaterialBlock m_savedBlock;
    bool m_savedInMM;
};

TEST_F(SheetFormNewDocument, EmptyRegistryGivesTheDefaultBlockAndOkStoresIt) {
    const QString section = QString::fromLatin1(kNewFileMaterialSection);
    // A precondition: with a stored block in the profile the form would open with that one and the
    // default sizes below would not apply.
    ASSERT_TRUE(utGetProfileString(section, QStringLiteral("MaxX"), QString()).isEmpty());
    ASSERT_TRUE(harness.Run(kFileNew));
    SheetForm* form = StartupForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->GetOptions().newFile);
    EXPECT_FALSE(harness.App().StartupPanelShowsTasks()) << "the start-up panel has its job-setup look";
    EXPECT_TRUE(harness.Control<QAbstractButton>(kSheetMM)->isChecked());
    EXPECT_NEAR(form->GetWorkingBlock().GetWidth(), 250, kExact);
    EXPECT_NEAR(form->GetWorkingBlock().GetHeight(), 250, kExact);
    EXPECT_NEAR(form->GetWorkingBlock().GetThickness(), 10, kExact);
    harness.Control<QAbstractButton>(kSheetOk)->click();
    for (const char* key : {"InMM", "ZOrigin", "XYOrigin", "MinX", "MinY", "MinZ", "MaxX", "MaxY", "MaxZ"})
        EXPECT_FALSE(utGetProfileString(section, QString::fromLatin1(key), QString()).isEmpty()) << key;
    // Loading into a fresh block checks the stored values as well as the presence of the keys,
    // including unit and origins.
    mcMaterialBlock stored;
    stored.LoadFromRegistry(section);
    ExpectSameBlock(stored, Block(true, 250, 250, 10, BLC, {0, 0}, Z_TOP));
    EXPECT_FALSE(harness.Frame().IsStartupMode()) << "the drawing tab takes over";
    // The start-up mode ends within the click, but the panel gets its task look back only after
    // events have run.
    AppTestHarness::ProcessEvents();
    EXPECT_TRUE(harness.App().StartupPanelShowsTasks());
    EXPECT_FALSE(harness.App().GetTolvaneCadDoc()->IsModified());
}

// A new job has no physical size to preserve, so 250 mm becomes 250 inches. The same click on a
// form opened by the command converts to 9.84 inches instead.
TEST_F(SheetFormNewDocument, InchesKeepTheNumbers) {
    ASSERT_TRUE(harness.Run(kFileNew));
    SheetForm* form = StartupForm();
    ASSERT_NE(form, nullptr);
    harness.Control<QAbstractButton>(kSheetInches)->click();
    EXPECT_FALSE(form->GetWorkingBlock().IsInMM());
    EXPECT_NEAR(form->GetWorkingBlock().GetWidth(), 250, kExact);
    EXPECT_NEAR(form->GetWorkingBlock().GetHeight(), 250, kExact);
    form->Preview();
    EXPECT_FALSE(GetAppMaterialBlock().IsInMM());
    EXPECT_NEAR(GetAppMaterialBlock().GetWidth(), 250, kExact) << "the job takes the numbers as inches";
}

TEST_F(SheetFormNewDocument, ShowsForEveryNewDocumentAndCancelAbandonsIt) {
    // The second round shows that abandoning one job leaves the application able to start another,
    // with the form shown again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(harness.Run(kFileNew));
        ASSERT_NE(StartupForm(), nullptr);
        ASSERT_TRUE(harness.App().HasCadDoc());
        harness.Control<QAbstractButton>(kSheetCancel)->click();
        // Dropping the document is not expected to be finished when the click returns, so two
        // rounds of events run before the state is checked.
        AppTestHarness::ProcessEvents();
        AppTestHarness::ProcessEvents();
        EXPECT_FALSE(harness.App().HasCadDoc());
        EXPECT_TRUE(GetAppMaterialBlock().IsEmpty()) << "the abandoned job has no material";
        EXPECT_TRUE(harness.Frame().IsStartupMode());
        EXPECT_TRUE(harness.App().StartupPanelShowsTasks()) << "the tasks are back";
    }
}

// A new job set up in the start-up pane: the panel keeps its pictures, at their places' sizes,
// and frames the form in a rounded box of the form's colour; Cancel brings the tasks' look back.
TEST_F(SheetFormNewDocument, TheStartupPaneFramesTheJobSetupForm) {
    harness.Frame().resize(1280, 900);
    harness.Frame().show();
    AppTestHarness::ProcessEvents();
    TolvaneAppToolbox* toolbox = harness.Frame().StartupToolbox();
    auto* newButton = toolbox->findChild<QAbstractButton*>(QStringLiteral("item%1").arg(kFileNew));
    ASSERT_NE(newButton, nullptr);
    // A real mouse click on the panel's button, unlike Run(), also covers the way from the button
    // to the posted command. This is why the frame is shown first.
    QTest::mouseClick(newButton, Qt::LeftButton);
    AppTestHarness::ProcessEvents(); // the posted command
    AppTestHarness::ProcessEvents(); // the form's group shown
    ASSERT_NE(StartupForm(), nullptr);
    auto* look = dynamic_cast<StartupTaskPanelPaintManager*>(toolbox->GetPaintManager());
    ASSERT_NE(look, nullptr);
    EXPECT_FALSE(look->GetOptions().startupLook);
    EXPECT_FALSE(look->GradientSwitch());
    EXPECT_EQ(look->Background().light, kTaskPanelLight) << "the plain pair, not the lightened one";
    QWidget* content = toolbox->GetTaskPanel()->Content();
    EXPECT_EQ(look->TopPictureRect(content->size()).size(), QSize(223, 90));
    EXPECT_EQ(look->BottomPictureRect(content->size()).width(), 240);
    const uiTaskPanelGroups groups = toolbox->GroupsForPainting();
    const QRect frame = look->GroupFrameRect(groups);
    ASSERT_FALSE(frame.isEmpty());
    // Frame, form and grabbed image are compared in the coordinates of the panel's content widget,
    // so the form's position is mapped there.
    const QRect form(StartupForm()->mapTo(content, QPoint()), StartupForm()->size());
    EXPECT_TRUE(frame.contains(form)) << "the form stands in the frame";
    const QImage image = content->grab().toImage();
    const int x = form.center().x();
    // QRect::bottom() is the last row inside the rectangle. Three rows above it lies the face,
    // three rows below it the panel's background, both clear of the frame's edge. Reading pixels
    // at layout positions assumes a device pixel ratio of 1.
    EXPECT_EQ(QColor(image.pixel(x, frame.bottom() - 3)), groups.client) << "the frame's face below the form";
    EXPECT_NE(QColor(image.pixel(x, frame.bottom() + 3)), groups.client) << "the gradient below the frame";

    auto* cancel = harness.Control<QAbstractButton>(kSheetCancel);
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    AppTestHarness::ProcessEvents();
    AppTestHarness::ProcessEvents();
    // Fetched again, because the toolbox may have exchanged its paint manager when the form went
    // and the old pointer would then be stale.
    look = dynamic_cast<StartupTaskPanelPaintManager*>(toolbox->GetPaintManager());
    ASSERT_NE(look, nullptr);
    EXPECT_TRUE(look->GetOptions().startupLook);
    EXPECT_TRUE(look->GradientSwitch());
    EXPECT_TRUE(look->GroupFrameRect(toolbox->GroupsForPainting()).isEmpty()) << "the tasks stand unframed";
    EXPECT_EQ(look->TopPictureRect(content->size()).size(), QSize(223, 90));
}

} // namespace SheetFormTest
