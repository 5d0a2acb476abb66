// The toolpath tiling form: the tiles of each mode, the first "Tile Toolpaths" making one tile of
// the material, the overlap taken as its size, hiding switching tiling off, "Update Tiles"
// saying which value it refused, the tiles drawn in the drawing view and picked by a point.
#include "forms/toolpath/uiToolpathDicerDialog.h"
#include "app/TolvaneApp.h"
#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/CadViewTestSupport.h"
#include "cad/gxCadView.h"
#include "cad/gxSelectTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "support/AppTestHarness.h"
#include "support/utRecordingHooks.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <optional>

namespace uiToolpathDicerDialogTest {

namespace {
// Each test gets its own toolpath manager, material and form. The members are declared so that the
// form is destroyed before the manager it refers to, and the manager before the material it points
// at.
class DicerForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        hooks.emplace();
        // The form reads and writes its sizes in the profile, so zero sizes and mode 0 give each
        // test the same start, whatever an earlier form stored. This has to happen before the form
        // is made.
        for (const char* key : {"PanelWidth", "PanelHeight", "PanelOverlap"})
            utWriteProfileDouble(QStringLiteral("uiToolpathDicerDialog"), QString::fromLatin1(key), 0.0);
        utWriteProfileInt(QStringLiteral("uiToolpathDicerDialog"), QStringLiteral("DoPanelTileMode"), 0);
        // The expected tiles all follow from this block: 250 wide in X, 80 high in Y, with its
        // bottom left corner at the origin.
        ASSERT_TRUE(material.Setup(true, 250, 80, 10, BLC, gePoint2(0, 0), Z_TOP));
        toolpaths.SetMaterialBlock(&material);
        form.emplace(toolpaths, true, [this] { ++redraws; });
        form->ShowForm();
    }
    // The form goes first, so the recording hooks are still in place while it closes.
    void TearDown() override {
        form.reset();
        hooks.reset();
    }
    // Check boxes and radios on their indicator, buttons in their middle.
    void Click(int id) {
        // Qt toggles a check box or radio only when the click lands on its indicator or label. The
        // middle of a wide control can lie past both, so the click goes 6 pixels in from the left
        // edge.
        QWidget* control = form->GetDlgItem(id);
        if (qobject_cast<QPushButton*>(control))
            QTest::mouseClick(control, Qt::LeftButton);
        else
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
    }
    void Type(int id, const char* text) {
        auto* edit = form->Item<QLineEdit>(id);
        // Typed keys are added to the text already there, so the old value has to go first.
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    bool Enabled(int id) { return form->GetDlgItem(id)->isEnabled(); }
    // Tile widths in panel order. The list is empty while the manager has no tiling yet, because
    // the loop condition tests the pointer before the count.
    std::vector<double> TileWidths() {
        std::vector<double> widths;
        mcDicedPanelManager* tiling = toolpaths.GetDicedPanelManager(false);
        for (int i = 0; tiling && i < tiling->GetPanelCount(); ++i)
            widths.push_back(tiling->GetPanel(i)->GetTileBox().XLength());
        return widths;
    }

    AppTestHarness harness;
    std::optional<utRecordingHooks> hooks;
    mcMaterialBlock material;
    mcToolpathManager toolpaths{nullptr};
    std::optional<uiToolpathDicerDialog> form;
    int redraws = 0;
};
} // namespace

TEST_F(DicerForm, FirstTileToolpathsMakesOneTileOfTheMaterialAndStoresItsSize) {
    EXPECT_EQ(uiToolpathDicerDialog::Instance(), &*form);
    EXPECT_FALSE(Enabled(kIdDicerUpdateTiles)) << "tiling off";
    EXPECT_TRUE(Enabled(kIdDicerTileToolpaths));
    Click(kIdDicerTileToolpaths);
    mcDicedPanelManager* tiling = toolpaths.GetDicedPanelManager(false);
    ASSERT_NE(tiling, nullptr);
    EXPECT_TRUE(tiling->IsTileToolpaths());
    EXPECT_TRUE(form->Item<QCheckBox>(kIdDicerTileToolpaths)->isChecked());
    EXPECT_EQ(TileWidths(), std::vector<double>{250.0});
    EXPECT_EQ(form->Item<QComboBox>(kIdDicerTileList)->count(), 1);
    EXPECT_EQ(form->Item<QComboBox>(kIdDicerTileList)->itemText(0), QStringLiteral("Tile T1"));
    const QString section = QStringLiteral("uiToolpathDicerDialog");
    // SetUp stored zeros, so 250 and 80 can only have been written by the click. The default of -1
    // keeps a missing entry from passing.
    EXPECT_DOUBLE_EQ(utGetProfileDouble(section, QStringLiteral("PanelWidth"), -1), 250.0);
    EXPECT_DOUBLE_EQ(utGetProfileDouble(section, QStringLiteral("PanelHeight"), -1), 80.0);
    EXPECT_DOUBLE_EQ(utGetProfileDouble(section, QStringLiteral("PanelOverlap"), -1), 0.0);
    EXPECT_TRUE(Enabled(kIdDicerUpdateTiles));
    EXPECT_GT(redraws, 0);
}

TEST_F(DicerForm, FeedThroughInXCutsTheWidthAndTakesTheWholeHeight) {
    Click(kIdDicerTileToolpaths);
    Click(kIdDicerFeedX);
    EXPECT_EQ(form->GetMode(), 1);
    EXPECT_TRUE(Enabled(kIdDicerWidth));
    EXPECT_FALSE(Enabled(kIdDicerHeight)) << "the height is the material's";
    Type(kIdDicerWidth, "100");
    // Whatever this leaves in the greyed field, the update must not refuse it: the height comes
    // from the material, and no message box may appear.
    Type(kIdDicerHeight, "0");
    Click(kIdDicerUpdateTiles);
    // A width of 100 goes into 250 twice and leaves 50, so the last tile is narrower instead of
    // running past the material.
    EXPECT_EQ(TileWidths(), (std::vector<double>{100.0, 100.0, 50.0}));
    mcDicedPanelManager* tiling = toolpaths.GetDicedPanelManager(false);
    ASSERT_EQ(tiling->GetColumns(), 3);
    // An edge index names the right side of that column: column 0 ends at 100 and column 1 at 200.
    EXPECT_DOUBLE_EQ(tiling->GetColumnEdge(0), 100.0);
    EXPECT_DOUBLE_EQ(tiling->GetColumnEdge(1), 200.0);
    EXPECT_DOUBLE_EQ(tiling->GetPanel(0)->GetTileBox().YLength(), 80.0);
    EXPECT_EQ(form->Item<QComboBox>(kIdDicerTileList)->count(), 3);
    EXPECT_TRUE(hooks->boxes.empty());
}

TEST_F(DicerForm, ANegativeOverlapIsUsedAsItsSize) {
    Click(kIdDicerTileToolpaths);
    Type(kIdDicerWidth, "100");
    Type(kIdDicerHeight, "40");
    // Unlike a negative tile height, which is refused with a message, a negative overlap loses its
    // sign: -5 becomes 5 for both columns and rows.
    Type(kIdDicerOverlap, "-5");
    Click(kIdDicerUpdateTiles);
    const mcDicedBorders& borders = toolpaths.GetDicedPanelManager(false)->GetBorders();
    EXPECT_DOUBLE_EQ(borders.ColumnOverlap(), 5.0);
    EXPECT_DOUBLE_EQ(borders.RowOverlap(), 5.0);
    // The outer border gets the size too, but its flag stays off, so a size of 5 alone does not
    // mean that the border is in use.
    EXPECT_DOUBLE_EQ(borders.left, 5.0);
    EXPECT_FALSE(borders.useLeft);
    EXPECT_EQ(form->Item<QLineEdit>(kIdDicerOverlap)->text().toDouble(), 5.0);
}

TEST_F(DicerForm, HidingSwitchesTilingOff) {
    Click(kIdDicerTileToolpaths);
    // The tiling manager outlives the hiding; only its switch goes off. The click before this one
    // is what created it, so the pointer below can be used.
    Click(kIdDicerHide);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(toolpaths.GetDicedPanelManager(false)->IsTileToolpaths());
}

TEST_F(DicerForm, UpdateTilesSaysWhichValueItRefused) {
    Click(kIdDicerTileToolpaths);
    struct Case {
        const char* width;
        const char* height;
        const char* says;
    };
    // Each case passes the checks before the one it aims at. Width 0 is refused by itself, width
    // 100 is accepted so that height -3 is reached, and 0.001 is positive on both sides yet
    // refused as a pair, with both numbers in the message.
    for (const Case c : {Case{"0", "40", "tile width"}, Case{"100", "-3", "tile height"},
                         Case{"0.001", "0.001", "0.001 x 0.001"}}) {
        SCOPED_TRACE(c.says);
        // Boxes add up over the loop, so without this the second case would count two.
        hooks->boxes.clear();
        Type(kIdDicerWidth, c.width);
        Type(kIdDicerHeight, c.height);
        Click(kIdDicerUpdateTiles);
        ASSERT_EQ(hooks->boxes.size(), 1u);
        EXPECT_TRUE(hooks->boxes[0].text.contains(QString::fromLatin1(c.says)))
            << hooks->boxes[0].text.toStdString();
    }
}

TEST_F(DicerForm, TilesAreDrawnAndPickedWhileShownWithTilingOn) {
    // Nothing hands this request to the command, so it is made before File > New runs and kept in
    // scope, to give the new job the fixture's material.
    NewDocumentRequest pending(QString(), material);
    ASSERT_TRUE(harness.Run(57600)); // File > New
    TolvaneCadDoc* document = harness.App().GetTolvaneCadDoc();
    ASSERT_NE(document, nullptr);
    cadtest::RecordingHost window;
    cadtest::RecordingCanvas canvas;
    gxCadView view;
    view.SetHost(&window);
    view.SetCanvas(&canvas);
    cadtest::ShowMaterial(view);
    EXPECT_FALSE(form->OnDrawDocument(document, &view, false));
    EXPECT_TRUE(canvas.calls.empty()) << "no tiling, nothing drawn";

    Click(kIdDicerTileToolpaths);
    Click(kIdDicerFeedX);
    Type(kIdDicerWidth, "100");
    Click(kIdDicerUpdateTiles);
    EXPECT_FALSE(form->OnDrawDocument(document, &view, false));
    // Three tiles have two inner boundaries, and each tile gets one name, hence two lines and
    // three texts.
    EXPECT_EQ(canvas.Count("polyline"), 2) << "dividing lines at x 100 and 200";
    EXPECT_EQ(canvas.Count("text"), 3);
    const std::vector<COLORREF> pens = canvas.PenColours();
    ASSERT_FALSE(pens.empty());
    // A COLORREF keeps red in its lowest byte and green in the next, so the dividing lines are a
    // dark yellow.
    EXPECT_EQ(pens.front(), 0x0000C8C8u);

    // The material ends at x 250, so 300 misses the tiles although y 40 is inside their height.
    EXPECT_FALSE(form->SelectTileAtPoint(gePoint2(300, 40))) << "outside every tile";
    // A double click of the select tool on the second tile.
    gxSelectTool select(document, QStringLiteral("gxSelectTool"), gxSelectToolOptions{});
    // The click goes through the select tool, not straight to the form, so the route between them
    // is tested too. X 150 lies between the edges 100 and 200, which is tile index 1.
    select.OnLButtonDblClk(view, MK_LBUTTON, view.WorldToScreen(gePoint2(150, 40)).toPoint(),
                           gePoint2(150, 40));
    EXPECT_EQ(toolpaths.GetDicedPanelManager(false)->GetActivePanelIndex(), 1);
    EXPECT_EQ(form->Item<QComboBox>(kIdDicerTileList)->currentIndex(), 1);
    canvas.calls.clear();
    // With true as the last argument the form paints the background; the lines and names come with
    // false.
    EXPECT_FALSE(form->OnDrawDocument(document, &view, true));
    EXPECT_EQ(canvas.Count("rect"), 1) << "the active tile's background";
    canvas.calls.clear();
    form->OnDrawDocument(document, &view, false);
    std::vector<COLORREF> names;
    for (const cadtest::CanvasCall& call : canvas.calls)
        if (call.what == "text")
            names.push_back(call.colour);
    // The names come in tile order, so the red one in the middle is the active tile and the grey
    // ones are its neighbours.
    EXPECT_EQ(names, (std::vector<COLORREF>{0x00B4B4B4, 0x000000C8, 0x00B4B4B4}));

    form->HideForm();
    canvas.calls.clear();
    form->OnDrawDocument(document, &view, false);
    EXPECT_TRUE(canvas.calls.empty()) << "hidden";
    // The same point picked the second tile while the form was shown.
    EXPECT_FALSE(form->SelectTileAtPoint(gePoint2(150, 40)));
}

} // namespace uiToolpathDicerDialogTest
