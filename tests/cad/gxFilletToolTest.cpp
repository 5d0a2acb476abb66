/*
 * Sends simulated clicks to the fillet tool and checks what becomes of a right-angled corner. The
 * fixture wires up a document, a view and a fake form; the tool gets radius and type from that
 * form through a provider shared by all tools, so it is set before a click and cleared afterwards.
 * Each click goes from a drawing point to a pixel and on to the tool, which changes the contour
 * and files an undo state with the document. The tests then read the outline, the undo count and
 * the tabs.
 */
#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "cad/gxCadLayer.h"
#include "cad/gxFilletTool.h"
#include "cad/gxShapeFormLinks.h"
#include "cad/umUndoRedoManager.h"
#include "geometry/zdArcSpan.h"
#include "support/utRecordingHooks.h"

#include <QObject>
#include <cmath>

namespace gxFilletToolTest {

using namespace cadtest;

namespace {

void ExpectAt(const gePoint2& p, double x, double y, const char* what = "") {
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

// Keeps a real undo manager, which takes ownership of the states it is given, so that tests can
// count the steps and look at them.
class FilletDocument : public SnapDocument {
public:
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        return undo.AddState(std::move(state));
    }
    geBox2 GetMaterialBox2D() const override { return geBox2({0, 0}, {40, 30}); }
    umUndoRedoManager undo;
};

// Radius and type are public, so that a test can change them between clicks as a user would in the
// form.
class FakeFilletForm : public QObject, public gxFilletFormLink {
public:
    double GetFilletRadius() const override { return radius; }
    int GetFilletType() const override { return type; }
    double radius = 2;
    int type = kGxFilletNormal;
};

class gxFilletToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings left by another test could change how the tool behaves, so each test starts
        // without them.
        utClearSettings();
        document.manager.CreateDefaultLayer();
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetHost(&host);
        gxCadTool::SetOpenFormProvider([this] { return &form; });
        // The layer takes over the released object in the next line; corner stays behind as a
        // plain pointer, valid as long as the document keeps the object.
        corner = ContourObject(Polyline({{5, 15}, {5, 5}, {15, 5}})).release();
        EXPECT_TRUE(document.manager.GetActiveLayer()->AddObject(corner, false));
    }
    // The provider outlives the fixture and its lambda holds this, so it must be removed before
    // the form is destroyed.
    void TearDown() override { gxCadTool::SetOpenFormProvider({}); }
    void ClickAt(const gePoint2& p) {
        // Goes to a whole pixel and back, so the tool gets the drawing point of that pixel, as
        // with a real mouse, and not exactly p.
        const QPoint px = view.WorldToPixel(p);
        tool.OnLButtonDown(view, MK_LBUTTON, px, view.ScreenToWorld(px.x(), px.y()));
    }
    const zdContour& Outline() { return *corner->GetContour(); }

    utRecordingHooks hooks;
    FilletDocument document;
    gxCadView view;
    RecordingHost host;
    FakeFilletForm form;
    // Takes the address of the document, so it has to be declared after it: members are built in
    // the order of declaration.
    gxFilletTool tool{&document};
    gxCadContour* corner = nullptr;
};

} // namespace

// The corner of (5,15)-(5,5)-(15,5), as (0,10)-(0,0)-(10,0) moved into the view.
TEST_F(gxFilletToolTest, AClickOnACornerRoundsItInOneStep) {
    ClickAt({5, 5});
    ASSERT_EQ(Outline().Count(), 3);
    ExpectAt(Outline().GetSpanByIndex(0)->EndPoint2D(), 5, 7, "the line to (0,2)");
    ExpectAt(Outline().GetSpanByIndex(2)->StartPoint2D(), 7, 5, "the line from (2,0)");
    const auto* arc = dynamic_cast<const zdArcSpan*>(Outline().GetSpanByIndex(1));
    ASSERT_NE(arc, nullptr);
    // The bulge is the tangent of a quarter of the arc's angle: a quarter circle gives tan(22.5
    // degrees) = 0.41421.
    EXPECT_NEAR(arc->Bulge(), 0.41421, 1e-5);
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoFillet);

    // The arc belongs to the outline that this click rewrites, so its midpoint is read first and
    // the pointer is not used again.
    ClickAt(arc->ArcMidPoint().XY());
    ASSERT_EQ(Outline().Count(), 2) << "clicking the arc restores the corner";
    ExpectAt(Outline().GetFirstSpan()->EndPoint2D(), 5, 5);
    EXPECT_EQ(document.undo.GetUndoCount(), 2);
}

TEST_F(gxFilletToolTest, ADogBoneEndsTwoRootTwoFromTheCornerOnAHalfCircle) {
    form.type = kGxFilletDogBone;
    // The ends lie 2.828 from the corner along each line, which puts them 4 apart. A half circle
    // over that chord has radius 2, and its centre is also 2 from the corner, so the arc runs
    // through it.
    form.radius = 2 * std::sqrt(2.0);
    ClickAt({5, 5});
    ASSERT_EQ(Outline().Count(), 3);
    ExpectAt(Outline().GetSpanByIndex(0)->EndPoint2D(), 5, 5 + 2 * std::sqrt(2.0));
    const auto* arc = dynamic_cast<const zdArcSpan*>(Outline().GetSpanByIndex(1));
    ASSERT_NE(arc, nullptr);
    EXPECT_DOUBLE_EQ(arc->Bulge(), 1.0);
    const gePoint2 mid = arc->ArcMidPoint().XY();
    ExpectAt(mid, 5, 5, "the half circle passes through the corner");
}

TEST_F(gxFilletToolTest, AFilletThatDoesNotFitOrALockedVectorChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"radius 12 is too large", [this] { form.radius = 12; }},
        {"a locked vector", [this] { corner->SetLocked(true); }},
        {"a locked layer", [this] { document.manager.GetActiveLayer()->SetLocked(true); }},
        {"no fillet form", [] { gxCadTool::SetOpenFormProvider({}); }},
    };
    // The cases share one fixture, so the end of the loop puts everything back whichever case ran;
    // otherwise an earlier obstacle would hide that a later one does not work.
    for (const Case& c : cases) {
        c.arrange();
        ClickAt({5, 5});
        EXPECT_EQ(Outline().Count(), 2) << c.what;
        EXPECT_EQ(document.undo.GetUndoCount(), 0) << c.what << ": no empty undo step";
        // Even a change that was made and taken back would show up here.
        EXPECT_EQ(corner->GetModificationCount(), 0) << c.what;
        form.radius = 2;
        corner->SetLocked(false);
        document.manager.GetActiveLayer()->SetLocked(false);
        gxCadTool::SetOpenFormProvider([this] { return &form; });
    }
}

TEST_F(gxFilletToolTest, TheTabStaysOnItsLine) {
    // The tab sits at 0.7 of the line from x = 5 to 15. The fillet shortens that line to start at
    // 7 and moves it from index 1 to 2, so a tab that kept its old fraction would slip to 12.6.
    ASSERT_NE(corner->AddTabAt({12, 5}), nullptr);
    ClickAt({5, 5});
    ASSERT_EQ(corner->CountTabs(), 1);
    ExpectAt(corner->Tabs().front()->Position(corner->GetContour()), 12, 5);
}

} // namespace gxFilletToolTest
