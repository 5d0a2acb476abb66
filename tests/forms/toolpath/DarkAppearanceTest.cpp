// The dark look as a user reads it: every toolpath form's text stands out from its background,
// the toolbox's pictures from the panel, and an unticked toolpath's box from the list.
#include "ToolpathFormTestSupport.h"
#include "app/AppAppearance.h"
#include "app/TolvaneAppToolbox.h"
#include "forms/toolpath/ToolpathSaveForm.h"
#include "forms/toolpath/uiToolpathForms.h"
#include "machining/mcPostProcessorList.h"
#include "support/RenderedContrast.h"
#include "util/gui/CListCtrlEx.h"

#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

namespace DarkAppearanceTest {

using namespace toolpathformtest;
using renderedcontrast::Contrast;
using renderedcontrast::Describe;
using renderedcontrast::InkContrast;
using renderedcontrast::MostCommonColour;
using renderedcontrast::Unreadable;

namespace {
// Text needs 3:1 against its background to be read with ease at form sizes; a picture's lines
// and a box's outline need less.
constexpr double kTextContrast = 3.0;
constexpr double kLineContrast = 2.0;

class DarkLook : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        harness.Frame().resize(1400, 1000);
        harness.Frame().show();
        ASSERT_TRUE(harness.Run(kFirstAppearanceCommandId + int(AppAppearance::Dark)));
        Settle();
    }
    void TearDown() override {
        CloseForms();
        harness.Run(kFirstAppearanceCommandId + int(AppAppearance::Blue));
        ToolpathFormTest::TearDown();
    }
    mcToolpathPosData position = [] {
        mcToolpathPosData p{utJobContext::FromApp()};
        p.InMM = true;
        p.SafeZGap = 6.0;
        p.HomeZ = 20.0f;
        return p;
    }();
    void Settle() {
        for (int i = 0; i < 10; ++i)
            harness.ProcessEvents();
    }
};
} // namespace

TEST_F(DarkLook, EveryToolpathFormsTextStandsOutFromItsBackground) {
    // Two tools and a post without tool change: the save form shows its refusal in colour.
    AddDrillToolpath(QStringLiteral("Small"), *TestDrill(1, 3.0), position);
    AddDrillToolpath(QStringLiteral("Large"), *TestDrill(2, 6.0), position);
    mcPostProcessorList& posts = mcPostProcessorList::Instance();
    for (int i = 0; i < posts.GetCount(); ++i)
        if (posts.GetEntries()[size_t(i)].name == QLatin1String("Grbl (mm)"))
            posts.SetSelectedIndex(i);
    ToolpathSaveForm::SetOutputVisible(true);
    const struct {
        int command;
        const char* name;
    } forms[] = {
        {kSaveToolpathCommand, "Save Toolpaths"},  {kProfileToolpathCommand, "Profile"},
        {kPocketToolpathCommand, "Pocket"},        {kDrillingToolpathCommand, "Drilling"},
        {kVCarveToolpathCommand, "V-Carve"},       {kFlutingToolpathCommand, "Fluting"},
        {kPrismToolpathCommand, "Prism"},          {kTextureToolpathCommand, "Texture"},
        {kQuickEngraveCommand, "Quick Engrave"},   {kInlayCommand, "Inlay"},
        {kSetupMaterialCommand, "Material Setup"}, {kToolpathSummaryCommand, "Toolpath Timing"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        harness.Run(f.command);
        Settle();
        utTaskPanelDlg* form = ActiveForm();
        ASSERT_NE(form, nullptr) << Boxes();
        const auto found = Unreadable(*form, kTextContrast);

        EXPECT_TRUE(found.empty()) << Describe(found);
        CloseForms();
        Settle();
    }
    ToolpathSaveForm::SetOutputVisible(false);
}

TEST_F(DarkLook, TheToolboxPicturesAndAnUntickedToolpathShowOnTheDarkPanel) {
    harness.Frame().ShowToolpathsPane(false);
    Settle();
    const QColor panel = harness.Frame().ToolpathToolbox()->GetBackgroundColour();
    int pictures = 0;
    for (QToolButton* button : harness.Frame().ToolpathToolbox()->findChildren<QToolButton*>()) {
        const QImage picture = button->icon().pixmap(button->iconSize()).toImage();
        if (picture.isNull())
            continue;
        ++pictures;
        // Most of a picture's drawn pixels must stand out, not only a highlight.
        std::vector<double> contrasts;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) > 128)
                    contrasts.push_back(Contrast(picture.pixel(x, y), panel.rgb()));
        if (contrasts.empty())
            continue;
        std::sort(contrasts.begin(), contrasts.end());
        EXPECT_GE(contrasts[contrasts.size() / 2], kLineContrast) << button->toolTip().toStdString();
    }
    EXPECT_GT(pictures, 10);

    AddDrillToolpath(QStringLiteral("Shown"), *TestDrill(1, 3.0), position);
    AddDrillToolpath(QStringLiteral("Hidden"), *TestDrill(1, 3.0), position);
    GetAppToolpathManager().SetToolpathVisible(1, false);
    Settle();
    CListCtrlEx* list = harness.Frame().ToolpathList();
    ASSERT_NE(list, nullptr);
    const QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect row = list->visualRect(list->model()->index(1, 0));
    ASSERT_TRUE(row.isValid());
    const QRect box(row.left(), row.top(), row.height() + 4, row.height());
    EXPECT_GE(InkContrast(shot, box), kTextContrast) << "the unticked box";
}

// A form's caption picture, drawn for a light panel, shows on the dark caption: opened in the dark
// look, and with the look turned dark while the form stays open.
TEST_F(DarkLook, AFormsCaptionPictureShowsOnTheDarkCaption) {
    uiRegisterToolpathForms(TolvaneApp::FormHost()); // the real profile form, with its command's picture
    for (const bool openedInDark : {true, false}) {
        SCOPED_TRACE(openedInDark ? "opened in the dark look" : "the look turned dark with the form open");
        if (!openedInDark) {
            ASSERT_TRUE(harness.Run(kFirstAppearanceCommandId + int(AppAppearance::Blue)));
        }
        ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
        if (!openedInDark) {
            ASSERT_TRUE(harness.Run(kFirstAppearanceCommandId + int(AppAppearance::Dark)));
        }
        Settle();
        const auto* icon =
            harness.Frame().ToolpathToolbox()->findChild<QLabel*>(QStringLiteral("captionIcon"));
        ASSERT_NE(icon, nullptr) << Boxes();
        QWidget* caption = icon->parentWidget();
        const QImage shot = caption->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb face = MostCommonColour(shot, shot.rect());
        const QImage picture = icon->pixmap().toImage();
        std::vector<double> contrasts;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) > 128)
                    contrasts.push_back(Contrast(picture.pixel(x, y), face));
        ASSERT_FALSE(contrasts.empty());
        // The pale fill stands out anyway; the outlines are the picture's darkest fifth.
        std::sort(contrasts.begin(), contrasts.end());
        EXPECT_GE(contrasts[contrasts.size() / 5], kLineContrast)
            << "on " << QColor(face).name().toStdString();
        CloseForms();
    }
}

// The labels and boxes on a form's tab page stand on the page's own colour, not in stripes of the
// box behind the tabs.
TEST_F(DarkLook, ControlsOnATabPageStandOnThePagesColour) {
    uiRegisterToolpathForms(TolvaneApp::FormHost()); // the real profile form, not the fixture's strategy
    for (const AppAppearance look : {AppAppearance::Dark, AppAppearance::Blue}) {
        SCOPED_TRACE(int(look));
        ASSERT_TRUE(harness.Run(kFirstAppearanceCommandId + int(look)));
        ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
        Settle();
        utTaskPanelDlg* form = ActiveForm();
        ASSERT_NE(form, nullptr) << Boxes();
        auto* tabs = form->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        QWidget* page = tabs->currentWidget();
        // As the form shows it: the page alone would draw without what lies behind it.
        const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto inForm = [&](QWidget* w) { return QRect(w->mapTo(form, QPoint(0, 0)), w->size()); };
        const QRgb pageColour = MostCommonColour(shot, inForm(page));
        int checked = 0;
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(page) ||
                (!qobject_cast<QLabel*>(control) && !qobject_cast<QCheckBox*>(control)))
                continue;
            ++checked;
            EXPECT_EQ(QColor(MostCommonColour(shot, inForm(control))).name().toStdString(),
                      QColor(pageColour).name().toStdString())
                << control->metaObject()->className();
        }
        EXPECT_GT(checked, 2);
        CloseForms();
        Settle();
    }
}

} // namespace DarkAppearanceTest
