/*
 * Drives the tab tool with mouse events and checks the tabs left on the vectors and the undo steps
 * recorded. The fixture selects one line from (5, 10) to (35, 10); Click and Drag work in pixels
 * and pass the tool each pixel with the drawing point it stands for. Undo states the tool adds
 * land in TabDocument, which counts them and can take them back.
 */
#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "cad/gxCadLayer.h"
#include "cad/gxToolpathTabTool.h"
#include "cad/umUndoRedoManager.h"
#include "support/utRecordingHooks.h"

namespace gxToolpathTabToolTest {

using namespace cadtest;

namespace {

void ExpectAt(const gePoint2& p, double x, double y, const char* what = "") {
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

// Counts how often the document was marked modified through new undo states.
class TabDocument : public SnapDocument {
public:
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        ++modified;
        return undo.AddState(std::move(state));
    }
    // The selection is emptied first, so that it cannot hold on to an object that the undo
    // replaces.
    bool UndoLast() {
        selection.Clear();
        return undo.Undo(this);
    }
    umUndoRedoManager undo;
    int modified = 0;
};

class gxToolpathTabToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        // The snap manager is one shared instance, so options changed by an earlier test have to
        // be reset here.
        gxSnapManager::Instance().Settings() = gxSnapSettings{};
        document.manager.CreateDefaultLayer();
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetHost(&host);
        tool.Activate(&view);
        line = ContourObject(Polyline({{5, 10}, {35, 10}})).release();
        EXPECT_TRUE(document.manager.GetActiveLayer()->AddObject(line, false));
        EXPECT_TRUE(document.selection.Add(line, true, false));
    }
    void TearDown() override { tool.Deactivate(&view); }
    QPoint Px(const gePoint2& p) const { return view.WorldToPixel(p); }
    // The point is worked out from the whole pixel, so it carries the same rounding as a real
    // mouse position.
    gePoint2 Pt(const QPoint& p) const { return view.ScreenToWorld(p.x(), p.y()); }
    void Click(const QPoint& p, unsigned flags = 0) {
        tool.OnLButtonDown(view, flags | MK_LBUTTON, p, Pt(p));
        tool.OnLButtonUp(view, flags, p, Pt(p));
    }
    // The halfway move gives the tool two moves with the button down before the release.
    void Drag(const QPoint& from, const QPoint& to) {
        tool.OnLButtonDown(view, MK_LBUTTON, from, Pt(from));
        tool.OnMouseMove(view, MK_LBUTTON, (from + to) / 2, Pt((from + to) / 2));
        tool.OnMouseMove(view, MK_LBUTTON, to, Pt(to));
        tool.OnLButtonUp(view, 0, to, Pt(to));
    }

    utRecordingHooks hooks;
    TabDocument document;
    gxCadView view;
    RecordingHost host;
    // Declared after the document and the view, so it is destroyed before them.
    gxToolpathTabTool tool{&document};
    gxCadContour* line = nullptr;
};

} // namespace

TEST_F(gxToolpathTabToolTest, AClickAddsATabAndAClickOnItRemovesItEachUndoable) {
    EXPECT_TRUE(view.IsShowingTabs());
    // Two pixels off the line still counts as a hit, and the tab is placed on the line itself.
    Click(Px({15, 10}) + QPoint(0, 2));
    ASSERT_EQ(line->CountTabs(), 1);
    ExpectAt(line->Tabs().front()->Position(line->GetContour()), 15, 10, "on the outline");
    EXPECT_EQ(document.modified, 1) << "an undo step marks the document modified";
    Click(Px({15, 10}));
    EXPECT_EQ(line->CountTabs(), 0);
    ASSERT_EQ(document.undo.GetUndoCount(), 2);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoEditTabs);
    ASSERT_TRUE(document.UndoLast());
    ASSERT_TRUE(document.UndoLast());
    // Walking the layer instead of using the line pointer keeps the check valid even if an undo
    // puts another object in its place.
    for (const gxCadObject* object : document.manager.GetActiveLayer()->Objects())
        EXPECT_EQ(static_cast<const gxCadContour*>(object)->CountTabs(), 0) << "back to no tabs";
}

TEST_F(gxToolpathTabToolTest, ADragSlidesTheTabAlongTheVector) {
    // This tab is added directly on the contour and records no undo step, so the single step
    // counted below belongs to the drag.
    ASSERT_NE(line->AddTabAt({15, 10}), nullptr);
    // The drag ends 4 units above the line; the tab takes the point on the line beneath it, (25,
    // 10).
    Drag(Px({15, 10}), Px({25, 14}));
    ASSERT_EQ(line->CountTabs(), 1);
    ExpectAt(line->Tabs().front()->Position(line->GetContour()), 25, 10, "slid along, never off");
    EXPECT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_FALSE(tool.HasMouseCapture());
}

TEST_F(gxToolpathTabToolTest, ShiftClicksSelectWithoutAddingTabs) {
    gxCadContour* other = ContourObject(Polyline({{5, 20}, {35, 20}})).release();
    ASSERT_TRUE(document.manager.GetActiveLayer()->AddObject(other, false));
    Click(Px({15, 20}), MK_SHIFT);
    EXPECT_TRUE(other->IsSelected());
    EXPECT_EQ(other->CountTabs(), 0);
    Click(Px({15, 20}) + QPoint(40, 0));
    EXPECT_EQ(other->CountTabs(), 1) << "now selected: a plain click adds a tab";
    // (25, 25) is 5 units from the nearer line, so the click hits neither vector.
    Click(Px({25, 25}));
    EXPECT_EQ(document.selection.GetCount(), 2) << "a click on empty drawing keeps the selection";
}

} // namespace gxToolpathTabToolTest
