/*
 * Checks how EditToolpath chooses what to open for the toolpath at an index of the manager: a form
 * named by a string kept on the toolpath, the toolpath's own Edit, or nothing. The fixture
 * registers callbacks under the form names, and these note the call instead of showing a dialog.
 * Each test adds toolpaths, calls EditToolpath with options that point to a recording sink, and
 * compares the returned outcome with the forms opened or the messages recorded.
 */
#include "RecalcTestSupport.h"

#include "calc/calcEditingForms.h"
#include "machining/mcGravixToolpath.h"
#include "machining/mcToolpathManager.h"

#include <gtest/gtest.h>

namespace calcEditingFormsTest {

// A toolpath kind without an editing form: counts its own edits.
class CountingToolpath : public mcToolpath {
public:
    bool Edit(gxCadDocument* /*document*/) override {
        ++edits;
        return true;
    }
    int edits = 0;
};

class EditingForms : public ::testing::Test {
protected:
    // Each callback captures its name pointer by value; it points to a string literal, so it stays
    // valid after the loop ends. Capturing `this` is fine because the registry is a member of the
    // same fixture.
    void SetUp() override {
        for (const char* name : {"uiPocketMachineForm", "uiProfileMachineForm", "uiDrillForm",
                                 "uiImportedToolpathForm", "GravixFlatToolpathDialog"})
            forms.Register(QString::fromLatin1(name), [this, name](mcToolpath& t) {
                opened.push_back(name);
                openedWith.push_back(t.GetName());
                return true;
            });
    }
    // A null string leaves the dialog key unset, which is how a test gets a toolpath without a
    // form name. Names count from one: the first toolpath added to an empty manager is "Toolpath
    // 1".
    mcToolpath* AddNamed(const QString& editingDialog) {
        auto toolpath = std::make_unique<CountingToolpath>();
        toolpath->SetName(QStringLiteral("Toolpath %1").arg(manager.GetCount() + 1));
        if (!editingDialog.isNull())
            toolpath->SetString(QString::fromLatin1(kCalcEditingDialogKey), editingDialog);
        // Taken before the move below empties the unique_ptr; the manager owns the toolpath from
        // then on.
        mcToolpath* raw = toolpath.get();
        manager.AddToolpath(std::move(toolpath));
        return raw;
    }
    calcEditOptions Options() {
        calcEditOptions options;
        options.diagnostics = &sink;
        return options;
    }

    mcToolpathManager manager;
    calcEditingFormRegistry forms;
    // Answers No to a question, so a test that needs Yes must put its own sink in the options.
    RecordingSink sink{IDNO};
    std::vector<std::string> opened;
    std::vector<QString> openedWith;
};

TEST_F(EditingForms, OpensTheRegisteredFormNamedByTheToolpath) {
    AddNamed(QStringLiteral("uiDrillForm"));
    EXPECT_EQ(EditToolpath(manager, 0, forms, Options()), calcEditOutcome::FormOpened);
    EXPECT_EQ(opened, (std::vector<std::string>{"uiDrillForm"}));
    // The name shows that the callback was handed the toolpath at the index asked for.
    EXPECT_EQ(openedWith, (std::vector<QString>{QStringLiteral("Toolpath 1")}));
}

TEST_F(EditingForms, WithoutANameTheToolpathEditsItself) {
    // The cast holds because AddNamed creates nothing but CountingToolpath objects.
    auto* toolpath = static_cast<CountingToolpath*>(AddNamed(QString()));
    EXPECT_EQ(EditToolpath(manager, 0, forms, Options()), calcEditOutcome::OwnEdit);
    EXPECT_EQ(toolpath->edits, 1);
    EXPECT_TRUE(opened.empty());
}

TEST_F(EditingForms, UnknownNameIsReportedAndNothingOpens) {
    AddNamed(QStringLiteral("uiNoSuchForm"));
    EXPECT_EQ(EditToolpath(manager, 0, forms, Options()), calcEditOutcome::UnknownForm);
    EXPECT_EQ(sink.reported, (std::vector<std::string>{kCalcUnknownEditFormId}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(EditingForms, AnOldCarvingOpensTheCarvingFormWithItsFlatAreaResetEveryTime) {
    auto carving = std::make_unique<mcGravixToolpath>();
    mcGravixToolpath* raw = carving.get();
    manager.AddToolpath(std::move(carving));
    for (int edit = 0; edit < 2; ++edit) {
        // Set again in each round, since the edit before has already reset these values; a reset
        // done just once would fail the second round.
        raw->SetString(QStringLiteral("StartDepth"), QStringLiteral("deep")); // any type before
        raw->SetDouble(QStringLiteral("FlatDepth"), 3.0);
        raw->SetBool(QStringLiteral("DoFlatBottom"), true);
        raw->SetBool(QStringLiteral("UseAreaClearTool"), true);
        EXPECT_EQ(EditToolpath(manager, 0, forms, Options()), calcEditOutcome::FormOpened);
        EXPECT_EQ(raw->GetString(QStringLiteral("ToolpathType"), QString(), false),
                  QStringLiteral("GravixToolpath"));
        // The defaults passed here and below (-1.0 and true) differ from the expected values, so a
        // missing parameter can't pass for a reset one.
        EXPECT_EQ(raw->GetDouble(QStringLiteral("StartDepth"), -1.0, false), 0.0);
        EXPECT_EQ(raw->GetDouble(QStringLiteral("FlatDepth"), -1.0, false), 0.0);
        EXPECT_FALSE(raw->GetBool(QStringLiteral("DoFlatBottom"), true, false));
        EXPECT_FALSE(raw->GetBool(QStringLiteral("UseAreaClearTool"), true, false));
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"GravixFlatToolpathDialog", "GravixFlatToolpathDialog"}));
}

TEST_F(EditingForms, IndexOutOfRangeDoesNothing) {
    AddNamed(QStringLiteral("uiDrillForm"));
    // With one toolpath the sole valid index is 0, so 1 is just past the end.
    EXPECT_EQ(EditToolpath(manager, 1, forms, Options()), calcEditOutcome::NoToolpath);
    EXPECT_EQ(EditToolpath(manager, -1, forms, Options()), calcEditOutcome::NoToolpath);
    EXPECT_TRUE(opened.empty());
}

// The old 2D name: a pocket unless "OperationType" says profile (0); the name is rewritten.
TEST_F(EditingForms, OldTwoDimensionalNameIsRewritten) {
    mcToolpath* noType = AddNamed(QString::fromLatin1(kCalcMachine2dDialog));
    mcToolpath* profile = AddNamed(QString::fromLatin1(kCalcMachine2dDialog));
    profile->SetInt(QStringLiteral("OperationType"), 0);
    EXPECT_EQ(EditToolpath(manager, manager.GetToolpathIndex(noType), forms, Options()),
              calcEditOutcome::FormOpened);
    EXPECT_EQ(EditToolpath(manager, manager.GetToolpathIndex(profile), forms, Options()),
              calcEditOutcome::FormOpened);
    EXPECT_EQ(opened, (std::vector<std::string>{"uiPocketMachineForm", "uiProfileMachineForm"}));
    EXPECT_EQ(noType->GetString(QString::fromLatin1(kCalcEditingDialogKey), QString(), false),
              QStringLiteral("uiPocketMachineForm"));
}

// The toolpath names the drill form, yet the keys take precedence over that name.
TEST_F(EditingForms, ShiftAndCtrlOpenTheImportedToolpathForm) {
    AddNamed(QStringLiteral("uiDrillForm"));
    calcEditOptions options = Options();
    options.shiftAndCtrl = true;
    EXPECT_EQ(EditToolpath(manager, 0, forms, options), calcEditOutcome::FormOpened);
    EXPECT_EQ(opened, (std::vector<std::string>{"uiImportedToolpathForm"}));
}

// Wrapped drawing: No keeps it on and opens nothing; Yes switches it off first.
TEST_F(EditingForms, WrappedDrawingMustBeSwitchedOffFirst) {
    AddNamed(QStringLiteral("uiDrillForm"));
    int switchedOff = 0;
    calcEditOptions options = Options();
    options.wrappedDrawing = true;
    options.switchOffWrappedDrawing = [&switchedOff] { ++switchedOff; };
    // The fixture's sink answers No here, so the switch-off callback must not have run.
    EXPECT_EQ(EditToolpath(manager, 0, forms, options), calcEditOutcome::Declined);
    EXPECT_EQ(switchedOff, 0);
    // Same toolpath and options, with just the answer changed to Yes; the count then goes from 0
    // to 1.
    RecordingSink yes(IDYES);
    options.diagnostics = &yes;
    EXPECT_EQ(EditToolpath(manager, 0, forms, options), calcEditOutcome::FormOpened);
    EXPECT_EQ(switchedOff, 1);
    EXPECT_EQ(yes.asked, (std::vector<std::string>{kCalcWrappedDrawingOnId}));
}

} // namespace calcEditingFormsTest
