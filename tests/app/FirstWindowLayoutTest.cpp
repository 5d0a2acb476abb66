// The main window's first paint shows the layout it keeps: settled as the window is shown, no
// widget moves or changes size once the event loop runs on.
#include "app/MainFrame.h"
#include "support/AppTestHarness.h"
#include "util/gui/utTopLevelWindow.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRect>
#include <QWidget>

namespace FirstWindowLayoutTest {

// Where each visible widget of the window lies, in the window's coordinates.
QMap<const QWidget*, QRect> VisibleGeometries(QWidget& window) {
    QMap<const QWidget*, QRect> geometries;
    geometries.insert(&window, QRect(QPoint(), window.size()));
    for (const QWidget* child : window.findChildren<QWidget*>())
        if (child->isVisibleTo(&window))
            geometries.insert(child, QRect(child->mapTo(&window, QPoint()), child->size()));
    return geometries;
}

TEST(FirstWindowLayout, IsSettledWhenTheWindowIsShown) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    MainFrame& frame = harness.Frame();
    frame.resize(1280, 800);
    frame.show();
    utSettleLayouts();
    const QMap<const QWidget*, QRect> shown = VisibleGeometries(frame);
    AppTestHarness::ProcessEvents();
    const QMap<const QWidget*, QRect> later = VisibleGeometries(frame);
    ASSERT_EQ(shown.keys(), later.keys());
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        EXPECT_EQ(it.value(), later.value(it.key()))
            << it.key()->metaObject()->className() << " " << it.key()->objectName().toStdString();
}

} // namespace FirstWindowLayoutTest
