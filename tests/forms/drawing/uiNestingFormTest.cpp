// The nesting form in the started application: opened by its command, options typed into its
// controls, Nest clicked, the result undone; the copies field and its spin buttons; the nest
// tool's copy numbers on the drawing.
#include "forms/drawing/uiNestingForm.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxNestTool.h"
#include "cad/gxSelectionList.h"
#include "forms/drawing/uiDrawingForms.h"
#include "geometry/zdContour.h"
#include "support/AppTestHarness.h"
#include "util/gui/utUpDownButtons.h"
#include "util/utParameter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace uiNestingFormTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kEditUndo = 57643;

class NestingForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        ASSERT_TRUE(harness.Run(kFileNew));
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        uiRegisterDrawingForms(harness.App());
        ASSERT_TRUE(harness.App().GetMainFrame()->ShowDrawingCommands());
    }

    gxCadContour* AddSquare(double x, double y, double size) {
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(x, y);
        contour->LineTo(gePoint3(x + size, y, 0));
        contour->LineTo(gePoint3(x + size, y + size, 0));
        contour->LineTo(gePoint3(x, y + size, 0));
        contour->LineTo(gePoint3(x, y, 0));
        auto* object = new gxCadContour(std::move(contour));
        document->GetLayerManager()->GetActiveLayer()->AddObject(object, true);
        return object;
    }
    void Select(gxCadObject* object) { ASSERT_TRUE(document->GetSelectionList()->Add(object, true, false)); }
    uiNestingForm* Open() {
        EXPECT_TRUE(harness.Run(kNestCommand));
        harness.ProcessEvents();
        return dynamic_cast<uiNestingForm*>(harness.App().GetMainFrame()->DrawingToolbox()->GetActiveForm());
    }
    void TypeInto(int id, const char* text) {
        auto* edit = harness.Control<QLineEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        harness.ProcessEvents();
    }
    void Click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        const bool indicator = qobject_cast<QCheckBox*>(button) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                          indicator ? QPoint(6, button->height() / 2) : button->rect().center());
        harness.ProcessEvents();
    }
    void Click(int id) { Click(harness.Control<QAbstractButton>(id)); }
    int Objects() {
        int count = 0;
        for (const auto& layer : document->Layers().Layers())
            if (!layer->IsSystemLayer())
                count += layer->GetCount();
        return count;
    }
    // Pixels of the nest tool's dark green (text is smoothed: green well above red and blue) within
    // a few pixels of the box's centre.
    int CopyNumberPixels(const geBox2& box) {
        gxCadViewWidget* view = harness.App().Get2dView();
        document->RedrawDrawingView(true);
        view->viewport()->repaint();
        harness.ProcessEvents();
        const QImage& image = view->Image();
        const QPoint c = view->View().WorldToPixel(box.Centre());
        int count = 0;
        for (int y = c.y() - 10; y <= c.y() + 10; ++y)
            for (int x = c.x() - 10; x <= c.x() + 10; ++x)
                if (image.rect().contains(x, y)) {
                    const QRgb p = image.pixel(x, y);
                    count += qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40 ? 1 : 0;
                }
        return count;
    }

    // With GRAVIX_SCREENSHOT_DIR set (a run under xvfb-run), the main window as it stands.
    void SaveScreenshot(const char* name) {
        const QString folder = qEnvironmentVariable("GRAVIX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        harness.App().Get2dView()->viewport()->repaint();
        harness.ProcessEvents();
        EXPECT_TRUE(harness.Frame().grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name)));
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
};
} // namespace

TEST_F(NestingForm, NestByCommandAndUndoInOneStep) {
    gxCadContour* a = AddSquare(-500, -500, 20);
    gxCadContour* b = AddSquare(-400, -500, 30);
    Select(a);
    Select(b);
    uiNestingForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(document->GetActiveTool()->GetName(), QString::fromLatin1(kGxNestToolName));
    EXPECT_FALSE(harness.Control<QWidget>(kNestMirror)->isEnabled());
    TypeInto(kNestToolDiameter, "6");
    TypeInto(kNestClearance, "1");
    SaveScreenshot("nesting-form.png");
    Click(kNestRun);
    SaveScreenshot("nesting-after-nest.png");
    EXPECT_EQ(Objects(), 2);
    EXPECT_EQ(document->GetLayerManager()->FindObjectById(a->GetId()), nullptr) << "the source was replaced";
    const geBox2 material = document->GetMaterialBox2D();
    for (const auto& layer : document->Layers().Layers()) {
        for (const gxCadObject* object : layer->Objects()) {
            const geBox2 box = object->GetBoundingBox();
            EXPECT_TRUE(material.IsInside(box)) << box.min.x << ", " << box.min.y;
        }
    }
    EXPECT_DOUBLE_EQ(form->Options().parameters.toolDiameter, 6);
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(Objects(), 2);
    EXPECT_NE(document->GetLayerManager()->FindObjectById(a->GetId()), nullptr);
    EXPECT_NE(document->GetLayerManager()->FindObjectById(b->GetId()), nullptr);
}

TEST_F(NestingForm, CopiesAreSpunAppliedShownAndNested) {
    gxCadContour* square = AddSquare(10, 10, 20);
    Select(square);
    uiNestingForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(harness.Control<QLineEdit>(kNestCopies)->text(), "1");
    auto* spin = harness.Control<utUpDownButtons>(kNestCopiesSpin);
    ASSERT_NE(spin, nullptr);
    Click(spin->DownButton());
    EXPECT_EQ(harness.Control<QLineEdit>(kNestCopies)->text(), "1") << "never below one";
    for (int i = 0; i < 4; ++i)
        Click(spin->UpButton());
    EXPECT_EQ(harness.Control<QLineEdit>(kNestCopies)->text(), "5");
    EXPECT_TRUE(form->CopiesChanged());
    Click(kNestApplyCopies);
    EXPECT_EQ(square->GetInt(QString::fromLatin1(kGxNestCopiesAttribute), 0), 5);
    // The nest tool writes the 5 on the square.
    EXPECT_GT(CopyNumberPixels(square->GetBoundingBox()), 0);
    Click(kNestRun);
    EXPECT_EQ(Objects(), 5);
    SaveScreenshot("nesting-five-copies.png");
}

TEST_F(NestingForm, ASecondSheetShowsNoCopyNumbers) {
    gxCadContour* square = AddSquare(10, 10, 20);
    square->SetInt(QString::fromLatin1(kGxNestCopiesAttribute), 5);
    Select(square);
    ASSERT_NE(Open(), nullptr);
    EXPECT_GT(CopyNumberPixels(square->GetBoundingBox()), 0);
    gxCadLayerManager& layers = *document->GetLayerManager();
    ASSERT_TRUE(layers.SetupSheets(3, document->GetMaterialBox2D(), true));
    ASSERT_TRUE(layers.SetActiveSheet(2));
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    EXPECT_EQ(CopyNumberPixels(square->GetBoundingBox()), 0);
}

} // namespace uiNestingFormTest
