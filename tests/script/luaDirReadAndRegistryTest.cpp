/*
 * Tests two things scripts can use, stored settings through Registry and folder listings through
 * DirectoryReader. A case consists of Lua statements, an expression evaluated after them, and the
 * text expected from it. The settings tests start from an emptied store; the folder tests start
 * from a small tree with fixed sizes and times, which makes every sort order predictable. Some
 * checks go past the script, reading the store directly from C++ or dropping the reader while its
 * entries are still in use.
 */
#include "luaScriptEval.h"
#include "support/utTestFolders.h"
#include "util/utSettings.h"

#include <QDateTime>

namespace luaDirReadAndRegistryTest {

class RegistryScript : public luaEvalTest {
protected:
    // The store exists apart from the interpreter, so values from an earlier test would still be
    // there. It is emptied before the base class sets up its part.
    void SetUp() override {
        utClearSettings();
        luaEvalTest::SetUp();
    }
};

// Nearly all cases share the section 'Gadget', so they use different keys and do not read each
// other's values. A double is kept as text with ten decimals, so 0.1 reads back as "0.1000000000"
// through GetString. A bool can be read as an integer: true gives 1, not the default 5.
const luaEvalCase kRegistry[] = {
    {"local r = Registry('Gadget'); r:SetDouble('d', 0.1)",
     "r:GetString('d', '') .. ' ' .. r:GetDouble('d', 5)", "0.1000000000 0.1"},
    {"local r = Registry('Gadget')", "r:GetInt('missing', 7) .. ' ' .. tostring(r:IntExists('missing'))",
     "7 false"},
    {"local r = Registry('Gadget'); local before = r:DoubleExists('x'); r:SetDouble('x', -2.5)",
     "tostring(before) .. ' ' .. tostring(r:DoubleExists('x')) .. ' ' .. r:GetDouble('x', 0)",
     "false true -2.5"},
    {"local r = Registry('Gadget'); r:SetBool('b', true)",
     "tostring(r:IntExists('b')) .. ' ' .. tostring(r:BoolExists('b')) .. ' ' .. r:GetInt('b', 5) .. ' ' .. "
     "tostring(r:GetBool('b', false))",
     "true true 1 true"},
    // The probes' own sentinels read as missing.
    {"local r = Registry('Gadget'); r:SetInt('i', -123245); r:SetString('s', 'dummy string to check')",
     "tostring(r:IntExists('i')) .. ' ' .. tostring(r:StringExists('s'))", "false false"},
    // Section and key names ignore case, as the settings store does.
    {"Registry('Gadget'):SetString('Name', 'Bolt circle')",
     "Registry('GADGET'):GetString('nAME', 'none') .. ' ' .. Registry('Other'):GetString('Name', 'none')",
     "Bolt circle none"},
};
TEST_F(RegistryScript, ValuesKeepTheirStoredForms) {
    ExpectCases(kRegistry);
    // Reads from C++ what the first case stored as 'Gadget' and 'd'. The other spelling shows that
    // letter case is ignored here too, and the text shows that the ten decimals are really in the
    // store.
    EXPECT_EQ(utSettings::Value(QStringLiteral("gadget"), QStringLiteral("D")).toString(),
              QStringLiteral("0.1000000000"));
}

class DirReadScript : public luaEvalTest {
protected:
    // Sizes and ages are chosen so that name, size and date each give a different order. By size,
    // largest first: B.lua (10), a.lua (3), d.txt (2), c.lua (1). By date, newest first: a.lua,
    // d.txt, c.lua, B.lua.
    void SetUp() override {
        luaEvalTest::SetUp();
        // A day in the past, so that no file's time lies in the future. The ages are at least 50
        // seconds apart, so a file system that stores coarse times still keeps them in order.
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
        const struct {
            const char* name;
            int bytes;
            int ageSeconds;
        } files[] = {{"a.lua", 3, 0}, {"B.lua", 10, 200}, {"sub/c.lua", 1, 100}, {"sub/d.txt", 2, 50}};
        // Must come before the files, since opening "sub/c.lua" for writing does not create its
        // folder.
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        for (const auto& f : files) {
            QFile file(folder.filePath(QString::fromLatin1(f.name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(f.bytes, 'x'));
            ASSERT_TRUE(file.flush()); // a later write would set the time again
            // Set while the file is still open, as QFile requires.
            ASSERT_TRUE(file.setFileTime(base.addSecs(-f.ageSeconds), QFileDevice::FileModificationTime));
        }
    }
    // The file names of a reader `d`, in its order.
    std::string WithReader(const char* statements) const {
        // Puts a common beginning in front of a case's statements: a reader d that has listed the
        // folder and those below it, and names(), which strips the paths and joins the file names
        // with commas. Both are locals, so the statements must belong to the same chunk. The path
        // stands in single quotes and may therefore contain none.
        return "local d = DirectoryReader(); d:BuildDirectoryList('" + folder.path().toStdString() +
               "', true); d:SortDirs()\n"
               "local function names() local t = {} for i = 1, d:NumberOfFiles() do "
               "t[#t + 1] = d:FileAtIndex(i).Name:match('[^/]+$') end return table.concat(t, ',') end\n" +
               statements;
    }
};

TEST_F(DirReadScript, ListsSortsAndIndexesFromOne) {
    // Lists "sub" again without its subfolders. The folder list already holds the top folder and
    // "sub", so it grows to three and c.lua is found twice.
    const std::string second = "d:BuildDirectoryList('" +
                               folder.filePath(QStringLiteral("sub")).toStdString() +
                               "', false); d:GetFiles('c.lua', true, false)";
    // In GetFiles the first flag asks for files and the second for folders. Indexes run from 1,
    // and one outside the list, such as 0, -1 or 4 of 3, gives an empty entry with size 0 instead
    // of an error. The alphabetical order ignores case: by character code B.lua would come before
    // a.lua. One case points into "second", which must therefore live as long as this array.
    const luaEvalCase cases[] = {
        {"d:GetFiles('*.lua', true, false); d:SortFiles(DirectoryReader.SORT_ALPHA, false)",
         "d:NumberOfDirs() .. ' ' .. names()", "2 a.lua,B.lua,c.lua"},
        {"d:GetFiles('*.*', true, false); d:SortFiles(DirectoryReader.SORT_SIZE, true)", "names()",
         "B.lua,a.lua,d.txt,c.lua"},
        {"d:GetFiles('*', true, false); d:SortFiles(DirectoryReader.SORT_WRITE_DATE, true)", "names()",
         "a.lua,d.txt,c.lua,B.lua"},
        {"d:GetFiles('*', false, true)", "names() .. ' ' .. tostring(d:FileAtIndex(1).IsDirectory)",
         "sub true"},
        {"d:GetFiles('*.lua', true, false)",
         "'[' .. d:FileAtIndex(0).Name .. '] ' .. d:FileAtIndex(0).Size .. ' [' .. d:DirAtIndex(3).Name .. "
         "'] [' .. d:FileAtIndex(-1).Name .. '] ' .. tostring(d:FileAtIndex(4).IsDirectory)",
         "[] 0 [] [] false"},
        {"d:GetFiles('*.lua', true, false); d:ClearFiles(); d:ClearDirs()",
         "d:NumberOfFiles() .. ' ' .. d:NumberOfDirs()", "0 0"},
        // A second folder list appends; the scan then reads both.
        {second.c_str(), "d:NumberOfDirs() .. ' ' .. names()", "3 c.lua,c.lua"},
    };
    for (const luaEvalCase& c : cases) {
        SCOPED_TRACE(c.statements);
        EXPECT_EQ(Eval(WithReader(c.statements).c_str(), c.expression), QString::fromUtf8(c.expected));
    }
}

// An entry is the script's own copy: it keeps its name and size when the reader clears, scans
// again or is collected.
TEST_F(DirReadScript, EntriesOutliveTheReaderTheyCameFrom) {
    // Fills the reader with other entries after clearing it, so an entry that still pointed into
    // the reader's list would show another file's name or size.
    const std::string rescan = "d:ClearFiles(); d:ClearDirs(); d:BuildDirectoryList('" +
                               folder.filePath(QStringLiteral("sub")).toStdString() +
                               "', false); d:GetFiles('*', true, false)";
    // The last one collects twice because Lua runs an object's finalizer in one cycle and frees
    // its memory only in a later one.
    const std::string drops[] = {"d:ClearFiles(); d:ClearDirs()", rescan,
                                 "d = nil; collectgarbage(); collectgarbage()"};
    for (const std::string& drop : drops) {
        SCOPED_TRACE(drop);
        // f and g are taken before the drop and read after it. g is the second folder in sorted
        // order, "sub", as the top folder comes first.
        const std::string statements =
            "d:GetFiles('B.lua', true, false); local f, g = d:FileAtIndex(1), d:DirAtIndex(2)\n" + drop;
        EXPECT_EQ(Eval(WithReader(statements.c_str()).c_str(),
                       "f.Name:match('[^/]+$') .. ' ' .. f.Size .. ' ' .. g.Name:match('[^/]+$')"),
                  QStringLiteral("B.lua 10 sub"));
    }
}

TEST_F(DirReadScript, SizeBeyondFourGigabytesIsWhole) {
    QFile big(folder.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The LL suffix makes the shift 64 bits wide, as 5 shifted by 30 does not fit an int. The size
    // is 5 * 1073741824 = 5368709120 bytes.
    ASSERT_TRUE(big.resize(5LL << 30)); // sparse: no data written
    big.close();
    // A size cut to 32 bits would come out as 1073741824. The '%d' format writes all digits, with
    // no exponent or decimal point.
    EXPECT_EQ(Eval(WithReader("d:GetFiles('big.bin', true, false)").c_str(),
                   "string.format('%d', d:FileAtIndex(1).Size)"),
              QStringLiteral("5368709120"));
}

} // namespace luaDirReadAndRegistryTest
