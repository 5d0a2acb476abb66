// The document object: a new job's layers and state, the modified flag, the undo and redo
// commands, and closing (the save question, refusal while working).
#include "DocumentTestSupport.h"
#include "app/document/job/AppJob.h"

#include "app/document/TolvaneDocStrings.h"
#include "app/document/TolvaneJobModelGrid.h"
#include "cad/umVectorUndoRedoState.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRotaryWrapping.h"
#include "model/TolvaneModelManager.h"
#include "util/AppDefaults.h"

#include <gtest/gtest.h>

#include <numbers>

namespace TolvaneCadDocTest {

using namespace doctest;

namespace {
// Asks the document how a menu entry should look at this moment. The returned value is a snapshot,
// so a test calls this again after each change. The expectation inside also checks that the
// document recognises the id at all.
CommandUpdate Update(TolvaneCadDoc& document, int id) {
    CommandUpdate update;
    update.id = id;
    EXPECT_TRUE(document.UpdateCommand(id, update));
    return update;
}

// Builds an undo step for an object that is already on its layer. The step itself is a "create"
// state, while the id only supplies the description. That is why the menu text in the tests using
// it reads "Delete Vectors".
std::unique_ptr<umUndoRedoState> CreateState(gxCadObject* object) {
    return std::make_unique<umVectorCreateState>(kUmDeleteVectorsId, object);
}
} // namespace

using NewDocument = DocumentTest;

// The preview layer counts in GetCount() but not in GetNumUserLayers(), so a new job reports 2
// layers in total and 1 user layer. Code that walks all layers will therefore meet the preview
// layer too.
TEST_F(NewDocument, HasLayerOneAndThePreviewLayer) {
    const gxCadLayerManager& layers = document->Layers();
    EXPECT_EQ(layers.GetNumUserLayers(), 1);
    // This has to be fatal, because the next expectation dereferences the pointer.
    ASSERT_NE(layers.GetUserLayer(0), nullptr);
    EXPECT_EQ(layers.GetUserLayer(0)->GetName(), QStringLiteral("Layer 1"));
    EXPECT_NE(layers.GetLayerWithId(gxToolpathPreviewLayerId()), nullptr);
    EXPECT_EQ(layers.GetCount(), 2);
    EXPECT_EQ(layers.PeekActiveLayer(), layers.GetUserLayer(0)) << "the user layer takes new vectors";
}

// With no step to name, both entries show the bare word with no trailing space, and
// GetLastUndoStateId reports failure through its return value. The id passed in then carries no
// meaning.
TEST_F(NewDocument, IsUnmodifiedWithUndoDisabled) {
    EXPECT_FALSE(document->IsModified());
    const CommandUpdate undo = Update(*document, kDocCmdEditUndo);
    EXPECT_FALSE(undo.enabled);
    EXPECT_EQ(undo.text, QStringLiteral("Undo"));
    const CommandUpdate redo = Update(*document, kDocCmdEditRedo);
    EXPECT_FALSE(redo.enabled);
    EXPECT_EQ(redo.text, QStringLiteral("Redo"));
    UUID id;
    EXPECT_FALSE(document->GetLastUndoStateId(id));
}

TEST_F(NewDocument, IsTheOpenDocument) {
    EXPECT_EQ(GetAppCadDocument(), document.get());
    // Destroying the document must also clear the application's pointer to it. Otherwise later
    // callers of GetAppCadDocument would receive a dangling pointer.
    document.reset();
    EXPECT_EQ(GetAppCadDocument(), nullptr);
}

// The request is never passed to the document. It only has to exist while OnNewDocument runs,
// which finds it and takes over the title and the block. It must therefore be built before that
// call and stay in scope until after it.
TEST_F(NewDocument, TakesTitleAndBlockFromThePendingTemplate) {
    mcMaterialBlock block;
    block.Setup(false, 24, 12, 0.75, CENTRE, gePoint2(0, 0), Z_TOP);
    NewDocumentRequest pending(QStringLiteral("Sign"), block);
    // This second document shares the fixture's host, so host counters can include what the
    // fixture's own document did. That is how the drawing tab count below reaches 2.
    TolvaneCadDoc other(&host);
    ASSERT_TRUE(other.OnNewDocument());
    EXPECT_EQ(other.GetTitle(), QStringLiteral("Sign"));
    EXPECT_FALSE(other.IsJobInMM());
    EXPECT_DOUBLE_EQ(GetAppMaterialBlock().GetWidth(), 24.0);
    EXPECT_EQ(host.jobSetups, 0);
    EXPECT_EQ(host.drawingTabs, 2) << "the fixture's document came from a template too";
    // The vectors are compared element by element, so the order of the posted commands is checked
    // as well as their presence. Adding or moving a post in OnNewDocument means changing this
    // list.
    const std::vector<int> expected = {kDocCmdShow3dView, kDocCmdSetDocumentName, kDocCmdShow2dView,
                                       kDocCmdZoomToWorkpiece};
    EXPECT_EQ(host.posted, expected);
}

// With no request pending, OnNewDocument still succeeds. It falls back to the title "New" and asks
// the host for the job setup form once, whereas the template path above leaves that count at 0.
TEST_F(NewDocument, WithoutTemplateShowsTheJobSetupForm) {
    TolvaneCadDoc other(&host);
    ASSERT_TRUE(other.OnNewDocument());
    EXPECT_EQ(other.GetTitle(), QStringLiteral("New"));
    EXPECT_EQ(host.jobSetups, 1);
}

// The inch values are constants of their own, not results of a division. 0.01 mm / 25.4 gives
// 0.0003937..., which the first matches to the digits written, but 0.001 / 25.4 would give
// 0.00003937 while 0.00004 is expected. EXPECT_DOUBLE_EQ is strict enough to fail if either were
// computed instead.
TEST_F(NewDocument, ToleranceFollowsTheJobUnits) {
    EXPECT_DOUBLE_EQ(document->GetContourCopyTolerance(), 0.01);
    EXPECT_DOUBLE_EQ(document->GetDefaultTolerance(), 0.001);
    // Only the application's material block changes here and the document is not told. The
    // tolerances must therefore be looked up from the block's units on each call, not stored when
    // the job is created.
    GetAppMaterialBlock().SetInMM(false, false);
    EXPECT_DOUBLE_EQ(document->GetContourCopyTolerance(), 0.0003937007874);
    EXPECT_DOUBLE_EQ(document->GetDefaultTolerance(), 0.00004);
}

using UndoCommands = DocumentTest;

// Adding a step is enough to mark the job modified, so the caller need not set the flag itself.
// The menu text is the plain word, a space and the step's description.
TEST_F(UndoCommands, AddUndoStateMarksModifiedAndEnablesUndo) {
    gxCadObject* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 10));
    ASSERT_TRUE(document->AddUndoState(CreateState(square)));
    EXPECT_TRUE(document->IsModified());
    const CommandUpdate undo = Update(*document, kDocCmdEditUndo);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text, QStringLiteral("Undo Delete Vectors"));
    UUID id;
    EXPECT_TRUE(document->GetLastUndoStateId(id));
}

// Description id 0 stands for a step without a name. The entry is still enabled, because that
// depends on there being a step and not on its text.
TEST_F(UndoCommands, StepWithoutDescriptionReadsThePlainWord) {
    gxCadObject* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 10));
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umVectorCreateState>(0, square)));
    const CommandUpdate undo = Update(*document, kDocCmdEditUndo);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text, QStringLiteral("Undo"));
}

// The refusal must come before the modified flag is set. Otherwise a failed call would make an
// untouched job ask to be saved on closing.
TEST_F(UndoCommands, NullStateIsRefusedAndLeavesTheJobUnmodified) {
    EXPECT_FALSE(document->AddUndoState(nullptr));
    EXPECT_FALSE(document->IsModified());
}

// The square is put on the layer first and the step merely records it, so undo takes the layer
// from 1 object to 0 and redo back to 1. The same step moves between the two lists, which is why
// redo shows the description that was given for undo.
TEST_F(UndoCommands, UndoThenRedoMovesTheStepAcross) {
    gxCadObject* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 10));
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umVectorCreateState>(kUmCreateVectorsId, square)));
    EXPECT_TRUE(document->RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ActiveLayer().GetCount(), 0);
    const CommandUpdate redo = Update(*document, kDocCmdEditRedo);
    EXPECT_TRUE(redo.enabled);
    EXPECT_EQ(redo.text, QStringLiteral("Redo Create Vector(s)"));
    EXPECT_TRUE(document->RunCommand(kDocCmdEditRedo));
    EXPECT_EQ(ActiveLayer().GetCount(), 1);
}

TEST_F(UndoCommands, WhileWorkingNothingHappens) {
    gxCadObject* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 10));
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umVectorCreateState>(kUmCreateVectorsId, square)));
    // The document consults this application-wide state in two places: when it reports a command's
    // state and when it runs one. Both are tried here, since a greyed menu entry does not stop
    // code that runs the id directly.
    SetAppWorking(true);
    EXPECT_FALSE(Update(*document, kDocCmdEditUndo).enabled);
    document->RunCommand(kDocCmdEditUndo);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1);
    EXPECT_EQ(ActiveLayer().GetCount(), 1);
}

// Undoing the creation takes one of the two selected vectors off the layer. The selection
// afterwards must hold just the other one, because an entry for the removed vector would point at
// something no longer in the drawing.
TEST_F(UndoCommands, SurvivingSelectionIsSelectedAgain) {
    gxCadContour* kept = PutContour(ActiveLayer(), cadtest::Square(0, 0, 10));
    gxCadContour* added = PutContour(ActiveLayer(), cadtest::Square(20, 0, 10));
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umVectorCreateState>(kUmCreateVectorsId, added)));
    Select(kept);
    Select(added);
    document->RunCommand(kDocCmdEditUndo);
    ASSERT_EQ(document->Selection().GetCount(), 1);
    EXPECT_EQ(document->Selection().GetHead(), kept);
}

using Closing = DocumentTest;

// CanCloseFrame answers false even when closing is allowed. Consent shows up as a posted
// kDocCmdFileClose instead, so a caller must not read false as "the user cancelled".
TEST_F(Closing, UnmodifiedClosesWithoutAsking) {
    EXPECT_FALSE(document->CanCloseFrame()) << "the frame is never closed directly";
    EXPECT_TRUE(hooks.boxes.empty());
    // The braces make a list with one element, the command id. Parentheses would make a vector of
    // that many zeros.
    EXPECT_EQ(host.posted, std::vector<int>{kDocCmdFileClose});
}

TEST_F(Closing, ModifiedAsksAndCancelKeepsIt) {
    gxCadObject* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 10));
    document->AddUndoState(CreateState(square));
    // Replies are queued before the call that raises the question, because the message box is
    // answered from this list and no real dialog waits.
    hooks.answers = {IDCANCEL};
    EXPECT_FALSE(document->CanCloseFrame());
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text,
              QStringLiteral("<h2><font color='maroon'>File changed ...</font></h2><br><hr><br>\n"
                             "You have made changes to 'New'\n\nDo you want to save your changes?"));
    // The style also carries bits for the icon and the default button. The mask leaves just the
    // button set, so those may change without failing the test.
    EXPECT_EQ(hooks.boxes[0].style & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
    EXPECT_TRUE(host.posted.empty());
    EXPECT_TRUE(document->IsModified());
}

// Answering No discards the changes by clearing the modified flag and then posting the close. The
// order matters: when the posted command runs later it checks the job again, and a flag still set
// would bring up the question a second time.
TEST_F(Closing, ModifiedAnsweredNoCloses) {
    gxCadObject* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 10));
    document->AddUndoState(CreateState(square));
    hooks.answers = {IDNO};
    EXPECT_FALSE(document->CanCloseFrame());
    EXPECT_EQ(host.posted, std::vector<int>{kDocCmdFileClose});
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(host.saves, 0);
    // The test host only records posted commands, so the close is run by hand here to play the
    // part of the message loop. The forms are told and the frame is closed once each.
    document->RunCommand(kDocCmdFileClose);
    EXPECT_EQ(hooks.boxes.size(), 1u) << "the posted close asks no second time";
    EXPECT_EQ(host.formClosings, 1);
    EXPECT_EQ(host.closes, 1);
}

// A failed save counts like Cancel: nothing is posted and the flag stays set, so the work is
// neither lost nor taken as saved. The save is tried once, without a retry.
TEST_F(Closing, YesWithAFailedSaveKeepsIt) {
    document->SetModifiedFlag(true);
    hooks.answers = {IDYES};
    host.saveResult = false;
    EXPECT_FALSE(document->CanCloseFrame());
    EXPECT_EQ(host.saves, 1);
    EXPECT_TRUE(host.posted.empty());
    EXPECT_TRUE(document->IsModified());
}

// The question is shown as HTML, so a title containing < or > has to be escaped. Unescaped, "a<b>"
// would lose its "<b>" to the markup and switch the rest to bold.
TEST_F(Closing, TitleIsEscapedInTheQuestion) {
    document->SetTitle(QStringLiteral("a<b>"));
    document->SetModifiedFlag(true);
    hooks.answers = {IDCANCEL};
    document->CanCloseFrame();
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("'a&lt;b&gt;'")));
}

// A long operation still holds the job: closing must wait, not ask and close under it.
TEST_F(Closing, RefusedWhileWorking) {
    document->SetModifiedFlag(true);
    // The queued No would let the close go through if the question were asked. A missing check for
    // the working state thus shows up as a box, a posted command and a cleared flag.
    hooks.answers = {IDNO};
    SetAppWorking(true);
    EXPECT_FALSE(document->CanCloseFrame());
    // SaveModified is tried on its own because it can be reached without CanCloseFrame. It has to
    // refuse by itself, and false tells its caller not to go on closing.
    EXPECT_FALSE(document->SaveModified());
    document->RunCommand(kDocCmdFileClose);
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_TRUE(host.posted.empty());
    EXPECT_EQ(host.closes, 0);
    EXPECT_TRUE(document->IsModified());
}

// Only the folder and the last extension are dropped, so "cabinet door.v2.gvx" gives "cabinet
// door.v2" and the inner dot survives. With no path set, the title is left alone and not emptied.
TEST_F(Closing, SetDocumentNameTakesTheFileTitle) {
    document->SetDocumentName();
    EXPECT_EQ(document->GetTitle(), QStringLiteral("New")) << "no path: unchanged";
    document->SetPathName(QStringLiteral("/jobs/cabinet door.v2.gvx"));
    document->SetDocumentName();
    EXPECT_EQ(document->GetTitle(), QStringLiteral("cabinet door.v2"));
}

using ToolRequests = DocumentTest;

TEST_F(ToolRequests, GoToTheApplicationThroughTheHost) {
    gxToolCommand request;
    request.commandId = kGxCmdDelete;
    EXPECT_TRUE(document->PostToolCommand(request));
    EXPECT_EQ(host.toolCommands, std::vector<int>{kGxCmdDelete});
    // Earlier steps may already have caused updates, so the test compares with the count before.
    // Clearing the selection must add exactly one.
    const int before = host.selectionStatusUpdates;
    document->ClearSelection();
    EXPECT_EQ(host.selectionStatusUpdates, before + 1);
    EXPECT_FALSE(TolvaneCadDoc().PostToolCommand(request)) << "a document without host: nobody takes it";
}

// Storing through the framework's archive writes no bytes and just shows a message. Job data must
// not be expected from this route.
TEST_F(NewDocument, FrameworkSerializationOnlyComplains) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    document->Serialize(ar);
    EXPECT_TRUE(bytes.isEmpty());
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral(" TolvaneCadDoc::Serialize called!"));
    // QRect built from two points takes them as its corners, so this is a rectangle one unit wide
    // and high at (-1, -1). The four-number constructor would take the last two as width and
    // height and give a different value.
    EXPECT_EQ(document->GetNotesPlacement(), QRect(QPoint(-1, -1), QPoint(-1, -1)));
    EXPECT_TRUE(document->IsPaneLayoutSavable());
}

// ---- Rotary wrap settings -----------------------------------------------------------------------

namespace {
// Rotary wrapping belongs to the application and not to the document, so it would carry over into
// the next test. Resetting it in the destructor also covers a test that a failed ASSERT ends
// early.
class WrapSettings : public DocumentTest {
protected:
    ~WrapSettings() override { ResetRotaryWrapping(); }
    // A job of the given units and width (50 high, 10 thick, Z zero on top).
    void SetJob(bool inMM, double width) {
        GetAppMaterialBlock().Setup(inMM, width, 50, 10, BLC, gePoint2(0, 0), Z_TOP);
    }
    // Looks a setting up by name and type without adding it. GetWrapParameters is no substitute
    // for this check, because on a wrapped job it adds the settings that are missing.
    bool Has(const char* key, int type) { return document->ParameterExists(QString::fromLatin1(key), type); }
};

// The stored diameter is in the units named by wrapInMM, the expected one in the units of the job.
struct UnitsCase {
    bool jobInMM;
    bool wrapInMM;
    double storedDiameter;
    double expectedDiameter;
};
} // namespace

TEST_F(WrapSettings, AxisWithoutDiameterTakesTheMaterialWidthAsTheCircumference) {
    // A width of 100 x pi, wrapped once round, gives a diameter of width / pi = 100. The diameter
    // stored below is 0, which means "not given" and triggers this calculation.
    SetJob(true, 100.0 * std::numbers::pi);
    document->SetInt(QStringLiteral("WrapAxis"), 2);
    document->SetDouble(QStringLiteral("WrapDiameter"), 0.0);
    EXPECT_TRUE(document->IsWrappedModel());
    TolvaneWrapParameters parameters;
    // Preset to the opposite of what is expected, so that the check below proves the field was
    // written and not just left at its start value.
    parameters.axisIsX = true;
    ASSERT_TRUE(document->GetWrapParameters(parameters));
    EXPECT_NEAR(parameters.diameter, 100.0, 1e-9);
    EXPECT_FALSE(parameters.axisIsX);
    EXPECT_TRUE(parameters.zOnSurface) << "the default";
    EXPECT_TRUE(parameters.userCanChange) << "the default";
    EXPECT_TRUE(Has("WrapInMM", UTP_BOOL)) << "missing settings are added with their defaults";
}

TEST_F(WrapSettings, DiameterInOtherUnitsIsConvertedToTheJobs) {
    // The first two rows convert by 25.4 in each direction: 2 in x 25.4 = 50.8 mm and back. The
    // last two have equal units and must come through unchanged.
    const UnitsCase cases[] = {
        {true, false, 2.0, 50.8},
        {false, true, 50.8, 2.0},
        {true, true, 30.0, 30.0},
        {false, false, 1.5, 1.5},
    };
    for (const UnitsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "job in mm " << c.jobInMM << ", diameter in mm " << c.wrapInMM);
        // All rows use the same document, so each pass has to set the job's units and all three
        // wrap settings again. A value left out would carry over from the row before.
        SetJob(c.jobInMM, 100.0);
        document->SetInt(QStringLiteral("WrapAxis"), 1);
        document->SetBool(QStringLiteral("WrapInMM"), c.wrapInMM);
        document->SetDouble(QStringLiteral("WrapDiameter"), c.storedDiameter);
        TolvaneWrapParameters parameters;
        ASSERT_TRUE(document->GetWrapParameters(parameters));
        EXPECT_NEAR(parameters.diameter, c.expectedDiameter, 1e-6);
        EXPECT_TRUE(parameters.axisIsX);
    }
}

TEST_F(WrapSettings, UnwrappingAPlainJobAddsNoParameter) {
    EXPECT_FALSE(document->IsWrappedModel());
    TolvaneWrapParameters parameters;
    EXPECT_FALSE(document->GetWrapParameters(parameters)) << "not wrapped";
    // Taken after the read above, so the comparison covers just the two calls that unwrap. Neither
    // may leave a wrap setting behind in a job that never had one.
    const int before = document->m_parameters.GetCount();
    document->SetWrappedModel(TolvaneWrapParameters{});
    document->ClearWrappedModel();
    EXPECT_EQ(document->m_parameters.GetCount(), before);
    EXPECT_FALSE(Has("WrapAxis", UTP_INT));
}

TEST_F(WrapSettings, SetWrappedModelKeepsTheSettingsAndZeroUnwraps) {
    TolvaneWrapParameters wanted;
    wanted.diameter = 40.0;
    wanted.zOnSurface = false;
    wanted.axisIsX = true;
    wanted.userCanChange = false;
    document->SetWrappedModel(wanted);
    EXPECT_TRUE(document->IsWrappedModel());
    // The fallback -1 is not one of the axis codes, so a missing setting could not pass for a
    // stored one. The codes seen in this test are 0 for not wrapped, 1 for X and 2 for Y.
    EXPECT_EQ(document->GetInt(QStringLiteral("WrapAxis"), -1, false), 1);
    EXPECT_TRUE(document->GetBool(QStringLiteral("WrapInMM"), false, false)) << "the job's units";
    TolvaneWrapParameters read;
    ASSERT_TRUE(document->GetWrapParameters(read));
    EXPECT_DOUBLE_EQ(read.diameter, 40.0);
    EXPECT_FALSE(read.zOnSurface);
    EXPECT_TRUE(read.axisIsX);
    EXPECT_FALSE(read.userCanChange);

    wanted.axisIsX = false;
    document->SetWrappedModel(wanted);
    EXPECT_EQ(document->GetInt(QStringLiteral("WrapAxis"), -1, false), 2);
    // A zero diameter unwraps the job. The axis setting then stays in the job with the value 0 and
    // is not removed, unlike a plain job, where it is never added.
    wanted.diameter = 0.0;
    document->SetWrappedModel(wanted);
    EXPECT_EQ(document->GetInt(QStringLiteral("WrapAxis"), -1, false), 0);
    EXPECT_FALSE(document->IsWrappedModel());
}

// The drawing is wrapped but the job stores no wrap settings, so the values are worked out from
// the display. The thickness serves as radius: 2 x 18 = 36. Reading them must not write them into
// the job, which the last line checks.
TEST_F(WrapSettings, WrappedDrawingWithoutSettingsUsesTheThicknessAsRadius) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, GetAppMaterialBlock(), 0.0));
    document->UpdateWrappedDisplay();
    EXPECT_TRUE(document->IsWrappedModel());
    TolvaneWrapParameters parameters;
    ASSERT_TRUE(document->GetWrapParameters(parameters));
    EXPECT_NEAR(parameters.diameter, 36.0, 1e-9) << "twice the 18 mm thickness";
    EXPECT_TRUE(parameters.axisIsX);
    EXPECT_FALSE(parameters.zOnSurface);
    EXPECT_TRUE(parameters.userCanChange);
    EXPECT_FALSE(Has("WrapAxis", UTP_INT));
}

TEST_F(WrapSettings, WrappingTakesTheJobsDiameterNotTheThickness) {
    TolvaneWrapParameters wanted;
    wanted.diameter = 40.0;
    document->SetWrappedModel(wanted);
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapY, GetAppMaterialBlock(), 0.0));
    document->UpdateWrappedDisplay();
    EXPECT_EQ(GetRotaryWrapping().mode, kRotaryWrapY);
    // The two candidates lie far apart: 40 x pi is about 125.66, while twice the 18 mm thickness
    // would give 36 x pi, about 113.10. The tolerance cannot confuse them.
    EXPECT_NEAR(GetRotaryWrapping().circumference, 40.0 * std::numbers::pi, 1e-3);
}

TEST_F(NewDocument, OriginIn3dViewFollowsTheSetting) {
    // The setting lives in the application defaults and outlasts the document, so the old value is
    // put back at the end. The checks in between are non-fatal, which means the restore is reached
    // even if one fails.
    const bool saved = AppDefaults::Get3dViewDrawOrigin();
    document->Show3dViewOrigin(true, false);
    EXPECT_TRUE(document->Is3dViewOriginShown());
    EXPECT_TRUE(AppDefaults::Get3dViewDrawOrigin());
    document->Show3dViewOrigin(false, true);
    EXPECT_FALSE(document->Is3dViewOriginShown());
    AppDefaults::Set3dViewDrawOrigin(saved);
}

// Every argument is a string, and %d takes the next one just as %s does. "%%" gives a percent sign
// and uses up no argument. A conversion with no argument left becomes empty text, so "%d and %d"
// with one value ends after "and ".
TEST(TolvaneFormatText, FillsCConversionsInOrder) {
    EXPECT_EQ(TolvaneFormatText(QStringLiteral("%d open, %d left, 100%% of '%s'"),
                                {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("x")}),
              QStringLiteral("3 open, 4 left, 100% of 'x'"));
    EXPECT_EQ(TolvaneFormatText(QStringLiteral("%d and %d"), {QStringLiteral("1")}),
              QStringLiteral("1 and "));
}

TEST_F(NewDocument, TheModelingPlaneAndWorkingModelPreviewToggleAndShowTheirState) {
    EXPECT_TRUE(Update(*document, kDocCmdToggleModelingPlane).checked) << "the plane starts shown";
    EXPECT_TRUE(document->RunCommand(kDocCmdToggleModelingPlane));
    EXPECT_FALSE(document->GetModelManager().IsModelingPlaneVisible());
    EXPECT_FALSE(Update(*document, kDocCmdToggleModelingPlane).checked);
    // Checked after the plane has been toggled, which shows that the two switches do not affect
    // each other.
    EXPECT_FALSE(Update(*document, kDocCmdToggleWorkingModelPreview).checked) << "off at start";
    EXPECT_TRUE(document->RunCommand(kDocCmdToggleWorkingModelPreview));
    EXPECT_TRUE(Update(*document, kDocCmdToggleWorkingModelPreview).checked);
    EXPECT_TRUE(document->IsWorkingModelPreviewShown());
}

TEST(JobModelGrid, CellsAreAboutSquareAndTheMarginGrowsEverySide) {
    mcMaterialBlock block;
    // Without a valid block the count is 0, and callers have to test for it before dividing by it
    // or allocating cells.
    EXPECT_EQ(GetJobModelGridSize(block, {}).nx, 0) << "no block, no grid";
    ASSERT_TRUE(block.Setup(true, 100, 50, 10, BLC, gePoint2(0, 0), Z_TOP));
    const JobModelGrid plain = GetJobModelGridSize(block, {});
    // The block is twice as wide as it is high, so square cells need nx = 2 x ny. 1414 x 707 is
    // close to 1,000,000 cells, and sqrt(2 x 1,000,000) = 1414.2.
    EXPECT_EQ(plain.nx, 1414);
    EXPECT_EQ(plain.ny, 707);
    EXPECT_EQ(plain.box.min.x, 0.0);
    const JobModelGrid asked = GetJobModelGridSize(block, {false, 80000, 0});
    // 80000 cells over 100 x 50 mm: nx = sqrt(80000 x 2) = 400 and ny = 200, so a cell measures
    // 0.25 mm.
    EXPECT_EQ(asked.nx, 400);
    EXPECT_EQ(asked.ny, 200);
    // One below the limit, the asked count is ignored and the setting 2 decides: 2828 across is
    // about 4,000,000 cells. At the limit itself the asked count holds, and 141 across is about
    // 10,000 cells.
    EXPECT_EQ(GetJobModelGridSize(block, {false, kSmallestCellCountAsked - 1, 2}).nx, 2828)
        << "small counts take the setting's";
    EXPECT_EQ(GetJobModelGridSize(block, {false, kSmallestCellCountAsked, 2}).nx, 141)
        << "the smallest asked";
    // Cell 0.25 mm: m = round(10 x tan 2 degrees / 0.25) + 2 = 1 + 2 = 3 cells a side.
    const JobModelGrid margin = GetJobModelGridSize(block, {true, 80000, 0});
    // Three extra cells on both sides: 400 + 6 = 406 and 200 + 6 = 206. The box grows by 3 x 0.25
    // = 0.75 mm a side, so the cell size stays the same.
    EXPECT_EQ(margin.nx, 406);
    EXPECT_EQ(margin.ny, 206);
    EXPECT_DOUBLE_EQ(margin.box.min.x, -0.75);
    EXPECT_DOUBLE_EQ(margin.box.max.y, 50.75);
}

} // namespace TolvaneCadDocTest
