// The node and guide property dialogs as the user works them: Enter cancels the node dialog until
// an edit changes, then applies; a guide at 100 with offset 10 and number 3 gets guides at 110,
// 120 and 130; an offset of 0 is refused; a new position within 0.001 cannot be applied; an
// absolute guide takes over the dialog.
#include "forms/drawing/uiBitmapPropertiesDialog.h"
#include "forms/drawing/uiDrawingForms.h"
#include "forms/drawing/uiGuidePropertiesDialog.h"
#include "forms/drawing/uiNodePropertiesDialog.h"
#include "forms/drawing/uiSnappingDialog.h"
#include "forms/drawing/uiToolDialogs.h"

#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gxBitmapImage.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadTool.h"
#include "cad/gxGuideLine.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSnapGrid.h"
#include "cad/gxSnapManager.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <algorithm>

namespace uiPropertyDialogsTest {

namespace {
// Run in SetUp so that the dialogs work on a new document.
constexpr int kFileNew = 57600;

// Most of the dialogs here are built directly and their controls clicked or typed into without a
// modal loop. The last count, offset, snap and grid settings live outside the dialogs, so tests
// set them to known values first.
class PropertyDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        // These return references to values that outlive the dialog. Another test leaves 3 in the
        // count, so both are set back before a test begins.
        uiGuidePropertiesDialog::RememberedCount() = 1;
        uiGuidePropertiesDialog::RememberedOffset() = 1.0;
    }
    // The X positions of the document's guides, sorted.
    std::vector<double> GuideXs() const {
        std::vector<double> xs;
        gxGuideLineManager* guides = document->GetGuideLineManager();
        for (int i = 0; i < guides->GetCount(); ++i)
            xs.push_back(guides->GetGuide(i)->GetPoint().x);
        std::sort(xs.begin(), xs.end());
        return xs;
    }
    // Replaces the text by key events as a user would; setText would not raise the signals Qt
    // keeps for edits by the user.
    static void Retype(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
};
} // namespace

// Runs the same steps twice, without and with an edit, so the result of Enter can differ only
// because of that edit.
TEST_F(PropertyDialogs, EnterCancelsTheNodeDialogUntilAnEditChangesThenApplies) {
    for (const bool change : {false, true}) {
        uiNodePropertiesDialog dialog(gePoint2(10, 0), true);
        dialog.show();
        EXPECT_FALSE(dialog.Item<QPushButton>(kIdNodeApply)->isEnabled());
        EXPECT_EQ(dialog.Item<QLineEdit>(kIdNodeX)->text(), QStringLiteral("10.0"));
        EXPECT_EQ(dialog.Item<QLabel>(kIdNodeYUnit)->text(), QStringLiteral("mm"));
        if (change)
            Retype(dialog.Item<QLineEdit>(kIdNodeX), QStringLiteral("12.5"));
        // Return is pressed in the Y edit, not in the X edit that changed, so what it does depends
        // on the state of the dialog and not on the edit holding the cursor.
        QTest::keyClick(dialog.Item<QLineEdit>(kIdNodeY), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), change ? int(QDialog::Accepted) : int(QDialog::Rejected)) << change;
        EXPECT_EQ(dialog.IsChanged(), change);
        if (change) {
            // X takes the typed 12.5, while Y keeps the 0 it was opened with.
            EXPECT_DOUBLE_EQ(dialog.Position().x, 12.5);
            EXPECT_DOUBLE_EQ(dialog.Position().y, 0.0);
        }
    }
}

// The number box works in relative mode alone, and the dialog starts in absolute mode, so the
// radio button is clicked before the number is typed.
TEST_F(PropertyDialogs, RelativeGuidesGoAtEveryOffsetAndAZeroOffsetIsRefused) {
    gxGuideLine* guide = document->AddVerticalGuide(nullptr, gePoint2(100, 0));
    ASSERT_NE(guide, nullptr);
    uiGuidePropertiesDialog dialog(*guide, nullptr, *document, true);
    EXPECT_EQ(dialog.Item<QLabel>(kIdGuideCurrentValue)->text(), QStringLiteral("100.0"));
    EXPECT_FALSE(dialog.Item<QLineEdit>(kIdGuideNumber)->isEnabled()) << "absolute mode first";
    QTest::mouseClick(dialog.Item<QRadioButton>(kIdGuideRelative), Qt::LeftButton);
    EXPECT_TRUE(dialog.Item<QLineEdit>(kIdGuideNumber)->isEnabled());
    Retype(dialog.Item<QLineEdit>(kIdGuideNumber), QStringLiteral("3"));
    Retype(dialog.Item<QLineEdit>(kIdGuidePositionOrOffset), QStringLiteral("0"));
    QTest::mouseClick(dialog.Item<QPushButton>(kIdGuideCreate), Qt::LeftButton);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QStringLiteral("must not be zero")));
    // The refusal comes before anything is created: the guide at 100 is still the single one,
    // although three were asked for.
    EXPECT_EQ(GuideXs(), std::vector<double>{100});

    Retype(dialog.Item<QLineEdit>(kIdGuidePositionOrOffset), QStringLiteral("10"));
    QTest::mouseClick(dialog.Item<QPushButton>(kIdGuideCreate), Qt::LeftButton);
    // The offsets are multiples counted from the edited guide: 100 + 10, 100 + 20 and 100 + 30.
    EXPECT_EQ(GuideXs(), (std::vector<double>{100, 110, 120, 130}));
    EXPECT_EQ(dialog.Guide(), guide) << "the edited guide stays the same";
    // The count is read from the remembered value and not from this dialog, as the next dialog
    // will start from it.
    EXPECT_EQ(uiGuidePropertiesDialog::RememberedCount(), 3) << "kept for the next run";
}

// Goes through a move, a new guide and a delete in one dialog; the checks on Guide() show which
// guide the dialog works on after each.
TEST_F(PropertyDialogs, ApplyNeedsAMoveAboveAThousandthAndAnAbsoluteGuideTakesOver) {
    gxGuideLine* guide = document->AddVerticalGuide(nullptr, gePoint2(100, 0));
    ASSERT_NE(guide, nullptr);
    uiGuidePropertiesDialog dialog(*guide, nullptr, *document, true);
    auto* apply = dialog.Item<QPushButton>(kIdGuideApply);
    // A move of 0.0005 is below the limit of 0.001, so Apply stays off.
    Retype(dialog.Item<QLineEdit>(kIdGuideNewPosition), QStringLiteral("100.0005"));
    EXPECT_FALSE(apply->isEnabled());
    Retype(dialog.Item<QLineEdit>(kIdGuideNewPosition), QStringLiteral("105"));
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    // Apply moves the existing guide from 100 to 105 and adds none.
    EXPECT_EQ(GuideXs(), std::vector<double>{105});
    // The new position now equals the guide's own, so there is again nothing to apply.
    EXPECT_FALSE(apply->isEnabled());

    // The dialog is still in absolute mode, so 50 is a position and not an offset from 105.
    Retype(dialog.Item<QLineEdit>(kIdGuidePositionOrOffset), QStringLiteral("50"));
    QTest::mouseClick(dialog.Item<QPushButton>(kIdGuideCreate), Qt::LeftButton);
    EXPECT_EQ(GuideXs(), (std::vector<double>{50, 105}));
    // In relative mode the dialog keeps its guide; here it has changed to the one just made, which
    // decides what Delete removes below.
    ASSERT_NE(dialog.Guide(), guide);
    EXPECT_DOUBLE_EQ(dialog.Guide()->GetPoint().x, 50);
    QTest::mouseClick(dialog.Item<QPushButton>(kIdGuideDelete), Qt::LeftButton);
    // Deleting ends the dialog with a result of its own, which tells the caller that the guide is
    // gone.
    EXPECT_EQ(dialog.result(), kGuideDeletedResult);
    EXPECT_EQ(GuideXs(), std::vector<double>{105}) << "Delete acts on the new guide";
}

// The guide is found by its id. A known id runs the dialog once; a nil id returns false and opens
// nothing, so the count of modal runs stays at 1.
TEST_F(PropertyDialogs, TheGuideDialogRunsForTheGuideTheSelectToolAsksFor) {
    gxGuideLine* guide = document->AddHorizontalGuide(nullptr, gePoint2(0, 20));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(document->ShowGuideProperties(guide->GetId(), nullptr));
    EXPECT_EQ(harness.Hooks().modalRuns, 1);
    EXPECT_FALSE(document->ShowGuideProperties(UUID{}, nullptr)) << "no such guide";
    EXPECT_EQ(harness.Hooks().modalRuns, 1);
}

// Changes in this dialog go straight into the shared settings, so the test compares those settings
// while the dialog is still open.
TEST_F(PropertyDialogs, SnapSettingsTakeEffectAtOnceAndRefuseAnAngleStepAbove90) {
    gxSnapManager& snaps = gxSnapManager::Instance();
    // A copy and not a reference, since the settings belong to an object shared by the whole
    // process and are put back at the end.
    const gxSnapSettings saved = snaps.Settings();
    snaps.Settings().angleStepDeg = 15.0;
    snaps.Settings().snapGeometry = true;
    gxSnapGrid::Settings().visible = false;
    {
        // The dialog has a block of its own so that it is destroyed before the saved settings are
        // restored.
        uiSnappingDialog dialog(snaps, document);
        auto* geometry = dialog.Item<QCheckBox>(kIdSnapGeometry);
        auto* ends = dialog.Item<QCheckBox>(kIdSnapSpanEnds);
        ASSERT_TRUE(geometry->isChecked());
        QTest::mouseClick(geometry, Qt::LeftButton);
        EXPECT_FALSE(snaps.Settings().snapGeometry) << "at once";
        // Switching off the main box disables the boxes under it but leaves their checks, so
        // switching it on again brings back the same choice.
        EXPECT_FALSE(ends->isEnabled());
        EXPECT_TRUE(ends->isChecked()) << "disabled boxes keep their values";

        EXPECT_FALSE(dialog.Item<QLineEdit>(kIdSnapGridSpacing)->isEnabled()) << "grid off";
        QTest::mouseClick(dialog.Item<QCheckBox>(kIdSnapGrid), Qt::LeftButton);
        EXPECT_TRUE(gxSnapGrid::IsSnapOn());
        EXPECT_TRUE(dialog.Item<QLineEdit>(kIdSnapGridSpacing)->isEnabled());

        auto* angle = dialog.Item<QLineEdit>(kIdSnapAngleStep);
        // 120 is above the limit of 90, so the old step of 15 stays in force and returns to the
        // edit.
        Retype(angle, QStringLiteral("120"));
        Retype(dialog.Item<QLineEdit>(kIdSnapGridSpacing), QStringLiteral("-2"));
        // Makes the dialog read its edits without pressing a button. Both wrong values go through
        // in one call: the angle is put back to 15, while the spacing of -2 is taken as 2.
        dialog.DoDataExchange(true);
        EXPECT_DOUBLE_EQ(snaps.Settings().angleStepDeg, 15.0);
        EXPECT_EQ(angle->text(), QStringLiteral("15.0")) << "the edit goes back";
        EXPECT_DOUBLE_EQ(gxSnapGrid::GetSpacing(), 2.0) << "its absolute value";
    }
    // Later tests in the same process use these settings too, so the saved copy goes back and the
    // grid is switched off.
    snaps.Settings() = saved;
    gxSnapGrid::Settings().visible = gxSnapGrid::Settings().snapOn = false;
}

// Runs the command directly; one modal run means that the dialog was opened.
TEST_F(PropertyDialogs, F4OpensTheSnapSettings) {
    ASSERT_TRUE(harness.Run(kSnapSettingsCommand));
    EXPECT_EQ(harness.Hooks().modalRuns, 1);
}

// The slider runs in percent of brightness 230. 128 × 100 / 230 is 55.65, cut down to 55; 255
// would be over 110 and is held at 100; position 100 gives 230 back.
TEST_F(PropertyDialogs, TheBitmapFadingSliderCoversBrightnessUpTo230) {
    EXPECT_EQ(uiBitmapFadePosition(128), 55);
    EXPECT_EQ(uiBitmapFadePosition(255), 100);
    EXPECT_EQ(uiBitmapFadeBrightness(100), 230);
    std::unique_ptr<gxBitmapImage> image = gxBitmapImage::Create(4, 4);
    ASSERT_NE(image, nullptr);
    gxCadBitmap* bitmap = new gxCadBitmap();
    ASSERT_TRUE(bitmap->SetImage(std::move(image), gePoint2(0, 0), 10, 10, 0.001));
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(bitmap, false));
    bitmap->SetBrightness(128);
    // Selected on purpose, so that the check below can show the dialog's constructor clearing the
    // selection.
    ASSERT_TRUE(document->GetSelectionList()->Add(bitmap, true, false));
    ASSERT_TRUE(bitmap->HasProperties()) << "the drawing forms registered the dialog";

    uiBitmapPropertiesDialog dialog(*bitmap, document);
    EXPECT_TRUE(document->GetSelectionList()->IsEmpty()) << "shown as it looks unselected";
    auto* slider = dialog.Item<QSlider>(kIdBitmapFadeSlider);
    EXPECT_EQ(slider->value(), 55);
    EXPECT_EQ(dialog.Item<QLabel>(kIdBitmapFadePercent)->text(), QStringLiteral("55 %"));
    slider->setFocus();
    // End sends the slider to its maximum, and the bitmap must follow at once, with no button
    // pressed.
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(bitmap->GetBrightness(), 230);
    EXPECT_EQ(dialog.Item<QLabel>(kIdBitmapFadePercent)->text(), QStringLiteral("100 %"));
}

// The tool is identified by the name it reports, so this test needs nothing from the tool's class.
TEST_F(PropertyDialogs, TextEditingModeStartsTheKerningTool) {
    ASSERT_TRUE(harness.Run(kTextEditingModeCommand));
    ASSERT_NE(document->GetActiveTool(), nullptr);
    EXPECT_EQ(document->GetActiveTool()->GetName(), QStringLiteral("gxTextEditTool"));
}

} // namespace uiPropertyDialogsTest
