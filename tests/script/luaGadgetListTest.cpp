/*
 * Exercises luaGadgetList on real folders. The fixture builds a temporary Gadgets tree, Touch adds
 * files to it, Load scans it, and Menu turns the resulting entries into strings that can be
 * compared in order. The tests look at which files become commands, how names are derived from
 * paths, how command ids lead back to records and where the list is cut off, with reports
 * collected in a RecordingSink. The last test runs an endless Lua loop under the gadget limits to
 * see that Cancel ends it.
 */
#include "script/luaGadgetList.h"
#include "script/luaScriptState.h"
#include "support/RecordingSink.h"
#include "util/utProgressBar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <lua.hpp>

namespace luaGadgetListTest {

// A test may change the tree and call Load again: list then holds the latest scan alone, while
// sink is not cleared between scans.
class GadgetList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        ASSERT_TRUE(QDir(temporary.path()).mkdir(QStringLiteral("Gadgets")));
        root = temporary.filePath(QStringLiteral("Gadgets"));
    }
    // Creates an empty file below root together with the folders leading to it. A failed ASSERT
    // returns from this helper only, so the calling test carries on.
    void Touch(const QString& relativePath, QFile::Permissions extra = {}) {
        const QString path = root + u'/' + relativePath;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        if (extra) {
            // The extra bits are added to the present ones, so that making a file executable does
            // not take away its read access.
            ASSERT_TRUE(file.setPermissions(file.permissions() | extra));
        }
    }
    bool Load(const luaGadgetScanOptions& options = {}) { return list.Load(root, QString(), options, &sink); }
    // One line per record: "name" for a command with its flags, "[name]" for a submenu.
    QStringList Menu() const {
        QStringList lines;
        for (const luaScriptInfo& r : list.Entries()) {
            if (r.isFolder)
                lines << u'[' + r.name + u']';
            else
                lines << r.name + (r.isProgram ? QStringLiteral(" program") : QString()) +
                             (r.isBatch ? QStringLiteral(" hidden") : QString()) +
                             (r.wait ? QStringLiteral(" waited") : QString());
        }
        return lines;
    }

    QTemporaryDir temporary;
    QString root;
    luaGadgetList list;
    RecordingSink sink;
};

TEST_F(GadgetList, FolderTreeGivesMenuInOrderWithCommandIds) {
    // "B_c-wait.sh" shows each step of the naming: the extension and the "-wait" marker go, the
    // underscore becomes a space, and the marker comes back as the waited flag. "02_Tools" loses
    // its number, and notes.txt gives no entry.
    for (const char* name : {"A.lua", "B_c-wait.sh", "02_Tools/T.lua", "_Gadgets/Z.lua", "notes.txt"})
        Touch(QString::fromLatin1(name));
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("Empty")));
    ASSERT_TRUE(Load());
    // "_Gadgets" shows as the root word, so Z joins the submenu before it.
    EXPECT_EQ(Menu(), QStringList({"A", "B c program hidden waited", "[Tools]", "T", "Z"}));
    // Ids count commands and skip submenu headings: "[Tools]" is the third entry, yet T, the
    // fourth, has 32002. The last two rows probe one id past each end of the range.
    const struct {
        int id;
        const char* file; // null: no gadget
    } routes[] = {{32000, "A.lua"},          {32001, "B_c-wait.sh"}, {32002, "02_Tools/T.lua"},
                  {32003, "_Gadgets/Z.lua"}, {32004, nullptr},       {31999, nullptr}};
    for (const auto& route : routes) {
        SCOPED_TRACE(route.id);
        const luaScriptInfo* record = list.FindByCommandId(luaGadgetList::kFirstCommandId, route.id);
        if (!route.file)
            EXPECT_EQ(record, nullptr);
        else
            EXPECT_TRUE(record && record->path == root + u'/' + QLatin1String(route.file));
    }
    EXPECT_EQ(list.CommandCount(), 4);
    EXPECT_TRUE(sink.reports.empty());

    ASSERT_TRUE(Load({.includePrograms = false}));
    EXPECT_EQ(Menu(), QStringList({"A", "[Tools]", "T", "Z"}));

    // A second folder is scanned after the first, its own word compared as it is spelled.
    const QString tools = root + QStringLiteral("/02_Tools");
    // The result of the first scan is not searched for duplicates, so Tools and T appear a second
    // time.
    ASSERT_TRUE(list.Load(root, tools, {.includePrograms = false}, &sink));
    EXPECT_EQ(Menu(), QStringList({"A", "[Tools]", "T", "Z", "[Tools]", "T"}));
    EXPECT_EQ(list.SecondFolder(), tools);
}

TEST_F(GadgetList, ExecutablesStartDirectlyAndPlainFilesAreSkipped) {
    // With no extension to go by, the execute permission makes this a program, and "-Wait" shows
    // that the marker is matched regardless of case. The readme below has neither and is left out.
    Touch(QStringLiteral("Resize_Job-Wait"), QFile::ExeOwner);
    Touch(QStringLiteral("readme"));
    Touch(QStringLiteral("-wait.sh"));
    ASSERT_TRUE(Load());
    // A name that starts with the marker keeps it.
    EXPECT_EQ(Menu(), QStringList({"-wait program hidden waited", "Resize Job program waited"}));
}

TEST_F(GadgetList, FoldersWithoutGadgetsGiveNoMenu) {
    // Nothing at any depth below 01_Empty is a gadget, so its heading must vanish as well. Load
    // still returns true for such a tree; it returns false for the empty root path at the end.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("01_Empty/Deeper")));
    Touch(QStringLiteral("01_Empty/readme.txt"));
    ASSERT_TRUE(Load());
    EXPECT_TRUE(list.Entries().empty());
    EXPECT_FALSE(list.Load(QString(), QString(), {}, &sink));
}

TEST_F(GadgetList, DisplayNames) {
    // A file loses just its last suffix, so a.b.lua stays "a.b", whereas the folder My.Folder is
    // cut to "My".
    const struct {
        const char* path;
        bool isFolder;
        const char* name;
    } cases[] = {{"/g/Bolt_Circle.lua", false, "Bolt Circle"},
                 {"/g/x-wait.sh", false, "x"},
                 {"/g/-wait.sh", false, "-wait"},
                 {"/g/a.b.lua", false, "a.b"},
                 {"My.Folder", true, "My"},
                 {"Drawing_Tools", true, "Drawing Tools"}};
    for (const auto& c : cases) {
        luaScriptInfo record;
        record.InitFromFile(QString::fromLatin1(c.path), c.isFolder, false, false, false);
        EXPECT_EQ(record.name, QString::fromLatin1(c.name)) << c.path;
    }
}

// The ids after the hundredth gadget belong to the machine commands.
TEST_F(GadgetList, OnlyTheFirstHundredGadgetsAreListed) {
    // Padding to three digits makes the names g000 to g099, which fill the list exactly. Files in
    // the root come before those in subfolders, so Extra/last.lua is the one gadget too many.
    for (int i = 0; i < luaGadgetList::kMaxGadgets; ++i)
        Touch(QStringLiteral("g%1.lua").arg(i, 3, 10, QLatin1Char('0')));
    Touch(QStringLiteral("Extra/last.lua"));
    ASSERT_TRUE(Load());
    EXPECT_EQ(list.CommandCount(), luaGadgetList::kMaxGadgets);
    EXPECT_EQ(list.Entries().size(), std::size_t(luaGadgetList::kMaxGadgets)); // no empty submenu
    // 32100 is 32000 plus 100, the first id beyond the last listed gadget.
    EXPECT_EQ(list.FindByCommandId(32000, 32100), nullptr);
    ASSERT_EQ(sink.Ids(), QStringList({"TooManyGadgets"}));
    // 100 is the limit, and 1 matches the single gadget left out.
    EXPECT_EQ(sink.reports[0].arguments, QStringList({"100", "1"}));
}

namespace {
// Cancel pressed from the start.
class PressedCancel : public utProgressBar {
public:
    bool SetPercent(int) override { return false; }
    bool Step() override { return false; }
    bool IsCancelled() override { return true; }
    bool SetText(const QString&, bool) override { return true; }
};
} // namespace

TEST(GadgetLimits, NoInstructionOrTimeLimitButTheMemoryCapAndCancel) {
    PressedCancel cancel;
    const luaScriptLimits limits = luaGadgetScriptLimits(&cancel);
    // The largest int64 stands for no instruction limit, while the two time limits use 0 for none.
    EXPECT_EQ(limits.maxInstructions, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(limits.maxRunMilliseconds, 0);
    EXPECT_EQ(limits.maxInterpreterMilliseconds, 0);
    EXPECT_EQ(limits.maxMemoryBytes, kDefaultScriptMemoryLimitBytes);

    RecordingSink sink;
    luaScriptState state(limits);
    state.SetDiagnostics(&sink);
    ASSERT_TRUE(state.Open());
    lua_State* L = state.GetLuaState();
    // This only compiles the loop; it starts to run in lua_pcall, which therefore has to stand
    // between BeginRun and EndRun.
    ASSERT_EQ(luaL_loadstring(L, "while true do end"), LUA_OK);
    luaScriptGuard* guard = luaScriptGuard::Of(L);
    ASSERT_NE(guard, nullptr);
    guard->BeginRun(L);
    // The loop calls no function that could notice the cancel, so the guard must interrupt the
    // interpreter itself. If it did not, this test would hang rather than fail, since neither
    // instructions nor time would end the run.
    EXPECT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
    guard->EndRun();
    // The reason is read after EndRun and so has to outlast it.
    EXPECT_EQ(guard->GetStop(), luaScriptStop::Cancelled) << "an endless gadget stops on Cancel";
}

} // namespace luaGadgetListTest
