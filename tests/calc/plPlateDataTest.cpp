// Plate production's data: splitting rows, the table's records and headings, the records' units
// on reading back, the plate counts and the data file import.
#include "calc/plPlateData.h"
#include "nestRecordingLibrary.h"
#include "platform/Archive.h"
#include "text/txtVariable.h"
#include "util/utParameterList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plPlateDataTest {

namespace {
// Collects the fields through FieldCount and GetField, so a whole row compares as one list. The
// '|' given as the custom separator plays no part while kind names a separator of its own, such as
// the comma.
QStringList Fields(const QString& text, int kind = kPlComma) {
    const plTextLine line(text, kind, QLatin1Char('|'));
    QStringList fields;
    for (int i = 0; i < line.FieldCount(); ++i)
        fields << line.GetField(i);
    return fields;
}

// Every call writes the same data.csv, and WriteOnly truncates it, so a test has to read one file
// before it writes the next. The QFile goes out of scope on return, which flushes and closes it
// before the caller opens the path.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}
} // namespace

TEST(plTextLine, SplitsAtEverySeparatorWithoutQuoting) {
    struct Case {
        QString text;
        QStringList fields;
    };
    // A separator at the end closes the last field and does not open an empty one: "a,b," gives
    // two fields and "," gives one empty field. Quotes are ordinary characters, so a quoted "x,y"
    // still splits in two, and spaces are kept.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,c", {"a", "", "c"}},
        {"a,b,", {"a", "b"}},
        {"\"x,y\"", {"\"x", "y\""}},
        {",", {""}},
        {"", {}},
        {" a , b", {" a ", " b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fields(c.text), c.fields) << c.text.toStdString();
    EXPECT_EQ(Fields("a;b", kPlSemicolon), (QStringList{"a", "b"}));
    // Kind 9 splits at the '|' that Fields passes as its custom separator.
    EXPECT_EQ(Fields("a|b", 9), (QStringList{"a", "b"}));
    EXPECT_EQ(Fields("a\tb", kPlTab), (QStringList{"a", "b"}));
}

TEST(plTextData, RecordsSkipTheHeadingsLine) {
    plTextData data;
    // An empty line is refused and not stored, so the three records counted below are the three
    // accepted lines.
    EXPECT_FALSE(data.AddLine(""));
    EXPECT_TRUE(data.AddLine("Name,Town"));
    EXPECT_TRUE(data.AddLine("Ann,Leeds"));
    EXPECT_TRUE(data.AddLine("Bob, ,York"));
    EXPECT_EQ(data.GetNumRecords(), 3);
    data.SetFirstLineIsHeadings(true);
    // The flag only changes how rows are numbered: record 0 becomes "Ann,Leeds", while GetAllText
    // below still returns the headings line as well.
    EXPECT_EQ(data.GetNumRecords(), 2);
    EXPECT_EQ(data.GetField(0, 0), "Ann");
    EXPECT_EQ(data.GetField(1, 2), "York");
    // Record 2 lies past the end once the headings are set apart, and it reads as empty text.
    EXPECT_EQ(data.GetField(2, 0), "");
    // Column 1 has a heading in the first line. Column 2 has none, because that line has two
    // fields, so the format is filled with the column index as it was passed.
    EXPECT_EQ(data.GetHeading(1, "Field %d"), "Town");
    EXPECT_EQ(data.GetHeading(2, "Field %d"), "Field 2");
    int most = 0, least = 0;
    data.GetFieldCountRange(most, least);
    // The three fields come from "Bob, ,York", whose blank middle field counts, and the two from
    // the other rows.
    EXPECT_EQ(most, 3);
    EXPECT_EQ(least, 2);
    EXPECT_EQ(data.GetAllText(), "Name,Town\r\nAnn,Leeds\r\nBob, ,York\r\n");
}

TEST(plTextData, ALongRowStaysOneRecord) {
    // The edit and the import once cut rows near 1,000 characters into two records.
    const QString longRow = QString(3000, QLatin1Char('x')) + QStringLiteral(",end");
    plTextData data;
    // The text mixes both kinds of line end, holds a blank line and stops without a line end. The
    // blank line is dropped, which leaves three records.
    data.SetFromText(QStringLiteral("first\r\n") + longRow + QStringLiteral("\n\nlast"));
    ASSERT_EQ(data.GetNumRecords(), 3);
    EXPECT_EQ(data.GetField(1, 1), "end");
    EXPECT_EQ(data.GetField(2, 0), "last");
}

TEST(plTextData, ParametersAndArchiveKeepTheRows) {
    plTextData data;
    data.SetFirstLineIsHeadings(true);
    data.SetSeparator(kPlSemicolon, QLatin1Char('|'));
    data.AddLine("A;B");
    data.AddLine("1;2");
    utParameterList parameters;
    ASSERT_TRUE(data.SaveToParameters(&parameters));
    // The stored rows end in "\n", where GetAllText gives "\r\n". The headings line is stored as
    // the first row.
    EXPECT_EQ(parameters.GetString(QStringLiteral("_plpldData"), {}, false), "A;B\n1;2\n");
    plTextData loaded;
    ASSERT_TRUE(loaded.LoadFromParameters(&parameters));
    // One record instead of two shows that the headings flag was loaded with the rows. Field 1
    // reading "2" shows the semicolon was loaded too, since a comma would leave "1;2" whole.
    EXPECT_EQ(loaded.GetNumRecords(), 1);
    EXPECT_EQ(loaded.GetField(0, 1), "2");

    QByteArray bytes;
    {
        // The inner block destroys the storing archive before the loading one opens on the same
        // bytes.
        Archive ar(bytes, Archive::Mode::Store);
        data.Serialize(ar);
    }
    plTextData read;
    Archive in(bytes, Archive::Mode::Load);
    read.Serialize(in);
    EXPECT_EQ(read.GetAllText(), data.GetAllText());
    EXPECT_EQ(read.GetField(0, 0), "1");

    utParameterList none;
    plTextData untouched;
    EXPECT_FALSE(untouched.LoadFromParameters(&none));
}

TEST(plPlateLayout, LengthsReadBackInTheJobsUnits) {
    plPlateLayout layout;
    layout.margins.left = 25.4;
    layout.sheetWidth = 254;
    utParameterList parameters;
    // Saved as millimetres and read as inches, 25.4 becomes 1 and 254 becomes 10. The tolerances
    // allow for rounding in the conversion.
    ASSERT_TRUE(layout.SaveToParameters(&parameters, true));
    plPlateLayout inches;
    ASSERT_TRUE(inches.LoadFromParameters(&parameters, false));
    EXPECT_NEAR(inches.margins.left, 1.0, 1e-11);
    EXPECT_NEAR(inches.sheetWidth, 10.0, 1e-10);
    utParameterList none;
    plPlateLayout untouched;
    untouched.platesX = 7;
    // With nothing to read, the load reports false and leaves the layout's values alone.
    EXPECT_FALSE(untouched.LoadFromParameters(&none, true));
    EXPECT_EQ(untouched.platesX, 7);
}

TEST(plPlateLayout, CountsPlatesAlongEachAxis) {
    // Three plates of 90 with two gaps of 5 take 280, exactly what 300 leaves after 10 at each
    // end. A plate of 281 no longer fits, and a size of 0 counts as one plate.
    EXPECT_EQ(plPlatesAlong(300, 10, 10, 90, 5), 3);
    EXPECT_EQ(plPlatesAlong(300, 10, 10, 0, 5), 1);
    EXPECT_EQ(plPlatesAlong(300, 10, 10, 281, 5), 0);
    EXPECT_EQ(plPlatesAlong(300, 10, 10, 93, 0), 3);
}

TEST(plReadDataFile, ReadsWholeLinesInUtf8OrLatin1) {
    QTemporaryDir dir;
    nesttest::MessageSink sink;
    const QByteArray longLine = QByteArray(2000, 'y') + ",z";
    QByteArray lines;
    for (int i = 0; i < 1500; ++i)
        lines += "row" + QByteArray::number(i) + "\r\n";
    const QString text = plReadDataFile(WriteFile(dir, "Zo\xC3\xAB,1  \n\n" + longLine + "\n" + lines), sink);
    plTextData data;
    data.SetFromText(text);
    // One accented row, one long row and 1500 short ones make 1502. The blank line is dropped, and
    // the spaces after the "1" are trimmed.
    ASSERT_EQ(data.GetNumRecords(), 1502);
    EXPECT_EQ(data.GetField(0, 0), QString::fromUtf8("Zo\xC3\xAB"));
    EXPECT_EQ(data.GetField(0, 1), "1");
    EXPECT_EQ(data.GetField(1, 1), "z");
    EXPECT_EQ(data.GetField(1501, 0), "row1499");
    EXPECT_TRUE(sink.reports.empty());

    // The byte EB followed by a comma is not valid UTF-8, so the file is read as Latin-1, where EB
    // is the same letter. The line end comes back as "\r\n".
    const QString latin1 = plReadDataFile(WriteFile(dir, "Zo\xEB,2\n"), sink);
    EXPECT_EQ(latin1, QString::fromUtf8("Zo\xC3\xAB,2\r\n"));
}

TEST(plReadDataFile, SaysWhyNothingCameBack) {
    QTemporaryDir dir;
    nesttest::MessageSink sink;
    EXPECT_TRUE(plReadDataFile(dir.filePath("missing.csv"), sink).isEmpty());
    EXPECT_TRUE(plReadDataFile(WriteFile(dir, "\n \n"), sink).isEmpty());
    // Both calls return empty text, so only the message tells a file that did not open from one
    // with nothing but blank lines.
    EXPECT_EQ(sink.Ids(), (QStringList{"PlateImportOpenFailed", "PlateImportEmpty"}));
}

TEST(plFieldData, VariableSettingsReadBackByName) {
    txtVariableList variables;
    auto num = std::make_unique<txtVariable>();
    num->name = "Num";
    num->type = kTxtVariableCounter;
    num->minimumDigits = 3;
    num->startValue = 0.1;
    num->increment = 2;
    variables.Add(std::move(num));
    auto name = std::make_unique<txtVariable>();
    name->name = "Name";
    name->assignedColumn = 1;
    variables.Add(std::move(name));
    const QString text = plFieldDataText(variables);
    // The third value is the assigned column, -1 for Num, which was given none. Numbers are
    // written with five decimals, and each line ends with a separator.
    EXPECT_EQ(text, "1|Num|-1|2|3|0|0.10000|2.00000|\n1|Name|1|0|0|0|1.00000|1.00000|\n");

    txtVariableList loaded;
    auto other = std::make_unique<txtVariable>();
    other->name = "Num";
    loaded.Add(std::move(other));
    // Rows are matched to variables by name. Here only Num exists in the list, so the rows for
    // Name and Missing and the malformed line are passed over without disturbing it.
    plReadFieldData(text + "1|Missing|0|0|0|0|1|1|\nbroken\n", loaded);
    const txtVariable& read = *loaded.At(0);
    EXPECT_EQ(read.type, kTxtVariableCounter);
    EXPECT_EQ(read.minimumDigits, 3);
    // The start value passes through a float, so it comes back as the double nearest to 0.1f and
    // not as 0.1. The increment of 2 is exact in both types.
    EXPECT_EQ(read.startValue, double(0.1f));
    EXPECT_EQ(read.increment, 2.0);
}

} // namespace plPlateDataTest
