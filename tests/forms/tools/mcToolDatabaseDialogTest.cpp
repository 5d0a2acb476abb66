/*
 * Drives the tool database dialog through its buttons and checks both its list of entries and the
 * bytes on disk. Each test starts from the same small file in a temporary folder; clicks and moves
 * change the dialog's entries, OK saves them, and where saving matters the file is parsed again.
 * Message boxes and file choosers are answered from the recording hooks, whose queues must be
 * filled before the click that uses them. Entries form a flat list in which a start and an end
 * marker enclose a group, so the indices checked here count the markers too.
 */
#include "ToolDatabaseTestSupport.h"

#include "forms/tools/mcToolDatabaseDialog.h"
#include "forms/tools/mcToolEditPanel.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcVBitTool.h"
#include "support/utGuiTestApp.h"
#include "support/utRecordingHooks.h"
#include "support/utTestFolders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <ostream>

namespace mcToolDatabaseDialogTest {

using namespace mcToolGroups;

using namespace tooldatabasetest;

constexpr double kFeedMMMin = 900.0; // plunge a third of it

mcToolData Data(double diameter, int number) {
    return MetricToolData(diameter, number, kFeedMMMin);
}

// Makes only the start marker. The caller must push a TOOL_GROUP_END marker after the group's
// content, or the groups no longer pair up.
std::unique_ptr<mcTool> Group(const QString& name, bool open) {
    auto marker = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
    marker->SetName(name);
    marker->SetFlag(open);
    return marker;
}

// A database "Metric (mm)" { End Mill 3, End Mill 6, V-Bit 90 12 } on disk.
class mcToolDatabaseDialogs : public ::testing::Test {
protected:
    // Indices the tests rely on: 0 the group start, 1 and 2 the end mills, 3 the V-bit, 4 the
    // group end. The file closes when SetUp returns, so its bytes are on disk before a test opens
    // a dialog.
    void SetUp() override {
        path = StartToolDatabaseTest(dir);
        mcToolEntries entries;
        entries.push_back(Group(QStringLiteral("Metric (mm)"), true));
        entries.push_back(std::make_unique<mcEndMillTool>(Data(3, 1)));
        entries.push_back(std::make_unique<mcEndMillTool>(Data(6, 2)));
        entries.push_back(std::make_unique<mcVBitTool>(90, Data(12, 5)));
        entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
        original = mcToolDatabaseFile::ToBytes(entries);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    // An empty `allowed` restricts nothing: tests that pass no types can select end mills and the
    // V-bit alike.
    mcToolDatabaseDialogOptions Options(std::vector<int> allowed = {}) const {
        mcToolDatabaseDialogOptions options;
        options.path = path;
        options.allowedTypes = std::move(allowed);
        return options;
    }
    // click() does nothing on a disabled button, so a test that expects an effect must first bring
    // the dialog into a state that enables it.
    static void Click(mcToolDatabaseDialog& dialog, int id) { dialog.Item<QPushButton>(id)->click(); }
    QTemporaryDir dir;
    QString path;
    QByteArray original;
    utRecordingHooks hooks;
};

TEST_F(mcToolDatabaseDialogs, PickedToolReachesTheFormAsACopy) {
    mcToolDatabaseDialog dialog(Options({VBIT}));
    EXPECT_EQ(dialog.SelectedIndex(), 3) << "the first allowed tool";
    EXPECT_FALSE(dialog.SelectEntry(1)) << "an end mill is not allowed here";
    EXPECT_TRUE(dialog.SelectEntry(0)) << "groups can always be selected";
    EXPECT_EQ(dialog.GetSelectedToolCopy(), nullptr);
    ASSERT_TRUE(dialog.SelectEntry(3));
    Click(dialog, TOOLDB_OK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    std::unique_ptr<mcTool> copy = dialog.GetSelectedToolCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetType(), VBIT);
    EXPECT_EQ(copy->GetData().ToolNumber, 5);
    // Differing addresses show that the form gets an object of its own and not the one the
    // database holds.
    EXPECT_NE(copy.get(), dialog.Database().Entries()[3].get());
    EXPECT_EQ(FileBytes(path), original) << "a plain selection writes nothing";
    // The entry is named "End Mill (6 mm)", so the lookup ignores case.
    EXPECT_TRUE(dialog.Database().FindToolCopyByName(QStringLiteral("end mill (6 mm)")));
}

// Without a tool of its own, a form gets a tool of the type it cuts with first: a V-bit for
// V-carving even where an end mill (also allowed) comes earlier.
TEST_F(mcToolDatabaseDialogs, TheFirstAllowedTypeIsPreselected) {
    // Each dialog is a temporary that ends with its statement, so no two have the database open at
    // once.
    EXPECT_EQ(mcToolDatabaseDialog(Options({VBIT, END_MILL})).SelectedIndex(), 3);
    EXPECT_EQ(mcToolDatabaseDialog(Options({END_MILL, VBIT})).SelectedIndex(), 1);
    EXPECT_EQ(mcToolDatabaseDialog(Options({BALL_NOSE, END_MILL})).SelectedIndex(), 1)
        << "without that type, the first allowed tool";
}

// The new group follows the selected entry 2: its start is at 3 and its end at 4, which moves the
// V-bit to 5 and the outer end to 6. The inner scope destroys the first dialog before the second
// opens the same file.
TEST_F(mcToolDatabaseDialogs, GroupsAreCreatedRenamedAndDeleted) {
    {
        mcToolDatabaseDialog dialog(Options());
        ASSERT_TRUE(dialog.SelectEntry(2));
        Click(dialog, TOOLDB_NEW_GROUP);
        EXPECT_EQ(dialog.SelectedIndex(), 3);
        EXPECT_EQ(dialog.Database().Entries()[3]->GetName(), QStringLiteral("New Group"));
        EXPECT_FALSE(dialog.RenameSelected(QStringLiteral("  ")));
        EXPECT_TRUE(dialog.RenameSelected(QStringLiteral("Spare")));
        Click(dialog, TOOLDB_OK);
    }
    mcToolEntries saved;
    ASSERT_TRUE(mcToolDatabaseFile::FromBytes(FileBytes(path), saved).Complete());
    ASSERT_EQ(saved.size(), 7u);
    EXPECT_EQ(saved[3]->GetName(), QStringLiteral("Spare"));
    EXPECT_EQ(FindGroupEnd(saved, 3), 4);

    mcToolDatabaseDialog dialog(Options());
    ASSERT_TRUE(dialog.SelectEntry(0));
    // Used up in order, one per question: the first Delete is cancelled, the second goes through.
    hooks.answers = {IDCANCEL, IDOK};
    Click(dialog, TOOLDB_DELETE);
    EXPECT_EQ(dialog.Database().Entries().size(), 7u) << "Cancel keeps the group";
    Click(dialog, TOOLDB_DELETE);
    EXPECT_TRUE(dialog.Database().Entries().empty()) << "the group went with all it holds";
    EXPECT_EQ(hooks.boxes.size(), 2u);
}

TEST_F(mcToolDatabaseDialogs, DraggedToolsAndGroupsAreSaved) {
    {
        mcToolDatabaseDialog dialog(Options());
        ASSERT_TRUE(dialog.SelectEntry(2));
        Click(dialog, TOOLDB_NEW_GROUP); // "New Group" at 3, its end at 4
        ASSERT_TRUE(dialog.RenameSelected(QStringLiteral("Vees")));
        EXPECT_FALSE(dialog.MoveEntry(0, 3, mcToolDropSide::After)) << "a group never goes into itself";
        // Dropping after a group's start marker means inside it, as its first child. Taking the
        // V-bit out of 5 and putting it in at 4 moves the new group's end from 4 to 5.
        ASSERT_TRUE(dialog.MoveEntry(5, 3, mcToolDropSide::After)) << "the V-bit into the new group";
        EXPECT_EQ(dialog.SelectedIndex(), 4) << "the moved entry stays selected";
        Click(dialog, TOOLDB_OK);
    }
    mcToolEntries saved;
    ASSERT_TRUE(mcToolDatabaseFile::FromBytes(FileBytes(path), saved).Complete());
    ASSERT_EQ(saved.size(), 7u);
    EXPECT_EQ(saved[4]->GetType(), VBIT);
    EXPECT_EQ(saved[4]->GetData().GetGroupPath(), QStringLiteral("Metric (mm) | Vees"));

    // A read-only database takes no drop.
    mcToolDatabaseDialogOptions options = Options();
    options.readOnly = true;
    mcToolDatabaseDialog readOnly(options);
    EXPECT_FALSE(readOnly.MoveEntry(1, 0, mcToolDropSide::Before));
}

TEST_F(mcToolDatabaseDialogs, CopiesGoNextToTheirOriginalWithNewIdentifiers) {
    mcToolDatabaseDialog dialog(Options());
    ASSERT_TRUE(dialog.SelectEntry(2));
    Click(dialog, TOOLDB_COPY);
    const mcToolEntries& entries = dialog.Database().Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(dialog.SelectedIndex(), 3);
    // IsSameTool holds although the identifiers differ, so it cannot tell an original from its
    // copy.
    EXPECT_TRUE(entries[3]->IsSameTool(entries[2].get()));
    EXPECT_FALSE(entries[3]->GetId() == entries[2]->GetId());
    // An open group's copy goes in as its first child.
    ASSERT_TRUE(dialog.SelectEntry(0));
    Click(dialog, TOOLDB_COPY);
    // The group now spans six entries, 0 to 5. Its copy takes 1 to 6 and pushes the original
    // content behind it, so the outer end moves from 5 to 11.
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(dialog.SelectedIndex(), 1);
    EXPECT_EQ(FindGroupEnd(entries, 1), 6);
    EXPECT_EQ(FindGroupEnd(entries, 0), 11);
}

// The tree as the user sees it: one node per entry but the group ends, in the database's order,
// under their groups.
struct TreeRow {
    QString text;
    int depth = 0;
    bool expanded = false;
    bool operator==(const TreeRow&) const = default;
    // GoogleTest finds this by argument-dependent lookup and prints a failing row in words.
    friend void PrintTo(const TreeRow& row, std::ostream* out) {
        *out << qPrintable(row.text) << " at depth " << row.depth << (row.expanded ? ", open" : "");
    }
};
// Reads the rows top down, a parent before its children. The iterator also visits items under a
// collapsed parent, so a closed group hides nothing from the comparison.
std::vector<TreeRow> TreeRows(const mcToolDatabaseDialog& dialog) {
    std::vector<TreeRow> rows;
    for (QTreeWidgetItemIterator it(dialog.Item<QTreeWidget>(TOOLDB_TREE)); *it; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
            ++depth;
        rows.push_back({(*it)->text(0), depth, (*it)->isExpanded()});
    }
    return rows;
}
// The rows `entries` make: groups open as their markers say, and the groups around the
// selected entry open to show it.
std::vector<TreeRow> EntryRows(const mcToolEntries& entries, int selected) {
    std::vector<TreeRow> rows;
    std::vector<size_t> open; // the rows of the groups around the entry
    for (size_t i = 0; i < entries.size(); ++i) {
        const mcTool* entry = entries[i].get();
        // The markers must be balanced: an end closes the innermost open group and makes no row,
        // and popping with no group open would be undefined.
        if (IsEnd(entry)) {
            open.pop_back();
            continue;
        }
        // The groups still on the stack are the ones that enclose this entry, so their rows open
        // whatever their markers say.
        if (int(i) == selected)
            for (const size_t group : open)
                rows[group].expanded = true;
        const bool group = IsStart(entry);
        rows.push_back({entry->GetName(), int(open.size()),
                        group && static_cast<const mcToolGroupMarker*>(entry)->GetFlag()});
        if (group)
            open.push_back(rows.size() - 1);
    }
    return rows;
}

TEST_F(mcToolDatabaseDialogs, TheTreeShowsEveryToolAfterApply) {
    {
        // Three more groups of fifty tools, the middle one closed and holding a group of its own.
        mcToolEntries entries;
        ASSERT_TRUE(mcToolDatabaseFile::FromBytes(original, entries).Complete());
        for (int g = 0; g < 3; ++g) {
            entries.push_back(Group(QStringLiteral("Group %1").arg(g), g != 1));
            if (g == 1)
                entries.push_back(Group(QStringLiteral("Inner"), true));
            // The numbers run from 10 to 59, 110 to 159 and 210 to 259, clear of the fixture's 1,
            // 2 and 5, so Apply has no shared tool number to report.
            for (int t = 0; t < 50; ++t)
                entries.push_back(std::make_unique<mcEndMillTool>(Data(1 + t % 12, 100 * g + t + 10)));
            if (g == 1)
                entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
            entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(mcToolDatabaseFile::ToBytes(entries));
    }
    mcToolDatabaseDialog dialog(Options());
    dialog.show();
    const mcToolEntries& entries = dialog.Database().Entries();
    ASSERT_EQ(entries.size(), 5u + 3 * 52 + 2);
    // The middle group starts at 5 + 52 = 57 and Inner at 58, so Inner's tools begin at 59 and
    // this one, at 84, is the 26th.
    const int renamed = 5 + 52 + 2 + 25; // a tool in the closed group's inner group
    ASSERT_TRUE(dialog.SelectEntry(renamed));
    dialog.Panel()->Item<QLineEdit>(TOOLPANEL_NAME)->setText(QStringLiteral("Renamed"));
    Click(dialog, TOOLDB_APPLY);

    EXPECT_EQ(entries[size_t(renamed)]->GetName(), QStringLiteral("Renamed"));
    const std::vector<TreeRow> rows = TreeRows(dialog);
    EXPECT_EQ(rows.size(), entries.size() - 5u) << "every entry but the group ends";
    // The middle group's marker says closed, but the renamed tool sits inside it, so that row is
    // expected open.
    const std::vector<TreeRow> expected = EntryRows(entries, renamed);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << "row " << i;
    EXPECT_EQ(dialog.SelectedIndex(), renamed) << "the applied tool stays selected";
    EXPECT_EQ(dialog.Item<QTreeWidget>(TOOLDB_TREE)->currentItem()->text(0), QStringLiteral("Renamed"));
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(mcToolDatabaseDialogs, ExportAndImportToolFiles) {
    const QString single = dir.filePath(QStringLiteral("one.tool"));
    const QString group = dir.filePath(QStringLiteral("group.tool"));
    mcToolDatabaseDialog dialog(Options());
    ASSERT_TRUE(dialog.SelectEntry(2));
    // Taken in click order: the two exports write these files, then the two imports read them
    // back.
    hooks.fileAnswers = {single, group, single, group};
    Click(dialog, TOOLDB_EXPORT);
    ASSERT_TRUE(dialog.SelectEntry(0));
    Click(dialog, TOOLDB_EXPORT);
    mcToolEntries one, whole;
    ASSERT_TRUE(mcToolDatabaseFile::FromBytes(FileBytes(single), one).Complete());
    ASSERT_TRUE(mcToolDatabaseFile::FromBytes(FileBytes(group), whole).Complete());
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(whole.size(), 5u) << "a group is exported through its end marker";

    // A single tool comes in inside a new group, with a new identifier.
    ASSERT_TRUE(dialog.SelectEntry(3));
    // The new group goes in after the V-bit: start at 4, tool at 5, end at 6, with the outer end
    // moved to 7.
    Click(dialog, TOOLDB_IMPORT);
    const mcToolEntries& entries = dialog.Database().Entries();
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[4]->GetName(), QStringLiteral("New Group"));
    EXPECT_EQ(entries[5]->GetData().ToolNumber, 2);
    EXPECT_FALSE(entries[5]->GetId() == one[0]->GetId());
    EXPECT_TRUE(IsEnd(entries[6].get()));
    // A group file brings its own group and makes none.
    ASSERT_TRUE(dialog.SelectEntry(0));
    Click(dialog, TOOLDB_IMPORT);
    EXPECT_EQ(dialog.Database().Entries().size(), 13u);
    // The selected group ends at 7 and the imported one follows it at 8, beside it. Copy instead
    // puts an open group's copy inside.
    EXPECT_EQ(dialog.Database().Entries()[8]->GetName(), QStringLiteral("Metric (mm)"));
}

TEST_F(mcToolDatabaseDialogs, DamagedDatabaseOpensReadOnlyAndOkLeavesItByteIdentical) {
    // The cut takes only the end of the file, so the entries before it can still be read and one
    // of them is selected below.
    const QByteArray damaged = original.left(original.size() - 9);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    mcToolDatabaseDialog dialog(Options());
    EXPECT_TRUE(dialog.IsReadOnly());
    EXPECT_FALSE(dialog.Item<QPushButton>(TOOLDB_DELETE)->isEnabled());
    EXPECT_FALSE(dialog.Item<QPushButton>(TOOLDB_NEW_GROUP)->isEnabled());
    ASSERT_GE(dialog.SelectedIndex(), 0);
    Click(dialog, TOOLDB_OK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(FileBytes(path), damaged);
    ASSERT_FALSE(hooks.boxes.empty());
}

} // namespace mcToolDatabaseDialogTest
