// The save form: its checks of the toolpaths against the chosen post-processor, the list of
// what will be written, the file it writes, and the set-up of wrapped output.
#include "ToolpathFormTestSupport.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"

#include "Rs274Runner.h"
#include "forms/toolpath/ToolpathSaveForm.h"
#include "forms/toolpath/uiRotaryMcDialog.h"
#include "machining/mcDicedBorders.h"
#include "machining/mcDicedPanelManager.h"
#include "machining/mcMachineController.h"
#include "machining/mcPostProcessorList.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcSaverTexts.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "util/gui/utProgressWidget.h"
#include "util/gui/utQtUiHooks.h"
#include "util/utBackgroundWork.h"
#include "util/utDiagnostics.h"
#include "util/utFileDialogFolders.h"
#include "util/utParameterList.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

namespace ToolpathSaveFormTest {

using namespace toolpathformtest;

namespace {
// Each test adds toolpaths to the application's toolpath manager, selects a loaded post, opens the
// form through its command and reads the controls by id. File dialogs, message boxes and modal
// dialogs are answered from lists in harness.Hooks(), so an answer has to be queued before the
// click that uses it, and the hooks also record what was shown.
class SaveForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        // The setting is static, so it outlives any one form. It is put back to off here because
        // several tests turn it on, and the next one would otherwise check all visible toolpaths
        // instead of the current one.
        ToolpathSaveForm::SetOutputVisible(false);
    }

    // A drilling toolpath over a 20 mm square at (x, y) with that tool, visible, at the end.
    mcToolpath* AddToolpath(const QString& name, std::unique_ptr<mcTool> tool, double x = 10, double y = 10) {
        // Toolpaths of one test share `position`, so they differ only in name, tool and place.
        return AddDrillToolpath(name, *tool, position, x, y);
    }

    // Selects the loaded post-processor of that name.
    void SelectPost(const QString& name) {
        mcPostProcessorList& list = mcPostProcessorList::Instance();
        // The loop runs to the end, so of two entries with the same name the last is selected. An
        // unknown name leaves the earlier selection in place, which is why the name is checked
        // below as well as the pointer.
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetEntries()[size_t(i)].name == name)
                list.SetSelectedIndex(i);
        // A failed ASSERT here leaves only this helper, not the test that called it; the test goes
        // on with whatever post is selected.
        ASSERT_NE(list.GetSelectedPost(), nullptr);
        ASSERT_EQ(list.GetSelectedPost()->name, name);
    }

    ToolpathSaveForm* Open() {
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. Callers check the returned pointer themselves before they use the form.
        EXPECT_TRUE(harness.Run(kSaveToolpathCommand));
        return Active<ToolpathSaveForm>();
    }
    QString Message() { return harness.Control<QLabel>(kIdSaveMessage)->text(); }
    // A message as the form shows it.
    static QString Shown(const QString& text) { return utQtUiHooks::ToRichText(text); }
    bool SaveEnabled() { return harness.Control<QPushButton>(kIdSaveButton)->isEnabled(); }
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false
    // whenever a parent window is not on screen, and so could not tell the two apart.
    bool MessageShown() { return !harness.Control<QLabel>(kIdSaveMessage)->isHidden(); }
    QString List() { return harness.Control<QPlainTextEdit>(kIdToolpathList)->toPlainText(); }

    // Filled by a lambda because the type needs a job context to be constructed. It runs with the
    // fixture's constructor, so the context is taken before SetUp.
    mcToolpathPosData position = [] {
        mcToolpathPosData p{utJobContext::FromApp()};
        p.InMM = true;
        p.SafeZGap = 6.0;
        p.StartZGap = 2.0;
        p.HomeZ = 20.0f;
        return p;
    }();
};

// A file that cannot be opened reads as empty, just like one with no contents. Tests that compare
// two files therefore check first that one of them is not empty; two missing files would otherwise
// count as equal.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// With visible output on, both toolpaths go into one file. They need tools 1 and 2, and the
// selected post has no tool change, so the form shows the message and disables Save.
TEST_F(SaveForm, DifferentToolsWithoutToolChangeAreRefused) {
    AddToolpath(QStringLiteral("Small"), TestDrill(1, 3.0));
    AddToolpath(QStringLiteral("Large"), TestDrill(2, 6.0));
    SelectPost(QStringLiteral("Grbl (mm)"));
    ToolpathSaveForm::SetOutputVisible(true);
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(MessageShown());
    EXPECT_EQ(Message(), Shown(uiToolpathText(kTextToolsDifferNoToolChange)));
    EXPECT_FALSE(SaveEnabled());
    // The refusal stands out, yet in type near the form's own, not the largest rich text has.
    QTextDocument shown;
    const QLabel* label = harness.Control<QLabel>(kIdSaveMessage);
    // The label's font is the base for sizes the rich text gives relatively, so the document
    // resolves them as the label does.
    shown.setDefaultFont(label->font());
    shown.setHtml(Message());
    // QFontInfo gives the size of the font really used, in pixels, also where the requested font
    // is set in points.
    const int formPixels = QFontInfo(label->font()).pixelSize();
    int largest = 0;
    // Walks each run of equally formatted text in the message and keeps the largest size found.
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            largest = std::max(largest, QFontInfo(it.fragment().charFormat().font()).pixelSize());
    EXPECT_GE(largest, formPixels);
    // One and a half times the form's type at most, in whole pixels: for 16 px the limit is 24,
    // for 13 px it is 19.
    EXPECT_LE(largest, formPixels * 3 / 2) << "form type " << formPixels << " px";
}

// The same two toolpaths and post as in the refusal above. With visible output off only the
// toolpath added last, which is the current one, would be written, so there is a single tool and
// nothing to refuse.
TEST_F(SaveForm, OnlyTheCurrentToolpathIsCheckedWhenVisibleOutputIsOff) {
    AddToolpath(QStringLiteral("Small"), TestDrill(1, 3.0));
    AddToolpath(QStringLiteral("Large"), TestDrill(2, 6.0));
    SelectPost(QStringLiteral("Grbl (mm)"));
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(MessageShown());
    EXPECT_TRUE(SaveEnabled());
    EXPECT_EQ(List(), QStringLiteral("Large\n       [2] Drill (6 mm)\n")) << "the current toolpath only";
}

TEST_F(SaveForm, TwoToolsUnderOneNumberAreNamedEarlierFirst) {
    AddToolpath(QStringLiteral("Roughing"), TestDrill(1, 6.0));
    AddToolpath(QStringLiteral("Same tool"), TestDrill(1, 6.0));
    // The third toolpath is the one in conflict: tool 1 is 3 mm here and 6 mm in the two before
    // it. Of those two the message has to name "Roughing", the first to use the number, and not
    // its nearer neighbour.
    AddToolpath(QStringLiteral("Finishing"), TestDrill(1, 3.0));
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    ToolpathSaveForm::SetOutputVisible(true);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Message(),
              Shown(uiFormatToolpathText(kTextToolNumberShared,
                                         {QStringLiteral("Roughing"), QStringLiteral("Finishing"), 1})));
    // Looks for the name itself, because the comparison above would also hold if the formatting
    // lost the names on both sides.
    EXPECT_TRUE(Message().contains(QStringLiteral("'Roughing'")));
    EXPECT_FALSE(SaveEnabled());
    // Index 2 is "Finishing". The form is still open, so it has to repeat its checks when
    // visibility changes in the manager, without being opened again.
    GetAppToolpathManager().SetToolpathVisible(2, false);
    EXPECT_TRUE(SaveEnabled()) << "the same tool twice is accepted";
    EXPECT_EQ(List(),
              QStringLiteral("Roughing\n       [1] Drill (6 mm)\nSame tool\n       [1] Drill (6 mm)\n"));
}

TEST_F(SaveForm, NoToolpathsOrNoneVisibleIsSaid) {
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    ToolpathSaveForm::SetOutputVisible(true);
    ASSERT_NE(Open(), nullptr);
    // Compared as it stands, without Shown(): this message and the next are not turned into rich
    // text as the refusals are.
    EXPECT_EQ(Message(), uiToolpathText(kTextNoToolpaths));
    // The form stays open throughout, so the second message also shows that it follows toolpaths
    // being added and hidden.
    AddToolpath(QStringLiteral("Hidden"), TestDrill(1, 6.0));
    GetAppToolpathManager().HideAllToolpaths();
    EXPECT_EQ(Message(), uiToolpathText(kTextNoVisibleToolpaths));
    EXPECT_FALSE(SaveEnabled());
}

// Saves through the form, writes the same toolpaths straight through mcToolpathWriter and compares
// the bytes, then lets the rs274 interpreter read the saved file. The first part shows that the
// form adds or loses nothing, the second that the program can be run.
TEST_F(SaveForm, SavedFileEqualsTheWritersAndTheInterpreterAcceptsIt) {
    AddToolpath(QStringLiteral("Holes 6"), TestDrill(1, 6.0), 10, 10);
    AddToolpath(QStringLiteral("Holes 3"), TestDrill(2, 3.0), 60, 40);
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    ToolpathSaveForm::SetOutputVisible(true);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(SaveEnabled()) << Message().toStdString();

    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("from-form.ngc"));
    harness.Hooks().fileAnswers.push_back(saved);
    Click(kIdSaveButton);
    ASSERT_EQ(harness.Hooks().fileDialogs.size(), 1u);
    // The name offered is that of the first toolpath to be written, not of the current one, which
    // is the last added.
    EXPECT_EQ(harness.Hooks().fileDialogs[0].fileName, QStringLiteral("Holes 6"));
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << Boxes();

    // The same selection as the form makes here: all toolpaths, in the manager's order, as none is
    // hidden.
    mcToolpathSelection selection;
    for (int i = 0; i < GetAppToolpathManager().GetCount(); ++i)
        selection.toolpaths.push_back(GetAppToolpathManager().GetToolpath(i));
    selection.currentIndex = GetAppToolpathManager().GetCurrentIndex();
    const QString direct = dir.filePath(QStringLiteral("from-writer.ngc"));
    mcToolpathOutputInfo info;
    utParameterList postParameters;
    ASSERT_TRUE(
        mcToolpathWriter(selection, postParameters, nullptr, nullptr, QString(), GetAppMaterialBlock())
            .RunPostProcessor(direct, *mcPostProcessorList::Instance().GetSelectedPost(), true, info));
    const QByteArray bytes = ReadAll(saved);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, ReadAll(direct));
    // T2 is the tool of the second toolpath only, so it cannot be in the file if just the first
    // was written.
    EXPECT_TRUE(bytes.contains("T2")) << "both toolpaths went out";

    // The interpreter needs a table with the tools the program calls. Numbers and diameters match
    // the two drills above: T1 is 6 mm and T2 is 3 mm.
    const QString tools = dir.filePath(QStringLiteral("tools.tbl"));
    {
        // The block ends the life of the file object, which flushes and closes the table before
        // the interpreter reads it.
        QFile table(tools);
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("T1 P1 Z0 D6 ;drill\nT2 P2 Z0 D3 ;small drill\n");
    }
    const Rs274Runner runner(dir.path(), tools);
    // Without the interpreter the test fails rather than passing with the check left out.
    ASSERT_TRUE(runner.Available()) << "rs274 is needed for this check";
    const Rs274Runner::Result result = runner.Run(saved);
    EXPECT_TRUE(result.accepted) << result.messages.toStdString();
    // Accepting a program that does nothing would not be enough; the run must also give canonical
    // commands.
    EXPECT_FALSE(Rs274Runner::ParseCanonical(result.canonical).empty());
}

// First checks which toolpaths the form walks through, with and without the visible filter, then
// saves and checks the parameters that the output leaves behind in the application's list.
TEST_F(SaveForm, TheToolpathsToSaveAndTheValuesScriptsReadAfterSave) {
    mcToolpath* first = AddToolpath(QStringLiteral("First"), TestDrill(1, 6.0), 10, 10);
    AddToolpath(QStringLiteral("Hidden"), TestDrill(1, 6.0), 40, 10);
    mcToolpath* last = AddToolpath(QStringLiteral("Last"), TestDrill(1, 6.0), 70, 10);
    GetAppToolpathManager().SetToolpathVisible(1, false);
    // The current toolpath has to be the first one here, since the calls without visibleOnly start
    // from it and the last one added would be current otherwise.
    GetAppToolpathManager().SetCurrentToolpath(first);
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    ToolpathSaveForm::SetOutputVisible(true);
    ToolpathSaveForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetFirstToolpath(false), first) << "without visibleOnly: the current toolpath";
    EXPECT_EQ(form->GetFirstToolpath(true), first);
    EXPECT_EQ(form->GetNextToolpath(first, true), last) << "the hidden toolpath is skipped";
    EXPECT_EQ(form->GetNextToolpath(last, true), nullptr);
    // Without visibleOnly the output is the current toolpath alone, so nothing follows it even
    // though two more exist.
    EXPECT_EQ(form->GetNextToolpath(first, false), nullptr);

    // The open job's file names the output for the scripts.
    QTemporaryDir dir;
    TolvaneCadDoc job;
    job.SetPathName(dir.filePath(QStringLiteral("Sign board.gvx")));
    SetAppCadDocument(&job);
    // Planted before the save so that the last check can tell a list that was emptied first from
    // one that was only added to.
    GetAppPostParameters().SetString(QStringLiteral("ppStale"), QStringLiteral("from before"));
    harness.Hooks().fileAnswers.push_back(dir.filePath(QStringLiteral("out.ngc")));
    Click(kIdSaveButton);
    // Put back while `job` still exists; the application would otherwise be left with a pointer to
    // a destroyed document when the test returns.
    SetAppCadDocument(&document);
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << Boxes();
    utParameterList& values = GetAppPostParameters();
    auto text = [&](const char* name) {
        return values.GetString(QString::fromLatin1(name), QString(), false);
    };
    // FileName is the job's name without folder or extension, FilePath the complete path. Both
    // come from the job and not from out.ngc, the file chosen in the dialog.
    EXPECT_EQ(text("FileName"), QStringLiteral("Sign board"));
    EXPECT_EQ(text("FilePath"), dir.filePath(QStringLiteral("Sign board.gvx")));
    EXPECT_EQ(text("ppToolpathName_1"), QStringLiteral("First"));
    // Numbers count the toolpaths written, not their places in the manager: "Last" is third there
    // but gets 2, since the hidden one is passed over and leaves no gap.
    EXPECT_EQ(text("ppToolpathName_2"), QStringLiteral("Last"));
    EXPECT_EQ(values.GetInt(QStringLiteral("ppNumToolpathsOutput"), 0, false), 2);
    EXPECT_FALSE(values.ParameterExists(QStringLiteral("ppStale"), UTP_STRING))
        << "each output fills it afresh";
}

// Machine files go first beside the job, then where the last one went; without a job's file the
// dialog starts in the documents folder, never in the process's working folder.
TEST_F(SaveForm, TheSaveDialogStartsBesideTheJobThenWhereTheLastFileWent) {
    AddToolpath(QStringLiteral("Holes 6"), TestDrill(1, 6.0));
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    ASSERT_NE(Open(), nullptr);
    QTemporaryDir dir;
    const QString jobs = dir.filePath(QStringLiteral("jobs")),
                  output = dir.filePath(QStringLiteral("output"));
    QDir().mkpath(jobs);
    QDir().mkpath(output);

    // No answer is queued, which the harness treats as a cancelled dialog. No job file is set yet
    // either, so this is the case without a job's folder.
    Click(kIdSaveButton); // cancelled
    TolvaneCadDoc job;
    job.SetPathName(jobs + QStringLiteral("/Sign board.gvx"));
    SetAppCadDocument(&job);
    // Used up in order by the next clicks: the empty answer cancels the second dialog, the path
    // completes the third, and the fourth finds nothing left and is cancelled again.
    harness.Hooks().fileAnswers = {QString(), output + QStringLiteral("/sign.ngc")};
    Click(kIdSaveButton); // cancelled
    Click(kIdSaveButton);
    Click(kIdSaveButton); // cancelled
    SetAppCadDocument(&document);
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << Boxes();
    std::vector<QString> starts;
    for (const utFileDialogOptions& dialog : harness.Hooks().fileDialogs)
        starts.push_back(dialog.folder);
    // One start folder per click. The third is still the job's, because the cancelled second
    // dialog did not count as a place where a file went; only the file written by the third click
    // moves the fourth to `output`.
    EXPECT_EQ(starts, (std::vector<QString>{utDocumentsFolder(), jobs, jobs, output}));
}

// A job's folder that cannot take the machine file (gone since the job was opened, or read-only
// as the installed sample jobs' is to a user) leaves the dialog in the documents folder.
TEST_F(SaveForm, AJobFolderThatCannotTakeTheFileLeavesTheDialogInTheDocuments) {
    AddToolpath(QStringLiteral("Holes 6"), TestDrill(1, 6.0));
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    ASSERT_NE(Open(), nullptr);
    QTemporaryDir dir;
    TolvaneCadDoc job;
    // The "gone" folder is never created, so the path is well formed but its folder does not
    // exist.
    job.SetPathName(dir.filePath(QStringLiteral("gone/Bolt Circle Flange.gvx")));
    SetAppCadDocument(&job);
    Click(kIdSaveButton); // cancelled
    SetAppCadDocument(&document);
    ASSERT_EQ(harness.Hooks().fileDialogs.size(), 1u);
    EXPECT_EQ(harness.Hooks().fileDialogs[0].folder, utDocumentsFolder());
}

// The file is written for the job's own block and units (the manager's), not for whatever block
// the application holds: the post converts from the job's units.
// Until the user chooses a post, Save offers one writing in the job's units: a mm post for a mm
// job, an inch post for an inch job.
TEST_F(SaveForm, TheDefaultPostWritesInTheJobsUnits) {
    AddToolpath(QStringLiteral("Holes 6"), TestDrill(1, 6.0), 10, 10);
    mcPostProcessorList& list = mcPostProcessorList::Instance();
    // The change to mm and back to inches matters: a post offered by default must not be taken for
    // the user's choice, or the second and third jobs would keep the first one's.
    for (bool inMM : {false, true, false}) {
        SCOPED_TRACE(inMM ? "mm job" : "inch job");
        ASSERT_TRUE(GetAppMaterialBlock().Setup(inMM, 200, 100, 10, BLC, gePoint2(0, 0), Z_TOP));
        ASSERT_NE(Open(), nullptr);
        ASSERT_NE(list.GetSelectedPost(), nullptr);
        EXPECT_EQ(list.GetSelectedPost()->outputInMM, inMM) << list.GetSelectedPost()->name.toStdString();
        CloseForms();
    }
    // A post the user chose stays, whatever the job.
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    // An inch job with a mm post selected. The default would be an inch post here, so an unchanged
    // name shows that the choice was respected.
    ASSERT_TRUE(GetAppMaterialBlock().Setup(false, 8, 4, 0.5, BLC, gePoint2(0, 0), Z_TOP));
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(list.GetSelectedPost()->name, QStringLiteral("LinuxCNC (mm)"));
}

// The program is written off the GUI thread: meanwhile the window handles events and shows the
// progress bar, and the file is there once Save returns.
TEST_F(SaveForm, TheProgramIsWrittenWhileTheWindowAnswers) {
    AddToolpath(QStringLiteral("Holes 6"), TestDrill(1, 6.0), 10, 10);
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(SaveEnabled()) << Message().toStdString();
    bool answered = false, working = false, progressBar = false;
    // The hook runs on the worker thread as the work starts. It posts a function to the GUI thread
    // and waits until that has run, so the three flags are read while the program is certainly not
    // finished.
    utBackgroundWork::SetWorkerStartHook([&] {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                answered = true;
                working = IsAppWorking();
                progressBar = harness.Frame().statusBar()->findChild<utProgressWidget*>() != nullptr;
            },
            Qt::BlockingQueuedConnection);
    });
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("holes.ngc"));
    harness.Hooks().fileAnswers.push_back(saved);
    Click(kIdSaveButton);
    // The hook is global and its lambda refers to locals of this test, so it is removed before
    // they go out of scope and before another test starts background work.
    utBackgroundWork::SetWorkerStartHook(nullptr);
    EXPECT_TRUE(answered) << "no event was handled while the program was written";
    EXPECT_TRUE(working);
    EXPECT_TRUE(progressBar);
    // The working state must end with the save, or the application would go on treating itself as
    // busy.
    EXPECT_FALSE(IsAppWorking());
    EXPECT_FALSE(ReadAll(saved).isEmpty()) << Boxes();
}

// The manager is given an inch block while the application keeps its own, so the two sources can
// be told apart in the output.
TEST_F(SaveForm, SavedFileIsWrittenForTheJobsBlockAndUnits) {
    AddToolpath(QStringLiteral("Holes 6"), TestDrill(1, 6.0), 10, 10);
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    mcMaterialBlock jobBlock;
    ASSERT_TRUE(jobBlock.Setup(false, 8, 4, 0.75, BLC, gePoint2(0, 0), Z_TOP));
    mcToolpathManager& manager = GetAppToolpathManager();
    // Kept so that the manager can be given its own block back; `jobBlock` is a local, and the
    // manager holds only a pointer to it.
    const mcMaterialBlock* appBlock = manager.GetMaterialBlock();
    manager.SetMaterialBlock(&jobBlock);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(SaveEnabled()) << Message().toStdString();
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("job-block.ngc"));
    harness.Hooks().fileAnswers.push_back(saved);
    Click(kIdSaveButton);
    manager.SetMaterialBlock(appBlock);

    mcToolpathSelection selection;
    selection.toolpaths.push_back(manager.GetToolpath(0));
    selection.currentIndex = manager.GetCurrentIndex();
    const mcPostPInfo& post = *mcPostProcessorList::Instance().GetSelectedPost();
    // Writes the toolpath straight through the writer for the given block. Each call has fresh
    // parameters, so the first run cannot influence the second.
    const auto write = [&](const QString& name, const mcMaterialBlock* block) {
        utParameterList postParameters;
        mcToolpathWriter writer(selection, postParameters, nullptr, nullptr, QString(),
                                block ? *block : GetAppMaterialBlock());
        mcToolpathOutputInfo info;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writer.RunPostProcessor(path, post, false, info));
        return ReadAll(path);
    };
    const QByteArray bytes = ReadAll(saved);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, write(QStringLiteral("on-job.ngc"), &jobBlock));
    // Shows that the choice of block changes the file at all. Without this the equality above
    // would prove nothing, as both blocks might give the same bytes.
    EXPECT_NE(bytes, write(QStringLiteral("on-app.ngc"), &GetAppMaterialBlock()));
}

// Opens the form twice on a tiled job: first without wrapping, where tiling is ticked by itself,
// then with wrapping on, where the form asks and the answer decides which of the two stays.
TEST_F(SaveForm, TiledJobTicksTilingUnlessWrappedOutputStays) {
    AddToolpath(QStringLiteral("Holes"), TestDrill(1, 6.0));
    mcDicedPanelManager* tiling = GetAppToolpathManager().GetDicedPanelManager(true);
    ASSERT_TRUE(tiling->SetTileSettings(100, 100, 0, mcDicedBorders()));
    // With a single tile there would be nothing to tile and the rest of the test would not apply.
    ASSERT_GT(tiling->GetTileCount(), 1);
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(harness.Control<QCheckBox>(kIdOutputTiled)->isChecked());
    EXPECT_TRUE(tiling->IsTileToolpaths());
    CloseForms();

    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, GetAppMaterialBlock(), 50));
    // No keeps the wrapped output. The form then has to untick and disable tiling, and turn it off
    // in the tiling manager too, so that the box and the manager agree.
    harness.Hooks().answers.push_back(IDNO);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, mcSaverText(kTextTilingNeedsFlat));
    EXPECT_FALSE(harness.Control<QCheckBox>(kIdOutputTiled)->isChecked());
    EXPECT_FALSE(harness.Control<QCheckBox>(kIdOutputTiled)->isEnabled());
    EXPECT_FALSE(tiling->IsTileToolpaths());
    EXPECT_TRUE(IsWrappedDrawingOn());
    // The tiling belongs to the application's toolpath manager, so it is removed before the next
    // test can find it.
    GetAppToolpathManager().DeleteDicedPanelManager();
}

TEST_F(SaveForm, ChoosingADeviceWithoutChoosingOneChangesNothingAndSaysNothing) {
    ASSERT_NE(Open(), nullptr);
    Active<ToolpathSaveForm>()->OnChooseDevice(); // no print system, or the menu dismissed
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << Boxes();
    EXPECT_EQ(utGetProfileString(QString::fromLatin1(kToolpathsSection), QStringLiteral("OutputDeviceName"),
                                 QString()),
              QString());
}

TEST_F(SaveForm, CancelledFileChoiceWritesNothing) {
    AddToolpath(QStringLiteral("Holes"), TestDrill(1, 6.0));
    SelectPost(QStringLiteral("LinuxCNC (mm)"));
    ASSERT_NE(Open(), nullptr);
    // No file answer is queued, so the dialog is cancelled. One dialog and no message box:
    // cancelling is not reported as an error.
    Click(kIdSaveButton);
    EXPECT_EQ(harness.Hooks().fileDialogs.size(), 1u);
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << Boxes();
    // The selected post is remembered in the profile although no file was written.
    EXPECT_EQ(utGetProfileString(QString::fromLatin1(kToolpathsSection), QStringLiteral("DefaultPP_Name"),
                                 QString()),
              QStringLiteral("LinuxCNC (mm)"));
}

namespace {
// A definition of our own in a folder whose name has blanks, a semicolon and shell syntax.
class DeliveredSave : public SaveForm {
protected:
    void SetUp() override {
        SaveForm::SetUp();
        // If a shell ever interpreted this path, the part in $( ) would create a file called
        // "pwned"; a test below looks for it. The blanks, quotes and semicolon would break a
        // command line put together without care for them.
        folder = root.filePath(QStringLiteral("posts; $(touch pwned) 'x'"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override {
        // The list is shared by the whole application, so the definition loaded from this
        // temporary folder is taken out before the fixture is torn down.
        mcPostProcessorList::Instance().Clear();
        SaveForm::TearDown();
    }
    // The file is closed when the function returns, so what follows can read or run it at once.
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Loads only this definition, with `extra` lines, as the selected post-processor.
    void UsePost(const QByteArray& extra) {
        // `extra` goes between the settings and the first "begin" block, so it must consist of
        // whole lines, each with its line end. The definition has no tool change block, which the
        // test of refused toolpaths relies on.
        Write(QStringLiteral("Test.pp"),
              "POST_NAME = \"Delivered\"\nFILE_EXTENSION = \"nc\"\nUNITS = MM\n"
              "LINE_ENDING = \"[10]\"\n" +
                  extra +
                  "begin HEADER\n\"([TOOLPATH_NAME])\"\nbegin RAPID_MOVE\n\"G0 X[X] Y[Y] Z[Z]\"\n"
                  "begin FEED_MOVE\n\"G1 X[X] Y[Y] Z[Z]\"\nbegin FOOTER\n\"M30\"\n");
        // Emptied before loading, so that the count below is 1 and index 0 is this definition.
        mcPostProcessorList::Instance().Clear();
        ASSERT_TRUE(
            mcPostProcessorList::Instance().LoadPostProcessorList({}, folder, &utDefaultDiagnosticSink()))
            << Boxes();
        ASSERT_EQ(mcPostProcessorList::Instance().GetCount(), 1);
        mcPostProcessorList::Instance().SetSelectedIndex(0);
    }
    // A shell program in the definition's folder.
    void Program(const QString& name, const QByteArray& body) {
        Write(name, "#!/bin/sh\n" + body);
        const QString path = QDir(folder).filePath(name);
        // A file just written is normally not executable. The owner's execute permission is added
        // to those it has.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }
    QString Chosen() const { return QDir(folder).filePath(QStringLiteral("job; part 1.nc")); }
    // What the post writes for the job's toolpaths straight through the writer.
    QByteArray WriterOutput() {
        mcToolpathSelection selection;
        for (int i = 0; i < GetAppToolpathManager().GetCount(); ++i)
            selection.toolpaths.push_back(GetAppToolpathManager().GetToolpath(i));
        selection.currentIndex = GetAppToolpathManager().GetCurrentIndex();
        const QString path = root.filePath(QStringLiteral("direct.nc"));
        mcToolpathOutputInfo info;
        utParameterList postParameters;
        EXPECT_TRUE(
            mcToolpathWriter(selection, postParameters, nullptr, nullptr, QString(), GetAppMaterialBlock())
                .RunPostProcessor(path, *mcPostProcessorList::Instance().GetSelectedPost(), false, info));
        return ReadAll(path);
    }

    QTemporaryDir root;
    QString folder;
};

// What the machine-control program was asked, in order.
struct ControllerLog {
    QStringList calls;
};
// Records the calls in the order they arrive and claims to be connected, so the form can go
// through its whole device output without a machine-control program.
class FakeController : public mcMachineController {
public:
    explicit FakeController(ControllerLog& log) : m_log(log) {}
    bool IsConnected() const override { return true; }
    void Prepare() override { m_log.calls << QStringLiteral("prepare"); }
    void LoadFile(const QString& path) override {
        // Notes whether the file exists at the moment of the call, not just that the call came;
        // this is what shows that writing was finished before loading.
        m_log.calls << (QFile::exists(path) ? QStringLiteral("load written file")
                                            : QStringLiteral("load missing file"));
    }

private:
    // A reference, as the form gets the controller and the test has to read the log afterwards.
    ControllerLog& m_log;
};
} // namespace

TEST_F(DeliveredSave, ProgramRunAfterGetsThePathAsOneArgumentAndItsResultIsSaved) {
    AddToolpath(QStringLiteral("Holes"), TestDrill(1, 6.0));
    // Puts one line before the program and writes the result to the second argument. If a path
    // were split at its blanks, "$1" and "$2" would hold only pieces of it and the result would
    // not arrive at the chosen file.
    Program(QStringLiteral("convert.sh"), "{ echo converted; cat \"$1\"; } > \"$2\"\n");
    // The first line names the program, the second its arguments: %1 is the file the post wrote,
    // %2 the file to be saved.
    Write(QStringLiteral("convert.txt"), "convert.sh\n%1 %2\n");
    UsePost("RUN_EXE_AFTER = \"Convert|convert.txt\"\n");
    ASSERT_NE(Open(), nullptr);
    harness.Hooks().fileAnswers.push_back(Chosen());
    harness.Hooks().answers.push_back(IDYES); // start the program
    Click(kIdSaveButton);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u) << Boxes();
    EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QStringLiteral("convert.sh"))) << "the question";
    // The added line proves that the saved file came from the program, the rest that the program
    // was given the complete output.
    EXPECT_EQ(ReadAll(Chosen()), "converted\n" + WriterOutput());
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("pwned"))));
}

TEST_F(DeliveredSave, FailingProgramLeavesTheChosenFileAndSaysSo) {
    AddToolpath(QStringLiteral("Holes"), TestDrill(1, 6.0));
    Program(QStringLiteral("fail.sh"), "exit 3\n");
    Write(QStringLiteral("fail.txt"), "fail.sh\n%1 %2\n");
    // The chosen file exists beforehand. Its contents must survive, so the post's output may not
    // go there before the program has succeeded.
    Write(QStringLiteral("job; part 1.nc"), "old contents\n");
    UsePost("RUN_EXE_AFTER = \"Fail|fail.txt\"\n");
    ASSERT_NE(Open(), nullptr);
    harness.Hooks().fileAnswers.push_back(Chosen());
    harness.Hooks().answers.push_back(IDYES); // start the program
    Click(kIdSaveButton);
    EXPECT_EQ(harness.Hooks().boxes.size(), 2u) << Boxes() << "the question and the failure";
    EXPECT_EQ(ReadAll(Chosen()), QByteArray("old contents\n"));
}

TEST_F(DeliveredSave, ProgramTheUserRefusesIsNotStartedAndNothingIsSaved) {
    AddToolpath(QStringLiteral("Holes"), TestDrill(1, 6.0));
    // Leaves a file "ran" beside itself as soon as it starts, so the test can tell a program that
    // was never started from one whose result was dropped.
    Program(QStringLiteral("convert.sh"), "touch \"$(dirname \"$0\")/ran\"\ncat \"$1\" > \"$2\"\n");
    Write(QStringLiteral("convert.txt"), "convert.sh\n%1 %2\n");
    UsePost("RUN_EXE_AFTER = \"Convert|convert.txt\"\n");
    ASSERT_NE(Open(), nullptr);
    harness.Hooks().fileAnswers.push_back(Chosen());
    Click(kIdSaveButton); // the question's default answer is no
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u) << Boxes();
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("ran"))));
    // The unconverted output must not be saved in place of the refused program's result either.
    EXPECT_FALSE(QFile::exists(Chosen()));
}

TEST_F(DeliveredSave, DirectOutputPreparesTheControllerThenLoadsTheWrittenFile) {
    AddToolpath(QStringLiteral("Holes"), TestDrill(1, 6.0));
    UsePost("DIRECT_OUTPUT = \"Machine|Mach\"\n");
    auto* form = Open();
    ASSERT_NE(form, nullptr);
    ControllerLog log;
    // The form asks this factory for its controller, so the one it uses writes to the log of this
    // test.
    form->SetControllerFactory([&log](const QString&, utDiagnosticSink*) {
        return std::unique_ptr<mcMachineController>(new FakeController(log));
    });
    form->SetOutputToDevice(true);
    harness.Hooks().fileAnswers.push_back(Chosen());
    Click(kIdSaveButton);
    // The exact list fixes the order as well: prepare first, then load, each once.
    EXPECT_EQ(log.calls, (QStringList{QStringLiteral("prepare"), QStringLiteral("load written file")}))
        << Boxes();
    EXPECT_EQ(ReadAll(Chosen()), WriterOutput());
}

TEST_F(DeliveredSave, RefusedToolpathsStayRefusedWithADeviceCapablePost) {
    // Tools 1 and 2 with a post that cannot change tools, as in the first test, but now with a
    // post that can also send to a device. Updating the device controls must not undo the refusal.
    AddToolpath(QStringLiteral("Small"), TestDrill(1, 3.0));
    AddToolpath(QStringLiteral("Large"), TestDrill(2, 6.0));
    UsePost("DIRECT_OUTPUT = \"Machine|Mach\"\n"); // and no tool change
    ToolpathSaveForm::SetOutputVisible(true);
    ToolpathSaveForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Message(), Shown(uiToolpathText(kTextToolsDifferNoToolChange)));
    EXPECT_FALSE(SaveEnabled()) << "the device controls do not enable saving again";
    form->SetOutputToDevice(true);
    EXPECT_FALSE(SaveEnabled());
    harness.Hooks().fileAnswers.push_back(Chosen());
    // Called directly, since a click on a disabled button does nothing. Saving must refuse by
    // itself; the queued path would let it write a file if it did not.
    form->OnSave();
    EXPECT_TRUE(harness.Hooks().fileDialogs.empty()) << "nothing is written";
    EXPECT_FALSE(QFile::exists(Chosen()));
}

// One row: where the block has its Z zero, what the dialog answers, and the outcome. `zOffset` is
// not looked at when the case is refused.
struct WrapCase {
    const char* name;
    int zOrigin;
    bool zOnSurface; // the dialog's answer
    bool accepted;
    double zOffset; // expected when accepted
};

// The block is 18 mm thick and wraps to a diameter of 36, so the axis lies 18 below the surface.
// Zero on the surface that should be on the axis needs an offset of 18; if it stays on the
// surface, or is at the bottom and so already on the axis, the offset is 0. Zero in the centre is
// neither and is refused.
const WrapCase kWrapCases[] = {
    {"SurfaceZeroOnSurface", Z_TOP, true, true, 0.0},
    {"SurfaceZeroOnAxis", Z_TOP, false, true, 18.0},
    {"BottomZeroOnAxis", Z_BOTTOM, false, true, 0.0},
    {"CentreZero", Z_CENTRE, true, false, 0.0},
};

class WrappedSave : public SaveForm, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrappedSave, SetsDiameterAndZOffsetOrSaysWhyNot) {
    const WrapCase& c = GetParam();
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 200, 100, 18, BLC, gePoint2(0, 0), c.zOrigin));
    // The dialog takes its answer from the profile, so it is written before the dialog opens; the
    // test then only confirms with OK.
    utWriteProfileBool(QString::fromLatin1(kToolpathSaveFormSection),
                       QStringLiteral("WrappedZOriginOnSurface"), c.zOnSurface);
    AddToolpath(QStringLiteral("Holes"), TestDrill(1, 6.0));
    ToolpathSaveForm* form = Open();
    ASSERT_NE(form, nullptr);
    harness.Hooks().modalAnswers.push_back(IDOK);
    mcToolpathOutputInfo info;
    EXPECT_EQ(form->SetupRotaryWrap(true, &info), c.accepted);
    if (!c.accepted) {
        ASSERT_EQ(harness.Hooks().boxes.size(), 1u) << "a refusal says why";
        EXPECT_EQ(harness.Hooks().boxes[0].text, uiToolpathText(kTextWrapNeedsZOnSurfaceOrBottom));
        return;
    }
    EXPECT_EQ(harness.Hooks().modalRuns, 1);
    // The material's bottom is on the axis and its top on the outside, so the thickness is the
    // radius: 2 * 18 = 36.
    EXPECT_DOUBLE_EQ(info.wrapDiameter, 36.0) << "twice the thickness";
    EXPECT_DOUBLE_EQ(info.wrapZOffset, c.zOffset);
}

INSTANTIATE_TEST_SUITE_P(ZOrigins, WrappedSave, ::testing::ValuesIn(kWrapCases),
                         [](const ::testing::TestParamInfo<WrapCase>& info) {
                             // The name becomes part of the test's name, so it has to be unique
                             // and consist of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace ToolpathSaveFormTest
