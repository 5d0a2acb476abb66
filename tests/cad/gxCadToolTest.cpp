// The interactive tool base and its manager: registration by name, activation, the mouse
// capture record, nudges, the coordinate tip and the position read-out.
#include "CadViewTestSupport.h"

#include <QObject>

namespace gxCadToolTest {

using namespace cadtest;

// A canvas that keeps the pixels a label covers so that they can be put back.
class PatchCanvas : public RecordingCanvas {
public:
    // The patch carries only its rectangle, no pixels: the tests check which area is put back, not
    // what it looked like.
    std::unique_ptr<gxPixelPatch> SaveBackground(const QRect& rect) override {
        auto patch = std::make_unique<gxPixelPatch>();
        patch->rect = rect;
        return patch;
    }
    void RestoreBackground(const gxPixelPatch& patch) override { restored.push_back(patch.rect); }
    std::vector<QRect> restored;
};

// A tool whose Deactivate forgets the base class, as a drag tool switched away mid-drag might.
class ForgetfulTool : public gxCadTool {
public:
    using gxCadTool::gxCadTool;
    // Left empty so that the tool never releases the capture itself, which leaves that job to the
    // manager.
    void Deactivate(gxViewCanvas*) override {}
};

// Both test suites below use this fixture under their own names. The view is wired to the document
// and host first and then shows the material, which fixes the scale that the nudge distances
// depend on.
struct ToolFixture : ::testing::Test {
    ToolFixture() {
        view.SetDocument(&document);
        view.SetHost(&host);
        ShowMaterial(view);
    }
    ViewDocument document;
    RecordingHost host;
    // Declared last so that it is destroyed first, while the document and host it was given
    // pointers to still exist.
    gxCadView view;
};

using gxCadToolManagerTest = ToolFixture;

TEST_F(gxCadToolManagerTest, FindsToolsByNameIgnoringCase) {
    RecordingTool* select = document.AddRecordingTool("gxSelectTool");
    RecordingTool* pan = document.AddRecordingTool("gxPanTool");
    EXPECT_EQ(document.tools.FindTool("GXSELECTTOOL"), select);
    EXPECT_EQ(document.tools.FindTool("gxpantool"), pan);
    EXPECT_EQ(document.tools.FindTool("gxZoomTool"), nullptr);
    // An empty name matches no tool, in the manager's lookup as well as in the tool's own name
    // check.
    EXPECT_EQ(document.tools.FindTool(QString()), nullptr);
    EXPECT_FALSE(select->IsNamed(QString()));
    EXPECT_TRUE(select->IsNamed("gxselecttool"));
}

TEST_F(gxCadToolManagerTest, FirstToolIsActiveWithoutActivation) {
    RecordingTool* select = document.AddRecordingTool("gxSelectTool");
    document.AddRecordingTool("gxPanTool");
    EXPECT_EQ(document.tools.GetActiveTool(), select);
    // The first tool added becomes active without an activate event, so code that relies on that
    // event must not expect it for the initial tool.
    EXPECT_TRUE(select->events.empty());
}

TEST_F(gxCadToolManagerTest, ActivatingSwitchesAndReactivatesTheSameTool) {
    RecordingTool* select = document.AddRecordingTool("gxSelectTool");
    RecordingTool* pan = document.AddRecordingTool("gxPanTool");
    EXPECT_TRUE(document.tools.SetActiveTool("gxPanTool", &view));
    EXPECT_EQ(document.tools.GetActiveTool(), pan);
    EXPECT_EQ(select->Names(), std::vector<std::string>{"deactivate"});
    EXPECT_EQ(pan->Names(), std::vector<std::string>{"activate"});

    // Choosing the active tool again, in whatever case, is a full restart: it is deactivated and
    // then activated, which adds two events to the one already logged.
    EXPECT_TRUE(document.tools.SetActiveTool("GXPANTOOL", &view));
    EXPECT_EQ(pan->Names(), (std::vector<std::string>{"activate", "deactivate", "activate"}));

    EXPECT_FALSE(document.tools.SetActiveTool("gxNoSuchTool", &view));
    EXPECT_EQ(document.tools.GetActiveTool(), pan);
    EXPECT_EQ(pan->events.size(), 3u) << "an unknown name leaves the active tool alone";
}

TEST_F(gxCadToolManagerTest, SwitchingToolsMidDragGivesTheCaptureBack) {
    auto forgetful = std::make_unique<ForgetfulTool>("gxSelectTool", &document);
    // The plain pointer is taken before ownership moves to the manager, because the unique_ptr is
    // empty afterwards.
    gxCadTool* dragging = forgetful.get();
    document.tools.AddTool(std::move(forgetful));
    RecordingTool* other = document.AddRecordingTool("gxPanTool");
    dragging->CaptureMouse(view);
    ASSERT_TRUE(host.capture);
    EXPECT_TRUE(document.tools.SetActiveTool("gxPanTool", &view)); // Escape during the drag
    // The capture is recorded in three places, the tool, the view and the host, and all three have
    // to be cleared together. A leftover in one would make a later capture or release go wrong.
    EXPECT_FALSE(dragging->HasMouseCapture());
    EXPECT_FALSE(view.HasMouseCapture());
    EXPECT_FALSE(host.capture);

    other->CaptureMouse(view);
    // The opposite direction: this tool does not override the release away, so its capture has to
    // be gone after an ordinary switch as well.
    document.tools.SetActiveTool("gxSelectTool", &view); // the base Deactivate releases too
    EXPECT_FALSE(other->HasMouseCapture());
    EXPECT_FALSE(host.capture);
}

using gxCadToolTest = ToolFixture;

TEST_F(gxCadToolTest, CaptureIsTakenOnceAndGivenBackOnce) {
    RecordingTool* tool = document.AddRecordingTool("gxSelectTool");
    tool->CaptureMouse(view);
    // The repeated calls are the point of the test: a second capture by the same tool and a second
    // release must leave the same state as one of each.
    tool->CaptureMouse(view);
    EXPECT_TRUE(tool->HasMouseCapture());
    EXPECT_TRUE(view.HasMouseCapture());
    tool->ReleaseMouse();
    tool->ReleaseMouse();
    EXPECT_FALSE(view.HasMouseCapture());
    EXPECT_FALSE(host.capture);
}

TEST_F(gxCadToolTest, ArrowKeysNudgeByThePickSizeInDrawingUnits) {
    struct Case {
        const char* name;
        int key;
        bool coarse, fine;
        geVector2 expected;
    };
    // The pick size is 0.4 drawing units at this view's scale. The coarse step is five times that,
    // 0.4 * 5 = 2, and the fine step a fifth, 0.4 / 5 = 0.08. Up is positive because drawing
    // coordinates grow upwards, unlike pixels.
    const Case cases[] = {
        {"up", gxKey::Up, false, false, {0, 0.4}},
        {"up with Shift", gxKey::Up, true, false, {0, 2}},
        {"up with Ctrl", gxKey::Up, false, true, {0, 0.08}},
        {"Shift wins over Ctrl", gxKey::Up, true, true, {0, 2}},
        {"left", gxKey::Left, false, false, {-0.4, 0}},
        {"right", gxKey::Right, false, false, {0.4, 0}},
        {"down", gxKey::Down, false, false, {0, -0.4}},
        {"another key", 'A', false, false, {0, 0}},
    };
    for (const Case& c : cases) {
        const geVector2 v = gxCadTool::GetNudgeOffset(c.key, view, c.coarse, c.fine);
        EXPECT_DOUBLE_EQ(v.x, c.expected.x) << c.name;
        EXPECT_DOUBLE_EQ(v.y, c.expected.y) << c.name;
    }
}

TEST_F(gxCadToolTest, CoordinateTipFollowsTheSettingAndTheJobUnits) {
    RecordingTool* tool = document.AddRecordingTool("gxSelectTool");
    PatchCanvas canvas;
    host.windowCanvas = &canvas;
    // Whole numbers keep one decimal, so -2 reads -2.0. With the flag false, 1.23456 is rounded to
    // four decimals, while 0 is still cut down to 0.0.
    EXPECT_EQ(gxCadTool::CoordinateTipText({1.5, -2}, true), "X:1.5\nY:-2.0");
    EXPECT_EQ(gxCadTool::CoordinateTipText({1.23456, 0}, false), "X:1.2346\nY:0.0");

    tool->DrawCoordinateTip(view, QPoint(100, 50), gePoint2());
    EXPECT_TRUE(canvas.calls.empty()) << "an invalid point draws no tip";
    // The setting is static and shared by all tools, so it is switched back on straight after the
    // call, before any check, and later tests find it unchanged.
    gxCadTool::SetCursorTextShown(false);
    tool->DrawCoordinateTip(view, QPoint(100, 50), gePoint2(1, 2));
    gxCadTool::SetCursorTextShown(true);
    EXPECT_TRUE(canvas.calls.empty()) << "the cursor-text setting is off";

    tool->DrawCoordinateTip(view, QPoint(100, 50), gePoint2(1, 2));
    // The two lines of the tip are drawn as separate text calls, X first.
    ASSERT_EQ(canvas.Count("text"), 2);
    EXPECT_EQ(canvas.calls[0].text, "X:1.0");
    EXPECT_EQ(canvas.calls[0].points[0], QPointF(105, 55)) << "5 pixels below right of the cursor";
    EXPECT_EQ(canvas.calls[0].colour, kGxBlack);
    EXPECT_TRUE(tool->IsTipShowing());
    // Read while the tip is still showing, since deactivating the tool erases it.
    const QRect tip = tool->GetTipRect();

    tool->Deactivate(&view);
    EXPECT_FALSE(tool->IsTipShowing());
    EXPECT_EQ(canvas.restored, std::vector<QRect>{tip}) << "the screen under the tip comes back";
    // With the tip already gone, a further erase must not put the old background back over
    // whatever has been drawn since.
    tool->EraseCoordinateTip(&view);
    EXPECT_EQ(canvas.restored.size(), 1u);
}

TEST_F(gxCadToolTest, MouseMoveShowsThePositionInTheStatusBar) {
    gxCadTool tool("gxBase", &document);
    QString shown;
    // The sink is static and holds a reference to a local variable, so it has to be cleared before
    // the test returns.
    gxCadTool::SetPositionSink([&shown](const QString& text) { shown = text; });
    tool.OnMouseMove(view, 0, QPoint(100, 249), gePoint2(10, 5));
    gxCadTool::SetPositionSink({});
    // The text comes from the drawing point, not from the pixel position. Each number is padded to
    // a fixed width, hence the extra space before 5.0000, which keeps the read-out from jumping as
    // the cursor moves.
    EXPECT_EQ(shown, "X: 10.0000 Y:  5.0000 ");
}

TEST_F(gxCadToolTest, OpenFormComesFromTheApplication) {
    EXPECT_EQ(gxCadTool::GetOpenForm(), nullptr);
    QObject form;
    gxCadTool::SetOpenFormProvider([&form] { return &form; });
    EXPECT_EQ(gxCadTool::GetOpenForm(), &form);
    // The provider refers to the local form and is static, so it is removed before the form goes
    // out of scope. Without a provider the answer is null again.
    gxCadTool::SetOpenFormProvider({});
    EXPECT_EQ(gxCadTool::GetOpenForm(), nullptr);
}

TEST_F(gxCadToolTest, BaseToolSnapsNothing) {
    gxCadTool tool("gxBase", &document);
    // The start value is a marker: it must still be there after a failed snap, because callers may
    // keep using the point they passed in.
    gePoint2 snapped(7, 7);
    int cursor = -1;
    EXPECT_FALSE(tool.SnapPoint(view, {1, 1}, snapped, cursor, {0, 0}));
    EXPECT_EQ(snapped, gePoint2(7, 7));
    EXPECT_FALSE(tool.SnapAlignHorizontal(view, {1, 1}, snapped));
    EXPECT_FALSE(tool.SnapAlignVertical(view, {1, 1}, snapped));
}

} // namespace gxCadToolTest
