// The view's widget: Qt events reach the view and the active tool as the view's own messages.
#include "cad/CadViewTestSupport.h"

#include "cad/gui/gxCadViewWidget.h"
#include "cad/gui/gxPainterCanvas.h"
#include "cad/gui/gxRulerBar.h"
#include "cad/gui/gxToolCursors.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxGuideLine.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSelectTool.h"
#include "support/utGuiTestApp.h"
#include "util/gui/utVirtualKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <functional>

namespace gxCadViewWidgetTest {

using namespace cadtest;

// Made before any widget member of a fixture.
struct TestApp {
    TestApp() { utEnsureTestApp(); }
};

struct WidgetFixture : ::testing::Test {
    WidgetFixture() {
        // The first tool added becomes the active one, so the events of a test land in this tool's
        // list. The document's tool manager owns it; the raw pointer is good as long as the
        // document.
        tool = document.AddRecordingTool("gxSelectTool");
        widget.View().SetDocument(&document);
        widget.resize(480, 380);
        widget.show();
        QApplication::processEvents();
    }

    // As Qt does it, held names the buttons down after the event: a press includes its own button,
    // a release leaves it out, and a move has NoButton as its button.
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, const QPoint& at,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, QPointF(at), QPointF(widget.viewport()->mapToGlobal(at)), button, held,
                          modifiers);
        // sendEvent delivers before it returns, so a test can check the outcome on the next line
        // and the event may live on the stack.
        QApplication::sendEvent(widget.viewport(), &event);
    }
    void Wheel(int delta, const QPoint& at, Qt::MouseButtons held = Qt::NoButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The turn goes in as the vertical angle delta, in which 120 is one notch of an ordinary
        // wheel; the pixel delta stays empty.
        QWheelEvent event(QPointF(at), QPointF(widget.viewport()->mapToGlobal(at)), QPoint(),
                          QPoint(0, delta), held, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget.viewport(), &event);
    }
    void Key(int qtKey) {
        QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier);
        // Keys go to the widget itself, while mouse and wheel events go to its viewport.
        QApplication::sendEvent(&widget, &event);
    }

    // Members are built in this order and destroyed in reverse: the application exists before the
    // widget, and the widget with its view goes before the document it points to.
    TestApp app;
    ViewDocument document;
    RecordingTool* tool = nullptr;
    gxCadViewWidget widget;
};

TEST_F(WidgetFixture, FirstSizeZoomsToTheMaterialInTheViewport) {
    gxCadView& view = widget.View();
    EXPECT_EQ(view.GetClientWidth(), widget.viewport()->width());
    EXPECT_EQ(view.GetClientHeight(), widget.viewport()->height());
    EXPECT_TRUE(view.GetVisibleBox().IsInside(document.material)) << "the material is in sight";
    EXPECT_EQ(widget.Image().size(), widget.viewport()->size());
    // Without tracking Qt sends moves only while a button is down, and neither ruler markers nor
    // tool cursors would follow a free mouse.
    EXPECT_TRUE(widget.viewport()->hasMouseTracking());
}

TEST_F(WidgetFixture, WheelZoomsAboutTheCursorOneStepANotch) {
    gxCadView& view = widget.View();
    const double scale = view.GetScale();
    const QPoint at(100, 80);
    const gePoint2 under = view.ScreenToWorld(at.x(), at.y());
    Wheel(120, at);
    EXPECT_DOUBLE_EQ(view.GetScale(), scale * 1.25);
    // The drawing point under the cursor is the fixed point of the zoom. It is computed anew from
    // the changed mapping, hence the small tolerance.
    EXPECT_NEAR(view.ScreenToWorld(at.x(), at.y()).x, under.x, 1e-9);
    EXPECT_NEAR(view.ScreenToWorld(at.x(), at.y()).y, under.y, 1e-9);

    Wheel(0, at); // nothing
    EXPECT_DOUBLE_EQ(view.GetScale(), scale * 1.25);
    // Partial turns add up: 40 + 40 = 80 leaves the scale alone, and the third makes 120 and zooms
    // one step, to 1.25 * 1.25 = 1.5625 times the first scale.
    Wheel(40, at); // a trackpad: three of these make one step
    Wheel(40, at);
    EXPECT_DOUBLE_EQ(view.GetScale(), scale * 1.25);
    Wheel(40, at);
    EXPECT_DOUBLE_EQ(view.GetScale(), scale * 1.25 * 1.25);
    Wheel(-120, at, Qt::LeftButton); // a held button stops the wheel
    EXPECT_DOUBLE_EQ(view.GetScale(), scale * 1.25 * 1.25);
}

// With Shift the wheel scrolls sideways, with Ctrl up and down; the scale stays.
TEST_F(WidgetFixture, WheelWithShiftOrCtrlScrolls) {
    gxCadView& view = widget.View();
    const double scale = view.GetScale();
    const geBox2 before = view.GetVisibleBox();
    const QPoint at(100, 80);
    Wheel(-120, at, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(view.GetScale(), scale);
    EXPECT_GT(view.GetVisibleBox().min.x, before.min.x) << "a turn toward the user scrolls right";
    EXPECT_DOUBLE_EQ(view.GetVisibleBox().min.y, before.min.y);
    // The first turn has already moved x, so the second one is measured against this box and not
    // against the one from the start.
    const geBox2 sideways = view.GetVisibleBox();
    Wheel(120, at, Qt::NoButton, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.GetScale(), scale);
    EXPECT_GT(view.GetVisibleBox().min.y, sideways.min.y) << "a turn away scrolls up";
    EXPECT_DOUBLE_EQ(view.GetVisibleBox().min.x, sideways.min.x);
}

TEST_F(WidgetFixture, MouseDragReachesTheToolWithPixelsAndDrawingPoints) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {50, 60});
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {70, 80}, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {70, 80});
    ASSERT_EQ(tool->Names(), (std::vector<std::string>{"ldown", "move", "lup"}));
    EXPECT_EQ(tool->events[0].pixel, QPoint(50, 60));
    EXPECT_EQ(tool->events[0].point, widget.View().ScreenToWorld(50, 60));
    // The flags come from the buttons still held and the modifiers, not from the button that
    // caused the event. So the release, with nothing held, reports 0, and the move carries Shift.
    EXPECT_EQ(tool->events[0].flags, unsigned(MK_LBUTTON));
    EXPECT_EQ(tool->events[1].flags, unsigned(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(tool->events[2].flags, 0u);
    EXPECT_EQ(widget.Rulers().GetHorizontalRuler()->GetMarkerPosition(), 70)
        << "the ruler follows the cursor";
}

TEST_F(WidgetFixture, DoubleClickIsTheDoubleClickAlone) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {50, 60});
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {50, 60});
    // Qt sends the double click in place of the second press, so the tool must see "ldbl" there
    // and no second "ldown". The release after it still arrives as an ordinary "lup".
    Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {50, 60});
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {50, 60});
    EXPECT_EQ(tool->Names(), (std::vector<std::string>{"ldown", "lup", "ldbl", "lup"}));
}

TEST_F(WidgetFixture, ArrowKeysAndTabGoToTheToolNotTheScrollBars) {
    // A scroll area would by default scroll on an arrow key, and Qt would use Tab to move the
    // focus. Bar and origin are noted here to show that neither key moved the view.
    const int scrolled = widget.horizontalScrollBar()->value();
    const gePoint2 origin = widget.View().GetOrigin();
    Key(Qt::Key_Right);
    Key(Qt::Key_Tab);
    ASSERT_EQ(tool->Names(), (std::vector<std::string>{"key", "key"}));
    EXPECT_EQ(tool->events[0].key, VK_RIGHT);
    EXPECT_EQ(tool->events[1].key, VK_TAB);
    EXPECT_EQ(widget.horizontalScrollBar()->value(), scrolled);
    EXPECT_EQ(widget.View().GetOrigin(), origin);
}

TEST_F(WidgetFixture, ScrollBarsMoveTheViewAndFollowIt) {
    gxCadView& view = widget.View();
    QScrollBar* bar = widget.horizontalScrollBar();
    // Origin and width are read before the step, since the step changes the origin.
    const double x = view.GetOrigin().x;
    const double width = view.GetVisibleBox().XLength();
    const int position = bar->value();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(view.GetOrigin().x, x + 0.05 * width) << "a line is a twentieth of the view";
    EXPECT_GT(bar->value(), position) << "the bar follows the view";
    const double y = view.GetOrigin().y;
    // Drawing y grows upward while the bar's value grows downward, so a page towards smaller
    // values raises the origin, by half the visible height. Scrolling keeps the scale, so the
    // height may be read afterwards.
    widget.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_DOUBLE_EQ(view.GetOrigin().y, y + 0.5 * view.GetVisibleBox().YLength())
        << "page up shows what is above";
}

TEST_F(WidgetFixture, MiddleDragPansWithoutTheTool) {
    // The drawing point under the cursor at the press must stay under it: after a drag by 30
    // pixels right and 10 up it is found at (130, 90).
    const gePoint2 anchor = widget.View().ScreenToWorld(100, 100);
    Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, {100, 100});
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, {130, 90});
    Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, {130, 90});
    EXPECT_NEAR(widget.View().ScreenToWorld(130, 90).x, anchor.x, 1e-9);
    EXPECT_NEAR(widget.View().ScreenToWorld(130, 90).y, anchor.y, 1e-9);
    EXPECT_TRUE(tool->events.empty());
    EXPECT_FALSE(widget.View().HasMouseCapture());
}

TEST_F(WidgetFixture, RulersSitInTheViewportMargins) {
    const QRect client = widget.viewport()->geometry();
    gxRulerBarOrganizer& rulers = widget.Rulers();
    // The 27 pixels are a ruler's 25 plus a gap of 2. The corner therefore ends where the
    // horizontal ruler begins, at 2 pixels left of the client area.
    EXPECT_EQ(rulers.GetCornerRect(), QRect(client.left() - 27, client.top() - 27, 25, 25));
    EXPECT_EQ(rulers.GetHorizontalRect().left(), client.left() - 2);
    EXPECT_EQ(rulers.GetHorizontalRect().right(), client.right());
    EXPECT_EQ(rulers.GetHorizontalRect().height(), 25);
    EXPECT_EQ(rulers.GetVerticalRect().top(), client.top() - 2);
    EXPECT_EQ(rulers.GetVerticalRect().width(), 25);
    EXPECT_TRUE(rulers.GetHorizontalRuler()->isVisible());

    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {70, 80});
    EXPECT_EQ(rulers.GetVerticalRuler()->GetMarkerPosition(), 80);
    // No move outside the viewport reaches the view, so the leave event has to clear the marker;
    // -1 stands for no position.
    QEvent leave(QEvent::Leave); // the cursor left sideways
    QApplication::sendEvent(widget.viewport(), &leave);
    EXPECT_EQ(rulers.GetHorizontalRuler()->GetMarkerPosition(), -1);
}

TEST_F(WidgetFixture, SmallPansScrollThePixelsAndRepaintOnlyTheStrips) {
    document.drawContent = [](gxViewCanvas& v) {
        const gePoint2 line[3] = {{3, 3}, {37, 27}, {3, 27}};
        v.SetPen(gxRGB(255, 0, 0), false, false);
        v.DrawPolyline(line, 3, false);
    };
    widget.View().InvalidateView(true);
    widget.RenderDirty();
    gxCadView& view = widget.View();
    struct Move {
        int dx, dy;
    };
    for (const Move move : {Move{17, -9}, Move{-23, 14}, Move{5, 31}, Move{-200, 0}}) {
        // Both points are worked out from the old mapping before Pan changes it, so the picture
        // shifts by whole pixels, for example 17 right and 9 up. Only then can a scrolled image
        // match a repainted one exactly.
        view.Pan(view.ScreenToWorld(100, 100), view.ScreenToWorld(100 + move.dx, 100 + move.dy));
        widget.RenderDirty();
        // The image is copied before the full repaint replaces it. That repaint also gives the
        // next pan a correct picture to start from, so errors can't add up over the moves.
        const QImage scrolled = widget.Image().copy();
        view.InvalidateView(true);
        widget.RenderDirty();
        EXPECT_EQ(scrolled, widget.Image()) << "pan by " << move.dx << ", " << move.dy;
    }
}

TEST_F(WidgetFixture, FeedbackScopeDrawsOnTheWindowImage) {
    widget.RenderDirty();
    const QImage before = widget.Image().copy();
    gxCadView& view = widget.View();
    {
        // The scope puts a canvas on the view and End takes it away again. Only the first End
        // reports true; a second one finds nothing left to finish.
        gxCadViewMemDraw scope(view);
        EXPECT_NE(view.GetCanvas(), nullptr);
        view.DrawXorRectangle(QPoint(10, 10), QPoint(60, 40), false, gxRGB(0, 255, 0));
        EXPECT_TRUE(scope.End());
        EXPECT_FALSE(scope.End()) << "once";
        EXPECT_EQ(view.GetCanvas(), nullptr);
    }
    EXPECT_NE(widget.Image(), before);
    // The same XOR rectangle a second time cancels the first, so the image can match only if
    // drawing outside a scope reaches the same pixels.
    view.DrawXorRectangle(QPoint(10, 10), QPoint(60, 40), false, gxRGB(0, 255, 0)); // outside a scope too
    widget.RenderDirty();
    EXPECT_EQ(widget.Image(), before);
}

TEST_F(WidgetFixture, PaintShowsTheRenderedImage) {
    widget.RenderDirty();
    const QPoint inMaterial = widget.View().WorldToPixel({20, 15});
    EXPECT_EQ(widget.Image().pixel(inMaterial), qRgb(255, 255, 255));
    // The lower left corner of the visible box maps to the very edge of the image, so the probe
    // moves one pixel right and one up to be surely inside.
    const QPoint outside = widget.View().WorldToPixel(widget.View().GetVisibleBox().min) + QPoint(1, -1);
    EXPECT_EQ(widget.Image().pixel(outside), qRgb(220, 220, 220));
}

// A layer of squares drawn through the layers' kept picture, with the selected ones over it.
struct KeptPictureFixture : WidgetFixture {
    KeptPictureFixture() {
        // The layer is handed to the manager, and the raw pointer kept here stays usable while the
        // manager has the layer. The four squares start at (2, 4), (11, 9), (20, 14) and (29, 19);
        // with a side of 6 they neither touch nor leave the 40 x 30 material.
        auto owned = std::make_unique<gxCadLayer>(QStringLiteral("Squares"));
        layer = owned.get();
        EXPECT_TRUE(document.manager.AddLayer(std::move(owned), -1));
        for (int i = 0; i < 4; ++i)
            squares.push_back(Add(Square(2 + 9 * i, 4 + 5 * i, 6)));
        document.drawContent = [this](gxViewCanvas& view) {
            document.manager.DrawUnselectedObjects(view, revision);
            for (const auto& each : document.manager.Layers())
                each->Draw(view, gxLayerPass::Selected);
        };
        // The base fixture has already painted without this content, so the view is repainted once
        // here. After that the tests start from a picture that has been recorded.
        widget.View().InvalidateView(true);
        widget.RenderDirty();
    }

    gxCadObject* Add(std::unique_ptr<zdContour> contour) {
        // release() gives the object up to the layer, which owns it from then on; RemoveObject
        // hands it back, and the caller deletes it.
        gxCadObject* object = ContourObject(std::move(contour)).release();
        EXPECT_TRUE(layer->AddObject(object, false));
        return object;
    }
    // The whole view repainted as the widget does it.
    QImage Repainted() {
        widget.View().InvalidateView(true);
        widget.RenderDirty();
        return widget.Image().copy();
    }
    // The same view drawn afresh, without any kept picture.
    QImage DrawnAfresh() {
        QImage image(widget.Image().size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        gxPainterCanvas canvas(image);
        widget.View().OnDraw(canvas);
        // The canvas must be done with the image before it is returned.
        canvas.End();
        return image;
    }
    // Counts how often the kept picture was drawn anew. Tests compare it with an earlier reading,
    // so the number the constructor leaves behind doesn't matter.
    int Recordings() const { return widget.KeptPicture().recordings; }

    gxCadLayer* layer = nullptr;
    std::vector<gxCadObject*> squares;
    // Passed along with each paint of the unselected objects. Raising it makes the kept picture
    // out of date even when the objects themselves show no sign of a change.
    uint64_t revision = 0;
};

TEST_F(KeptPictureFixture, ARepaintOfAnUnchangedDrawingLaysDownTheKeptPicture) {
    const int recorded = Recordings();
    const QImage first = Repainted();
    EXPECT_EQ(first, DrawnAfresh());
    EXPECT_EQ(Repainted(), first);
    EXPECT_EQ(Recordings(), recorded) << "nothing changed: the picture is laid down, not drawn";
    EXPECT_TRUE(widget.KeptPicture().valid);
}

// Every change to what the unselected objects look like shows on the next paint.
TEST_F(KeptPictureFixture, AChangeToTheDrawingShowsOnTheNextPaint) {
    struct Change {
        const char* what;
        std::function<void(KeptPictureFixture&)> make;
    };
    // The changes pile up on one fixture, so their order counts: the unselecting needs the
    // selecting before it, and hiding the layer comes last because no later change to its objects
    // would show.
    const Change changes[] = {
        {"an object added", [](KeptPictureFixture& f) { f.Add(Square(30, 2, 5)); }},
        {"an object moved",
         [](KeptPictureFixture& f) { f.squares[1]->Transform(TranslationMatrix2D(geVector2(3, 1))); }},
        {"an object selected", [](KeptPictureFixture& f) { f.squares[2]->SetSelected(true); }},
        {"an object unselected", [](KeptPictureFixture& f) { f.squares[2]->SetSelected(false); }},
        {"an object's contour edited in place, the document told",
         [](KeptPictureFixture& f) {
             zdContour* contour = f.squares[0]->GetContour();
             ASSERT_NE(contour, nullptr);
             // Same bounds, same count, no modification counted: only the document's revision tells.
             contour->RemoveAll();
             EXPECT_TRUE(contour->AddLine(gePoint2(2, 4), gePoint2(8, 10)));
             EXPECT_TRUE(contour->AddLine(gePoint2(8, 10), gePoint2(2, 10)));
             EXPECT_TRUE(contour->AddLine(gePoint2(2, 10), gePoint2(8, 4)));
             ++f.revision;
         }},
        {"an object removed", [](KeptPictureFixture& f) { delete f.layer->RemoveObject(f.squares[3]); }},
        {"the layer hidden", [](KeptPictureFixture& f) { f.layer->SetVisible(false); }},
    };
    for (const Change& change : changes) {
        // This repaint settles what the previous change left, so the count read next belongs to
        // the new change alone.
        const QImage before = Repainted();
        const int recorded = Recordings();
        change.make(*this);
        const QImage after = Repainted();
        EXPECT_NE(after, before) << change.what;
        EXPECT_EQ(after, DrawnAfresh()) << change.what;
        // One change costs exactly one new recording. DrawnAfresh has painted in between and must
        // not add to the widget's count.
        EXPECT_EQ(Recordings(), recorded + 1) << change.what;
    }
}

TEST_F(KeptPictureFixture, PansAndZoomsRepaintAsTheViewDrawnAfresh) {
    gxCadView& view = widget.View();
    Wheel(120, {120, 90});
    widget.RenderDirty();
    EXPECT_EQ(widget.Image(), DrawnAfresh()) << "zoomed in";
    const int recorded = Recordings();
    view.Pan(view.ScreenToWorld(100, 100), view.ScreenToWorld(117, 91));
    widget.RenderDirty();
    EXPECT_EQ(widget.Image(), DrawnAfresh()) << "a small pan draws its strips directly";
    EXPECT_EQ(Recordings(), recorded);
    // Two notches out at once, but they are rendered together, so the kept picture is recorded
    // once and not twice.
    Wheel(-240, {200, 150});
    widget.RenderDirty();
    EXPECT_EQ(widget.Image(), DrawnAfresh()) << "zoomed out";
    EXPECT_EQ(Recordings(), recorded + 1);
    // A full repaint at an unchanged scale and position reuses the picture just recorded.
    EXPECT_EQ(Repainted(), DrawnAfresh());
    EXPECT_EQ(Recordings(), recorded + 1);
}

class GuideDocument : public ViewDocument {
public:
    // Gives the ruler drag a manager to put its new guide in.
    gxGuideLineManager* GetGuideLineManager() override { return &guides; }
    gxGuideLineManager guides;
};

TEST(gxCadViewWidget, DraggingOutOfTheTopRulerMakesAHorizontalGuide) {
    utEnsureTestApp();
    GuideDocument document;
    document.tools.AddTool(std::make_unique<gxSelectTool>(&document));
    gxCadViewWidget widget;
    widget.View().SetDocument(&document);
    widget.resize(480, 380);
    widget.show();
    QApplication::processEvents();

    gxRulerBar* ruler = widget.Rulers().GetHorizontalRuler();
    auto send = [](QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                   Qt::MouseButtons held) {
        // Takes a global position and converts it for the target, so a point over the viewport can
        // be sent to the ruler, where it lies outside the ruler's own area.
        QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // The ruler starts 2 pixels left of the viewport, so its x = 102 is the viewport's x = 100; y
    // = 12 is about the middle of its 25 pixels.
    const QPoint onRuler = ruler->mapToGlobal(QPoint(102, 12));
    const QPoint inView = widget.viewport()->mapToGlobal(QPoint(100, 150));
    send(ruler, QEvent::MouseButtonPress, onRuler, Qt::LeftButton, Qt::LeftButton);
    send(ruler, QEvent::MouseMove, inView, Qt::NoButton, Qt::LeftButton); // the ruler holds the mouse
    send(ruler, QEvent::MouseButtonRelease, inView, Qt::LeftButton, Qt::NoButton);

    ASSERT_EQ(document.guides.GetCount(), 1);
    const gxGuideLine* guide = document.guides.GetGuide(0);
    EXPECT_FALSE(guide->IsVertical());
    // Only y matters for a horizontal guide, and it may be off by up to one drawing unit.
    EXPECT_NEAR(guide->GetPoint().y, widget.View().ScreenToWorld(100, 150).y, 1.0) << "where it was let go";
}

TEST(gxCadViewWidget, ShowsTheSelectToolsCursor) {
    TestApp app;
    ViewDocument document;
    auto owned = std::make_unique<gxSelectTool>(&document);
    gxSelectTool* select = owned.get();
    document.tools.AddTool(std::move(owned));
    gxCadViewWidget widget;
    widget.View().SetDocument(&document);
    widget.resize(480, 380);
    widget.show();
    QApplication::processEvents();
    auto move = [&widget](const QPoint& at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget.viewport()->mapToGlobal(at)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget.viewport(), &event);
    };
    // The widget takes up a cursor on a mouse move, so each change of mode is followed by a move
    // before the shape is checked.
    select->SetTransformMode(true, true);
    move({40, 40});
    EXPECT_EQ(widget.viewport()->cursor().shape(), Qt::PointingHandCursor);
    select->SetTransformMode(false, false);
    move({41, 40});
    EXPECT_EQ(widget.viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(gxCadViewWidget::CursorShapeOf(gxToolCursor::SizeNWSE), Qt::SizeFDiagCursor);
}

TEST_F(WidgetFixture, TheViewShowsTheActiveToolsOwnCursor) {
    const QPoint at(100, 100);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
    EXPECT_EQ(widget.viewport()->cursor().shape(), Qt::ArrowCursor) << "a tool without a cursor of its own";
    const struct {
        int resource;
        QPoint hotSpot;
    } cases[] = {{306, {1, 3}}, {313, {15, 15}}, {314, {1, 1}}, {319, {7, 7}}, {326, {15, 15}}};
    for (const auto& c : cases) {
        tool->SetCursorResource(c.resource);
        // The mouse stays on the same pixel throughout; a move without a change of place must
        // still fetch the tool's new cursor.
        Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
        const QCursor shown = widget.viewport()->cursor();
        EXPECT_EQ(shown.shape(), Qt::BitmapCursor) << c.resource;
        EXPECT_EQ(shown.hotSpot(), c.hotSpot) << c.resource;
        EXPECT_FALSE(shown.pixmap().isNull()) << c.resource;
    }
    // Resource 0 means that the tool has no cursor of its own.
    tool->SetCursorResource(0);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
    EXPECT_EQ(widget.viewport()->cursor().shape(), Qt::ArrowCursor) << "back to the arrow";
}

TEST(gxToolCursors, EveryCursorTheToolsUseIsDrawnWithItsHotSpotInside) {
    utEnsureTestApp();
    for (int resource : {306, 313, 314, 319, 320, 321, 477, 478, 325, 326, 256, 257, 327,
                         328, 465, 476, 900, 901, 902, 903, 904, 905, 906, 907, 908, 909}) {
        ASSERT_TRUE(gxIsKnownCursorResource(resource)) << resource;
        const QCursor cursor = gxCursorForResource(resource);
        const QImage picture = cursor.pixmap().toImage();
        // The loop below reads 32 x 32 pixels, so another size has to end the test here.
        ASSERT_EQ(picture.size(), QSize(32, 32)) << resource;
        EXPECT_TRUE(QRect(0, 0, 32, 32).contains(cursor.hotSpot())) << resource;
        int inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                inked += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
        // A blank picture would pass the size and hot spot checks; more than 20 of the 1024 pixels
        // must not be fully transparent.
        EXPECT_GT(inked, 20) << resource;
    }
    // An unknown number still gives a usable cursor, the arrow.
    EXPECT_FALSE(gxIsKnownCursorResource(12345));
    EXPECT_EQ(gxCursorForResource(12345).shape(), Qt::ArrowCursor);
}

} // namespace gxCadViewWidgetTest
