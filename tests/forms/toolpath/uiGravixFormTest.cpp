// The V-carving form: a flat depth kept in the settings with its units, the flat bottom switch,
// the flat-depth check, and a carving calculated from the form.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "cad/zeEntityGroup.h"
#include "forms/toolpath/uiGravixForm.h"
#include "forms/tools/mcToolDatabaseDialog.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcToolpathMove.h"
#include "machining/mcToolpathOutput.h"
#include "machining/mcVBitTool.h"
#include "support/utRecordingHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <QCheckBox>
#include <QRadioButton>

namespace uiGravixFormTest {

using namespace toolpathformtest;

// The deepest cut expected in these tests is 10, so a single stepdown covers it.
constexpr double kCutterStepdown = 20.0; // mm

// Serves V-bits and end mills alike: the data holds the diameter, name and stepdown, and the tool
// class it is passed to adds the rest, such as the V-bit's angle.
mcToolData CutterData(double diameter, const char* name = "V-Bit") {
    return TestCutterData(diameter, name, kCutterStepdown);
}

// The tool database dialog as the user answers it: the entries it lets be chosen are noted, the
// first of them is chosen, OK.
class DatabaseAnswer : public utRecordingHooks {
public:
    // Dialogs of another kind are cancelled, and so is a database that offers nothing to choose.
    // The selection the dialog opened with is kept if there was one, which is how Edit confirms
    // the tool it was opened on; otherwise the first choosable entry is taken.
    int DoModal(QObject* dialog) override {
        auto* database = qobject_cast<mcToolDatabaseDialog*>(dialog);
        if (!database)
            return IDCANCEL;
        // Read before the loop below, which moves the selection as it tries the entries.
        openedOn = database->SelectedIndex();
        // Cleared on each run, so the list describes the latest dialog and one object can answer
        // several in a row.
        choosable.clear();
        const int count = int(database->Database().Entries().size());
        int first = -1;
        // SelectEntry doubles as the test of whether the dialog allows an entry: a true result
        // means it may be chosen. Group markers are passed over before it is called, since they
        // are headings and not tools.
        for (int i = 0; i < count; ++i)
            if (!dynamic_cast<const mcToolGroupMarker*>(database->Database().Entries()[size_t(i)].get()) &&
                database->SelectEntry(i)) {
                choosable.push_back(database->Database().Entries()[size_t(i)]->GetName());
                if (first < 0)
                    first = i;
            }
        if (first < 0)
            return IDCANCEL;
        // The loop leaves the last allowed entry selected, so the wanted one has to be selected
        // again before OK.
        database->SelectEntry(openedOn >= 0 ? openedOn : first);
        return IDOK;
    }
    // An index into the database's entries, group markers included; -1 until a dialog has been
    // answered.
    int openedOn = -1;
    QStringList choosable;
};

// The form is built directly and shown in the toolbox, without a tool; tests hand over the carving
// tool and the flat tool as they need them. The units are put back after each test because some
// run as an inch job.
class GravixForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiGravixForm::NameCounter().SetValue(1);
    }
    void TearDown() override {
        ToolpathFormTest::TearDown();
        SetAppInMM(true);
    }
    uiGravixForm* Open() {
        auto* form = new uiGravixForm(TolvaneApp::FormHost(), true);
        if (!uiMachiningTemplateDialog::ShowInToolpathToolbox(
                TolvaneApp::FormHost(), form, uiGravixForm::kDialogId, uiGravixForm::kTitleStringId,
                uiGravixForm::kDialogId))
            return nullptr;
        // Pending events are handled before the active form is looked up, so that the toolbox has
        // finished bringing it up.
        harness.ProcessEvents();
        return Active<uiGravixForm>();
    }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
};

TEST_F(GravixForm, ItsCommandOpensIt) {
    // The command can only open a form that has been registered for it, so this has to come first.
    uiRegisterToolpathForms(TolvaneApp::FormHost());
    ASSERT_TRUE(harness.Run(kVCarveToolpathCommand));
    EXPECT_NE(Active<uiGravixForm>(), nullptr);
}

// 6.35 mm saved in a millimetre job is 0.25 in an inch job, never 6.35 inches.
TEST_F(GravixForm, FlatDepthInTheSettingsKeepsItsUnits) {
    // Written through a millimetre context while the job is still metric; the form then reads it
    // in an inch job, and 6.35 / 25.4 = 0.25. The switch is stored as well, so the form opens with
    // the flat bottom on.
    const calcFormSettings metric(QStringLiteral("uiGravixForm"), utJobContext::Millimetres());
    metric.WriteLength(QStringLiteral("FlatDepth"), 6.35);
    metric.WriteBool(QStringLiteral("DoFlatBottom"), true);
    SetAppInMM(false);
    ASSERT_TRUE(GetAppMaterialBlock().Setup(false, 8, 4, 0.75, BLC, gePoint2(0, 0), Z_TOP));
    uiGravixForm* form = Open();
    ASSERT_NE(form, nullptr);
    // Record and field are both checked: the value could be converted in one and not in the other.
    EXPECT_NEAR(form->Record().FlatDepth, 0.25, 1e-9);
    EXPECT_NEAR(harness.Control<QLineEdit>(kIdGravixFlatDepth)->text().toDouble(), 0.25, 1e-9);
}

TEST_F(GravixForm, FlatBottomSwitchAndItsDepthCheck) {
    document.Select(document.AddRectangle(20, 20, 60, 40));
    uiGravixForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->UseTool(std::make_unique<mcVBitTool>(90.0, CutterData(12.0)));
    // setChecked does not emit clicked, so UpdateControls is called to bring the dependent
    // controls into line. The click further down needs no such call, which shows that the switch
    // updates them by itself.
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(false);
    form->UpdateControls();
    EXPECT_FALSE(harness.Control<QLineEdit>(kIdGravixFlatDepth)->isEnabled());
    EXPECT_FALSE(harness.Control<QRadioButton>(kIdGravixRaster)->isEnabled()) << "no flat tool in use";
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->click();
    EXPECT_TRUE(harness.Control<QLineEdit>(kIdGravixFlatDepth)->isEnabled());
    // A rectangle and a V-bit are in place, so the zero depth is the only reason left for
    // Calculate to refuse.
    Type(kIdGravixFlatDepth, QStringLiteral("0"));
    Click(kIdCalculate);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
    ASSERT_FALSE(harness_hooks().boxes.empty());
    EXPECT_EQ(harness_hooks().boxes.back().text,
              QStringLiteral("Flat Depth must be greater than zero if creating flat bottom"));
}

// The depths take what the calculator makes of an expression, as every other form's fields do; a
// field that is no number is refused and leaves the record as it was.
TEST_F(GravixForm, DepthsTakeExpressionsAndRefuseWhatIsNoNumber) {
    uiGravixForm* form = Open();
    ASSERT_NE(form, nullptr);
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(true);
    struct Case {
        const char* start;
        const char* flat;
        bool taken;
        double startDepth, flatDepth;
    };
    // The rows run in order on one form and the last two lean on the second: after a refusal the
    // record must still hold its 2.0 and 1.5. In each of them one field is valid, start 1 or flat
    // 1, and even that one must not be taken, so a refusal leaves no half-changed record.
    const Case cases[] = {
        {"2+1", "3/4", true, 3.0, 0.75},
        {"0.5*4", "1.5", true, 2.0, 1.5},
        {"deep", "1", false, 2.0, 1.5},
        {"1", "flat", false, 2.0, 1.5},
    };
    for (const Case& c : cases) {
        Type(kIdStrategyStartDepth, QString::fromLatin1(c.start));
        Type(kIdGravixFlatDepth, QString::fromLatin1(c.flat));
        EXPECT_EQ(form->UpdateData(true), c.taken) << c.start << " / " << c.flat;
        EXPECT_DOUBLE_EQ(form->Record().StartDepth, c.startDepth) << c.start;
        EXPECT_DOUBLE_EQ(form->Record().FlatDepth, c.flatDepth) << c.flat;
    }
}

TEST_F(GravixForm, CarvingWithAndWithoutAFlatBottom) {
    document.Select(document.AddRectangle(20, 20, 60, 40));
    uiGravixForm* form = Open();
    ASSERT_NE(form, nullptr);
    // A 30 mm bit at 90 degrees has a cone 15 deep, more than the 10 this rectangle needs, so the
    // shape sets the depth and not the bit.
    form->UseTool(std::make_unique<mcVBitTool>(90.0, CutterData(30.0)));
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(false);
    form->UpdateControls();
    Click(kIdCalculate);
    ASSERT_GE(GetAppToolpathManager().GetCount(), 1) << Boxes();
    mcToolpath* carving = GetAppToolpathManager().GetToolpath(0);
    EXPECT_EQ(carving->GetName(), QStringLiteral("Gravix 1"));
    // A 40 x 20 rectangle carved with a 90 degree bit wide enough goes down to half its width.
    EXPECT_NEAR(carving->GetStatistics().minZ, -10.0, 0.05);

    // The form stays open between the two calculations, so the second one starts from the same
    // name, tool and selection.
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(true);
    Type(kIdGravixFlatDepth, QStringLiteral("3"));
    Click(kIdCalculate);
    ASSERT_GE(GetAppToolpathManager().GetCount(), 1) << Boxes();
    // The minimum is taken over the whole list, so the check also fails if the first carving,
    // which went to -10, is still there. Starting at 0 is harmless because cuts lie below the
    // surface.
    double lowest = 0.0;
    for (int i = 0; i < GetAppToolpathManager().GetCount(); ++i)
        lowest = std::min(lowest, GetAppToolpathManager().GetToolpath(i)->GetStatistics().minZ);
    EXPECT_NEAR(lowest, -3.0, 1e-6) << "the flat bottom limits the depth";
}

// A job database of one V-bit and one end mill.
void WriteCarvingDatabase() {
    // Entry positions matter to the tests: 0 is the group's start, 1 the V-bit, 2 the end mill and
    // 3 the group's end. Moving or adding an entry changes the index the Edit check expects.
    mcToolEntries entries;
    auto group = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
    group->SetName(QStringLiteral("Carving"));
    entries.push_back(std::move(group));
    entries.push_back(std::make_unique<mcVBitTool>(90.0, CutterData(30.0, "Wide V-Bit")));
    entries.push_back(std::make_unique<mcEndMillTool>(CutterData(6.0, "Flat End Mill")));
    entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
    const QString path = GetAppMachineDataManager().GetToolDatabasePath();
    // QFile creates the file but not its folder, so the folder has to be there before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assertion in this helper returns from the helper only; the calling test goes on
    // with no database written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is closed when it goes out of scope at the end of the function, so the bytes are on
    // disk before a form reads them.
    file.write(mcToolDatabaseFile::ToBytes(entries));
}

// The flat tool's buttons work only while the flat tool takes part, and choose an end mill or
// engraving tool in the database into the flat tool, never into the carving tool.
TEST_F(GravixForm, FlatToolButtonsChooseTheFlatTool) {
    // Written before the form opens, so that the dialog finds both tools.
    WriteCarvingDatabase();
    uiGravixForm* form = Open();
    ASSERT_NE(form, nullptr);
    // The flat tool is ticked while the flat bottom is off: the tick alone must not bring the flat
    // tool into use.
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(false);
    harness.Control<QCheckBox>(kIdGravixUseFlatTool)->setChecked(true);
    form->UpdateControls();
    EXPECT_FALSE(harness.Control<QPushButton>(kIdGravixSelectFlatTool)->isEnabled()) << "no flat bottom";
    EXPECT_EQ(harness.Control<QLabel>(kIdGravixFlatToolName)->text(),
              QStringLiteral("Not using area clear tool"));
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->click();
    EXPECT_TRUE(harness.Control<QPushButton>(kIdGravixSelectFlatTool)->isEnabled());
    // Select needs only the flat bottom and the tick; Edit also needs a tool to edit.
    EXPECT_FALSE(harness.Control<QPushButton>(kIdGravixEditFlatTool)->isEnabled()) << "no flat tool yet";

    // Nothing hands this object over; being alive is enough for it to answer, so it must last
    // through the Select and Edit clicks below.
    DatabaseAnswer answer;
    Click(kIdGravixSelectFlatTool);
    // The V-bit is in the same database yet was not allowed, so the dialog was opened with the
    // flat tool's own choice of kinds.
    EXPECT_EQ(answer.choosable, QStringList{QStringLiteral("Flat End Mill")});
    ASSERT_NE(form->SecondTool(), nullptr);
    EXPECT_EQ(form->SecondTool()->GetName(), QStringLiteral("Flat End Mill"));
    EXPECT_EQ(form->GetSelectorTool(nullptr), nullptr) << "the carving tool is not touched";
    EXPECT_EQ(harness.Control<QLabel>(kIdGravixFlatToolName)->text(), QStringLiteral("Flat End Mill"));
    // A flat tool alone is not enough to calculate, because the walls are carved by the carving
    // tool.
    EXPECT_FALSE(harness.Control<QPushButton>(kIdCalculate)->isEnabled()) << "no carving tool";

    // The same database and the same answers, now for the carving tool: this time the V-bit is
    // allowed and the end mill is not.
    Click(kIdSelectTool);
    EXPECT_EQ(answer.choosable, QStringList{QStringLiteral("Wide V-Bit")});
    ASSERT_NE(form->GetSelectorTool(nullptr), nullptr);
    EXPECT_EQ(form->GetSelectorTool(nullptr)->GetName(), QStringLiteral("Wide V-Bit"));
    EXPECT_TRUE(harness.Control<QPushButton>(kIdCalculate)->isEnabled());

    // Edit opens the dialog on the flat tool and takes the dialog's copy.
    const mcTool* before = form->SecondTool();
    // Two things are proved here: the dialog opened on the end mill, entry 2 of the database, and
    // the form holds a new object afterwards. The old pointer is only compared, since the tool it
    // named has been replaced.
    Click(kIdGravixEditFlatTool);
    EXPECT_EQ(answer.openedOn, 2);
    ASSERT_NE(form->SecondTool(), nullptr);
    EXPECT_NE(form->SecondTool(), before);
    EXPECT_EQ(form->SecondTool()->GetName(), QStringLiteral("Flat End Mill"));

    // Without a flat tool while it takes part, Calculate is off.
    form->UseSecondTool(nullptr);
    // Giving the form no second tool leaves the tick in place, so the tick now asks for a tool
    // that is missing.
    form->UpdateControls();
    EXPECT_FALSE(harness.Control<QPushButton>(kIdCalculate)->isEnabled());
    // Unticking removes the need for a flat tool, and the click alone must turn Calculate on
    // again.
    harness.Control<QCheckBox>(kIdGravixUseFlatTool)->click();
    EXPECT_TRUE(harness.Control<QPushButton>(kIdCalculate)->isEnabled())
        << "the carving tool clears the floor";
}

// Editing a stored carving (through its flat-area toolpath as well) reopens the form with its
// values and tools; Calculate replaces the carving and its flat area in place.
TEST_F(GravixForm, EditingAStoredCarvingReplacesItInPlace) {
    // The carving is made once with every choice set away from a bare form: two tools, raster, a
    // start depth and a flat depth. It is then opened twice to compare, and once more to change
    // it.
    document.Select(document.AddRectangle(20, 20, 60, 40));
    uiGravixForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->UseTool(std::make_unique<mcVBitTool>(90.0, CutterData(30.0, "Wide V-Bit")));
    form->UseSecondTool(std::make_unique<mcEndMillTool>(CutterData(6.0, "Flat End Mill")));
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(true);
    harness.Control<QCheckBox>(kIdGravixUseFlatTool)->setChecked(true);
    harness.Control<QRadioButton>(kIdGravixRaster)->setChecked(true);
    Type(kIdGravixFlatDepth, QStringLiteral("3"));
    Type(kIdStrategyStartDepth, QStringLiteral("0.5"));
    // The tools and switches were set from code, so the controls are brought up to date before
    // Calculate is clicked.
    form->UpdateControls();
    Click(kIdCalculate);
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    ASSERT_EQ(toolpaths.GetCount(), 2) << "the carving and its flat area" << Boxes();
    // Both ids are copies, because replacing the toolpaths must not change what they are compared
    // with.
    const GUID carvingId = toolpaths.GetToolpath(0)->GetId();
    const GUID groupId = toolpaths.GetToolpath(0)->GetGroupId();
    CloseForms();
    // With nothing selected, the count of 1 found after reopening can only come from the form
    // selecting the stored vectors.
    document.selection.Clear();

    // Index 1 is the flat area and index 0 the carving. Either must open the same form with the
    // same values, including the carving tool when it is entered from the flat area.
    for (int opened : {1, 0}) {
        SCOPED_TRACE(opened);
        ASSERT_EQ(EditToolpath(toolpaths, opened, calcAppEditingForms()), calcEditOutcome::FormOpened);
        harness.ProcessEvents();
        uiGravixForm* editing = Active<uiGravixForm>();
        ASSERT_NE(editing, nullptr);
        EXPECT_EQ(document.selection.GetCount(), 1) << "its vectors are selected again";
        EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("Gravix 1"));
        EXPECT_DOUBLE_EQ(Text(kIdGravixFlatDepth).toDouble(), 3.0);
        EXPECT_DOUBLE_EQ(Text(kIdStrategyStartDepth).toDouble(), 0.5);
        EXPECT_TRUE(harness.Control<QCheckBox>(kIdGravixFlatBottom)->isChecked());
        EXPECT_TRUE(harness.Control<QCheckBox>(kIdGravixUseFlatTool)->isChecked());
        EXPECT_TRUE(harness.Control<QRadioButton>(kIdGravixRaster)->isChecked());
        EXPECT_EQ(harness.Control<QLabel>(kIdToolName)->text(), QStringLiteral("Wide V-Bit"));
        EXPECT_EQ(harness.Control<QLabel>(kIdGravixFlatToolName)->text(), QStringLiteral("Flat End Mill"));
        // Closed without Calculate, so the stored pair is unchanged for the next round.
        CloseForms();
    }

    ASSERT_EQ(EditToolpath(toolpaths, 0, calcAppEditingForms()), calcEditOutcome::FormOpened);
    harness.ProcessEvents();
    ASSERT_NE(Active<uiGravixForm>(), nullptr);
    Type(kIdGravixFlatDepth, QStringLiteral("4"));
    Click(kIdCalculate);
    // Two again means that both members of the pair were replaced; a carving replaced alone or
    // added beside the old one would change the count or the ids checked next.
    ASSERT_EQ(toolpaths.GetCount(), 2) << "replaced, not added" << Boxes();
    EXPECT_TRUE(utUuidEqual(&toolpaths.GetToolpath(0)->GetId(), &carvingId));
    // The start depth of 0.5 was not retyped and is added to the new flat depth: 0.5 + 4 = 4.5.
    // The group id is checked on both toolpaths, as it is what keeps the carving and its flat area
    // together.
    double lowest = 0.0;
    for (int i = 0; i < toolpaths.GetCount(); ++i) {
        EXPECT_TRUE(utUuidEqual(&toolpaths.GetToolpath(i)->GetGroupId(), &groupId));
        lowest = std::min(lowest, toolpaths.GetToolpath(i)->GetStatistics().minZ);
    }
    EXPECT_NEAR(lowest, -4.5, 1e-6) << "the new flat depth below the start depth";

    // Without the flat tool the carving tool clears the floor: the old flat area goes.
    harness.Control<QCheckBox>(kIdGravixUseFlatTool)->click();
    // The label changes on the click, though the form still has the end mill as its second tool.
    EXPECT_EQ(harness.Control<QLabel>(kIdGravixFlatToolName)->text(),
              QStringLiteral("Not using area clear tool"));
    Click(kIdCalculate);
    // One toolpath has to go and the carving has to be the one that stays, under its old id.
    ASSERT_EQ(toolpaths.GetCount(), 1) << Boxes();
    EXPECT_TRUE(utUuidEqual(&toolpaths.GetToolpath(0)->GetId(), &carvingId));
    // The type is read from the stored parameters, which tells a carving from a flat area that
    // happened to take its place.
    EXPECT_EQ(toolpaths.GetToolpath(0)->GetString(QStringLiteral("ToolpathType"), QString(), false),
              QStringLiteral("GravixToolpath"));
}

// The moves a toolpath streams, in order.
class GravixMoveRecorder : public mcToolpathOutput {
public:
    // The calls that open and close the output are accepted and otherwise ignored; only the moves
    // matter to the test.
    bool BeginOutput(mcToolpathOutputInfo*, mcToolpathMoveSource*, utParameterList*) override { return true; }
    bool BeginToolpath(mcToolpathOutputInfo*) override { return true; }
    bool OutputMove(const mcToolpathMove* move, bool) override {
        // Stored by value, as the pointer is only known to be good during the call.
        moves.push_back(*move);
        return true;
    }
    bool EndOutput() override { return true; }
    std::vector<mcToolpathMove> moves;
};

// Which rectangle (0 left, 1 middle, 2 right) an x lies in.
int GravixRectangleAt(double x) {
    // The rectangles span x 20 to 60, 70 to 100 and 120 to 160, so 65 and 110 fall in the gaps
    // between them. An x of 64 counts as left, 70 as middle and 120 as right. Rectangles placed
    // elsewhere would need other limits.
    constexpr double kLeftEnd = 65.0, kMiddleEnd = 110.0; // mm, between the rectangles
    return x < kLeftEnd ? 0 : x < kMiddleEnd ? 1 : 2;
}

// "Use Vector Selection Order" reaches the record, the calculation and the stored ordering: with it
// three rectangles selected out of place are carved in that order; without it the shorter
// left-to-right order wins.
TEST_F(GravixForm, SelectionOrderReachesTheCalculation) {
    // Selected right, left, middle, so that the order differs from the left-to-right one.
    document.Select(document.AddRectangle(120, 20, 160, 40));
    document.Select(document.AddRectangle(20, 20, 60, 40));
    document.Select(document.AddRectangle(70, 20, 100, 40));
    // The order of the selected vectors as every calculation receives them.
    zeEntityGroup vectors(&document, true);
    zdContourGroup handed;
    bool complete = false;
    // The order is read back from the copies instead of being assumed from the Select calls, so
    // the expectation matches what a calculation is given.
    ASSERT_TRUE(vectors.AddContourCopies(&document, &handed, 0.001, &complete));
    std::vector<int> selectionOrder;
    for (const zdContour* contour : handed.Contours())
        selectionOrder.push_back(GravixRectangleAt(contour->BoundingBox2D().min.x));
    const std::vector<int> leftToRight{0, 1, 2};
    // If the two orders were equal, both cases would pass whether or not the switch had any
    // effect.
    ASSERT_NE(selectionOrder, leftToRight) << "the case must tell the two orders apart";
    // The types are those expected in the stored sequencing; the last flag says whether the carved
    // order must come out as left to right. Selection order is still one of the four candidates
    // when the switch is off, but here it is longer and loses.
    const struct {
        const char* name;
        bool selectionOrder;
        std::vector<int> types;
        bool leftToRight;
    } cases[] = {
        {"selection order", true, {kSequenceSelectionOrder}, false},
        {"shortest of the orders",
         false,
         {kSequenceLeftToRight, kSequenceBottomToTop, kSequenceGrid, kSequenceSelectionOrder},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case starts with an empty list, so the count of 1 and index 0 refer to its
        // own carving.
        GetAppToolpathManager().DeleteAllToolpaths();
        uiGravixForm* form = Open();
        ASSERT_NE(form, nullptr);
        form->UseTool(std::make_unique<mcVBitTool>(90.0, CutterData(30.0)));
        harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(false);
        harness.Control<QCheckBox>(kIdStrategySelectionOrder)->setChecked(c.selectionOrder);
        form->UpdateControls();
        Click(kIdCalculate);
        ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
        mcToolpath* carving = GetAppToolpathManager().GetToolpath(0);
        EXPECT_EQ(form->Record().UseSelectionOrder, c.selectionOrder);
        // The fallback is the opposite of the expected value, so a missing key fails in both
        // cases.
        EXPECT_EQ(carving->GetBool(QStringLiteral("_gxpdUseSelectionOrder"), !c.selectionOrder, false),
                  c.selectionOrder);
        mcSequencingData stored;
        // Emptied before reading, so the types found are the stored ones and not those a new
        // object starts with.
        stored.Clear();
        ASSERT_TRUE(stored.ReadParameters(carving, form->Record().Job()));
        std::vector<int> types = stored.SequenceTypes();
        std::vector<int> expected = c.types;
        // Only the set of types is compared, so both lists are sorted; expected is a copy because
        // the cases are const.
        std::sort(types.begin(), types.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(types, expected);
        GravixMoveRecorder out;
        ASSERT_TRUE(carving->OutputMoves(&out, GetAppMaterialBlock()));
        std::vector<int> carved;
        // Rapids and moves at or above the surface are left out, and a rectangle is noted only
        // when it differs from the last one noted. Cuts in rectangles 2, 2, 0, 1, 1 give 2, 0, 1,
        // while a return such as 2, 0, 2, 1 gives four entries and fails the size check below.
        for (const mcToolpathMove& m : out.moves) {
            const int at = GravixRectangleAt(m.x);
            if (m.kind != mcMoveKind::rapid && m.z < 0 && (carved.empty() || carved.back() != at))
                carved.push_back(at);
        }
        ASSERT_EQ(carved.size(), 3u) << "each rectangle carved in one go";
        // Compares two truths: the order must be left to right in the second case and must not be
        // in the first.
        EXPECT_EQ(carved == leftToRight, c.leftToRight);
        if (c.selectionOrder) {
            EXPECT_EQ(carved, selectionOrder) << "carved exactly in the order selected";
        }
        // Closed so that the form found active after EditToolpath is the reopened one and not this
        // one.
        CloseForms();

        // Editing shows the choice again.
        ASSERT_EQ(EditToolpath(GetAppToolpathManager(), 0, calcAppEditingForms()),
                  calcEditOutcome::FormOpened);
        harness.ProcessEvents();
        ASSERT_NE(Active<uiGravixForm>(), nullptr);
        // The switch was last set on another form, so its state here comes from the stored
        // toolpath or the settings, and it must match the case.
        EXPECT_EQ(harness.Control<QCheckBox>(kIdStrategySelectionOrder)->isChecked(), c.selectionOrder);
        CloseForms();
    }
}

} // namespace uiGravixFormTest
