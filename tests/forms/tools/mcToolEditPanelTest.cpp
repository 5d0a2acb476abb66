/*
 * Tests the panel that edits one tool, mostly inside the dialog that owns it. A test selects an
 * entry, sets field texts or combo boxes, and checks what the panel derives at once, such as the
 * name, the percentages and the rows shown. Apply then either carries the texts into the database
 * entry or refuses with a message and leaves the entry alone. Fields are reached by control id,
 * and results are read back through the dialog's database. The final test uses a panel on its own
 * and checks the pixels it draws for a form tool.
 */
#include "ToolDatabaseTestSupport.h"

#include "forms/tools/mcDrawVectorButton.h"
#include "forms/tools/mcToolDatabaseDialog.h"
#include "forms/tools/mcToolEditPanel.h"
#include "geometry/BulgePolyline.h"
#include "geometry/zdContour.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcFormTool.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcVBitTool.h"
#include "support/utGuiTestApp.h"
#include "support/utRecordingHooks.h"
#include "support/utTestFolders.h"
#include "util/AppDefaults.h"
#include "util/gui/utUpDownButtons.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace mcToolEditPanelTest {

using namespace tooldatabasetest;

mcToolData Data(double diameter, int number, double feedMMMin) {
    return MetricToolData(diameter, number, feedMMMin);
}

// A database "Metric (mm)" { End Mill 6 at 600 mm/min, V-Bit 90 12 } on disk, open in the dialog.
class mcToolEditPanels : public ::testing::Test {
protected:
    // Leaves 0 the group, 1 the end mill (pass depth 1.5, stepover 0.6), 2 the V-bit (pass depth
    // 3, stepover 1.2) and 3 the group end. A fatal failure here keeps the test body from running,
    // so the tests may use dialog and panel unchecked.
    void SetUp() override {
        path = StartToolDatabaseTest(dir);
        mcToolEntries entries;
        auto group = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
        group->SetName(QStringLiteral("Metric (mm)"));
        group->SetFlag(true);
        entries.push_back(std::move(group));
        entries.push_back(std::make_unique<mcEndMillTool>(Data(6, 1, 600)));
        entries.push_back(std::make_unique<mcVBitTool>(90, Data(12, 2, 1080)));
        entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
        original = mcToolDatabaseFile::ToBytes(entries);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
        mcToolDatabaseDialogOptions options;
        options.path = path;
        dialog = std::make_unique<mcToolDatabaseDialog>(options);
        panel = dialog->Panel();
        ASSERT_EQ(dialog->Database().Entries().size(), 4u);
    }
    QLineEdit* Field(int id) const { return panel->Item<QLineEdit>(id); }
    // Looks the item up by the unit value stored with it, not by its position. A value missing
    // from the box gives -1, which clears the choice.
    void ChooseRateUnits(int units) const {
        QComboBox* box = panel->Item<QComboBox>(TOOLPANEL_RATE_UNITS);
        box->setCurrentIndex(box->findData(units));
    }
    void Click(int id) const { dialog->Item<QPushButton>(id)->click(); }
    // setCurrentIndex signals only a change of index, so choosing the type already shown does
    // nothing.
    void ChooseType(int type) const {
        QComboBox* box = panel->Item<QComboBox>(TOOLPANEL_TYPE);
        box->setCurrentIndex(box->findData(type));
    }
    // A positive direction is one click up, anything else one click down. The ASSERT leaves only
    // this helper, not the calling test.
    void Step(int upDownId, int direction) const {
        auto* upDown = panel->Item<utUpDownButtons>(upDownId);
        ASSERT_TRUE(upDown);
        (direction > 0 ? upDown->UpButton() : upDown->DownButton())->click();
    }
    // Fetch the entry again after an Apply instead of keeping the reference: a change of type
    // needs an object of another class, so the old one may be gone.
    const mcTool& Entry(int index) const { return *dialog->Database().Entries()[size_t(index)]; }

    QTemporaryDir dir;
    QString path;
    QByteArray original;
    utRecordingHooks hooks;
    // Declared after dir and hooks, so it is destroyed before them, while its folder and the hooks
    // still exist.
    std::unique_ptr<mcToolDatabaseDialog> dialog;
    // Belongs to the dialog; set it again whenever the dialog is replaced.
    mcToolEditPanel* panel = nullptr;
};

// Rates were shown with two decimals and read back from the text at Apply: 600 mm/min came back
// as 0.39 in/s (585 mm/min).
TEST_F(mcToolEditPanels, RateKeepsFullPrecisionThroughTheUnitsBoxAndApply) {
    ASSERT_TRUE(dialog->SelectEntry(1));
    EXPECT_EQ(Field(TOOLPANEL_FEED)->text(), QStringLiteral("600"));
    struct Shown {
        int units;
        const char* text;
    };
    // 600 mm/min is 600 / 25.4 / 60 = 0.39370 in/s, 600 / 304.8 = 1.9685 ft/min and 0.6 m/min. The
    // round trip ends in in/s, so Apply has to store a rate whose text is rounded.
    for (const Shown& s : {Shown{INCHES_SEC, "0.3937"}, Shown{FEET_MIN, "1.9685"}, Shown{METRES_MIN, "0.6"},
                           Shown{MM_MIN, "600"}, Shown{INCHES_SEC, "0.3937"}}) {
        ChooseRateUnits(s.units);
        EXPECT_EQ(Field(TOOLPANEL_FEED)->text(), QString::fromLatin1(s.text)) << s.units;
    }
    EXPECT_TRUE(dialog->Item<QPushButton>(TOOLDB_APPLY)->isEnabled());
    Click(TOOLDB_APPLY);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(hooks.boxes.empty()) << hooks.boxes.front().text.toStdString();
    const mcToolData& applied = Entry(1).GetData();
    EXPECT_EQ(applied.RateUnits, INCHES_SEC);
    // Reading back the text 0.3937 would give 599.9988 mm/min, far outside this tolerance.
    EXPECT_NEAR(mcToolData::ConvertRate(applied.FeedRate, INCHES_SEC, MM_MIN), 600.0, 1e-9);
    EXPECT_NEAR(mcToolData::ConvertRate(applied.PlungeRate, INCHES_SEC, MM_MIN), 200.0, 1e-9);
    EXPECT_DOUBLE_EQ(applied.ToolDia, 6.0) << "untouched lengths keep their values";
    EXPECT_DOUBLE_EQ(applied.Stepover, 0.6);

    // A typed rate is taken as typed.
    Field(TOOLPANEL_FEED)->setText(QStringLiteral("0.5"));
    Click(TOOLDB_APPLY);
    EXPECT_DOUBLE_EQ(Entry(1).GetData().FeedRate, 0.5);
}

// A 90 degree cone of 12 mm diameter is 6 / tan(45) = 6 mm high: 7 is refused, and 6, exactly the
// limit, is accepted further down.
TEST_F(mcToolEditPanels, PassDepthBelowTheVBitConeIsRefusedAtApply) {
    ASSERT_TRUE(dialog->SelectEntry(2));
    const GUID before = Entry(2).GetId();
    Field(TOOLPANEL_PASS_DEPTH)->setText(QStringLiteral("7"));
    Click(TOOLDB_APPLY);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(QStringLiteral("Maximum pass depth for tool is 6.0 mm")))
        << hooks.boxes[0].text.toStdString();
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("Pass Depth (7.0 mm)")));
    EXPECT_TRUE(Entry(2).GetId() == before) << "the entry stays as it was";
    EXPECT_DOUBLE_EQ(Entry(2).GetData().Stepdown, 3.0);

    // OK applies first: refused, the dialog stays open and the file is untouched.
    Click(TOOLDB_OK);
    // 0 is the result of a dialog that has not been closed with an answer. It equals
    // QDialog::Rejected, so the unchanged file is checked as well.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(FileBytes(path), original);

    Field(TOOLPANEL_PASS_DEPTH)->setText(QStringLiteral("6"));
    Click(TOOLDB_OK);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    mcToolEntries saved;
    ASSERT_TRUE(mcToolDatabaseFile::FromBytes(FileBytes(path), saved).Complete());
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[2]->GetType(), VBIT);
    EXPECT_DOUBLE_EQ(saved[2]->GetData().Stepdown, 6.0);
    EXPECT_EQ(saved[2]->GetName(), QStringLiteral("V-Bit (90 deg 12 mm)"));
}

TEST_F(mcToolEditPanels, FieldsFollowTheToolTypeAndBadNumbersAreRefused) {
    struct Case {
        int index;
        bool angle, flat, clearance;
        const char* stepoverLabel;
    };
    for (const Case& c :
         {Case{1, false, false, false, "Stepover"}, Case{2, true, false, true, "Final Pass Stepover"}}) {
        ASSERT_TRUE(dialog->SelectEntry(c.index));
        // isHidden() tells whether the field itself was hidden. isVisible() would be false for
        // every field, as the dialog is not shown in this test.
        EXPECT_EQ(!Field(TOOLPANEL_ANGLE)->isHidden(), c.angle) << c.index;
        EXPECT_EQ(!Field(TOOLPANEL_FLAT)->isHidden(), c.flat) << c.index;
        EXPECT_EQ(!Field(TOOLPANEL_CLEAR_STEPOVER)->isHidden(), c.clearance) << c.index;
        EXPECT_FALSE(Field(TOOLPANEL_DIAMETER)->isHidden()) << c.index;
    }
    ASSERT_TRUE(dialog->SelectEntry(0));
    EXPECT_FALSE(Field(TOOLPANEL_NAME)->isHidden());
    EXPECT_TRUE(Field(TOOLPANEL_DIAMETER)->isHidden()) << "a group shows its name only";

    ASSERT_TRUE(dialog->SelectEntry(1));
    Field(TOOLPANEL_DIAMETER)->setText(QStringLiteral("six"));
    Click(TOOLDB_APPLY);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("Diameter (D) is not a number")));
    EXPECT_DOUBLE_EQ(Entry(1).GetData().ToolDia, 6.0);

    // A name made from the geometry follows it; a typed one stays.
    Field(TOOLPANEL_DIAMETER)->setText(QStringLiteral("8"));
    Click(TOOLDB_APPLY);
    EXPECT_EQ(Entry(1).GetName(), QStringLiteral("End Mill (8 mm)"));
    Field(TOOLPANEL_NAME)->setText(QStringLiteral("Roughing cutter"));
    Field(TOOLPANEL_DIAMETER)->setText(QStringLiteral("10"));
    Click(TOOLDB_APPLY);
    EXPECT_EQ(Entry(1).GetName(), QStringLiteral("Roughing cutter"));
    EXPECT_DOUBLE_EQ(Entry(1).GetData().ToolDia, 10.0);
}

TEST_F(mcToolEditPanels, StepoverAndItsPercentageOfTheDiameterKeepInStep) {
    ASSERT_TRUE(dialog->SelectEntry(2)); // V-bit 12 mm, stepover 1.2
    // With a diameter of 12, a stepover of 1.2 is 10 %, 20 % gives 2.4, and a stepover of 3 gives
    // 25 %. Each field rewrites the other, so an edit must settle without overwriting the field
    // that was typed in.
    EXPECT_EQ(Field(TOOLPANEL_STEPOVER_PERCENT)->text(), QStringLiteral("10.0"));
    Field(TOOLPANEL_STEPOVER_PERCENT)->setText(QStringLiteral("20"));
    EXPECT_EQ(Field(TOOLPANEL_STEPOVER)->text(), QStringLiteral("2.4"));
    Field(TOOLPANEL_STEPOVER)->setText(QStringLiteral("3"));
    EXPECT_EQ(Field(TOOLPANEL_STEPOVER_PERCENT)->text(), QStringLiteral("25.0"));
    // 25.05 % of 12 would be 3.006, but the percentage worked out from 3 is 25.0, only 0.05 away.
    // So small a difference leaves the stepover at 3.
    Field(TOOLPANEL_STEPOVER_PERCENT)->setText(QStringLiteral("25.05"));
    EXPECT_EQ(Field(TOOLPANEL_STEPOVER)->text(), QStringLiteral("3"))
        << "within the slack of the computed value";
    Field(TOOLPANEL_STEPOVER_PERCENT)->setText(QStringLiteral("12.5"));
    Click(TOOLDB_APPLY);
    ASSERT_TRUE(hooks.boxes.empty()) << hooks.boxes.front().text.toStdString();
    EXPECT_DOUBLE_EQ(Entry(2).GetData().Stepover, 1.5);
}

TEST_F(mcToolEditPanels, NewToolIsInsertedAndItsValuesStartTheNextOfItsType) {
    auto chooseType = [this](int type) {
        QComboBox* box = panel->Item<QComboBox>(TOOLPANEL_TYPE);
        box->setCurrentIndex(box->findData(type));
    };
    ASSERT_TRUE(dialog->SelectEntry(1));
    Click(TOOLDB_NEW);
    EXPECT_FALSE(panel->Item<QComboBox>(TOOLPANEL_TYPE)->isHidden());
    EXPECT_TRUE(Field(TOOLPANEL_DIAMETER)->isHidden()) << "only the type box until a type is chosen";
    EXPECT_FALSE(dialog->Item<QPushButton>(TOOLDB_APPLY)->isEnabled());
    chooseType(VBIT);
    EXPECT_EQ(Field(TOOLPANEL_DIAMETER)->text(), QStringLiteral("12.0"));
    EXPECT_EQ(Field(TOOLPANEL_ANGLE)->text(), QStringLiteral("90.0"));
    // A 10 mm cone at 90 degrees is 5 mm high, so the pass depth of 2 is within the limit and
    // Apply goes through.
    Field(TOOLPANEL_DIAMETER)->setText(QStringLiteral("10"));
    Field(TOOLPANEL_PASS_DEPTH)->setText(QStringLiteral("2"));
    Field(TOOLPANEL_STEPOVER)->setText(QStringLiteral("1"));
    Click(TOOLDB_APPLY);
    // A new tool starts with number 1, which the end mill carries: said, not refused.
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(
        hooks.boxes[0].text.startsWith(QStringLiteral("Tool number 1 is also used by \"End Mill (6 mm)\"")));
    ASSERT_EQ(dialog->Database().Entries().size(), 5u);
    // Entry 1 was selected, so the new tool goes in at 2 and the fixture's V-bit moves to 3.
    EXPECT_EQ(dialog->SelectedIndex(), 2) << "after the selected tool, inside its group";
    EXPECT_EQ(Entry(2).GetType(), VBIT);
    EXPECT_EQ(Entry(2).GetName(), QStringLiteral("V-Bit (90 deg 10 mm)"));
    EXPECT_EQ(Entry(2).GetData().GetGroupPath(), QStringLiteral("Metric (mm)"));

    Click(TOOLDB_NEW);
    chooseType(VBIT);
    EXPECT_EQ(Field(TOOLPANEL_DIAMETER)->text(), QStringLiteral("10.0")) << "the last applied V-bit";
    EXPECT_EQ(Field(TOOLPANEL_PASS_DEPTH)->text(), QStringLiteral("2.0"));
}

TEST_F(mcToolEditPanels, AnEntryChangesItsTypeKeepingATypedName) {
    ASSERT_TRUE(dialog->SelectEntry(1)); // End Mill (6 mm), named from its geometry
    QComboBox* typeBox = panel->Item<QComboBox>(TOOLPANEL_TYPE);
    ASSERT_TRUE(typeBox->isEnabled());
    EXPECT_FALSE(dialog->Item<QPushButton>(TOOLDB_APPLY)->isEnabled());
    // The diameter of 6 carries over and goes into the remade name, while the angle, which an end
    // mill does not show, starts at 90.
    ChooseType(VBIT);
    EXPECT_FALSE(Field(TOOLPANEL_ANGLE)->isHidden()) << "the V-bit's fields show";
    EXPECT_EQ(Field(TOOLPANEL_ANGLE)->text(), QStringLiteral("90.0"));
    EXPECT_EQ(Field(TOOLPANEL_NAME)->text(), QStringLiteral("V-Bit (90 deg 6 mm)"))
        << "a made name is remade";
    EXPECT_TRUE(dialog->Item<QPushButton>(TOOLDB_APPLY)->isEnabled());
    Click(TOOLDB_APPLY);
    ASSERT_TRUE(hooks.boxes.empty()) << hooks.boxes.front().text.toStdString();
    ASSERT_EQ(dialog->Database().Entries().size(), 4u) << "changed in place, not added";
    EXPECT_EQ(Entry(1).GetType(), VBIT);
    EXPECT_EQ(Entry(1).GetName(), QStringLiteral("V-Bit (90 deg 6 mm)"));
    EXPECT_DOUBLE_EQ(Entry(1).GetData().ToolDia, 6.0);

    // The name box now holds typed text, so the next change of type must leave it, where the made
    // name above was replaced.
    Field(TOOLPANEL_NAME)->setText(QStringLiteral("Chamfer bit"));
    ChooseType(BALL_NOSE);
    EXPECT_TRUE(Field(TOOLPANEL_ANGLE)->isHidden());
    EXPECT_EQ(Field(TOOLPANEL_NAME)->text(), QStringLiteral("Chamfer bit"));
    Click(TOOLDB_APPLY);
    EXPECT_EQ(Entry(1).GetType(), BALL_NOSE);
    EXPECT_EQ(Entry(1).GetName(), QStringLiteral("Chamfer bit"));
}

// The dialog's buttons stay where they are whatever rows the selected entry's type shows.
TEST_F(mcToolEditPanels, ButtonsStayPutWhenTheToolTypeChanges) {
    dialog->show();
    QApplication::processEvents();
    // Forces the pending layout and runs its events before measuring; otherwise a button about to
    // move could still report its old place and the check would pass. mapTo gives the place inside
    // the dialog, so the window's own position does not matter.
    auto okAt = [this] {
        dialog->layout()->activate();
        QApplication::processEvents();
        return dialog->Item<QPushButton>(TOOLDB_OK)->mapTo(dialog.get(), QPoint(0, 0));
    };
    // The entry with the fewest rows sets the reference, and types with more rows must not push
    // the buttons away from it.
    ASSERT_TRUE(dialog->SelectEntry(0)); // a group: its name and notes only
    const QPoint start = okAt();
    ASSERT_TRUE(dialog->SelectEntry(1)); // the end mill
    EXPECT_EQ(okAt(), start);
    for (int type : {VBIT, RADIUSED_ENGRAVING, BALL_NOSE, THROUGH_DRILL}) {
        SCOPED_TRACE(type);
        ChooseType(type);
        EXPECT_EQ(okAt(), start);
    }
}

TEST_F(mcToolEditPanels, AngleAndToolNumberUpDownsStepTheirFields) {
    ASSERT_TRUE(dialog->SelectEntry(2)); // V-Bit 90, tool 2
    ASSERT_FALSE(panel->Item<utUpDownButtons>(TOOLPANEL_ANGLE_UPDOWN)->isHidden());
    // One click up takes 90 to 100; two clicks down go to 90 and then 85, so the size of a step is
    // not the same everywhere.
    Step(TOOLPANEL_ANGLE_UPDOWN, +1);
    EXPECT_EQ(Field(TOOLPANEL_ANGLE)->text(), QStringLiteral("100.0"));
    EXPECT_TRUE(panel->IsModified());
    EXPECT_EQ(Field(TOOLPANEL_NAME)->text(), QStringLiteral("V-Bit (100 deg 12 mm)"));
    Step(TOOLPANEL_ANGLE_UPDOWN, -1);
    Step(TOOLPANEL_ANGLE_UPDOWN, -1);
    EXPECT_EQ(Field(TOOLPANEL_ANGLE)->text(), QStringLiteral("85.0"));
    // From 2 the number goes to 1, to 0, stays at 0, then goes to 1. Without the lower limit the
    // third click would give -1 and the last one 0.
    for (int direction : {-1, -1, -1, +1})
        Step(TOOLPANEL_TOOL_NUMBER_UPDOWN, direction);
    EXPECT_EQ(Field(TOOLPANEL_TOOL_NUMBER)->text(), QStringLiteral("1")) << "held at 0, then up one";
    Click(TOOLDB_APPLY);
    EXPECT_DOUBLE_EQ(Entry(2).GetAngle(), 85.0);
    EXPECT_EQ(Entry(2).GetData().ToolNumber, 1);
}

// The percentage up-downs step the percentage, and the stepover follows it.
TEST_F(mcToolEditPanels, StepoverPercentUpDownsStepAndTheStepoverFollows) {
    ASSERT_TRUE(dialog->SelectEntry(1));
    Field(TOOLPANEL_DIAMETER)->setText(QStringLiteral("10"));
    Field(TOOLPANEL_STEPOVER_PERCENT)->setText(QStringLiteral("40"));
    // This percentage steps by 2 and the clearance one below by 1: 42 % of 10 is 4.2 and 9 % is
    // 0.9.
    Step(TOOLPANEL_STEPOVER_PERCENT_UPDOWN, +1);
    EXPECT_EQ(Field(TOOLPANEL_STEPOVER_PERCENT)->text(), QStringLiteral("42.0"));
    EXPECT_DOUBLE_EQ(Field(TOOLPANEL_STEPOVER)->text().toDouble(), 4.2);
    // The clearance fields are hidden for an end mill, yet they stay linked to each other and to
    // the diameter.
    Field(TOOLPANEL_CLEAR_STEPOVER_PERCENT)->setText(QStringLiteral("10"));
    Step(TOOLPANEL_CLEAR_STEPOVER_PERCENT_UPDOWN, -1);
    EXPECT_EQ(Field(TOOLPANEL_CLEAR_STEPOVER_PERCENT)->text(), QStringLiteral("9.0"));
    EXPECT_DOUBLE_EQ(Field(TOOLPANEL_CLEAR_STEPOVER)->text().toDouble(), 0.9);
    // A new diameter keeps the percentages: the stepovers follow them.
    Field(TOOLPANEL_DIAMETER)->setText(QStringLiteral("20"));
    // 42 % of 20 is 8.4 and 9 % is 1.8. Holding the stepovers instead would have turned the
    // percentages into 21 and 4.5.
    EXPECT_DOUBLE_EQ(Field(TOOLPANEL_STEPOVER)->text().toDouble(), 8.4);
    EXPECT_DOUBLE_EQ(Field(TOOLPANEL_CLEAR_STEPOVER)->text().toDouble(), 1.8);
}

TEST_F(mcToolEditPanels, AutomaticNameFollowsTheGeometryWhileTyping) {
    ASSERT_TRUE(dialog->SelectEntry(1));
    Field(TOOLPANEL_DIAMETER)->setText(QStringLiteral("8"));
    EXPECT_EQ(Field(TOOLPANEL_NAME)->text(), QStringLiteral("End Mill (8 mm)"));
    // Index 1 is inches. The name keeps the number 8 and changes only its unit; nothing is
    // converted.
    panel->Item<QComboBox>(TOOLPANEL_UNITS)->setCurrentIndex(1);
    EXPECT_EQ(Field(TOOLPANEL_NAME)->text(), QStringLiteral("End Mill (8 inches)"))
        << Field(TOOLPANEL_NAME)->text().toStdString();
    panel->Item<QComboBox>(TOOLPANEL_UNITS)->setCurrentIndex(0);
    // No name can be made without a readable diameter, so the last good one stands.
    Field(TOOLPANEL_DIAMETER)->setText(QStringLiteral("eight"));
    EXPECT_EQ(Field(TOOLPANEL_NAME)->text(), QStringLiteral("End Mill (8 mm)")) << "kept while unreadable";
    Field(TOOLPANEL_NAME)->setText(QStringLiteral("Roughing cutter"));
    Field(TOOLPANEL_DIAMETER)->setText(QStringLiteral("10"));
    EXPECT_EQ(Field(TOOLPANEL_NAME)->text(), QStringLiteral("Roughing cutter")) << "a typed name stays";
    Field(TOOLPANEL_NAME)->clear();
    Field(TOOLPANEL_DIAMETER)->setText(QStringLiteral("12"));
    EXPECT_EQ(Field(TOOLPANEL_NAME)->text(), QStringLiteral("End Mill (12 mm)"))
        << "an emptied name is made again";

    Click(TOOLDB_NEW);
    ChooseType(VBIT);
    EXPECT_EQ(Field(TOOLPANEL_NAME)->text(), QStringLiteral("V-Bit (90 deg 12 mm)"));
}

// Restores the held program options after a test changed them through the settings.
struct mcToolEditPanelHeldDefaults {
    // As a destructor it also runs when an ASSERT returns early, so later tests do not inherit the
    // changed option.
    ~mcToolEditPanelHeldDefaults() { AppDefaults::ResetHeldValues(); }
};

TEST_F(mcToolEditPanels, RateUnitsKeepTheNumbersWhenRecalculationIsOff) {
    const mcToolEditPanelHeldDefaults restore;
    utWriteProfileBool(QStringLiteral("AppDefaults"), QStringLiteral("RecalcFeedratesWhenChangeUnits"),
                       false);
    // The options are held in memory, so the setting written above counts only after this call.
    AppDefaults::LoadAll();
    ASSERT_FALSE(AppDefaults::GetRecalcFeedratesWhenChangeUnits());
    ASSERT_TRUE(dialog->SelectEntry(1)); // 600 / 200 mm/min
    ChooseRateUnits(INCHES_MIN);
    // Only the unit changes: 600 mm/min becomes 600 in/min. Recalculated, the field would read
    // about 23.6.
    EXPECT_EQ(Field(TOOLPANEL_FEED)->text(), QStringLiteral("600"));
    EXPECT_EQ(Field(TOOLPANEL_PLUNGE)->text(), QStringLiteral("200"));
    Click(TOOLDB_APPLY);
    ASSERT_TRUE(hooks.boxes.empty()) << hooks.boxes.front().text.toStdString();
    EXPECT_EQ(Entry(1).GetData().RateUnits, INCHES_MIN);
    EXPECT_DOUBLE_EQ(Entry(1).GetData().FeedRate, 600.0);
    EXPECT_DOUBLE_EQ(Entry(1).GetData().PlungeRate, 200.0);
}

TEST_F(mcToolEditPanels, NewFormToolTakesTheVectorSelectedInTheDrawing) {
    std::unique_ptr<zdContour> selected; // the drawing's selection
    mcToolDatabaseDialogOptions options;
    options.path = path;
    // Captures `selected` by reference, so each call sees the selection of that moment: none, then
    // the extreme curve, then the usable profile. Clone hands out a separate object, and null
    // stands for nothing selected.
    options.drawnVector = [&selected]() { return selected ? selected->Clone() : nullptr; };
    // Without this reset, make_unique would build the new dialog while the old one is still open,
    // as the assignment destroys the old one last. The old panel goes with its dialog, so `panel`
    // is set again below.
    dialog.reset(); // lets go of the database's lock
    dialog = std::make_unique<mcToolDatabaseDialog>(options);
    panel = dialog->Panel();
    ASSERT_TRUE(dialog->SelectEntry(1));

    Click(TOOLDB_NEW);
    ChooseType(FORM_TOOL);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("right side of the tool profile")));
    EXPECT_TRUE(panel->IsNewEntryPending());
    // With the box back at -1, choosing FORM_TOOL again is a change of index and is signalled;
    // otherwise the retries below would do nothing.
    EXPECT_EQ(panel->Item<QComboBox>(TOOLPANEL_TYPE)->currentIndex(), -1) << "back to choosing a type";
    EXPECT_TRUE(Field(TOOLPANEL_DIAMETER)->isHidden());

    // A curve too detailed to facet within a profile's budget: said so, and back to choosing.
    selected = std::make_unique<zdContour>();
    selected->AppendPoint(0.0, 0.0);
    ASSERT_TRUE(selected->BezierTo(gePoint2(3, 3), gePoint2(0, 1e9), gePoint2(3, 1e9)));
    ChooseType(FORM_TOOL);
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_TRUE(hooks.boxes[1].text.contains(QStringLiteral("too detailed")))
        << hooks.boxes[1].text.toStdString();
    EXPECT_TRUE(panel->IsNewEntryPending());
    EXPECT_EQ(panel->Item<QComboBox>(TOOLPANEL_TYPE)->currentIndex(), -1);

    // The right side drawn from the top down, 3 wide and 3 high.
    selected = std::make_unique<zdContour>();
    // The tip is drawn at (10, 10), away from the origin. The profile must be moved so that the
    // tip lies at (0, 0), which the height check at the end relies on.
    selected->AddLine(gePoint2(13, 13), gePoint2(13, 11));
    selected->AddLine(gePoint2(13, 11), gePoint2(10, 10));
    ChooseType(FORM_TOOL);
    ASSERT_EQ(hooks.boxes.size(), 2u) << hooks.boxes.back().text.toStdString();
    EXPECT_EQ(Field(TOOLPANEL_DIAMETER)->text(), QStringLiteral("6.0")) << "twice the profile's width";
    EXPECT_EQ(Field(TOOLPANEL_PASS_DEPTH)->text(), QStringLiteral("0.75"));
    EXPECT_FALSE(panel->Item<QComboBox>(TOOLPANEL_UNITS)->isEnabled());
    auto* preview = panel->Item<mcDrawVectorButton>(TOOLPANEL_PREVIEW);
    EXPECT_FALSE(preview->isHidden());
    EXPECT_TRUE(preview->HasPoints());
    Click(TOOLDB_APPLY);
    ASSERT_EQ(dialog->Database().Entries().size(), 5u);
    const mcTool& form = Entry(2);
    EXPECT_EQ(form.GetType(), FORM_TOOL);
    EXPECT_NEAR(form.GetRadius(true), 3.0, 1e-9);
    ASSERT_TRUE(form.GetProfile());
    // The lower line rises 1 over a width of 3, so at radius 0.5 the height is 0.5 / 3, about
    // 0.167.
    EXPECT_NEAR(form.GetHeightAtRadius(0.5f, true), 0.5 / 3.0, 0.01) << "tip at the origin";
}

// The preview shows a form tool's right-side profile as the whole cutter: mirrored about the
// axis, tip at the bottom, in the preview's colour.
TEST(mcToolEditPanel, FormToolProfileIsPreviewedMirrored) {
    // The panel stands alone here, without the fixture's dialog or database, so the test starts
    // the application and the hooks itself.
    utEnsureTestApp();
    utRecordingHooks hooks;
    // A 45 degree cone 2 wide and 2 high, with its top running back to the axis. Mirrored it is 4
    // across, the diameter given below.
    const auto profile = BulgePolyline::CreateFromPoints({{0, 0}, {2, 2}, {0, 2}});
    ASSERT_TRUE(profile);
    const mcFormTool form(profile.get(), Data(4, 7, 600));
    mcToolEditPanel panel({});
    panel.ShowTool(form, true);
    auto* preview = panel.Item<mcDrawVectorButton>(TOOLPANEL_PREVIEW);
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->isHidden());
    EXPECT_TRUE(panel.Item<QComboBox>(TOOLPANEL_UNITS)->isEnabled() == false) << "a profile's units stay";
    ASSERT_TRUE(preview->HasPoints());

    constexpr int kSide = 81; // odd: the axis is a pixel column
    // Sized before grab(), which renders the widget without showing it. The pixel arithmetic below
    // takes one image pixel per widget unit, which means a device pixel ratio of 1.
    preview->setFixedSize(kSide, kSide);
    const QImage image = preview->grab().toImage();
    // Compared exactly, so a pixel blended with the background does not count as ink.
    const QRgb ink = qRgb(0x14, 0x14, 0x14);
    int inked = 0, lowest = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != ink)
                continue;
            ++inked;
            lowest = std::max(lowest, y);
            bool mirrored = false;
            // A pixel at x should have its twin at 81 - x, give or take one for rounding: 30 looks
            // at 50, 51 and 52. Places outside the image are skipped, so 0 looks at 80 only.
            for (int dx = -1; dx <= 1; ++dx) {
                const int mx = kSide - x + dx;
                mirrored |= mx >= 0 && mx < image.width() && image.pixel(mx, y) == ink;
            }
            EXPECT_TRUE(mirrored) << x << ", " << y;
        }
    // Without this a blank picture would get through the loop, which checks inked pixels only.
    EXPECT_GT(inked, 20);
    // The tip is the lowest inked pixel, on the axis: the middle of the client area less its
    // 1-pixel margin, rounded up.
    EXPECT_EQ(image.pixel((kSide + 1) / 2, lowest), ink);
}

} // namespace mcToolEditPanelTest
