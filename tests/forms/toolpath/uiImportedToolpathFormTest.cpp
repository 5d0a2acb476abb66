// The form of toolpaths made elsewhere: refused without a toolpath, opened for any toolpath with
// Shift and Ctrl held (from the toolpath list), inch depths shown in a millimetre job, and a start
// depth change moving the moves only when it is more than a thousandth of a millimetre.
#include "ToolpathFormTestSupport.h"

#include "forms/toolpath/CToolpathListDialog.h"
#include "forms/toolpath/uiImportedToolpathForm.h"
#include "util/gui/CListCtrlEx.h"
#include "util/gui/utVirtualKey.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace uiImportedToolpathFormTest {

using namespace toolpathformtest;

// Tests that need the form reach it through a real toolpath list held in panel. The list stays
// alive after the double click, so the form it opened is examined with the list still there.
class ImportedForm : public ToolpathFormTest {
protected:
    // The list is taken down before the base fixture's teardown because it was built on the
    // application's toolpath manager. OnDestroy runs while the object still exists, then reset
    // frees it. The null check covers tests that opened no list or already dropped it.
    void TearDown() override {
        if (panel)
            panel->OnDestroy();
        panel.reset();
        harness.Hooks().keysDown.clear();
        ToolpathFormTest::TearDown();
    }
    mcToolpath* AddToolpath() {
        return AddDrillToolpath(QStringLiteral("Holes"), *TestDrill(), TestDrillPosition());
    }
    // Double-clicks the first row of the toolpath list, Shift and Ctrl held or not.
    void DoubleClickFirstRow(bool shiftAndCtrl) {
        harness.Frame().resize(1280, 1000);
        harness.Frame().show();
        panel = std::make_unique<CToolpathListDialog>(GetAppToolpathManager());
        // An ASSERT in here leaves only this helper, not the calling test, which goes on to its
        // own check of the active form.
        ASSERT_TRUE(panel->Create(nullptr));
        panel->show();
        // The row's rectangle is read below, so the list must be shown and laid out first.
        harness.ProcessEvents();
        auto* list = panel->Item<CListCtrlEx>(kIdListItems);
        ASSERT_GT(list->GetItemCount(), 0);
        // Held keys are reported through the hooks. The mouse events below carry Qt::NoModifier,
        // so the hooks are the one place the form choice can see Shift and Ctrl.
        if (shiftAndCtrl)
            harness.Hooks().keysDown = {VK_SHIFT, VK_CONTROL};
        // An item view takes its mouse events on the viewport, and visualItemRect is in viewport
        // coordinates, so the point fits without conversion. The global position is needed only
        // for the hand-made events.
        QWidget* viewport = list->viewport();
        const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
        const QPoint global = viewport->mapToGlobal(at);
        // The press and release of the first click, then the second press as a double click and
        // its release, as the window system sends them (QTest's double click gives one press).
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers at once, so the keys are still held while the double click is
        // handled.
        QApplication::sendEvent(viewport, &twice);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        // The keys go up before the event queue runs: work the double click has posted no longer
        // sees them.
        harness.Hooks().keysDown.clear();
        harness.ProcessEvents();
    }
    // Selecting all first makes the typed text replace the old value instead of adding to it. Key
    // events also raise textEdited, which setText would not.
    void Retype(int id, const QString& text) {
        auto* edit = harness.Control<QLineEdit>(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // A text that is no number reads as 0, so a check against 0 does not tell an empty field from
    // a zero.
    double Shown(int id) { return harness.Control<QLineEdit>(id)->text().toDouble(); }

    std::unique_ptr<CToolpathListDialog> panel;
};

TEST_F(ImportedForm, WithoutAToolpathItSaysSoAndDoesNotOpen) {
    EXPECT_FALSE(uiMachiningTemplateDialog::ShowInToolpathToolbox(
        TolvaneApp::FormHost(), new uiImportedToolpathForm(TolvaneApp::FormHost(), true),
        uiImportedToolpathForm::kDialogId, uiImportedToolpathForm::kTitleStringId,
        uiImportedToolpathForm::kDialogId));
    ASSERT_EQ(harness_hooks().boxes.size(), 1u);
    EXPECT_EQ(harness_hooks().boxes[0].text, QString::fromLatin1(kImportedNoToolpathText));
    EXPECT_EQ(Active<uiImportedToolpathForm>(), nullptr);
}

TEST_F(ImportedForm, ShiftAndCtrlOpenItForAnyToolpath) {
    ASSERT_NE(AddToolpath(), nullptr);
    // The same row without the keys is the control case: it shows that the keys, not the toolpath,
    // pick the imported form.
    DoubleClickFirstRow(false);
    EXPECT_NE(Active<TestStrategyForm>(), nullptr) << "its own form without the keys";
    // Closed so that the second check cannot meet a form left from the first double click.
    CloseForms();
    DoubleClickFirstRow(true);
    EXPECT_NE(Active<uiImportedToolpathForm>(), nullptr);
}

TEST_F(ImportedForm, AnInchToolpathShowsMillimetresAndApplyWithoutChangeShiftsNothing) {
    // Its depths read as inches are scaled to millimetres: a thick block keeps them off the
    // cut-through question.
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 200, 100, 100, BLC, gePoint2(0, 0), Z_TOP));
    mcToolpath* toolpath = AddToolpath();
    ASSERT_NE(toolpath, nullptr);
    // 0.1 stored with InMM false means 0.1 inch, which the form must show as 0.1 * 25.4 = 2.54.
    toolpath->SetDouble(QStringLiteral("StartDepth"), 0.1);
    toolpath->SetBool(QStringLiteral("InMM"), false);
    // Read before the form opens, as the reference for moves that have not shifted.
    const double lowest = toolpath->GetStatistics().minZ;
    DoubleClickFirstRow(true);
    ASSERT_NE(Active<uiImportedToolpathForm>(), nullptr);
    EXPECT_NEAR(Shown(kIdImportedStartDepth), 2.54, 1e-9);
    EXPECT_TRUE(harness_hooks().boxes.empty()) << Boxes();
    // Typing the depth already shown gives a difference of 2.54 - 2.54 = 0, so minZ must stay.
    // Comparing with the stored 0.1 instead would give a shift of 2.44.
    Retype(kIdImportedStartDepth, QStringLiteral("2.54"));
    ASSERT_TRUE(harness.Control<QWidget>(kIdImportedApply)->isEnabled());
    QTest::mouseClick(harness.Control<QAbstractButton>(kIdImportedApply), Qt::LeftButton);
    harness.ProcessEvents();
    EXPECT_TRUE(harness_hooks().boxes.empty()) << Boxes();
    // Looked up again by index, so the checks do not depend on the old pointer surviving Apply.
    mcToolpath* applied = GetAppToolpathManager().GetToolpath(0);
    EXPECT_DOUBLE_EQ(applied->GetStatistics().minZ, lowest);
    // The defaults 0.0 and false differ from the expected values, so a missing parameter fails
    // here too.
    EXPECT_DOUBLE_EQ(applied->GetDouble(QStringLiteral("StartDepth"), 0.0, false), 2.54);
    EXPECT_TRUE(applied->GetBool(QStringLiteral("InMM"), false, false));
}

TEST_F(ImportedForm, AStartDepthChangeMovesTheMovesOnlyBeyondAThousandth) {
    // shift is the expected change of the lowest Z. A deeper start moves the moves down, so typing
    // 1 gives -1. The 0.0005 is half the threshold and must give 0; the tolerance of 1e-9 would
    // still notice such a small shift.
    struct Case {
        const char* typed;
        double shift;
    };
    for (const Case& c : {Case{"0.0005", 0.0}, Case{"1", -1.0}}) {
        SCOPED_TRACE(c.typed);
        // Each round needs a fresh toolpath at index 0 with a start depth of 0, not the one the
        // last round applied.
        GetAppToolpathManager().DeleteAllToolpaths();
        ASSERT_NE(AddToolpath(), nullptr);
        const double lowest = GetAppToolpathManager().GetToolpath(0)->GetStatistics().minZ;
        DoubleClickFirstRow(true);
        ASSERT_NE(Active<uiImportedToolpathForm>(), nullptr);
        EXPECT_DOUBLE_EQ(Shown(kIdImportedStartDepth), 0.0);
        Retype(kIdImportedStartDepth, QString::fromLatin1(c.typed));
        QTest::mouseClick(harness.Control<QAbstractButton>(kIdImportedApply), Qt::LeftButton);
        harness.ProcessEvents();
        mcToolpath* applied = GetAppToolpathManager().GetToolpath(0);
        EXPECT_NEAR(applied->GetStatistics().minZ, lowest + c.shift, 1e-9);
        // The typed depth is stored even when it was too small to move anything. The default of -1
        // shows up a missing parameter.
        EXPECT_DOUBLE_EQ(applied->GetDouble(QStringLiteral("StartDepth"), -1.0, false),
                         QString::fromLatin1(c.typed).toDouble());
        // Applying hands the drill toolpath over to this form, in the 0.0005 round as well.
        EXPECT_EQ(applied->GetString(QStringLiteral("EditingDialog"), QString(), false),
                  QStringLiteral("uiImportedToolpathForm"));
        EXPECT_EQ(applied->GetString(QStringLiteral("ToolpathType"), QString(), false),
                  QStringLiteral("ImportedToolpath"));
        // Same order as in TearDown; the next round builds its own list, and after the last one
        // TearDown finds panel null.
        panel->OnDestroy();
        panel.reset();
        CloseForms();
    }
}

} // namespace uiImportedToolpathFormTest
