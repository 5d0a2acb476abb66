// The profile form in the toolpath toolbox and the toolpath list panel draw their controls.  With
// GRAVIX_FORM_SCREENSHOTS set to a folder the pictures are saved there (docs/screenshots/ is made
// so, under xvfb-run).
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "forms/toolpath/CToolpathListDialog.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "machining/mcEndMillTool.h"

#include "support/utRecordingHooks.h"

#include "util/gui/CListCtrlEx.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <set>

namespace ProfileFormPicturesTest {

using namespace toolpathformtest;

namespace {
// Two tests picture the profile form as its command opens it, without setting a tool. The two list
// tests first call Calculate twice, closing the form after each, so that the panel they build has
// two toolpaths to draw. For the context menu, MenuPicture stands in for the real popup and
// renders it, and the test pastes that render onto the panel's picture.
class ProfilePictures : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        // Must follow the base SetUp, which puts a test strategy behind the profile command; in
        // the other order the tests would not find the real form.
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        uiProfileMachineForm::NameCounter().SetValue(1);
    }
    // Makes one toolpath from a 60 x 40 rectangle with its low corner at (x0, y0): Calculate(100,
    // 10) spans 100 to 160 by 10 to 50. Closing the form is left to the caller. A failed ASSERT
    // leaves only this helper, not the test, so callers check the toolpath count themselves.
    void Calculate(double x0, double y0) {
        // Otherwise the second call would profile the first rectangle again along with its own.
        document.selection.Clear();
        document.Select(document.AddRectangle(x0, y0, x0 + 60, y0 + 40));
        ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
        auto* form = Active<uiProfileMachineForm>();
        ASSERT_NE(form, nullptr);
        mcToolData data;
        data.InMM = true;
        data.ToolDia = 6.0;
        data.Stepdown = 3.0;
        data.Stepover = 2.4;
        data.FeedRate = 1000.0;
        data.PlungeRate = 500.0;
        data.RateUnits = MM_MIN;
        data.SpindleSpeed = 18000;
        data.ToolNumber = 1;
        data.SetName("End Mill (6 mm)");
        form->UseTool(std::make_unique<mcEndMillTool>(data));
        form->UpdateControls();
        Type(kIdStrategyCutDepth, QStringLiteral("6"));
        Click(kIdCalculate);
    }
};
} // namespace

TEST_F(ProfilePictures, ProfileForm) {
    ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
    utTaskPanelDlg* form = ActiveForm();
    ASSERT_NE(dynamic_cast<uiProfileMachineForm*>(form), nullptr);
    const QImage image = FormPicture(*form, "profile-form.png", harness);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(PictureColourCount(image), 4) << "controls drawn, not a plain fill";
    EXPECT_FALSE(HasUnhostedRed(image)) << "the advanced pages take the tab control's colour";
}

TEST_F(ProfilePictures, ProfileFormOrderPage) {
    ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
    auto* form = Active<uiProfileMachineForm>();
    ASSERT_NE(form, nullptr);
    auto* pages = harness.Control<QTabWidget>(kIdProfileAdvanced);
    // A tab widget shows only its current page, so the switch comes before the picture.
    pages->setCurrentWidget(form->Page(kPageOrder));
    const QImage image = FormPicture(*form, "profile-form-order-page.png", harness);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(PictureColourCount(image), 4);
    EXPECT_FALSE(HasUnhostedRed(image));
}

// The menu as the user sees it: drawn into a picture instead of being run.
class MenuPicture : public utRecordingHooks {
public:
    // A real popup would wait here for the user's choice. The picture and texts are copies,
    // readable after the menu is gone.
    int TrackPopupMenu(QObject* menu, const QPoint&) override {
        if (auto* popup = qobject_cast<QMenu*>(menu)) {
            popup->adjustSize();
            picture = popup->grab().toImage();
            for (QAction* action : popup->actions())
                texts << action->text();
        }
        return 0;
    }
    QImage picture;
    QStringList texts;
};

TEST_F(ProfilePictures, ToolpathListContextMenu) {
    Calculate(10, 10);
    CloseForms();
    Calculate(100, 10);
    CloseForms();
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 2) << Boxes();
    CToolpathListDialog panel(GetAppToolpathManager());
    ASSERT_TRUE(panel.Create(nullptr));
    panel.resize(280, 260);
    panel.show();
    harness.ProcessEvents();
    const QImage list = FormPicture(panel, nullptr, harness);
    // Nothing hands this object to the panel: constructing it is enough for the menu call to reach
    // it, so it must exist before the signal is emitted.
    MenuPicture menu;
    auto* items = panel.Item<CListCtrlEx>(kIdListItems);
    const QRect clicked = items->visualItemRect(items->topLevelItem(1));
    Q_EMIT items->customContextMenuRequested(clicked.center());
    ASSERT_FALSE(menu.picture.isNull()) << "the menu was shown";
    EXPECT_EQ(menu.texts, (QStringList{"Show All", "Show This", "Hide This", "Hide All", "Show Only This",
                                       "Show All But This"}));
    // The panel with the menu beside the clicked item.
    const QPoint at = items->mapTo(&panel, clicked.center()) + QPoint(2, 2);
    // Large enough for a menu that sticks out past the panel: a 200 wide menu at x = 150 on a 280
    // wide list needs max(280, 350) = 350.
    QImage shot(qMax(list.width(), at.x() + menu.picture.width()),
                qMax(list.height(), at.y() + menu.picture.height()), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and the corners that neither picture covers would
    // show them.
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.drawImage(0, 0, list);
    painter.drawImage(at, menu.picture);
    painter.end();
    const QString folder = qEnvironmentVariable("GRAVIX_FORM_SCREENSHOTS");
    if (!folder.isEmpty())
        shot.save(QDir(folder).filePath(QStringLiteral("toolpath-list-context-menu.png")));
    EXPECT_GT(PictureColourCount(menu.picture), 2) << "the menu's texts drawn";
    panel.OnDestroy();
}

TEST_F(ProfilePictures, ToolpathListPanel) {
    Calculate(10, 10);
    CloseForms();
    Calculate(100, 10);
    CloseForms();
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 2) << Boxes();
    GetAppToolpathManager().GetToolpath(1)->SetPreviewColour(0x3C14DC);
    GetAppToolpathManager().GetToolpath(1)->SetPreviewColourSet(true);
    // One row is hidden and the other has its own colour, both set before the panel exists so that
    // it is built with them.
    GetAppToolpathManager().SetToolpathVisible(0, false);
    CToolpathListDialog panel(GetAppToolpathManager());
    ASSERT_TRUE(panel.Create(nullptr));
    panel.resize(280, 260);
    const QImage image = FormPicture(panel, "toolpath-list-panel.png", harness);
    // Comes before the assertions, which could end the test early; the image no longer needs the
    // panel.
    panel.OnDestroy();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(PictureColourCount(image), 4);
    EXPECT_FALSE(HasUnhostedRed(image));
}

} // namespace ProfileFormPicturesTest
