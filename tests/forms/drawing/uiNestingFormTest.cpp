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
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace uiNestingFormTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kEditUndo = 57643;

// Drives the form through real mouse and key events in a shown main window. A test adds squares,
// selects them, opens the form and then works its controls.
class NestingForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        harness.Frame().resize(1280, 800);
        // The window is shown at a fixed size because the tests click on its controls and read
        // pixels from the painted view.
        harness.Frame().show();
        ASSERT_TRUE(harness.Run(kFileNew));
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        // The forms have to be registered with the host before Open runs the nest command.
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        ASSERT_TRUE(harness.App().GetMainFrame()->ShowDrawingCommands());
    }

    // Draws the square from its lower left corner; the last LineTo returns to the start and closes
    // it. A nest puts new objects in place of this one, so a test that goes on after nesting
    // should find it again by id.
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
    // Uses EXPECT_TRUE because the ASSERT_ macros need a function returning void. The result is
    // null when the active form is of another kind, which callers check.
    uiNestingForm* Open() {
        EXPECT_TRUE(harness.Run(kNestCommand));
        harness.ProcessEvents();
        return dynamic_cast<uiNestingForm*>(harness.App().GetMainFrame()->DrawingToolbox()->GetActiveForm());
    }
    void TypeInto(int id, const char* text) {
        auto* edit = harness.Control<QLineEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        // With the old text selected, the first key replaces it instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        harness.ProcessEvents();
    }
    void Click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        // A check box answers only to clicks on its indicator or label, and the middle of a wide
        // one can be beyond both. So it is clicked 6 pixels from its left edge, other buttons in
        // the centre.
        const bool indicator = qobject_cast<QCheckBox*>(button) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                          indicator ? QPoint(6, button->height() / 2) : button->rect().center());
        harness.ProcessEvents();
    }
    void Click(int id) { Click(harness.Control<QAbstractButton>(id)); }
    int Objects() {
        int count = 0;
        // System layers are left out, so the count covers only the user's vectors.
        for (const auto& layer : document->Layers().Layers())
            if (!layer->IsSystemLayer())
                count += layer->GetCount();
        return count;
    }
    // Pixels of the nest tool's dark green (text is smoothed: green well above red and blue) within
    // a few pixels of the box's centre.
    int CopyNumberPixels(const geBox2& box) {
        gxCadViewWidget* view = harness.App().Get2dView();
        // The view is redrawn and painted at once, so the image read below shows the current
        // selection and attributes and not an earlier state.
        document->RedrawDrawingView(true);
        view->viewport()->repaint();
        harness.ProcessEvents();
        const QImage& image = view->Image();
        const QPoint c = view->View().WorldToPixel(box.Centre());
        int count = 0;
        // Scans 21 x 21 pixels round the centre; those outside the image are skipped, so a square
        // off the view counts as 0.
        for (int y = c.y() - 10; y <= c.y() + 10; ++y)
            for (int x = c.x() - 10; x <= c.x() + 10; ++x)
                if (image.rect().contains(x, y)) {
                    const QRgb p = image.pixel(x, y);
                    // A margin of 40 accepts smoothed edges but no greys: (127, 191, 127) counts
                    // since 191 > 167, while (128, 128, 128) does not.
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
    // The caption belongs to the form's parent, so it is sought there, among direct children only,
    // to keep out a label of that name deeper down.
    const auto* caption =
        form->parentWidget()->findChild<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Nest Vectors")) << "the form's title";
    EXPECT_EQ(document->GetActiveTool()->GetName(), QString::fromLatin1(kGxNestToolName));
    TypeInto(kNestToolDiameter, "6");
    TypeInto(kNestClearance, "1");
    SaveScreenshot("nesting-form.png");
    Click(kNestRun);
    SaveScreenshot("nesting-after-nest.png");
    EXPECT_EQ(Objects(), 2);
    // The count is 2 before and after the nest, so only the missing id shows that new objects took
    // the sources' place.
    EXPECT_EQ(document->GetLayerManager()->FindObjectById(a->GetId()), nullptr) << "the source was replaced";
    const geBox2 material = document->GetMaterialBox2D();
    // Goes through all layers, system ones included, unlike Objects().
    for (const auto& layer : document->Layers().Layers()) {
        for (const gxCadObject* object : layer->Objects()) {
            const geBox2 box = object->GetBoundingBox();
            EXPECT_TRUE(material.IsInside(box)) << box.min.x << ", " << box.min.y;
        }
    }
    EXPECT_DOUBLE_EQ(form->Options().parameters.toolDiameter, 6);
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(Objects(), 2);
    // Both ids coming back after a single undo proves the nest is one step; the count of 2 would
    // be the same without the undo.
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
    // The field already stands at 1, so this press must change nothing; the four presses up then
    // give 1 + 4 = 5.
    Click(spin->DownButton());
    EXPECT_EQ(harness.Control<QLineEdit>(kNestCopies)->text(), "1") << "never below one";
    for (int i = 0; i < 4; ++i)
        Click(spin->UpButton());
    EXPECT_EQ(harness.Control<QLineEdit>(kNestCopies)->text(), "5");
    // The number is typed but not yet on the square; Apply writes it to the copies attribute
    // checked below.
    EXPECT_TRUE(form->CopiesChanged());
    Click(kNestApplyCopies);
    EXPECT_EQ(square->GetInt(QString::fromLatin1(kGxNestCopiesAttribute), 0), 5);
    // The nest tool writes the 5 on the square.
    EXPECT_GT(CopyNumberPixels(square->GetBoundingBox()), 0);
    Click(kNestRun);
    // Five in all, not five besides the source: the original is replaced by its copies.
    EXPECT_EQ(Objects(), 5);
    SaveScreenshot("nesting-five-copies.png");
}

TEST_F(NestingForm, ASecondSheetShowsNoCopyNumbers) {
    gxCadContour* square = AddSquare(10, 10, 20);
    // Set directly on the object, without the form's Apply, so the tool has to read the attribute
    // itself.
    square->SetInt(QString::fromLatin1(kGxNestCopiesAttribute), 5);
    Select(square);
    ASSERT_NE(Open(), nullptr);
    // Proves that the number is drawn at first, without which the 0 at the end would mean nothing.
    EXPECT_GT(CopyNumberPixels(square->GetBoundingBox()), 0);
    gxCadLayerManager& layers = *document->GetLayerManager();
    ASSERT_TRUE(layers.SetupSheets(3, document->GetMaterialBox2D(), true));
    ASSERT_TRUE(layers.SetActiveSheet(2));
    // Selects the square again after the sheet change, so that the missing number cannot be put
    // down to an empty selection.
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    EXPECT_EQ(CopyNumberPixels(square->GetBoundingBox()), 0);
}

// A frame (a 100 mm square round a 60 mm hole) and a 40 mm square: "Allow parts inside other
// parts" (ticked by default) puts the square's copy into the hole; unticked by a click, beside it.
TEST_F(NestingForm, TheSquareGoesIntoTheFramesHoleOnlyWithPartsInsideOthersTicked) {
    // Ids are kept instead of pointers because each turn nests and undoes, and the objects are
    // looked up afresh. The hole lies 20 mm inside the frame on each side: -280 against -300, and
    // -220 against -200.
    std::vector<UUID> ids;
    for (gxCadContour* object :
         {AddSquare(-300, -300, 100), AddSquare(-280, -280, 60), AddSquare(200, 200, 40)})
        ids.push_back(object->GetId());
    uiNestingForm* form = nullptr;
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        // Starts each turn with exactly these three parts selected, whatever the undo left behind.
        document->GetSelectionList()->Clear();
        for (const UUID& id : ids)
            Select(document->GetLayerManager()->FindObjectById(id));
        // The form is opened once, after the first selection, and stays open for the second turn.
        if (!form) {
            form = Open();
            ASSERT_NE(form, nullptr);
            Click(kNestMirror);
            EXPECT_TRUE(form->Options().parameters.allowMirroring) << "the box is enabled";
            // The second click takes mirroring off again, so both nests run without it.
            Click(kNestMirror);
            TypeInto(kNestToolDiameter, "3");
        }
        // A click toggles, so it is made only when the box differs: not in the first turn, where
        // it is ticked by default, and once in the second.
        if (harness.Control<QCheckBox>(kNestPartInPart)->isChecked() != ticked)
            Click(kNestPartInPart);
        EXPECT_EQ(form->Options().parameters.partInPart, ticked);
        Click(kNestRun);
        ASSERT_EQ(Objects(), 3);
        geBox2 hole, square;
        for (const auto& layer : document->Layers().Layers()) {
            for (const gxCadObject* object : layer->Objects()) {
                const geBox2 box = object->GetBoundingBox();
                const double side = box.max.x - box.min.x;
                // The nested parts are new objects, so they are told apart by width: 40 is the
                // square, 60 the hole, and the 100 frame is passed over.
                if (std::abs(side - 40) < 0.1)
                    square = box;
                else if (std::abs(side - 60) < 0.1)
                    hole = box;
            }
        }
        EXPECT_EQ(hole.IsInside(square), ticked);
        if (ticked)
            SaveScreenshot("nesting-part-in-part.png");
        // Brings the source vectors back under their old ids, which the next turn looks up.
        ASSERT_TRUE(harness.Run(kEditUndo));
    }
}

// Each corner's picture piles three parts from its corner along the nesting direction, and the
// radios show the pictures of the direction chosen.
TEST_F(NestingForm, CornerPicturesPileFromTheirCornerAlongTheDirection) {
    constexpr int kSize = 28;
    // Takes a place measured from the corner, along and across the nesting direction, and tells
    // whether a part is painted there. Direction 0 runs along x and 1 along y. Corners count from
    // bottom left: 0, bottom right 1, top right 2, top left 3.
    const auto filled = [](const QImage& image, int corner, int along, int across, int direction) {
        int x = direction == 1 ? across : along;
        int y = direction == 1 ? along : across;
        x = corner == 1 || corner == 2 ? kSize - 1 - x : x;
        // Image rows run downwards, so the bottom corners are the ones flipped. For corner 2,
        // direction 1, along 19 and across 5, x becomes 28 - 1 - 5 = 22 and y stays 19.
        y = corner == 2 || corner == 3 ? y : kSize - 1 - y;
        const QRgb p = image.pixel(x, y);
        // A part is opaque and clearly bluer than red, which rules out a transparent or grey
        // background.
        return qAlpha(p) == 255 && qBlue(p) > qRed(p) + 60;
    };
    for (int corner = 0; corner < 4; ++corner) {
        for (int direction = 0; direction < 2; ++direction) {
            SCOPED_TRACE(testing::Message() << "corner " << corner << ", direction " << direction);
            const QImage image = uiNestCornerPicture(corner, direction, kSize);
            EXPECT_TRUE(filled(image, corner, 5, 5, direction)) << "the first part in the corner";
            EXPECT_TRUE(filled(image, corner, 19, 5, direction)) << "the third part along the direction";
            EXPECT_FALSE(filled(image, corner, 5, 19, direction)) << "nothing across the direction";
            EXPECT_FALSE(filled(image, corner, 22, 22, direction)) << "nothing at the far corner";
        }
    }
    ASSERT_NE(Open(), nullptr);
    auto* radio = harness.Control<QAbstractButton>(kNestCornerTopRight);
    ASSERT_NE(radio, nullptr);
    Click(kNestAlongX);
    // The icon's pixmap may come back in another image format, and images of different formats do
    // not compare equal, so it is converted first. Top right is corner 2, and along x is direction
    // 0.
    EXPECT_EQ(radio->icon().pixmap(kSize, kSize).toImage().convertToFormat(QImage::Format_ARGB32),
              uiNestCornerPicture(2, 0, kSize));
    // The same radio must change its picture when only the direction changes.
    Click(kNestAlongY);
    EXPECT_EQ(radio->icon().pixmap(kSize, kSize).toImage().convertToFormat(QImage::Format_ARGB32),
              uiNestCornerPicture(2, 1, kSize));
}

} // namespace uiNestingFormTest
