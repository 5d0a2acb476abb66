// The plate production dialog in the started application: opened by its command over the
// selection, data typed and imported from a file, Calculate laying the plates on sheet layers,
// a second Calculate replacing the first.
#include "forms/drawing/uiPlateProductionDialog.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoManager.h"
#include "cad/zeEntityGroup.h"
#include "forms/drawing/uiDrawingForms.h"
#include "geometry/zdContour.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "support/AppTestHarness.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBlock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace uiPlateProductionDialogTest {

namespace {
// SetUp runs this command before it asks for the document, so that the test starts on a new job.
constexpr int kFileNew = 57600;

// The fixture starts the application for a test, registers the drawing forms and leaves a raw
// pointer to the open document. Tests put template objects on the active layer, select them and
// run the command. The dialog itself is driven from the harness's onModal callback, which stores
// what it saw in locals for checks after the command returns.
class PlateDialog : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests use document without
    // checking it again.
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        uiRegisterDrawingForms(TolvaneApp::FormHost());
    }

    // The contour returns to its first point, so the outline is closed. The raw pointer handed to
    // the layer is also returned, so that a test can select the same object; the caller must not
    // delete it.
    gxCadContour* AddSquare(double size) {
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(0, 0);
        contour->LineTo(gePoint3(size, 0, 0));
        contour->LineTo(gePoint3(size, size, 0));
        contour->LineTo(gePoint3(0, size, 0));
        contour->LineTo(gePoint3(0, 0, 0));
        auto* object = new gxCadContour(std::move(contour));
        document->GetLayerManager()->GetActiveLayer()->AddObject(object, true);
        return object;
    }
    // Returns null when no block could be made. EXPECT is used because ASSERT may not stand in a
    // function that returns a value; callers assert the pointer themselves.
    txtBlock* AddText(const char* text) {
        txtAutoLayoutData record;
        record.fontName = QStringLiteral("DejaVu Sans");
        record.height = 10;
        record.textAnchor = {0, 0};
        txtCreateResult made = record.CreateTextBlock(QString::fromLatin1(text), utJobContext::Millimetres());
        EXPECT_TRUE(made.block) << made.messageId;
        if (!made.block)
            return nullptr;
        // The text and settings are written while the block is still owned here; release() then
        // gives up that ownership just before the layer receives the block.
        record.WriteToObject(*made.block, QString::fromLatin1(text), utJobContext::Millimetres());
        txtBlock* block = made.block.release();
        document->GetLayerManager()->GetActiveLayer()->AddObject(block, true);
        return block;
    }
    // A missing sheet layer gives -1 and an empty one 0, so a failed count tells the two cases
    // apart.
    int CountOn(int sheet) {
        gxCadLayer* layer =
            document->GetLayerManager()->FindLayerByName(TolvanePlateLayout::SheetLayerName(sheet));
        return layer ? layer->GetCount() : -1;
    }
    // The ASSERT leaves just this helper, not the test that called it; a null button is reported
    // and the test goes on without the click.
    static void Click(QPushButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    AppTestHarness harness;
    // Not owned: it comes from the application inside harness and is valid no longer than that is.
    TolvaneCadDoc* document = nullptr;
};
} // namespace

// With an empty selection the command answers with a message box and starts no modal dialog, so
// modalRuns stays 0.
TEST_F(PlateDialog, NothingSelectedIsSaidInsteadOfOpening) {
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    EXPECT_EQ(harness.Hooks().modalRuns, 0);
    ASSERT_FALSE(harness.Hooks().boxes.empty());
    EXPECT_TRUE(harness.Hooks().boxes.back().text.startsWith(QStringLiteral("Please select the vectors")));
}

// Takes the highest sheet number, kPlSheetLayerCount, so that a check which stops one short of the
// last sheet layer would be caught.
TEST_F(PlateDialog, ATemplateObjectOnTheHundredthSheetLayerIsDeselectedAndTheDialogStaysShut) {
    auto layer = std::make_unique<gxCadLayer>(TolvanePlateLayout::SheetLayerName(kPlSheetLayerCount));
    // The raw pointer is taken before the layer is moved into the manager, as the unique_ptr is
    // empty afterwards.
    gxCadLayer* last = layer.get();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(layer), -1));
    gxCadContour* square = AddSquare(10);
    // AddSquare uses the active layer, so reaching the sheet layer takes this second step.
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->MoveObjectTo(square->GetId(), last));
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    EXPECT_EQ(harness.Hooks().modalRuns, 0);
    // The command itself empties the selection; the test does nothing to clear it.
    EXPECT_TRUE(document->GetSelectionList()->IsEmpty());
    ASSERT_FALSE(harness.Hooks().boxes.empty());
    EXPECT_TRUE(harness.Hooks().boxes.back().text.contains(QStringLiteral("on a sheet layer")));
}

// Three typed records give three objects on sheet 1. The import then leaves two records, and the
// second Calculate leaves two objects, where adding to the first run would have left five.
TEST_F(PlateDialog, TypedDataThenImportedDataLayPlatesAndTheSecondRunReplacesTheFirst) {
    gxCadContour* square = AddSquare(10);
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("names.csv"));
    {
        // The file lives in a block of its own so that its destructor flushes and closes it before
        // the dialog imports it.
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Ann\r\nBob\r\n");
    }
    // Queued before the command runs, because the Import click that asks for a file comes from
    // inside the callback below.
    harness.Hooks().fileAnswers.push_back(csv);
    int typedRecords = 0, importedRecords = 0, firstRun = 0;
    // Runs while the command is inside its modal dialog and returns the dialog's result. The
    // plates are laid by the Calculate click itself, so they are there after the command although
    // the answer is IDCANCEL.
    harness.Hooks().onModal = [&](QObject* object) {
        auto* dialog = dynamic_cast<uiPlateProductionDialog*>(object);
        if (!dialog)
            return IDCANCEL;
        // Shown first, so that focus, keys and clicks go to visible controls.
        dialog->show();
        EXPECT_GE(dialog->Item<QLineEdit>(kPlateCountX)->text().toInt(), 1) << "counts follow the layout";
        auto* data = dialog->Item<QPlainTextEdit>(kPlateData);
        data->setFocus();
        for (const char* line : {"1", "2", "3"}) {
            // Return goes before the second and third line but not the first, so the box holds
            // three lines with no empty one at the end.
            if (*line != '1')
                QTest::keyClick(data, Qt::Key_Return);
            QTest::keyClicks(data, QString::fromLatin1(line));
        }
        typedRecords = dialog->Item<QLineEdit>(kPlateRecordCount)->text().toInt();
        Click(dialog->Item<QPushButton>(kPlateCalculate));
        // Counted between the two runs, since the second Calculate changes the same sheet layer.
        firstRun = CountOn(1);
        Click(dialog->Item<QPushButton>(kPlateImport));
        importedRecords = dialog->Data().GetNumRecords();
        Click(dialog->Item<QPushButton>(kPlateCalculate));
        return IDCANCEL;
    };
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    EXPECT_EQ(harness.Hooks().modalRuns, 1);
    EXPECT_EQ(typedRecords, 3);
    EXPECT_EQ(firstRun, 3);
    EXPECT_EQ(importedRecords, 2);
    EXPECT_EQ(CountOn(1), 2) << "the second run replaced the first";
    // The job keeps the table: the next opening shows it.
    int reopened = 0;
    // Replaces the first callback and just reads the data, so the two records it finds must have
    // been there when the dialog opened.
    harness.Hooks().onModal = [&](QObject* object) {
        if (auto* dialog = dynamic_cast<uiPlateProductionDialog*>(object))
            reopened = dialog->Data().GetNumRecords();
        return IDCANCEL;
    };
    // The command refuses an empty selection, so the square is selected again before the second
    // opening.
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    EXPECT_EQ(reopened, 2);
    // The callback holds references to locals of this test, while the harness is a fixture member
    // and outlives them; it is cleared before they go.
    harness.Hooks().onModal = nullptr;
}

// A letter smaller than its plate: the copies stand one plate plus spacing apart, each in the
// middle of its plate, the drawing's own layer stays on and the undo step says what it undoes.
TEST_F(PlateDialog, ALetterOnLargerPlatesIsCopiedAtThePlatePitchAndTheDrawingStaysInView) {
    txtBlock* letter = AddText("W");
    ASSERT_NE(letter, nullptr);
    const geBox2 letterBox = letter->GetBoundingBox();
    // A precondition: the letter must be clearly narrower than the 40 wide plate, or the distance
    // between copies could not be put down to the plate size.
    ASSERT_LT(letterBox.max.x - letterBox.min.x, 30.0);
    gxCadLayer* drawingLayer = document->GetLayerManager()->GetActiveLayer();
    ASSERT_TRUE(document->GetSelectionList()->Add(letter, true, false));
    harness.Hooks().onModal = [&](QObject* object) {
        auto* dialog = dynamic_cast<uiPlateProductionDialog*>(object);
        if (!dialog)
            return IDCANCEL;
        dialog->show();
        // Zero spacing makes the pitch equal to the plate width, 40 + 0 = 40, and a zero left
        // margin puts the first plate at the left edge of the material. Three plates take 120 of
        // the 600 width, so they stand in one row on sheet 1.
        const struct {
            int id;
            const char* text;
        } typed[] = {{kPlateWidth, "40"},       {kPlateHeight, "35"},    {kPlateSpacingX, "0"},
                     {kPlateSpacingY, "0"},     {kPlateMarginLeft, "0"}, {kPlateSheetWidth, "600"},
                     {kPlateSheetHeight, "400"}};
        for (const auto& entry : typed) {
            auto* edit = dialog->Item<QLineEdit>(entry.id);
            edit->setFocus();
            // Selecting everything first lets the typed keys replace the old value instead of
            // being inserted into it.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(entry.text));
        }
        auto* data = dialog->Item<QPlainTextEdit>(kPlateData);
        data->setFocus();
        for (const char* line : {"1", "2", "3"}) {
            if (*line != '1')
                QTest::keyClick(data, Qt::Key_Return);
            QTest::keyClicks(data, QString::fromLatin1(line));
        }
        Click(dialog->Item<QPushButton>(kPlateCalculate));
        return IDCANCEL;
    };
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    harness.Hooks().onModal = nullptr;
    gxCadLayer* sheet = document->GetLayerManager()->FindLayerByName(TolvanePlateLayout::SheetLayerName(1));
    ASSERT_NE(sheet, nullptr);
    std::vector<geBox2> plates;
    // The boxes are collected in the layer's own order, and the checks below rely on that order
    // running from left to right.
    for (const gxCadObject* object : sheet->Objects())
        plates.push_back(object->GetBoundingBox());
    ASSERT_EQ(plates.size(), 3u);
    for (size_t i = 1; i < plates.size(); ++i)
        EXPECT_NEAR(plates[i].min.x - plates[i - 1].min.x, 40.0, 1e-6) << "plate " << i;
    const geBox2 material = document->GetMaterialBox2D();
    // Plates are measured from the left edge of the material; with an invalid material box the
    // origin is used.
    const double plateLeft = material.IsInvalid() ? 0.0 : material.min.x;
    // Compares the gap left of the letter with the gap right of it. A letter 10 wide on a plate
    // from 0 to 40 would run from 15 to 25, with 15 on both sides.
    EXPECT_NEAR(plates[0].min.x - plateLeft, plateLeft + 40.0 - plates[0].max.x, 1e-6)
        << "the letter sits in the middle of its plate";
    EXPECT_TRUE(sheet->IsVisible());
    EXPECT_TRUE(drawingLayer->IsVisible()) << "the drawing's own layer stays on";
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Plate Layout"));
}

// A toolpath made on the template's vectors gets a copy named after the sheet. The dialog must
// offer this by itself, with the box enabled and checked before the test touches it.
TEST_F(PlateDialog, ATemplateToolpathIsCopiedForEachSheet) {
    gxCadContour* square = AddSquare(10);
    mcToolpathManager& manager = GetAppToolpathManager();
    // The manager belongs to the application and not to this test, so it is emptied before and
    // after; otherwise toolpaths from elsewhere could mix with the names checked below.
    manager.DeleteAllToolpaths();
    auto toolpath = std::make_unique<mcToolpath>();
    toolpath->SetName(QStringLiteral("Profile 1"));
    auto vectors = std::make_unique<zeEntityGroup>();
    // The toolpath refers to its vectors by id. This link to the selected square is what makes it
    // a toolpath of the template.
    vectors->AddUuid(square->GetId());
    toolpath->SetEntityGroup(std::move(vectors));
    ASSERT_TRUE(manager.AddToolpath(std::move(toolpath)));
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    bool offered = false;
    harness.Hooks().onModal = [&](QObject* object) {
        auto* dialog = dynamic_cast<uiPlateProductionDialog*>(object);
        if (!dialog)
            return IDCANCEL;
        auto* create = dialog->Item<QCheckBox>(kPlateCreateToolpaths);
        offered = create->isEnabled() && create->isChecked();
        dialog->Item<QLineEdit>(kPlateCountX)->setText(QStringLiteral("1"));
        // Set in one go instead of typed, as this test is about the toolpaths; the two lines give
        // the records a and b.
        dialog->Item<QPlainTextEdit>(kPlateData)->setPlainText(QStringLiteral("a\nb\n"));
        Click(dialog->Item<QPushButton>(kPlateCalculate));
        return IDCANCEL;
    };
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    harness.Hooks().onModal = nullptr;
    EXPECT_TRUE(offered);
    QStringList names;
    for (int i = 0; i < manager.GetCount(); ++i)
        names << manager.GetToolpath(i)->GetName();
    // Looks for the copy on sheet 1, the old name behind the prefix "S1 - ". The whole list is not
    // compared, so the test does not fix which other toolpaths exist; on failure the names found
    // are printed.
    EXPECT_TRUE(names.contains(QStringLiteral("S1 - Profile 1"))) << names.join(", ").toStdString();
    manager.DeleteAllToolpaths();
}

// The variable list: a row per variable with its type ("----" while unassigned), chosen by mouse;
// a counter's increment typed as "0.5" stays 0.5 (the edit is not rewritten while typed into), and
// what a row's controls show stays with its variable when another row is clicked.
TEST_F(PlateDialog, VariablesAreListedChosenAndKeepWhatWasTyped) {
    // The text between the double exclamation marks is the variable's name: "No. !!Num!!" gives
    // Num, and the plain "No. " in front is not part of it. Both blocks are selected together, so
    // one list holds the variables of both.
    for (const char* text : {"No. !!Num!!", "!!Name!!"}) {
        txtBlock* block = AddText(text);
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(document->GetSelectionList()->Add(block, true, false));
    }
    QStringList rows;
    int typeWidth = 0;
    const txtVariable* num = nullptr;
    double increment = 0;
    int digits = 0;
    QString shownAfter;
    harness.Hooks().onModal = [&](QObject* object) {
        auto* dialog = dynamic_cast<uiPlateProductionDialog*>(object);
        if (!dialog)
            return IDCANCEL;
        dialog->show();
        auto* list = dialog->Item<QTreeWidget>(kPlateVariables);
        EXPECT_FALSE(list->isHeaderHidden());
        typeWidth = list->columnWidth(1);
        // visualItemRect is in coordinates of the viewport, so the click must go to the viewport
        // and not to the tree widget.
        const auto clickRow = [list](int row) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->topLevelItem(row)).center());
        };
        // Joins the two columns as name/type, for example "Num/----".
        const auto rowText = [list](int row) {
            return list->topLevelItem(row)->text(0) + QLatin1Char('/') + list->topLevelItem(row)->text(1);
        };
        // The texts are copied now, before anything is assigned; Num's row is read again after the
        // choice, so rows holds its state before and after.
        rows << rowText(0) << rowText(1);
        clickRow(0);
        auto* assigned = dialog->Item<QComboBox>(kPlateAssignedTo);
        assigned->setFocus();
        QTest::keyClick(assigned, Qt::Key_Down); // "[Counter]"
        rows << rowText(0);
        // The number is typed key by key on purpose. If the edit were rewritten after "0." it
        // would show "0", and the next key would make "05", which reads as 5 and not 0.5.
        for (const auto& [id, typed] : {std::pair{kPlateIncrement, "0.5"}, std::pair{kPlateDigits, "3"}}) {
            auto* edit = dialog->Item<QLineEdit>(id);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(typed));
        }
        // Selecting the other row makes the controls show Name. Num's values are then read from
        // the variable set, which proves they were stored and not just displayed.
        clickRow(1);
        shownAfter = dialog->Item<QLabel>(kPlateVariableName)->text();
        num = dialog->Variables().FindByName("Num");
        if (num) {
            // Copied while the dialog is open, since num points into the dialog's data; after the
            // command it is just compared with null.
            increment = num->increment;
            digits = num->minimumDigits;
        }
        return IDCANCEL;
    };
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    harness.Hooks().onModal = nullptr;
    EXPECT_EQ(rows, QStringList({"Num/----", "Name/----", "Num/Counter"}));
    EXPECT_EQ(typeWidth, 55);
    ASSERT_NE(num, nullptr);
    EXPECT_DOUBLE_EQ(increment, 0.5) << "typing \"0.\" was rewritten as \"0\"";
    EXPECT_EQ(digits, 3);
    EXPECT_EQ(shownAfter, "Name");
}

// A template without text has no variables: the list shows no columns.
TEST_F(PlateDialog, ATemplateWithoutVariablesShowsAListWithoutColumns) {
    // A square carries no text, so the variable list is empty and its header is hidden; the
    // previous test checks the opposite for a template with variables.
    ASSERT_TRUE(document->GetSelectionList()->Add(AddSquare(10), true, false));
    bool hidden = false;
    harness.Hooks().onModal = [&](QObject* object) {
        if (auto* dialog = dynamic_cast<uiPlateProductionDialog*>(object))
            hidden = dialog->Item<QTreeWidget>(kPlateVariables)->isHeaderHidden();
        return IDCANCEL;
    };
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    harness.Hooks().onModal = nullptr;
    EXPECT_TRUE(hidden);
}

} // namespace uiPlateProductionDialogTest
