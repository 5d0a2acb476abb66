/*
 * Checks how a script section keeps its lines, builds Lua source from them, passes through an
 * Archive, and runs or compiles in a script state. Store and Load wrap Serialize in its two
 * directions, and kTwoLineRecord is the byte layout that the archive tests write, read, cut short
 * and alter. The start line links these parts: BuildSource puts blank lines before the text so
 * that Lua counts lines as the enclosing file does. The tests on the luaScriptTest fixture use its
 * open state and read the recorded message boxes.
 */
#include "luaTestSupport.h"

#include "platform/Archive.h"
#include "script/luaScriptSection.h"
#include "support/ByteFixture.h"

#include <QDir>
#include <cstring>
#include <string>

namespace luaScriptSectionTest {

namespace {

// Start line 11, lines "a" and "".
const QByteArray kTwoLineRecord = Bytes({1,  0, 0, 0,         // version
                                         11, 0, 0, 0,         // start line
                                         2,  0, 0, 0,         // line count
                                         2,  0, 0, 0, 'a', 0, // "a" and its zero
                                         1,  0, 0, 0, 0});    // ""

// Serialize handles both directions and takes the direction from the archive's mode, so this
// helper and Load call the same method. That is also why the section is passed by non-const
// reference here, although storing is all that is wanted.
QByteArray Store(luaScriptSection& section) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    section.Serialize(ar);
    return bytes;
}

void Load(luaScriptSection& section, const QByteArray& bytes) {
    Archive ar(bytes, Archive::Mode::Load);
    section.Serialize(ar);
}

// Copies the lines out so that one comparison covers their content, order and number.
std::vector<QByteArray> Lines(const luaScriptSection& section) {
    std::vector<QByteArray> lines;
    for (int i = 0; i < section.GetLineCount(); ++i)
        lines.push_back(section.GetLine(i));
    return lines;
}
} // namespace

TEST(luaScriptSection, AddLineCopiesAndNullAddsAnEmptyLine) {
    luaScriptSection section(4);
    // A writable array rather than a literal, so the caller's buffer can be changed after AddLine.
    // The stored line must still begin with 'l' and not with the 'X' written below.
    char text[] = "local x = 1";
    EXPECT_TRUE(section.AddLine(text));
    text[0] = 'X';
    // A null line returns false but still takes a place. Dropping it would move the lines after it
    // up by one, and their numbers in Lua's messages would no longer match the file.
    EXPECT_FALSE(section.AddLine(nullptr));
    EXPECT_TRUE(section.AddLine("x = x + 1"));
    EXPECT_EQ(Lines(section), (std::vector<QByteArray>{"local x = 1", "", "x = x + 1"}));
    EXPECT_EQ(section.BuildSource(), QByteArray("\n\n\nlocal x = 1\n\nx = x + 1\n"));
    EXPECT_EQ(luaScriptSection().GetStartLine(), 1);
}

// A stored start line is any number: the source's padding stays within what a section may run
// with (the lowest start line once overflowed on the way; found by the fuzz replay).
TEST(luaScriptSection, SourcePaddingIsBoundedWhateverTheStartLine) {
    // Start lines of 1 and below need no padding. INT32_MIN is the hard case, because subtracting
    // 1 from it does not fit in 32 bits.
    for (const int startLine : {INT32_MIN, -5, 0, 1}) {
        SCOPED_TRACE(startLine);
        luaScriptSection section(startLine);
        section.AddLine("x = 1");
        EXPECT_EQ(section.BuildSource(), QByteArray("x = 1\n"));
    }
    luaScriptSection far(INT32_MAX);
    far.AddLine("x = 1");
    // The padding stops at kMaxScriptSectionStartLine - 1 newlines instead of growing to INT32_MAX
    // - 1. The 6 is the five characters of "x = 1" plus the newline that ends the line.
    EXPECT_EQ(far.BuildSource().size(), kMaxScriptSectionStartLine - 1 + 6);
}

TEST(luaScriptSectionArchive, WritesTheRecord) {
    luaScriptSection section(11);
    section.AddLine("a");
    section.AddLine("");
    EXPECT_EQ(Store(section), kTwoLineRecord);

    luaScriptSection empty(5);
    EXPECT_EQ(Store(empty), Bytes({1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(luaScriptSectionArchive, ReadingAppendsToTheLinesHeld) {
    luaScriptSection section(3);
    section.AddLine("held");
    // Loading replaces the start line, 3 becoming 11, but adds its lines after those already held.
    // A caller that wants only the stored lines must load into an empty section.
    Load(section, kTwoLineRecord);
    EXPECT_EQ(section.GetStartLine(), 11);
    EXPECT_EQ(Lines(section), (std::vector<QByteArray>{"held", "a", ""}));
}

TEST(luaScriptSectionArchive, StoredAsAnObjectWithItsClassTag) {
    // The 16 is the length of the class name that follows it, low byte first. After the name comes
    // the same record that Serialize writes for a section on its own.
    QByteArray stored = Bytes({0xFF, 0xFF, 1, 0, 16, 0}) + "luaScriptSection" + kTwoLineRecord;
    Archive ar(stored, Archive::Mode::Load);
    // The object read belongs to the caller, so it goes straight into a unique_ptr.
    std::unique_ptr<luaScriptSection> section(ar.ReadObject<luaScriptSection>());
    ASSERT_TRUE(section);
    EXPECT_EQ(section->GetStartLine(), 11);
    EXPECT_EQ(Lines(*section), (std::vector<QByteArray>{"a", ""}));

    // Writing the object back must give the same bytes, so that reading and writing agree on the
    // tag as well as on the record.
    QByteArray written;
    Archive out(written, Archive::Mode::Store);
    out.WriteObject(section.get());
    EXPECT_EQ(written, stored);
}

TEST(luaScriptSectionArchive, NewerVersionIsRefused) {
    QByteArray record = kTwoLineRecord;
    // Byte 0 is the low byte of the version, so the record now claims version 2 and is otherwise
    // unchanged.
    record[0] = 2;
    luaScriptSection section;
    // The exception is caught by hand, not with EXPECT_THROW, because its text is compared too.
    try {
        Load(section, record);
        FAIL() << "no exception";
    } catch (const WrongVersionError& error) {
        EXPECT_STREQ(error.what(), "luaScriptSection::Serialize - wrong version");
    }
    EXPECT_EQ(section.GetLineCount(), 0);
}

TEST(luaScriptSectionArchive, EveryTruncationIsAnArchiveError) {
    // Tries each proper prefix of the 23-byte record, from 0 to 22 bytes.
    for (qsizetype size = 0; size < kTwoLineRecord.size(); ++size) {
        SCOPED_TRACE(size);
        luaScriptSection section;
        EXPECT_THROW(Load(section, kTwoLineRecord.left(size)), ArchiveError);
        // Nothing is kept from a record that breaks off. With 18 bytes the line "a" has been
        // stored in full and only the second line is lacking, yet the section must stay empty.
        EXPECT_EQ(section.GetLineCount(), 0);
    }
}

TEST(luaScriptSectionArchive, MalformedLinesAreArchiveErrors) {
    // A line's length counts its terminating zero, so 1 is the shortest valid length and stands
    // for an empty line. The other cases follow from that: a length of 64 with two bytes left, a
    // length of 3 whose last zero is right but has another before it, and a count of 2147483647
    // with data for one line.
    const struct {
        const char* name;
        QByteArray record;
    } cases[] = {
        {"zero length", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"negative length", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0})},
        {"length beyond the data", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x40, 0, 0, 0, 'a', 0})},
        {"no terminating zero", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'})},
        {"zero inside the line", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 0})},
        {"count beyond the data", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 0})},
        {"negative count", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        luaScriptSection section;
        // A line held beforehand shows that a failed load leaves the section as it was, rather
        // than clearing it or adding part of the record.
        section.AddLine("kept");
        EXPECT_THROW(Load(section, c.record), ArchiveError);
        EXPECT_EQ(Lines(section), std::vector<QByteArray>{"kept"});
    }
}

// A stored start line a section may not run with is refused when read, before its padding of
// blank lines is ever built (a 67-byte record claiming line 12 million built ten megabytes of
// padding at each use; found by the fuzzer).
TEST(luaScriptSectionArchive, StartLineOutOfRangeIsAnArchiveError) {
    // Gives kTwoLineRecord with another start line, which sits at offset 4 behind the version.
    // Calling data() on the copy detaches it, so the shared constant keeps its 11.
    const auto record = [](int32_t startLine) {
        QByteArray bytes = kTwoLineRecord;
        std::memcpy(bytes.data() + 4, &startLine, sizeof startLine);
        return bytes;
    };
    // Includes the nearest values outside the range, 0 and kMaxScriptSectionStartLine + 1, along
    // with the extremes of the type.
    for (const int32_t startLine :
         {INT32_MIN, -1, 0, kMaxScriptSectionStartLine + 1, 12'206'915, INT32_MAX}) {
        SCOPED_TRACE(startLine);
        luaScriptSection section;
        section.AddLine("kept");
        try {
            Load(section, record(startLine));
            // ADD_FAILURE lets the loop go on to the remaining start lines, where FAIL would leave
            // the test.
            ADD_FAILURE() << "no exception";
        } catch (const ArchiveError& error) {
            EXPECT_EQ(std::string(error.what()), "luaScriptSection::Serialize - start line " +
                                                     std::to_string(startLine) + " is not between 1 and " +
                                                     std::to_string(kMaxScriptSectionStartLine));
        }
        EXPECT_EQ(Lines(section), std::vector<QByteArray>{"kept"});
        // The section still has its default start line of 1, so the refused value was not stored
        // in it.
        EXPECT_EQ(section.GetStartLine(), 1);
    }
    for (const int32_t startLine : {1, kMaxScriptSectionStartLine}) {
        SCOPED_TRACE(startLine);
        luaScriptSection section;
        Load(section, record(startLine));
        EXPECT_EQ(section.GetStartLine(), startLine);
        EXPECT_EQ(section.BuildSource(), QByteArray(startLine - 1, '\n') + "a\n\n");
    }
}

namespace {
// A post-processor definition whose SCRIPT line is line 10: the section starts at line 11.
luaScriptSection MakeSection(std::initializer_list<const char*> lines, const QString& source = QString()) {
    luaScriptSection section(11);
    for (const char* line : lines)
        section.AddLine(line);
    // With the default null source name, messages call the source "SCRIPT section", as the syntax
    // error test below expects.
    section.SetSourceName(source);
    return section;
}
} // namespace

TEST_F(luaScriptTest, SectionRunsWithTheLineNumbersOfItsFile) {
    const luaScriptSection section = MakeSection(
        {"function main(folder)", "  local t", "  return t.x", "end"}, QStringLiteral("/posts/Router.pp"));
    EXPECT_FALSE(section.Run(&state));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("Script: /posts/Router.pp\nLine: 13 /posts/Router.pp:13: "
                                                  "attempt to index local 't' (a nil value)"));
}

TEST_F(luaScriptTest, SectionSyntaxErrorNamesTheFileAndLine) {
    luaScriptSection section = MakeSection({"function main()", nullptr, "  x = = 1", "end"});
    EXPECT_FALSE(section.Run(&state));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(
        hooks.boxes[0].text,
        QStringLiteral("File: SCRIPT section\n\nLine: 13\n\nError Message: unexpected symbol near '='"));
}

TEST_F(luaScriptTest, SectionGlobalsServeTheLaterLinesInARestrictedState) {
    // The section's main is expected to receive the system's temporary folder as its argument, and
    // returns true only if it does.
    const QByteArray checkFolder = "  return folder == '" + QDir::tempPath().toUtf8() + "'";
    const luaScriptSection section =
        MakeSection({"feed = 1200", "function main(folder)", checkFolder.constData(), "end"});
    EXPECT_TRUE(section.Run(&state)) << hooks.Texts().join("|").toStdString();
    EXPECT_TRUE(state.IsRestricted());
    // The global set by the section outlives its run: feed goes from 1200 to 1201 in a separate
    // command. The state also stays restricted, so os.execute is nil for the commands that follow.
    EXPECT_EQ(state.RunCommand("feed = feed + 1", false), QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_EQ(Run("function main() return feed == 1201 and os.execute == nil end"),
              QString::fromLatin1(kScriptCallSucceeded));
}

TEST_F(luaScriptTest, SectionCannotRunAProgram) {
    const luaScriptSection section =
        MakeSection({"function main()", "  return io.popen('echo x') ~= nil", "end"});
    // Running a section restricts the state first, so io is nil and indexing it raises the error
    // before popen could be reached.
    EXPECT_FALSE(section.Run(&state));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(QStringLiteral("attempt to index global 'io' (a nil value)")));
}

TEST_F(luaScriptTest, SectionRunRefusals) {
    // The main functions in this test would return true, so a false result there comes from the
    // refusal and not from the script. The refusals also show no message box.
    EXPECT_FALSE(MakeSection({"function main() return true end"}).Run(nullptr));
    EXPECT_FALSE(MakeSection({}).Run(&state));
    // The constructor accepts start lines outside the range. Run turns them down, just as
    // Serialize does on reading.
    luaScriptSection before(0), beyond(kMaxScriptSectionStartLine + 1);
    before.AddLine("function main() return true end");
    beyond.AddLine("function main() return true end");
    EXPECT_FALSE(before.Run(&state));
    EXPECT_FALSE(beyond.Run(&state));
    luaScriptState closed;
    EXPECT_FALSE(MakeSection({"function main() return true end"}).Run(&closed));
    EXPECT_TRUE(hooks.boxes.empty());
}

namespace {
// A section of one line that starts at `startLine` of its file.
luaScriptSection OneLineAt(int startLine, const char* line) {
    luaScriptSection section(startLine);
    section.AddLine(line);
    return section;
}
} // namespace

// A check compiles the lines and runs none of them: a top-level error() passes, a syntax error
// fails naming the file's line, and a precompiled chunk is refused as Run refuses it.
TEST_F(luaScriptTest, SectionCheckCompilesWithoutRunning) {
    struct Case {
        const char* name;
        luaScriptSection section;
        bool compiles;
        const char* shown; // the start of the one message, or null for none
    };
    const Case cases[] = {
        {"runs nothing", MakeSection({"error('ran')", "function main() return false end"}), true, nullptr},
        {"syntax error", MakeSection({"function main()", nullptr, "  x = = 1", "end"}), false,
         "File: SCRIPT section\n\nLine: 13\n\nError Message: unexpected symbol near '='"},
        {"binary chunk", OneLineAt(1, "\x1bLua\x52"), false, "attempt to load a binary chunk"},
        {"no lines", MakeSection({}), false, nullptr},
        {"start line out of range", OneLineAt(0, "function main() return true end"), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's hooks, so earlier boxes are dropped before the count
        // below.
        hooks.boxes.clear();
        EXPECT_EQ(c.section.Check(&state), c.compiles);
        ASSERT_EQ(hooks.boxes.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_TRUE(hooks.boxes[0].text.startsWith(QString::fromLatin1(c.shown)))
                << hooks.boxes[0].text.toStdString();
        }
    }
    EXPECT_FALSE(MakeSection({"function main() return true end"}).Check(nullptr));
    luaScriptState closed;
    EXPECT_FALSE(MakeSection({"function main() return true end"}).Check(&closed));
    // Nothing ran and the libraries are as they were.
    EXPECT_FALSE(state.IsRestricted());
    // Unlike Run, Check leaves os.execute in place, so a state can go on serving other scripts
    // after a check.
    EXPECT_EQ(Run("function main() return _G.main ~= nil and os.execute ~= nil end"),
              QString::fromLatin1(kScriptCallSucceeded));
}

} // namespace luaScriptSectionTest
