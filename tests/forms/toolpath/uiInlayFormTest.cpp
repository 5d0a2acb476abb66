// The inlay launcher as a user runs it: its command, the hidden stepped female parts, each button
// opening the profile or pocket form in its inlay mode under the inlay's picture, and the pocket button
// sending a job without thickness to the material setup, which then goes on with the plain pocket.
#include "ToolpathFormTestSupport.h"

#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/uiInlayForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"

#include <QLabel>
#include <QTest>

namespace uiInlayFormTest {

using namespace toolpathformtest;

class InlayForm : public ToolpathFormTest {
protected:
    // Gives null when the command is refused or when the active form is of another type. The frame
    // is shown first because isVisible is false for any widget whose window is hidden.
    uiInlayForm* Open() {
        harness.Frame().resize(1280, 1000);
        harness.Frame().show();
        if (!harness.Run(kInlayCommand))
            return nullptr;
        harness.ProcessEvents();
        return Active<uiInlayForm>();
    }
    // The picture the hosted form's caption wears, or null.
    const QLabel* CaptionIcon() {
        // Finding the label is not enough: a hidden one, or one without a pixmap, also counts as
        // no picture.
        const auto* icon =
            harness.Frame().ToolpathToolbox()->findChild<QLabel*>(QStringLiteral("captionIcon"));
        return icon && icon->isVisible() && !icon->pixmap().isNull() ? icon : nullptr;
    }
    void Press(int id) {
        auto* button = harness.Control<QAbstractButton>(id);
        // Leaves only Press on failure; the calling test carries on with its next check.
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        harness.ProcessEvents();
    }
};

TEST_F(InlayForm, ItsCommandOpensItWithoutTheSteppedFemaleParts) {
    ASSERT_NE(Open(), nullptr);
    for (int id : {kIdInlayStraight, kIdInlayStepped, kIdInlayPocket, kIdInlayHole})
        EXPECT_TRUE(harness.Control<QWidget>(id)->isVisible()) << id;
    // The stepped female parts do have controls, so the check is on visibility and not on their
    // absence.
    for (int id : {kIdInlaySteppedPocket, kIdInlaySteppedHole})
        EXPECT_FALSE(harness.Control<QWidget>(id)->isVisible()) << id;
    Press(kIdInlayClose);
    EXPECT_EQ(ActiveForm(), nullptr);
}

// The form draws its illustrations of the parts; the stepped pocket's stays hidden with its button.
TEST_F(InlayForm, ItDrawsAPictureOfEachPartItOffers) {
    uiInlayForm* form = Open();
    ASSERT_NE(form, nullptr);
    std::vector<QImage> drawn;
    for (int id : {kIdInlayStraightPicture, kIdInlaySteppedPicture, kIdInlayPocketPicture,
                   kIdInlaySteppedPocketPicture}) {
        // The hidden fourth picture is still drawn, so it goes through the same image checks as
        // the visible ones.
        const utTaskPanelDlgImage* image = form->FindImage(id);
        ASSERT_NE(image, nullptr) << id;
        EXPECT_EQ(image->visible, id != kIdInlaySteppedPocketPicture) << id;
        drawn.push_back(image->pixmap.toImage());
        // More than three colours rules out a blank or plainly filled image.
        EXPECT_GT(PictureColourCount(drawn.back()), 3) << id;
        // The bound stops short of the picture just added, so it is compared with the earlier ones
        // only. Over the four rounds that covers every pair, and a picture used twice fails.
        for (size_t i = 0; i + 1 < drawn.size(); ++i)
            EXPECT_NE(drawn[i], drawn.back()) << id;
    }
}

TEST_F(InlayForm, TheProfileButtonsOpenTheProfileFormInTheirModes) {
    struct Case {
        int button;
        mcPPD_ProfileMode mode;
    };
    for (const Case& c :
         {Case{kIdInlayStraight, PROFILE_MALE_INLAY}, Case{kIdInlayStepped, PROFILE_STEPPED_MALE_INLAY},
          Case{kIdInlayHole, PROFILE_FEMALE_INLAY}}) {
        SCOPED_TRACE(c.button);
        ASSERT_NE(Open(), nullptr);
        Press(c.button);
        auto* profile = Active<uiProfileMachineForm>();
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->Record().profile.ProfileMode, c.mode);
        EXPECT_NE(CaptionIcon(), nullptr) << "the caption wears the inlay picture";
        // The next round opens the launcher anew, without this profile form still active.
        CloseForms();
    }
}

TEST_F(InlayForm, ThePocketButtonOpensTheFemaleInlayPocket) {
    ASSERT_NE(Open(), nullptr);
    Press(kIdInlayPocket);
    auto* pocket = Active<uiPocketMachineForm>();
    ASSERT_NE(pocket, nullptr);
    EXPECT_EQ(pocket->Record().PocketMode, POCKET_INLAY);
    EXPECT_EQ(pocket->GetCaptionStringId(), 691);
    EXPECT_NE(CaptionIcon(), nullptr) << "the caption wears the inlay picture";
}

TEST_F(InlayForm, WithoutThicknessThePocketGoesToTheMaterialSetupAndTheProfilesDoNothing) {
    ASSERT_NE(Open(), nullptr);
    // Emptied only after the launcher is open, so the buttons themselves meet the missing
    // thickness.
    GetAppMaterialBlock().SetEmpty();
    Press(kIdInlayStraight);
    EXPECT_NE(Active<uiInlayForm>(), nullptr) << "no profile form without a material";
    // The profile button left the launcher in place, so its pocket button can still be pressed.
    Press(kIdInlayPocket);
    auto* setup = Active<ToolpathPosForm>();
    ASSERT_NE(setup, nullptr);
    // The setup form carries the command to go on with. It is the ordinary pocket command, so the
    // inlay mode is not passed along.
    EXPECT_EQ(setup->GetNextCommand(), kPocketToolpathCommand) << "the plain pocket command follows";
}

TEST_F(InlayForm, WithoutADocumentTheButtonsBeep) {
    ASSERT_NE(Open(), nullptr);
    // Removed with the form already open, so it is the buttons and not the command that find no
    // document.
    SetAppCadDocument(nullptr);
    Press(kIdInlayStraight);
    Press(kIdInlayPocket);
    EXPECT_NE(Active<uiInlayForm>(), nullptr);
    // One beep for each of the two presses, and the launcher stays open.
    ASSERT_EQ(harness_hooks().beeps.size(), 2u);
    EXPECT_EQ(harness_hooks().beeps[0].frequencyHz, kNoDocumentBeepHz);
}

} // namespace uiInlayFormTest
