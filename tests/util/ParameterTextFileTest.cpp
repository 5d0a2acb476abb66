/*
 * Checks how a text machine file is loaded into a utParameterList: what each kind of line becomes,
 * and how bad lines, line ends and missing files are handled. The fixture writes bytes to a
 * temporary folder, the test passes the returned path to LoadFromTextFile, then reads values back
 * through the typed getters. Message boxes are collected in the hooks object, which tells a silent
 * failure from a reported one. Getter defaults differ from the expected values, so a missing entry
 * would show.
 */
#include "support/utRecordingHooks.h"
#include "util/utParameterList.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace ParameterTextFileTest {

namespace {
class MachineFile : public ::testing::Test {
protected:
    // The QFile is local, so leaving the function closes it and writes out the bytes before the
    // caller loads the path.
    QString Write(const QByteArray& content, const QString& name = QStringLiteral("machine.def")) {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QString ExpectedMessage(int line, const QString& path) const {
        // The path goes in last, so a percent sign in it is not taken for a marker. The escaping
        // must match what the loader puts in its message.
        return QStringLiteral("Invalid machine directive on line %1 of file\n%2")
            .arg(line)
            .arg(path.toHtmlEscaped());
    }

    QTemporaryDir m_dir;
    utRecordingHooks m_hooks;
    utParameterList m_list;
};
} // namespace

TEST_F(MachineFile, ReadsTypedLines) {
    const QString path = Write("; a comment\n"
                               "   ; an indented comment\n"
                               "\n"
                               "D|Width = 1220.5\n"
                               "i|Tools=12abc\n"
                               "b|Rotary = TRUE\n"
                               "B|Probe=0\n"
                               "S|Name=\"Router 1\"\n"
                               "S|Quote=\"\n"
                               "S|Empty=\n"
                               "S|Tabbed=a\tb\n"
                               "S|Eq=a=b\n"
                               "I|=5\n");
    EXPECT_TRUE(m_list.LoadFromTextFile(path));
    EXPECT_TRUE(m_hooks.boxes.empty());
    EXPECT_EQ(m_list.GetDouble(QStringLiteral("width"), 0, false), 1220.5);
    // Reading stops at the first character that is no digit, so 12abc gives 12, while a value with
    // no leading number is a bad line.
    EXPECT_EQ(m_list.GetInt(QStringLiteral("Tools"), 0, false), 12);
    EXPECT_TRUE(m_list.GetBool(QStringLiteral("Rotary"), false, false));
    EXPECT_FALSE(m_list.GetBool(QStringLiteral("Probe"), true, false));
    EXPECT_EQ(m_list.GetString(QStringLiteral("Name"), QString(), false), QStringLiteral("Router 1"));
    EXPECT_EQ(m_list.GetString(QStringLiteral("Quote"), QString(), false), QStringLiteral("\""));
    EXPECT_EQ(m_list.GetString(QStringLiteral("Empty"), QStringLiteral("x"), false), QString());
    EXPECT_EQ(m_list.GetString(QStringLiteral("Tabbed"), QString(), false), QStringLiteral("ab"));
    EXPECT_EQ(m_list.GetString(QStringLiteral("Eq"), QString(), false), QStringLiteral("a=b"));
    EXPECT_EQ(m_list.GetCount(), 10); // the unnamed int too
}

struct BadLineCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    const char* line;
};

class MachineFileBadLines : public MachineFile, public ::testing::WithParamInterface<BadLineCase> {};

TEST_P(MachineFileBadLines, NameTheLineAndLoseNothingElse) {
    const QByteArray content = QByteArray("; header\n\nD|Before=1\n") + GetParam().line + "\nD|After=2\n";
    const QString path = Write(content);
    m_list.SetInt(QStringLiteral("Kept"), 7);
    EXPECT_FALSE(m_list.LoadFromTextFile(path));
    ASSERT_EQ(m_hooks.boxes.size(), 1u);
    EXPECT_EQ(m_hooks.boxes[0].text, ExpectedMessage(4, path));
    EXPECT_EQ(m_hooks.boxes[0].style, 0x80u);
    EXPECT_EQ(m_list.GetInt(QStringLiteral("Kept"), 0, false), 7);
    EXPECT_EQ(m_list.GetDouble(QStringLiteral("Before"), 0, false), 1);
    EXPECT_EQ(m_list.GetDouble(QStringLiteral("After"), 0, false), 2);
    // Kept, Before and After: the bad line leaves no entry behind, not even one with a default
    // value.
    EXPECT_EQ(m_list.GetCount(), 3);
}

// D|= has three characters and is refused, while I|=5 with four loads in ReadsTypedLines.
// 99999999999 is past the 32-bit limit of 2147483647 and is refused instead of wrapped.
INSTANTIATE_TEST_SUITE_P(Table, MachineFileBadLines,
                         ::testing::Values(BadLineCase{"EmptyDouble", "D|x="},
                                           BadLineCase{"DoubleNotANumber", "D|x=abc"},
                                           BadLineCase{"IntNotANumber", "I|n=many"},
                                           BadLineCase{"IntTooLarge", "I|n=99999999999"},
                                           BadLineCase{"UnknownType", "X|a=1"}, BadLineCase{"NoBar", "Dx=1"},
                                           BadLineCase{"NoEquals", "D|x 1"}, BadLineCase{"TooShort", "D|="},
                                           BadLineCase{"BoolWord", "B|f=yes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineFile, OnlyTheFirstBadLineIsReported) {
    const QString path = Write("X|a=1\nY|b=2\n");
    EXPECT_FALSE(m_list.LoadFromTextFile(path));
    ASSERT_EQ(m_hooks.boxes.size(), 1u);
    EXPECT_EQ(m_hooks.boxes[0].text, ExpectedMessage(1, path));
}

TEST_F(MachineFile, PathInTheMessageIsEscaped) {
    const QString path = Write("Q|x=1\n", QStringLiteral("a&b <c>.def"));
    EXPECT_FALSE(m_list.LoadFromTextFile(path));
    ASSERT_EQ(m_hooks.boxes.size(), 1u);
    EXPECT_TRUE(m_hooks.boxes[0].text.endsWith(QStringLiteral("a&amp;b &lt;c&gt;.def")));
}

TEST_F(MachineFile, LoadedValuesReplaceExistingEntries) {
    m_list.SetDouble(QStringLiteral("Speed"), 1);
    m_list.SetInt(QStringLiteral("Other"), 5);
    EXPECT_TRUE(m_list.LoadFromTextFile(Write("D|speed=2\nI|speed=3\n")));
    // The double Speed is overwritten, but the int of the same name becomes a new entry, since
    // type and name together identify one. With Other that makes three.
    ASSERT_EQ(m_list.GetCount(), 3);
    // The entry keeps its place and its first spelling, although the file says speed.
    EXPECT_EQ((*m_list.begin())->GetName(), QStringLiteral("Speed"));
    EXPECT_EQ(m_list.GetDouble(QStringLiteral("Speed"), 0, false), 2);
    EXPECT_EQ(m_list.GetInt(QStringLiteral("Speed"), 0, false), 3);
}

TEST_F(MachineFile, LongLinesAreReadWhole) {
    const QByteArray value(5000, 'v');
    EXPECT_TRUE(m_list.LoadFromTextFile(Write("S|Long=" + value + "\nI|Next=1\n")));
    EXPECT_EQ(m_list.GetString(QStringLiteral("Long"), QString(), false).size(), 5000);
    EXPECT_EQ(m_list.GetCount(), 2);
}

TEST_F(MachineFile, WindowsLineEndsAndUtf8) {
    // The carriage return must not stay at the end of the name, or the comparison below would
    // fail.
    EXPECT_TRUE(m_list.LoadFromTextFile(Write("S|Name=Fräse\r\nD|X=1.5\r\n")));
    EXPECT_EQ(m_list.GetString(QStringLiteral("name"), QString(), false), QString::fromUtf8("Fräse"));
    EXPECT_EQ(m_list.GetDouble(QStringLiteral("x"), 0, false), 1.5);
}

TEST_F(MachineFile, MissingFileGivesFalseWithoutAMessage) {
    EXPECT_FALSE(m_list.LoadFromTextFile(m_dir.path() + QStringLiteral("/none.def")));
    EXPECT_FALSE(m_list.LoadFromTextFile(QString()));
    EXPECT_TRUE(m_hooks.boxes.empty());
}

} // namespace ParameterTextFileTest
