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
#include "cad/zeEntityGroup.h"
#include "forms/drawing/uiDrawingForms.h"
#include "geometry/zdContour.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "support/AppTestHarness.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace uiPlateProductionDialogTest {

namespace {
constexpr int kFileNew = 57600;

class PlateDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        uiRegisterDrawingForms(harness.App());
    }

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
    int CountOn(int sheet) {
        gxCadLayer* layer =
            document->GetLayerManager()->FindLayerByName(TolvanePlateLayout::SheetLayerName(sheet));
        return layer ? layer->GetCount() : -1;
    }
    static void Click(QPushButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
};
} // namespace

TEST_F(PlateDialog, NothingSelectedIsSaidInsteadOfOpening) {
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    EXPECT_EQ(harness.Hooks().modalRuns, 0);
    ASSERT_FALSE(harness.Hooks().boxes.empty());
    EXPECT_TRUE(harness.Hooks().boxes.back().text.startsWith(QStringLiteral("Please select the vectors")));
}

TEST_F(PlateDialog, ATemplateObjectOnTheHundredthSheetLayerIsDeselectedAndTheDialogStaysShut) {
    auto layer = std::make_unique<gxCadLayer>(TolvanePlateLayout::SheetLayerName(kPlSheetLayerCount));
    gxCadLayer* last = layer.get();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(layer), -1));
    gxCadContour* square = AddSquare(10);
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->MoveObjectTo(square->GetId(), last));
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    EXPECT_EQ(harness.Hooks().modalRuns, 0);
    EXPECT_TRUE(document->GetSelectionList()->IsEmpty());
    ASSERT_FALSE(harness.Hooks().boxes.empty());
    EXPECT_TRUE(harness.Hooks().boxes.back().text.contains(QStringLiteral("on a sheet layer")));
}

TEST_F(PlateDialog, TypedDataThenImportedDataLayPlatesAndTheSecondRunReplacesTheFirst) {
    gxCadContour* square = AddSquare(10);
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("names.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Ann\r\nBob\r\n");
    }
    harness.Hooks().fileAnswers.push_back(csv);
    int typedRecords = 0, importedRecords = 0, firstRun = 0;
    harness.Hooks().onModal = [&](QObject* object) {
        auto* dialog = dynamic_cast<uiPlateProductionDialog*>(object);
        if (!dialog)
            return IDCANCEL;
        dialog->show();
        EXPECT_GE(dialog->Item<QLineEdit>(kPlateCountX)->text().toInt(), 1) << "counts follow the layout";
        auto* data = dialog->Item<QPlainTextEdit>(kPlateData);
        data->setFocus();
        for (const char* line : {"1", "2", "3"}) {
            if (*line != '1')
                QTest::keyClick(data, Qt::Key_Return);
            QTest::keyClicks(data, QString::fromLatin1(line));
        }
        typedRecords = dialog->Item<QLineEdit>(kPlateRecordCount)->text().toInt();
        Click(dialog->Item<QPushButton>(kPlateCalculate));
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
    harness.Hooks().onModal = [&](QObject* object) {
        if (auto* dialog = dynamic_cast<uiPlateProductionDialog*>(object))
            reopened = dialog->Data().GetNumRecords();
        return IDCANCEL;
    };
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    ASSERT_TRUE(harness.Run(kPlateProductionCommand));
    EXPECT_EQ(reopened, 2);
    harness.Hooks().onModal = nullptr;
}

TEST_F(PlateDialog, ATemplateToolpathIsCopiedForEachSheet) {
    gxCadContour* square = AddSquare(10);
    mcToolpathManager& manager = GetAppToolpathManager();
    manager.DeleteAllToolpaths();
    auto toolpath = std::make_unique<mcToolpath>();
    toolpath->SetName(QStringLiteral("Profile 1"));
    auto vectors = std::make_unique<zeEntityGroup>();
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
    EXPECT_TRUE(names.contains(QStringLiteral("S1 - Profile 1"))) << names.join(", ").toStdString();
    manager.DeleteAllToolpaths();
}

} // namespace uiPlateProductionDialogTest
