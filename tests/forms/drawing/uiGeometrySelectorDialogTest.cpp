// The vector selector as the user works it: ticking closed vectors selects them live, circles of
// diameter 0 select nothing, a hidden layer's row cannot be unticked, typing takes effect only
// when the typing timer fires, and the Select Vectors command adds what passes on Close.
#include "forms/drawing/uiGeometrySelectorDialog.h"

#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxGeometryFilter.h"
#include "geometry/zdContour.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace uiGeometrySelectorDialogTest {

namespace {
constexpr int kFileNew = 57600;

// The drawing holds two closed circles and one open line, and the counts expected below rest on
// just these three vectors.
class VectorSelector : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        layer = document->GetLayerManager()->GetActiveLayer();
        // The third argument is the radius: this circle has diameter 10, the size the typing test
        // looks for, and the next has diameter 6.
        layer->AddObject(new gxCadContour(zdContour::CreateCircle(50, 50, 5, 0.001, 0)), true);
        layer->AddObject(new gxCadContour(zdContour::CreateCircle(80, 50, 3, 0.001, 0)), true);
        auto open = std::make_unique<zdContour>(0.001);
        open->AppendPoint(0, 0);
        open->LineTo(gePoint3(10, 0, 0));
        layer->AddObject(new gxCadContour(std::move(open)), true);
    }
    // The runner is static on TolvaneCadDoc, so one set by a test would otherwise outlive it and
    // reach the next test.
    void TearDown() override { TolvaneCadDoc::SetGeometrySelectorRunner(nullptr); }
    QString Summary(uiGeometrySelectorDialog& dialog) {
        return dialog.Item<QLabel>(kIdSelectorSummary)->text();
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
    gxCadLayer* layer = nullptr;
};
} // namespace

TEST_F(VectorSelector, TickingSelectsLiveAndCirclesOfDiameterZeroSelectNothing) {
    gxGeometryFilter filter(utJobContext::Millimetres());
    uiGeometrySelectorDialog dialog(*document, filter, false);
    EXPECT_EQ(Summary(dialog), QStringLiteral("No objects selected"));
    // Both circles pass and the open line does not, hence 2 objects, 2 closed and 0 open in the
    // summary.
    dialog.Item<QCheckBox>(kIdSelectorClosed)->click();
    EXPECT_EQ(document->Selection().GetCount(), 2);
    EXPECT_EQ(Summary(dialog), QStringLiteral("Objects: 2\nClosed Vectors: 2\nOpen Vectors: 0\n"));
    dialog.Item<QRadioButton>(kIdSelectorOnlyCircles)->click();
    dialog.Item<QRadioButton>(kIdSelectorDiameterCircles)->click();
    dialog.Item<QLineEdit>(kIdSelectorDiameter)->setText(QStringLiteral("0"));
    // setText does not emit editingFinished, so the signal is raised by hand; the diameter then
    // takes effect at once, without the typing timer.
    dialog.Item<QLineEdit>(kIdSelectorDiameter)->editingFinished();
    EXPECT_EQ(document->Selection().GetCount(), 0);
    EXPECT_EQ(Summary(dialog), QStringLiteral("No objects selected"));
}

TEST_F(VectorSelector, TypingTakesEffectWhenTheTypingTimerFires) {
    gxGeometryFilter filter(utJobContext::Millimetres());
    uiGeometrySelectorDialog dialog(*document, filter, false);
    dialog.Item<QCheckBox>(kIdSelectorClosed)->click();
    dialog.Item<QRadioButton>(kIdSelectorOnlyCircles)->click();
    dialog.Item<QRadioButton>(kIdSelectorDiameterCircles)->click();
    // The starting diameter matches neither circle, so the one selected later can only come from
    // the typed 10.
    ASSERT_EQ(document->Selection().GetCount(), 0);
    // setText emits textChanged but neither textEdited nor editingFinished, and that alone has to
    // start the timer.
    dialog.Item<QLineEdit>(kIdSelectorDiameter)->setText(QStringLiteral("10"));
    EXPECT_EQ(document->Selection().GetCount(), 0) << "not on every key";
    EXPECT_TRUE(dialog.TypingTimer()->isActive());
    EXPECT_EQ(dialog.TypingTimer()->interval(), 750);
    // The signal is invoked by name, which runs the connected slots without the wait. The timer
    // has not really run out, so the last check also shows that the handler stops it.
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog.TypingTimer(), "timeout")); // the 750 ms have passed
    EXPECT_EQ(document->Selection().GetCount(), 1) << "the circle of diameter 10";
    EXPECT_FALSE(dialog.TypingTimer()->isActive());
}

TEST_F(VectorSelector, AHiddenLayersRowCannotBeUnticked) {
    auto hidden = std::make_unique<gxCadLayer>(QStringLiteral("Hidden"));
    // Kept because the unique_ptr is moved from on the next line, while the layer still has to be
    // hidden.
    gxCadLayer* raw = hidden.get();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(hidden), -1));
    raw->SetVisible(false);
    gxGeometryFilter filter(utJobContext::Millimetres());
    uiGeometrySelectorDialog dialog(*document, filter, false);
    dialog.Item<QCheckBox>(kIdSelectorClosed)->click();
    dialog.Item<QRadioButton>(kIdSelectorOnlyListedLayers)->click();
    auto* list = dialog.Item<QListWidget>(kIdSelectorLayers);
    ASSERT_EQ(list->count(), 2);
    QListWidgetItem* row = list->item(1);
    ASSERT_EQ(row->text(), QStringLiteral("Hidden"));
    const Qt::CheckState before = row->checkState();
    // Flips the row to whichever state it is not in; the dialog has to put it back before
    // setCheckState returns.
    row->setCheckState(before == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    EXPECT_EQ(row->checkState(), before);
    QListWidgetItem* shown = list->item(0);
    shown->setCheckState(shown->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // Compares with the hidden row's state, so it counts on both rows starting alike: if both
    // start ticked, the shown one is now unticked and differs from before.
    EXPECT_NE(shown->checkState(), before == Qt::Checked ? Qt::Checked : Qt::Unchecked);
}

TEST_F(VectorSelector, TheCommandIsGreyedWithoutTheDialogAndAddsWhatPassesOnClose) {
    TolvaneCadDoc::SetGeometrySelectorRunner(nullptr);
    // The command's enabled state is brought up to date in idle processing, so this comes before
    // the check.
    harness.App().ProcessIdle();
    EXPECT_FALSE(harness.IsEnabled(kDocCmdVectorSelector));
    // Stands in for the modal run: the dialog is never executed, only clicked, and its result is
    // read after Close.
    TolvaneCadDoc::SetGeometrySelectorRunner([](TolvaneCadDoc& doc, gxGeometryFilter& filter) {
        uiGeometrySelectorDialog dialog(doc, filter, false);
        dialog.Item<QCheckBox>(kIdSelectorOpen)->click();
        dialog.Item<QPushButton>(kIdSelectorClose)->click();
        return dialog.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(harness.Run(kDocCmdVectorSelector));
    ASSERT_EQ(document->Selection().GetCount(), 1);
    // The cast holds because the fixture adds nothing but gxCadContour objects.
    EXPECT_FALSE(static_cast<const gxCadContour*>(document->Selection().GetHead())->IsClosed());
}

TEST_F(VectorSelector, TheAssociationBoxStartsFromTheFiltersFlagAndAnswersWhateverCloses) {
    gxGeometryFilter filter(utJobContext::Millimetres());
    filter.FilterUsed = true;
    filter.SelectClosed = true; // the box is for a filter that selects something
    // The last constructor argument decides whether the association box exists; without it the
    // answer is false even though FilterUsed is true.
    uiGeometrySelectorDialog hidden(*document, filter, false);
    EXPECT_FALSE(hidden.IsAssociated()) << "the command's run has no box";
    uiGeometrySelectorDialog dialog(*document, filter, true);
    EXPECT_TRUE(dialog.IsAssociated());
    dialog.Item<QCheckBox>(kIdSelectorAssociate)->click();
    // Closing by reject must still report the box: it started ticked from FilterUsed, and the
    // click unticked it.
    dialog.reject();
    EXPECT_FALSE(dialog.IsAssociated()) << "the box as left, whichever button closed";
}

} // namespace uiGeometrySelectorDialogTest
