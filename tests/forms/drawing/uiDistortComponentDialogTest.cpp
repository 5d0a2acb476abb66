// The distortion form in the started application: the selection's status by mode, Apply
// replacing the sources by an envelope in one undo step, a node of the envelope dragged with the
// mouse, and Bake leaving plain vectors; a 3D component bent the same way.
#include "forms/drawing/uiDistortComponentDialog.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadModelPreview.h"
#include "cad/gxEnvelopeDistorter.h"
#include "cad/gxSelectionList.h"
#include "forms/drawing/uiDrawingForms.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdEnvelopeDistorter.h"
#include "model/TolvaneModelManager.h"
#include "model/cmDistortedInstanceNode.h"
#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "support/AppTestHarness.h"
#include "util/utMD5.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace uiDistortComponentDialogTest {

namespace {
// Numbers handed to harness.Run, which runs a command as the menus would; the paste test uses the
// kDocCmdEdit names for the same kind of call.
constexpr int kFileNew = 57600;
constexpr int kEditUndo = 57643;
constexpr int kEditRedo = 57644;

// Every test starts from a running application with a new document, and the helpers act on that
// one document. Objects come back as plain pointers that the tests never delete. Where an object
// may be replaced or undone, keep its id by value and look it up again.
class DistortForm : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so tests use document without
    // checking it. The frame is sized and shown first because the tests click on real widgets and
    // turn drawing points into pixels of the view.
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        ASSERT_TRUE(harness.Run(kFileNew));
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        // The drawing forms must be registered before Open runs kDistortCommand and looks for the
        // form in the toolbox.
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        ASSERT_TRUE(harness.App().GetMainFrame()->ShowDrawingCommands());
    }

    // Builds a contour of straight spans through the points in the order given. It needs at least
    // one point, since the first is read unconditionally. The contour stays open unless the last
    // point repeats the first: two points make a plain line, used in these tests as an edge curve.
    gxCadContour* Add(std::initializer_list<gePoint2> points) {
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(points.begin()->x, points.begin()->y);
        for (auto p = points.begin() + 1; p != points.end(); ++p)
            contour->LineTo(gePoint3(p->x, p->y, 0));
        auto* object = new gxCadContour(std::move(contour));
        document->GetLayerManager()->GetActiveLayer()->AddObject(object, true);
        return object;
    }
    // Runs anticlockwise from the lower left corner and repeats it to close: Square(20, 20, 20)
    // visits (20,20), (40,20), (40,40), (20,40) and (20,20) again.
    gxCadContour* Square(double x, double y, double size) {
        return Add({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}});
    }
    // Adds to what is already selected, so the order of calls is the order of selection, which the
    // two-curve mode depends on. A failed ASSERT leaves only this helper; the calling test runs
    // on.
    void Select(gxCadObject* object) { ASSERT_TRUE(document->GetSelectionList()->Add(object, true, false)); }
    // Gives null when no form is active or the active one is of another type, so callers assert
    // the result. The command is checked with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    uiDistortComponentDialog* Open() {
        EXPECT_TRUE(harness.Run(kDistortCommand));
        harness.ProcessEvents();
        return dynamic_cast<uiDistortComponentDialog*>(
            harness.App().GetMainFrame()->DrawingToolbox()->GetActiveForm());
    }
    // Clicks with real mouse events, so a button is tested as the user meets it. A disabled button
    // would swallow the click silently, hence the check before it; this also makes
    // Click(kDistortApply) a test that the selection is valid.
    void Click(int id) {
        auto* button = harness.Control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        // A radio button reacts only over its indicator and label. In a wide control the centre
        // may lie past the label, so the click goes 6 pixels from the left edge, at half height.
        const bool indicator = qobject_cast<QRadioButton*>(button) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                          indicator ? QPoint(6, button->height() / 2) : button->rect().center());
        harness.ProcessEvents();
    }
    QString Status() { return harness.Control<QLabel>(kDistortStatus)->text(); }
    // Null unless exactly one object is selected and it is an envelope. An assertion on it after
    // Apply therefore also checks that the envelope has become the whole selection.
    gxEnvelopeDistorter* Envelope() {
        gxSelectionList* selection = document->GetSelectionList();
        return selection->GetCount() == 1 ? dynamic_cast<gxEnvelopeDistorter*>(selection->GetHead())
                                          : nullptr;
    }
    // Takes drawing coordinates and plays a press, a number of moves and a release in pixels of
    // the viewport. Steps must be at least 1, as it divides the distance; pass 1 where each move
    // is costly.
    void Drag(const gePoint2& from, const gePoint2& to, int steps = 4) {
        gxCadViewWidget* view = harness.App().Get2dView();
        ASSERT_NE(view, nullptr);
        QWidget* target = view->viewport();
        const QPoint a = view->View().WorldToPixel(from);
        const QPoint b = view->View().WorldToPixel(to);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, a);
        harness.ProcessEvents();
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing makes the last move land exactly on b: for 40 pixels in
            // 4 steps the offsets are 10, 20, 30 and 40.
            const QPoint at = a + (b - a) * i / steps;
            // A move changes no button, so the button argument is NoButton, while the held left
            // button goes into the buttons mask. Without that mask the view would see a hover and
            // not a drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            // Lets the view act on each step before the next one arrives, as it would with a slow
            // hand.
            harness.ProcessEvents();
        }
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, b);
        harness.ProcessEvents();
    }

    // With GRAVIX_SCREENSHOT_DIR set (a run under xvfb-run), the main window as it stands.
    void SaveScreenshot(const char* name) {
        const QString folder = qEnvironmentVariable("GRAVIX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // The drawing is redrawn and painted at once, so the grab below shows the state after the
        // last step and not an earlier frame.
        document->RedrawDrawingView(true);
        harness.App().Get2dView()->viewport()->repaint();
        harness.ProcessEvents();
        EXPECT_TRUE(harness.Frame().grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name)));
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
};
} // namespace

// The line and the 10 unit square at x 20 stand in the places of the curves. Only the last one
// selected is closed, so the status has to name the bottom curve, and Apply has to stay disabled.
TEST_F(DistortForm, BetweenTwoCurvesAClosedVectorLastIsAnInvalidBottomCurve) {
    Select(Square(0, 0, 10));
    Select(Add({{0, -5}, {10, -5}}));
    Select(Square(20, 0, 10));
    ASSERT_NE(Open(), nullptr);
    Click(kDistortBetweenCurves);
    EXPECT_TRUE(Status().contains(QStringLiteral("Bottom Edge Curve - Invalid"))) << Status().toStdString();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("INVALID SELECTION")));
    EXPECT_FALSE(harness.Control<QWidget>(kDistortApply)->isEnabled());
}

// The content covers y 5 to 11 and the curves lie at y 0 and y 20, so an envelope built from the
// content's own box could not pass the height checks.
TEST_F(DistortForm, BetweenCurvesAppliesAsOneUndoStepKeepingTheCurves) {
    gxCadContour* content = Square(2, 5, 6);
    gxCadContour* a = Add({{0, 0}, {10, 0}});
    gxCadContour* b = Add({{0, 20}, {10, 20}});
    Select(content);
    Select(a);
    Select(b);
    ASSERT_NE(Open(), nullptr);
    Click(kDistortBetweenCurves);
    EXPECT_TRUE(Status().contains(QStringLiteral("Top Edge Curve - OK")));
    EXPECT_TRUE(Status().contains(QStringLiteral("Bottom Edge Curve - OK")));
    Click(kDistortApply);
    gxEnvelopeDistorter* envelope = Envelope();
    ASSERT_NE(envelope, nullptr);
    // Bottom A, top B.
    const geBox2 box = envelope->GetContour()->BoundingBox2D();
    EXPECT_NEAR(box.min.y, 0, 1e-9);
    EXPECT_NEAR(box.max.y, 20, 1e-9);
    // The curves only shape the envelope and stay in the drawing, while the content is taken out
    // of the layers. Looking up by id tells whether an object is placed, which a pointer cannot.
    gxCadLayerManager& layers = *document->GetLayerManager();
    EXPECT_NE(layers.FindObjectById(a->GetId()), nullptr);
    EXPECT_NE(layers.FindObjectById(b->GetId()), nullptr);
    const UUID contentId = content->GetId();
    EXPECT_EQ(layers.FindObjectById(contentId), nullptr);
    EXPECT_TRUE(harness.Control<QRadioButton>(kDistortEditEnvelope)->isChecked());
    // Depth 0 means Apply has closed its undo batch. Left open, it would draw later edits into the
    // same step.
    EXPECT_EQ(document->GetUndoManager().GetBatchDepth(), 0);
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Distort Object"));
    // A single undo has to do both halves, bringing the content back and taking the envelope out;
    // two separate steps would fail one of the checks below.
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_NE(layers.FindObjectById(contentId), nullptr);
    EXPECT_EQ(layers.FindObjectById(envelope->GetId()), nullptr);
}

// The square covers 20 to 40 both ways and the curve runs below it at y 10, over the same x range.
TEST_F(DistortForm, AboveOneCurveANodeDraggedThenBaked) {
    Select(Square(20, 20, 20));
    Select(Add({{20, 10}, {40, 10}}));
    ASSERT_NE(Open(), nullptr);
    Click(kDistortAboveCurve);
    ASSERT_TRUE(harness.Control<QWidget>(kDistortApply)->isEnabled()) << Status().toStdString();
    Click(kDistortApply);
    gxEnvelopeDistorter* envelope = Envelope();
    ASSERT_NE(envelope, nullptr);
    // Span 2 starts at the third node of the boundary, the top right corner. The position is
    // copied, since the drag changes the contour it is read from.
    const gePoint2 corner = envelope->GetContour()->GetSpanByIndex(2)->StartPoint2D();
    // The bent content is written into a group of its own, once before and once after the drag, so
    // the two boxes can be compared while the envelope itself changes.
    zdContourGroup before(true);
    ASSERT_TRUE(envelope->AddContourCopy(before, 0.01, nullptr));
    const geBox2 contentBefore = before.BoundingBox2D();
    // The node is pulled up by 15, but the check asks only for more than 5. That leaves room for
    // rounding to pixels and still fails if the node did not follow.
    Drag(corner, corner + geVector2(0, 15));
    const gePoint2 moved = envelope->GetContour()->GetSpanByIndex(2)->StartPoint2D();
    EXPECT_GT(moved.y, corner.y + 5) << "the top right node followed the drag";
    zdContourGroup after(true);
    ASSERT_TRUE(envelope->AddContourCopy(after, 0.01, nullptr));
    // The content is bent by the envelope and not moved with the node, so its top is asked to rise
    // by just 2.
    EXPECT_GT(after.BoundingBox2D().max.y, contentBefore.max.y + 2) << "the content bent with it";
    SaveScreenshot("envelope-node-dragged.png");

    Click(kDistortBake);
    gxSelectionList* selection = document->GetSelectionList();
    // Without this check an empty selection would let the loop below pass with nothing examined.
    // Bake may leave several vectors selected, so each one is looked at.
    ASSERT_FALSE(selection->IsEmpty());
    for (const gxCadObject* object : selection->Objects())
        EXPECT_EQ(dynamic_cast<const gxEnvelopeDistorter*>(object), nullptr);
    EXPECT_TRUE(harness.Control<QRadioButton>(kDistortTransformObject)->isChecked());
}

// Follows one component through Apply, drag, undo, redo, a file round trip and Bake. The source,
// the distorted node and the envelope are tracked by id, because these steps replace or remove the
// objects behind the pointers.
TEST_F(DistortForm, AComponentAboveACurveBendsByItsEnvelopesNodesAndUndoes) {
    // Reading the file brings another manager and other layers: both are asked for each time.
    const auto models = [&]() -> TolvaneModelManager& { return document->GetModelManager(); };
    const auto count = [&] { return document->GetLayerManager()->GetActiveLayer()->GetCount(); };
    cmMeshModel grid(21, 21, 10.0, 10.0);
    grid.SetOrigin(20.0f, 20.0f, 0.0f);
    grid.FillHeights(5.0f);
    cmInstanceNode* component = models().CreateComponent(grid, {});
    ASSERT_NE(component, nullptr);
    // Copied now, since Apply removes the source node; the id is what later shows it gone and,
    // after undo, back again.
    const GUID sourceId = component->GetId();
    gxCadObject* picture = document->FindComponentDrawingObject(*component);
    ASSERT_NE(picture, nullptr);
    // Digests the whole composite mesh, so one string comparison tells whether the resulting
    // surface is the same as at an earlier stage. Three stages are kept: plain, applied and
    // dragged.
    const auto digest = [&] { return std::string(utMD5().DigestMesh(*models().GetCompositeModel())); };
    const std::string plain = digest();

    Select(picture);
    Select(Add({{20, 12}, {30, 12}}));
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("INVALID SELECTION")))
        << "a component mixed with a vector";
    // The same selection becomes valid in this mode, because the line now serves as the curve and
    // the component alone as the content.
    Click(kDistortAboveCurve);
    Click(kDistortApply);
    auto* envelope = dynamic_cast<gxComponentEnvelopeDistorter*>(Envelope());
    ASSERT_NE(envelope, nullptr);
    const UUID envelopeId = envelope->GetId();
    const gxComponentPreview* shown = GetComponentPreview(envelope);
    ASSERT_NE(shown, nullptr);
    // Envelope and component point at each other by id: the envelope's preview names the
    // component, and the component's preview id, checked below, names the envelope.
    const GUID distortedId = shown->GetComponentId();
    // Searches anew on every call. Undo, redo and reading the file take the node out or make
    // another, so a stored pointer would go stale.
    auto node = [&] { return dynamic_cast<cmDistortedInstanceNode*>(models().FindNode(distortedId)); };
    ASSERT_NE(node(), nullptr);
    EXPECT_EQ(node()->GetPreviewId(), envelopeId);
    EXPECT_TRUE(node()->IsSelected()) << "selected with its envelope";
    EXPECT_EQ(models().FindNode(sourceId), nullptr) << "the source is replaced";
    // The component's origin is at y 20 and the curve at y 12, so a lower edge at 12 shows that
    // the envelope was set down on the curve.
    EXPECT_NEAR(node()->GetEnvelope()->GetBoundaryBox().min.y, 12.0, 1e-6) << "resting on the curve";
    const std::string applied = digest();
    EXPECT_NE(applied, plain);
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Distort Object"));
    EXPECT_EQ(count(), 2) << "the curve and the envelope, no other picture";

    // The top right corner dragged up stretches the component (each step rebuilds the composite).
    const gePoint2 corner = envelope->GetContour()->GetSpanByIndex(2)->StartPoint2D();
    Drag(corner, corner + geVector2(0, 10), 1);
    EXPECT_GT(node()->GetEnvelope()->GetBoundaryBox().max.y, corner.y + 5);
    EXPECT_NE(digest(), applied);
    SaveScreenshot("component-envelope-dragged.png");
    const std::string dragged = digest();

    // The drag is one step that swaps the envelope of the same object back and forth.
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(digest(), applied) << "the drag undone";
    EXPECT_EQ(document->GetLayerManager()->FindObjectById(envelopeId), envelope) << "the same object";
    ASSERT_TRUE(harness.Run(kEditRedo));
    EXPECT_EQ(digest(), dragged) << "the drag redone";
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(digest(), applied);
    // The second undo in a row reaches the Apply step. The digest has to equal the one taken
    // before any distortion, so nothing of the envelope may remain in the composite.
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(digest(), plain) << "the distortion undone in one step";
    EXPECT_EQ(node(), nullptr);
    EXPECT_EQ(document->GetLayerManager()->FindObjectById(envelopeId), nullptr);
    ASSERT_NE(models().FindNode(sourceId), nullptr);
    EXPECT_NE(document->FindComponentDrawingObject(*models().FindNode(sourceId)), nullptr);
    EXPECT_EQ(count(), 2) << "the curve and the source's picture";
    // Puts the plain select tool back before the redo. Otherwise the check for the handle edit
    // tool below could pass on a tool still active from before.
    ASSERT_TRUE(document->ActivateSelectTool(false, false));
    ASSERT_TRUE(harness.Run(kEditRedo));
    EXPECT_EQ(digest(), applied);
    EXPECT_EQ(count(), 2);
    ASSERT_NE(Envelope(), nullptr) << "the envelope selected again";
    EXPECT_EQ(Envelope()->GetId(), envelopeId);
    EXPECT_TRUE(document->IsHandleEditToolActive()) << "its nodes ready to drag";
    EXPECT_NE(
        dynamic_cast<gxComponentEnvelopeDistorter*>(document->GetLayerManager()->FindObjectById(envelopeId)),
        nullptr)
        << "the same envelope object again";

    {
        // The folder is deleted at the end of this block, so the file has to be written and read
        // back inside it.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("distorted.gvx"));
        ASSERT_TRUE(document->WriteNativeFile(path));
        // After the read, the earlier envelope, shown and component pointers belong to replaced
        // content. Only the ids and the lambdas are used from here on.
        ASSERT_TRUE(document->ReadNativeFile(path));
        harness.ProcessEvents();
        EXPECT_EQ(digest(), applied) << "the file keeps the distorted component";
        ASSERT_NE(dynamic_cast<gxComponentEnvelopeDistorter*>(
                      document->GetLayerManager()->FindObjectById(envelopeId)),
                  nullptr);
        EXPECT_EQ(count(), 2);
    }

    // Bake, of the envelope read back, leaves a plain component with its picture.
    Select(document->GetLayerManager()->FindObjectById(envelopeId));
    Click(kDistortBake);
    EXPECT_EQ(node(), nullptr);
    std::vector<GUID> top;
    models().GetChildIds(top, GUID{});
    // Asserted before front() is called, which an empty vector does not allow. One entry also
    // shows that Bake replaced the distorted node and did not add a second component beside it.
    ASSERT_EQ(top.size(), 1u);
    const cmObjectNode* baked = models().FindNode(top.front());
    EXPECT_EQ(dynamic_cast<const cmDistortedInstanceNode*>(baked), nullptr);
    // The picture is now the ordinary model preview and not an envelope, so the component is drawn
    // like one that was never distorted.
    EXPECT_NE(dynamic_cast<gxCadModelPreview*>(document->FindComponentDrawingObject(*baked)), nullptr);
    EXPECT_EQ(document->GetLayerManager()->FindObjectById(envelopeId), nullptr);
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(harness.Control<QRadioButton>(kDistortTransformObject)->isChecked());
}

// After Bake the form tells of the baked result, which stays selected, and no button moves from
// under the mouse: for distorted vectors bent above a curve and for a component in its box.
TEST_F(DistortForm, AfterBakeTheResultStaysSelectedAsValidAndTheButtonsStayPut) {
    // Measured from the window and not from the parent, so a shift of any container around the
    // button is noticed too.
    const auto where = [&](int id) {
        QWidget* control = harness.FindControl(id);
        return control->mapTo(control->window(), QPoint(0, 0));
    };
    // Works on whatever is selected at the call and ends with the form removed and the selection
    // cleared, so the second round starts fresh. An ASSERT that fails inside leaves the lambda,
    // not the test; the text in what tells which round it was.
    const auto distortAndBake = [&](int mode, const char* what) {
        ASSERT_NE(Open(), nullptr) << what;
        Click(mode);
        Click(kDistortApply);
        ASSERT_NE(Envelope(), nullptr) << what;
        harness.ProcessEvents();
        // Taken once the events after Apply are done, so the layout has settled. Bake changes the
        // status text, and a taller or shorter text must not push these buttons.
        const QPoint bake = where(kDistortBake), close = where(kDistortClose);
        Click(kDistortBake);
        harness.ProcessEvents();
        EXPECT_EQ(where(kDistortBake), bake) << what;
        EXPECT_EQ(where(kDistortClose), close) << what;
        EXPECT_TRUE(Status().startsWith(QStringLiteral("Selected vectors are valid")))
            << what << ": " << Status().toStdString();
        EXPECT_FALSE(document->GetSelectionList()->IsEmpty()) << what;
        for (const gxCadObject* object : document->GetSelectionList()->Objects())
            EXPECT_EQ(dynamic_cast<const gxEnvelopeDistorter*>(object), nullptr) << what;
        harness.App().GetMainFrame()->DrawingToolbox()->RemoveActiveForm();
        harness.ProcessEvents();
        document->ClearSelection();
    };
    Select(Square(20, 20, 20));
    Select(Add({{20, 10}, {40, 10}}));
    distortAndBake(kDistortAboveCurve, "vectors above a curve");

    // Starts at x 60, clear of the square at x 20 to 40. The bounding box mode needs no curve, so
    // the component is selected alone.
    cmMeshModel grid(11, 11, 10.0, 10.0);
    grid.SetOrigin(60.0f, 20.0f, 0.0f);
    grid.FillHeights(5.0f);
    cmInstanceNode* component = document->GetModelManager().CreateComponent(grid, {});
    ASSERT_NE(component, nullptr);
    Select(document->FindComponentDrawingObject(*component));
    distortAndBake(kDistortBoundingBox, "a component in its box");
}

// Closed in either of its editing modes, the form leaves the select tool picking plainly: a click
// on another object selects it without handles, as it would before the form was opened.
TEST_F(DistortForm, AfterCloseAClickSelectsWithoutHandles) {
    const struct {
        int editMode;
        const char* what;
    } cases[] = {{kDistortTransformObject, "closed while transforming the object"},
                 {kDistortEditEnvelope, "closed while editing the envelope"}};
    // Rows begin at y 20 and y 60. The larger square is 20 high and ends at y 40 in the first row,
    // so the click in the second row cannot hit what the first left behind.
    double y = 20; // each case on a row of its own
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        document->ClearSelection();
        gxCadContour* bent = Square(20, y, 20);
        gxCadContour* other = Square(60, y, 10);
        Select(bent);
        ASSERT_NE(Open(), nullptr);
        // No mode is clicked first: the single square is applied in the mode in which the form
        // opens.
        Click(kDistortApply);
        ASSERT_NE(Envelope(), nullptr);
        // Chosen after Apply, so that the form is closed from the editing mode under test and not
        // from the one Apply leaves it in.
        Click(c.editMode);
        Click(kDistortClose);
        ASSERT_EQ(harness.App().GetMainFrame()->DrawingToolbox()->GetActiveForm(), nullptr);

        gxCadViewWidget* view = harness.App().Get2dView();
        ASSERT_NE(view, nullptr);
        // The point (60, y + 5) is the middle of the left edge of the 10 unit square. The click
        // lands on the line itself, so it does not depend on picking by the interior.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->View().WorldToPixel(gePoint2(60, y + 5)));
        harness.ProcessEvents();
        ASSERT_TRUE(other->IsSelected()) << "the click picks the other square";
        // Starts as true, so the check below fails if the call leaves the value untouched.
        bool handles = true;
        ASSERT_TRUE(document->IsSelectToolActive(&handles));
        EXPECT_FALSE(handles) << "a first click on an object only selects it";
        y += 40;
    }
}

// Copy, paste, undo, redo and cut have to treat the envelope and its component as a pair: neither
// may be left without the other, and two envelopes may not share one component.
TEST_F(DistortForm, APastedComponentEnvelopeShowsItsOwnDistortedCopy) {
    TolvaneModelManager& models = document->GetModelManager();
    cmMeshModel grid(21, 21, 10.0, 10.0);
    grid.SetOrigin(20.0f, 20.0f, 0.0f);
    grid.FillHeights(5.0f);
    cmInstanceNode* component = models.CreateComponent(grid, {});
    ASSERT_NE(component, nullptr);
    Select(document->FindComponentDrawingObject(*component));
    Select(Add({{20, 12}, {30, 12}}));
    ASSERT_NE(Open(), nullptr);
    Click(kDistortAboveCurve);
    Click(kDistortApply);
    auto* envelope = dynamic_cast<gxComponentEnvelopeDistorter*>(Envelope());
    ASSERT_NE(envelope, nullptr);
    const GUID original = GetComponentPreview(envelope)->GetComponentId();

    ASSERT_TRUE(harness.Run(kDocCmdEditCopy));
    ASSERT_TRUE(harness.Run(kDocCmdEditPaste));
    harness.ProcessEvents();
    auto* pasted = dynamic_cast<gxComponentEnvelopeDistorter*>(Envelope());
    ASSERT_NE(pasted, nullptr) << "the pasted envelope is selected";
    // Guards the checks that follow: if paste had left the original selected, they would compare
    // it with itself.
    ASSERT_NE(pasted, envelope);
    const gxComponentPreview* shown = GetComponentPreview(pasted);
    ASSERT_NE(shown, nullptr);
    const GUID copyId = shown->GetComponentId();
    EXPECT_NE(copyId, original) << "a component of its own";
    const auto* copy = dynamic_cast<const cmDistortedInstanceNode*>(models.FindNode(copyId));
    ASSERT_NE(copy, nullptr) << "still distorted";
    EXPECT_EQ(copy->GetPreviewId(), pasted->GetId()) << "its picture is the pasted envelope";
    EXPECT_EQ(document->FindComponentDrawingObject(*copy), pasted);
    std::vector<GUID> top;
    models.GetChildIds(top, GUID{});
    EXPECT_EQ(top.size(), 2u);

    EXPECT_EQ(models.FindNode(original)->GetPreviewId(), envelope->GetId()) << "the original keeps its own";

    // Undo of the paste takes the copy out with its envelope; redo brings both back.
    const auto placed = [&](const UUID& id) {
        return document->GetLayerManager()->FindObjectById(id) != nullptr;
    };
    // Kept by value, as the undo takes the pasted envelope out of the drawing.
    const UUID pastedId = pasted->GetId();
    ASSERT_TRUE(harness.Run(kDocCmdEditUndo));
    EXPECT_EQ(models.FindNode(copyId), nullptr);
    EXPECT_FALSE(placed(pastedId));
    // The vector still holds two ids here, so the count of 1 relies on GetChildIds refilling it
    // and not appending to it.
    models.GetChildIds(top, GUID{});
    EXPECT_EQ(top.size(), 1u);
    ASSERT_TRUE(harness.Run(kDocCmdEditRedo));
    EXPECT_NE(models.FindNode(copyId), nullptr);
    EXPECT_TRUE(placed(pastedId));

    // Cut takes the original out with its envelope; Paste brings a distorted component back.
    document->ClearSelection();
    // The original's pointer is still good, as the undo and redo above touched only the pasted
    // copy.
    Select(envelope);
    ASSERT_TRUE(harness.Run(kDocCmdEditCut));
    EXPECT_EQ(models.FindNode(original), nullptr);
    models.GetChildIds(top, GUID{});
    EXPECT_EQ(top.size(), 1u);
    ASSERT_TRUE(harness.Run(kDocCmdEditPaste));
    harness.ProcessEvents();
    const gxComponentPreview* back = GetComponentPreview(Envelope());
    ASSERT_NE(back, nullptr);
    const auto* again = dynamic_cast<const cmDistortedInstanceNode*>(models.FindNode(back->GetComponentId()));
    ASSERT_NE(again, nullptr) << "the cut component comes back distorted";
    EXPECT_EQ(document->FindComponentDrawingObject(*again), Envelope());
    models.GetChildIds(top, GUID{});
    // Two again: the copy restored by redo, and the component just pasted in place of the cut one.
    EXPECT_EQ(top.size(), 2u);
}

} // namespace uiDistortComponentDialogTest
