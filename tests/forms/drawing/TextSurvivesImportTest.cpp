// A text made with the text form, clicked, nudged twice with an arrow key in the 2D view, one
// nudge undone from the toolbar, then a drawing imported: the text stays in the drawing and on
// the screen (a moved text block used to draw itself in XOR, black on white: invisible).
#include "forms/drawing/uiTextAutoLayoutForm.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadLayer.h"
#include "forms/drawing/uiDrawingForms.h"
#include "support/AppTestHarness.h"
#include "text/txtBlock.h"
#include "text/txtFontList.h"
#include "util/gui/utEditNumber.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace TextSurvivesImportTest {

namespace {
constexpr int kFileNew = 57600;
// Sent in two ways below: posted to the queue for the nudge, as a toolbar button does, and run
// directly for the import.
constexpr int kEditUndo = 57643;
constexpr int kImportVectors = 32849;

// A minimal DXF file written as pairs of group code and value. $INSUNITS 4 means millimetres; the
// one closed polyline is a square from (50, 50) to (60, 60) on the layer "Imported", whose name
// later proves that the import took place.
const QByteArray kSquare =
    "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n8\nImported\n90\n4\n70\n1\n10\n50\n20\n50\n10\n60\n20\n50\n10\n60\n20\n"
    "60\n10\n50\n20\n60\n0\nENDSEC\n0\nEOF\n";

class TextAndImport : public ::testing::Test {
protected:
    void SetUp() override {
        // The form's session data is static and outlives a test, so it is reset before the
        // application starts; otherwise text and settings from an earlier test would appear in the
        // form.
        uiTextAutoLayoutForm::Session() = uiTextFormSession{};
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        // Fonts come from the test folder, so the text's outlines do not depend on what the
        // machine has installed. The list is global, which is why TearDown() clears it.
        ASSERT_TRUE(GetAppFontList().ScanFontFolder(QStringLiteral(GRAVIX_TEST_FONT_DIR), false));
    }
    void TearDown() override { GetAppFontList().ClearFontList(); }

    // Counts over all layers by dynamic type; a comparison that is true adds 1.
    int Texts() {
        int count = 0;
        for (const auto& layer : document->Layers().Layers())
            for (const gxCadObject* object : layer->Objects())
                count += dynamic_cast<const txtBlock*>(object) != nullptr;
        return count;
    }
    // sendEvent() delivers at once to the given widget, wherever the focus is, and does not take
    // ownership, so the events can live on the stack.
    void PressKey(QWidget* widget, Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
        harness.ProcessEvents();
    }

    void RunRoad(bool closeForm);
    // Pixels of the view's surface inside the box that are not the sheet's white.
    int DrawnPixels(gxCadViewWidget* view, const geBox2& box) {
        // repaint() draws immediately, whereas update() would only queue it, so the image read
        // below shows the current drawing.
        view->viewport()->repaint();
        harness.ProcessEvents();
        const QImage& image = view->Image();
        // The corners may swap when world coordinates become pixels, because pixel rows count
        // downwards. The loops therefore run from the smaller to the larger value, and pixels
        // outside the image are skipped.
        const QPoint a = view->View().WorldToPixel(box.min), b = view->View().WorldToPixel(box.max);
        int count = 0;
        for (int y = std::min(a.y(), b.y()); y <= std::max(a.y(), b.y()); ++y)
            for (int x = std::min(a.x(), b.x()); x <= std::max(a.x(), b.x()); ++x)
                if (image.rect().contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255))
                    ++count;
        return count;
    }
    void Click(gxCadViewWidget* view, const QPoint& at) {
        QWidget* target = view->viewport();
        const QPointF global = QPointF(target->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // The release repeats the press position, so the pair is a click and not a drag. Its
        // button state is NoButton, since Qt reports the buttons still held after the event.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        harness.ProcessEvents();
    }
    // The box after `steps` nudges to the right (one nudge: what the view's nudge distance is).
    geBox2 Nudged(const geBox2& box, int steps) {
        // Works only while the text stands exactly two nudges from `box`, as the distance is
        // halved. If the left edge went from 20 to 22, a step is 1 and Nudged(box, 1) starts at
        // 21.
        const geBox2 now = TextBox();
        const double step = (now.min.x - box.min.x) / 2.0;
        geBox2 moved = box;
        moved.min.x += steps * step;
        moved.max.x += steps * step;
        return moved;
    }
    // Gives the first text found. Without one it returns a default box, which ExpectBox() rejects
    // as invalid.
    geBox2 TextBox() {
        for (const auto& layer : document->Layers().Layers())
            for (const gxCadObject* object : layer->Objects())
                if (dynamic_cast<const txtBlock*>(object))
                    return object->GetBoundingBox();
        return geBox2();
    }
    // Besides the position it checks what could make a text vanish while it is still in the
    // document: a hidden layer, an object not drawable, or one on another sheet than the active
    // one.
    void ExpectBox(const geBox2& expected, const char* when) {
        SCOPED_TRACE(when);
        const geBox2 box = TextBox();
        ASSERT_FALSE(box.IsInvalid());
        for (const auto& layer : document->Layers().Layers())
            for (const gxCadObject* object : layer->Objects())
                if (dynamic_cast<const txtBlock*>(object)) {
                    EXPECT_TRUE(layer->IsVisible());
                    EXPECT_TRUE(object->IsDrawable());
                    EXPECT_EQ(object->IsSelected(), bool(document->GetSelectionList()->Find(object)))
                        << "selected flag and selection list agree";
                    EXPECT_EQ(object->GetSheetIndex(), int(document->Layers().GetActiveSheet()));
                }
        EXPECT_NEAR(box.min.x, expected.min.x, 1e-9);
        EXPECT_NEAR(box.min.y, expected.min.y, 1e-9);
        EXPECT_NEAR(box.max.x, expected.max.x, 1e-9);
        EXPECT_NEAR(box.max.y, expected.max.y, 1e-9);
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
    QTemporaryDir folder;
};
} // namespace

TEST_F(TextAndImport, ANudgedTextWhoseNudgeWasUndoneSurvivesAnImport) {
    RunRoad(false);
}

TEST_F(TextAndImport, ANudgedTextSurvivesAnImportAfterTheFormClosed) {
    RunRoad(true);
}

void TextAndImport::RunRoad(bool closeForm) {
    ASSERT_TRUE(harness.Run(kTextDrawTextCommand));
    harness.Control<QPlainTextEdit>(kTextEdit)->setPlainText(QStringLiteral("Hi"));
    harness.Control<QLineEdit>(kTextHeight)->setText(QStringLiteral("10"));
    harness.Control<QLineEdit>(kTextAnchorX)->setText(QStringLiteral("20"));
    harness.Control<QLineEdit>(kTextAnchorY)->setText(QStringLiteral("20"));
    harness.Control<QAbstractButton>(kTextApply)->click();
    harness.ProcessEvents();
    // If no text was made, the failure shows the first message box the application raised, which
    // usually names the cause.
    ASSERT_EQ(Texts(), 1) << (harness.Hooks().boxes.empty() ? ""
                                                            : harness.Hooks().boxes[0].text.toStdString());

    const geBox2 made = TextBox();
    gxCadViewWidget* view = harness.App().Get2dView();
    ASSERT_NE(view, nullptr);
    harness.Frame().resize(1280, 800);
    harness.Frame().show();
    harness.ProcessEvents();
    view->setFocus();
    // A click on the selected text puts it into transform mode; then two nudges.
    EXPECT_GT(DrawnPixels(view, made), 20) << "the text drawn";
    // Converted after the window has its final size, because resizing changes where a world point
    // falls in the view.
    const QPoint onText = view->View().WorldToPixel(made.Centre());
    Click(view, onText);
    PressKey(view, Qt::Key_Right);
    PressKey(view, Qt::Key_Right);
    // Confirms that the key presses were taken as nudges and recorded; otherwise the undo below
    // would take back something else.
    ASSERT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Nudge"));
    // Must be worked out before the undo, while both nudges are still in the text's position.
    const geBox2 nudgedOnce = Nudged(made, 1);
    harness.Post(kEditUndo); // as the toolbar's button does
    harness.ProcessEvents();
    ASSERT_EQ(Texts(), 1);
    ExpectBox(nudgedOnce, "one nudge undone");
    EXPECT_GT(DrawnPixels(view, nudgedOnce), 20) << "drawn after the undo";

    const QString path = folder.filePath(QStringLiteral("square.dxf"));
    {
        // The scope closes the file, and so flushes it, before the import opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kSquare);
    }
    // Queued beforehand as the answer to the import's request for a file, so no dialog waits for a
    // user.
    harness.Hooks().fileAnswers.push_back(path);
    ASSERT_TRUE(harness.Run(kImportVectors));
    harness.ProcessEvents();
    EXPECT_EQ(Texts(), 1) << "the import keeps the text";
    EXPECT_GT(DrawnPixels(view, nudgedOnce), 20) << "and the view draws it";
    ExpectBox(nudgedOnce, "after the import");
    EXPECT_NE(document->Layers().FindLayerByName(QStringLiteral("Imported")), nullptr);
    // Takes back the import alone: the text must stay at one nudge, not return to where it was
    // made.
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(Texts(), 1) << "undoing the import keeps the text too";
    ExpectBox(nudgedOnce, "after undoing the import");
}

} // namespace TextSurvivesImportTest

namespace TextSurvivesImportTest {

// "(Click on drawing to set position)": a click in the 2D view places the typed text there; a
// click on a text block picks it for editing instead.
TEST_F(TextAndImport, AClickOnTheDrawingSetsTheAnchorAndPlacesTheText) {
    ASSERT_TRUE(harness.Run(kTextDrawTextCommand));
    harness.Control<QPlainTextEdit>(kTextEdit)->setPlainText(QStringLiteral("Hi"));
    harness.Control<QLineEdit>(kTextHeight)->setText(QStringLiteral("10"));
    gxCadViewWidget* view = harness.App().Get2dView();
    ASSERT_NE(view, nullptr);
    harness.Frame().resize(1280, 800);
    harness.Frame().show();
    harness.ProcessEvents();
    // A pixel covers a small area, so (60, 40) is rounded on the way to the screen. Converting the
    // pixel back gives the world point really clicked, and the anchor is compared with that.
    const QPoint at = view->View().WorldToPixel(gePoint2(60, 40));
    const gePoint2 clicked = view->View().ScreenToWorld(at.x(), at.y());
    Click(view, at);
    ASSERT_EQ(Texts(), 1) << "placed by the click";
    EXPECT_NEAR(utGetEditDouble(harness.Control<QLineEdit>(kTextAnchorX)), clicked.x, 0.01);
    EXPECT_NEAR(utGetEditDouble(harness.Control<QLineEdit>(kTextAnchorY)), clicked.y, 0.01);
    const geBox2 box = TextBox();
    // The wide tolerance allows for the glyph's outline not starting exactly at the anchor.
    EXPECT_NEAR(box.min.x, clicked.x, 2.0) << "left-aligned at the anchor";

    // Placing the text may leave it selected, so the selection is emptied first; the count of 1
    // below then comes from the click.
    document->ClearSelection();
    const QPoint onText = view->View().WorldToPixel(box.Centre());
    Click(view, onText);
    EXPECT_EQ(Texts(), 1) << "a click on the text adds none";
    EXPECT_EQ(document->GetSelectionList()->GetCount(), 1) << "it picks the text";
}

} // namespace TextSurvivesImportTest
