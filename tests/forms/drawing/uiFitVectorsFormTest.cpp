// The bitmap tracing form as a user runs it: File > Import Bitmap of a two-colour picture, Trace
// Bitmap, a click on a swatch, Fit Vectors, and Undo; black and white with Replace; what Replace
// must never take back.
#include "forms/drawing/uiFitVectorsForm.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/CadTestSupport.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxEnvelopeDistorter.h"
#include "cad/gxSelectionList.h"
#include "forms/drawing/uiDrawingForms.h"
#include "machining/mcMaterialBlock.h"
#include "support/AppTestHarness.h"
#include "support/CancelPastProgress.h"
#include "util/gui/utColourButton.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace uiFitVectorsFormTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kImportBitmap = 33125;
constexpr int kEditUndo = 57643;

class TraceRoad : public ::testing::Test {
protected:
    void SetUp() override {
        uiFitVectorsForm::Settings() = uiFitVectorsSettings{};
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 100, 100, 18, BLC, gePoint2(0, 0), Z_TOP));
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        QImage picture = Picture();
        picture.setDotsPerMeterX(3937);
        picture.setDotsPerMeterY(3937);
        ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("disc.png"))));
        harness.Hooks().fileAnswers.push_back(folder.filePath(QStringLiteral("disc.png")));
        ASSERT_TRUE(harness.Run(kImportBitmap));
        ASSERT_EQ(document->GetSelectionList()->GetCount(), 1);
        document->SetModifiedFlag(false);
        ASSERT_TRUE(harness.Run(kFitVectorsCommand));
        ASSERT_TRUE(document->IsModified()) << "opening the tracing form marks the job modified";
        form = dynamic_cast<uiFitVectorsForm*>(harness.Frame().DrawingToolbox()->GetActiveForm());
        ASSERT_NE(form, nullptr);
    }
    // A black disc on white, 200 x 200 pixels at 100 dpi: 50.8 mm square.
    virtual QImage Picture() const {
        QImage picture(200, 200, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(100, 100), 60, 60);
        return picture;
    }
    template <class T> T* Control(int id) { return harness.Control<T>(id); }
    void Click(int id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }
    // Vectors on the drawing's user layers.
    std::vector<const gxCadContour*> Vectors() {
        std::vector<const gxCadContour*> vectors;
        for (const auto& layer : document->Layers().Layers())
            for (const gxCadObject* object : layer->Objects())
                if (auto* contour = dynamic_cast<const gxCadContour*>(object))
                    vectors.push_back(contour);
        return vectors;
    }
    int SwatchOf(const QColor& colour) {
        for (int k = 0; k < form->SwatchCount(); ++k)
            if (form->SwatchColour(k) == colour)
                return k;
        return -1;
    }

    AppTestHarness harness;
    QTemporaryDir folder;
    TolvaneCadDoc* document = nullptr;
    uiFitVectorsForm* form = nullptr;
};

// A picture of 40,000 black rings on white, 3000 x 3000 pixels: a trace that takes a while.
class LargeTraceRoad : public TraceRoad {
protected:
    QImage Picture() const override {
        QImage picture(3000, 3000, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 3));
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                painter.drawEllipse(QPoint(8 + 15 * x, 8 + 15 * y), 5, 4);
        return picture;
    }
};
} // namespace

// Cancel pressed once the trace has reported more than a fifth (while it looks for boundaries) or
// three fifths (while it fits curves to them) stops it: no vectors, no message, the form stays
// open and ready.  Prints how long the work went on after the press.
TEST_F(LargeTraceRoad, CancelWhileScanningOrFittingStopsTheTraceAndAddsNothing) {
    const int black = SwatchOf(Qt::black);
    ASSERT_GE(black, 0);
    Click(kFitVectorsFirstSwatch + black);
    document->SetModifiedFlag(false);
    for (int percent : {20, 60}) {
        SCOPED_TRACE(percent);
        CancelPastProgress cancel(percent);
        Click(kFitVectorsFit);
        const double seconds = cancel.SecondsSincePress();
        ASSERT_TRUE(cancel.Pressed()) << "no progress past the mark was reported";
        std::printf("trace: Cancel at %d %%, returned %.3f s later\n", cancel.PressedAtPercent(), seconds);
        EXPECT_LT(seconds, 2.0) << "the trace went on after Cancel";
        EXPECT_TRUE(Vectors().empty()) << "a cancelled trace adds nothing";
        EXPECT_FALSE(document->IsModified());
        EXPECT_TRUE(harness.Hooks().boxes.empty());
        EXPECT_EQ(harness.Frame().DrawingToolbox()->GetActiveForm(), form);
        EXPECT_TRUE(Control<QAbstractButton>(kFitVectorsFit)->isEnabled());
    }
}

TEST_F(TraceRoad, AClickedSwatchTracesTheDiscAsOneUndoStep) {
    EXPECT_TRUE(document->IsToolActive(QStringLiteral("gxBitmapSelectTool"))) << "one picture at a time";
    EXPECT_EQ(form->SwatchCount(), 2) << "two colours, though 16 were asked";
    EXPECT_EQ(Control<QLabel>(kFitVectorsCornerValue)->text(), QStringLiteral("82%")) << "corner limit 1";
    Click(kFitVectorsFit);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u) << "nothing ticked";
    EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QStringLiteral("No colors selected")));
    EXPECT_TRUE(Vectors().empty());

    const int black = SwatchOf(Qt::black);
    ASSERT_GE(black, 0);
    Click(kFitVectorsFirstSwatch + black);
    EXPECT_TRUE(Control<QCheckBox>(uiFitVectorsCheckId(black))->isChecked());
    Click(kFitVectorsFit);
    const std::vector<const gxCadContour*> traced = Vectors();
    ASSERT_EQ(traced.size(), 1u);
    const geBox2 box = traced.front()->GetBoundingBox();
    // The disc: 120 pixels across at 0.254 mm a pixel, centred on the material.
    EXPECT_NEAR(box.XLength(), 30.48, 0.3);
    EXPECT_NEAR((box.min.x + box.max.x) / 2.0, 50.0, 0.3);

    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_TRUE(Vectors().empty());
    EXPECT_EQ(document->GetLayerManager()->GetBitmapLayer()->GetCount(), 1) << "the bitmap stays";

    Click(kFitVectorsClose);
    harness.ProcessEvents();
    EXPECT_EQ(harness.Frame().DrawingToolbox()->GetActiveForm(), nullptr);
    EXPECT_TRUE(document->IsToolActive(QStringLiteral("gxSelectTool")));
}

// A slider's value stands at the end of its heading, never beside the slider's far end, where
// "Max 0.16" read as the maximum.
TEST_F(TraceRoad, EachSlidersValueStandsOnItsHeadingNotBesideTheSlidersEnd) {
    Click(kFitVectorsThresholdMode);
    harness.Frame().DrawingToolbox()->show();
    harness.ProcessEvents();
    const auto middle = [&](int id) {
        QWidget* control = harness.FindControl(id);
        return control->mapTo(form, control->rect().center()).y();
    };
    struct Row {
        int value, heading, slider;
    };
    for (const Row& row : {Row{kFitVectorsSliderValue, 1256, kFitVectorsSlider},
                           Row{kFitVectorsCornerValue, 1284, kFitVectorsCornerSlider},
                           Row{kFitVectorsNoiseValue, 1287, kFitVectorsNoiseSlider}}) {
        EXPECT_LE(std::abs(middle(row.value) - middle(row.heading)), 3) << "value " << row.value;
        EXPECT_GT(std::abs(middle(row.value) - middle(row.slider)), 6) << "value " << row.value;
    }
    EXPECT_EQ(Control<QLabel>(kFitVectorsSliderValue)->text(), QStringLiteral("0.16"));
}

// The picture is what the form traces: a click on a vector lying over it picks the picture.
TEST_F(TraceRoad, AClickOnAVectorOverTheBitmapPicksTheBitmap) {
    harness.Frame().resize(1280, 800);
    harness.Frame().show();
    for (int i = 0; i < 10; ++i)
        harness.ProcessEvents();
    gxCadObject* bitmap = document->GetSelectionList()->GetHead();
    ASSERT_NE(dynamic_cast<gxCadBitmap*>(bitmap), nullptr);
    auto* square = new gxCadContour(cadtest::Square(30, 30, 40));
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(square, true));
    document->ClearSelection();
    document->RedrawDrawingView(true);
    harness.ProcessEvents();

    gxCadViewWidget* view = harness.App().Get2dView();
    ASSERT_NE(view, nullptr);
    const QPoint onTheEdge = view->View().WorldToPixel(gePoint2(30, 50));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onTheEdge);
    harness.ProcessEvents();
    ASSERT_EQ(document->GetSelectionList()->GetCount(), 1);
    EXPECT_EQ(document->GetSelectionList()->GetHead(), bitmap) << "not the vector over it";
    for (int waited = 0; waited < 3000 && form->SwatchCount() != 2; waited += 50)
        QTest::qWait(50);
    EXPECT_EQ(form->SwatchCount(), 2) << "the picture's colours offered";
}

TEST_F(TraceRoad, ReplaceTakesBackOnlyTheFormsOwnNewestTrace) {
    Click(kFitVectorsThresholdMode);
    EXPECT_FALSE(Control<QWidget>(kFitVectorsFirstSwatch)->isVisible());
    Click(kFitVectorsFit);
    ASSERT_EQ(Vectors().size(), 1u);
    EXPECT_TRUE(Control<QCheckBox>(kFitVectorsReplace)->isChecked());
    Click(kFitVectorsFit);
    EXPECT_EQ(Vectors().size(), 1u) << "the second trace replaced the first";

    // The user undoes the trace: Replace must not undo the import before it.
    ASSERT_TRUE(harness.Run(kEditUndo));
    ASSERT_TRUE(Vectors().empty());
    Click(kFitVectorsFit);
    EXPECT_EQ(Vectors().size(), 1u);
    EXPECT_EQ(document->GetLayerManager()->GetBitmapLayer()->GetCount(), 1) << "the import was not undone";
}

TEST_F(TraceRoad, ASelectedToolpathOutlineTracesItsOpaquePixelsWithinItsFrame) {
    // A 20 x 10 picture whose left half is opaque, framed over (60, 10)-(100, 30); the outline's
    // vectors reach far beyond the frame.
    std::unique_ptr<gxBitmapImage> picture = gxBitmapImage::Create(20, 10);
    gxPalette palette{};
    palette[1] = gxRgbQuad{255, 255, 255, 0};
    picture->SetPalette(palette);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            picture->SetPixel(x, y, 1);
    picture->SetTransparentIndex(1);
    auto outline = std::make_unique<gxCadToolpathOutline>();
    outline->AddObject(cadtest::ContourObject(cadtest::Square(0, 0, 100)));
    ASSERT_TRUE(outline->SetImage(std::move(picture), gePoint2(60, 10), 40, 20, 0.01, true));
    gxCadToolpathOutline* placed = outline.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(outline.release(), true));
    const size_t before = Vectors().size();
    document->ClearSelection();
    ASSERT_TRUE(document->GetSelectionList()->Add(placed, true, false));
    // The form refreshes a moment after the selection changed: no colours to choose for an outline.
    for (int waited = 0; waited < 3000 && Control<QWidget>(kFitVectorsColourMode)->isEnabled(); waited += 50)
        QTest::qWait(50);
    ASSERT_FALSE(Control<QWidget>(kFitVectorsColourMode)->isEnabled());
    ASSERT_TRUE(Control<QWidget>(kFitVectorsFit)->isEnabled());
    EXPECT_FALSE(Control<QWidget>(kFitVectorsNoBitmap)->isVisible());
    Click(kFitVectorsFit);
    EXPECT_TRUE(harness.Hooks().boxes.empty());
    const std::vector<const gxCadContour*> traced = Vectors();
    ASSERT_EQ(traced.size(), before + 1);
    const geBox2 box = traced.back()->GetBoundingBox();
    EXPECT_NEAR(box.min.x, 60.0, 0.05);
    EXPECT_NEAR(box.max.x, 80.0, 0.05);
    EXPECT_NEAR(box.min.y, 10.0, 0.05);
    EXPECT_NEAR(box.max.y, 30.0, 0.05);
}

// A distorted component's preview picture is traced like a bitmap: two colours to choose, the
// trace placed in the picture's frame.
TEST_F(TraceRoad, ASelectedComponentDistorterTracesItsPreviewPicture) {
    // A 20 x 10 picture, black on its left half, framed over (60, 10)-(100, 30).
    std::unique_ptr<gxBitmapImage> picture = gxBitmapImage::Create(20, 10);
    gxPalette palette{};
    palette[1] = gxRgbQuad{255, 255, 255, 0};
    picture->SetPalette(palette);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            picture->SetPixel(x, y, 1);
    auto preview =
        std::make_unique<gxCadBitmap>(std::move(picture), gePoint2(60, 10), 40, 20, 0.01, QString());
    auto distorter = std::make_unique<gxComponentEnvelopeDistorter>();
    ASSERT_TRUE(
        distorter->SetDistortable(std::make_unique<gxDistortableComponentPreview>(std::move(preview))));
    gxComponentEnvelopeDistorter* placed = distorter.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(distorter.release(), true));
    const size_t before = Vectors().size();
    document->ClearSelection();
    ASSERT_TRUE(document->GetSelectionList()->Add(placed, true, false));
    // The form refreshes a moment after the selection changed.
    for (int waited = 0; waited < 3000 && form->SwatchCount() != 2; waited += 50)
        QTest::qWait(50);
    ASSERT_EQ(form->SwatchCount(), 2);
    const int black = SwatchOf(Qt::black);
    ASSERT_GE(black, 0);
    Click(kFitVectorsFirstSwatch + black);
    Click(kFitVectorsFit);
    EXPECT_TRUE(harness.Hooks().boxes.empty());
    const std::vector<const gxCadContour*> traced = Vectors();
    ASSERT_GT(traced.size(), before);
    const geBox2 box = traced.back()->GetBoundingBox();
    EXPECT_NEAR(box.min.x, 60.0, 0.05);
    EXPECT_NEAR(box.max.x, 80.0, 0.05);
    EXPECT_NEAR(box.min.y, 10.0, 0.05);
    EXPECT_NEAR(box.max.y, 30.0, 0.05);
}

} // namespace uiFitVectorsFormTest
