/*
 * Checks how utTokenFile reads a text file line by line and cuts the lines into tokens. The
 * fixture writes the given text to a new temporary file, reads it through utTokenFile and compares
 * tokens, status and line number. Split covers the tests that need one line; the others keep the
 * reader open over several reads, since its position and line count carry over from call to call.
 */
#include "util/utTokenFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace TokenFileTest {

namespace {

class utTokenFileTest : public ::testing::Test {
protected:
    // Numbered names let one test use several files. The QFile closes on return, so the text is on
    // disk before a reader opens the path.
    QString Write(const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("f%1.pp").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    static std::vector<std::string> Tokens(const utTokenFile& file) {
        std::vector<std::string> tokens;
        for (int i = 0; i < file.GetTokenCount(); ++i)
            tokens.emplace_back(file.GetToken(i));
        return tokens;
    }
    // The tokens of a one-line file.
    std::vector<std::string> Split(const QByteArray& line, int expectedStatus = utTokenFile::kOk) {
        // No comment characters are passed, so a line is never skipped for the way it begins.
        utTokenFile file(Write(line), nullptr);
        EXPECT_EQ(file.ReadTokenLine(true, true), expectedStatus) << line.constData();
        return Tokens(file);
    }

    QTemporaryDir dir;
    int files = 0;
};

using V = std::vector<std::string>;

} // namespace

// Quotes are removed but brackets stay part of the token. Blanks inside either do not split, and
// an empty pair of quotes still counts as a token.
TEST_F(utTokenFileTest, WordsQuotesAndBrackets) {
    EXPECT_EQ(Split("A \"b c\" [x y] d\n"), (V{"A", "b c", "[x y]", "d"}));
    EXPECT_EQ(Split("  FORMAT   =  [X|A|+1.3]\n"), (V{"FORMAT", "=", "[X|A|+1.3]"}));
    EXPECT_EQ(Split("\"\" x"), (V{"", "x"}));
}

TEST_F(utTokenFileTest, BracketTokenLastOnTheLine) {
    EXPECT_EQ(Split("begin [N]\n"), (V{"begin", "[N]"}));
    EXPECT_EQ(Split("[N]"), (V{"[N]"}));
    // The character after a closing bracket is taken as the separator, whatever it is.
    EXPECT_EQ(Split("[a]xb c"), (V{"[a]", "b", "c"}));
}

// A quote that does not begin the token only keeps the blanks from splitting it, and stays in the
// text.
TEST_F(utTokenFileTest, QuoteInsideAWordProtectsBlanksAndStays) {
    EXPECT_EQ(Split("a\"b c\"d e\n"), (V{"a\"b c\"d", "e"}));
}

// The read reports the error, but the tokens finished before the open quote or bracket can still
// be fetched.
TEST_F(utTokenFileTest, UnclosedQuoteOrBracketKeepsTheTokensBefore) {
    EXPECT_EQ(Split("one two \"three four\n", utTokenFile::kQuoteNotClosed), (V{"one", "two"}));
    EXPECT_EQ(Split("one [two three\n", utTokenFile::kBracketNotClosed), (V{"one"}));
}

// Counting starts at t0, so the 98th token is t97. A line of exactly 98 tokens is still read with
// kOk, which Split checks by default.
TEST_F(utTokenFileTest, MoreThan98TokensFailAfterThe98th) {
    QByteArray line;
    for (int i = 0; i < 120; ++i)
        line += "t" + QByteArray::number(i) + " ";
    const V tokens = Split(line, utTokenFile::kTooManyTokens);
    ASSERT_EQ(tokens.size(), 98u);
    EXPECT_EQ(tokens.back(), "t97");

    QByteArray exactly;
    for (int i = 0; i < 98; ++i)
        exactly += "t ";
    EXPECT_EQ(Split(exactly).size(), 98u);
}

TEST_F(utTokenFileTest, TrailingBlanksAndLineEndsNeverEnterTheLastToken) {
    EXPECT_EQ(Split("a b   \t\r\n"), (V{"a", "b"}));
    EXPECT_EQ(Split("\"q\"   \r\n"), (V{"q"}));
}

TEST_F(utTokenFileTest, CommentsAndBlankLines) {
    const QString path = Write("| comment\n+ another\n# third\n\n   \nREAL line\n  #indented comment\nlast");
    utTokenFile file(path, "|+#");
    ASSERT_EQ(file.GetStatus(), utTokenFile::kOk);
    EXPECT_EQ(file.ReadTokenLine(true, true), 0);
    EXPECT_EQ(Tokens(file), (V{"REAL", "line"}));
    EXPECT_EQ(file.GetLineNumber(), 6);
    EXPECT_EQ(file.ReadTokenLine(true, true), 0);
    EXPECT_EQ(Tokens(file), (V{"last"})); // the indented comment is trimmed first, then skipped
    EXPECT_EQ(file.ReadTokenLine(true, true), utTokenFile::kEndOfFile);
    EXPECT_EQ(file.ReadTokenLine(true, true), utTokenFile::kEndOfFile);
    EXPECT_EQ(file.ReadLine(), utTokenFile::kEndOfFile);
}

TEST_F(utTokenFileTest, WithoutCommentCharactersNoLineIsAComment) {
    utTokenFile file(Write("# not a comment\n\nx\n"), nullptr);
    EXPECT_EQ(file.ReadTokenLine(true, true), 0);
    EXPECT_EQ(Tokens(file), (V{"#", "not", "a", "comment"}));
    // Not skipping empty lines: the blank line arrives with no tokens, and the empty text is
    // never mistaken for a comment.
    utTokenFile keepEmpty(Write("\nx\n"), "#");
    EXPECT_EQ(keepEmpty.ReadTokenLine(false, true), 0);
    EXPECT_EQ(keepEmpty.GetTokenCount(), 0);
    EXPECT_STREQ(keepEmpty.GetLine(), "");
}

TEST_F(utTokenFileTest, ReadLineTrimsAndCounts) {
    utTokenFile file(Write("  \t lead and trail \t \r\n\t\n"), nullptr);
    EXPECT_EQ(file.ReadLine(), 0);
    EXPECT_STREQ(file.GetLine(), "lead and trail");
    EXPECT_EQ(file.ReadLine(), 0);
    EXPECT_STREQ(file.GetLine(), "");
    EXPECT_EQ(file.GetLineNumber(), 2);
}

// A piece holds at most 4095 characters, so 5000 arrive as 4095 and 905. The rest of the long line
// comes with the next read, and the following line is not lost.
TEST_F(utTokenFileTest, OverlongLinesArriveInPieces) {
    const QByteArray longLine(5000, 'x');
    utTokenFile file(Write(longLine + "\nend\n"), nullptr);
    EXPECT_EQ(file.ReadTokenLine(true, false), 0);
    EXPECT_EQ(std::string(file.GetToken(0)).size(), 4095u);
    EXPECT_EQ(file.ReadTokenLine(true, false), 0);
    EXPECT_EQ(std::string(file.GetToken(0)).size(), 905u);
    EXPECT_EQ(file.ReadTokenLine(true, false), 0);
    EXPECT_STREQ(file.GetToken(0), "end");
}

// The constructor does not throw; the failure is kept as a status. Reading from such an object
// gives kEndOfFile, so a read loop ends at once.
TEST_F(utTokenFileTest, OpeningFailuresAreStatuses) {
    utTokenFile noPath(QString(), "#");
    EXPECT_EQ(noPath.GetStatus(), utTokenFile::kNoPath);
    EXPECT_EQ(noPath.ReadTokenLine(true, true), utTokenFile::kEndOfFile);
    utTokenFile missing(dir.filePath(QStringLiteral("missing.pp")), "#");
    EXPECT_EQ(missing.GetStatus(), utTokenFile::kCannotOpen);
    EXPECT_EQ(missing.ReadLine(), utTokenFile::kEndOfFile);
}

// An index outside the tokens gives an empty string and not null, so callers may compare it
// directly. After Close the unread line "c" is no longer delivered.
TEST_F(utTokenFileTest, TokenAccessOutOfRangeIsEmptyAndCloseIsFinal) {
    utTokenFile file(Write("a b\nc\n"), nullptr);
    EXPECT_EQ(file.ReadTokenLine(true, true), 0);
    EXPECT_STREQ(file.GetToken(-1), "");
    EXPECT_STREQ(file.GetToken(2), "");
    file.Close();
    EXPECT_EQ(file.ReadTokenLine(true, true), utTokenFile::kEndOfFile);
}

} // namespace TokenFileTest
