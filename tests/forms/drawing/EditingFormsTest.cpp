// The drawing toolbox's editing forms as a user works them (move, size, rotate, mirror, array copy,
// offset, the shapes, measure and text on a curve): each opened from its command, its boxes typed into, its
// buttons clicked, the result one undo step, and Close bringing the command groups back.
#include "forms/drawing/BlockCopyForm.h"
#include "forms/drawing/CCircleForm.h"
#include "forms/drawing/COffsetForm.h"
#include "forms/drawing/JoinForm.h"
#include "forms/drawing/MirrorForm.h"
#include "forms/drawing/MoveForm.h"
#include "forms/drawing/PolygonStarForms.h"
#include "forms/drawing/RectangleEllipseForm.h"
#include "forms/drawing/RotateForm.h"
#include "forms/drawing/SizeForm.h"
#include "forms/drawing/uiCurveFitForm.h"
#include "forms/drawing/uiFilletForm.h"
#include "forms/drawing/uiMeasureForm.h"
#include "forms/drawing/uiPasteAlongVectors.h"
#include "forms/drawing/uiPolylineForm.h"
#include "forms/drawing/uiTrimForm.h"
#include "forms/drawing/uiWrapTextDialog.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxBitmapImage.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxMeasureTool.h"
#include "cad/gxSelectionList.h"
#include "calc/calcTransformForms.h"
#include "forms/drawing/uiDrawingForms.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "model/TolvaneModelManager.h"
#include "model/cmMeshModel.h"
#include "support/AppTestHarness.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"
#include "util/gui/utUpDownButtons.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace EditingFormsTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kEditUndo = 57643;

// Runs the application with a fresh job and its drawing commands shown. The helpers send real
// mouse and key events to the widgets and then process events, so a check that follows sees the
// form and the document settled. The harness owns the application, and document is only a pointer
// borrowed from it.
class EditingForms : public ::testing::Test {
protected:
    // The form settings are shared by the whole process, so a test would otherwise open its forms
    // with what the test before it typed. They are reset before the application starts. A failed
    // ASSERT in here makes gtest skip the test body.
    void SetUp() override {
        MoveForm::Settings() = MoveFormSettings{};
        SizeForm::Settings() = SizeFormSettings{};
        RotateForm::Settings() = RotateFormSettings{};
        COffsetForm::Settings() = COffsetSettings{};
        CCircleForm::UseDiameter() = 0;
        uiCurveFitForm::Settings() = uiCurveFitSettings{};
        // A radius of 0 counts as none stored, which is what makes the fillet form open with 5.0
        // in its test.
        uiFilletForm::Radius() = 0;
        uiTrimForm::AutoJoinVectors() = true;
        ASSERT_TRUE(harness.Start());
        // Clicks reach only laid-out, shown controls.
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        ASSERT_TRUE(harness.Run(kFileNew));
        // The document is fetched after the new job has been made, so the pointer belongs to the
        // job the test draws in.
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        // The forms have to be registered before a command can open one, so this comes ahead of
        // every Open call.
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        ASSERT_TRUE(harness.App().GetMainFrame()->ShowDrawingCommands());
    }

    // The last LineTo returns to the first point, so the contour is closed and has four spans. The
    // layer is handed the raw object, and the returned pointer is only for looking at it.
    gxCadContour* AddRectangle(double x, double y, double width, double height) {
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(x, y);
        contour->LineTo(gePoint3(x + width, y, 0));
        contour->LineTo(gePoint3(x + width, y + height, 0));
        contour->LineTo(gePoint3(x, y + height, 0));
        contour->LineTo(gePoint3(x, y, 0));
        auto* object = new gxCadContour(std::move(contour));
        document->GetLayerManager()->GetActiveLayer()->AddObject(object, true);
        return object;
    }
    // The list must hold at least one point, because the first is read without a check. The
    // contour stays open unless the last point repeats the first.
    gxCadContour* AddPolyline(std::initializer_list<gePoint2> points) {
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(points.begin()->x, points.begin()->y);
        for (auto p = points.begin() + 1; p != points.end(); ++p)
            contour->LineTo(gePoint3(p->x, p->y, 0));
        auto* object = new gxCadContour(std::move(contour));
        document->GetLayerManager()->GetActiveLayer()->AddObject(object, true);
        return object;
    }
    // WorldToPixel gives a whole pixel, so the click lands near the point and not exactly on it.
    // The ASSERT leaves only this helper when it fails, and the calling test goes on.
    void ClickInView(gePoint2 at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        gxCadViewWidget* view = harness.App().Get2dView();
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->View().WorldToPixel(at));
        harness.ProcessEvents();
    }
    // Adds to what is already selected, so two calls in a row leave both objects selected.
    void Select(gxCadObject* object) { ASSERT_TRUE(document->GetSelectionList()->Add(object, true, false)); }
    // System layers are left out, so the count covers only what lies on the job's ordinary layers.
    int Objects() {
        int count = 0;
        for (const auto& layer : document->Layers().Layers())
            if (!layer->IsSystemLayer())
                count += layer->GetCount();
        return count;
    }
    int UndoCount() { return document->GetUndoManager().GetUndoCount(); }
    QString UndoText() { return document->GetUndoManager().GetUndoDescription(); }

    TolvaneAppToolbox& Toolbox() { return *harness.App().GetMainFrame()->DrawingToolbox(); }
    // The Move button stands for all the groups. isVisibleTo asks whether it would show within the
    // toolbox, so the answer depends on the folding and not on whether the window itself is on
    // screen. A button that is not found counts as hidden.
    bool CommandGroupsShown() {
        auto* item = Toolbox().findChild<QToolButton*>(QStringLiteral("item%1").arg(kMoveCommand));
        return item && item->isVisibleTo(&Toolbox());
    }
    // The cast gives null both when no form opened and when a different one did, so callers check
    // the pointer before they go on.
    template <class Form> Form* Open(int command) {
        EXPECT_TRUE(harness.Run(command));
        harness.ProcessEvents();
        return dynamic_cast<Form*>(Toolbox().GetActiveForm());
    }
    // Selecting everything first makes the new text replace the old. The keys arrive one at a
    // time, so a form that answers each change also sees the values on the way: "0.01" passes
    // through "0", "0." and "0.0".
    void TypeInto(int id, const char* text) {
        auto* edit = harness.Control<QLineEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        harness.ProcessEvents();
    }
    // A click on a disabled button would do nothing and the test would carry on regardless, so the
    // button must be enabled first.
    void Click(int id) {
        auto* button = harness.Control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        // Check boxes and radios answer on their indicator and text, at the left.
        const bool indicator = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        const QPoint at = indicator ? QPoint(6, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
        harness.ProcessEvents();
    }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
    // Compares all four sides to within 1e-6. The trace adds the reason to whichever side fails,
    // which helps in tests that check several boxes.
    void ExpectBox(const gxCadObject* object, double x0, double y0, double x1, double y1,
                   const char* why = "") {
        SCOPED_TRACE(why);
        const geBox2 box = object->GetBoundingBox();
        EXPECT_NEAR(box.min.x, x0, 1e-6);
        EXPECT_NEAR(box.min.y, y0, 1e-6);
        EXPECT_NEAR(box.max.x, x1, 1e-6);
        EXPECT_NEAR(box.max.y, y1, 1e-6);
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
};
} // namespace

TEST_F(EditingForms, MoveRelativeAndAbsoluteOverTheFoldedGroups) {
    gxCadContour* box = AddRectangle(10, 10, 10, 20);
    Select(box);
    // Drawing and selecting may have marked the job already, so the flag is cleared to let the
    // check below see what opening the form does.
    document->SetModifiedFlag(false);
    ASSERT_TRUE(CommandGroupsShown());
    auto* form = Open<MoveForm>(kMoveCommand);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(CommandGroupsShown()) << "the groups fold away under the form";
    EXPECT_TRUE(document->IsModified()) << "opening the move form marks the job modified";
    bool handles = false;
    // The call fills handles as well as answering: true while the select tool shows its transform
    // handles, false for plain selecting.
    EXPECT_TRUE(document->IsSelectToolActive(&handles));
    EXPECT_TRUE(handles);
    EXPECT_EQ(Text(kMoveX), QStringLiteral("15.0")) << "absolute shows the centre anchor";
    EXPECT_EQ(Text(kMoveY), QStringLiteral("20.0"));

    Click(kMoveRelative);
    // In relative mode the boxes hold a shift, so they start at 0. An anchor has no meaning for a
    // shift, and its radio buttons are disabled.
    EXPECT_EQ(Text(kMoveX), QStringLiteral("0.0"));
    EXPECT_FALSE(harness.Control<QRadioButton>(kTransformFirstAnchor)->isEnabled());
    TypeInto(kMoveX, "3");
    Click(kTransformApply);
    // Only x was typed. The y box still holds 0, so the rectangle moves by (3, 0).
    ExpectBox(box, 13, 10, 23, 30);
    EXPECT_EQ(UndoText(), QStringLiteral("Move Vectors"));

    Click(kMoveAbsolute);
    // The box now runs from 13 to 23 in x, which puts its centre at 18.
    EXPECT_EQ(Text(kMoveX), QStringLiteral("18.0")) << "back to the anchor's coordinates";
    const int steps = UndoCount();
    Click(kTransformApply);
    EXPECT_EQ(UndoCount(), steps) << "the centre typed unchanged moves nothing";
    // The anchor buttons have consecutive ids in the order of calcAnchorPoint, so the enum value
    // added to the first id picks the button.
    Click(kTransformFirstAnchor + int(calcAnchorPoint::BottomLeft));
    EXPECT_EQ(Text(kMoveX), QStringLiteral("13.0"));
    TypeInto(kMoveX, "0");
    TypeInto(kMoveY, "0");
    Click(kTransformApply);
    // Typing (0, 0) puts the bottom-left corner there, and the 10 by 20 size is unchanged.
    ExpectBox(box, 0, 0, 10, 20);

    Click(kTransformClose);
    EXPECT_EQ(Toolbox().GetActiveForm(), nullptr);
    EXPECT_TRUE(CommandGroupsShown()) << "Close shows the command groups again";
    EXPECT_TRUE(document->IsSelectToolActive(&handles));
    EXPECT_FALSE(handles) << "the move form takes its handles with it";
    // Two undos are enough for three clicks on Apply, because the one that moved nothing left no
    // step. The first takes back the absolute move, the second the relative one.
    ASSERT_TRUE(harness.Run(kEditUndo));
    ASSERT_TRUE(harness.Run(kEditUndo));
    ExpectBox(box, 10, 10, 20, 30);
}

TEST_F(EditingForms, SizeLinksItsBoxesAndScalesAboutTheAnchor) {
    gxCadContour* box = AddRectangle(10, 10, 10, 20);
    Select(box);
    ASSERT_NE(Open<SizeForm>(kSizeCommand), nullptr);
    EXPECT_EQ(Text(kSizeWidth), QStringLiteral("10.0"));
    // Going from 10 to 5 halves the width, so the linked height goes from 20 to 10.
    TypeInto(kSizeWidth, "5");
    EXPECT_EQ(Text(kSizeHeight), QStringLiteral("10.0")) << "Link XY follows while typing";
    Click(kTransformApply);
    // The scaling is about the centre (15, 20): 2.5 to each side in x and 5 in y.
    ExpectBox(box, 12.5, 15, 17.5, 25);
    EXPECT_EQ(UndoText(), QStringLiteral("Size"));

    // The link has to go before the width is typed, or the height would be doubled along with it.
    Click(kSizeLinkXY);
    Click(kTransformFirstAnchor + int(calcAnchorPoint::TopLeft));
    TypeInto(kSizeWidth, "10");
    EXPECT_EQ(Text(kSizeHeight), QStringLiteral("10.0")) << "unlinked, the height stays";
    Click(kTransformApply);
    // The corner at (12.5, 25) is fixed, so the width grows from 5 to 10 to the right only, and y
    // stays between 15 and 25.
    ExpectBox(box, 12.5, 15, 22.5, 25, "only x doubled, the top-left corner kept");
}

TEST_F(EditingForms, SizeOfALineWithNoWidthNeverShowsAnInfiniteNumber) {
    // A vertical line has a width of 0. The linked boxes work by the ratio of new size to old, and
    // for this width there is no such ratio.
    auto contour = std::make_unique<zdContour>(0.001);
    contour->AppendPoint(10, 10);
    contour->LineTo(gePoint3(10, 30, 0));
    auto* line = new gxCadContour(std::move(contour));
    document->GetLayerManager()->GetActiveLayer()->AddObject(line, true);
    Select(line);
    ASSERT_NE(Open<SizeForm>(kSizeCommand), nullptr);
    TypeInto(kSizeHeight, "40");
    EXPECT_EQ(Text(kSizeWidth), QStringLiteral("0.0"));
    // A width typed for a line that has none must not spread a division by zero into either box,
    // so both are checked.
    TypeInto(kSizeWidth, "5");
    for (int id : {kSizeWidth, kSizeHeight}) {
        EXPECT_FALSE(Text(id).contains(QStringLiteral("inf"), Qt::CaseInsensitive));
        EXPECT_FALSE(Text(id).contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    }
    // The width goes back to 0 and the height is typed again, so that the Apply below works from
    // known values whatever the linking did in between.
    TypeInto(kSizeWidth, "0");
    TypeInto(kSizeHeight, "40");
    Click(kTransformApply);
    // The line runs from 10 to 30, centred on y = 20, so a height of 40 reaches from 0 to 40.
    ExpectBox(line, 10, 0, 10, 40, "the height decides; the line stays a line");
}

TEST_F(EditingForms, TwoRotationsOf45AboutTheKeptCentreMakeOneOf90) {
    gxCadContour* turned = AddRectangle(10, 10, 10, 20);
    Select(turned);
    ASSERT_NE(Open<RotateForm>(kRotateCommand), nullptr);
    EXPECT_EQ(Text(kRotateAngle), QStringLiteral("0.0"));
    TypeInto(kRotateAngle, "45");
    // The angle stays in its box after Apply, so the second click turns by 45 again about the same
    // centre.
    Click(kTransformApply);
    Click(kTransformApply);
    EXPECT_EQ(UndoText(), QStringLiteral("Rotate"));
    // A quarter turn swaps the sides: 20 wide and 10 high about (15, 20) gives x from 5 to 25 and
    // y from 15 to 25.
    ExpectBox(turned, 5, 15, 25, 25, "turned 90 degrees about (15, 20)");
}

TEST_F(EditingForms, RotatingABitmapAndAVectorDeselectsTheBitmapWithAMessage) {
    gxCadContour* vector = AddRectangle(10, 10, 10, 20);
    auto image = gxBitmapImage::Create(4, 2);
    // The image has 4 by 2 pixels but is placed at (50, 50) with a size of 40 by 20, which is the
    // box expected again after the rotation.
    auto* bitmap = new gxCadBitmap(std::move(image), gePoint2(50, 50), 40, 20, 0.001, QString());
    document->GetLayerManager()->GetActiveLayer()->AddObject(bitmap, true);
    Select(vector);
    Select(bitmap);
    ASSERT_NE(Open<RotateForm>(kRotateCommand), nullptr);
    TypeInto(kRotateAngle, "90");
    // The harness records message boxes, so a count taken beforehand shows that this Apply raised
    // exactly one.
    const size_t boxes = harness.Hooks().boxes.size();
    Click(kTransformApply);
    ASSERT_EQ(harness.Hooks().boxes.size(), boxes + 1);
    EXPECT_TRUE(harness.Hooks().boxes.back().text.contains(QStringLiteral("Bitmaps cannot be rotated")));
    ExpectBox(bitmap, 50, 50, 90, 70);
    ExpectBox(vector, 5, 15, 25, 25);
    // The vector was turned in the same Apply that refused the bitmap, and it is the one object
    // left selected.
    EXPECT_EQ(document->GetSelectionList()->GetCount(), 1);
}

TEST_F(EditingForms, MirrorButtonsMirrorBesideOrCopyWithAGap) {
    gxCadContour* source = AddRectangle(10, 10, 10, 20);
    Select(source);
    auto* form = Open<MirrorForm>(kMirrorCommand);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(harness.Control<QCheckBox>(kMirrorCopy)->isChecked());
    // The tick box starts clear, so this click turns copying on, and the same click further down
    // turns it off again.
    Click(kMirrorCopy);
    const int steps = UndoCount();
    Click(kMirrorLeft);
    EXPECT_EQ(Objects(), 2);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Mirror Vectors"));
    ExpectBox(source, 10, 10, 20, 30);
    ASSERT_EQ(document->GetSelectionList()->GetCount(), 1);
    // The list is read only after its count was asserted to be 1, since an empty list has no first
    // object.
    const gxCadObject* copy = *document->GetSelectionList()->begin();
    EXPECT_NE(copy, source) << "the copy is the selection";
    // Mirrored over its left edge at x = 10 the copy would cover 0 to 10. It is set 0.002 further
    // left, so the two do not share an edge.
    ExpectBox(copy, -0.002, 10, 9.998, 30);

    Click(kMirrorCopy);
    Click(kMirrorTop);
    EXPECT_EQ(Objects(), 2);
    // The selection is now the copy, with y from 10 to 30. Mirrored over its top edge at 30 it
    // covers 30 to 50, with no gap this time.
    ExpectBox(copy, -0.002, 30, 9.998, 50, "without the copy the selection itself jumps over its edge");
    Click(kMirrorFlipHorizontal);
    ExpectBox(copy, -0.002, 30, 9.998, 50, "a flip keeps the box");
    // The three undos take back the flip, the mirror over the top and the copy, in that order.
    ASSERT_TRUE(harness.Run(kEditUndo));
    ASSERT_TRUE(harness.Run(kEditUndo));
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(Objects(), 1) << "one Undo takes the mirrored copy back";
}

TEST_F(EditingForms, OpeningAnotherFormReplacesTheFirst) {
    Select(AddRectangle(10, 10, 10, 20));
    ASSERT_NE(Open<MoveForm>(kMoveCommand), nullptr);
    ASSERT_NE(Open<RotateForm>(kRotateCommand), nullptr);
    EXPECT_FALSE(CommandGroupsShown());
    // The forms do not stack: the Move form went when Rotate opened, so one Close is enough to
    // bring the groups back.
    Click(kTransformClose);
    EXPECT_TRUE(CommandGroupsShown());
}

TEST_F(EditingForms, ArrayCopyMakesTheWholeArrayAsOneStepAndSelectsIt) {
    gxCadContour* source = AddRectangle(0, 0, 20, 5);
    Select(source);
    auto* form = Open<BlockCopyForm>(kBlockCopyCommand);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(CommandGroupsShown());
    // The form reads the size of the selection when it opens: the source is 20 wide.
    EXPECT_EQ(Text(kBlockCopyWidth), QStringLiteral("20.0"));
    Click(kBlockCopyRectangular);
    TypeInto(kBlockCopyRows, "1");
    TypeInto(kBlockCopyColumns, "1");
    EXPECT_FALSE(harness.Control<QAbstractButton>(kBlockCopyCopy)->isEnabled()) << "one cell copies nothing";
    auto* rowsSpin = harness.Control<utUpDownButtons>(kBlockCopyRowsSpin);
    ASSERT_NE(rowsSpin, nullptr);
    // One click takes the rows from 1 to 2, and with two cells there is something to copy.
    QTest::mouseClick(rowsSpin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(Text(kBlockCopyRows), QStringLiteral("2"));
    TypeInto(kBlockCopyColumns, "3");
    // In this mode the spacing is the space left between neighbours and not the distance from one
    // origin to the next.
    Click(kBlockCopyGap);
    TypeInto(kBlockCopyXSpacing, "10");
    TypeInto(kBlockCopyYSpacing, "10");
    const int steps = UndoCount();
    Click(kBlockCopyCopy);
    // Two rows of three columns make six cells, and the source is one of them.
    EXPECT_EQ(Objects(), 6);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Array Copy"));
    EXPECT_EQ(document->GetSelectionList()->GetCount(), 6) << "the source and every copy";
    ExpectBox(source, 0, 0, 20, 5);
    const geBox2 all = document->GetSelectionList()->GetBoundingBox();
    // Three widths of 20 and two gaps of 10 reach to 80. Two heights of 5 and one gap of 10 reach
    // to 20.
    EXPECT_NEAR(all.max.x, 80, 1e-9);
    EXPECT_NEAR(all.max.y, 20, 1e-9);
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(Objects(), 1);
}

TEST_F(EditingForms, OffsetAddsTheOffsetsAsOneStepAndSaysWhenNothingIsLeft) {
    gxCadContour* square = AddRectangle(0, 0, 10, 10);
    Select(square);
    ASSERT_NE(Open<COffsetForm>(kOffsetCommand), nullptr);
    EXPECT_EQ(Text(kOffsetDistance), QStringLiteral("1.0"));
    TypeInto(kOffsetDistance, "0");
    Click(kOffsetApply);
    EXPECT_EQ(harness.Hooks().beeps.size(), 1u) << "distance 0: a beep only";
    // A minus sign is not turned away like the 0 was: -1 still gives an offset.
    TypeInto(kOffsetDistance, "-1");
    const int steps = UndoCount();
    Click(kOffsetApply);
    EXPECT_EQ(Objects(), 2);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Offset Vectors"));
    EXPECT_TRUE(square->IsSelected()) << "the selection stays as it was";
    Click(kOffsetInwards);
    // The middle of a 10 by 10 square is 5 from every side, so an inward offset of 6 leaves no
    // contour.
    TypeInto(kOffsetDistance, "6");
    const size_t boxes = harness.Hooks().boxes.size();
    Click(kOffsetApply);
    ASSERT_EQ(harness.Hooks().boxes.size(), boxes + 1);
    EXPECT_TRUE(harness.Hooks().boxes.back().text.startsWith(QStringLiteral("Offsetting failed")));
    EXPECT_EQ(Objects(), 2);
    // The failed offset left no undo step, so this single undo takes back the first one.
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(Objects(), 1);
    Click(kOffsetClose);
    EXPECT_EQ(Toolbox().GetActiveForm(), nullptr);
    EXPECT_TRUE(CommandGroupsShown());
}

TEST_F(EditingForms, CircleFormCreatesFromTheBoxesAndTheToolAndEditsTheSelectedCircle) {
    auto* form = Open<CCircleForm>(kCircleCommand);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(document->IsToolActive(QStringLiteral("gxDrawCircleTool")));
    EXPECT_FALSE(harness.Control<QAbstractButton>(kCircleCreate)->isEnabled()) << "radius 0 the first time";
    Click(kCircleDiameter);
    EXPECT_EQ(harness.Control<QLabel>(kCircleSizeLabel)->text(), QStringLiteral("D:"));
    TypeInto(kCircleCentreX, "50");
    TypeInto(kCircleCentreY, "40");
    // With the diameter chosen the 20 typed here means a radius of 10. The profile keeps the
    // radius whichever of the two the form shows.
    TypeInto(kCircleSize, "20");
    Click(kCircleCreate);
    ASSERT_EQ(Objects(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Create Circle"));
    EXPECT_DOUBLE_EQ(utGetProfileDouble(QStringLiteral("uiCircleForm"), QStringLiteral("Radius"), 0), 10);
    EXPECT_TRUE(document->GetSelectionList()->IsEmpty()) << "the form's button does not select";

    // A click of the circle tool makes one of the form's size where it is clicked, selected.
    gxCadViewWidget* view = harness.App().Get2dView();
    ASSERT_NE(view, nullptr);
    // The click falls on a whole pixel, so the centre is only near (120, 60). That is why the test
    // later reads y back from the circle.
    const QPoint at = view->View().WorldToPixel(gePoint2(120, 60));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    harness.ProcessEvents();
    ASSERT_EQ(Objects(), 2);
    ASSERT_EQ(document->GetSelectionList()->GetCount(), 1);
    gxCadObject* clicked = *document->GetSelectionList()->Objects().begin();
    EXPECT_NEAR(clicked->GetBoundingBox().XLength(), 20, 1e-6);
    EXPECT_EQ(harness.Control<QAbstractButton>(kCircleCreate)->text(), QStringLiteral("Apply"));

    // Apply with the circle as it is changes nothing and leaves nothing selected.
    const UUID id = clicked->GetId();
    const double y = clicked->GetBoundingBox().Centre().y; // where the click's pixel put it
    const int steps = UndoCount();
    // Typing the box's own text back in sends real keystrokes without changing the value, so Apply
    // has to find that nothing differs and add no step.
    TypeInto(kCircleCentreX, Text(kCircleCentreX).toLatin1().constData());
    Click(kCircleCreate);
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_TRUE(document->GetSelectionList()->IsEmpty());

    // Apply left nothing selected, so the circle is selected again by hand. The events that follow
    // let the form load it before new values are typed.
    ASSERT_TRUE(document->GetSelectionList()->Add(clicked, true, false));
    harness.ProcessEvents();
    TypeInto(kCircleCentreX, "130");
    TypeInto(kCircleSize, "30");
    Click(kCircleCreate);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Edit Shape"));
    ASSERT_EQ(document->GetSelectionList()->GetCount(), 1);
    // The edit puts another object in the circle's place, so the result is taken from the
    // selection again and the earlier pointer is no longer used.
    gxCadObject* edited = *document->GetSelectionList()->Objects().begin();
    EXPECT_EQ(edited->GetId(), id) << "the replaced circle keeps its UUID";
    // A diameter of 30 about x = 130 runs from 115 to 145.
    ExpectBox(edited, 115, y - 15, 145, y + 15, "moved in x, resized, the untouched y kept");
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(Objects(), 2);
    Click(kCircleClose);
    EXPECT_TRUE(document->IsSelectToolActive());
}

TEST_F(EditingForms, RectangleFormPlacesByItsAnchorAndEditsTheSelectedRectangle) {
    document->SetModifiedFlag(false);
    auto* form = Open<RectangleEllipseForm>(kRectangleCommand);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(document->IsModified()) << "opening the rectangle form marks the job modified";
    EXPECT_TRUE(document->IsToolActive(QStringLiteral("gxDrawRectangleTool")));
    // The anchor decides which point of the rectangle the x and y boxes place. With the top-right
    // corner at (100, 50), a size of 20 by 10 covers 80 to 100 and 40 to 50.
    Click(RectangleEllipseAnchorId(int(calcShapeAnchor::TopRight)));
    TypeInto(kShapeAnchorX, "100");
    TypeInto(kShapeAnchorY, "50");
    TypeInto(kShapeWidth, "20");
    TypeInto(kShapeHeight, "10");
    EXPECT_FALSE(harness.Control<QLineEdit>(kShapeCornerRadius)->isEnabled()) << "square corners";
    Click(kShapeApply);
    ASSERT_EQ(Objects(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Create Rectangle"));
    EXPECT_TRUE(document->GetSelectionList()->IsEmpty());
    // The button does not select what it makes, so the rectangle is looked up on the layers. It is
    // the one object drawn, so the last one found is the right one.
    gxCadObject* made = nullptr;
    for (const auto& layer : document->Layers().Layers())
        for (gxCadObject* object : layer->Objects())
            made = object;
    ASSERT_NE(made, nullptr);
    ExpectBox(made, 80, 40, 100, 50);

    Select(made);
    // The form takes over the selected rectangle while events are processed. Only then do its
    // boxes and the button's text belong to that shape.
    harness.ProcessEvents();
    EXPECT_EQ(harness.Control<QAbstractButton>(kShapeApply)->text(), QStringLiteral("Apply"));
    EXPECT_EQ(Text(kShapeWidth), QStringLiteral("20.0"));
    const UUID id = made->GetId();
    // The radius box is disabled while the corners are square, so a corner style is chosen before
    // a radius is typed.
    Click(kShapeExternalCorners);
    TypeInto(kShapeCornerRadius, "2");
    TypeInto(kShapeWidth, "30");
    Click(kShapeApply);
    EXPECT_EQ(UndoText(), QStringLiteral("Edit Shape"));
    ASSERT_EQ(document->GetSelectionList()->GetCount(), 1);
    gxCadObject* edited = *document->GetSelectionList()->Objects().begin();
    EXPECT_EQ(edited->GetId(), id);
    // The right edge stays at 100, so a width of 30 moves the left edge to 70.
    ExpectBox(edited, 70, 40, 100, 50, "the top-right anchor kept");
    // Four sides and an arc at each of the four corners make eight.
    EXPECT_EQ(edited->GetContour()->Count(), 8) << "radiused corners";
}

TEST_F(EditingForms, EllipseFormCreatesAnEllipseItTakesBackForEditing) {
    ASSERT_NE(Open<RectangleEllipseForm>(kEllipseCommand), nullptr);
    // Looking up a control that the form does not have gives null, which is how the test sees that
    // the shared form leaves this one out.
    EXPECT_EQ(harness.Control<QLineEdit>(kShapeCornerRadius), nullptr) << "no corners on an ellipse";
    TypeInto(kShapeAnchorX, "50");
    TypeInto(kShapeAnchorY, "50");
    TypeInto(kShapeWidth, "20");
    TypeInto(kShapeHeight, "10");
    Click(kShapeApply);
    ASSERT_EQ(Objects(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Create Ellipse"));
    // A width of 0 would give no ellipse, so the button is disabled and the value cannot be
    // applied.
    TypeInto(kShapeWidth, "0");
    EXPECT_FALSE(harness.Control<QAbstractButton>(kShapeApply)->isEnabled());
}

TEST_F(EditingForms, JoinPreviewsTheCountsAndJoinsTwoNearlyTouchingLinesInOneStep) {
    Select(AddPolyline({{10, 10}, {30, 10}}));
    // The ends lie 0.005 apart: within the tolerance of 0.01 the form opens with, but outside the
    // 0.001 typed later.
    Select(AddPolyline({{30.005, 10}, {40, 20}}));
    ASSERT_NE(Open<JoinForm>(kJoinCommand), nullptr);
    EXPECT_EQ(Text(kJoinTolerance), QStringLiteral("0.01"));
    auto count = [this](int id) { return harness.Control<QLabel>(id)->text(); };
    EXPECT_EQ(count(kJoinClosedBefore), QStringLiteral("0"));
    EXPECT_EQ(count(kJoinOpenBefore), QStringLiteral("2"));
    EXPECT_EQ(count(kJoinClosedAfter), QStringLiteral("0"));
    // The two lines would become one vector, still open because its outer ends are far apart.
    EXPECT_EQ(count(kJoinOpenAfter), QStringLiteral("1"));
    EXPECT_TRUE(harness.Control<QAbstractButton>(kJoinApply)->isEnabled());
    TypeInto(kJoinTolerance, "0.001");
    EXPECT_EQ(count(kJoinOpenAfter), QStringLiteral("2")) << "each keystroke previews again";
    EXPECT_FALSE(harness.Control<QAbstractButton>(kJoinApply)->isEnabled());
    // A tolerance of 0 gives no preview, and the labels are left blank instead of showing counts
    // from the value before.
    TypeInto(kJoinTolerance, "0");
    EXPECT_TRUE(count(kJoinOpenBefore).isEmpty());
    TypeInto(kJoinTolerance, "0.01");
    const int steps = UndoCount();
    Click(kJoinApply);
    EXPECT_EQ(Objects(), 1);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Join Vectors"));
    EXPECT_EQ(count(kJoinOpenBefore), QString()) << "nothing is selected after joining";
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(Objects(), 2);
    Click(kJoinClose);
    EXPECT_EQ(Toolbox().GetActiveForm(), nullptr);
    EXPECT_TRUE(CommandGroupsShown());
}

TEST_F(EditingForms, JoinDeselectsGroupsAndTextAtOnceAndLeavesClosedVectorsAlone) {
    Select(AddRectangle(10, 10, 20, 20));
    ASSERT_NE(Open<JoinForm>(kJoinCommand), nullptr);
    // A closed vector has no free ends, so it is counted the same before and after and gives Apply
    // nothing to do.
    EXPECT_EQ(harness.Control<QLabel>(kJoinClosedAfter)->text(), QStringLiteral("1"));
    EXPECT_FALSE(harness.Control<QAbstractButton>(kJoinApply)->isEnabled()) << "nothing open to join";
    auto holder = std::make_unique<gxCadObjectGroup>();
    auto line = std::make_unique<zdContour>(0.001);
    line->AppendPoint(50, 50);
    line->LineTo(gePoint3(60, 50, 0));
    holder->AddObject(std::make_unique<gxCadContour>(std::move(line)));
    // The layer takes a raw pointer, so the unique_ptr releases the group and does not destroy it
    // at the end of the test.
    gxCadObjectGroup* group = holder.release();
    document->GetLayerManager()->GetActiveLayer()->AddObject(group, true);
    // Select itself checks that the group was added. The form answers the selection change by
    // taking the group out again, so it is no longer selected on the next line.
    Select(group);
    EXPECT_FALSE(group->IsSelected()) << "groups are never joined";
    EXPECT_EQ(harness.Control<QLabel>(kJoinOpenBefore)->text(), QStringLiteral("0"));
    txtLogicalFont logical;
    logical.faceName = QStringLiteral("Liberation Sans");
    txtTtfFont font(logical);
    auto* text = new txtBlock(QStringLiteral("H"), font, gePoint2(50, 70), geVector2(1, 0), false);
    document->GetLayerManager()->GetActiveLayer()->AddObject(text, true);
    Select(text);
    EXPECT_FALSE(text->IsSelected()) << "nor is text";
    // The rectangle selected at the start is still there: only the group and the text were taken
    // out.
    EXPECT_EQ(harness.Control<QLabel>(kJoinClosedBefore)->text(), QStringLiteral("1"));
}

TEST_F(EditingForms, JoinToleranceIsStoredInMillimetres) {
    mcMaterialBlock& block = GetAppMaterialBlock();
    // The material block belongs to the whole application, so its units are noted here and put
    // back at the end of the test.
    const bool inMM = block.IsInMM();
    // The units are switched before the form opens, so the form starts in inches and labels its
    // tolerance that way.
    block.SetInMM(false, false);
    Select(AddPolyline({{1, 1}, {2, 1}}));
    // The gap is 0.05 inch, inside the tolerance of 0.1 typed below, so the lines join.
    Select(AddPolyline({{2.05, 1}, {3, 2}}));
    ASSERT_NE(Open<JoinForm>(kJoinCommand), nullptr);
    EXPECT_EQ(harness.Control<QLabel>(kJoinUnits)->text(), QStringLiteral("inches"));
    TypeInto(kJoinTolerance, "0.1");
    Click(kJoinApply);
    EXPECT_EQ(Objects(), 1);
    // 0.1 inch times 25.4 is 2.54 mm. Keeping the value in millimetres lets a job in either unit
    // read it back, as the second opening shows.
    EXPECT_NEAR(utGetProfileDouble(QString::fromLatin1(kJoinSection), QStringLiteral("ToleranceInMM"), 0),
                2.54, 1e-9);
    Click(kJoinClose);
    block.SetInMM(true, false);
    ASSERT_NE(Open<JoinForm>(kJoinCommand), nullptr);
    EXPECT_EQ(Text(kJoinTolerance), QStringLiteral("2.54"));
    block.SetInMM(inMM, false);
}

TEST_F(EditingForms, FilletFormSetsTheToolsRadiusAndAlwaysOpensWithTheNormalFillet) {
    gxCadContour* square = AddRectangle(20, 20, 40, 30);
    Select(square);
    auto* form = Open<uiFilletForm>(kFilletCommand);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(document->IsToolActive(QString::fromLatin1(kFilletToolName)));
    EXPECT_TRUE(document->GetSelectionList()->IsEmpty()) << "the selection is cleared for the tool";
    EXPECT_EQ(Text(kFilletRadius), QStringLiteral("5.0")) << "no stored radius";
    TypeInto(kFilletRadius, "3");
    EXPECT_DOUBLE_EQ(form->GetFilletRadius(), 3);
    Click(kFilletDogBone);
    EXPECT_EQ(form->GetFilletType(), kGxFilletDogBone);
    // For a dog bone the radius handed to the tool is the typed one times the square root of 2: 3
    // gives 4.2426. The box itself goes on holding 3.
    EXPECT_NEAR(form->GetFilletRadius(), 4.2426, 1e-4);
    Click(kFilletNormal);
    // A click on a corner rounds it with the form's radius, one undo step.
    const int spans = square->GetSpanCount();
    const int steps = UndoCount();
    // The rectangle runs from 20 to 60 in x and from 20 to 50 in y, so this is its top-right
    // corner.
    ClickInView({60, 50});
    // The corner point gives way to an arc between the two shortened sides, which adds one span.
    EXPECT_EQ(square->GetSpanCount(), spans + 1);
    EXPECT_EQ(UndoCount(), steps + 1);
    // The arc cuts only the corner, so the right side still reaches x = 60.
    EXPECT_NEAR(square->GetBoundingBox().max.x, 60, 1e-6);
    // Dog bone is chosen again just before closing, so the stored type differs from the normal
    // fillet. The second opening then shows that the stored type is not taken up, while the radius
    // is.
    Click(kFilletDogBone);
    Click(kFilletClose);
    EXPECT_EQ(Toolbox().GetActiveForm(), nullptr);
    bool transformMode = true;
    EXPECT_TRUE(document->IsSelectToolActive(&transformMode));
    EXPECT_FALSE(transformMode);
    EXPECT_EQ(utGetProfileInt(QString::fromLatin1(kFilletSection), QStringLiteral("FilletType"), -1),
              kGxFilletDogBone);
    form = Open<uiFilletForm>(kFilletCommand);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(harness.Control<QRadioButton>(kFilletNormal)->isChecked());
    EXPECT_EQ(form->GetFilletType(), kGxFilletNormal);
    EXPECT_EQ(Text(kFilletRadius), QStringLiteral("3.0"));
}

TEST_F(EditingForms, ClosingTheTrimFormRejoinsTheTrimmedPiecesOnlyWhenTicked) {
    // The cases draw at different heights, so the lines left by the first are out of reach of the
    // second one's clicks.
    const struct {
        bool autoJoin;
        double y;
    } cases[] = {{true, 20}, {false, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.autoJoin);
        // The two lines cross at (35, y), and each extends past the crossing on both sides.
        AddPolyline({{20, c.y}, {50, c.y}});
        AddPolyline({{35, c.y - 5}, {35, c.y + 5}});
        const int before = Objects();
        ASSERT_NE(Open<uiTrimForm>(kTrimCommand), nullptr);
        EXPECT_TRUE(document->IsToolActive(QString::fromLatin1(kTrimToolName)));
        EXPECT_TRUE(harness.Control<QCheckBox>(kTrimAutoJoin)->isChecked());
        // The box opens ticked, from the reset in SetUp and again after the ticked first case, so
        // only the unticked case needs a click.
        if (!c.autoJoin)
            Click(kTrimAutoJoin);
        // This click removes the right-hand part of the level line, and the next one the upper
        // part of the upright line. The left and lower parts remain and both end at (35, y).
        ClickInView({45, c.y});
        ClickInView({35, c.y + 3});
        EXPECT_EQ(Objects(), before) << "two overhangs cut back to the crossing";
        Click(kTrimClose);
        // The two pieces share that end, so joining makes one vector of them and the count drops
        // by one.
        EXPECT_EQ(Objects(), c.autoJoin ? before - 1 : before) << "the two pieces meet at the cut";
        EXPECT_EQ(Toolbox().GetActiveForm(), nullptr);
        EXPECT_EQ(utGetProfileInt(QString::fromLatin1(kTrimSection), QStringLiteral("AutoJoinVectors"), -1),
                  c.autoJoin ? 1 : 0);
    }
}

namespace {
// Largest distance from a point of `from`, finely facetted, to `to`.
double WorstDistance(const zdContour& from, const zdContour& to) {
    // This looks one way only. A curve lying along just part of the other would still score well,
    // so the test measures in both directions.
    double worst = 0;
    from.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            gePoint2 nearest;
            to.FindClosestPoint(nearest, p.XY(), nullptr, nullptr, 1e-7);
            worst = std::max(worst, std::hypot(nearest.x - p.x, nearest.y - p.y));
            return true;
        },
        false, 1e-4);
    return worst;
}
} // namespace

TEST_F(EditingForms, CurveFitStaysWithinItsToleranceAndReplacesOnlyTheFittedVectors) {
    auto facets = std::make_unique<zdContour>(0.0001);
    facets->AppendPoint(80, 50);
    // The 180 facets go round a circle of radius 20 about (60, 50). Each spans 2 degrees and lies
    // at most about 0.003 from the true circle, well within the tolerance of 0.01, so arcs can
    // replace many of them.
    for (int i = 1; i <= 180; ++i) {
        const double a = 2 * std::numbers::pi * i / 180;
        // For the last facet the start point is given outright, since the sine and cosine of a
        // full turn are rounded and might leave a tiny gap.
        facets->LineTo(
            gePoint3(i == 180 ? 80 : 60 + 20 * std::cos(a), i == 180 ? 50 : 50 + 20 * std::sin(a), 0));
    }
    // Apply replaces the polygon, so a copy of its contour is kept to measure the fitted curve
    // against.
    const std::unique_ptr<zdContour> original = facets->Clone();
    auto* polygon = new gxCadContour(std::move(facets));
    document->GetLayerManager()->GetActiveLayer()->AddObject(polygon, true);
    auto* bitmap = new gxCadBitmap(gxBitmapImage::Create(4, 2), gePoint2(100, 100), 40, 20, 0.001, QString());
    document->GetLayerManager()->GetActiveLayer()->AddObject(bitmap, true);
    Select(bitmap);
    ASSERT_NE(Open<uiCurveFitForm>(kCurveFitCommand), nullptr);
    const size_t boxes = harness.Hooks().boxes.size();
    Click(kCurveFitApply);
    ASSERT_EQ(harness.Hooks().boxes.size(), boxes + 1);
    EXPECT_TRUE(harness.Hooks().boxes.back().text.contains(QStringLiteral("No vectors selected")))
        << "a bitmap alone is nothing to fit";
    // The bitmap stays selected beside the polygon, so the fit also has to pass over an object it
    // cannot use.
    Select(polygon);
    EXPECT_TRUE(harness.Control<QRadioButton>(kCurveFitArcs)->isChecked());
    EXPECT_EQ(Text(kCurveFitTolerance), QStringLiteral("0.01"));
    TypeInto(kCurveFitTolerance, "0");
    Click(kCurveFitApply);
    EXPECT_EQ(harness.Hooks().beeps.size(), 1u) << "tolerance 0: a beep only";
    // The sign is dropped: -0.01 fits with 0.01, which is also the value found in the profile at
    // the end.
    TypeInto(kCurveFitTolerance, "-0.01");
    // The click clears the box, and the corner angle is disabled with it, as it matters only while
    // corners are preserved.
    Click(kCurveFitPreserveCorners);
    EXPECT_FALSE(harness.Control<QLineEdit>(kCurveFitCornerAngle)->isEnabled());
    Click(kCurveFitReplace);
    const int steps = UndoCount();
    Click(kCurveFitApply);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Curve Fit Vectors"));
    ASSERT_EQ(Objects(), 2) << "the bitmap stays; only the fitted vector is replaced";
    const gxCadContour* fitted = nullptr;
    bool bitmapKept = false;
    for (const auto& layer : document->Layers().Layers())
        for (gxCadObject* object : layer->Objects()) {
            bitmapKept = bitmapKept || object == bitmap;
            if (auto* vector = dynamic_cast<const gxCadContour*>(object))
                fitted = vector;
        }
    EXPECT_TRUE(bitmapKept);
    ASSERT_NE(fitted, nullptr);
    EXPECT_LT(fitted->GetSpanCount(), 180);
    // The extra 1 percent, 0.0001 here, leaves room for the facets and the rounding of the
    // measurement itself.
    EXPECT_LE(WorstDistance(*original, *fitted->GetContour()), 0.01 * 1.01);
    EXPECT_LE(WorstDistance(*fitted->GetContour(), *original), 0.01 * 1.01);
    EXPECT_NEAR(utGetProfileDouble(QString::fromLatin1(kCurveFitSection), QStringLiteral("Tolerance"), 0),
                0.01, 1e-12);
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(Objects(), 2);
    // The contour on the layers is looked up again, because undo may bring the vector back as
    // another object.
    int restoredSpans = 0;
    for (const auto& layer : document->Layers().Layers())
        for (gxCadObject* object : layer->Objects())
            if (auto* vector = dynamic_cast<const gxCadContour*>(object))
                restoredSpans = vector->GetSpanCount();
    EXPECT_EQ(restoredSpans, 180) << "one undo brings the fitted vector back";
}

TEST_F(EditingForms, PolygonAndStarFormsKeepTheirCountsInRangeAndEditTheirShapes) {
    ASSERT_NE(Open<PolygonForm>(kPolygonCommand), nullptr);
    // A polygon needs three sides, and the box corrects a smaller count as soon as it is typed.
    TypeInto(kRegularCount, "2");
    EXPECT_EQ(Text(kRegularCount), QStringLiteral("3"));
    auto* spin = harness.Control<utUpDownButtons>(kRegularCountSpin);
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(Text(kRegularCount), QStringLiteral("3")) << "never below three";
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(Text(kRegularCount), QStringLiteral("4"));
    TypeInto(kRegularCentreX, "50");
    TypeInto(kRegularCentreY, "50");
    TypeInto(kRegularRadius, "10");
    Click(kRegularCreate);
    ASSERT_EQ(Objects(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Create Polygon"));
    gxCadObject* square = nullptr;
    // Only one object has been drawn, so the last one found is the new polygon.
    for (const auto& layer : document->Layers().Layers())
        for (gxCadObject* object : layer->Objects())
            square = object;
    Select(square);
    harness.ProcessEvents();
    EXPECT_EQ(harness.Control<QAbstractButton>(kRegularCreate)->text(), QStringLiteral("Apply"));
    const int steps = UndoCount();
    // Applying without a change leaves the selection alone here, while the circle form clears it
    // in the same case.
    Click(kRegularCreate);
    EXPECT_EQ(UndoCount(), steps) << "nothing changed: nothing done";
    EXPECT_EQ(document->GetSelectionList()->GetCount(), 1) << "and the selection kept";
    TypeInto(kRegularCount, "6");
    Click(kRegularCreate);
    EXPECT_EQ(UndoText(), QStringLiteral("Edit Shape"));
    // The edited polygon has one point for each side, so a count of 6 gives 6.
    EXPECT_EQ((*document->GetSelectionList()->Objects().begin())->GetContour()->Count(), 6);

    ASSERT_NE(Open<StarForm>(kStarCommand), nullptr);
    // The box takes 120 as typed. It is brought down to 99 only when the form reads its boxes,
    // which the click on Create makes it do.
    TypeInto(kStarInnerPercent, "120");
    TypeInto(kRegularRadius, "10");
    Click(kRegularCreate);
    EXPECT_EQ(Text(kStarInnerPercent), QStringLiteral("99.0")) << "read as 99 on the next exchange";
    EXPECT_EQ(UndoText(), QStringLiteral("Create Star"));
    QTest::mouseClick(harness.Control<utUpDownButtons>(kStarInnerPercentSpin)->UpButton(), Qt::LeftButton);
    EXPECT_EQ(Text(kStarInnerPercent), QStringLiteral("99.0")) << "never 100";
}

TEST_F(EditingForms, CopyAlongPlacesCopiesAlongThePathsAndASecondCopyReplacesTheFirst) {
    gxCadContour* object = AddRectangle(-1, -1, 2, 2);
    auto contour = std::make_unique<zdContour>(0.001);
    contour->AppendPoint(0, 50);
    contour->LineTo(gePoint3(100, 50, 0));
    auto* path = new gxCadContour(std::move(contour));
    document->GetLayerManager()->GetActiveLayer()->AddObject(path, true);
    ASSERT_NE(Open<uiPasteAlongVectors>(kCopyAlongCommand), nullptr);
    EXPECT_FALSE(harness.Control<QAbstractButton>(kCopyAlongCopy)->isEnabled()) << "nothing selected";
    Select(object);
    Select(path);
    harness.ProcessEvents();
    Click(kCopyAlongByDistance);
    TypeInto(kCopyAlongDistance, "30");
    // SetUp does not reset these two boxes, so their state is read first and a box is clicked only
    // when it is not as needed.
    if (!harness.Control<QCheckBox>(kCopyAlongEven)->isChecked())
        Click(kCopyAlongEven);
    if (harness.Control<QCheckBox>(kCopyAlongNewLayer)->isChecked())
        Click(kCopyAlongNewLayer);
    const int steps = UndoCount();
    Click(kCopyAlongCopy);
    // A spacing of 30 goes into the path of 100 three whole times. Even spacing stretches the
    // three steps to 33.333, so copies fall on both ends.
    EXPECT_EQ(Objects(), 2 + 4) << "0, 33.333, 66.667 and 100";
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Copy Along Vectors"));
    EXPECT_EQ(document->GetSelectionList()->GetCount(), 2) << "the object and the path, not the copies";

    // This turns even spacing off and the next click turns the new layer on, so the second copy
    // differs from the first in both.
    Click(kCopyAlongEven);
    Click(kCopyAlongNewLayer);
    const int layers = int(document->Layers().Layers().size());
    Click(kCopyAlongCopy);
    EXPECT_EQ(Objects(), 2 + 4) << "the first result went; 0, 30, 60, 90 came";
    // The second copy takes the place of the first in the undo list as well, so there is still
    // only one step to take back.
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(int(document->Layers().Layers().size()), layers + 1) << "on a new layer";
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(Objects(), 2);
    // The layer made for the copies belongs to the same step and goes with them.
    EXPECT_EQ(int(document->Layers().Layers().size()), layers);

    Click(kCopyAlongCircles);
    TypeInto(kCopyAlongDiameter, "0");
    // Circles need only a path to follow, so the rectangle is taken out of the selection first.
    ASSERT_TRUE(document->GetSelectionList()->Remove(object, false));
    harness.ProcessEvents();
    Click(kCopyAlongCopy);
    EXPECT_EQ(Text(kCopyAlongDiameter), QStringLiteral("2.5")) << "diameter 0 reads as the default";
    // The spacing is still 30 and not evened out, so the circles stand at 0, 30, 60 and 90.
    EXPECT_EQ(Objects(), 2 + 4);
}

TEST_F(EditingForms, MeasureFormShowsTwoPointReadingsAndTheClickedSpan) {
    auto contour = std::make_unique<zdContour>(0.001);
    contour->AppendPoint(100, 100);
    contour->LineTo(gePoint3(140, 100, 0));
    auto* line = new gxCadContour(std::move(contour));
    document->GetLayerManager()->GetActiveLayer()->AddObject(line, true);
    Select(line);
    ASSERT_NE(Open<uiMeasureForm>(kMeasureCommand), nullptr);
    EXPECT_TRUE(document->GetSelectionList()->IsEmpty()) << "opening the form deselects";
    EXPECT_TRUE(document->IsToolActive(QStringLiteral("gxMeasureTool")));
    gxCadViewWidget* view = harness.App().Get2dView();
    ASSERT_NE(view, nullptr);
    const auto click = [&](double x, double y) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->View().WorldToPixel(gePoint2(x, y)));
        harness.ProcessEvents();
    };
    const auto label = [&](int id) { return harness.Control<QLabel>(id)->text(); };
    // The second point is straight to the left of the first, which makes the angle 180 degrees.
    // The clicks are rounded to pixels, so only the unit of the distance is checked and not its
    // value.
    click(60, 60);
    click(20, 60);
    EXPECT_TRUE(label(kMeasureAngle).startsWith(QStringLiteral("180.0")))
        << label(kMeasureAngle).toStdString();
    EXPECT_TRUE(label(kMeasureDistance).endsWith(QStringLiteral(" mm")));

    Click(kMeasureSpans);
    // This hits the line halfway between x = 100 and 140. The reading is the span's own length of
    // 40, so where exactly the click falls does not matter.
    click(120, 100);
    EXPECT_EQ(label(kMeasureSpanType), QStringLiteral("Line"));
    // An open vector encloses nothing, so the form says so in place of an area.
    EXPECT_EQ(label(kMeasureArea), QStringLiteral("- Open Vector -"));
    EXPECT_EQ(label(kMeasureSpanCount), QStringLiteral("1"));
    EXPECT_EQ(label(kMeasureSpanLength), QStringLiteral("40.0 mm"));
    Click(kMeasureClose);
    EXPECT_TRUE(document->IsSelectToolActive());
}

// Two clicks on the edges of a rectangle 85 mm wide lying over a component's picture, each a
// pixel or two beside its line and the second a pixel lower: the reading is the rectangle's width.
TEST_F(EditingForms, MeasureSnapsToTheEdgesClicked) {
    cmMeshModel grid(120, 80, 120.0, 80.0);
    grid.SetOrigin(80.0f, 90.0f, 0.0f);
    grid.FillHeights(3.0f);
    ASSERT_NE(document->GetModelManager().CreateComponent(grid, cmCreateComponentOptions{}), nullptr);
    AddRectangle(100, 100, 85, 50);
    ASSERT_NE(Open<uiMeasureForm>(kMeasureCommand), nullptr);
    gxCadViewWidget* view = harness.App().Get2dView();
    ASSERT_NE(view, nullptr);
    // The tool is read directly because its points are exact, while the label shows a rounded
    // distance.
    auto* tool = dynamic_cast<gxMeasureTool*>(document->GetActiveTool());
    ASSERT_NE(tool, nullptr);
    // The offset is in screen pixels and is added after the conversion, so the miss is the same
    // whatever the zoom.
    const auto click = [&](double x, double y, QPoint beside) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->View().WorldToPixel(gePoint2(x, y)) + beside);
        harness.ProcessEvents();
    };
    click(100, 117, QPoint(2, 0));
    click(185, 117, QPoint(-1, 1));
    EXPECT_NEAR(tool->GetStartPoint().x, 100.0, 1e-9) << "on the left edge";
    EXPECT_NEAR(tool->GetEndPoint().x, 185.0, 1e-9) << "on the right edge";
    // The second click was a pixel lower on purpose. The end point is brought level with the
    // start, or the reading would be a slightly slanted distance.
    EXPECT_NEAR(tool->GetEndPoint().y, tool->GetStartPoint().y, 1e-9) << "level with the start";
    EXPECT_EQ(harness.Control<QLabel>(kMeasureDistance)->text(), QStringLiteral("85.0 mm"));
}

// Escape in the drawing closes the form whose tool is drawing, as its Close button does, with
// the command groups back; Return ends a polyline and goes on drawing.
TEST_F(EditingForms, EscapeClosesTheDrawingFormAndReturnEndsAPolyline) {
    gxCadViewWidget* view = harness.App().Get2dView();
    ASSERT_NE(view, nullptr);
    const auto key = [&](Qt::Key k) {
        // The form has only just opened and may hold the keyboard, so the view takes the focus
        // before the key is sent.
        view->setFocus();
        QTest::keyClick(view->viewport(), k);
        harness.ProcessEvents();
    };
    for (const int command : {kRectangleCommand, kMeasureCommand, kPolylineCommand}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(harness.Run(command));
        harness.ProcessEvents();
        ASSERT_NE(Toolbox().GetActiveForm(), nullptr);
        // Each round depends on the one before: the groups can fold away here only because the
        // last Escape brought them back.
        EXPECT_FALSE(CommandGroupsShown());
        key(Qt::Key_Escape);
        EXPECT_EQ(Toolbox().GetActiveForm(), nullptr) << "Escape closed the form";
        EXPECT_TRUE(CommandGroupsShown());
        EXPECT_TRUE(document->IsSelectToolActive());
    }

    ASSERT_NE(Open<uiPolylineForm>(kPolylineCommand), nullptr);
    for (const gePoint2& p : {gePoint2(10, 10), gePoint2(50, 10), gePoint2(50, 40)})
        ClickInView(p);
    key(Qt::Key_Return);
    EXPECT_EQ(Objects(), 1) << "Return committed the polyline";
    // The three clicks and Return make a single step, and the forms closed by Escape above left
    // none.
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_TRUE(document->IsToolActive(QStringLiteral("gxDrawPolylineTool"))) << "and drawing goes on";
    EXPECT_NE(Toolbox().GetActiveForm(), nullptr);
}

// A form opening or closing widens or narrows the drawing pane beside the view: the drawing
// stays where it is on the screen, so a drag started just after lands where it was aimed.
TEST_F(EditingForms, TheDrawingStaysPutOnScreenAsAFormOpensAndCloses) {
    gxCadViewWidget* view = harness.App().Get2dView();
    ASSERT_NE(view, nullptr);
    harness.ProcessEvents();
    // The world point in the middle of the view is noted before any form opens, and the test
    // follows where it appears from then on.
    const gePoint2 mark =
        view->View().ScreenToWorld(view->viewport()->width() / 2, view->viewport()->height() / 2);
    const auto onScreen = [&] {
        for (int i = 0; i < 10; ++i)
            harness.ProcessEvents(); // layout requests travel up one level a round
        // The viewport moves when the pane changes width, so the position is taken in the window's
        // coordinates. In the viewport's own coordinates the move would not show.
        return view->viewport()->mapTo(view->window(), view->View().WorldToPixel(mark));
    };
    const QPoint shown = onScreen();
    // The left edge is noted so the test can check that the view really moved. Without that, a
    // pane of constant width would pass without testing anything.
    const int left = view->viewport()->mapTo(view->window(), QPoint()).x();
    ASSERT_NE(Open<RectangleEllipseForm>(kRectangleCommand), nullptr);
    const QPoint withForm = onScreen();
    EXPECT_NE(view->viewport()->mapTo(view->window(), QPoint()).x(), left) << "the pane's width changed";
    // One pixel is allowed because the world point is rounded to a whole pixel each time.
    EXPECT_LE((withForm - shown).manhattanLength(), 1) << withForm.x() - shown.x() << " px sideways";
    Click(kShapeClose);
    harness.ProcessEvents();
    ASSERT_EQ(Toolbox().GetActiveForm(), nullptr);
    const QPoint closed = onScreen();
    EXPECT_LE((closed - shown).manhattanLength(), 1) << closed.x() - shown.x() << " px sideways";
}

TEST_F(EditingForms, TextOnACurveWrapsOneLineAndASecondApplyReplacesTheFirst) {
    // The spacing slider runs from 0 to 100. Position 25 is normal spacing, factor 3.0 stands at
    // the upper end and 0.5 at the lower.
    EXPECT_DOUBLE_EQ(uiWrapSpacingFactor(25), 1.0);
    EXPECT_EQ(uiWrapSpacingPosition(3.0), 100);
    EXPECT_EQ(uiWrapSpacingPosition(0.5), 0);
    txtAutoLayoutData record;
    record.fontName = QStringLiteral("Liberation Sans");
    record.height = 10;
    record.textAnchor = gePoint2(10, 10);
    txtCreateResult made = record.CreateTextBlock(QStringLiteral("WRAP"), utJobContext::Millimetres());
    ASSERT_NE(made.block, nullptr);
    txtBlock* text = made.block.release();
    document->GetLayerManager()->GetActiveLayer()->AddObject(text, true);
    // The box is copied before the text is wrapped, because wrapping replaces the block and the
    // undo at the end is checked against it.
    const geBox2 straight = text->GetBoundingBox();
    auto contour = std::make_unique<zdContour>(0.001);
    contour->AppendPoint(0, 100);
    contour->LineTo(gePoint3(200, 100, 0));
    auto* curve = new gxCadContour(std::move(contour));
    document->GetLayerManager()->GetActiveLayer()->AddObject(curve, true);

    // A vector shorter than the text, while the text keeps its size: nothing changes.
    auto shortContour = std::make_unique<zdContour>(0.001);
    shortContour->AppendPoint(0, 150);
    shortContour->LineTo(gePoint3(5, 150, 0));
    auto* shortCurve = new gxCadContour(std::move(shortContour));
    document->GetLayerManager()->GetActiveLayer()->AddObject(shortCurve, true);
    ASSERT_NE(Open<uiWrapTextDialog>(kWrapTextCommand), nullptr);
    EXPECT_FALSE(harness.Control<QAbstractButton>(kWrapApply)->isEnabled()) << "nothing selected";
    Select(text);
    Select(shortCurve);
    harness.ProcessEvents();
    const size_t boxes = harness.Hooks().boxes.size();
    const int before = UndoCount();
    Click(kWrapApply);
    ASSERT_EQ(harness.Hooks().boxes.size(), boxes + 1);
    EXPECT_TRUE(harness.Hooks().boxes.back().text.contains(QStringLiteral("too long to fit")));
    EXPECT_EQ(UndoCount(), before);
    // The short vector has to leave the selection, or the next Apply would have two curves to
    // choose from.
    document->ClearSelection();
    Select(text);
    Select(curve);
    harness.ProcessEvents();
    ASSERT_TRUE(harness.Control<QAbstractButton>(kWrapApply)->isEnabled());
    // The wrapped text takes the place of the straight one.
    const auto placedText = [this] {
        // The block is looked up afresh at each call because every Apply puts a new one in place.
        // The result is null when no layer holds a text.
        txtBlock* found = nullptr;
        for (const auto& layer : document->Layers().Layers())
            for (gxCadObject* object : layer->Objects())
                if (auto* block = dynamic_cast<txtBlock*>(object))
                    found = block;
        return found;
    };
    const int steps = UndoCount();
    Click(kWrapApply);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Text On A Curve"));
    // The lowest point of the letters need not lie exactly on the curve at y = 100, so 3 either
    // way is allowed.
    EXPECT_NEAR(placedText()->GetBoundingBox().min.y, 100, 3) << "the text sits on the curve";
    TypeInto(kWrapOffset, "5");
    Click(kWrapApply);
    EXPECT_EQ(UndoCount(), steps + 1) << "the second Apply replaced the first";
    // The offset of 5 counts from the curve and not from the text wrapped before, so the letters
    // sit near 105.
    EXPECT_NEAR(placedText()->GetBoundingBox().min.y, 105, 3);
    // Both Applies share one step, so a single undo goes back past the two of them.
    ASSERT_TRUE(harness.Run(kEditUndo));
    txtBlock* back = placedText();
    ASSERT_NE(back, nullptr);
    ExpectBox(back, straight.min.x, straight.min.y, straight.max.x, straight.max.y,
              "one Undo: the straight text");
}

} // namespace EditingFormsTest
