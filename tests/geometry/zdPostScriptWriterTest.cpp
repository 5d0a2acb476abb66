/*
 * Runs contour groups through the PostScript writer and compares the text it returns, or the file
 * it leaves on disk, with what a reader of that format must find. Contours from the support
 * helpers go into a group, MakeText turns the group into bytes, and the helpers below cut those
 * bytes into lines, find the first path and read its numbers. The header and trailer tests compare
 * exact strings, so a change of line order, decimals or wording shows up here. The arc tests
 * rebuild the geometry from the written numbers instead, and the last test goes through the file
 * functions and their failures.
 */
#include "geometry/zdPostScriptWriter.h"

#include "ContourTestSupport.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContourGroup.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace zdPostScriptWriterTest {

// Splits at CR LF only, so text with bare line feeds comes back as one long line and the
// comparisons fail.
QStringList Lines(const QByteArray& text) {
    QStringList lines = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
    // The final line break leaves one empty piece behind it. Only that one is dropped, so blank
    // lines inside the text, such as the one after %%EndProlog, still count.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

// Drops the header up to the first line that ends in the given operator and keeps all that
// follows, later paths and trailer included. If no line matches, the list comes back empty, so
// callers check its size before they index it.
QStringList PathLines(const QByteArray& text, const QString& firstOperator) {
    QStringList lines = Lines(text);
    // The space in front of the operator makes it match as a whole word after its operands.
    while (!lines.isEmpty() && !lines.front().endsWith(QLatin1Char(' ') + firstOperator))
        lines.pop_front();
    return lines;
}

std::unique_ptr<zdContourGroup> GroupOf(std::unique_ptr<zdContour> contour) {
    auto group = std::make_unique<zdContourGroup>();
    group->AddTail(std::move(contour));
    return group;
}

// Points (x y pairs) of one path line, without its operator.
std::vector<double> Numbers(const QString& line) {
    std::vector<double> values;
    for (const QString& word : line.split(QLatin1Char(' '))) {
        // Words that don't parse as numbers are skipped, which is how the operator falls away. A
        // curveto line gives six values: two control points, then the end point.
        bool ok = false;
        const double v = word.toDouble(&ok);
        if (ok)
            values.push_back(v);
    }
    return values;
}

TEST(zdPostScriptWriter, EpsOfAMillimetreSquareIsItsHeaderAndOnePath) {
    auto group = GroupOf(MakeSquare(10.0));
    zdPostScriptWriter writer(zdPostScriptDialect::Eps, true);
    // The header spells out the creation date, so it is pinned to keep the expected text the same
    // on every run.
    writer.SetCreationDate(QDate(2026, 3, 5));
    const QStringList lines = Lines(writer.MakeText(*group));
    // A side of 10 mm is 10 * 72 / 25.4 = 28.346457 points. The bounding box carries eight
    // decimals and the path six, and the square closes with a line back to its start.
    const QStringList expected = {
        "%!PS-Adobe-3.0 EPSF-3.0",
        "%%BoundingBox: 0.00000000 0.00000000 28.34645669 28.34645669",
        "%%Creator: Gravix Pro",
        "%%Title: Exported data from Gravix Pro",
        "%%CreationDate: Thursday, March 05, 2026",
        "%%EndComments",
        "%%BeginSetup",
        "%%EndSetup",
        "%%BeginProlog",
        "%%EndProlog",
        "",
        "0.000000 0.000000 moveto",
        "28.346457 0.000000 lineto",
        "28.346457 28.346457 lineto",
        "0.000000 28.346457 lineto",
        "0.000000 0.000000 lineto",
        "stroke",
    };
    EXPECT_EQ(lines, expected);
}

TEST(zdPostScriptWriter, InchJobsWriteSeventyTwoPointsAnInch) {
    auto group = GroupOf(MakeSquare(10.0));
    // With false as the second argument the same side of 10 counts as inches: 10 * 72 = 720
    // points.
    const QStringList lines = Lines(zdPostScriptWriter(zdPostScriptDialect::Eps, false).MakeText(*group));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], "%%BoundingBox: 0.00000000 0.00000000 720.00000000 720.00000000");
}

TEST(zdPostScriptWriter, IllustratorFileHasItsProcedureSetsPathsAndTrailer) {
    auto group = GroupOf(MakePolyline({{0, 0}, {1, 0}}));
    zdPostScriptWriter writer(zdPostScriptDialect::Illustrator, false);
    const QStringList lines = Lines(writer.MakeText(*group));
    // The checks below use fixed indices, so a wrong count must stop the test. The 41 lines are 30
    // before the path, 3 of path and 8 of trailer.
    ASSERT_EQ(lines.size(), 41);
    EXPECT_EQ(lines[0], "%!PS-Adobe-3.0");
    EXPECT_EQ(lines[1], "%%Creator: Adobe Illustrator(TM) 3.2");
    // A horizontal line has a box without height, and it is still written.
    EXPECT_EQ(lines[4], "%%BoundingBox: 0.00000000 0.00000000 72.00000000 0.00000000");
    EXPECT_EQ(lines[29], "0 J 0 j 1 w 4 M []0 d");
    EXPECT_EQ(lines.mid(30, 3), QStringList({"0.000000 0.000000 m", "72.000000 0.000000 L", "S"}));
    EXPECT_EQ(
        lines.mid(33),
        QStringList({"%%PageTrailer", "gsave annotatepage grestore showpage", "%%Trailer",
                     "Adobe_Illustrator_AI3 /terminate get exec", "Adobe_customcolor /terminate get exec",
                     "Adobe_cshow /terminate get exec", "Adobe_packedarray /terminate get exec", "%%EOF"}));
}

// Every cubic of an arc stays on the arc's circle: its mid point within 0.03 % of the radius,
// and no piece sweeps more than a quarter circle.
TEST(zdPostScriptWriter, ArcsBecomeCubicsOfAtMostAQuarterCircleThatKeepToTheArc) {
    struct Case {
        const char* name;
        double bulge;
        int cubics;
    };
    // A bulge is the tangent of a quarter of the sweep, negative for clockwise. The third of a
    // circle has tan(30°) = 0.577 and sweeps 120°, more than one quarter, so it needs two cubics;
    // 0.1 sweeps about 23° and needs one.
    const Case cases[] = {{"quarter", kZdQuarterCircleBulge, 1},
                          {"half", 1.0, 2},
                          {"clockwise half", -1.0, 2},
                          {"third", std::tan(M_PI * 2.0 / 3.0 / 4.0), 2},
                          {"shallow", 0.1, 1}};
    const double radius = 50.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An arc from (r, 0) about the origin.
        const double sweep = 4.0 * std::atan(c.bulge);
        auto contour = std::make_unique<zdContour>(0.001);
        ASSERT_TRUE(contour->AppendPoint({radius, 0.0}));
        // The end point lies at the angle the bulge encodes, which puts the arc's centre at the
        // origin. The distance checks below rely on that.
        ASSERT_TRUE(contour->ArcTo(gePoint2(radius * std::cos(sweep), radius * std::sin(sweep)), c.bulge));
        auto group = GroupOf(std::move(contour));
        // One point a millimetre-scaled unit: compare in points.
        const QStringList path =
            PathLines(zdPostScriptWriter(zdPostScriptDialect::Eps, true).MakeText(*group), "moveto");
        // One moveto and one stroke surround the cubics.
        ASSERT_EQ(path.size(), c.cubics + 2);
        const double r = radius * zdPostScriptWriter::kPointsPerMM;
        // A curveto line doesn't repeat its start point, so the end of each piece is carried over
        // as the start of the next.
        std::vector<double> from = Numbers(path[0]);
        for (int k = 1; k <= c.cubics; ++k) {
            ASSERT_TRUE(path[k].endsWith(" curveto"));
            const std::vector<double> v = Numbers(path[k]);
            ASSERT_EQ(v.size(), 6u);
            // The Bezier's mid point: (P0 + 3 P1 + 3 P2 + P3) / 8.
            const double mx = (from[0] + 3 * v[0] + 3 * v[2] + v[4]) / 8.0;
            const double my = (from[1] + 3 * v[1] + 3 * v[3] + v[5]) / 8.0;
            // The radius is about 141.73 points here, so the mid point may be off by about 0.043
            // points.
            EXPECT_NEAR(std::hypot(mx, my), r, 3e-4 * r);
            // The remainder folds the difference into half a turn either way. A piece from 90° to
            // -180° differs by -270° at first and comes out as 90°.
            const double pieceSweep =
                std::abs(std::remainder(std::atan2(v[5], v[4]) - std::atan2(from[1], from[0]), 2 * M_PI));
            EXPECT_LE(pieceSweep, M_PI / 2 + 1e-6);
            from = {v[4], v[5]};
        }
        // After the loop this holds the end of the last cubic, which must be the end of the whole
        // arc. The margin covers the rounding to six decimals.
        EXPECT_NEAR(from[0], r * std::cos(sweep), 1e-5);
        EXPECT_NEAR(from[1], r * std::sin(sweep), 1e-5);
    }
}

TEST(zdPostScriptWriter, FullCircleGivesFourCurvesEndingAtTheArcEnds) {
    auto group = GroupOf(zdContour::CreateCircle(0.0, 0.0, 1.0, 0.001, 0.0));
    const QStringList path =
        PathLines(zdPostScriptWriter(zdPostScriptDialect::Eps, false).MakeText(*group), "moveto");
    // A moveto, four curves and a stroke.
    ASSERT_EQ(path.size(), 6);
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(path[k].endsWith(" curveto")) << path[k].toStdString();
    // The last curve's end point is its fifth and sixth number.
    const std::vector<double> last = Numbers(path[4]);
    const std::vector<double> first = Numbers(path[0]);
    EXPECT_NEAR(last[4], first[0], 1e-6);
    EXPECT_NEAR(last[5], first[1], 1e-6);
}

TEST(zdPostScriptWriter, EmptyContoursAreSkippedAndASinglePointIsAMoveAndALine) {
    zdContourGroup group;
    group.AddTail(new zdContour(0.001));
    group.AddTail(MakePolyline({{1, 2}, {1, 2}}));
    const QStringList path =
        PathLines(zdPostScriptWriter(zdPostScriptDialect::Eps, false).MakeText(group), "moveto");
    // The empty contour adds no moveto of its own, while the repeated point keeps its line of no
    // length. At 72 points an inch, (1, 2) becomes (72, 144).
    EXPECT_EQ(path, QStringList({"72.000000 144.000000 moveto", "72.000000 144.000000 lineto", "stroke"}));
}

// Nothing to write, or nowhere to write it: false and no file, never a partial one.
TEST(zdPostScriptWriter, FailuresLeaveNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("out.eps"));
    zdContourGroup empty;
    // The target is writable, so only the empty group can make these two calls fail.
    EXPECT_FALSE(empty.WriteEps(target, true));
    EXPECT_FALSE(empty.WriteIllustrator(target, true));
    auto group = GroupOf(MakeSquare(10.0));
    EXPECT_FALSE(group->WriteEps(QString(), true));
    QString reason;
    // The folder "missing" doesn't exist and the writer must not create it; the caller gets a
    // reason instead.
    EXPECT_FALSE(zdPostScriptWriter(zdPostScriptDialect::Eps, true)
                     .Write(*group, dir.filePath(QStringLiteral("missing/out.eps")), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
    // Hidden files are listed too, so a temporary file left by a failed write would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // The same target now succeeds, which shows that the failures above didn't come from the
    // directory.
    ASSERT_TRUE(group->WriteIllustrator(target, true));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("%%EOF\r\n"));
}

} // namespace zdPostScriptWriterTest
