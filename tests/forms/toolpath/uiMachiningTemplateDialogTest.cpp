// The strategy form life cycle in the started application: the command (material setup first
// while the job has no thickness), settings, the default name, following the selection, and the
// Calculate protocol against the job's toolpaths.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "forms/toolpath/CSimulationForm.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/ToolpathSaveForm.h"
#include "forms/toolpath/ToolpathSummaryForm.h"
#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiFinishMachineForm.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiGravixForm.h"
#include "forms/toolpath/uiImportedToolpathForm.h"
#include "forms/toolpath/uiInlayForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiQuickEngraveDialog.h"
#include "forms/toolpath/uiRoughMachineForm.h"
#include "forms/toolpath/uiTabForm.h"
#include "forms/toolpath/uiTextureForm.h"
#include "forms/tools/mcToolDatabaseDialog.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolGroupMarker.h"

#include "machining/mcRotaryWrapping.h"
#include "util/gui/utVirtualKey.h"
#include "util/utUuid.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace uiMachiningTemplateDialogTest {

using namespace toolpathformtest;

namespace {
// Gives the tests a strategy form opened the way a user does it, by command, with a vector already
// selected. Calculations are then judged by what they leave in the application's toolpath manager.
class StrategyLifeCycle : public ToolpathFormTest {
protected:
    // Opens the strategy form through its command with one rectangle selected.
    TestStrategyForm* OpenWithSelection() {
        document.Select(document.AddRectangle(10, 10, 30, 30));
        // EXPECT, because an ASSERT can only be used in a function returning void. Callers
        // therefore check the returned pointer, which is null when another form or none is active.
        EXPECT_TRUE(harness.Run(kTestStrategyCommand));
        harness.ProcessEvents();
        return Active<TestStrategyForm>();
    }
    mcToolpathManager& Toolpaths() { return GetAppToolpathManager(); }
};
} // namespace

// Every toolpath form's caption has its text: a form whose title is missing shows no caption.
TEST_F(StrategyLifeCycle, EveryToolpathFormsTitleIsInTheStringTable) {
    // The list is kept by hand: a new form is covered only once its title id is added here.
    const int titles[] = {CSimulationForm::kTitleStringId,      ToolpathPosForm::kTitleStringId,
                          ToolpathSaveForm::kTitleStringId,     ToolpathSummaryForm::kTitleStringId,
                          uiBevelCarveForm::kTitleStringId,     uiDrillForm::kTitleStringId,
                          uiFinishMachineForm::kTitleStringId,  uiFlutingForm::kTitleStringId,
                          uiGravixForm::kTitleStringId,         uiImportedToolpathForm::kTitleStringId,
                          uiInlayForm::kTitleStringId,          uiPocketMachineForm::kTitleStringId,
                          uiProfileMachineForm::kTitleStringId, uiQuickEngraveDialog::kTitleStringId,
                          uiRoughMachineForm::kTitleStringId,   uiTabForm::kTitleStringId,
                          uiTextureForm::kTitleStringId};
    for (int id : titles)
        EXPECT_FALSE(harness.App().Strings().Text(unsigned(id)).isEmpty()) << id;
}

TEST_F(StrategyLifeCycle, CommandWithoutThicknessOpensMaterialSetupThenTheStrategy) {
    // An empty block has no thickness, which is what sends the command to the material setup.
    GetAppMaterialBlock().SetEmpty();
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    auto* setup = Active<ToolpathPosForm>();
    ASSERT_NE(setup, nullptr) << "material setup comes first";
    // The setup form remembers the interrupted command, so that its OK button can run it again.
    EXPECT_EQ(setup->GetNextCommand(), kTestStrategyCommand);
    EXPECT_FALSE(harness.Frame().ToolpathToolbox()->IsEmpty()) << "the command groups stay above it";
    Type(kIdThickness, QStringLiteral("18"));
    // OK has to store the 18 before it runs the command again; with the thickness still missing
    // the command would lead back to the setup.
    Click(kIdPosOK);
    EXPECT_DOUBLE_EQ(GetAppMaterialBlock().GetThickness(), 18.0);
    EXPECT_NE(Active<TestStrategyForm>(), nullptr) << "OK ran the strategy command again";
}

TEST_F(StrategyLifeCycle, CommandWithThicknessOpensTheStrategyAloneInTheToolbox) {
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    ASSERT_NE(Active<TestStrategyForm>(), nullptr);
    EXPECT_TRUE(harness.Frame().ToolpathToolbox()->IsEmpty()) << "no command groups beside a strategy form";
}

TEST_F(StrategyLifeCycle, WrappedDrawingMustGoOffFirst) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, GetAppMaterialBlock(), 50));
    // The answer is queued before the command runs, because the question is asked and answered
    // inside Run.
    harness.Hooks().answers.push_back(IDNO);
    // Run reports true although the user declined: the command was handled, it just opened
    // nothing.
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].style, unsigned(MB_YESNO | MB_USERICON));
    EXPECT_EQ(ActiveForm(), nullptr) << "declined: no form";
    EXPECT_TRUE(IsWrappedDrawingOn());
    // Wrapping is still on after the No, so the same question comes again. This time one run both
    // turns wrapping off and opens the form.
    harness.Hooks().answers.push_back(IDYES);
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    EXPECT_FALSE(IsWrappedDrawingOn());
    EXPECT_NE(Active<TestStrategyForm>(), nullptr);
}

TEST_F(StrategyLifeCycle, CommandWithoutDocumentBeeps) {
    harness.App().SetCadDoc(nullptr);
    // The command counts as handled even without a document; the beep is the only answer the user
    // gets.
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    EXPECT_EQ(ActiveForm(), nullptr);
    ASSERT_EQ(harness.Hooks().beeps.size(), 1u);
    EXPECT_EQ(harness.Hooks().beeps[0], (utRecordingHooks::BeepRecord{kNoDocumentBeepHz, kNoDocumentBeepMs}));
}

TEST_F(StrategyLifeCycle, NewFormLoadsItsSettingsSection) {
    // Written before the command runs, so the new form can pick the value up as it opens. Both the
    // field's text and the record must then carry 7.5.
    calcFormSettings(QString::fromLatin1(TestStrategyForm::kSection), utJobContext::Millimetres())
        .WriteLength(QStringLiteral("CutDepth"), 7.5);
    TestStrategyForm* form = OpenWithSelection();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(harness.Control<QLineEdit>(TestStrategyForm::kCutDepthEdit)->text(), QStringLiteral("7.5"));
    EXPECT_DOUBLE_EQ(form->Record().CutDepth, 7.5);
}

TEST_F(StrategyLifeCycle, NewFormStartsWithTheToolOfTheLastCalculation) {
    TestStrategyForm* form = OpenWithSelection();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->GetSelectorTool(nullptr), nullptr) << "read from its default-tool file";
    // A radius of 3 is the 6 mm tool a form starts with before anything has been calculated.
    EXPECT_FLOAT_EQ(form->GetSelectorTool(nullptr)->GetRadius(true), 3.0f);
    // Number 4 and 10 mm across differ from the starting tool in both respects, so the radius of
    // 10 / 2 = 5 and the number 4 seen later can only come from this calculation.
    form->SetTool(TestDrill(4, 10.0));
    Click(kIdCalculate);
    ASSERT_EQ(Toolpaths().GetCount(), 1) << Boxes();
    // Without closing, the next command could be answered by the form that already holds the
    // drill.
    CloseForms();
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    auto* next = Active<TestStrategyForm>();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->GetSelectorTool(nullptr), nullptr);
    EXPECT_FLOAT_EQ(next->GetSelectorTool(nullptr)->GetRadius(true), 5.0f);
    EXPECT_EQ(next->GetSelectorTool(nullptr)->GetData().ToolNumber, 4);
}

TEST_F(StrategyLifeCycle, LengthSettingsFollowTheJobUnits) {
    ASSERT_NE(OpenWithSelection(), nullptr);
    Type(TestStrategyForm::kCutDepthEdit, QStringLiteral("6.35"));
    // Calculate is what stores the settings, here while the job is still in millimetres.
    Click(kIdCalculate);
    ASSERT_EQ(Toolpaths().GetCount(), 1) << Boxes();
    CloseForms();
    // The stored length must be converted for the new unit, not reused as a bare number: 6.35 /
    // 25.4 = 0.25.
    GetAppMaterialBlock().SetInMM(false, true); // the job becomes an inch job
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    auto* form = Active<TestStrategyForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_NEAR(form->Record().CutDepth, 0.25, 1e-9) << "6.35 mm read back in inches";
}

TEST_F(StrategyLifeCycle, EditingAToolpathOpensItsFormOnItAndFailureKeepsIt) {
    ASSERT_NE(OpenWithSelection(), nullptr);
    Click(kIdCalculate);
    ASSERT_EQ(Toolpaths().GetCount(), 1) << Boxes();
    // A copy of the id, not a reference, since the toolpath it comes from is replaced by a later
    // Calculate.
    const GUID id = Toolpaths().GetToolpath(0)->GetId();
    CloseForms();
    // The form is closed first, so the one found below was opened by the edit. It must hold the
    // stored toolpath's id and name, not a new name from the counter.
    ASSERT_EQ(EditToolpath(Toolpaths(), 0, calcAppEditingForms()), calcEditOutcome::FormOpened);
    auto* form = Active<TestStrategyForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(utUuidEqual(&form->Record().ToolpathId, &id));
    EXPECT_EQ(harness.Control<QLineEdit>(TestStrategyForm::kNameEdit)->text(), QStringLiteral("Profile 1"));
    Type(TestStrategyForm::kCutDepthEdit, QStringLiteral("2"));
    Click(kIdCalculate);
    ASSERT_EQ(Toolpaths().GetCount(), 1);
    EXPECT_TRUE(utUuidEqual(&Toolpaths().GetToolpath(0)->GetId(), &id)) << "replaced in place";
    // The calculation now makes no toolpath. The old one may be removed only when there is
    // something to replace it, so the count stays 1 and the id is the same.
    TestStrategyForm::piecesPerCalculation = 0;
    Click(kIdCalculate);
    ASSERT_EQ(Toolpaths().GetCount(), 1) << "a failed Calculate keeps the edited toolpath";
    EXPECT_TRUE(utUuidEqual(&Toolpaths().GetToolpath(0)->GetId(), &id));
}

TEST_F(StrategyLifeCycle, NamesComeFromTheCounterAndCalculateStoresSettings) {
    TestStrategyForm* form = OpenWithSelection();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(harness.Control<QLineEdit>(TestStrategyForm::kNameEdit)->text(), QStringLiteral("Profile 1"));
    Type(TestStrategyForm::kCutDepthEdit, QStringLiteral("4"));
    Click(kIdCalculate);
    ASSERT_EQ(Toolpaths().GetCount(), 1) << Boxes();
    EXPECT_EQ(Toolpaths().GetToolpath(0)->GetName(), QStringLiteral("Profile 1"));
    // Read from the settings, not from the form. The default of 0 makes a value that was never
    // written fail.
    EXPECT_DOUBLE_EQ(
        calcFormSettings(QString::fromLatin1(TestStrategyForm::kSection), utJobContext::Millimetres())
            .ReadLength(QStringLiteral("CutDepth"), 0),
        4.0);
    CloseForms();
    // The first calculation used up Profile 1, so a new form must offer the next number.
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    EXPECT_EQ(harness.Control<QLineEdit>(TestStrategyForm::kNameEdit)->text(), QStringLiteral("Profile 2"));
}

TEST_F(StrategyLifeCycle, SecondCalculateReplacesTheToolpathInPlace) {
    TestStrategyForm* form = OpenWithSelection();
    ASSERT_NE(form, nullptr);
    Click(kIdCalculate);
    ASSERT_EQ(Toolpaths().GetCount(), 1) << Boxes();
    const GUID id = Toolpaths().GetToolpath(0)->GetId();
    // The record takes over the new toolpath's id. That is how the second Calculate knows which
    // toolpath to replace; with no id it would add another and the count would be 2.
    EXPECT_TRUE(utUuidEqual(&form->Record().ToolpathId, &id)) << "the form goes on editing what it made";
    Click(kIdCalculate);
    ASSERT_EQ(Toolpaths().GetCount(), 1);
    EXPECT_TRUE(utUuidEqual(&Toolpaths().GetToolpath(0)->GetId(), &id));
}

TEST_F(StrategyLifeCycle, OneCalculationSharesAGroupAndRecalculationReplacesTheWholeGroup) {
    // One Calculate now makes three toolpaths, which must share a single group id that is not nil.
    TestStrategyForm::piecesPerCalculation = 3;
    ASSERT_NE(OpenWithSelection(), nullptr);
    Click(kIdCalculate);
    ASSERT_EQ(Toolpaths().GetCount(), 3) << Boxes();
    const GUID group = Toolpaths().GetToolpath(0)->GetGroupId();
    EXPECT_FALSE(utUuidIsNil(&group));
    EXPECT_EQ(Toolpaths().CountToolpathsInGroup(group), 3);
    // The first of the group is its main toolpath; its id is copied because the group is about to
    // be replaced.
    const GUID mainId = Toolpaths().GetToolpath(0)->GetId();

    // Fewer pieces than before, so replacing them one for one would leave the third behind: 3
    // would remain instead of 2.
    TestStrategyForm::piecesPerCalculation = 2;
    Click(kIdCalculate);
    EXPECT_EQ(Toolpaths().GetCount(), 2) << "no member of the old group is left";
    // The new pieces go on under the old group id, so a later calculation can find them all again.
    EXPECT_EQ(Toolpaths().CountToolpathsInGroup(group), 2);
    EXPECT_EQ(Toolpaths().GetToolpathIndex(mainId), 0) << "the main toolpath keeps its place and id";
}

TEST_F(StrategyLifeCycle, FailedCalculateOfAnEditedToolpathKeepsIt) {
    ASSERT_NE(OpenWithSelection(), nullptr);
    Click(kIdCalculate);
    ASSERT_EQ(Toolpaths().GetCount(), 1) << Boxes();
    const GUID id = Toolpaths().GetToolpath(0)->GetId();
    // Emptied so that the count of one below covers the failing calculation alone.
    harness.Hooks().boxes.clear();
    TestStrategyForm::piecesPerCalculation = 0; // the calculation makes nothing
    Click(kIdCalculate);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, uiToolpathText(kTextNoToolpathGenerated));
    ASSERT_EQ(Toolpaths().GetCount(), 1) << "the stored toolpath survives a failed calculation";
    EXPECT_TRUE(utUuidEqual(&Toolpaths().GetToolpath(0)->GetId(), &id));
}

TEST_F(StrategyLifeCycle, RefusedFieldStopsCalculateWithItsMessage) {
    ASSERT_NE(OpenWithSelection(), nullptr);
    Type(TestStrategyForm::kCutDepthEdit, QStringLiteral("5"));
    Click(kIdCalculate);
    // The first run shows that a good value reaches the calculation and leaves exactly one entry.
    ASSERT_EQ(TestStrategyForm::calculatedDepths, std::vector<double>{5.0});
    harness.Hooks().boxes.clear();
    // The unit makes the text unreadable as a number, while the record may still hold the earlier
    // 5. Calculating with it would give the list 5, 5, so the unchanged single entry shows that
    // the refusal came first.
    Type(TestStrategyForm::kCutDepthEdit, QStringLiteral("5mm"));
    Click(kIdCalculate);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, uiToolpathText(kTextEnterANumber));
    EXPECT_EQ(TestStrategyForm::calculatedDepths, std::vector<double>{5.0})
        << "no calculation with the stale 5";
}

TEST_F(StrategyLifeCycle, NoSelectedVectorsIsReported) {
    // Run directly instead of through OpenWithSelection, which would select a rectangle.
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    Click(kIdCalculate);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, uiToolpathText(kTextNoVectorsSelected));
    EXPECT_EQ(Toolpaths().GetCount(), 0);
}

TEST_F(StrategyLifeCycle, HandSelectionTurnsAutomaticIntoManual) {
    TestStrategyForm* form = OpenWithSelection();
    ASSERT_NE(form, nullptr);
    auto* mode = harness.Control<QLabel>(kIdSelectionMode);
    // The link is set by hand, so the test starts from Automatic without running a selector.
    form->SetFilterAssociated(true);
    EXPECT_EQ(mode->text(), QStringLiteral("Automatic"));
    gxCadContour* other = document.AddRectangle(50, 50, 60, 60);
    // The flag marks selection changes made by a selector, which must not break the link. It
    // belongs to the class, not to one form, and has to be switched off again, or the Clear below
    // would pass for a selector's work too.
    uiMachiningTemplateDialog::SetSelectorRunning(true);
    document.Select(other);
    uiMachiningTemplateDialog::SetSelectorRunning(false);
    EXPECT_EQ(mode->text(), QStringLiteral("Automatic")) << "a selector's own selection keeps the link";
    // With the flag off, even emptying the selection counts as a change by hand.
    document.selection.Clear();
    EXPECT_EQ(mode->text(), QStringLiteral("Manual"));
    EXPECT_FALSE(form->IsFilterAssociated());
}

TEST_F(StrategyLifeCycle, SelectorSelectsWhatTheFilterTakesAndKeepsTheLink) {
    TestStrategyForm* form = OpenWithSelection();
    ASSERT_NE(form, nullptr);
    // Added but not selected, so a count of 2 after the click shows that the selector did the
    // selecting.
    document.AddRectangle(50, 50, 60, 60);
    form->GetFilter().SelectClosed = true;
    form->GetFilter().FilterUsed = true;
    Click(kIdSelectorButton);
    EXPECT_EQ(document.selection.GetCount(), 2) << "both closed vectors";
    EXPECT_TRUE(form->IsFilterAssociated());
    EXPECT_EQ(harness.Control<QLabel>(kIdSelectionMode)->text(), QStringLiteral("Automatic"));
    // The form fills in the tool part of the filter itself; the test set only the closed vectors
    // and the link.
    EXPECT_TRUE(form->GetFilter().AllowToolDia);
    EXPECT_DOUBLE_EQ(form->GetFilter().ToolDia, 6.0) << "the form's 6 mm tool at its cut depth";
    // The selector's run is over by now. If it left its running flag set, this change would not
    // turn the mode to Manual.
    document.selection.Clear();
    EXPECT_EQ(harness.Control<QLabel>(kIdSelectionMode)->text(), QStringLiteral("Manual"));
}

// The selector dialog opens on the form's filter with the link as it stands, and its association
// box decides the link; with Ctrl held the filter applies without it.  The quick engrave form's
// button runs the same way.
TEST_F(StrategyLifeCycle, TheSelectorDialogsBoxDecidesTheLinkUnlessCtrlSkipsIt) {
    // ticked is what the dialog returns for its association box and mode is the label expected
    // afterwards. In the Ctrl rows ticked is false but the mode is Automatic, so a dialog opened
    // by mistake would show in the label as well as in the count.
    struct Case {
        bool quickEngrave, ctrl, ticked;
        int dialogs;
        const char* mode;
    };
    const Case cases[] = {{false, false, true, 1, "Automatic"},
                          {false, false, false, 1, "Manual"},
                          {false, true, false, 0, "Automatic"},
                          {true, false, true, 1, "Automatic"},
                          {true, true, false, 0, "Automatic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.quickEngrave << c.ctrl << c.ticked);
        int dialogs = 0;
        bool openedLinked = false;
        // This function takes the dialog's place. It captures the round's variables by reference,
        // so it has to be removed before the round ends. It also notes whether the filter arrived
        // with its link set.
        uiSetVectorSelectorDialog([&](gxGeometryFilter& filter) {
            ++dialogs;
            openedLinked = filter.FilterUsed;
            filter.SelectClosed = true;
            return c.ticked;
        });
        // OpenWithSelection opens the strategy form only, so the quick engrave form gets its
        // rectangle and command here.
        if (c.quickEngrave) {
            document.Select(document.AddRectangle(10, 10, 30, 30));
            ASSERT_TRUE(harness.Run(kQuickEngraveCommand));
        } else {
            ASSERT_NE(OpenWithSelection(), nullptr);
        }
        auto* form = dynamic_cast<uiMachiningTemplateDialog*>(ActiveForm());
        // The quick engrave form is not a uiMachiningTemplateDialog: the cast gives null and its
        // filter is reached through its own accessor.
        gxGeometryFilter& filter = form ? form->GetFilter() : Active<uiQuickEngraveDialog>()->Filter();
        filter.SelectClosed = true;
        // The link stands before the click, so Manual afterwards can only come from the unticked
        // box.
        filter.FilterUsed = true;
        if (c.ctrl)
            harness.Hooks().keysDown = {VK_CONTROL};
        Click(kIdSelectorButton);
        harness.Hooks().keysDown.clear();
        uiSetVectorSelectorDialog(nullptr);
        EXPECT_EQ(dialogs, c.dialogs);
        // Stays false when Ctrl skips the dialog, since the function that sets it never ran.
        EXPECT_EQ(openedLinked, c.dialogs > 0);
        EXPECT_EQ(harness.Control<QLabel>(kIdSelectionMode)->text(), QString::fromLatin1(c.mode));
        // The label and the filter's own flag must tell the same story; the flag is what a stored
        // link depends on.
        EXPECT_EQ(filter.FilterUsed, QString::fromLatin1(c.mode) == QStringLiteral("Automatic"));
        CloseForms();
    }
}

TEST_F(StrategyLifeCycle, SelectorFindingNothingBreaksTheLinkAndKeepsTheSelection) {
    TestStrategyForm* form = OpenWithSelection();
    ASSERT_NE(form, nullptr);
    form->GetFilter().SelectOpen = true; // there are only closed vectors
    form->GetFilter().SelectClosed = false;
    // Linked first, otherwise there would be no link to see broken.
    form->SetFilterAssociated(true);
    Click(kIdSelectorButton);
    // The rectangle selected at the start is still selected: a button press that finds nothing
    // does not cost the user the selection.
    EXPECT_EQ(document.selection.GetCount(), 1);
    EXPECT_FALSE(form->IsFilterAssociated());
    EXPECT_EQ(harness.Control<QLabel>(kIdSelectionMode)->text(), QStringLiteral("Manual"));
}

TEST_F(StrategyLifeCycle, ToolButtonsTakeTheToolChosenInTheDatabase) {
    TestStrategyForm* form = OpenWithSelection();
    ASSERT_NE(form, nullptr);
    // The job's database: one group holding a 12 mm drill, which the dialog opens on.
    mcToolDatabaseDialogOptions options;
    options.path = GetAppMachineDataManager().GetToolDatabasePath();
    {
        mcToolEntries entries;
        // A group is a pair of markers in a flat list, and the tools between start and end belong
        // to it, so the order of the three entries matters.
        auto group = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
        group->SetName(QStringLiteral("Drills"));
        entries.push_back(std::move(group));
        entries.push_back(TestDrill(7, 12.0));
        entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
        // Opening a file for writing does not create missing folders.
        QDir().mkpath(QFileInfo(options.path).absolutePath());
        // The file is closed at the end of this block, which writes out its buffer before the
        // dialog below reads the database.
        QFile file(options.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mcToolDatabaseFile::ToBytes(entries));
    }
    mcToolDatabaseDialog probe(options);
    std::unique_ptr<mcTool> stored;
    // Goes through the entries until one yields a tool. A group marker gives none, so the loop
    // passes it and stops at the drill.
    for (int i = 0; i < int(probe.Database().Entries().size()) && !stored; ++i)
        if (probe.SelectEntry(i))
            stored = probe.GetSelectedToolCopy();
    ASSERT_NE(stored, nullptr);
    const QString name = stored->GetName();

    const mcTool* before = form->GetSelectorTool(nullptr);
    // No modal answer is queued yet, so the dialog counts as cancelled and the form must keep the
    // very same tool object.
    EXPECT_FALSE(form->ChooseTool({}, false)) << "cancelled";
    EXPECT_EQ(form->GetSelectorTool(nullptr), before);

    // Taken before the move, which leaves stored null. The pointer is only compared later, never
    // followed, as the form may have freed the tool by then.
    const mcTool* given = stored.get();
    form->SetTool(std::move(stored));
    // OK this time. The database holds a single tool, so the dialog's choice has the same name but
    // must be another object.
    harness.Hooks().modalAnswers.push_back(IDOK);
    EXPECT_TRUE(form->ChooseTool({}, true));
    ASSERT_NE(form->GetSelectorTool(nullptr), nullptr);
    EXPECT_NE(form->GetSelectorTool(nullptr), given) << "the form holds the dialog's copy";
    EXPECT_EQ(form->GetSelectorTool(nullptr)->GetName(), name);
}

TEST_F(StrategyLifeCycle, StoredToolpathSelectsItsVectorsOrWhatItsLinkedFilterTakesNow) {
    gxCadContour* made = document.AddRectangle(10, 10, 30, 30);
    gxCadContour* other = document.AddRectangle(50, 50, 60, 60);
    // The entity group is built while only this rectangle is selected, so it stands for that one
    // alone.
    document.Select(made);
    mcToolpath toolpath;
    toolpath.SetEntityGroup(std::make_unique<zeEntityGroup>(&document, true));
    document.selection.Clear();
    // The other rectangle is selected before the call, so a call that changed nothing, or only
    // added to the selection, would fail.
    document.Select(other);

    ASSERT_TRUE(SelectToolpathVectors(nullptr, &toolpath));
    ASSERT_EQ(document.selection.GetCount(), 1);
    EXPECT_TRUE(made->IsSelected()) << "the vectors it was made from";

    gxGeometryFilter filter(utJobContext::Millimetres());
    filter.SelectClosed = true;
    // With the filter linked it takes precedence over the stored vectors: both rectangles are
    // closed, so 2 are selected although the toolpath was made from 1.
    filter.FilterUsed = true;
    ASSERT_TRUE(SelectToolpathVectors(&filter, &toolpath));
    EXPECT_EQ(document.selection.GetCount(), 2) << "what the linked filter takes now";
    filter.SelectClosed = false;
    filter.SelectOpen = true;
    // Finding nothing still counts as success here, and the selection is emptied. The selector
    // button, by contrast, keeps the old selection in that case.
    ASSERT_TRUE(SelectToolpathVectors(&filter, &toolpath));
    EXPECT_EQ(document.selection.GetCount(), 0) << "a linked filter finding nothing clears the selection";

    SetAppCadDocument(nullptr);
    EXPECT_FALSE(SelectToolpathVectors(nullptr, &toolpath));
}

TEST_F(StrategyLifeCycle, CloseTakesTheFormOutAndDetachesItFromTheSelection) {
    ASSERT_NE(OpenWithSelection(), nullptr);
    // The open form watches the selection as its single monitor, which is how it notices changes
    // made by hand.
    EXPECT_EQ(document.selection.Monitors().Count(), 1);
    Click(kIdClose);
    EXPECT_EQ(ActiveForm(), nullptr);
    // A monitor left behind would still be told of selection changes after its form is gone.
    EXPECT_EQ(document.selection.Monitors().Count(), 0);
}

} // namespace uiMachiningTemplateDialogTest
