// The shipped G-code definitions write profile toolpaths that an independent strict G-code
// interpreter (LinuxCNC's standalone rs274, Debian package linuxcnc-uspace) accepts, with the
// moves of the toolpath; the Grbl definitions also keep Grbl's own rules.
#include "PostTestSupport.h"
#include "Rs274Runner.h"
#include "app/document/job/AppJob.h"

#include "machining/mcPP_NumberFormat.h"
#include "machining/mcToolpathWriter.h"

#include <QRegularExpression>
#include <numbers>

namespace mcShippedPostTest {

namespace {

// The flavour selects the extra rules in CheckText. Generic output must contain carriage returns
// and the other two must not, Grbl output also gets line and arc rules, and LinuxCNC output must
// hold fixed tool change and spindle lines.
enum class Flavour { generic, grbl, linuxcnc };

// What the tests expect of one definition. `mm` decides between G21 and G20 and the scale of the
// expected motions, `arcs` whether G2 and G3 may appear, and `decimals` both the digits after the
// point and the tolerance of the motion check.
struct Shipped {
    const char* file;
    bool mm;
    bool arcs;
    Flavour flavour;
    int decimals;
};

const Shipped kShipped[] = {
    {"Generic_GCode_mm.pp", true, false, Flavour::generic, 3},
    {"Generic_GCode_inch.pp", false, false, Flavour::generic, 4},
    {"Generic_GCode_Arcs_mm.pp", true, true, Flavour::generic, 3},
    {"Generic_GCode_Arcs_inch.pp", false, true, Flavour::generic, 4},
    {"Grbl_mm.pp", true, true, Flavour::grbl, 3},
    {"Grbl_inch.pp", false, true, Flavour::grbl, 4},
    {"LinuxCNC_mm.pp", true, true, Flavour::linuxcnc, 4},
    {"LinuxCNC_inch.pp", false, true, Flavour::linuxcnc, 5},
};

// The folder macro has to expand to a string literal, since it is joined to "/PostP/" at compile
// time.
QString ShippedPath(const char* file) {
    return QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP/") + QString::fromLatin1(file);
}

// ---- The toolpaths: a 100 x 50 rectangle profiled outside with ramps and tabs, circles with
// helical entries, and the outline of a letter U.  Millimetres; safe Z 6, start height 2.

// A straight edge at depth z with one tab (8 long at its top, ramps of 2) centred on it.
void TabbedEdge(mcMoveListSource& s, double x0, double y0, double x1, double y1, double z, double tabTop) {
    // The tool must already stand at (x0, y0) at depth z, as only end points are added. The edge
    // has to be longer than 12, or the tab's points would fall outside it. From (70, -3) to (100,
    // -3) the length is 30 and c is 15, so the feeds end at x 79, 81, 89, 91 and 100, at heights
    // -9, -6, -6, -9 and -9.
    const double length = std::hypot(x1 - x0, y1 - y0);
    auto at = [&](double d, double height) {
        s.AddFeed(x0 + (x1 - x0) * d / length, y0 + (y1 - y0) * d / length, height);
    };
    const double c = length / 2;
    at(c - 6, z);
    at(c - 4, tabTop);
    at(c + 4, tabTop);
    at(c + 6, z);
    at(length, z);
}

// The path runs counterclockwise 3 mm outside the rectangle, which is the radius of the 6 mm tool,
// and rounds each corner with a quarter arc about the rectangle's own corner point.
mcMoveListSource Rectangle(int tool = 1) {
    mcMoveListSource s = MakeSource(QStringLiteral("Rectangle 100 x 50 (tabs)"), tool);
    const double passes[] = {-3, -6, -9};
    const double tabTop = -6;
    s.AddRapid(50, -3, 6);
    s.AddPlunge(50, -3, 0);
    for (int pass = 0; pass < 3; ++pass) {
        const double z = passes[pass];
        // Tabs are left in the last pass only. Their top at -6 is the depth of the second pass, so
        // the cutter rises there to a floor that is already cut, and 3 mm of material stays.
        const bool tabs = pass == 2;
        // Each pass begins at (50, -3) at the depth where the previous one ended, so this feed
        // goes down 3 mm over 20 mm: from 0 to -3, then -3 to -6, then -6 to -9.
        s.AddFeed(70, -3, z); // the ramp
        if (tabs)
            TabbedEdge(s, 70, -3, 100, -3, z, tabTop);
        else
            s.AddFeed(100, -3, z);
        s.AddArc(103, 0, z, 100, 0, false);
        s.AddFeed(103, 50, z);
        s.AddArc(100, 53, z, 100, 50, false);
        if (tabs)
            TabbedEdge(s, 100, 53, 0, 53, z, tabTop);
        else
            s.AddFeed(0, 53, z);
        s.AddArc(-3, 50, z, 0, 50, false);
        s.AddFeed(-3, 0, z);
        s.AddArc(0, -3, z, 0, 0, false);
        // The last edge closes the loop at (50, -3), where the next pass starts its ramp without a
        // retract.
        if (tabs)
            TabbedEdge(s, 0, -3, 50, -3, z, tabTop);
        else
            s.AddFeed(50, -3, z);
    }
    // Without this feed the stretch from x 50 to 70 would keep the slope of the last ramp, since
    // the final pass only reached -9 at x 70.
    s.AddFeed(70, -3, -9); // the last ramp's length at full depth
    s.AddRetract(70, -3, 6);
    return s;
}

// Each turn ends at its own start point in plan and changes only in height, so the arcs added here
// are full circles. `turns` must hold at least one depth, because its last entry is read after the
// loop.
void HelicalCircle(mcMoveListSource& s, double cx, double cy, double r, bool clockwise,
                   const std::vector<double>& turns) {
    s.AddRapid(cx + r, cy, 6);
    s.AddPlunge(cx + r, cy, 0);
    for (double z : turns)
        s.AddArc(cx + r, cy, z, cx, cy, clockwise);
    // The last helical turn leaves a sloping floor, so one more circle runs at constant depth. For
    // turns -2 and -4 that makes three circles, ending at -2, -4 and -4.
    s.AddArc(cx + r, cy, turns.back(), cx, cy, clockwise); // a flat full circle at depth
    s.AddRetract(cx + r, cy, 6);
}

mcMoveListSource Circles(int tool = 1) {
    mcMoveListSource s = MakeSource(QStringLiteral("Circles (helical)"), tool);
    HelicalCircle(s, 30, 25, 10, false, {-2, -4});
    HelicalCircle(s, 80, 25, 5, true, {-1.5, -3});
    HelicalCircle(s, 60, 42, 1.5, false, {-1});
    return s;
}

mcMoveListSource LetterU(int tool = 1) {
    mcMoveListSource s = MakeSource(QStringLiteral("Letter \"U\" (outline)"), tool);
    // Quotes in the name, and brackets and a line break in the notes, have to come out as comments
    // that close on their own line, which CheckText verifies.
    s.SetNotes(QStringLiteral("Engraved on the line\r\n(two passes)"));
    s.AddRapid(0, 40, 6);
    for (double z : {-1.5, -3.0}) {
        // There is no retract between the passes: the outline closes at (0, 40), so the second
        // plunge goes straight from -1.5 to -3.
        s.AddPlunge(0, 40, z);
        s.AddFeed(0, 15, z);
        // A half circle of radius 15 through the bottom of the letter. The inner one has radius 9
        // and runs clockwise. Both sweep 180 degrees, but their ends differ, so ExpectedMotions
        // keeps each as one arc.
        s.AddArc(30, 15, z, 15, 15, false);
        s.AddFeed(30, 40, z);
        s.AddFeed(24, 40, z);
        s.AddFeed(24, 15, z);
        s.AddArc(6, 15, z, 15, 15, true);
        s.AddFeed(6, 40, z);
        s.AddFeed(0, 40, z);
    }
    s.AddRetract(0, 40, 6);
    return s;
}

// Records the moves a replay hands over, answering the capabilities of a post-processor.
class MoveRecorder : public mcToolpathOutput {
public:
    // Only a reference to the post-processor is kept, so it has to outlive the recorder.
    explicit MoveRecorder(const mcConfigPostProcessor& post) : m_post(post) {}
    // The answer comes from the real definition, so a source that adapts its moves to the
    // supported features hands the recorder the same moves as the writer.
    bool SupportsFeature(int32_t feature) const override { return m_post.SupportsFeature(feature); }
    bool BeginOutput(mcToolpathOutputInfo*, mcToolpathMoveSource*, utParameterList*) override { return true; }
    bool BeginToolpath(mcToolpathOutputInfo*) override { return true; }
    bool OutputMove(const mcToolpathMove* move, bool) override {
        moves.push_back(*move);
        return true;
    }
    bool EndOutput() override { return true; }
    std::vector<mcToolpathMove> moves;

private:
    const mcConfigPostProcessor& m_post;
};

// One motion of the interpreter's canonical output, or one expected from the toolpath.
using Motion = Rs274Motion;

// Builds a format text such as "1.3" for three decimals and lets the library's own number format
// write the value, so two positions count as equal here when their written digits are equal.
std::string Formatted(double value, int decimals) {
    std::string text;
    mcPP_NumberFormat::Parse("1." + std::to_string(decimals))->Append(value, text);
    return text;
}

// The motions the output should hold for the moves the post-processor was given: converted to
// the output's units, full circles as two halves, moves that do not move dropped.
std::vector<Motion> ExpectedMotions(const std::vector<mcToolpathMove>& moves, const Shipped& shipped,
                                    const mcToolpathPosData& home) {
    // The recorded moves are in millimetres. For an inch definition 25.4 becomes 1, and every
    // comparison after this is made in the units of the output.
    const double scale = shipped.mm ? 1.0 : 1.0 / 25.4;
    std::vector<Motion> motions;
    // Holds the height at which the current move starts, unscaled. A helical circle needs it to
    // find the height of its half-way point, and the first move starts from the home height.
    double lastZ = home.HomeZ;
    std::string lastText;
    auto text = [&](double x, double y, double z) {
        return Formatted(x * scale, shipped.decimals) + " " + Formatted(y * scale, shipped.decimals) + " " +
               Formatted(z * scale, shipped.decimals);
    };
    // The position text is made before the motion is scaled, because `text` applies the scale
    // itself; the other order would convert inches twice. A motion whose rounded position equals
    // the one before it is dropped, but the first motion is kept whatever its position.
    auto add = [&](Motion motion) {
        const std::string position = text(motion.x, motion.y, motion.z);
        if (motions.empty() || position != lastText) {
            motion.x *= scale;
            motion.y *= scale;
            motion.z *= scale;
            motion.cx *= scale;
            motion.cy *= scale;
            motion.midX *= scale;
            motion.midY *= scale;
            motions.push_back(motion);
        }
        lastText = position;
    };
    for (const mcToolpathMove& move : moves) {
        if (move.IsArc()) {
            // The sweep is used as a size without sign, and the direction comes from `rotation`:
            // -1 clockwise and 1 counterclockwise. `point` then gives the place at fraction f of
            // the sweep.
            const int rotation = move.kind == mcMoveKind::cwArc ? -1 : 1;
            const double start =
                std::atan2(move.arcStartY - move.arcCentreY, move.arcStartX - move.arcCentreX);
            const double sweep = move.arcSweep * std::numbers::pi / 180;
            auto point = [&](double f, double& px, double& py) {
                px = move.arcCentreX + move.arcRadius * std::cos(start + rotation * sweep * f);
                py = move.arcCentreY + move.arcRadius * std::sin(start + rotation * sweep * f);
            };
            // Height is left out of this comparison, since a helical turn ends lower than it
            // starts. The sweep test is needed because a very short arc can also have ends that
            // round to the same digits, and such an arc must not be taken for a full circle.
            const bool closed = text(move.x, move.y, 0) == text(move.arcStartX, move.arcStartY, 0);
            if (closed && move.arcSweep >= 180) {
                // Take a counterclockwise turn about (30, 25) with radius 10 from height 0 to -2.
                // The first half ends at (20, 25, -1) by way of (30, 35), and the second at (40,
                // 25, -2) by way of (30, 15).
                Motion first{Motion::arc,     0,       0, (lastZ + move.z) / 2, move.arcCentreX,
                             move.arcCentreY, rotation};
                point(0.5, first.x, first.y);
                point(0.25, first.midX, first.midY);
                Motion second{Motion::arc,     move.x,          move.y,  move.z,
                              move.arcCentreX, move.arcCentreY, rotation};
                point(0.75, second.midX, second.midY);
                add(first);
                add(second);
            } else {
                add({Motion::arc, move.x, move.y, move.z, move.arcCentreX, move.arcCentreY, rotation,
                     move.arcMidX, move.arcMidY});
            }
        } else {
            // A retract is expected as a rapid traverse, so CheckMotions also holds it to the
            // start height rule.
            const bool rapid = move.kind == mcMoveKind::rapid || move.kind == mcMoveKind::retract;
            add({rapid ? Motion::traverse : Motion::feed, move.x, move.y, move.z});
        }
        // This is updated for dropped moves as well, so the next arc starts from the true height.
        lastZ = move.z;
    }
    return motions;
}

// Angle travelled from `from` to `to` about the centre in the given rotation, in [0, 2 pi).
double Travel(double cx, double cy, double fromX, double fromY, double toX, double toY, int rotation) {
    // The difference of the two angles can be negative or go past a full turn, so it is brought
    // back into range. Clockwise from (1, 0) to (0, 1) about the origin gives -90 degrees, which
    // becomes 270.
    double travel = rotation * (std::atan2(toY - cy, toX - cx) - std::atan2(fromY - cy, fromX - cx));
    while (travel < 0)
        travel += 2 * std::numbers::pi;
    while (travel >= 2 * std::numbers::pi)
        travel -= 2 * std::numbers::pi;
    return travel;
}

// CheckToolpath drives the helpers: it writes the file, checks its text, replays the same source
// into a recorder, and compares the interpreter's motions with those expected from the recorded
// moves. The text rules and the motion check are independent, so a failure in one still lets the
// other run.
class mcShippedPostTest : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        // Both tools have a Z offset of 0, so G43 H1 and G43 H2 leave the heights unchanged and
        // the interpreter's Z can be compared directly with the toolpath's.
        toolTable =
            WriteFile(QStringLiteral("tools.tbl"), "T1 P1 Z0 D6 ;end mill\nT2 P2 Z0 D3 ;small end mill\n");
    }

    // Runs the interpreter; its canonical output, or empty after reporting the failure.
    QString Interpret(const QString& program) {
        // One home per test, so that interpreters running side by side do not share their file.
        const Rs274Runner runner(dir.path(), toolTable);
        const Rs274Runner::Result result = runner.Run(program);
        // A machine without the interpreter makes the test fail instead of skipping it. The reason
        // is in the messages of the run, which is why the run comes first.
        if (!runner.Available()) {
            ADD_FAILURE() << result.messages.toStdString();
            return QString();
        }
        EXPECT_TRUE(result.accepted) << "rs274 refused " << program.toStdString() << ":\n"
                                     << result.messages.toStdString();
        // An empty string tells the caller to stop, as the refusal has been reported by then.
        return result.accepted ? result.canonical : QString();
    }

    // Writes the toolpaths through the writer; the path of the output.
    QString Write(const Shipped& shipped, std::vector<mcMoveListSource*> toolpaths, const QString& name) {
        mcPostPInfo post;
        post.name = QString::fromLatin1(shipped.file);
        post.definitionPath = ShippedPath(shipped.file);
        // This definition is loaded only for its file extension. The output name joins `name` and
        // the definition's name up to its first dot, as in "1.Grbl_mm.", so outputs of different
        // definitions stay apart in one folder.
        mcConfigPostProcessor loaded(post.definitionPath, nullptr, &utDefaultDiagnosticSink(),
                                     utJobContext::FromApp());
        const QString path =
            Path(name + QLatin1Char('.') + QString::fromLatin1(shipped.file).section(QLatin1Char('.'), 0, 0) +
                 QLatin1Char('.') + loaded.GetFileExtension());
        // The writer takes pointers to the base type, so the list is copied over. The sources
        // still belong to the caller and must live until the run is done.
        std::vector<mcToolpathMoveSource*> list(toolpaths.begin(), toolpaths.end());
        mcToolpathOutputInfo record;
        // An empty path stands for a refused run. ToolChangesWhereTheMachineHasThem relies on it
        // for Grbl.
        if (!WriterShowingBoxes({list, 0}, nullptr, nullptr, QString(), GetAppMaterialBlock())
                 .RunPostProcessor(path, post, true, record))
            return QString();
        return path;
    }

    void CheckText(const Shipped& shipped, const std::string& bytes) {
        const Lines lines = SplitLines(bytes);
        // The comparison works both ways: a generic file without any carriage return fails, and so
        // does a Grbl or LinuxCNC file with a single one.
        const bool lineFeedsOnly = bytes.find('\r') == std::string::npos;
        EXPECT_EQ(lineFeedsOnly, shipped.flavour != Flavour::generic) << "line endings";
        EXPECT_NE(bytes.find(shipped.mm ? "G21" : "G20"), std::string::npos);
        EXPECT_EQ(bytes.find(shipped.mm ? "G20" : "G21"), std::string::npos);
        // The word boundaries matter here: G2 matches, while G20, G21 and G43 do not.
        static const QRegularExpression motion(QStringLiteral("\\bG[0-3]\\b"));
        static const QRegularExpression coordinate(QStringLiteral("\\b[XYZIJ](-?\\d+)\\.(\\d+)"));
        for (std::string line : lines) {
            // A carriage return left at the end would defeat the test for a closing bracket and
            // add one to the line length.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const QString text = QString::fromStdString(line);
            SCOPED_TRACE(line);
            // Comments close on their line and hold no other bracket.
            const qsizetype open = text.indexOf(QLatin1Char('('));
            if (open >= 0) {
                EXPECT_TRUE(text.endsWith(QLatin1Char(')')));
                EXPECT_EQ(text.count(QLatin1Char('(')), 1);
                EXPECT_EQ(text.count(QLatin1Char(')')), 1);
                // The remaining rules are skipped for these lines, since comment text may hold
                // anything that looks like a word, for example "G0 Z-20" inside a name.
                continue;
            }
            // Lines with G90 or an M code are exempt from the rule that a move line names its Z.
            if (text.contains(motion) && !text.contains(QStringLiteral("G90")) &&
                !text.contains(QStringLiteral("M"))) {
                EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\bZ-?\\d"))))
                    << "Z in every move line";
            }
            if (!shipped.arcs) {
                EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\bG[23]\\b"))));
            }
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\bR-?\\d"))))
                << "arcs by I and J only";
            // The second capture is the digits after the point, so trailing zeros have to be
            // written: 5 mm in a three-decimal definition is 5.000.
            for (const QRegularExpressionMatch& match : coordinate.globalMatch(text))
                EXPECT_EQ(match.captured(2).size(), shipped.decimals);
            if (shipped.flavour == Flavour::grbl) {
                EXPECT_LE(line.size(), 80u);
                EXPECT_FALSE(text.startsWith(QLatin1Char('N')));
                EXPECT_FALSE(text.contains(QStringLiteral("M6")));
                EXPECT_FALSE(text.contains(QStringLiteral("G43")));
            }
        }
        if (shipped.flavour == Flavour::grbl)
            CheckGrblArcs(shipped, lines);
        if (shipped.flavour == Flavour::linuxcnc) {
            // The text is matched across line ends, so the order counts: the tool is loaded first
            // and its length offset is applied on the very next line.
            EXPECT_NE(bytes.find("\nT1 M6\nG43 H1\n"), std::string::npos);
            EXPECT_NE(bytes.find("\nM3 S12000\n"), std::string::npos);
            // Stops here on an empty file, where reading the last line would be undefined.
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "M2");
        }
    }

    // Grbl refuses an arc whose end lies off the circle through its start by more than 0.005 mm,
    // unless the difference is also within 0.1 % of the radius (and never beyond 0.5 mm).
    void CheckGrblArcs(const Shipped& shipped, const Lines& lines) {
        // The limits are in millimetres, so only the radii are converted; the tracked position
        // stays in the units of the file.
        const double toMM = shipped.mm ? 1.0 : 25.4;
        double x = 0, y = 0;
        int arcs = 0;
        static const QRegularExpression word(QStringLiteral("([XYZIJ])(-?\\d+\\.\\d+)"));
        for (const std::string& line : lines) {
            const QString text = QString::fromStdString(line);
            double nx = x, ny = y, i = 0, j = 0;
            for (const QRegularExpressionMatch& match : word.globalMatch(text)) {
                const double value = match.captured(2).toDouble();
                switch (match.captured(1).front().toLatin1()) {
                case 'X':
                    nx = value;
                    break;
                case 'Y':
                    ny = value;
                    break;
                case 'I':
                    i = value;
                    break;
                case 'J':
                    j = value;
                    break;
                default:
                    break;
                }
            }
            // The space after the code keeps G20 and G21 out, and the code has to stand at the
            // start of the line.
            if (text.startsWith(QStringLiteral("G2 ")) || text.startsWith(QStringLiteral("G3 "))) {
                ++arcs;
                const double radius = std::hypot(i, j) * toMM;
                const double target = std::hypot(nx - (x + i), ny - (y + j)) * toMM;
                const double delta = std::fabs(target - radius);
                // With a radius of 10 mm an error of 0.006 passes, because 0.1 % allows 0.01. With
                // a radius of 1.5 mm the same error fails, as only 0.0015 is allowed.
                if (delta > 0.005) {
                    EXPECT_TRUE(delta <= 0.5 && delta <= 0.001 * radius) << line << " radius error " << delta;
                }
            }
            // The position moves on only after the check, which needs the start of the arc. Lines
            // without an arc update it too, so the approach before an arc is followed.
            x = nx;
            y = ny;
        }
        // Without this, a file that had lost its arcs would pass with nothing checked.
        EXPECT_GT(arcs, 0);
    }

    void CheckMotions(const Shipped& shipped, const std::vector<Motion>& canonical,
                      const std::vector<Motion>& expected) {
        // The header and the footer each move twice: up to the home height, then to the home point.
        ASSERT_EQ(canonical.size(), expected.size() + 4) << "canonical motions against the toolpath's";
        // Half a unit of the last written decimal, plus half a unit of the fourth decimal for the
        // interpreter's printed values, plus a little for floating point. Three decimals give
        // about 0.00055.
        const double tolerance = 0.5 * std::pow(10.0, -shipped.decimals) + 0.00005 + 1e-9;
        const double startHeight = 2.0 / (shipped.mm ? 1.0 : 25.4);
        // The point where the header leaves the tool is the start of the first motion, and the arc
        // check below needs a start for every motion.
        double x = canonical[1].x, y = canonical[1].y;
        for (size_t k = 0; k < expected.size(); ++k) {
            const Motion& got = canonical[k + 2];
            const Motion& want = expected[k];
            SCOPED_TRACE("motion " + std::to_string(k));
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_NEAR(got.x, want.x, tolerance);
            EXPECT_NEAR(got.y, want.y, tolerance);
            EXPECT_NEAR(got.z, want.z, tolerance);
            if (got.kind == Motion::traverse) {
                EXPECT_GE(got.z, startHeight - tolerance) << "no rapid ends below the start height";
            }
            if (got.kind == Motion::arc && want.kind == Motion::arc) {
                EXPECT_EQ(got.rotation, want.rotation) << "G2/G3";
                EXPECT_NEAR(got.cx, want.cx, 3 * tolerance);
                EXPECT_NEAR(got.cy, want.cy, 3 * tolerance);
                // The toolpath's mid point lies on the interpreter's arc, between its ends.
                const double end = Travel(got.cx, got.cy, x, y, got.x, got.y, got.rotation);
                const double mid = Travel(got.cx, got.cy, x, y, want.midX, want.midY, got.rotation);
                // A closed arc has a travel of about 0 from start to end, so a full turn is used
                // as its limit instead. For a quarter arc the end lies at 90 degrees and the mid
                // point at 45. An arc taken the other way round would put the mid point past its
                // end.
                EXPECT_LT(mid, end > 1e-9 ? end : 2 * std::numbers::pi);
                EXPECT_GT(mid, 0.0);
            }
            // The interpreter's own end point is carried on, not the expected one, because its
            // next arc starts from there.
            x = got.x;
            y = got.y;
        }
    }

    // The source is replayed twice, once by the writer and once into the recorder, so it has to
    // give the same moves each time.
    void CheckToolpath(const Shipped& shipped, mcMoveListSource& source) {
        SCOPED_TRACE(std::string(shipped.file) + ": " + source.GetName().toStdString());
        // Boxes from an earlier definition would otherwise be counted against this one.
        hooks.boxes.clear();
        const QString path = Write(shipped, {&source}, QString::number(++m_outputs));
        ASSERT_FALSE(path.isEmpty()) << Messages();
        EXPECT_TRUE(hooks.boxes.empty()) << Messages();
        if (shipped.flavour == Flavour::linuxcnc) {
            EXPECT_TRUE(path.endsWith(QStringLiteral(".ngc")));
        }
        CheckText(shipped, ReadBytes(path));
        mcConfigPostProcessor post(ShippedPath(shipped.file), nullptr, &utDefaultDiagnosticSink(),
                                   utJobContext::FromApp());
        MoveRecorder recorder(post);
        ASSERT_TRUE(source.OutputMoves(&recorder, GetAppMaterialBlock()));
        const QString canonical = Interpret(path);
        // Interpret has reported the failure already; comparing an empty list would only add a
        // second, misleading one.
        if (canonical.isEmpty())
            return;
        CheckMotions(shipped, Rs274Runner::ParseCanonical(canonical),
                     ExpectedMotions(recorder.moves, shipped, source.GetPositionData()));
    }

    QString toolTable;

private:
    // Numbers the outputs, so toolpaths written by the same definition within a test do not
    // overwrite each other.
    int m_outputs = 0;
};

} // namespace

TEST_F(mcShippedPostTest, EveryDefinitionLoadsWithItsOwnName) {
    QStringList names;
    for (const Shipped& shipped : kShipped) {
        mcConfigPostProcessor post(ShippedPath(shipped.file), nullptr, &utDefaultDiagnosticSink(),
                                   utJobContext::FromApp());
        ASSERT_FALSE(post.LoadFailed()) << shipped.file << Messages();
        EXPECT_EQ(post.IsOutputInMM(), shipped.mm) << shipped.file;
        EXPECT_EQ(post.SupportsFeature(kFeatureArcs), shipped.arcs) << shipped.file;
        EXPECT_EQ(post.SupportsFeature(kFeatureToolChange), shipped.flavour != Flavour::grbl) << shipped.file;
        EXPECT_FALSE(post.NeedsScripts());
        names << post.GetPostName();
    }
    // The count falls short if two definitions share a name, which catches a copied file whose
    // name was left unchanged.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), int(std::size(kShipped)));
    // Counts the files on disk, so a definition added without a row in kShipped fails here.
    EXPECT_EQ(
        QDir(QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP")).entryList({QStringLiteral("*.pp")}).size(),
        int(std::size(kShipped)))
        << "every shipped definition is checked here";
}

TEST_F(mcShippedPostTest, ProfileToolpathsPassTheInterpreter) {
    for (const Shipped& shipped : kShipped) {
        mcMoveListSource rectangle = Rectangle();
        CheckToolpath(shipped, rectangle);
        mcMoveListSource circles = Circles();
        CheckToolpath(shipped, circles);
        mcMoveListSource letter = LetterU();
        CheckToolpath(shipped, letter);
    }
}

TEST_F(mcShippedPostTest, ToolChangesWhereTheMachineHasThem) {
    for (const Shipped& shipped : kShipped) {
        SCOPED_TRACE(shipped.file);
        hooks.boxes.clear();
        mcMoveListSource rectangle = Rectangle(1);
        mcMoveListSource circles = Circles(2);
        const QString path = Write(shipped, {&rectangle, &circles}, QStringLiteral("two-tools"));
        // Grbl has no tool change, so two toolpaths with different tools must end in exactly one
        // message and no output path.
        if (shipped.flavour == Flavour::grbl) {
            EXPECT_TRUE(path.isEmpty());
            ASSERT_EQ(hooks.boxes.size(), 1u) << Messages();
            EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("cannot change tools")));
            continue;
        }
        ASSERT_FALSE(path.isEmpty()) << Messages();
        const std::string bytes = ReadBytes(path);
        if (shipped.flavour == Flavour::linuxcnc) {
            EXPECT_NE(bytes.find("\nM5\nG0 "), std::string::npos);
        }
        // For LinuxCNC the second tool, its offset and the restart of the spindle must follow each
        // other without a line between.
        EXPECT_NE(bytes.find(shipped.flavour == Flavour::linuxcnc ? "\nT2 M6\nG43 H2\nM3 S12000\n" : " M0"),
                  std::string::npos);
        EXPECT_FALSE(Interpret(path).isEmpty());
    }
}

TEST_F(mcShippedPostTest, NamesWithBracketsStayInTheirComments) {
    for (const Shipped& shipped : kShipped) {
        // CheckText demands at least one arc of Grbl output, and this source has none.
        if (shipped.flavour == Flavour::grbl)
            continue;
        SCOPED_TRACE(shipped.file);
        // If the first bracket were copied as it stands, the comment would end there and "G0 Z-20"
        // would be read as a rapid into the material. The M30 in the notes would end the program
        // in the same way.
        mcMoveListSource source(QStringLiteral("Name) G0 Z-20 (with brackets\nand a new line"), TestTool(),
                                TestPosition());
        source.SetNotes(QStringLiteral("(notes)\n) M30 ("));
        source.AddRapid(1, 1, 6);
        source.AddPlunge(1, 1, -1);
        const QString path = Write(shipped, {&source}, QStringLiteral("names"));
        ASSERT_FALSE(path.isEmpty()) << Messages();
        const std::string bytes = ReadBytes(path);
        // Round brackets become angle brackets and the line break becomes a space.
        EXPECT_NE(bytes.find("(Toolpath: Name> G0 Z-20 <with brackets and a new line)"), std::string::npos)
            << bytes;
        CheckText(shipped, bytes);
        const QString canonical = Interpret(path);
        // The deepest real move is at -1, so a height of -20 in the interpreter's four-decimal
        // output could only come from the name.
        EXPECT_FALSE(canonical.contains(QStringLiteral("-20.0000"))) << "no comment text became a move";
    }
}

} // namespace mcShippedPostTest
