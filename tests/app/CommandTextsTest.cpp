// What the commands say of themselves in the menus, tooltips and status bar.
#include "app/TolvaneApp.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QAction>

namespace CommandTextsTest {

TEST(CommandTexts, GravixToolpathKeepsItsNameAndSaysItCarvesWithAVBit) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    QAction* action = harness.App().Registry().Action(32894);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text().remove(QLatin1Char('&')), QStringLiteral("Gravix Toolpath"));
    EXPECT_TRUE(action->toolTip().contains(QStringLiteral("V-bit carving")))
        << action->toolTip().toStdString();
    EXPECT_TRUE(action->statusTip().contains(QStringLiteral("V-bit"))) << action->statusTip().toStdString();
}

} // namespace CommandTextsTest
