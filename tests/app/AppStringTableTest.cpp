/*
 * Checks how a text of numbered, quoted strings becomes a table of ids and texts. Most tests parse
 * a few lines from memory and look at both results: the entries kept and the problems listed with
 * their line numbers. A bad line costs only itself, so the tests check the entries around it too.
 * The last two read the program's own strings, once for problems and once against the embedded
 * copy.
 */
#include "app/AppStringTable.h"

#include <gtest/gtest.h>

#include <QFile>

namespace AppStringTableTest {

namespace {
// Parse's own result is dropped here; tests that care about bad lines pass `problems` and look at
// the list.
AppStringTable Parsed(const QByteArray& text, std::vector<AppStringTable::Problem>* problems = nullptr) {
    AppStringTable table;
    table.Parse(text, problems);
    return table;
}
} // namespace

TEST(AppStringTable, ReadsIdsAndEscapedTexts) {
    struct Case {
        const char* line;
        unsigned id;
        QString text;
    };
    // The lines are escaped twice, once for C++ and once for the table: the row for id 2 reaches
    // the parser as "\x41\x42" in quotes and is read as AB.
    const Case cases[] = {
        {"125 \"mm\"", 125, QStringLiteral("mm")},
        {"104 \"X:123.456  Y:123.456 Z:123.456      \"", 104,
         QStringLiteral("X:123.456  Y:123.456 Z:123.456      ")},
        {"789 \"<h2>A</h2>\\n\\n<b>%s</b>\"", 789, QStringLiteral("<h2>A</h2>\n\n<b>%s</b>")},
        {"1 \"say \\\"hi\\\" \\\\ back\\tslash\"", 1, QStringLiteral("say \"hi\" \\ back\tslash")},
        {"2 \"\\x41\\x42\"", 2, QStringLiteral("AB")},
        {"  3   \"indented\"  ", 3, QStringLiteral("indented")},
        {"4 \"\"", 4, QString()},
    };
    for (const Case& c : cases) {
        std::vector<AppStringTable::Problem> problems;
        const AppStringTable table = Parsed(c.line, &problems);
        EXPECT_TRUE(problems.empty()) << c.line;
        ASSERT_TRUE(table.Contains(c.id)) << c.line;
        // The row for id 4 gives its text as a null QString, which is turned into an empty,
        // non-null one before comparing.
        EXPECT_EQ(table.Text(c.id), c.text.isNull() ? QString(QLatin1String("")) : c.text) << c.line;
    }
}

// Null is how a caller tells an id that is not in the table from one whose text is empty.
TEST(AppStringTable, MissingIdIsNullAndEmptyTextIsNot) {
    const AppStringTable table = Parsed("5 \"\"\n");
    EXPECT_TRUE(table.Text(6).isNull());
    EXPECT_FALSE(table.Text(5).isNull());
    EXPECT_TRUE(table.Text(5).isEmpty());
}

TEST(AppStringTable, ReportsMalformedLinesAndKeepsTheRest) {
    struct Case {
        const char* line;
        const char* problem;
    };
    const Case cases[] = {
        {"abc \"x\"", "expected a numeric id"},         {"7 x", "expected a quoted text"},
        {"8 \"open", "missing closing quote"},          {"9 \"bad \\q\"", "unknown escape"},
        {"10 \"a\" b", "text after the closing quote"}, {"11 \"\\xZZ\"", "bad \\x escape"},
    };
    for (const Case& c : cases) {
        std::vector<AppStringTable::Problem> problems;
        // The bad line is the fourth: the comment, the blank line and id 1 come before it. Lines
        // are thus counted from 1, with comments and blanks included.
        const AppStringTable table =
            Parsed(QByteArray("# comment\n\n1 \"kept\"\n") + c.line + "\n2 \"also kept\"\n", &problems);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0].line, 4) << c.line;
        EXPECT_TRUE(problems[0].message.contains(QLatin1String(c.problem)))
            << qPrintable(problems[0].message);
        // Ids 1 and 2 remain; nothing of the bad line is entered, not even an id that was read
        // correctly.
        EXPECT_EQ(table.Entries().size(), 2u) << c.line;
    }
}

TEST(AppStringTable, DuplicateIdIsReportedAndTheFirstWins) {
    std::vector<AppStringTable::Problem> problems;
    const AppStringTable table = Parsed("12 \"first\"\n13 \"other\"\n12 \"second\"\n", &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_TRUE(problems[0].message.contains(QLatin1String("duplicate id 12")));
    EXPECT_EQ(table.Text(12), QStringLiteral("first"));
}

// The first newline divides the entry. Without one the whole text is the prompt and the tool tip
// is empty.
TEST(AppStringTable, CommandEntrySplitsIntoPromptAndToolTip) {
    EXPECT_EQ(AppStringTable::PromptOf(QStringLiteral("Create a new job\nNew")),
              QStringLiteral("Create a new job"));
    EXPECT_EQ(AppStringTable::ToolTipOf(QStringLiteral("Create a new job\nNew")), QStringLiteral("New"));
    EXPECT_EQ(AppStringTable::PromptOf(QStringLiteral("Only prompt")), QStringLiteral("Only prompt"));
    EXPECT_TRUE(AppStringTable::ToolTipOf(QStringLiteral("Only prompt")).isEmpty());
}

TEST(AppStringTable, ProgramTableIsCleanAndHasNoDuplicateIds) {
    QFile file(QStringLiteral(GRAVIX_APP_STRINGS));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<AppStringTable::Problem> problems;
    AppStringTable table;
    EXPECT_TRUE(table.Parse(file.readAll(), &problems));
    for (const auto& problem : problems)
        ADD_FAILURE() << "line " << problem.line << ": " << qPrintable(problem.message);
    // A lower bound rather than the exact count, so strings can be added freely while a nearly
    // empty file still fails.
    EXPECT_GT(table.Entries().size(), 200u);
}

TEST(AppStringTable, EmbeddedTableIsTheSourceTable) {
    AppStringTable embedded, source;
    // Both loads must succeed first, or two tables left empty would compare equal.
    ASSERT_TRUE(embedded.Load(QString::fromLatin1(kAppStringTablePath)));
    ASSERT_TRUE(source.Load(QStringLiteral(GRAVIX_APP_STRINGS)));
    EXPECT_EQ(embedded.Entries(), source.Entries());
}

} // namespace AppStringTableTest
