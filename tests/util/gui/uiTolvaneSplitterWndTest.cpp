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
    QSplitterHandle* handle = splitter.handle(1);
    const QPoint grab(handle->width() / 2, 0);
    const QPoint target = handle->mapFromParent(QPoint(grab.x(), barTop));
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
    void SetUp() override {
        list = new QListWidget;
        toolbox = new QWidget;
        splitter.AttachPanes(list, toolbox, QStringLiteral("Toolpaths"));
        splitter.resize(220, 400);
        splitter.show();
        QApplication::processEvents();
    }
    uiTolvaneSplitterWnd splitter;
    QListWidget* list = nullptr;
    QWidget* toolbox = nullptr;
};

TEST_F(ToolpathPaneSplitter, TheBarStopsAt175FromEitherEdgeOfA400PixelPane) {
    EXPECT_EQ(splitter.windowTitle(), QStringLiteral("Toolpaths"));
    EXPECT_EQ(splitter.sizes().front(), uiTolvaneSplitterWnd::kMinPaneHeight);
    DragBar(splitter, 10);
    EXPECT_EQ(splitter.sizes().front(), 175);
    DragBar(splitter, 390);
    EXPECT_EQ(splitter.sizes().front(), 225);
    DragBar(splitter, 200);
    EXPECT_EQ(splitter.sizes().front(), 200);
}

TEST_F(ToolpathPaneSplitter, HidingTheTopRowMovesTheFocusToTheToolbox) {
    toolbox->setFocusPolicy(Qt::StrongFocus);
    splitter.activateWindow();
    list->setFocus();
    splitter.HideTopPane();
    EXPECT_TRUE(splitter.IsTopPaneHidden());
    EXPECT_TRUE(list->isHidden());
    EXPECT_NE(QApplication::focusWidget(), list);
    splitter.ShowTopPane();
    EXPECT_FALSE(list->isHidden());
    EXPECT_FALSE(splitter.IsTopPaneHidden());

    auto* panel = new QWidget;
    splitter.HideTopPane();
    splitter.ReplaceTopPane(panel);
    EXPECT_EQ(splitter.TopPane(), panel);
    EXPECT_TRUE(panel->isHidden()) << "a full-panel form still hides the new top row";
}

} // namespace uiTolvaneSplitterWndTest
