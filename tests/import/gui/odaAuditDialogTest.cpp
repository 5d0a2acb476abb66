// The audit report dialog fills its two lists from the rows of a recovered read.
#include "import/gui/odaAuditDialog.h"
#include "support/utGuiTestApp.h"

#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Widgets need an application object before the first of them is built, so it is set up once for
// the whole suite and not in each test.
class odaAuditDialogTest : public ::testing::Test {
protected:
    // A QApplication destroyed by the exit handlers outlives Qt's own statics and crashes the
    // program after the last test: the shared one lives to the end of the process.
    static void SetUpTestSuite() { utEnsureTestApp(); }
};

TEST_F(odaAuditDialogTest, ErrorsAndMessagesGoToTheirLists) {
    // The message stands before the errors, so an error's place in its list differs from its place
    // in the rows: "INSERT" is rows[2] but item 1 of the error list.
    const odaAuditReportList rows = {
        odaAuditReport::Info(QStringLiteral("3 entities skipped")),
        odaAuditReport::Error(QStringLiteral("LWPOLYLINE vertex count"), QStringLiteral("2000000000"),
                              QStringLiteral("the number of vertices present"), QStringLiteral("4")),
        odaAuditReport::Error(QStringLiteral("INSERT"), QStringLiteral("Ωμέγα"),
                              QStringLiteral("the block is defined"), QStringLiteral("not drawn")),
    };
    odaAuditDialog dialog(rows);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("DXF/DWG Audit info"));
    // Asserted, not just expected: with no item the next line would follow a null pointer.
    ASSERT_EQ(dialog.SummaryList()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.SummaryList()->topLevelItem(0)->text(0), QStringLiteral("3 entities skipped"));
    EXPECT_TRUE(dialog.SummaryList()->isHeaderHidden());
    ASSERT_EQ(dialog.ErrorList()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.ErrorList()->columnCount(), 4);
    EXPECT_EQ(dialog.ErrorList()->headerItem()->text(3), QStringLiteral("Default value"));
    const QTreeWidgetItem* second = dialog.ErrorList()->topLevelItem(1);
    EXPECT_EQ(second->text(0), QStringLiteral("INSERT"));
    // Greek letters show that a text beyond Latin-1 reaches the list unharmed.
    EXPECT_EQ(second->text(1), QStringLiteral("Ωμέγα"));
    EXPECT_EQ(second->text(2), QStringLiteral("the block is defined"));
    EXPECT_EQ(second->text(3), QStringLiteral("not drawn"));
}

// Every column shows its texts whole: none is cut at a fixed width.
TEST_F(odaAuditDialogTest, ColumnsFitTheirTexts) {
    // The name and the validation text are long on purpose, as short ones would fit a fixed width
    // by chance.
    const QString name = QStringLiteral("Integer of group 90 at line 123456 of the ENTITIES section");
    const QString validation = QStringLiteral("a 32-bit integer within the declared range of the entity");
    const odaAuditReportList rows = {
        odaAuditReport::Info(
            QStringLiteral("A rather long summary line that a 400 pixel column would cut off "
                           "somewhere in the middle of its words")),
        odaAuditReport::Error(name, QStringLiteral("Ωμέγα"), validation, QStringLiteral("0")),
    };
    odaAuditDialog dialog(rows);
    // Measured with the list's own font, since the width of a text depends on it. The column may
    // be wider than its text, for margins, hence "at least".
    const QFontMetrics metrics(dialog.ErrorList()->font());
    EXPECT_GE(dialog.ErrorList()->columnWidth(0), metrics.horizontalAdvance(name));
    EXPECT_GE(dialog.ErrorList()->columnWidth(2), metrics.horizontalAdvance(validation));
    EXPECT_GE(dialog.SummaryList()->columnWidth(0),
              QFontMetrics(dialog.SummaryList()->font()).horizontalAdvance(rows[0].name));
}

// Each kind of row fills its own list: messages alone must not leave blank entries among the
// errors.
TEST_F(odaAuditDialogTest, OnlyMessagesLeaveTheErrorListEmpty) {
    odaAuditDialog dialog(
        {odaAuditReport::Info(QStringLiteral("a")), odaAuditReport::Info(QStringLiteral("b"))});
    EXPECT_EQ(dialog.SummaryList()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.ErrorList()->topLevelItemCount(), 0);
}

// ShowIfAny reports false when there is nothing to show. One message is enough for HasRowsToShow;
// it takes no error.
TEST_F(odaAuditDialogTest, NoRowsShowNoDialog) {
    EXPECT_FALSE(odaAuditDialog::HasRowsToShow({}));
    EXPECT_FALSE(odaAuditDialog::ShowIfAny({}, nullptr));
    EXPECT_TRUE(odaAuditDialog::HasRowsToShow({odaAuditReport::Info(QStringLiteral("x"))}));
}

} // namespace
