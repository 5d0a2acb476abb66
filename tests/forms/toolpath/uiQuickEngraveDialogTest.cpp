// The quick engrave form as a user runs it: its command, the controls following the style, the
// nose-cone pass arrows, Calculate and Edit Toolpath replacing in place until the user renames,
// Save calculating first and writing a program rs274 accepts, and refusing another toolpath.
#include "ToolpathFormTestSupport.h"

#include "Rs274Runner.h"
#include "calc/calcQuickEngrave.h"
#include "forms/toolpath/uiQuickEngraveDialog.h"
#include "machining/mcPostProcessorList.h"
#include "util/CSkinProgress.h"
#include "util/gui/utUpDownButtons.h"
#include "util/utBackgroundWork.h"
#include "util/zdProgress.h"

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace uiQuickEngraveDialogTest {

using namespace toolpathformtest;

// Drives the quick engrave form with mouse clicks and typed text, then reads the outcome from its
// controls, its record, the toolpath manager and the boxes and file dialogs the harness recorded.
// SetUp resets what outlives a form: the name counter, the default tool file and the stored style.
// OpenWithEndMill then opens the form by its command and gives it a tool, without which Calculate
// stays disabled. Tests that calculate select a rectangle before opening the form. They look a
// toolpath up by its index in the manager, 0 for the first one made.
class QuickEngraveForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        // The counter is static and keeps its value from one test to the next; from 1 the first
        // form is named "Quick Engrave 1", as several tests expect.
        uiQuickEngraveDialog::NameCounter().SetValue(1);
        // With no default tool on disk the form opens without one, which the check for a disabled
        // Calculate relies on.
        QFile::remove(calcDefaultToolPath(kQuickEngraveDefaultToolFile));
        // Written before a form opens, so that each test starts from an outline with no nose cone,
        // whatever an earlier test left stored.
        utWriteProfileBool(QString::fromLatin1(kQuickEngraveSection), QStringLiteral("DoOutline"), true);
        utWriteProfileBool(QString::fromLatin1(kQuickEngraveSection), QStringLiteral("UseNoseCone"), false);
        utWriteProfileBool(QString::fromLatin1(kQuickEngraveSection), QStringLiteral("UseRasterFill"), false);
    }
    // Returns null when the command fails or another form is active, so callers assert on the
    // result before going on. The depth of 0.5 typed here is the one later read back as a lowest Z
    // of -0.5.
    uiQuickEngraveDialog* OpenWithEndMill() {
        // Shown, so that clicks land where the user's would.
        harness.Frame().resize(1280, 1000);
        harness.Frame().show();
        if (!harness.Run(kQuickEngraveCommand))
            return nullptr;
        auto* form = Active<uiQuickEngraveDialog>();
        if (form) {
            form->UseTool(TestEndMill(3.0, "3 mm End Mill"));
            form->UpdateControls();
            Type(kIdQuickDepth, QStringLiteral("0.5"));
        }
        return form;
    }
    // On the button's circle: a radio button takes clicks on its circle and text only.
    void ClickRadio(int id) {
        auto* radio = harness.Control<QAbstractButton>(id);
        // Without a point QTest clicks the widget's centre, which in a wide row can lie beyond the
        // text. A button 20 high is clicked at (6, 10).
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        harness.ProcessEvents();
    }
    // Matches the full name exactly and selects by position in the list. ASSERT_NE returns from
    // the function it stands in, so this helper has to be void.
    void SelectPost(const QString& name) {
        mcPostProcessorList& list = mcPostProcessorList::Instance();
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetEntries()[size_t(i)].name == name)
                list.SetSelectedIndex(i);
        ASSERT_NE(list.GetSelectedPost(), nullptr);
    }
    // A control also counts as disabled when a widget that contains it is disabled. The id must
    // belong to a control of the open form.
    bool Enabled(int id) { return harness.Control<QWidget>(id)->isEnabled(); }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
    int Count() { return GetAppToolpathManager().GetCount(); }
};

TEST_F(QuickEngraveForm, ItsCommandOpensItAndTheControlsFollowTheStyle) {
    ASSERT_TRUE(harness.Run(kQuickEngraveCommand));
    ASSERT_NE(Active<uiQuickEngraveDialog>(), nullptr);
    EXPECT_EQ(Text(kIdQuickName), QStringLiteral("Quick Engrave 1"));
    EXPECT_FALSE(Enabled(kIdQuickCalculate)) << "no tool yet";
    // The toolless form is closed first, so that the next run of the command opens a fresh one to
    // receive the end mill.
    CloseForms();

    ASSERT_NE(OpenWithEndMill(), nullptr);
    EXPECT_TRUE(Enabled(kIdQuickCalculate));
    EXPECT_TRUE(harness.Control<QRadioButton>(kIdQuickOutline)->isChecked());
    // An outline uses none of these. The hatch choice is itself in the list: it can be clicked
    // only once fill is chosen, which is why the tests click fill before hatch.
    for (int id :
         {kIdQuickStepover, kIdQuickHatch, kIdQuickHatchAngle, kIdQuickCrossHatch, kIdQuickNoseConeDepth})
        EXPECT_FALSE(Enabled(id)) << id;
    ClickRadio(kIdQuickFill);
    EXPECT_TRUE(Enabled(kIdQuickStepover));
    EXPECT_FALSE(Enabled(kIdQuickHatchAngle)) << "an offset fill has no angle";
    ClickRadio(kIdQuickHatch);
    EXPECT_TRUE(Enabled(kIdQuickHatchAngle));
    EXPECT_TRUE(Enabled(kIdQuickCrossHatch));
    auto* cross = harness.Control<QCheckBox>(kIdQuickCrossHatch);
    // Cross hatch is a check box on top of the hatch style, not a style of its own: ticking it
    // swaps the hatch picture for the crossed one.
    QTest::mouseClick(cross, Qt::LeftButton, {}, QPoint(6, cross->height() / 2));
    EXPECT_TRUE(ActiveForm()->FindImage(kIdQuickCrossHatchPicture)->visible);
    EXPECT_FALSE(ActiveForm()->FindImage(kIdQuickHatchPicture)->visible);
    auto* noseCone = harness.Control<QCheckBox>(kIdQuickUseNoseCone);
    QTest::mouseClick(noseCone, Qt::LeftButton, {}, QPoint(6, noseCone->height() / 2));
    EXPECT_TRUE(Enabled(kIdQuickNoseConeDepth));
    EXPECT_TRUE(Enabled(kIdQuickNoseConeSpin));
}

// Each style shows its own drawn picture, and only that one.
TEST_F(QuickEngraveForm, EachStyleShowsItsPicture) {
    uiQuickEngraveDialog* form = OpenWithEndMill();
    ASSERT_NE(form, nullptr);
    const int pictures[] = {kIdQuickOutlinePicture, kIdQuickOffsetPicture, kIdQuickHatchPicture,
                            kIdQuickCrossHatchPicture};
    std::vector<QImage> drawn;
    for (int id : pictures) {
        const utTaskPanelDlgImage* image = form->FindImage(id);
        ASSERT_NE(image, nullptr) << id;
        drawn.push_back(image->pixmap.toImage());
        // More than three colours rules out a blank or one-colour picture.
        EXPECT_GT(PictureColourCount(drawn.back()), 3) << id;
        // Compares the newest picture with those before it, stopping short of itself: 0 + 1 + 2 +
        // 3 = 6 comparisons for the four pictures, so each pair is met once.
        for (size_t i = 0; i + 1 < drawn.size(); ++i)
            EXPECT_NE(drawn[i], drawn.back()) << "the pictures of " << pictures[i] << " and " << id;
    }
    struct Step {
        int click;
        int shown;
    };
    // The order matters, since each step starts from the state the last one left: fill makes hatch
    // available, hatch makes cross hatch available, and outline comes last to show the way back.
    for (const Step& step :
         {Step{kIdQuickFill, kIdQuickOffsetPicture}, Step{kIdQuickHatch, kIdQuickHatchPicture},
          Step{kIdQuickCrossHatch, kIdQuickCrossHatchPicture},
          Step{kIdQuickOutline, kIdQuickOutlinePicture}}) {
        if (step.click == kIdQuickCrossHatch)
            Click(step.click);
        else
            ClickRadio(step.click);
        // All four pictures are checked after each step, so one left visible from the step before
        // fails as surely as one that never appears.
        for (int id : pictures)
            EXPECT_EQ(form->FindImage(id)->visible, id == step.shown) << step.click << " " << id;
    }
}

TEST_F(QuickEngraveForm, NoseConePassesStayWithinOneToAHundred) {
    uiQuickEngraveDialog* form = OpenWithEndMill();
    ASSERT_NE(form, nullptr);
    auto* noseCone = harness.Control<QCheckBox>(kIdQuickUseNoseCone);
    // SetUp leaves the nose cone off, so it is ticked before its passes are changed.
    QTest::mouseClick(noseCone, Qt::LeftButton, {}, QPoint(6, noseCone->height() / 2));
    auto* spin = harness.Control<utUpDownButtons>(kIdQuickNoseConeSpin);
    ASSERT_NE(spin, nullptr);
    Type(kIdQuickNoseConePasses, QStringLiteral("99"));
    // UpdateData(true) reads the controls into the record, so text and record agree on 99 before
    // the arrow is used. The first click gives 100 and the second has to stay there.
    form->UpdateData(true);
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(Text(kIdQuickNoseConePasses), QStringLiteral("100"));
    Type(kIdQuickNoseConePasses, QStringLiteral("2"));
    form->UpdateData(true);
    // The same at the lower end: 2 goes to 1, and the second click stays at 1.
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(Text(kIdQuickNoseConePasses), QStringLiteral("1"));
    Type(kIdQuickNoseConePasses, QStringLiteral("0"));
    // A typed 0 is corrected, not refused: UpdateData still returns true and the record holds 1.
    ASSERT_TRUE(form->UpdateData(true));
    EXPECT_EQ(form->Record().NumNoseConePasses, 1) << "a typed count is at least 1";
}

// Reopening a stored engraving fills the name field; only the user's own edit of it makes the
// next Calculate a new toolpath.
TEST_F(QuickEngraveForm, EditReplacesInPlaceUntilTheUserRenames) {
    document.Select(document.AddRectangle(20, 20, 60, 40));
    ASSERT_NE(OpenWithEndMill(), nullptr);
    Click(kIdQuickCalculate);
    ASSERT_EQ(Count(), 1) << Boxes();
    mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
    EXPECT_EQ(made->GetName(), QStringLiteral("Quick Engrave 1"));
    // The toolpath carries the name of the form that edits it; EditToolpath below has to arrive at
    // this form.
    EXPECT_EQ(made->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QString::fromLatin1(kCalcQuickEngraveEditingDialog));
    EXPECT_NEAR(made->GetStatistics().minZ, -0.5, 1e-6);
    // A copy, not a reference into the toolpath, because the object behind made may not outlast
    // its replacement.
    const GUID id = made->GetId();
    Click(kIdQuickCalculate);
    EXPECT_EQ(Count(), 1) << "a second Calculate replaces the first";
    CloseForms();

    ASSERT_EQ(EditToolpath(GetAppToolpathManager(), 0, calcAppEditingForms(), calcEditOptions{}),
              calcEditOutcome::FormOpened);
    harness.ProcessEvents();
    ASSERT_NE(Active<uiQuickEngraveDialog>(), nullptr);
    // Compared as a number, so the way the field formats its decimals does not matter.
    EXPECT_DOUBLE_EQ(Text(kIdQuickDepth).toDouble(), 0.5);
    EXPECT_EQ(Text(kIdQuickName), QStringLiteral("Quick Engrave 1"));
    Type(kIdQuickDepth, QStringLiteral("0.3"));
    Click(kIdQuickCalculate);
    ASSERT_EQ(Count(), 1) << "the reopened engraving is replaced, not copied";
    mcToolpath* replaced = GetAppToolpathManager().GetToolpath(0);
    // The same id with the new depth of -0.3 shows that the stored toolpath was recalculated in
    // place, not deleted and added as another.
    EXPECT_TRUE(utUuidEqual(&replaced->GetId(), &id));
    EXPECT_NEAR(replaced->GetStatistics().minZ, -0.3, 1e-6);

    auto* name = harness.Control<QLineEdit>(kIdQuickName);
    name->setFocus();
    name->selectAll();
    // Key presses, because QLineEdit sends textEdited for them but not for setText, and only the
    // user's own edit counts as a rename.
    QTest::keyClicks(name, QStringLiteral("Plate"));
    Click(kIdQuickCalculate);
    ASSERT_EQ(Count(), 2) << "renamed: a new toolpath";
    EXPECT_EQ(GetAppToolpathManager().GetToolpath(1)->GetName(), QStringLiteral("Plate"));
}

TEST_F(QuickEngraveForm, SaveCalculatesFirstAndWritesAProgramRs274Accepts) {
    document.Select(document.AddRectangle(20, 20, 60, 40));
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    ASSERT_NE(OpenWithEndMill(), nullptr);
    // Fill first, as hatch is disabled while the style is an outline.
    ClickRadio(kIdQuickFill);
    ClickRadio(kIdQuickHatch);
    Type(kIdQuickStepover, QStringLiteral("1"));
    // The directory and its files are deleted when this goes out of scope, so it has to last until
    // rs274 has run.
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("plate.ngc"));
    // The answer is queued before the click, because Save asks for the file name while the click
    // is still being handled.
    harness.Hooks().fileAnswers.push_back(saved);
    Click(kIdSaveButton);
    // Calculate was not clicked in this test, so the one toolpath can only come from Save.
    ASSERT_EQ(Count(), 1) << Boxes();
    // The default passed is true, so a toolpath without the value fails too; only a stored false
    // passes.
    EXPECT_FALSE(GetAppToolpathManager().GetToolpath(0)->GetBool(QStringLiteral("DoOutline"), true, false));
    ASSERT_EQ(harness.Hooks().fileDialogs.size(), 1u);
    // The name offered to the user is the toolpath's, while the file written is the one the queued
    // answer gave.
    EXPECT_EQ(harness.Hooks().fileDialogs[0].fileName, QStringLiteral("Quick Engrave 1"));
    ASSERT_TRUE(QFile::exists(saved));

    const QString tools = dir.filePath(QStringLiteral("tools.tbl"));
    {
        // The inner block closes the file, and so flushes it, before rs274 reads it.
        QFile table(tools);
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        // Tool 1 with a diameter of 3, to agree with the 3 mm end mill on the form.
        table.write("T1 P1 Z0 D3 ;engraver\n");
    }
    const Rs274Runner runner(dir.path(), tools);
    ASSERT_TRUE(runner.Available()) << "rs274 is needed for this check";
    const Rs274Runner::Result result = runner.Run(saved);
    EXPECT_TRUE(result.accepted) << result.messages.toStdString();
    // A program without any moves could be accepted as well, so the interpreter must also have
    // produced canonical calls.
    EXPECT_FALSE(Rs274Runner::ParseCanonical(result.canonical).empty());
}

TEST_F(QuickEngraveForm, SavingAnotherToolpathIsRefused) {
    document.Select(document.AddRectangle(20, 20, 60, 40));
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    ASSERT_NE(OpenWithEndMill(), nullptr);
    Click(kIdQuickCalculate);
    ASSERT_EQ(Count(), 1) << Boxes();
    ASSERT_NE(AddDrillToolpath(QStringLiteral("Holes"), *TestDrill(), TestDrillPosition()), nullptr);
    // The engraving is at index 0 and the drilling at 1. With the drilling current, Save has to
    // stop at the message, before a file dialog opens.
    GetAppToolpathManager().SetCurrentToolpath(1);
    Click(kIdSaveButton);
    EXPECT_TRUE(harness.Hooks().fileDialogs.empty());
    ASSERT_EQ(harness_hooks().boxes.size(), 1u);
    EXPECT_EQ(harness_hooks().boxes[0].text,
              QStringLiteral("ERROR: Selected toolpath is not Quick Engrave toolpath"));
}

// The engraving is calculated under the progress window with its Cancel button; a fill, whose
// pocket passes take longest, is captioned "Calculating".
TEST_F(QuickEngraveForm, TheCalculationRunsUnderAProgressWindowCaptionedForItsStyle) {
    document.Select(document.AddRectangle(20, 20, 60, 40));
    ASSERT_NE(OpenWithEndMill(), nullptr);
    QString caption;
    // The caption is read when the worker starts, while the progress window is up, and on the GUI
    // thread, where widgets must be used. With no window it is empty and the check below fails.
    utBackgroundWork::SetWorkerStartHook([&caption] {
        utBackgroundWork::OnGuiThread([&caption] {
            caption = zdProgress::GetControl() ? zdProgress::GetControl()->GetPaneText() : QString();
        });
    });
    Click(kIdQuickCalculate);
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Calculating toolpath"))) << caption.toStdString();
    ClickRadio(kIdQuickFill);
    Type(kIdQuickStepover, QStringLiteral("1"));
    // Emptied so that the first caption cannot pass for the second if the hook does not run again.
    caption.clear();
    Click(kIdQuickCalculate);
    // The hook refers to the local caption, so it must be removed before this test returns.
    utBackgroundWork::SetWorkerStartHook(nullptr);
    // "Calculating toolpath" starts with "Calculating" too, so the second condition is what tells
    // the captions apart.
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Calculating")) &&
                !caption.contains(QStringLiteral("toolpath")))
        << caption.toStdString();
    EXPECT_EQ(Count(), 1) << Boxes();
}

// A toolpath whose vectors a selector filter chose keeps that link when it is edited: the form
// selects them again through the filter without taking that for a selection made by hand.
TEST_F(QuickEngraveForm, EditingKeepsTheSelectorsLinkToTheToolpath) {
    document.Select(document.AddRectangle(20, 20, 60, 40));
    ASSERT_NE(OpenWithEndMill(), nullptr);
    Click(kIdQuickCalculate);
    ASSERT_EQ(Count(), 1) << Boxes();
    CloseForms();
    mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
    gxGeometryFilter filter(utJobContext::Millimetres());
    // Read first, so that writing back changes just the two values set here and keeps the others
    // as the toolpath had them.
    filter.ReadParameters(made);
    filter.SelectClosed = true;
    filter.FilterUsed = true;
    filter.WriteParameters(made);

    ASSERT_EQ(EditToolpath(GetAppToolpathManager(), 0, calcAppEditingForms(), calcEditOptions{}),
              calcEditOutcome::FormOpened);
    harness.ProcessEvents();
    ASSERT_NE(Active<uiQuickEngraveDialog>(), nullptr);
    EXPECT_EQ(harness.Control<QLabel>(kIdQuickSelectionMode)->text(),
              uiToolpathText(kTextSelectionAutomatic));
    // The filter for closed vectors finds the rectangle, which must end up selected once.
    EXPECT_EQ(document.selection.GetCount(), 1);
}

} // namespace uiQuickEngraveDialogTest
