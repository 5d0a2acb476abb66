// The pocket form: its controls and the record keys they stand for in millimetres and inches,
// the controls' states, one and two tools, offset and raster, editing the toolpath it made, the
// two default tools it keeps, a refused field, the cut-through check for every Z origin, and the
// outline its allowance and its inlay mode make.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "GougeChecker.h"
#include "calc/CalcMoveSupport.h"

#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/tools/mcToolDatabaseDialog.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcVBitTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>

namespace uiPocketMachineFormTest {

using namespace toolpathformtest;

// The tests share this fixture: it resets the state a form leaves outside itself, and its helpers
// open a form and look its controls up by id through the harness. Helpers that take an id work on
// the form now open, so a test closes one form before it opens the next.
class PocketForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        // The name counter belongs to the form class and not to one form, so without the reset a
        // name such as "Pocket 1" would depend on which tests ran before.
        uiPocketMachineForm::NameCounter().SetValue(1);
        // Calculate stores the tools it used in this file and a new form starts with them.
        // Deleting it lets a test that opens a form without a tool really start without one.
        QFile::remove(calcDefaultToolPath(kCalcPocketToolFile));
    }
    void TearDown() override {
        ToolpathFormTest::TearDown();
        // The unit setting is global and the inch case changes it. Putting it back keeps bare
        // lengths in later tests, such as a 6.0 end mill, in millimetres.
        SetAppInMM(true);
    }
    // Builds a form, loads the toolpath to edit when one is given, and docks it in the toolbox.
    // The result is the form found active afterwards, not the pointer built here, and it is
    // nullptr when the toolbox does not show the form, so callers check it first.
    uiPocketMachineForm* Open(mcToolpath* editing = nullptr, mcPPD_PocketMode mode = POCKET_NORMAL) {
        auto* form = new uiPocketMachineForm(TolvaneApp::FormHost(), mode, true);
        if (editing) {
            // EXPECT rather than ASSERT, because a fatal assertion expands to a plain return and
            // cannot stand in a function that returns a pointer. After a failed load the form is
            // therefore still shown.
            EXPECT_TRUE(form->LoadFromToolpath(editing));
        }
        if (!uiMachiningTemplateDialog::ShowInToolpathToolbox(
                TolvaneApp::FormHost(), form, uiPocketMachineForm::kDialogId,
                uiPocketMachineForm::kTitleStringId, uiPocketMachineForm::kDialogId))
            return nullptr;
        // Lets events queued by the docking run, so the form is settled before a test reads its
        // controls.
        harness.ProcessEvents();
        return Active<uiPocketMachineForm>();
    }
    // The tool is handed over after the form is open, so UpdateControls has to follow to bring
    // labels and enabled states into line with it.
    uiPocketMachineForm* OpenWithTool(mcPPD_PocketMode mode = POCKET_NORMAL) {
        uiPocketMachineForm* form = Open(nullptr, mode);
        if (form) {
            form->UseTool(TestEndMill(6.0, "End Mill 6"));
            form->UpdateControls();
        }
        return form;
    }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
    // isHidden tells whether the control itself was hidden. isVisible would also be false when
    // merely a parent is not on screen, which would make these checks depend on the window state.
    bool Visible(int id) { return !harness.Control<QWidget>(id)->isHidden(); }
    // A widget also counts as disabled while one of its parents is, so this answers whether the
    // user could operate the control.
    bool Enabled(int id) { return harness.Control<QWidget>(id)->isEnabled(); }
    // The lowest Z of every toolpath in the manager.
    double LowestZ() {
        double lowest = 0.0;
        for (int i = 0; i < GetAppToolpathManager().GetCount(); ++i)
            lowest = std::min(lowest, GetAppToolpathManager().GetToolpath(i)->GetStatistics().minZ);
        return lowest;
    }
};

// Goes through the application command instead of Open, so the route from the command to a docked
// form is tested as well.
TEST_F(PocketForm, ItsCommandOpensIt) {
    ASSERT_TRUE(harness.Run(kPocketToolpathCommand));
    uiPocketMachineForm* form = Active<uiPocketMachineForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("Pocket 1"));
    EXPECT_EQ(harness.Control<QLabel>(kIdStrategyCutUnits)->text(), QStringLiteral("mm"));
    EXPECT_EQ(harness.Control<QComboBox>(kIdPocketProfilePass)->count(), 3);
    EXPECT_EQ(harness.Control<QComboBox>(kIdPocketProfilePass)->itemText(0),
              QStringLiteral("No Profile Pass"));
    EXPECT_FALSE(Visible(kIdPocketProjectToolpath));
}

// One row holds the texts typed into the controls and the numbers the record must hold afterwards.
// The two differ where the form normalises its input: "-6.5" as a cut depth is stored as 6.5,
// while "-0.2" as an allowance keeps its sign.
struct UnitCase {
    const char* name;
    bool inMM;
    const char *startDepth, *cutDepth, *allowance, *rampDistance;
    double startValue, cutValue, allowanceValue, rampValue;
};

// Controls to the stored record keys and back, in a millimetre and an inch job.
TEST_F(PocketForm, EveryControlMapsToItsRecordKey) {
    const UnitCase cases[] = {
        {"mm", true, "1.5", "-6.5", "-0.2", "12", 1.5, 6.5, -0.2, 12.0},
        {"inch", false, "0.0625", "0.75", "0.01", "0.5", 0.0625, 0.75, 0.01, 0.5},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Units come first, then the material, then the form, because the form takes its unit
        // labels and its record's unit flag from the job it is opened in.
        SetAppInMM(c.inMM);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(c.inMM, c.inMM ? 200 : 8, c.inMM ? 100 : 4,
                                                c.inMM ? 18 : 0.75, BLC, gePoint2(0, 0), Z_TOP));
        uiPocketMachineForm* form = Open();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(harness.Control<QLabel>(kIdPocketRampUnits)->text(),
                  c.inMM ? QStringLiteral("mm") : QStringLiteral("inches"));
        Type(kIdStrategyStartDepth, QString::fromLatin1(c.startDepth));
        Type(kIdStrategyCutDepth, QString::fromLatin1(c.cutDepth));
        Type(kIdPocketAllowance, QString::fromLatin1(c.allowance));
        Type(kIdPocketRampDistance, QString::fromLatin1(c.rampDistance));
        Type(kIdPocketRasterAngle, QStringLiteral("30"));
        // The blanks around the name are deliberate: the record is expected to hold "Sign pocket"
        // without them.
        Type(kIdStrategyName, QStringLiteral(" Sign pocket "));
        harness.Control<QRadioButton>(kIdPocketRaster)->setChecked(true);
        harness.Control<QRadioButton>(kIdPocketConventional)->setChecked(true);
        harness.Control<QComboBox>(kIdPocketProfilePass)->setCurrentIndex(1);
        harness.Control<QCheckBox>(kIdPocketRamp)->setChecked(true);
        harness.Control<QCheckBox>(kIdPocketUseClearTool)->setChecked(true);
        harness.Control<QCheckBox>(kIdStrategySelectionOrder)->setChecked(true);
        // UpdateData(true) carries the controls into the record and returns whether every field
        // was accepted; UpdateData(false) goes the other way.
        ASSERT_TRUE(form->UpdateData(true));

        // The record is written out to a plain parameter object, so the checks below see the
        // stored key names and not just the members of the record.
        utParameterObject stored;
        ASSERT_TRUE(form->Record().WriteParameters(&stored));
        // The fallback is far from any expected number, so a key that was not written fails its
        // check instead of matching by chance.
        const auto number = [&](const char* key) {
            return stored.GetDouble(QString::fromLatin1(key), -1e9, false);
        };
        const auto integer = [&](const char* key) {
            return stored.GetInt(QString::fromLatin1(key), -1, false);
        };
        // A missing key reads as false, so each flag expected to be true also proves that its key
        // was written.
        const auto flag = [&](const char* key) {
            return stored.GetBool(QString::fromLatin1(key), false, false);
        };
        EXPECT_EQ(flag("_pkpdInMM"), c.inMM);
        EXPECT_DOUBLE_EQ(number("_pkpdStartDepth"), c.startValue);
        EXPECT_DOUBLE_EQ(number("_pkpdCutDepth"), c.cutValue) << "absolute value taken";
        EXPECT_DOUBLE_EQ(number("_pkpdAllowance"), c.allowanceValue) << "signed";
        EXPECT_DOUBLE_EQ(number("_pkpdRampDistance"), c.rampValue);
        EXPECT_DOUBLE_EQ(number("_pkpdRasterAngle"), 30.0);
        EXPECT_EQ(integer("_pkpdCutDirection"), int(CONVENTIONAL_DIRECTION));
        EXPECT_TRUE(flag("_pkpdDoRaster"));
        EXPECT_EQ(integer("_pkpdProfileType"), 1);
        EXPECT_TRUE(flag("_pkpdDoRamping"));
        EXPECT_TRUE(flag("_pkpdUseAreaClearTool"));
        EXPECT_TRUE(flag("_pkpdUseSelectionOrder"));
        EXPECT_EQ(stored.GetString(QStringLiteral("_pkpdToolpathName"), QString(), false),
                  QStringLiteral("Sign pocket"));
        // Ticking the selection order replaces the other orderings. The untick further down brings
        // back a longer list that begins with the same 10, so the whole vector is compared and not
        // its first entry.
        EXPECT_EQ(form->Sequencing().SequenceTypes(), std::vector<int>{10}) << "the selection order alone";

        // And back: the record written into cleared controls.
        for (int id : std::initializer_list<int>{kIdStrategyStartDepth, kIdStrategyCutDepth,
                                                 kIdPocketAllowance, kIdPocketRampDistance})
            harness.Control<QLineEdit>(id)->clear();
        // The strategy and the profile pass are moved away from what was recorded (raster and
        // index 1), so the checks below pass only if UpdateData(false) really sets them.
        harness.Control<QRadioButton>(kIdPocketOffset)->setChecked(true);
        harness.Control<QComboBox>(kIdPocketProfilePass)->setCurrentIndex(2);
        form->UpdateData(false);
        // Compared as numbers, so the count of decimals the form prints does not matter. The cut
        // depth comes back positive because the record dropped its sign.
        EXPECT_DOUBLE_EQ(Text(kIdStrategyStartDepth).toDouble(), c.startValue);
        EXPECT_DOUBLE_EQ(Text(kIdStrategyCutDepth).toDouble(), c.cutValue);
        EXPECT_DOUBLE_EQ(Text(kIdPocketAllowance).toDouble(), c.allowanceValue);
        EXPECT_DOUBLE_EQ(Text(kIdPocketRampDistance).toDouble(), c.rampValue);
        // Here the text itself is pinned: "30" was typed and the form prints it with one decimal.
        EXPECT_EQ(Text(kIdPocketRasterAngle), QStringLiteral("30.0"));
        EXPECT_TRUE(harness.Control<QRadioButton>(kIdPocketRaster)->isChecked());
        EXPECT_EQ(harness.Control<QComboBox>(kIdPocketProfilePass)->currentIndex(), 1);

        harness.Control<QCheckBox>(kIdStrategySelectionOrder)->setChecked(false);
        ASSERT_TRUE(form->UpdateData(true));
        EXPECT_EQ(form->Sequencing().SequenceTypes(), (std::vector<int>{10, 0, 2, 6}));
        CloseForms();
    }
}

// Three choices and what they must lead to: the id of the one picture shown, and whether the climb
// and conventional radios can be used.
struct PictureCase {
    const char* name;
    bool raster, climb;
    int profilePass;
    int picture;
    bool directionEnabled;
};

// One picture per clearing strategy; a raster without a profile pass has no cut direction.
TEST_F(PocketForm, StrategyPicksPictureAndEnablesItsControls) {
    const PictureCase cases[] = {
        {"offset climb", false, true, 2, kIdPocketPictureClimb, true},
        {"offset conventional", false, false, 2, kIdPocketPictureConventional, true},
        {"raster alone", true, true, 0, kIdPocketPictureRaster, false},
        {"raster, climb pass", true, true, 2, kIdPocketPictureRasterClimb, true},
        {"raster, conventional pass", true, false, 1, kIdPocketPictureRasterConventional, true},
    };
    // One form serves all the rows. Each row sets the strategy, the direction and the pass, so
    // nothing is left over from the row before.
    uiPocketMachineForm* form = OpenWithTool();
    ASSERT_NE(form, nullptr);
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        harness.Control<QRadioButton>(c.raster ? kIdPocketRaster : kIdPocketOffset)->setChecked(true);
        harness.Control<QRadioButton>(c.climb ? kIdPocketClimb : kIdPocketConventional)->setChecked(true);
        harness.Control<QComboBox>(kIdPocketProfilePass)->setCurrentIndex(c.profilePass);
        // The choices were set from code and not clicked, so the refresh is asked for here instead
        // of being left to a click handler.
        form->UpdateControls();
        // All the picture ids are checked, not just the expected one, which catches a picture left
        // showing from the previous row.
        for (int id : std::initializer_list<int>{291, 292, 439, 440, 441, 442, 443})
            EXPECT_EQ(Visible(id), id == c.picture) << "picture " << id;
        EXPECT_EQ(Enabled(kIdPocketClimb), c.directionEnabled);
        EXPECT_EQ(Enabled(kIdPocketConventional), c.directionEnabled);
        // Both controls follow the raster choice alone: the offset rows carry pass index 2 and
        // still expect the pass list to be disabled.
        EXPECT_EQ(Enabled(kIdPocketRasterAngle), c.raster);
        EXPECT_EQ(Enabled(kIdPocketProfilePass), c.raster);
    }
    harness.Control<QCheckBox>(kIdPocketRamp)->setChecked(false);
    form->UpdateControls();
    EXPECT_FALSE(Enabled(kIdPocketRampDistance));
}

// Walks through three states: box clear, box ticked without a clearance tool, and box ticked with
// one. Calculate is blocked only in the middle state, although the pocket tool is there all along.
TEST_F(PocketForm, ClearanceToolIsNeededOnceTicked) {
    uiPocketMachineForm* form = OpenWithTool();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Enabled(kIdCalculate));
    EXPECT_EQ(harness.Control<QLabel>(kIdPocketClearToolName)->text(),
              QStringLiteral("Not using area clear tool"));
    EXPECT_FALSE(Enabled(kIdPocketSelectClearTool));
    // click() emits the clicked signal as a user's press would, which setChecked does not. No
    // UpdateControls follows, so the form's own handler has to refresh the label and the buttons.
    harness.Control<QCheckBox>(kIdPocketUseClearTool)->click();
    EXPECT_EQ(harness.Control<QLabel>(kIdPocketClearToolName)->text(), QStringLiteral("No tool selected"));
    EXPECT_TRUE(Enabled(kIdPocketSelectClearTool));
    EXPECT_FALSE(Enabled(kIdPocketEditClearTool));
    EXPECT_FALSE(Enabled(kIdCalculate));
    // The tool is given from code instead of through the select button, so the refresh is again
    // explicit.
    form->UseSecondTool(TestEndMill(12.0, "End Mill 12"));
    form->UpdateControls();
    EXPECT_EQ(harness.Control<QLabel>(kIdPocketClearToolName)->text(), QStringLiteral("End Mill 12"));
    EXPECT_TRUE(Enabled(kIdCalculate));
}

// Offset and raster on a selected rectangle make "Pocket 1" at the cut depth; editing it shows
// the same values and Calculate replaces it in place.
TEST_F(PocketForm, CalculateThenEditReplacesInPlace) {
    // The rectangle measures 100 by 50 mm, which leaves the 6 mm end mill ample room for either
    // strategy.
    document.Select(document.AddRectangle(20, 20, 120, 70));
    for (bool raster : {false, true}) {
        SCOPED_TRACE(raster ? "raster" : "offset");
        // Toolpaths and counter are both reset, so the second round can again expect exactly one
        // toolpath, again named "Pocket 1".
        GetAppToolpathManager().DeleteAllToolpaths();
        uiPocketMachineForm::NameCounter().SetValue(1);
        ASSERT_NE(OpenWithTool(), nullptr);
        Type(kIdStrategyCutDepth, QStringLiteral("6"));
        harness.Control<QRadioButton>(raster ? kIdPocketRaster : kIdPocketOffset)->setChecked(true);
        Click(kIdCalculate);
        ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
        mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
        EXPECT_EQ(made->GetName(), QStringLiteral("Pocket 1"));
        // Depths are typed as positive numbers and cut towards negative Z, so 6 gives a lowest
        // point of -6.
        EXPECT_NEAR(made->GetStatistics().minZ, -6.0, 1e-9);
        // A copy of the id, not a reference: the calculation below replaces the toolpath, and
        // "made" must not be used after that.
        const GUID id = made->GetId();
        CloseForms();

        // Opened as the toolpath list opens it: by the form name the toolpath carries.
        ASSERT_EQ(EditToolpath(GetAppToolpathManager(), 0, calcAppEditingForms()),
                  calcEditOutcome::FormOpened);
        // This route does not pass through Open, so the events that Open would process are
        // processed here.
        harness.ProcessEvents();
        ASSERT_NE(Active<uiPocketMachineForm>(), nullptr);
        EXPECT_DOUBLE_EQ(Text(kIdStrategyCutDepth).toDouble(), 6.0);
        EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("Pocket 1"));
        EXPECT_EQ(harness.Control<QRadioButton>(kIdPocketRaster)->isChecked(), raster);
        EXPECT_EQ(harness.Control<QLabel>(kIdToolName)->text(), QStringLiteral("End Mill 6"));
        // A depth other than the stored 6 is needed, since a lowest point of -9 then shows that
        // the toolpath was calculated again and not just kept.
        Type(kIdStrategyCutDepth, QStringLiteral("9"));
        Click(kIdCalculate);
        ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << "replaced, not added";
        mcToolpath* replaced = GetAppToolpathManager().GetToolpath(0);
        // The same id with a count of one means that the new result took the old one's place, so
        // references to the toolpath by id still hold.
        EXPECT_TRUE(utUuidEqual(&replaced->GetId(), &id));
        EXPECT_NEAR(replaced->GetStatistics().minZ, -9.0, 1e-9);
        CloseForms();
    }
}

// Two tools make two toolpaths of one group, and the saved defaults hold both tools, which the
// next new form starts with.
TEST_F(PocketForm, TwoToolsAndTheirDefaultsFile) {
    document.Select(document.AddRectangle(20, 20, 120, 70));
    uiPocketMachineForm* form = OpenWithTool();
    ASSERT_NE(form, nullptr);
    harness.Control<QCheckBox>(kIdPocketUseClearTool)->click();
    form->UseSecondTool(TestEndMill(12.0, "End Mill 12"));
    form->UpdateControls();
    Type(kIdStrategyCutDepth, QStringLiteral("5"));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 2) << Boxes();
    mcToolpath* pocket = GetAppToolpathManager().GetToolpath(0);
    // The clearance toolpath stands after the pocket in the manager, although it carries the
    // pocket's name with a suffix. The checks rely on these two positions.
    mcToolpath* clearance = GetAppToolpathManager().GetToolpath(1);
    EXPECT_EQ(pocket->GetName(), QStringLiteral("Pocket 1"));
    EXPECT_EQ(clearance->GetName(), QStringLiteral("Pocket 1 [Clear]"));
    EXPECT_EQ(clearance->GetTool()->GetName(), QStringLiteral("End Mill 12"));
    EXPECT_TRUE(pocket->HasGroupId());
    EXPECT_TRUE(clearance->IsInGroup(pocket->GetGroupId()));
    // The raster allowance follows the clearing tool: a fifth of its 4.8 mm step-over.
    EXPECT_NEAR(form->Record().RasterAllowance, 0.96, 1e-6);

    // The file is read from disk without a form, so this proves what Calculate wrote, apart from
    // how a form later uses it.
    calcDefaultTools saved =
        calcReadDefaultTools(calcDefaultToolPath(kCalcPocketToolFile), calcDefaultToolLayout::Pocket);
    ASSERT_EQ(saved.status, calcDefaultToolStatus::Read);
    // Both tools are dereferenced next, so a missing one has to end the test here.
    ASSERT_TRUE(saved.tool && saved.secondTool);
    EXPECT_EQ(saved.tool->GetName(), QStringLiteral("End Mill 6"));
    EXPECT_EQ(saved.secondTool->GetName(), QStringLiteral("End Mill 12"));
    CloseForms();

    // Open and not OpenWithTool: no tool is handed over, so both tools found here were brought by
    // the form itself.
    uiPocketMachineForm* next = Open();
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(next->Tool() && next->SecondTool());
    EXPECT_EQ(next->SecondTool()->GetName(), QStringLiteral("End Mill 12"));
    EXPECT_TRUE(harness.Control<QCheckBox>(kIdPocketUseClearTool)->isChecked());
    CloseForms();

    // Editing the clearance member opens the pocket with both tools.
    ASSERT_NE(Open(clearance), nullptr);
    // Although the clearance toolpath was loaded, the form shows the pocket's name without the
    // "[Clear]" suffix, so either member of the pair leads to the same pocket.
    uiPocketMachineForm* editing = Active<uiPocketMachineForm>();
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("Pocket 1"));
    ASSERT_TRUE(editing->SecondTool());
    EXPECT_EQ(editing->SecondTool()->GetName(), QStringLiteral("End Mill 12"));
}

// The clearance tool's buttons reach the clearance tool, never the pocket tool.
TEST_F(PocketForm, ClearanceToolButtonsReplaceOnlyTheClearanceTool) {
    const QString path = GetAppMachineDataManager().GetToolDatabasePath();
    {
        // The inner block ends the life of the file object, which closes it and flushes its bytes
        // before the dialog below reads the same path.
        mcToolEntries entries;
        auto group = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
        group->SetName(QStringLiteral("Mills"));
        entries.push_back(std::move(group));
        entries.push_back(TestEndMill(12.0, "End Mill 12"));
        entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
        // QFile creates a missing file but not a missing folder, so the folder is made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mcToolDatabaseFile::ToBytes(entries));
    }
    mcToolDatabaseDialogOptions options;
    options.path = path;
    // This dialog is not shown. It loads the file just written, so the test gets the tool as the
    // database hands it out and not as it was built above.
    mcToolDatabaseDialog probe(options);
    std::unique_ptr<mcTool> stored;
    // Tries the entries in turn until one yields a tool, so the mill's place among the group
    // markers does not matter.
    for (int i = 0; i < int(probe.Database().Entries().size()) && !stored; ++i)
        if (probe.SelectEntry(i))
            stored = probe.GetSelectedToolCopy();
    ASSERT_NE(stored, nullptr);

    uiPocketMachineForm* form = OpenWithTool();
    ASSERT_NE(form, nullptr);
    // Kept as an address, since the check at the end is about the very same tool object and not
    // about an equal one.
    const mcTool* pocketTool = form->Tool();
    harness.Control<QCheckBox>(kIdPocketUseClearTool)->click();
    // Taken before the move below, which leaves the smart pointer empty.
    const mcTool* given = stored.get();
    form->UseSecondTool(std::move(stored));
    form->UpdateControls();
    // The answer is queued before the click because the modal dialog runs inside the click, which
    // does not return until the dialog has closed.
    harness.Hooks().modalAnswers.push_back(IDOK);
    Click(kIdPocketEditClearTool);
    ASSERT_NE(form->SecondTool(), nullptr);
    EXPECT_NE(form->SecondTool(), given) << "the dialog's copy";
    EXPECT_EQ(form->SecondTool()->GetName(), QStringLiteral("End Mill 12"));
    EXPECT_EQ(form->Tool(), pocketTool) << "the pocket tool stays";
    EXPECT_EQ(harness.Control<QLabel>(kIdPocketClearToolName)->text(), QStringLiteral("End Mill 12"));
}

// A wider clearance V-bit than the pocket V-bit is warned about; the calculation goes on.
TEST_F(PocketForm, WiderClearanceAngleWarns) {
    document.Select(document.AddRectangle(20, 20, 120, 70));
    uiPocketMachineForm* form = Open();
    ASSERT_NE(form, nullptr);
    // Both V-bits borrow their size and rates from a 12 mm end mill and differ in the angle alone,
    // 60 against 90 degrees, so nothing else can cause the message.
    form->UseTool(std::make_unique<mcVBitTool>(60.0, TestEndMill(12.0, "V 60")->GetData()));
    form->UseSecondTool(std::make_unique<mcVBitTool>(90.0, TestEndMill(12.0, "V 90")->GetData()));
    harness.Control<QCheckBox>(kIdPocketUseClearTool)->setChecked(true);
    form->UpdateControls();
    Type(kIdStrategyCutDepth, QStringLiteral("2"));
    Click(kIdCalculate);
    ASSERT_FALSE(harness_hooks().boxes.empty());
    // The first box is read, since the warning comes before the calculation and other messages
    // could follow it.
    const QString warning = harness_hooks().boxes.front().text;
    EXPECT_TRUE(warning.contains(QStringLiteral("(90.0 degrees) has a larger"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("carving tool (60.0 degrees)"))) << warning.toStdString();
}

// A field that is not a number stops Calculate with its message; no toolpath from an old value.
TEST_F(PocketForm, RefusedFieldStopsCalculate) {
    document.Select(document.AddRectangle(20, 20, 120, 70));
    ASSERT_NE(OpenWithTool(), nullptr);
    // Everything else is in order, with vectors selected and a tool given, so the allowance is the
    // one thing that can stop the calculation.
    Type(kIdPocketAllowance, QStringLiteral("some"));
    Click(kIdCalculate);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
    ASSERT_FALSE(harness_hooks().boxes.empty());
    EXPECT_EQ(harness_hooks().boxes.back().text, uiToolpathText(kTextEnterANumber));
}

// The flag is checked twice, through the message and through the toolpath count, because a
// declined warning must also leave nothing behind.
struct CutThroughCase {
    const char* name;
    mcMBZOrigin origin;
    const char* cutDepth;
    bool warned;
};

// The depth below the material's top decides, whatever the Z origin (18 mm material).
TEST_F(PocketForm, CutThroughIsJudgedBelowTheTop) {
    // With 18 mm of material, 12 stays inside and 20 goes 2 mm through. In absolute Z the same 12
    // ends at -12 from the top, at -3 from the centre (top at +9) and at +6 from the table (top at
    // +18), so comparing Z with one fixed number would misjudge some rows.
    const CutThroughCase cases[] = {
        {"top, inside", Z_TOP, "12", false},       {"top, through", Z_TOP, "20", true},
        {"centre, inside", Z_CENTRE, "12", false}, {"centre, through", Z_CENTRE, "20", true},
        {"table, inside", Z_BOTTOM, "12", false},  {"table, through", Z_BOTTOM, "20", true},
    };
    document.Select(document.AddRectangle(20, 20, 120, 70));
    for (const CutThroughCase& c : cases) {
        SCOPED_TRACE(c.name);
        GetAppToolpathManager().DeleteAllToolpaths();
        // The messages gather across rows. Without this, a "cut through" from one row would be
        // found again in the next, which expects none.
        harness.Hooks().boxes.clear();
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 200, 100, 18, BLC, gePoint2(0, 0), c.origin));
        ReleaseDefaultToolpathPosData();
        ASSERT_NE(OpenWithTool(), nullptr);
        Type(kIdStrategyCutDepth, QString::fromLatin1(c.cutDepth));
        Click(kIdCalculate); // the warning's default answer is Cancel
        EXPECT_EQ(GetAppToolpathManager().GetCount(), c.warned ? 0 : 1) << Boxes();
        EXPECT_EQ(Boxes().find("cut through") != std::string::npos, c.warned) << Boxes();
        CloseForms();
    }
}

// What the allowance and the inlay mode make of an L whose inner corner is at (50, 50), cut 6 deep
// with a 6 mm end mill and an allowance of 0.5: the plain pocket stops the allowance short of the
// vectors; the female inlay pocket clears half a millimetre beyond them and rounds the wall's
// corner at (50, 50) away as far as the insert, cut round the same L with the same cutter, keeps
// its inner corner rounded (its wall 3 x (sqrt 2 - 1) + 0.5 = 1.74 in from the corner).
TEST_F(PocketForm, TheAllowanceAndTheInlayModeShapeTheOutlineCleared) {
    auto outline = std::make_unique<zdContour>(0.001);
    // The outline starts here and the last point of the list returns here, which closes it.
    outline->AppendPoint(20, 20);
    // Only the first entry spells out its type; the plain brace lists after it are converted to
    // the pair type deduced from that one.
    for (const auto& [x, y] :
         {std::pair{80.0, 20.0}, {80.0, 50.0}, {50.0, 50.0}, {50.0, 80.0}, {20.0, 80.0}, {20.0, 20.0}})
        outline->LineTo(gePoint3(x, y, 0));
    auto* vector = new gxCadContour(std::move(outline));
    document.layer->AddObject(vector, false);
    document.Select(vector);
    // A point in millimetres and whether the pocket must have reached its full depth there.
    struct Probe {
        double x, y;
        bool cut;
    };
    struct Case {
        const char* name;
        mcPPD_PocketMode mode;
        std::vector<Probe> probes;
    };
    // The pocket's left wall moves from 20 to 20.5, between 20.3 and 20.7; the inlay's moves to
    // 19.5, between 19.3 and 19.7. On the diagonal at (50, 50), 49.8 is 0.28 from the corner and
    // stays, while 49.5 is 0.71 away and is cut. For the inlay, 50.8 lies 1.13 beyond the corner
    // and is cut, while 51.4 lies 1.98 beyond, past the 1.74 of the rounding, and stays.
    const Case cases[] = {
        {"pocket",
         POCKET_NORMAL,
         {{20.3, 35, false}, {20.7, 35, true}, {49.8, 49.8, false}, {49.5, 49.5, true}}},
        {"inlay pocket",
         POCKET_INLAY,
         {{19.3, 35, false}, {19.7, 35, true}, {50.8, 50.8, true}, {51.4, 51.4, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetAppToolpathManager().DeleteAllToolpaths();
        ASSERT_NE(OpenWithTool(c.mode), nullptr);
        Type(kIdStrategyCutDepth, QStringLiteral("6"));
        Type(kIdPocketAllowance, QStringLiteral("0.5"));
        Click(kIdCalculate);
        ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
        const mcToolpath* pocket = GetAppToolpathManager().GetToolpath(0);
        // The area simulated runs from 10 to 90 both ways, a margin of 10 mm round the outline's
        // 20 to 80, so probes just outside the vectors are still covered.
        GougeGrid grid(10, 10, 90, 90, 0.1, 0.0);
        const std::vector<Rs274Motion> motions = ToolpathMotions(*pocket, true);
        // The replay starts from the first motion, and front() on an empty list is undefined, so
        // an empty list has to stop the test here.
        ASSERT_FALSE(motions.empty());
        // The tool starts at the first motion's own position, so no travel from some other place
        // marks the grid.
        grid.Replay(motions, GougeTool::EndMill(6.0), motions.front().x, motions.front().y,
                    motions.front().z);
        // A point counts as cut when its height is below -5.99, so the full depth of 6 is required
        // and a shallow pass over the point is not enough.
        for (const Probe& p : c.probes)
            EXPECT_EQ(grid.HeightAt(p.x, p.y) < -6.0 + 0.01, p.cut) << p.x << ", " << p.y;
        CloseForms();
    }
}

} // namespace uiPocketMachineFormTest
