// The program's look chosen under View > Appearance, the task panels' paint managers and the
// toolpath summary at the foot of the toolpath toolbox.
#include "app/AppAppearance.h"
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/job/AppJob.h"
#include "app/uiTolvaneDockingPaneTheme.h"
#include "app/uiToolpathInfoTaskPanelPaintManager.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "support/AppTestHarness.h"
#include "util/gui/TolvaneOptions.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"
#include "util/gui/utPropertyGrid.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utJobContext.h"
#include "util/utSettings.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

namespace MainFrameAppearanceTest {

namespace {
constexpr int kCreateVectorsGroup = 132;
constexpr int kOptionsCommand = 33251;

// Allows 3 steps in each channel, for rounding in drawn gradients, and ignores alpha. Against a
// red of 149, a red of 152 passes and 153 fails.
bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// Compares the whole text, ampersand included, so "&View" has to be given as it is written in the
// menu. It looks at the widget's own actions, not inside submenus, and gives null when none
// matches.
QAction* FindAction(const QWidget* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// View > Appearance > `look` by mouse and keys, as a user picks it.
void ChooseLook(MainFrame& frame, const QString& look) {
    QMenuBar* bar = frame.menuBar();
    QAction* view = FindAction(bar, QStringLiteral("&View"));
    ASSERT_NE(view, nullptr);
    // The menus are worked with real clicks at the middle of an action's rectangle. Each popup is
    // waited for, because a key or click sent before it is on screen could be lost.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view).center());
    QMenu* viewMenu = view->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewMenu));
    QAction* appearance = FindAction(viewMenu, QStringLiteral("&Appearance"));
    ASSERT_NE(appearance, nullptr);
    QTest::keyClick(viewMenu, Qt::Key_A); // its mnemonic opens the submenu at once
    QMenu* looks = appearance->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(looks));
    QAction* choice = FindAction(looks, look);
    ASSERT_NE(choice, nullptr);
    QTest::mouseClick(looks, Qt::LeftButton, {}, looks->actionGeometry(choice).center());
    AppTestHarness::ProcessEvents();
    EXPECT_FALSE(viewMenu->isVisible()) << "the menus close after the choice";
}

QColor PixelOf(QWidget* widget, QPoint at) {
    // `at` is in logical pixels while the grabbed image is in device pixels, hence the factor: at
    // a ratio of 2 the point (2, 10) is read at (4, 20).
    return widget->grab().toImage().pixelColor(at * widget->devicePixelRatio());
}

// Shows the frame at a fixed size with the start-up layout, since the tests read drawn pixels and
// need widgets that are laid out.
class AppearanceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        frame().resize(1024, 700);
        frame().show();
        frame().ShowStartupLayout(false);
        AppTestHarness::ProcessEvents();
    }
    MainFrame& frame() { return harness.Frame(); }
    AppTestHarness harness;
};
} // namespace

TEST_F(AppearanceFixture, TheLookChosenInTheMenuColoursTheWholeWindowAndIsKept) {
    EXPECT_EQ(frame().GetAppearance(), AppAppearance::Blue);
    EXPECT_TRUE(harness.IsChecked(kFirstAppearanceCommandId));
    TolvaneAppToolbox* drawing = frame().DrawingToolbox();
    ASSERT_NE(drawing->GetPaintManager(), nullptr);
    QWidget* panel = drawing->GetTaskPanel()->Content();
    // The drawing panel takes the average of the blue pair; the start-up panel its gradient.
    EXPECT_TRUE(Near(PixelOf(panel, QPoint(2, panel->height() - 3)), QColor(149, 167, 230)));
    QWidget* startup = frame().StartupToolbox()->GetTaskPanel()->Content();
    ASSERT_GT(startup->height(), 100);
    // The gradient runs from this colour at the top to (83, 111, 211) at the foot. Halfway lies
    // (215 + 83) / 2 = 149, (223 + 111) / 2 = 167 and (249 + 211) / 2 = 230, the flat colour
    // checked on the drawing panel above.
    EXPECT_TRUE(Near(PixelOf(startup, QPoint(2, 0)), QColor(215, 223, 249)));
    EXPECT_TRUE(Near(PixelOf(startup, QPoint(2, startup->height() - 1)), QColor(83, 111, 211)));

    ChooseLook(frame(), QStringLiteral("&Dark"));
    EXPECT_EQ(frame().GetAppearance(), AppAppearance::Dark);
    EXPECT_TRUE(harness.IsChecked(kLastAppearanceCommandId));
    EXPECT_FALSE(harness.IsChecked(kFirstAppearanceCommandId));
    EXPECT_EQ(LoadAppearance(), AppAppearance::Dark) << "kept in the settings";
    // The expected palette is computed from the application's own, so the checks hold whatever
    // colours the platform brings.
    const QPalette dark = AppearancePalette(AppAppearance::Dark, QGuiApplication::palette());
    EXPECT_EQ(frame().palette().color(QPalette::Window), dark.color(QPalette::Window));
    EXPECT_EQ(frame().Pane(kToolpathPaneId)->palette().color(QPalette::Base), dark.color(QPalette::Base));
    // The dialog is never shown; being a child of the frame is enough for it to take over the
    // frame's palette.
    QDialog dialog(&frame());
    EXPECT_EQ(dialog.palette().color(QPalette::WindowText), dark.color(QPalette::WindowText))
        << "a dialog opened on the window looks the same";
    EXPECT_EQ(
        FindAction(frame().menuBar(), QStringLiteral("&View"))->menu()->palette().color(QPalette::Window),
        dark.color(QPalette::Window))
        << "and the menus";
    const QColor flat = AppearancePanelColour(AppAppearance::Dark);
    // One point near the top and one near the foot: a flat fill gives the same colour at both, a
    // gradient would not.
    EXPECT_TRUE(Near(PixelOf(panel, QPoint(2, 2)), flat));
    EXPECT_TRUE(Near(PixelOf(panel, QPoint(2, panel->height() - 3)), flat));
    EXPECT_EQ(drawing->GetBackgroundColour(), flat) << "behind the hosted forms";
    ASSERT_NE(drawing->FindGroup(kCreateVectorsGroup), nullptr);
    EXPECT_EQ(drawing->FindGroup(kCreateVectorsGroup)->caption->palette().color(QPalette::Window),
              flat.darker(115))
        << "the captions made before the change follow it";
    // The pane caption starts in the look's light caption colour.
    QDockWidget* pane = frame().Pane(kDrawingPaneId);
    ASSERT_EQ(pane->style(), frame().DockingTheme());
    EXPECT_TRUE(Near(PixelOf(pane, QPoint(1, 3)), AppearanceCaption(AppAppearance::Dark).light));

    // Going back to Blue must drop the dark colours again: the window colour is then the
    // application's own, and the drawing panel returns to (149, 167, 230).
    ChooseLook(frame(), QStringLiteral("&Blue"));
    EXPECT_EQ(LoadAppearance(), AppAppearance::Blue);
    EXPECT_TRUE(Near(PixelOf(panel, QPoint(2, 2)), QColor(149, 167, 230)));
    EXPECT_EQ(frame().palette().color(QPalette::Window), QGuiApplication::palette().color(QPalette::Window));
    EXPECT_TRUE(Near(PixelOf(pane, QPoint(1, 3)), QColor(215, 223, 249)));
}

// Edit > Options: the look chosen in the dialog's grid is applied when it closes with OK.
TEST_F(AppearanceFixture, TheLookChosenInTheOptionsIsAppliedOnOk) {
    // Answers 0 for a modal dialog that is not the options dialog. OK is clicked instead of
    // calling accept(), so the value returned is the result the dialog itself has set.
    harness.Hooks().onModal = [](QObject* object) {
        auto* dialog = qobject_cast<TolvaneOptions*>(object);
        if (!dialog)
            return 0;
        utPropertyGrid* grid = dialog->Grid();
        EXPECT_TRUE(grid->Edit(grid->FindItem(QStringLiteral("Appearance")), QStringLiteral("Light")));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        return dialog->result();
    };
    ASSERT_TRUE(harness.Run(kOptionsCommand));
    EXPECT_EQ(frame().GetAppearance(), AppAppearance::Light);
    // The commands follow the order of the stored values: Blue has the first id, Light the next
    // one and Dark the last.
    EXPECT_TRUE(harness.IsChecked(kFirstAppearanceCommandId + 1));
    EXPECT_TRUE(Near(PixelOf(frame().DrawingToolbox()->GetTaskPanel()->Content(), QPoint(2, 2)),
                     AppearancePanelColour(AppAppearance::Light)));
}

TEST(AppAppearanceSetting, AnUnknownStoredLookIsTheBlueOne) {
    AppTestHarness harness; // the settings of a temporary home
    ASSERT_TRUE(harness.Start());
    // The stored values 0, 1 and 2 are the known looks. A number past the end (3), one below it
    // (-1), a text and a missing value fall back to Blue. Even the text "dark" gives Blue, since
    // the setting is read as a number and not as a name.
    const struct {
        QVariant stored;
        AppAppearance look;
    } cases[] = {{0, AppAppearance::Blue},         {1, AppAppearance::Light},
                 {2, AppAppearance::Dark},         {3, AppAppearance::Blue},
                 {-1, AppAppearance::Blue},        {QStringLiteral("dark"), AppAppearance::Blue},
                 {QVariant(), AppAppearance::Blue}};
    for (const auto& c : cases) {
        utSettings::SetValue(QStringLiteral("Settings"), QStringLiteral("Appearance"), c.stored);
        EXPECT_EQ(LoadAppearance(), c.look) << c.stored.toString().toStdString();
    }
}

// The summary is followed through its states: no toolpath, one current toolpath, a toolbox too
// short for it, a form in its place, and no toolpath again.
TEST_F(AppearanceFixture, TheToolpathSummaryShowsTheCurrentToolpathUnderTheCommands) {
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    // The material block is shared by the whole program and handed out by reference, so a copy is
    // kept here and put back in the last line.
    const mcMaterialBlock saved = GetAppMaterialBlock();
    GetAppMaterialBlock().Setup(true, 300, 200, 18, BLC, gePoint2(0, 0), Z_TOP);
    frame().ShowToolpathsPane(false);
    TolvaneAppToolbox* toolbox = frame().ToolpathToolbox();
    auto* block = dynamic_cast<uiToolpathInfoTaskPanelPaintManager*>(toolbox->GetPaintManager());
    ASSERT_NE(block, nullptr) << "the toolpath panel's paint manager draws the summary";
    QWidget* content = toolbox->GetTaskPanel()->Content();
    // Reads the margin afresh on each call. The panel makes room for the summary by enlarging the
    // bottom margin of its layout: 5 without a summary, 5 plus the height of the block with one.
    const auto roomBelowGroups = [content] { return content->layout()->contentsMargins().bottom(); };
    toolbox->resize(280, 700);
    ASSERT_FALSE(toolbox->IsEmpty());
    EXPECT_TRUE(block->Lines().isEmpty()) << "no toolpath";
    EXPECT_TRUE(block->BlockRect().isEmpty());
    EXPECT_EQ(roomBelowGroups(), 5) << "it takes no room";

    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6;
    data.FeedRate = 1000;
    data.PlungeRate = 300;
    data.ToolNumber = 4;
    mcToolpathPosData position{utJobContext::FromApp()};
    position.InMM = true;
    auto pocket = std::make_unique<mcToolpath>(QStringLiteral("Pocket 1"),
                                               std::make_unique<mcEndMillTool>(data), position, nullptr);
    pocket->SetDouble(QStringLiteral("_2dToolpathTolerance"), 0.05);
    ASSERT_TRUE(toolpaths.AddToolpath(std::move(pocket)));
    // The summary shows the current toolpath. Index 0 is the pocket, because there were no
    // toolpaths before it was added.
    toolpaths.SetCurrentToolpath(0);
    QStringList lines = block->Lines();
    const QRect place = block->BlockRect();
    ASSERT_FALSE(place.isEmpty());
    EXPECT_GT(place.top(), toolbox->GroupsForPainting().frame.bottom()) << "below the groups";
    EXPECT_EQ(roomBelowGroups(), 5 + place.height()) << "the panel keeps room for it";
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Toolpath Summary"));
    EXPECT_EQ(lines[1], QStringLiteral("Pocket 1"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Tool: ")));
    EXPECT_EQ(lines[3], QStringLiteral("Tool No.: 4"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Feed: 1000.000 mm/sec"))) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.back(), QStringLiteral("Toolpath Tol 0.0500 mm")) << "a chosen tolerance is shown last";
    // The text is the panel's flat blue shaded to 60 %; the depth line is red, the tolerance blue.
    EXPECT_EQ(block->TextColour(content->palette().color(QPalette::WindowText)), QColor(89, 100, 138));
    const QImage drawn = content->grab(place).toImage();
    int red = 0, blue = 0, text = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            // The comparison is exact, so pixels blended at the edges of the letters are not
            // counted. That is why the checks below ask for no more than a handful of each colour.
            const QColor c = drawn.pixelColor(x, y);
            red += c == QColor(150, 50, 50) ? 1 : 0;
            blue += c == QColor(50, 50, 150) ? 1 : 0;
            // 60 % of the panel's (149, 167, 230) is 89.4, 100.2 and 138, which becomes (89, 100,
            // 138).
            text += c == QColor(89, 100, 138) ? 1 : 0;
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(blue, 10);
    EXPECT_GT(text, 10);

    toolbox->resize(280, 150);
    EXPECT_TRUE(block->Lines().isEmpty()) << "too short a toolbox";
    // The height is put back before the form opens, so that the empty lines found next are the
    // form's doing and not the height's.
    toolbox->resize(280, 700);
    auto* form = new utTaskPanelDlg;
    ASSERT_NE(toolbox->ShowForm(form, 1, 0, 0), nullptr);
    AppTestHarness::ProcessEvents();
    EXPECT_TRUE(block->Lines().isEmpty()) << "a hosted form has the panel";
    EXPECT_TRUE(block->BlockRect().isEmpty());
    ASSERT_TRUE(toolbox->RemoveActiveForm());
    AppTestHarness::ProcessEvents();
    EXPECT_EQ(block->Lines().size(), lines.size());
    EXPECT_FALSE(block->BlockRect().isEmpty());
    toolpaths.DeleteAllToolpaths();
    EXPECT_TRUE(block->Lines().isEmpty());
    EXPECT_TRUE(block->BlockRect().isEmpty());
    EXPECT_EQ(roomBelowGroups(), 5) << "the room goes with the toolpaths";
    GetAppMaterialBlock() = saved;
}

} // namespace MainFrameAppearanceTest

namespace MainFrameAppearanceTest {

// A form opened from its toolbox button wears a caption in the look's colours: light from the
// left, fading into the dark colour at its right end; the look chosen in the menu recolours it.
TEST_F(AppearanceFixture, AFormsCaptionIsDrawnInTheLooksGradient) {
    constexpr int kCircleCommand = 32787;
    ASSERT_TRUE(harness.Run(57600)); // a job
    // Registered before the click, so that the button's command finds an opener for its form. An
    // empty form is enough, as the test looks at the caption around it.
    harness.App().RegisterDrawingForm(kCircleCommand, [](int) {
        TolvaneFormHost::DrawingFormOpening opening;
        opening.form = new utTaskPanelDlg;
        opening.dialogId = opening.iconId = kCircleCommand;
        opening.titleStringId = 164;
        return opening;
    });
    frame().ShowDrawingPane(false, false);
    TolvaneAppToolbox* toolbox = frame().DrawingToolbox();
    AppTestHarness::ProcessEvents();
    // The toolbox's buttons are found by object name, "item" followed by the command id: here
    // "item32787".
    auto* button = toolbox->findChild<QToolButton*>(QStringLiteral("item%1").arg(kCircleCommand));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    AppTestHarness::ProcessEvents();
    ASSERT_NE(toolbox->GetActiveForm(), nullptr);
    // The caption is not part of the form. It hangs under the form's parent, so the search starts
    // one level up.
    auto* caption = toolbox->GetActiveForm()->parentWidget()->findChild<QLabel*>(QStringLiteral("caption"));
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([caption] { return caption->isVisible(); })) << "the caption shows";
    // The title is searched from x = 40 to the middle of the caption. A width of 101 gives the
    // columns 40 to 49; at 80 or less there would be none.
    ASSERT_GT(caption->width(), 100);
    // The program starts in Blue, so this order makes each pass a real change and tests Blue as a
    // return from another look.
    for (const auto& [look, appearance] : {std::pair{QStringLiteral("&Dark"), AppAppearance::Dark},
                                           std::pair{QStringLiteral("&Light"), AppAppearance::Light},
                                           std::pair{QStringLiteral("&Blue"), AppAppearance::Blue}}) {
        ChooseLook(frame(), look);
        const uiTaskPanelCaptionColours colours = AppearanceFormCaption(appearance);
        // The same label is grabbed again for each look, which shows that the caption of an open
        // form is recoloured without opening the form anew.
        const QImage drawn = caption->grab().toImage();
        const int y = drawn.height() / 2;
        // Left of the icon and right of the title: the caption's own face.
        EXPECT_TRUE(Near(drawn.pixelColor(1, 1), colours.light)) << look.toStdString();
        EXPECT_TRUE(Near(drawn.pixelColor(drawn.width() - 1, y), colours.dark)) << look.toStdString();
        int title = 0;
        for (int x = 40; x < drawn.width() / 2; ++x)
            for (int row = 0; row < drawn.height(); ++row)
                title += Near(drawn.pixelColor(x, row), colours.text) ? 1 : 0;
        EXPECT_GT(title, 20) << "the title in the look's text colour; " << look.toStdString();
    }
}

} // namespace MainFrameAppearanceTest
