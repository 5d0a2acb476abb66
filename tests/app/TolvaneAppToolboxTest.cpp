#include "app/TolvaneAppToolbox.h"
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/document/job/AppJob.h"
#include "app/uiLayerSelection.h"
#include "app/uiModelSizeTaskPanelPaintManager.h"
#include "machining/mcMaterialBlock.h"
#include "support/AppTestHarness.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace TolvaneAppToolboxTest {

namespace {
// A form that counts its OnDestroy calls (where forms detach their monitors).
class CountingForm : public utTaskPanelDlg {
public:
    explicit CountingForm(int* destroyed) : m_destroyed(destroyed) {}
    void CreateControls() override { Add(1182, new QLineEdit(this)); }
    void OnDestroy() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

int HostedForms(const TolvaneAppToolbox* toolbox) {
    int count = 0;
    // The layer panel is a group's item, not a hosted form.
    for (utTaskPanelDlg* form : toolbox->findChildren<utTaskPanelDlg*>())
        count += form->isHidden() || qobject_cast<uiLayerSelection*>(form) ? 0 : 1;
    return count;
}

class ToolboxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        toolbox = harness.Frame().DrawingToolbox();
        ASSERT_TRUE(harness.Frame().ShowDrawingCommands());
    }
    // Counters outlive the forms: the toolbox still hosts one when the harness ends.
    int first = 0;
    int second = 0;
    AppTestHarness harness;
    TolvaneAppToolbox* toolbox = nullptr;
};
} // namespace

TEST_F(ToolboxFixture, ShownFormIsReachedByControlId) {
    auto* form = new CountingForm(&first);
    ASSERT_NE(toolbox->ShowForm(form, 230, 164, 230), nullptr);
    EXPECT_TRUE(toolbox->HasActiveForm());
    EXPECT_NE(form->Item<QLineEdit>(1182), nullptr);
    EXPECT_EQ(harness.Control<QLineEdit>(1182), form->Item<QLineEdit>(1182)) << "the harness finds it too";
    EXPECT_EQ(harness.Control<QLineEdit>(1183), nullptr);
    EXPECT_EQ(form->GetTaskPanelItem(), toolbox);
    EXPECT_EQ(form->GetPanelColour(), toolbox->GetBackgroundColour());
}

// A hosted form's caption is as high as its panel's paint manager says, its text set in as if
// beside the form's icon.
TEST_F(ToolboxFixture, AFormsCaptionIsAsHighAsItsPanelSays) {
    const struct {
        TolvaneAppToolbox* toolbox;
        int height;
    } cases[] = {{toolbox, 36}, {harness.Frame().StartupToolbox(), 25}};
    for (const auto& c : cases) {
        auto* form = new CountingForm(&first);
        QFrame* group = qobject_cast<QFrame*>(c.toolbox->ShowForm(form, 230, 164, 230));
        ASSERT_NE(group, nullptr);
        auto* caption = group->findChild<QLabel*>(QStringLiteral("caption"));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QStringLiteral("Move Selection"));
        EXPECT_EQ(caption->height(), c.height);
        EXPECT_EQ(caption->contentsMargins().left(), 26);
    }
}

// A form that asks for a tab caption gets a white tab as wide as itself, 2 pixels higher than a
// plain caption, reaching 4 pixels under the form, the text set in 4 pixels further, and no group
// frame (the form paints its group); a plain form keeps the gradient.  The layer panel asks for one.
TEST_F(ToolboxFixture, AFormThatAsksForATabCaptionGetsATabAsWideAsItself) {
    harness.ProcessEvents();
    struct Shown {
        int height = 0, textLeft = 0;
        QColor middle;
        bool framed = true;
    };
    auto show = [&](bool tab) {
        auto* form = new CountingForm(&first);
        form->SetTabCaption(tab);
        form->setFixedWidth(300); // as a form made from its dialog template
        QFrame* group = qobject_cast<QFrame*>(toolbox->ShowForm(form, 230, 164, 0));
        harness.ProcessEvents();
        Shown shown;
        if (!group)
            return shown;
        auto* caption = group->findChild<QLabel*>(QStringLiteral("caption"));
        shown.height = caption->height();
        shown.textLeft = caption->contentsMargins().left();
        shown.middle = caption->grab().toImage().pixelColor(caption->width() / 3, caption->height() / 2);
        shown.framed = group->frameShape() != QFrame::NoFrame;
        return shown;
    };
    const Shown plain = show(false);
    const Shown tab = show(true);
    EXPECT_EQ(plain.height, 36);
    EXPECT_EQ(tab.height + 4, 38);
    EXPECT_EQ(plain.textLeft, 26);
    EXPECT_EQ(tab.textLeft, 30);
    EXPECT_EQ(tab.middle, QColor(Qt::white));
    EXPECT_NE(plain.middle, QColor(Qt::white));
    EXPECT_TRUE(plain.framed);
    EXPECT_FALSE(tab.framed);

    ASSERT_NE(harness.Frame().LayerSelection(), nullptr);
    EXPECT_TRUE(harness.Frame().LayerSelection()->HasTabCaption());
}

// A form opened by a click on its command's toolbox button wears the command's picture in its
// caption, 32 pixels wide on the caption's foot, the text from 46 pixels (a form without a picture
// keeps the plain indent, above).
TEST_F(ToolboxFixture, AFormOpenedByItsCommandShowsTheCommandsPictureInItsCaption) {
    ASSERT_TRUE(harness.Run(57600));
    harness.ProcessEvents();
    ASSERT_TRUE(harness.App().HasCadDoc());
    harness.Frame().show();
    const auto make = [this] { return static_cast<utTaskPanelDlg*>(new CountingForm(&first)); };
    const struct {
        int command;
        bool drawing; // a drawing form, else a toolpath form
        bool picture;
        int textLeft;
    } cases[] = {
        {32787, true, true, 46}, {32927, true, true, 46}, {32896, false, true, 46}, {33029, false, true, 46}};
    for (const auto& c : cases) {
        if (c.drawing) {
            harness.App().RegisterDrawingForm(c.command, [make, c](int) {
                TolvaneFormHost::DrawingFormOpening opening;
                opening.form = make();
                opening.dialogId = opening.iconId = c.command;
                opening.titleStringId = 164;
                return opening;
            });
        } else {
            TolvaneFormHost::FormSpec spec;
            spec.make = make;
            spec.dialogId = spec.iconId = c.command;
            spec.titleStringId = 164;
            harness.App().RegisterToolpathForm(c.command, spec);
        }
        MainFrame& frame = harness.Frame();
        // The form before gives the commands back.
        frame.CloseDrawingForm(true);
        harness.App().CloseToolpathForm();
        if (c.drawing)
            frame.ShowDrawingPane(false, false);
        else
            frame.ShowToolpathsPane(true);
        TolvaneAppToolbox* box = c.drawing ? frame.DrawingToolbox() : frame.ToolpathToolbox();
        harness.ProcessEvents();
        auto* button = box->findChild<QToolButton*>(QStringLiteral("item%1").arg(c.command));
        ASSERT_NE(button, nullptr) << c.command;
        ASSERT_TRUE(button->isVisible()) << c.command;
        EXPECT_EQ(button->icon().isNull(), !c.picture) << c.command;
        QTest::mouseClick(button, Qt::LeftButton);
        harness.ProcessEvents();
        utTaskPanelDlg* form = box->GetActiveForm();
        ASSERT_NE(form, nullptr) << c.command;
        auto* caption = form->parentWidget()->findChild<QLabel*>(QStringLiteral("caption"));
        ASSERT_NE(caption, nullptr) << c.command;
        EXPECT_EQ(caption->contentsMargins().left(), c.textLeft) << c.command;
        auto* icon = caption->findChild<QLabel*>(QStringLiteral("captionIcon"));
        ASSERT_EQ(icon != nullptr, c.picture) << c.command;
        if (!c.picture)
            continue;
        const QImage expected = QPixmap(QStringLiteral(":/bitmaps/command%1.png").arg(c.command))
                                    .scaledToWidth(32, Qt::SmoothTransformation)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(icon->geometry(),
                  QRect(2, caption->height() - expected.height() - 2, 32, expected.height()));
        // The caption as drawn: every opaque pixel of the picture stands where the icon goes.
        const QImage drawn = caption->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QColor face = drawn.pixelColor(caption->width() - 2, 1);
        int opaque = 0;
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QColor want = expected.pixelColor(x, y);
                if (want.alpha() < 255 || want == face)
                    continue;
                ++opaque;
                differing += drawn.pixelColor(icon->x() + x, icon->y() + y) != want ? 1 : 0;
            }
        EXPECT_GT(opaque, 50) << c.command;
        EXPECT_EQ(differing, 0) << c.command;
    }
}

// Where a group stands in its panel's content, and how far below its caption its items start.
struct GroupPlace {
    QPoint topLeft;
    int itemsBelowCaption;
};

GroupPlace PlaceOf(const QWidget* group) {
    const QWidget* caption = group->findChild<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly);
    const QWidget* items = group->layout()->itemAt(1)->widget();
    return {group->pos(), items->y() - (caption->geometry().bottom() + 1)};
}

// The drawing and toolpath panels keep 5 pixels left of their groups (3 beside a scroll bar), 3
// above; a group's items stand 3 pixels below its caption, those of the first one 6 in a panel
// that does not scroll, and a hosted form meets its caption in one that does.  Hiding or showing a
// group places them again without a resize.
TEST_F(ToolboxFixture, TheGroupsStandWhereTheScrollBarAndTheFirstGroupSay) {
    MainFrame& frame = harness.Frame();
    frame.show();
    frame.ShowDrawingPane(false, false);
    QDockWidget* pane = frame.Pane(4000);
    pane->setFloating(true);
    TolvaneTaskPanel* panel = toolbox->GetTaskPanel();
    QWidget* group130 = toolbox->FindGroup(130)->frame;
    QWidget* group131 = toolbox->FindGroup(131)->frame;
    QWidget* group132 = toolbox->FindGroup(132)->frame;
    const struct {
        int paneHeight;
        bool hideFirst;
        bool scrollBar;
        int firstGap; // the first shown group's items below its caption
    } cases[] = {{3000, false, false, 6}, {3000, true, false, 6}, {3000, false, false, 6},
                 {250, false, true, 3},   {250, true, true, 3},   {250, false, true, 3}};
    for (const auto& c : cases) {
        pane->resize(300, c.paneHeight);
        harness.ProcessEvents();
        if (c.hideFirst)
            toolbox->HideCommandGroup(130);
        else
            toolbox->ShowCommandGroups();
        harness.ProcessEvents();
        harness.ProcessEvents();
        const auto at = [&c](int row) {
            return std::to_string(c.paneHeight) + (c.hideFirst ? " hidden " : " ") + std::to_string(row);
        };
        ASSERT_EQ(panel->verticalScrollBar()->isVisible(), c.scrollBar) << at(0);
        QWidget* top = c.hideFirst ? group131 : group130;
        QWidget* next = c.hideFirst ? group132 : group131;
        const int left = c.scrollBar ? 3 : 5;
        EXPECT_EQ(PlaceOf(top).topLeft, QPoint(left, 3)) << at(1);
        EXPECT_EQ(PlaceOf(top).itemsBelowCaption, c.firstGap) << at(1);
        EXPECT_EQ(PlaceOf(next).topLeft, QPoint(left, top->geometry().bottom() + 1 + 10)) << at(2);
        EXPECT_EQ(PlaceOf(next).itemsBelowCaption, 3) << at(2);
        EXPECT_EQ(panel->Content()->width() - (top->geometry().right() + 1), 5) << at(1);
    }

    // A form alone in a scrolling panel meets its caption; in one that does not it keeps 3.
    auto* form = new CountingForm(&first);
    form->setMinimumHeight(900);
    toolbox->HideCommandGroups();
    QWidget* group = toolbox->ShowForm(form, 230, 164, 230);
    ASSERT_NE(group, nullptr);
    for (const auto& [height, gap] : {std::pair{3000, 3}, std::pair{250, 0}}) {
        pane->resize(300, height);
        harness.ProcessEvents();
        harness.ProcessEvents();
        EXPECT_EQ(panel->verticalScrollBar()->isVisible(), height == 250);
        EXPECT_EQ(PlaceOf(group).topLeft.y(), 3) << height;
        EXPECT_EQ(PlaceOf(group).itemsBelowCaption, gap) << height;
    }
}

// Where the first group's own gap decides whether the groups fit, the panel settles: placing them
// for the scroll bar on screen would flip bar and gap for ever.
TEST_F(ToolboxFixture, APanelWhereTheFirstGapTipsTheBalanceSettles) {
    TolvaneAppToolbox shown{TolvaneAppToolbox::Services{}};
    shown.SetIconLayout(true);
    shown.resize(250, 3000);
    shown.show();
    auto* form = new CountingForm(&first);
    form->setFixedHeight(600);
    QWidget* group = shown.ShowForm(form, 1, 164, 0);
    ASSERT_NE(group, nullptr);
    TolvaneTaskPanel* panel = shown.GetTaskPanel();
    harness.ProcessEvents();
    ASSERT_FALSE(panel->verticalScrollBar()->isVisible());
    const int fitting = panel->Content()->minimumSizeHint().height();
    // One pixel short of what the form needs 3 pixels below its caption, enough for it without them.
    shown.resize(250, fitting - 1);
    const auto state = [&] {
        harness.ProcessEvents();
        return std::pair{panel->verticalScrollBar()->isVisible(),
                         form->mapTo(panel->Content(), QPoint()).y()};
    };
    state();
    const auto settled = state();
    for (int round = 0; round < 4; ++round)
        EXPECT_EQ(state(), settled) << round;
    EXPECT_FALSE(settled.first) << "the groups fit";
    shown.RemoveActiveForm();
}

TEST_F(ToolboxFixture, AHostedFormIsCentredInThePanel) {
    auto* form = new CountingForm(&first);
    form->setFixedWidth(180);
    QFrame* group = qobject_cast<QFrame*>(toolbox->ShowForm(form, 230, 164, 230));
    ASSERT_NE(group, nullptr);
    toolbox->GetTaskPanel()->resize(260, 400);
    harness.ProcessEvents();
    const bool scrollBar = toolbox->GetTaskPanel()->verticalScrollBar()->isVisible();
    const int expected = std::max(0, 260 - 180 - (scrollBar ? 27 : 2)) / 2;
    EXPECT_EQ(toolbox->GetFormGroupLeftMargin(), expected);
    EXPECT_EQ(group->contentsMargins().left(), expected);
    EXPECT_EQ(form->width(), 180);
}

TEST_F(ToolboxFixture, SecondFormReplacesTheFirst) {
    QPointer<CountingForm> a = new CountingForm(&first);
    ASSERT_NE(toolbox->ShowForm(a, 230, 164, 230), nullptr);
    auto* b = new CountingForm(&second);
    ASSERT_NE(toolbox->ShowForm(b, 229, 161, 229), nullptr);
    EXPECT_EQ(first, 1) << "the first form ran OnDestroy";
    EXPECT_EQ(second, 0);
    EXPECT_EQ(toolbox->GetActiveForm(), b);
    harness.ProcessEvents();
    EXPECT_TRUE(a.isNull()) << "and was deleted";
    EXPECT_EQ(HostedForms(toolbox), 1);
}

TEST_F(ToolboxFixture, RefusedRemovalRefusesTheNewFormInsteadOfHostingTwo) {
    auto* a = new CountingForm(&first);
    ASSERT_NE(toolbox->ShowForm(a, 230, 164, 230), nullptr);
    SetAppWorking(true);
    auto b = std::make_unique<CountingForm>(&second);
    EXPECT_EQ(toolbox->ShowForm(b.get(), 229, 161, 229), nullptr);
    SetAppWorking(false);
    EXPECT_EQ(toolbox->GetActiveForm(), a);
    EXPECT_EQ(HostedForms(toolbox), 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(b->parent(), nullptr) << "the refused form stays the caller's";
}

TEST_F(ToolboxFixture, RemovingDetachesEvenWhenTheGroupWasLost) {
    QPointer<CountingForm> form = new CountingForm(&first);
    QWidget* group = toolbox->ShowForm(form, 230, 164, 230);
    ASSERT_NE(group, nullptr);
    form->setParent(nullptr); // the group no longer holds it
    delete group;
    EXPECT_TRUE(toolbox->RemoveActiveForm());
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(toolbox->HasActiveForm());
    harness.ProcessEvents();
    EXPECT_TRUE(form.isNull());
}

TEST_F(ToolboxFixture, ClearRemovesFormAndGroups) {
    ASSERT_FALSE(toolbox->IsEmpty());
    toolbox->ShowForm(new CountingForm(&first), 230, 164, 230);
    EXPECT_TRUE(toolbox->Clear());
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(toolbox->IsEmpty());
    EXPECT_FALSE(toolbox->HasActiveForm());
}

TEST_F(ToolboxFixture, GroupsTakeOnlyTheirToolbarsCommandsAndEmptyCells) {
    const std::vector<int> ids = {57600, 0, 32787, -1, 57601};
    ASSERT_TRUE(toolbox->AddCommandGroup(128, 999, &ids));
    TolvaneAppToolboxGroup* group = toolbox->FindGroup(999);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->commandIds, (std::vector<int>{57600, 0, -1, 57601})) << "32787 is not on toolbar 128";
    EXPECT_FALSE(toolbox->AddCommandGroup(4242, 998, &ids)) << "no such toolbar";
    EXPECT_EQ(toolbox->FindGroup(998), nullptr);
    const std::vector<int> more = {57603};
    ASSERT_TRUE(toolbox->AddCommandGroup(128, 999, &more));
    EXPECT_EQ(group->commandIds.back(), 57603) << "a second call appends to the group";
}

// Icons stand in rows only while every command of the group has its picture; a command without
// one needs its caption, and then every item of the group takes a row of its own.
TEST_F(ToolboxFixture, IconsStandInRowsOnlyWhenEveryCommandOfTheGroupHasOne) {
    // Every command of the real toolbars has a picture: a toolbox of its own also holds one without.
    const std::vector<int> toolbar = {32787, 0, 33189};
    TolvaneAppToolbox::Services services;
    services.strings = &harness.App().Strings();
    services.toolbar = [&toolbar](int) { return &toolbar; };
    TolvaneAppToolbox own(services);
    own.SetIconLayout(true);
    own.resize(300, 400);
    own.show();
    const std::vector<int> pictured = {32787, 0};
    const std::vector<int> captioned = {33189};
    ASSERT_TRUE(own.AddCommandGroup(156, 998, &pictured));
    own.SetMaxItemsPerRow(998, 7);
    TolvaneAppToolboxGroup* group = own.FindGroup(998);
    const auto item = [group](int i) { return qobject_cast<QToolButton*>(group->grid->itemAt(i)->widget()); };
    const struct {
        const std::vector<int>* added; // after the group so far
        bool inRows;
    } cases[] = {{nullptr, true}, {&captioned, false}};
    for (const auto& c : cases) {
        if (c.added) {
            ASSERT_TRUE(own.AddCommandGroup(156, 998, c.added));
        }
        harness.ProcessEvents();
        ASSERT_EQ(item(0)->objectName(), QStringLiteral("item32787"));
        EXPECT_EQ(item(0)->toolButtonStyle(),
                  c.inRows ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        for (int i = 1; i < group->grid->count(); ++i) {
            const QRect before = item(i - 1)->geometry();
            const QRect here = item(i)->geometry();
            EXPECT_FALSE(here.intersects(before)) << i;
            if (c.inRows) {
                EXPECT_EQ(here.top(), before.top()) << i;
                EXPECT_GT(here.left(), before.right()) << i;
            } else {
                EXPECT_EQ(here.left(), before.left()) << i;
                EXPECT_GT(here.top(), before.bottom()) << i;
            }
        }
    }
}

// Every command button of the drawing and toolpath panes shows a picture, so their command
// groups stand in icon rows, the caption left to the tooltip.
TEST_F(ToolboxFixture, EveryCommandButtonOfBothPanesShowsItsPictureInIconRows) {
    ASSERT_TRUE(harness.Run(57600)); // a job brings the toolpath pane
    harness.ProcessEvents();
    ASSERT_TRUE(harness.Frame().ShowToolpathCommands(true));
    const struct {
        TolvaneAppToolbox* toolbox;
        const std::vector<GroupRow>& rows;
    } panes[] = {{toolbox, DrawingGroupRows()}, {harness.Frame().ToolpathToolbox(), ToolpathGroupRows()}};
    for (const auto& pane : panes)
        for (const GroupRow& row : pane.rows)
            for (int id : row.ids) {
                if (id == 0)
                    continue;
                auto* button = pane.toolbox->findChild<QToolButton*>(QStringLiteral("item%1").arg(id));
                ASSERT_NE(button, nullptr) << id;
                EXPECT_FALSE(button->icon().isNull()) << id;
                EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << id;
                EXPECT_FALSE(button->toolTip().isEmpty()) << id;
            }
}

TEST_F(ToolboxFixture, DrawingToolboxHoldsItsDocumentedGroups) {
    std::vector<int> groups;
    for (const auto& group : toolbox->Groups())
        groups.push_back(group->groupId);
    EXPECT_EQ(groups, (std::vector<int>{130, 131, 132, 133, 375, 867}));
    EXPECT_EQ(toolbox->GetTaskPanel()->GetDoubleClickCommand(), 33189);
    EXPECT_EQ(
        toolbox->FindGroup(130)->commandIds,
        (std::vector<int>{57600, 57601, 57603, 32849, 33125, 0, 32937, 57635, 57634, 57637, 57643, 57644}));
}

TEST_F(ToolboxFixture, FormToolboxIsTheDrawingToolbox) {
    MainFrame& frame = harness.Frame();
    frame.SetFormToolbox(frame.StartupToolbox());
    EXPECT_EQ(frame.GetFormToolbox(), toolbox);
    frame.SetFormToolbox(frame.ToolpathToolbox());
    EXPECT_EQ(frame.GetFormToolbox(), toolbox);
}

TEST_F(ToolboxFixture, JobDimensionsShowAtTheFootOnlyWhenThereIsRoom) {
    const mcMaterialBlock saved = GetAppMaterialBlock();
    GetAppMaterialBlock().Setup(true, 250, 120, 18, BLC, gePoint2(0, 0), Z_TOP);
    ASSERT_NE(dynamic_cast<uiModelSizeTaskPanelPaintManager*>(toolbox->GetPaintManager()), nullptr)
        << "the drawing panel's paint manager draws the job's dimensions";
    int destroyed = 0; // outlives the toolbox and its form
    // A toolbox of its own on screen, where resizing reaches the panel at once, with one group.
    const std::vector<int> commands = {57600};
    TolvaneAppToolbox::Services services;
    services.toolbar = [&commands](int) { return &commands; };
    TolvaneAppToolbox shown{services};
    shown.SetIconLayout(true);
    uiModelSizeTaskPanelPaintManager::Job job;
    job.materialBox = [] { return &GetAppMaterialBlock().GetBox(); };
    job.inMM = [] { return GetAppMaterialBlock().IsInMM(); };
    auto manager = std::make_unique<uiModelSizeTaskPanelPaintManager>(
        &shown, std::move(job), uiTolvaneInfoTaskPanelPaintManager::Options{true, true, 560, true});
    const uiModelSizeTaskPanelPaintManager* block = manager.get();
    shown.SetPaintManager(std::move(manager));
    shown.resize(250, 900);
    shown.show();
    AppTestHarness::ProcessEvents();
    EXPECT_TRUE(block->Lines().isEmpty()) << "a panel without groups has no foot";
    ASSERT_TRUE(shown.AddCommandGroup(1, 130, nullptr));
    AppTestHarness::ProcessEvents();
    const QStringList lines = block->Lines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Job Dimensions"));
    EXPECT_EQ(lines[1], QStringLiteral("Width  (X): 250.0 mm"));
    EXPECT_EQ(lines[2], QStringLiteral("Height (Y): 120.0 mm"));
    EXPECT_EQ(lines[3], QStringLiteral("Depth  (Z): 18.0 mm"));
    // At the panel's foot, nine units high, written in the panel's text colour shaded.
    QWidget* content = shown.GetTaskPanel()->Content();
    const QRect place = block->BlockRect();
    EXPECT_EQ(place, QRect(0, content->height() - 90, content->width(), 90));
    const QImage drawn = content->grab(place).toImage();
    const QColor flat = block->Background().light;
    int written = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            written += drawn.pixelColor(x, y) != flat ? 1 : 0;
    EXPECT_GT(written, 100) << "the lines are drawn there";
    // Without room below the groups the block is not drawn and takes no room.
    shown.resize(250, 300);
    AppTestHarness::ProcessEvents();
    EXPECT_TRUE(block->Lines().isEmpty()) << "too short a panel";
    EXPECT_TRUE(block->BlockRect().isEmpty());
    shown.resize(250, 900);
    AppTestHarness::ProcessEvents();
    EXPECT_FALSE(block->BlockRect().isEmpty());
    ASSERT_NE(shown.ShowForm(new CountingForm(&destroyed), 1, 0, 0), nullptr);
    AppTestHarness::ProcessEvents();
    EXPECT_TRUE(block->Lines().isEmpty()) << "a form that keeps the command groups keeps the foot";
    EXPECT_TRUE(block->BlockRect().isEmpty());
    GetAppMaterialBlock() = saved;
}

} // namespace TolvaneAppToolboxTest

namespace TolvaneAppToolboxTest {

TEST_F(ToolboxFixture, FormsGetTheApplicationsShortcuts) {
    auto* form = new utTaskPanelDlg;
    harness.App().FormHost().AddFormAccelerators(*form);
    EXPECT_EQ(form->GetAccelerators().size(), 18u);
    ASSERT_NE(toolbox->ShowForm(form, 230, 164, 230), nullptr);
    std::vector<int> posted;
    utSetMainWindowCommandPoster([&posted](int id) { posted.push_back(id); });
    const QKeyEvent ctrlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    const QKeyEvent ctrlShiftZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    const QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    const QKeyEvent shiftF6(QEvent::KeyPress, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(form->PreTranslateKey(&ctrlZ));
    EXPECT_FALSE(form->PreTranslateKey(&ctrlShiftZ));
    EXPECT_TRUE(form->PreTranslateKey(&f12));
    EXPECT_TRUE(form->PreTranslateKey(&shiftF6));
    EXPECT_EQ(posted, (std::vector<int>{57643, 32915, 33047}));
    utSetMainWindowCommandPoster(nullptr);
}
} // namespace TolvaneAppToolboxTest
