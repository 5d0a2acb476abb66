// The layer dialogs as the user works them: "Add New Layer" with its proposal and refusals,
// "Layer Control" from the View menu with its minimum size, the all-layers box and "Delete Layer"
// moving the data as one undo step.
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/uiLayerDeleteDialog.h"
#include "app/uiLayerManagementDialog.h"
#include "app/uiLayerNewDialog.h"
#include "app/uiLayerSelection.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "geometry/zdContour.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace LayerDialogsTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kDisplayLayerDialog = 33259;

// Recording hooks that let the test work a modal dialog before it closes.
class ModalDriver : public utRecordingHooks {
public:
    // Counts the run before anything else, so a test can tell that a dialog was asked for even
    // when it set no `work`. An empty `work` answers 0 at once; otherwise its return value becomes
    // the result of the modal run.
    int DoModal(QObject* dialog) override {
        ++modalRuns;
        if (!work)
            return 0;
        return work(dialog);
    }
    // Some of the lambdas stored here capture locals of the test by reference, so they must not be
    // called once the test body has ended.
    std::function<int(QObject*)> work;
};

// Gives each test a running program with a new document and a hook for modal dialogs. A fatal
// failure in SetUp skips the test body but not TearDown, so TearDown must cope with a `modal` that
// was never made.
class LayerDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        modal = std::make_unique<ModalDriver>();
    }
    void TearDown() override {
        // The layer dialog is reached through a static Instance and a test may leave it open, so
        // it is deleted while the program and the document still exist. A null Instance makes this
        // a no-op.
        delete uiLayerManagementDialog::Instance();
        modal.reset();
    }
    gxCadLayerManager& Layers() { return *document->GetLayerManager(); }
    // Adds one closed contour of three lines, from (x, 0) to (x + 5, 0), up to (x + 5, 5) and
    // straight back. With x = 10 the corners are (10, 0), (15, 0) and (15, 5), clear of the
    // contour made with x = 0.
    void Square(gxCadLayer& layer, double x) {
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(x, 0);
        contour->LineTo(gePoint3(x + 5, 0, 0));
        contour->LineTo(gePoint3(x + 5, 5, 0));
        contour->LineTo(gePoint3(x, 0, 0));
        layer.AddObject(new gxCadContour(std::move(contour)), true);
    }

    // Declared first so that it is destroyed last, after `modal`. `document` is borrowed from the
    // running program and is not deleted by the fixture.
    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
    std::unique_ptr<ModalDriver> modal;
};
} // namespace

TEST_F(LayerDialogs, NewLayerProposesTheNextNameAndRefusesBlankTakenAndWhite) {
    std::vector<QString> proposals;
    // Runs inside uiRunNewLayerDialog, in place of a user. A refused OK leaves the dialog open, so
    // one run can try three bad entries before the good one.
    modal->work = [&](QObject* object) {
        auto* dialog = qobject_cast<uiLayerNewDialog*>(object);
        EXPECT_NE(dialog, nullptr);
        auto* name = dialog->Item<QLineEdit>(kIdLayerNewName);
        // Read before the first setText, which overwrites the proposal.
        proposals.push_back(name->text());
        auto* ok = dialog->Item<QPushButton>(kIdLayerNewOk);
        name->setText(QStringLiteral("   "));
        ok->click();
        // The trailing blank must not make the name a new one: "Layer 1 " still counts as the
        // existing "Layer 1".
        name->setText(QStringLiteral("Layer 1 "));
        ok->click();
        name->setText(QStringLiteral("Parts"));
        // The name is acceptable by now, so the white colour is all that is left to refuse.
        dialog->SetColour(0x00FFFFFF);
        ok->click();
        EXPECT_EQ(dialog->result(), 0) << "still open";
        dialog->SetColour(0x000000FF);
        // Clearing this box is what keeps the first layer active after the new one is made.
        dialog->Item<QCheckBox>(kIdLayerNewActive)->setChecked(false);
        ok->click();
        return dialog->result() == QDialog::Accepted ? 1 : 2;
    };
    gxCadLayer* first = Layers().GetActiveLayer();
    gxCadLayer* parts = uiRunNewLayerDialog(*document, nullptr);
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->GetName(), QStringLiteral("Parts"));
    EXPECT_EQ(Layers().GetActiveLayer(), first) << "not made active";
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0], QStringLiteral("Layer 2"));
    // One message for each refused OK, in the order of the clicks; the fourth click adds none. The
    // size is asserted first because the indexing below depends on it.
    ASSERT_EQ(modal->boxes.size(), 3u);
    EXPECT_EQ(modal->boxes[0].text, QStringLiteral("Please enter a name for the new layer"));
    EXPECT_TRUE(
        modal->boxes[1].text.startsWith(QStringLiteral("A layer with the selected name already exists")));
    EXPECT_TRUE(modal->boxes[2].text.startsWith(QStringLiteral("The colour white is not suitable")));
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Create Layer"));
}

// The same command opens the dialog and, run again, hides it. The dialog object survives the
// hiding, so the old pointer can still be asked for its visibility.
TEST_F(LayerDialogs, TheLayerDialogTogglesFromTheViewMenuAndKeepsItsMinimumSize) {
    ASSERT_TRUE(harness.Run(kDisplayLayerDialog));
    uiLayerManagementDialog* dialog = uiLayerManagementDialog::Instance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->resize(50, 50);
    EXPECT_GE(dialog->width(), kLayerDialogMinimumWidth);
    EXPECT_GE(dialog->height(), kLayerDialogMinimumHeight);
    EXPECT_EQ(dialog->Item<QListWidget>(kIdLayerList)->count(), 1) << "system layers never show";
    ASSERT_TRUE(harness.Run(kDisplayLayerDialog));
    EXPECT_FALSE(dialog->isVisible());
}

// "Layer 1" and the three new layers make four. A click on the half-ticked box goes by how many
// are visible: 2 of 4 hides them all, 1 of 4 shows them all. A fixed next state would give the
// same answer both times, so both counts are tried.
TEST_F(LayerDialogs, TheAllLayersBoxHidesTwoOfFourVisibleAndShowsOneOfFour) {
    for (const char* name : {"B", "C", "D"})
        ASSERT_NE(document->CreateLayer(QString::fromLatin1(name), 0, true, true), nullptr);
    Layers().FindLayerByName(QStringLiteral("C"))->SetVisible(false);
    Layers().FindLayerByName(QStringLiteral("D"))->SetVisible(false);
    ASSERT_TRUE(harness.Run(kDisplayLayerDialog));
    uiLayerManagementDialog* dialog = uiLayerManagementDialog::Instance();
    ASSERT_NE(dialog, nullptr);
    dialog->Fill();
    auto* all = dialog->Item<QCheckBox>(kIdLayerAllVisible);
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    for (const auto& layer : Layers().Layers())
        if (!layer->IsSystemLayer()) {
            EXPECT_FALSE(layer->IsVisible()) << layer->GetName().toStdString();
        }
    // All four are hidden after the click, so this leaves 1 of 4 visible. The layer is changed
    // directly, and Fill makes the dialog read the new state before the next click.
    Layers().FindLayerByName(QStringLiteral("D"))->SetVisible(true);
    dialog->Fill();
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Checked);
}

TEST_F(LayerDialogs, DeletingALayerWithDataMovedIsOneUndoStep) {
    gxCadLayer* first = Layers().GetActiveLayer();
    gxCadLayer* parts = document->CreateLayer(QStringLiteral("Parts"), 0, true, false);
    ASSERT_NE(parts, nullptr);
    Square(*parts, 0);
    Square(*parts, 10);
    ASSERT_TRUE(harness.Run(kDisplayLayerDialog));
    uiLayerManagementDialog* dialog = uiLayerManagementDialog::Instance();
    ASSERT_NE(dialog, nullptr);
    // System layers have no row, so row 1 is "Parts" below "Layer 1". Choosing the row also makes
    // the layer active, and the delete button then acts on it.
    dialog->Item<QListWidget>(kIdLayerList)->setCurrentRow(1);
    ASSERT_EQ(Layers().GetActiveLayer(), parts);
    modal->work = [&](QObject* object) {
        auto* deleting = qobject_cast<uiLayerDeleteDialog*>(object);
        EXPECT_NE(deleting, nullptr);
        // Moving the data is the choice already made when the dialog opens, so a plain OK keeps
        // the contours.
        EXPECT_TRUE(deleting->Item<QRadioButton>(kIdLayerDeleteMoveData)->isChecked());
        deleting->Item<QPushButton>(kIdLayerDeleteOk)->click();
        return deleting->result() == QDialog::Accepted ? 1 : 2;
    };
    // Counted after the layer and its contours exist, so that the difference covers the deletion
    // alone.
    const int undoBefore = document->GetUndoManager().GetUndoCount();
    dialog->Item<QPushButton>(kIdLayerDelete)->click();
    EXPECT_EQ(Layers().FindLayerByName(QStringLiteral("Parts")), nullptr);
    EXPECT_EQ(first->GetCount(), 2);
    // Two contours moved and one layer removed still make a single step. The one undo below brings
    // the layer back and takes the first layer's count from 2 to 0.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(dialog->Item<QListWidget>(kIdLayerList)->count(), 1);
    ASSERT_TRUE(harness.Run(kDocCmdEditUndo));
    ASSERT_NE(Layers().FindLayerByName(QStringLiteral("Parts")), nullptr);
    EXPECT_EQ(first->GetCount(), 0);
}

namespace {
// The layer panel of the drawing toolbox, worked with the mouse and keys on a shown window.
class LayerPanel : public LayerDialogs {
protected:
    void SetUp() override {
        LayerDialogs::SetUp();
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        harness.ProcessEvents();
        ASSERT_TRUE(harness.Frame().ShowDrawingCommands());
        panel = harness.Frame().LayerSelection();
        ASSERT_NE(panel, nullptr);
        combo = panel->Item<QComboBox>(kIdLayerPanelCombo);
        ASSERT_NE(combo, nullptr);
    }
    QStringList Names() const {
        QStringList names;
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        return names;
    }
    void Type(const QString& text) {
        QLineEdit* edit = combo->lineEdit();
        edit->setFocus();
        // Selecting the whole text makes the typed characters replace the old name; without it
        // they would be put into "Layer 1". Return then commits the entry.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        harness.ProcessEvents();
    }
    uiLayerSelection* panel = nullptr;
    QComboBox* combo = nullptr;
};
} // namespace

TEST_F(LayerPanel, ListsTheDrawingLayersAndChoosesTheActiveOneByKey) {
    EXPECT_EQ(panel->GetManager(), document->GetLayerManager());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Layer 1")}) << "system layers never show";
    gxCadLayer* first = Layers().GetActiveLayer();
    auto parts = std::make_unique<gxCadLayer>(QStringLiteral("Parts"));
    // Kept as a plain pointer because the move below hands the layer over to the manager.
    gxCadLayer* second = parts.get();
    ASSERT_TRUE(Layers().AddLayer(std::move(parts), -1));
    // Puts the list back on row 0, so that the Down key lands on row 1, "Parts".
    ASSERT_TRUE(Layers().SetActiveLayer(first));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Layer 1"), QStringLiteral("Parts")})) << "it follows";
    EXPECT_EQ(panel->ChosenLayer(), first);
    // Cleared so that the flag checked below can come from nothing but the key press.
    document->SetModifiedFlag(false);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(Layers().GetActiveLayer(), second);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(panel->Item<QComboBox>(kIdLayerPanelSheets)->count(), Layers().GetNumSheets());
}

TEST_F(LayerPanel, ChoosingASheetClearsTheSelectionAndMakesItActive) {
    ASSERT_TRUE(Layers().SetupSheets(2, geBox2(gePoint2(0, 0), gePoint2(100, 100)), false));
    panel->Fill();
    auto* sheets = panel->Item<QComboBox>(kIdLayerPanelSheets);
    ASSERT_EQ(sheets->count(), 2);
    gxCadLayer* layer = Layers().GetActiveLayer();
    Square(*layer, 0);
    ASSERT_TRUE(document->GetSelectionList()->Add(layer->GetAt(layer->GetHeadPosition()), true, false));
    // Sheet indexes start at zero, so one Down from the first entry makes sheet 1 active. The
    // contour was selected beforehand to show that the change of sheet empties the selection.
    QTest::keyClick(sheets, Qt::Key_Down);
    EXPECT_EQ(Layers().GetActiveSheet(), 1u);
    EXPECT_TRUE(document->Selection().IsEmpty());
    EXPECT_TRUE(document->IsModified());
}

TEST_F(LayerPanel, VisibleAndLockedBoxesActOnTheChosenLayer) {
    gxCadLayer* layer = Layers().GetActiveLayer();
    Square(*layer, 0);
    ASSERT_TRUE(document->GetSelectionList()->Add(
        layer->GetHeadPosition() ? layer->GetAt(layer->GetHeadPosition()) : nullptr, true, false));
    auto* visible = panel->Item<QCheckBox>(kIdLayerPanelVisible);
    // Each click toggles the box, so the start matters: from ticked, the first click hides the
    // layer and the second shows it again.
    ASSERT_TRUE(visible->isChecked());
    QTest::mouseClick(visible, Qt::LeftButton);
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_TRUE(document->Selection().IsEmpty()) << "hidden objects leave the selection";
    QTest::mouseClick(visible, Qt::LeftButton);
    EXPECT_TRUE(layer->IsVisible());
    QTest::mouseClick(panel->Item<QCheckBox>(kIdLayerPanelLocked), Qt::LeftButton);
    EXPECT_TRUE(layer->IsLocked());
}

TEST_F(LayerPanel, RenamingInPlaceRefusesBlankAndTakenNames) {
    gxCadLayer* layer = Layers().GetActiveLayer();
    ASSERT_TRUE(Layers().AddLayer(std::make_unique<gxCadLayer>(QStringLiteral("Parts")), -1));
    // The typed name goes to the chosen layer, so "Layer 1" has to be active first. The refused
    // names come before the good one, while the old name is still there to be kept.
    ASSERT_TRUE(Layers().SetActiveLayer(layer));
    Type(QStringLiteral("Parts"));
    EXPECT_EQ(layer->GetName(), QStringLiteral("Layer 1")) << "taken";
    Type(QStringLiteral("  "));
    EXPECT_EQ(layer->GetName(), QStringLiteral("Layer 1")) << "blank";
    Type(QStringLiteral("Outlines"));
    EXPECT_EQ(layer->GetName(), QStringLiteral("Outlines"));
    EXPECT_TRUE(Names().contains(QStringLiteral("Outlines")));
}

TEST_F(LayerPanel, ButtonsOpenTheNewLayerDialogAndToggleTheLayerDialog) {
    modal->work = [](QObject* object) {
        auto* dialog = qobject_cast<uiLayerNewDialog*>(object);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return 2;
        dialog->Item<QLineEdit>(kIdLayerNewName)->setText(QStringLiteral("Parts"));
        dialog->Item<QPushButton>(kIdLayerNewOk)->click();
        return dialog->result() == QDialog::Accepted ? 1 : 2;
    };
    QTest::mouseClick(panel->Item<QPushButton>(kIdLayerPanelNew), Qt::LeftButton);
    EXPECT_EQ(modal->modalRuns, 1);
    EXPECT_NE(Layers().FindLayerByName(QStringLiteral("Parts")), nullptr);
    EXPECT_TRUE(Names().contains(QStringLiteral("Parts")));

    QTest::mouseClick(panel->Item<QPushButton>(kIdLayerPanelDialog), Qt::LeftButton);
    ASSERT_NE(uiLayerManagementDialog::Instance(), nullptr);
    EXPECT_TRUE(uiLayerManagementDialog::Instance()->isVisible());
    // This dialog is not modal. The second click hides it without destroying it, so Instance can
    // still be used afterwards.
    QTest::mouseClick(panel->Item<QPushButton>(kIdLayerPanelDialog), Qt::LeftButton);
    EXPECT_FALSE(uiLayerManagementDialog::Instance()->isVisible());
}

} // namespace LayerDialogsTest
