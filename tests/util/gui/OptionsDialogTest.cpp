/*
 * Checks the program options dialog from its property grid down to the stored settings.
 * ShowProgramOptions runs the dialog through the installed UI hooks, and the dialog's values reach
 * AppDefaults and the profile only if the answer is IDOK. Some tests replace the hooks with
 * ScriptedModal, which runs a function in place of the modal loop, while others install the Qt
 * hooks and act on the real dialog. The rest build the dialog directly and read its grid. All of
 * them start from emptied settings, which the fixture prepares.
 */
#include "support/utGuiTestApp.h"
#include "support/utTestFolders.h"
#include "util/AppDefaults.h"
#include "util/gui/TolvaneOptions.h"
#include "util/gui/utPropertyGrid.h"
#include "util/gui/utQtUiHooks.h"
#include "util/utAppServices.h"
#include "util/utProfile.h"
#include "util/utToolpathTolerances.h"

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace OptionsDialogTest {

namespace {
const QString kSection = QStringLiteral("AppDefaults");

// Runs the options command with a scripted modal run.
class ScriptedModal : public utUiHooks {
public:
    // Creating the object installs it and keeps the hooks that were active, which the destructor
    // puts back. It must therefore live until ShowProgramOptions has returned, and nested objects
    // must end in reverse order.
    explicit ScriptedModal(std::function<int(TolvaneOptions*)> script)
        : m_script(std::move(script)), m_previous(utSetUiHooks(this)) {}
    ~ScriptedModal() override { utSetUiHooks(m_previous); }
    // Gives the style's default button as the answer, so no message box can hold up a test.
    int MessageBox(const QString&, unsigned style, const QString&) override { return utDefaultButton(style); }
    // The script's result becomes the result of the modal run, so a script chooses between OK,
    // Cancel and any other answer.
    int DoModal(QObject* dialog) override { return m_script(qobject_cast<TolvaneOptions*>(dialog)); }
    bool ChooseColour(QObject*, int* colour) override {
        *colour = 0x0000FF; // red
        return true;
    }

private:
    std::function<int(TolvaneOptions*)> m_script;
    utUiHooks* m_previous;
};

// The defaults are program-wide state, so each test gets them reset before it runs.
class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        utEnsureTestApp();
        // The stored settings go first, then the values held in memory, and LoadAll comes last so
        // that it finds an empty store. Loading any earlier would bring back what the previous
        // test had saved.
        utClearSettings();
        AppDefaults::ResetHeldValues();
        UnloadDefaultToolpathTolerances();
        // Set before LoadAll so that the unit is already known when the defaults are read. The
        // tolerances expected by the tests are those for millimetres.
        SetAppInMM(true);
        AppDefaults::LoadAll();
    }

    // Returns the names in row order, so comparing the lists checks the order as well as the
    // content.
    static QStringList Children(const QTreeWidgetItem* category) {
        QStringList labels;
        for (int i = 0; i < category->childCount(); ++i)
            labels << category->child(i)->text(0);
        return labels;
    }
};
} // namespace

TEST_F(OptionsDialog, GridHoldsTheCategoriesAndItemsInOrder) {
    TolvaneOptions dialog;
    // Fills the grid without showing the dialog, which is enough for tests that only read items
    // and rows.
    dialog.InitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Program Options"));
    EXPECT_EQ(dialog.TemplateId(), 602);
    QTreeWidget* tree = dialog.Grid()->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    const QStringList categories{QStringLiteral("Window Layout"), QStringLiteral("3D View Settings"),
                                 QStringLiteral("Toolpath Settings"), QStringLiteral("General Settings")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tree->topLevelItem(i)->text(0), categories[i]);
        EXPECT_TRUE(tree->topLevelItem(i)->isExpanded());
    }
    EXPECT_EQ(Children(tree->topLevelItem(0)),
              (QStringList{QStringLiteral("Save Tab Layout"), QStringLiteral("Save Dialog Layout"),
                           QStringLiteral("Save View Layout"), QStringLiteral("Display Splash Screen")}));
    EXPECT_EQ(Children(tree->topLevelItem(1)),
              (QStringList{QStringLiteral("Use Shaded Background"), QStringLiteral("Background Color"),
                           QStringLiteral("Gradient Background Color"), QStringLiteral("Draw Origin")}));
    EXPECT_EQ(
        Children(tree->topLevelItem(2)),
        (QStringList{QStringLiteral("Show Toolpath Operations With Preview"),
                     QStringLiteral("Auto Open 3D view"), QStringLiteral("2D Solid Preview Color"),
                     QStringLiteral("Create 2D Previews"), QStringLiteral("Toolpath Geometry Fixing Timeout"),
                     QStringLiteral("2D Toolpath Tolerance"), QStringLiteral("Gravix Toolpath Tolerance")}));
    EXPECT_EQ(Children(tree->topLevelItem(3)), QStringList{QStringLiteral("Appearance")});

    utPropertyGrid* grid = dialog.Grid();
    EXPECT_EQ(grid->FindItem(QStringLiteral("Show Toolpath Operations With Preview"))->GetDescription(),
              QStringLiteral("When show toolpath preview form keep 'Toolpath Operations' section visible "));
    EXPECT_TRUE(grid->FindItem(QStringLiteral("2D Toolpath Tolerance"))
                    ->GetDescription()
                    .startsWith(QStringLiteral("Tolerance to apply to 2D toolpaths")));
    // The 3D tolerance has no row of its own, although the dialog still carries its value, as the
    // save test shows.
    EXPECT_EQ(grid->FindItem(QStringLiteral("3D Toolpath Tolerance")), nullptr);
}

TEST_F(OptionsDialog, ShowsTheCurrentValues) {
    TolvaneOptions dialog;
    dialog.InitDialog();
    utPropertyGrid* grid = dialog.Grid();
    // These are the values that LoadAll gives for an empty store. Colours appear as RGB text and
    // tolerances with four decimals.
    const struct {
        const char* label;
        const char* text;
    } cases[] = {{"Save Tab Layout", "No"},
                 {"Display Splash Screen", "Yes"},
                 {"Draw Origin", "No"},
                 {"Background Color", "RGB(180, 180, 255)"},
                 {"Gradient Background Color", "RGB(226, 226, 255)"},
                 {"2D Solid Preview Color", "RGB(200, 200, 255)"},
                 {"Toolpath Geometry Fixing Timeout", "60"},
                 {"2D Toolpath Tolerance", "0.0100"},
                 {"Gravix Toolpath Tolerance", "0.0100"}};
    for (const auto& c : cases) {
        utPropertyItem* item = grid->FindItem(QLatin1String(c.label));
        ASSERT_NE(item, nullptr) << c.label;
        EXPECT_EQ(item->ValueText(), QLatin1String(c.text)) << c.label;
        // The item and its row in the tree are compared separately, because a correct item could
        // still have a row with old text.
        EXPECT_EQ(grid->RowOf(item)->text(1), QLatin1String(c.text)) << c.label;
    }
}

TEST_F(OptionsDialog, OnlyOkSavesTheEdits) {
    // Cancel comes first. It must leave everything as it was, so the OK round that follows still
    // starts from the defaults.
    for (const int answer : {int(IDCANCEL), int(IDOK)}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        const bool saved = answer == IDOK;
        int redraws = 0, updates = 0;
        // Both handlers refer to counters local to this round, so they are removed again before
        // the round ends.
        SetApp3dViewRedrawHandler([&] { ++redraws; });
        SetAppDocumentViewsUpdater([&] { ++updates; });
        const double tolerance2d = AppDefaults::GetDefault2dTolerance();
        const double tolerance3d = AppDefaults::GetDefault3dTolerance();
        ScriptedModal modal([answer](TolvaneOptions* dialog) {
            utPropertyGrid* grid = dialog->Grid();
            EXPECT_TRUE(grid->Edit(grid->FindItem(QStringLiteral("Save Tab Layout")), QStringLiteral("Yes")));
            // The grid accepts 601 because it is a whole number. The range is applied only on
            // saving, where the old value of 60 stays.
            EXPECT_TRUE(grid->Edit(grid->FindItem(QStringLiteral("Toolpath Geometry Fixing Timeout")),
                                   QStringLiteral("601")));
            EXPECT_TRUE(
                grid->Edit(grid->FindItem(QStringLiteral("2D Toolpath Tolerance")), QStringLiteral("0.05")));
            // A yes or no item refuses other text at once, unlike the number above.
            EXPECT_FALSE(grid->Edit(grid->FindItem(QStringLiteral("Draw Origin")), QStringLiteral("Maybe")));
            return answer;
        });
        EXPECT_EQ(TolvaneOptions::ShowProgramOptions(nullptr), answer);
        SetApp3dViewRedrawHandler(nullptr);
        SetAppDocumentViewsUpdater(nullptr);

        EXPECT_EQ(AppDefaults::GetWindowPreserveTabLayout(), saved);
        // The -1 is returned when the entry does not exist. After Cancel it proves that nothing
        // was written, not even the old value.
        EXPECT_EQ(utGetProfileInt(kSection, QStringLiteral("WindowPreserveTabLayout"), -1), saved ? 1 : -1);
        EXPECT_EQ(AppDefaults::GetToolpathGeometryFixingTimeout(), 60); // 601 is out of range
        EXPECT_NEAR(AppDefaults::GetDefault2dTolerance(), saved ? 0.05 : tolerance2d, 1e-9);
        EXPECT_NEAR(AppDefaults::GetDefault3dTolerance(), tolerance3d, 1e-12); // passes through unchanged
        // One save asks for one redraw and one update, however many values were edited. Cancel
        // asks for neither.
        EXPECT_EQ(redraws, saved ? 1 : 0);
        EXPECT_EQ(updates, saved ? 1 : 0);
    }
}

TEST_F(OptionsDialog, NothingIsSavedWhenTheDialogNeverRan) {
    ScriptedModal modal([](TolvaneOptions* dialog) {
        dialog->Grid()->Edit(dialog->Grid()->FindItem(QStringLiteral("Save Tab Layout")),
                             QStringLiteral("Yes"));
        // 0 is neither IDOK nor IDCANCEL and stands for a dialog that could not run. The edit made
        // above must be dropped just as after Cancel.
        return 0;
    });
    EXPECT_EQ(TolvaneOptions::ShowProgramOptions(nullptr), 0);
    EXPECT_FALSE(AppDefaults::GetWindowPreserveTabLayout());
    EXPECT_FALSE(utProfileIntExists(kSection, QStringLiteral("WindowPreserveTabLayout")));
}

TEST_F(OptionsDialog, EscapeInTheRealDialogSavesNothing) {
    utInstallQtUiHooks();
    // Registered before ShowProgramOptions, which does not return until the dialog closes. The
    // function has to close the dialog itself, or the test would wait for a user.
    utWhenModalShows<TolvaneOptions>([](TolvaneOptions* dialog) {
        utPropertyGrid* grid = dialog->Grid();
        grid->Edit(grid->FindItem(QStringLiteral("Display Splash Screen")), QStringLiteral("No"));
        // QDialog treats Escape as a rejection, and the command answers that with IDCANCEL.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    });
    EXPECT_EQ(TolvaneOptions::ShowProgramOptions(nullptr), IDCANCEL);
    utSetUiHooks(nullptr);
    EXPECT_TRUE(AppDefaults::GetWindowShowSplashScreen());
    EXPECT_FALSE(utProfileIntExists(kSection, QStringLiteral("WindowShowSplashScreen")));
}

TEST_F(OptionsDialog, OkAppliesAndAnswersIdOk) {
    utInstallQtUiHooks();
    // No value is edited, so this covers only the way from the OK button to the answer.
    utWhenModalShows<TolvaneOptions>([](TolvaneOptions* dialog) { dialog->OkButton()->click(); });
    EXPECT_EQ(TolvaneOptions::ShowProgramOptions(nullptr), IDOK);
    utSetUiHooks(nullptr);
}

TEST_F(OptionsDialog, EditorsCommitThroughTheGrid) {
    TolvaneOptions dialog;
    dialog.show();
    utPropertyGrid* grid = dialog.Grid();
    QTreeWidget* tree = grid->Tree();
    QTreeWidgetItem* row = grid->RowOf(grid->FindItem(QStringLiteral("Toolpath Geometry Fixing Timeout")));
    tree->setCurrentItem(row, 1);
    // The delegate creates the editor as a descendant of the tree, which is why findChild can
    // reach it below.
    tree->editItem(row, 1);
    auto* spin = tree->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 60);
    spin->setValue(120);
    // setValue changes only the spin box. This signal, which the view normally receives when
    // editing ends, is what carries 120 into the dialog's values and the row's text.
    Q_EMIT tree->itemDelegateForColumn(1)->commitData(spin);
    EXPECT_EQ(dialog.GetValues().geometryFixingTimeout, 120);
    EXPECT_EQ(row->text(1), QStringLiteral("120"));
    // The description shown belongs to the current row, which was chosen with setCurrentItem
    // above.
    EXPECT_TRUE(grid->DescriptionText().contains(QStringLiteral("Maximum time in seconds")));

    // A choice: its combo box shows the chosen look and takes another.
    QTreeWidgetItem* lookRow = grid->RowOf(grid->FindItem(QStringLiteral("Appearance")));
    EXPECT_EQ(lookRow->text(1), QStringLiteral("Blue"));
    tree->setCurrentItem(lookRow, 1);
    tree->editItem(lookRow, 1);
    auto* combo = tree->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 0);
    // The stored value is the position in the list: 0 is "Blue" and 2 is "Dark".
    combo->setCurrentIndex(2);
    Q_EMIT tree->itemDelegateForColumn(1)->commitData(combo);
    EXPECT_EQ(dialog.GetValues().appearance, 2);
    EXPECT_EQ(lookRow->text(1), QStringLiteral("Dark"));
    // A text that is not among the choices is refused, and the value chosen before stays at 2.
    EXPECT_FALSE(grid->Edit(grid->FindItem(QStringLiteral("Appearance")), QStringLiteral("Purple")));
    EXPECT_EQ(dialog.GetValues().appearance, 2);

    // Colours are picked in the colour dialog.
    ScriptedModal modal([](TolvaneOptions*) { return 0; });
    QTreeWidgetItem* colourRow = grid->RowOf(grid->FindItem(QStringLiteral("Background Color")));
    // Activating a colour row asks the hooks for a colour, and ScriptedModal answers 0x0000FF. Red
    // is in the lowest byte, so the row shows RGB(255, 0, 0).
    Q_EMIT tree->itemActivated(colourRow, 1);
    EXPECT_EQ(dialog.GetValues().topColour, 0x0000FF);
    EXPECT_EQ(colourRow->text(1), QStringLiteral("RGB(255, 0, 0)"));
}

TEST_F(OptionsDialog, RestoreButtonPutsBackTheFactorySettings) {
    // Both values differ from the factory ones, which are false and 60, and are set before
    // InitDialog reads them. Otherwise the restore could not be told from doing nothing.
    AppDefaults::SetWindowPreserveDialogLayout(true);
    AppDefaults::SetToolpathGeometryFixingTimeout(300);
    TolvaneOptions dialog;
    dialog.InitDialog();
    EXPECT_EQ(dialog.Grid()->FindItem(QStringLiteral("Save Dialog Layout"))->ValueText(),
              QStringLiteral("Yes"));
    auto* restore = qobject_cast<QPushButton*>(dialog.Control(TolvaneOptions::kRestoreButtonId));
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->text(), QStringLiteral("Restore ALL Original Settings"));
    // Restoring takes effect at once and needs no OK. It resets the defaults, writes them to the
    // profile and refreshes the open dialog, and the checks below cover all three.
    restore->click();
    EXPECT_FALSE(AppDefaults::GetWindowPreserveDialogLayout());
    EXPECT_EQ(utGetProfileInt(kSection, QStringLiteral("ToolpathGeometryFixingTimeout"), -1), 60);
    QTreeWidgetItem* row =
        dialog.Grid()->RowOf(dialog.Grid()->FindItem(QStringLiteral("Save Dialog Layout")));
    EXPECT_EQ(row->text(1), QStringLiteral("No"));
    EXPECT_EQ(dialog.GetValues().geometryFixingTimeout, 60);
}

// Every setting's name shows whole beside its value, as the dialog first opens.
TEST_F(OptionsDialog, EveryNameShowsWhole) {
    TolvaneOptions dialog;
    dialog.show();
    QApplication::processEvents();
    QTreeWidget* tree = dialog.Grid()->Tree();
    // The same font that the tree draws with, so the measured width matches the text on screen.
    const QFontMetrics metrics(tree->font());
    int names = 0;
    for (int c = 0; c < tree->topLevelItemCount(); ++c)
        for (int i = 0; i < tree->topLevelItem(c)->childCount(); ++i) {
            QTreeWidgetItem* row = tree->topLevelItem(c)->child(i);
            // The row is looked up below its category's index, because i counts within one
            // category. The rectangle leaves out the indentation, so it is the space the name
            // really has.
            const QRect cell = tree->visualRect(tree->model()->index(i, 0, tree->model()->index(c, 0)));
            EXPECT_GE(cell.width(), metrics.horizontalAdvance(row->text(0))) << row->text(0).toStdString();
            ++names;
        }
    // Makes sure that the loops above compared something: the four categories hold 4 + 4 + 7 + 1 =
    // 16 names.
    EXPECT_GT(names, 15);
    EXPECT_GT(tree->columnWidth(1), 0) << "room for the values";
}

TEST_F(OptionsDialog, RendersOffscreenWithItsControls) {
    TolvaneOptions dialog;
    dialog.show();
    EXPECT_NE(dialog.Control(utPropertyGrid::kControlId), nullptr);
    EXPECT_NE(dialog.Control(TolvaneOptions::kLineId), nullptr);
    EXPECT_NE(dialog.Control(IDOK), nullptr);
    // The expected width is 303 quarters of the average character width, so an average of 8 pixels
    // gives 606. The layout's minimum wins when it is larger.
    const QFontMetrics metrics(dialog.font());
    EXPECT_EQ(dialog.width(),
              std::max(dialog.minimumSizeHint().width(), 303 * metrics.averageCharWidth() / 4));
    const QImage image = dialog.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The image is measured in device pixels and the dialog in logical ones, so a ratio of 2
    // doubles both sides.
    EXPECT_EQ(image.size(), dialog.size() * image.devicePixelRatio());
    // The colour swatch of the background colour is painted.
    bool swatch = false;
    // Looks for one pixel in the default background colour, RGB(180, 180, 255), and stops at the
    // first match. The swatch is found wherever the style places it.
    for (int y = 0; y < image.height() && !swatch; ++y)
        for (int x = 0; x < image.width() && !swatch; ++x)
            swatch = image.pixelColor(x, y) == QColor(180, 180, 255);
    EXPECT_TRUE(swatch);
}

} // namespace OptionsDialogTest
