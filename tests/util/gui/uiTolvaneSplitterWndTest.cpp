/*
 * Drives a two-row splitter with synthetic mouse events and direct calls, and checks where its bar
 * may stop, which rows show and how the bar is painted. The fixture puts a list above a plain
 * widget in a shown splitter of 220 by 400 pixels. The drag tests move the bar with DragBar and
 * read sizes().front(), the top row's height, which is also where the bar's top lies. Pending
 * events are processed before heights are read, because layout may still be queued after a resize
 * or a change of rows. The one test outside the fixture covers a splitter without panes.
 */
#include "util/gui/uiTolvaneSplitterWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QSplitterHandle>

namespace uiTolvaneSplitterWndTest {

namespace {
// Presses the bar, drags it so that its top would reach `barTop`, and lets go.
void DragBar(uiTolvaneSplitterWnd& splitter, int barTop) {
    // Handle 1 is the bar between the two rows; QSplitter keeps a hidden handle 0 before the first
    // widget.
    QSplitterHandle* handle = splitter.handle(1);
    // Grabbing at y = 0 leaves no offset between the mouse and the bar's top, so the y the mouse
    // reaches in the splitter is the top asked for.
    const QPoint grab(handle->width() / 2, 0);
    // Worked out before the press, while the handle still lies at its old place; handle
    // coordinates move along with the bar.
    const QPoint target = handle->mapFromParent(QPoint(grab.x(), barTop));
    // sendEvent delivers at once, so the drag is over when DragBar returns. The last argument is
    // the set of buttons held after the event, hence none for the release.
    auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(QEvent::MouseMove, target, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, target, Qt::NoButton);
}
} // namespace

class ToolpathPaneSplitter : public ::testing::Test {
protected:
    // The splitter is shown and its events processed here so that the tests start from real sizes
    // and not from those of an unlaid window.
    void SetUp() override {
        list = new QListWidget;
        toolbox = new QWidget;
        splitter.AttachPanes(list, toolbox, QStringLiteral("Toolpaths"));
        splitter.resize(220, 400);
        splitter.show();
        QApplication::processEvents();
    }
    uiTolvaneSplitterWnd splitter;
    // Plain pointers without a delete in the fixture: a splitter is the Qt parent of the widgets
    // put in it and deletes them with itself.
    QListWidget* list = nullptr;
    QWidget* toolbox = nullptr;
};

TEST_F(ToolpathPaneSplitter, TheBarStopsAt175FromEitherEdgeOfA400PixelPane) {
    EXPECT_EQ(splitter.windowTitle(), QStringLiteral("Toolpaths"));
    EXPECT_EQ(splitter.sizes().front(), uiTolvaneSplitterWnd::kMinPaneHeight);
    DragBar(splitter, 10);
    EXPECT_EQ(splitter.sizes().front(), 175);
    // The lower limit is counted from the bar's top: 400 - 175 = 225. The bar's own thickness
    // therefore comes out of the lower 175 pixels.
    DragBar(splitter, 390);
    EXPECT_EQ(splitter.sizes().front(), 225);
    // 200 lies between 175 and 225, so the bar goes exactly where it is dragged.
    DragBar(splitter, 200);
    EXPECT_EQ(splitter.sizes().front(), 200);
}

TEST_F(ToolpathPaneSplitter, HidingTheTopRowMovesTheFocusToTheToolbox) {
    // A plain QWidget has the policy Qt::NoFocus, which keeps it out of the focus chain, so it is
    // made focusable first.
    toolbox->setFocusPolicy(Qt::StrongFocus);
    splitter.activateWindow();
    list->setFocus();
    splitter.HideTopPane();
    EXPECT_TRUE(splitter.IsTopPaneHidden());
    EXPECT_TRUE(list->isHidden());
    // focusWidget() is null when no widget of the program has the focus, so the check is that the
    // list has lost it.
    EXPECT_NE(QApplication::focusWidget(), list);
    splitter.ShowTopPane();
    EXPECT_FALSE(list->isHidden());
    EXPECT_FALSE(splitter.IsTopPaneHidden());

    // The top row is swapped while hidden, so the hidden state has to pass to the new widget;
    // QSplitter would otherwise show a widget inserted into a visible splitter.
    auto* panel = new QWidget;
    splitter.HideTopPane();
    splitter.ReplaceTopPane(panel);
    EXPECT_EQ(splitter.TopPane(), panel);
    EXPECT_TRUE(panel->isHidden()) << "a full-panel form still hides the new top row";
}

// One row always shows: hiding a row shows the other first, and showing is idempotent.
TEST_F(ToolpathPaneSplitter, OneRowAlwaysShows) {
    // The order gives the numbers printed in the trace: HideTop is 0 and ShowBottom is 3.
    enum Op { HideTop, ShowTop, HideBottom, ShowBottom };
    // Each case holds the calls to make and the state expected after the last of them. With
    // HideTop then HideBottom, the second call brings the top row back, which ends in false, true.
    // HideTop twice stays hidden, so a repeat does not toggle.
    const struct {
        std::vector<Op> ops;
        bool topHidden, bottomHidden;
    } cases[] = {
        {{}, false, false},
        {{HideTop}, true, false},
        {{HideBottom}, false, true},
        {{HideBottom, HideTop}, true, false}, // the bottom row comes back first
        {{HideTop, HideBottom}, false, true},
        {{HideTop, ShowTop}, false, false},
        {{HideBottom, ShowBottom}, false, false},
        {{ShowTop, ShowBottom}, false, false},
        {{HideTop, HideTop}, true, false},
    };
    for (const auto& c : cases) {
        // One splitter serves all the cases, so both rows are shown again to clear what the case
        // before left.
        splitter.ShowTopPane();
        splitter.ShowBottomPane();
        for (Op op : c.ops) {
            switch (op) {
            case HideTop:
                splitter.HideTopPane();
                break;
            case ShowTop:
                splitter.ShowTopPane();
                break;
            case HideBottom:
                splitter.HideBottomPane();
                break;
            case ShowBottom:
                splitter.ShowBottomPane();
                break;
            }
        }
        // The case without steps prints "-", since back() must not be called on an empty vector.
        // HideBottom then HideTop prints "after 2 steps ending 0".
        const std::string trace = "after " + std::to_string(c.ops.size()) + " steps ending " +
                                  (c.ops.empty() ? std::string("-") : std::to_string(int(c.ops.back())));
        EXPECT_EQ(splitter.IsTopPaneHidden(), c.topHidden) << trace;
        EXPECT_EQ(splitter.IsBottomPaneHidden(), c.bottomHidden) << trace;
        // isHidden() tells whether the widget itself was hidden, whatever its parent's state, so
        // it can be compared directly with the splitter's own answer.
        EXPECT_EQ(list->isHidden(), c.topHidden) << trace;
        EXPECT_EQ(toolbox->isHidden(), c.bottomHidden) << trace;
        QApplication::processEvents();
        // Null when both rows show, as neither then has the full height.
        QWidget* shown = c.topHidden ? toolbox : (c.bottomHidden ? static_cast<QWidget*>(list) : nullptr);
        if (shown) {
            EXPECT_EQ(shown->height(), splitter.height()) << "the row left fills the splitter; " << trace;
        }
    }
}

TEST(ToolpathPaneSplitterUnattached, HidingAndShowingWithoutPanesDoNothing) {
    uiTolvaneSplitterWnd splitter;
    // With no rows there is nothing to hide, so the calls must not be remembered as a hidden state
    // either.
    splitter.HideTopPane();
    splitter.HideBottomPane();
    EXPECT_FALSE(splitter.IsTopPaneHidden());
    EXPECT_FALSE(splitter.IsBottomPaneHidden());
    QWidget bottom;
    // Attaching is all or nothing: with one row null, the other is not added and the title is not
    // set.
    splitter.AttachPanes(nullptr, &bottom, QStringLiteral("Toolpaths"));
    EXPECT_EQ(splitter.count(), 0) << "a missing row attaches nothing";
    EXPECT_TRUE(splitter.windowTitle().isEmpty());
}

// The bar shows the upper row's dark foot above its face and the lower row's light head below.
TEST_F(ToolpathPaneSplitter, TheBarIsDrawnAsTheRowsBordersMeetingOnItsFace) {
    QSplitterHandle* bar = splitter.handle(1);
    // An assertion and not an expectation, because the pixel rows read below depend on the bar's
    // height.
    ASSERT_EQ(bar->height(), uiTolvaneSplitterWnd::kBarPixels);
    const QImage drawn = bar->grab().toImage();
    const int x = drawn.width() / 2;
    EXPECT_EQ(drawn.pixelColor(x, 0), QColor(128, 156, 185));
    EXPECT_EQ(drawn.pixelColor(x, drawn.height() - 1), QColor(215, 228, 242));
    EXPECT_EQ(drawn.pixelColor(x, drawn.height() / 2), bar->palette().color(QPalette::Window));

    // Another look's colours are drawn at once.
    splitter.SetBorderColours({QColor(10, 20, 30), QColor(1, 2, 3)});
    const QImage again = bar->grab().toImage();
    // The pair is given light head first and dark foot second, so the second colour appears in the
    // bar's top row and the first in its bottom row.
    EXPECT_EQ(again.pixelColor(x, 0), QColor(1, 2, 3));
    EXPECT_EQ(again.pixelColor(x, again.height() - 1), QColor(10, 20, 30));
}

// The bar stays within its limits in panes of other heights, also in one too short for both
// limits (the top one wins).
TEST_F(ToolpathPaneSplitter, TheLimitsFollowThePanesHeight) {
    // The lower stop is the pane height less 175: 425 for 600 and 225 for 400. For 300 it would be
    // 125, above the upper stop of 175, so the bar rests at 175.
    const struct {
        int paneHeight;
        int target;
        int barTop;
    } cases[] = {{400, 200, 200}, {400, 250, 225}, {400, 0, 175},
                 {400, 399, 225}, {600, 500, 425}, {300, 20, 175}};
    for (const auto& c : cases) {
        // The bar starts each case where the last one left it; the result should depend on the
        // pane height and the target alone.
        splitter.resize(220, c.paneHeight);
        QApplication::processEvents();
        DragBar(splitter, c.target);
        EXPECT_EQ(splitter.sizes().front(), c.barTop) << c.paneHeight << " to " << c.target;
    }
}

} // namespace uiTolvaneSplitterWndTest
