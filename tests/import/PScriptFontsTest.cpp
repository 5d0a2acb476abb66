/*
 * Checks how PostScript's standard fonts are counted as present or missing, how missing ones are
 * made from TrueType fonts as Type 42 programs, and how Ghostscript is told of them. The presence
 * tests pass in their own predicate or finder, so the machine's fonts matter just where a test
 * asks fontconfig itself. The conversion tests build a small font in memory, damage one spot at a
 * time and compare the refusal's text, or run the finished font in a real Ghostscript process and
 * read back how far the text moved. Files go into temporary folders.
 */
#include "import/PScriptFonts.h"

#include "import/PScriptType42.h"
#include "support/RecordingSink.h"
#include "support/TrueTypeSample.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace PScriptFontsTest {

using namespace truetypesample;

// The first `missing` fonts of the table are absent.
PScriptFontInstalled Missing(int missing) {
    // The count is captured by value, because the predicate is called after this function has
    // returned.
    return [missing](const char* name) {
        // The table is indexed without a bounds check, so `missing` must not exceed its length;
        // the tests go up to 13, which stands for every font being absent.
        for (int k = 0; k < missing; ++k)
            if (std::strcmp(name, kPScriptStandardFonts[size_t(k)].urwName) == 0)
                return false;
        return true;
    };
}

// Returns a reference into the table itself. An unknown check name throws, so a misspelt name ends
// the test instead of quietly testing another row.
const PScriptStandardFont& Standard(const char* checkName) {
    for (const PScriptStandardFont& font : kPScriptStandardFonts)
        if (std::strcmp(font.checkName, checkName) == 0)
            return font;
    throw std::invalid_argument(checkName);
}

// A file that cannot be opened reads as empty, just like an empty file, so callers must check for
// content they expect.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The byte lengths of the /sfnts strings of a Type 42 program.
std::vector<qsizetype> SfntsStringLengths(const QByteArray& font) {
    std::vector<qsizetype> lengths;
    // The search is bounded by the end of the array, so a '<' later in the program is not taken
    // for another string.
    const qsizetype begin = font.indexOf("/sfnts ["), end = font.indexOf("] def", begin);
    for (qsizetype at = font.indexOf('<', begin); at >= 0 && at < end; at = font.indexOf('<', at + 1)) {
        const qsizetype close = font.indexOf('>', at);
        // Line breaks inside a string are layout and go before counting; two hex digits make one
        // byte, so "0001", a line break and "0000" count as 4 bytes.
        lengths.push_back(QByteArray(font.mid(at + 1, close - at - 1)).replace('\n', "").size() / 2);
    }
    return lengths;
}

// The defaults describe a process that did not start: unfinished, with an exit code that cannot
// pass for success. Check `finished` before trusting the other two.
struct GhostscriptRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Runs the program in Ghostscript's safe mode without a display, at most 30 seconds.
GhostscriptRun RunGhostscript(const QString& folder, const QByteArray& program) {
    const QString path = QDir(folder).filePath(QStringLiteral("check.ps"));
    QFile file(path);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(program) == program.size());
    // Closing flushes the buffer; without it Ghostscript could read a program that is cut short.
    file.close();
    QProcess gs;
    // Errors arrive in the same text as the printed results, so a failed expectation can show
    // them, and an unexpected warning also disturbs tests that count lines.
    gs.setProcessChannelMode(QProcess::MergedChannels);
    gs.setWorkingDirectory(folder);
    // Safe mode refuses file reads by default, so the folder is permitted by name for the font
    // that the program runs. Batch mode makes Ghostscript exit after the file instead of waiting
    // at its prompt.
    gs.start(QStringLiteral("gs"),
             {QStringLiteral("-q"), QStringLiteral("-dNODISPLAY"), QStringLiteral("-dSAFER"),
              QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
              QStringLiteral("--permit-file-read=%1/").arg(folder), path});
    GhostscriptRun run;
    if (!gs.waitForStarted(10000))
        return run;
    run.finished = gs.waitForFinished(30000);
    // A program that overran is killed and waited for, so that the output is collected from a
    // process that has ended; `finished` stays false even if the kill succeeds.
    if (!run.finished) {
        gs.kill();
        gs.waitForFinished(5000);
    }
    run.exitCode = gs.exitCode();
    run.output = QString::fromLocal8Bit(gs.readAll());
    return run;
}

TEST(PScriptFonts, MoreThanHalfMissingNamesThePackage) {
    // The pairs lie on both sides of one half: 7 of 13 fonts is 53.85 percent and brings the
    // message, 6 of 13 is 46.15 percent and does not.
    struct Case {
        int missing;
        double percent;
        bool message;
    };
    for (const Case& c :
         {Case{7, 53.85, true}, Case{6, 46.15, false}, Case{0, 0.0, false}, Case{13, 100.0, true}}) {
        SCOPED_TRACE(c.missing);
        const double percent = MissingPostScriptFontPercentage(QString(), Missing(c.missing));
        // The table holds rounded figures: 700 / 13 is 53.846, which is 0.004 from 53.85, so the
        // tolerance has to be a little wider than that.
        EXPECT_NEAR(percent, c.percent, 0.005);
        const QString message = MissingPostScriptFontsMessage(percent);
        EXPECT_EQ(message.contains(QStringLiteral("fonts-urw-base35")), c.message);
    }
}

// The test command installs the URW fonts; fontconfig must find every one by name and no
// font that does not exist.
TEST(PScriptFonts, FontconfigFindsTheInstalledFontsByTheirExactName) {
    // With no predicate given, fontconfig is asked. The second check matters because fontconfig
    // answers an unknown name with its nearest substitute, which must not count as the font.
    EXPECT_EQ(MissingPostScriptFontPercentage(QString()), 0.0);
    EXPECT_FALSE(FontconfigHasPostScriptFont("GravixNoSuchFont-Regular"));
}

// A font of ours counts as present; the Times-Roman row is looked for under its check name,
// the very file its conversion writes.
TEST(PScriptFonts, OurTypeFortyTwoFontsCountAsPresentByTheirCheckNames) {
    QTemporaryDir folder;
    for (const char* checkName : {"courier", "courier-bold", "times-roman"}) {
        // The file is created but stays empty, so being present depends on the file's name and not
        // on a usable font inside.
        QFile file(PScriptFontFile(folder.path(), Standard(checkName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(QFileInfo(PScriptFontFile(folder.path(), Standard("times-roman"))).fileName(),
              QStringLiteral("times-roman.t42"));
    // Nothing is installed and three files exist, which leaves 10 of 13 missing, or 76.92 percent.
    EXPECT_NEAR(MissingPostScriptFontPercentage(folder.path(), Missing(13)), 1000.0 / 13, 0.005);
    // Two of the three files cover fonts among the first seven, leaving 5 of 13 missing. The third
    // belongs to an installed font and must not lower the figure a second time.
    EXPECT_NEAR(MissingPostScriptFontPercentage(folder.path(), Missing(7)), 500.0 / 13, 0.005);
}

// Our small font: the names come from its 'cmap' (its 'post' has none), the bounding box from
// 'head', and the strings hold whole tables.
TEST(PScriptType42, ASmallFontGetsItsNamesFromTheCmapAndItsBoxFromTheHead) {
    const PScriptType42Result made =
        MakeType42Font(Font(), QStringLiteral("Gravix-Small"), QStringLiteral("Gravix"));
    ASSERT_TRUE(made.error.isEmpty()) << made.error.toStdString();
    const QByteArray& text = made.font;
    EXPECT_TRUE(text.startsWith("%!PS-TrueTypeFont-65536-"));
    // The font matrix is the identity, so glyph coordinates are fractions of an em and the
    // bounding box reads as half an em wide and 0.7 em high.
    for (const char* expected :
         {"/FontName /Gravix-Small def", "/FontType 42 def", "/Encoding StandardEncoding def",
          "/FontMatrix [1 0 0 1 0 0] def", "/FontBBox [0.000000 0.000000 0.500000 0.700000] readonly def",
          "/CharStrings 2 dict", "/.notdef 0 def", "/A 1 def", "/FamilyName (Gravix) def"})
        EXPECT_TRUE(text.contains(expected)) << expected;
    // The layout tables stay out: cmap and post are not in the directory.
    const qsizetype begin = text.indexOf("/sfnts [");
    // Takes the text between the first '<' and its '>'. The table names have to be sought in the
    // decoded bytes: in the hex text they could not be found, and the checks for absent tables
    // would pass for any font.
    const QByteArray hex = text.mid(begin).split('<')[1].split('>')[0].replace('\n', "");
    const QByteArray sfnt = QByteArray::fromHex(hex);
    EXPECT_FALSE(sfnt.contains("cmap"));
    EXPECT_FALSE(sfnt.contains("post"));
    EXPECT_TRUE(sfnt.contains("glyf"));
    // One string confirms that the bytes decoded above were the whole font and not just its first
    // part.
    EXPECT_EQ(SfntsStringLengths(text).size(), 1u);

    // Ghostscript shows "A" with it, half an em wide.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("small.t42"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();
    // The program loads the font file, shows two letters from the origin and prints the x
    // coordinate reached. At 12 points that is 2 x 0.5 x 12 = 12.
    const GhostscriptRun run = RunGhostscript(
        folder.path(), PScriptStringLiteral(path.toUtf8()) +
                           " run /Gravix-Small findfont 12 scalefont setfont 0 0 moveto (AA) show "
                           "currentpoint pop ==\n");
    ASSERT_TRUE(run.finished) << "Ghostscript did not finish within 30 seconds";
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Text that is not a number converts to 0 and so fails here too, with the output shown.
    EXPECT_NEAR(run.output.trimmed().toDouble(), 12.0, 0.01) << run.output.toStdString();
}

// Hostile fonts are refused with a reason, whatever their counts and offsets claim.
TEST(PScriptType42, HostileFontsAreRefusedWithAReason) {
    // `spoil` changes a fresh copy of the good font in place, and `reason` is a fragment of the
    // expected message, which ties each refusal to the check meant to catch it.
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> spoil;
        const char* reason;
    };
    // A font starts with a 12-byte header and 16-byte table records, so 40 bytes end inside the
    // second record. The offset 0xFFFFFFF0 tests overflow: adding a length of 54 in 32 bits would
    // wrap round to 38 and seem to lie inside the file.
    const Case cases[] = {
        {"empty", [](QByteArray& f) { f.clear(); }, "truncated"},
        {"cut in its directory", [](QByteArray& f) { f.truncate(40); }, "truncated in its table directory"},
        {"cut in its tables", [](QByteArray& f) { f.truncate(f.size() - 40); }, "lies outside the file"},
        {"table beyond the end", [](QByteArray& f) { Put32(f, Record(2) + 8, 0xFFFFFFF0u); },
         "'head' table lies outside"},
        {"table too long", [](QByteArray& f) { Put32(f, Record(1) + 12, 0x7FFFFFFFu); },
         "'glyf' table lies outside"},
        {"65535 tables", [](QByteArray& f) { Put16(f, 4, 0xFFFF); }, "claims 65535 tables"},
        {"no tables", [](QByteArray& f) { Put16(f, 4, 0); }, "claims 0 tables"},
        {"no maxp table", [](QByteArray& f) { Put16(f, f.indexOf("maxp"), 0); }, "no 'maxp'"},
        {"not TrueType", [](QByteArray& f) { f.replace(0, 4, "abcd"); }, "not a TrueType font"},
        {"CFF outlines", [](QByteArray& f) { f.replace(0, 4, "OTTO"); }, "PostScript (CFF) outlines"},
        {"collection", [](QByteArray& f) { f.replace(0, 4, "ttcf"); }, "font collection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an undamaged font, so one fault cannot hide behind the one before.
        QByteArray font = Font();
        c.spoil(font);
        const PScriptType42Result made = MakeType42Font(font, QStringLiteral("X"), QStringLiteral("X"));
        // A refusal leaves the font empty, so a caller cannot write out a half-made one.
        EXPECT_TRUE(made.font.isEmpty());
        EXPECT_TRUE(made.error.contains(QString::fromLatin1(c.reason))) << made.error.toStdString();
    }
}

// Counts inside the tables: glyphs, units, offsets and metrics that do not fit are refused.
TEST(PScriptType42, CountsInsideTheTablesThatDoNotFitAreRefused) {
    // Gives the position of a field inside a table: the table's own offset stands big-endian 8
    // bytes into its directory record, and the field's offset is added to it.
    const auto at = [](const QByteArray& font, int table, int offset) {
        return qsizetype(qFromBigEndian<quint32>(font.constData() + Record(table) + 8)) + offset;
    };
    struct Case {
        const char* name;
        // `table` is an index into the sample's directory, `offset` counts bytes from that table's
        // start, and `value` replaces the 16 bits found there.
        int table, offset, value;
        const char* reason;
    };
    // Tables: cmap 0, glyf 1, head 2, hhea 3, hmtx 4, loca 5, maxp 6, post 7.
    const Case cases[] = {
        {"65535 glyphs", 6, 4, 0xFFFF, "claims 65535 glyphs"},
        {"no glyphs", 6, 4, 0, "no glyphs"},
        {"glyph beyond glyf", 5, 4, 0x7FFF, "glyph 2 lies outside"},
        {"glyphs out of order", 5, 0, 5, "glyph 1 lies outside"},
        {"absurd em", 2, 18, 3, "3 units per em"},
        {"damaged head", 2, 12, 0, "'head' table is damaged"},
        {"unknown offsets", 2, 50, 7, "unknown format"},
        {"too many metrics", 3, 34, 9, "horizontal metrics"},
    };
    // The messages count glyphs from one: the first entry of 'loca' is the start of the first
    // glyph, and raising it to 5 is reported as glyph 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray font = Font();
        Put16(font, at(font, c.table, c.offset), uint16_t(c.value));
        const PScriptType42Result made = MakeType42Font(font, QStringLiteral("X"), QStringLiteral("X"));
        EXPECT_TRUE(made.font.isEmpty());
        EXPECT_TRUE(made.error.contains(QString::fromLatin1(c.reason))) << made.error.toStdString();
    }
}

TEST(PScriptType42, AFileThatCannotBeReadOrWrittenIsReported) {
    QTemporaryDir folder;
    RecordingSink sink;
    // The source does not exist, so this failure comes from reading the file.
    EXPECT_FALSE(ConvertTrueTypeFont(QStringLiteral("Helvetica"), QStringLiteral("Helvetica"),
                                     folder.filePath(QStringLiteral("none.ttf")),
                                     folder.filePath(QStringLiteral("helvetica.t42")), sink));
    const QString bad = folder.filePath(QStringLiteral("bad.ttf"));
    QFile file(bad);
    // These few bytes are far too short for a font, yet the refusal must speak of CFF, so the
    // leading tag has to be judged before the length.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("OTTO and more") > 0);
    file.close();
    EXPECT_FALSE(ConvertTrueTypeFont(QStringLiteral("Helvetica"), QStringLiteral("Helvetica"), bad,
                                     folder.filePath(QStringLiteral("helvetica.t42")), sink));
    // Fatal, because the second message is indexed next; each failed conversion makes exactly one
    // report.
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_TRUE(sink.Texts()[1].contains(QStringLiteral("CFF"))) << sink.Texts()[1].toStdString();
    EXPECT_EQ(sink.Ids(), QStringList({QStringLiteral("PostScriptFontNotConverted"),
                                       QStringLiteral("PostScriptFontNotConverted")}));
    // Neither failure may leave an output file, since an existing file would count as a present
    // font.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("helvetica.t42"))));
}

// Liberation Sans from the system becomes a Type 42 font that Ghostscript loads and shows text
// with, at Helvetica's widths.
TEST(PScriptType42, LiberationSansBecomesAFontGhostscriptShowsTextWith) {
    const QString source = FontconfigTrueTypeFile(Standard("helvetica"));
    if (source.isEmpty())
        GTEST_SKIP() << "Liberation Sans (fonts-liberation2) is not installed";
    QTemporaryDir folder;
    RecordingSink sink;
    const QString output = folder.filePath(QStringLiteral("sans.t42"));
    // The font gets a name that Ghostscript does not know, so its own Helvetica cannot answer for
    // it; the family name is passed separately.
    ASSERT_TRUE(ConvertTrueTypeFont(QStringLiteral("GravixTestSans"), QStringLiteral("Helvetica"), source,
                                    output, sink))
        << sink.Texts().join(QLatin1Char('\n')).toStdString();
    const QByteArray font = ReadAll(output);
    const std::vector<qsizetype> lengths = SfntsStringLengths(font);
    ASSERT_GT(lengths.size(), 1u); // the glyphs do not fit one string
    // A PostScript string holds at most 65535 bytes, so a larger font has to be split; an even
    // length keeps a two-byte value from being cut by a split.
    for (qsizetype length : lengths) {
        EXPECT_LT(length, 65535);
        EXPECT_EQ(length % 2, 0);
    }
    // The trailing space makes this match the glyph named H itself and not a longer name that
    // begins with it. StandardEncoding reaches quoteright from the apostrophe's code, so text
    // needs that glyph as well.
    EXPECT_TRUE(font.contains("/H "));
    EXPECT_TRUE(font.contains("/quoteright "));

    // Ghostscript substitutes a font for a name it cannot find, and the printed font type shows
    // that this one was used.
    const GhostscriptRun run = RunGhostscript(
        folder.path(), PScriptStringLiteral(output.toUtf8()) +
                           " run /GravixTestSans findfont dup /FontType get ==\n"
                           "12 scalefont setfont 0 0 moveto (Hello) show currentpoint pop ==\n");
    ASSERT_TRUE(run.finished) << "Ghostscript did not finish within 30 seconds";
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A warning from Ghostscript would add a line and fail here, before the lines are indexed.
    ASSERT_EQ(lines.size(), 2) << run.output.toStdString();
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("42"));
    // H e l l o in Helvetica's widths: (722 + 556 + 222 + 222 + 556) / 1000 x 12.
    EXPECT_NEAR(lines[1].toDouble(), 27.336, 0.01);
}

// Only fonts neither installed nor made yet are made, each under its check name, and a second
// preparation makes none.
TEST(PScriptFonts, PreparationMakesOnlyTheFontsStillMissing) {
    if (FontconfigTrueTypeFile(Standard("helvetica")).isEmpty())
        GTEST_SKIP() << "Liberation Sans (fonts-liberation2) is not installed";
    QTemporaryDir program;
    RecordingSink sink;
    // Helvetica, Times-Roman and Symbol are missing from the system.
    const PScriptFontInstalled installed = [](const char* name) {
        return std::strcmp(name, "NimbusSans-Regular") != 0 &&
               std::strcmp(name, "NimbusRoman-Regular") != 0 && std::strcmp(name, "StandardSymbolsPS") != 0;
    };
    QStringList asked;
    // Wraps the real finder and notes each font it is asked for, which shows afterwards which
    // fonts the preparation tried to make and in what order.
    const PScriptTrueTypeFinder finder = [&asked](const PScriptStandardFont& font) {
        asked << QString::fromLatin1(font.checkName);
        return FontconfigTrueTypeFile(font);
    };
    EXPECT_NEAR(MissingPostScriptFontPercentage(PScriptFontFolder(program.path()), installed), 300.0 / 13,
                0.005);
    // Success does not require every font to be made: Symbol stays missing and the result is still
    // true.
    ASSERT_TRUE(PreparePostScriptFonts(program.path(), sink, installed, finder));
    EXPECT_EQ(asked, QStringList({QStringLiteral("helvetica"), QStringLiteral("times-roman"),
                                  QStringLiteral("symbol")}));
    const QDir fonts(PScriptFontFolder(program.path()));
    // The folder listing is sorted by name, so the order here says nothing about the order of
    // conversion.
    EXPECT_EQ(fonts.entryList(QDir::Files),
              QStringList({QStringLiteral("helvetica.t42"), QStringLiteral("times-roman.t42")}));
    EXPECT_TRUE(sink.reports.empty()); // Symbol has no source: nothing to convert, nothing said
    // Two of the three gaps are filled, which takes the figure from 23.08 to 7.69 percent.
    EXPECT_NEAR(MissingPostScriptFontPercentage(fonts.path(), installed), 100.0 / 13, 0.005);
    EXPECT_TRUE(
        ReadAll(fonts.filePath(QStringLiteral("times-roman.t42"))).contains("/FontName /Times-Roman def"));

    // The list is emptied so that the second run shows just its own questions.
    asked.clear();
    ASSERT_TRUE(PreparePostScriptFonts(program.path(), sink, installed, finder));
    // Symbol has no file yet and is asked for again; the other two are settled by their files and
    // are not converted twice.
    EXPECT_EQ(asked, QStringList({QStringLiteral("symbol")}));

    // Ghostscript gets only the fonts the system lacks.
    const QByteArray fontmap = PScriptGhostscriptFontmap(fonts.path(), installed);
    // Each entry maps the PostScript name to an absolute path. Symbol is missing as well but has
    // no file, so it must not get an entry that leads nowhere.
    EXPECT_EQ(fontmap, "/Helvetica (" + fonts.absoluteFilePath(QStringLiteral("helvetica.t42")).toUtf8() +
                           ") ;\n/Times-Roman (" +
                           fonts.absoluteFilePath(QStringLiteral("times-roman.t42")).toUtf8() + ") ;\n");
    // The made files still exist here, but a system that has all the fonts needs no entries.
    EXPECT_TRUE(PScriptGhostscriptFontmap(fonts.path(), Missing(0)).isEmpty());
    // Without a program folder there is nowhere to put the fonts, and the preparation fails.
    EXPECT_FALSE(PreparePostScriptFonts(QString(), sink, installed, finder));
}

TEST(PScriptFonts, StringLiteralsEscapeWhatPostScriptWouldRead) {
    // Parentheses and backslashes get a backslash, and the line break becomes the octal escape
    // \012. Its three digits keep a digit that follows from being read as part of it.
    EXPECT_EQ(PScriptStringLiteral("/a (b)\\c\nd"), "(/a \\(b\\)\\\\c\\012d)");
}

} // namespace PScriptFontsTest
