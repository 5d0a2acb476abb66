// Move sequences through small definitions, with the exact lines they write.
#include "PostTestSupport.h"

#include "util/utParameterList.h"

namespace mcPostOutputTest {

namespace {

// Feeds short move lists through post definitions written as text and compares the resulting lines
// exactly. A test fills mcMoveListSource objects and passes them with Head() plus the sections
// under test to RunText. Where it needs several sources, parameters or the processor itself, it
// calls Load first and then Run or RunOnly. Expected values also rest on the shared test support,
// such as a start height of 2 and rates of 1000, 500 and 2000.
class mcPostOutputTest : public PostTest {};

} // namespace

// The second field of a VAR sets how often it is written: A in each line, C only when the value
// differs from the last one written. The blank before Y and Z is part of the prefix, so a value
// left out takes its blank with it.
TEST_F(mcPostOutputTest, AbsoluteAndModalVariables) {
    mcMoveListSource source = MakeSource();
    source.AddFeed(1, 0, -1);
    source.AddFeed(2, 0, -1);
    source.AddFeed(2, 5, -1);
    source.AddFeed(3, 5, -2);
    EXPECT_EQ(RunText(Head() + "VAR X_POSITION = [X|A|X|1.3]\nVAR Y_POSITION = [Y|C| Y|1.3]\n"
                               "VAR Z_POSITION = [Z|C| Z|1.3]\nbegin FEED_MOVE\n\"G1 [X][Y][Z]\"\n",
                      source),
              (Lines{"G1 X1.000 Y0.000 Z-1.000", "G1 X2.000", "G1 X2.000 Y5.000", "G1 X3.000 Z-2.000"}));
}

TEST_F(mcPostOutputTest, FeedRatesConvertToTheOutputUnitsPerMinute) {
    struct Case {
        const char* units;
        double rate;
        int toolUnits;
        const char* line;
    };
    const Case cases[] = {
        {"MM", 10, FEET_MIN, "G1 F3048.000 FP1524.000"},    {"INCHES", 10, FEET_MIN, "G1 F120.000 FP60.000"},
        {"MM", 5, MM_SEC, "G1 F300.000 FP150.000"},         {"INCHES", 5, MM_SEC, "G1 F11.811 FP5.906"},
        {"MM", 2, METRES_MIN, "G1 F2000.000 FP1000.000"},   {"INCHES", 1, INCHES_SEC, "G1 F60.000 FP30.000"},
        {"MM", 100, INCHES_MIN, "G1 F2540.000 FP1270.000"}, {"MM", 7, 9, "G1 F7.000 FP3.500"},
    };
    for (const Case& c : cases) {
        mcMoveListSource source("Rates", TestTool(1, c.rate, c.rate / 2, c.toolUnits), TestPosition());
        source.AddFeed(1, 0, 0);
        EXPECT_EQ(RunText(Head(c.units) + "VAR FEED_RATE = [F|A|F|1.3]\nVAR PLUNGE_RATE = [FP|A|FP|1.3]\n"
                                          "begin FEED_MOVE\n\"G1 [F] [FP]\"\n",
                          source),
                  Lines{c.line})
            << c.units << " " << c.rate;
    }
}

// Numbers run 10, 20, 30 and return to the start value, as 40 would pass the maximum. The one
// HEADER line becomes three because the notes hold two line breaks, and each piece repeats the
// text around the value with its own number.
TEST_F(mcPostOutputTest, LineNumbersWrapAndMultiLineValuesTakeOneEach) {
    mcMoveListSource source = MakeSource();
    source.AddFeed(1, 0, 0);
    source.AddFeed(2, 0, 0);
    utParameterList parameters;
    parameters.SetString(QStringLiteral("Notes"), QStringLiteral("a\nb\r\nc"));
    std::unique_ptr<mcConfigPostProcessor> post =
        Load(Head() + "LINE_NUMBER_START = 10\nLINE_NUMBER_INCREMENT = 10\nLINE_NUMBER_MAXIMUM = 30\n"
                      "VAR LINE_NUMBER = [N|A|N|1.0]\nbegin HEADER\n\"[N] ([FILE_NOTES])\"\n"
                      "begin FEED_MOVE\n\"[N] G1 X[X]\"\nbegin FOOTER\n\"[N] M30\"\n");
    ASSERT_FALSE(post->LoadFailed()) << Messages();
    EXPECT_EQ(Run(*post, {&source}, QStringLiteral("out.txt"), &parameters),
              (Lines{"N10 (a)", "N20 (b)", "N30 (c)", "N10 G1 X1.000", "N20 G1 X2.000", "N30 M30"}));
}

// Unless RAPID_PLUNGE_TO_STARTZ is NO, a vertical plunge from above the start height is cut in
// two. From Z6 to Z-3 it gives a rapid down to Z2 through RAPID_MOVE, then the rest through
// PLUNGE_MOVE at the plunge rate.
TEST_F(mcPostOutputTest, PlungeFromAboveTheStartHeightStartsWithARapid) {
    const std::string sections =
        "begin RAPID_MOVE\n\"G0 X[X] Y[Y] Z[Z]\"\nbegin PLUNGE_MOVE\n\"G1 Z[Z] F[F]\"\n"
        "begin FEED_MOVE\n\"G1 X[X] Y[Y] Z[Z] F[F]\"\nbegin RETRACT_MOVE\n\"G0 Z[Z]\"\n";
    mcMoveListSource source = MakeSource();
    source.AddRapid(10, 5, 6);
    source.AddPlunge(10, 5, -3);
    source.AddFeed(20, 5, -3);
    source.AddRetract(20, 5, 6);
    source.AddRapid(30, 5, 6);
    source.AddPlunge(30, 5, 1); // ends below the start height (2)
    source.AddRetract(30, 5, 6);
    source.AddPlunge(30, 5, 4);  // in the air all the way
    // X moves from 30 to 40 while Z drops, so a rapid straight down would leave the path and the
    // move stays whole. PLUNGE_MOVE writes no X, so the expected line shows only Z.
    source.AddPlunge(40, 5, -1); // not vertical
    EXPECT_EQ(RunText(Head() + sections, source),
              (Lines{"G0 X10.000 Y5.000 Z6.000", "G0 X10.000 Y5.000 Z2.000", "G1 Z-3.000 F500",
                     "G1 X20.000 Y5.000 Z-3.000 F1000", "G0 Z6.000", "G0 X30.000 Y5.000 Z6.000",
                     "G0 X30.000 Y5.000 Z2.000", "G1 Z1.000 F500", "G0 Z6.000", "G0 X30.000 Y5.000 Z4.000",
                     "G1 Z-1.000 F500"}));
    EXPECT_EQ(RunText(Head() + "RAPID_PLUNGE_TO_STARTZ = NO\n" + sections, source),
              (Lines{"G0 X10.000 Y5.000 Z6.000", "G1 Z-3.000 F500", "G1 X20.000 Y5.000 Z-3.000 F1000",
                     "G0 Z6.000", "G0 X30.000 Y5.000 Z6.000", "G1 Z1.000 F500", "G0 Z6.000", "G1 Z4.000 F500",
                     "G1 Z-1.000 F500"}));
}

// FEED_MOVE stands in for the missing sections, but F keeps the rate of the move's own kind: 2000
// for the rapid and the retract, 500 for the plunge, 1000 for the feed. The setting is NO so that
// four moves give four lines.
TEST_F(mcPostOutputTest, OnlyAFeedSectionWritesEveryMove) {
    mcMoveListSource source = MakeSource();
    source.AddRapid(0, 0, 6);
    source.AddPlunge(0, 0, -1);
    source.AddFeed(5, 0, -1);
    source.AddRetract(5, 0, 6);
    EXPECT_EQ(
        RunText(Head() + "RAPID_PLUNGE_TO_STARTZ = NO\nbegin FEED_MOVE\n\"G1 X[X] Z[Z] F[F]\"\n", source),
        (Lines{"G1 X0.000 Z6.000 F2000", "G1 X0.000 Z-1.000 F500", "G1 X5.000 Z-1.000 F1000",
               "G1 X5.000 Z6.000 F2000"}));
}

// A plunge falls back to FIRST_FEED_MOVE without counting as the first feed: the feed to X1 takes
// that section too, and only the feed to X2 takes FEED_MOVE. The last plunge goes back to the
// first section.
TEST_F(mcPostOutputTest, PlungeWithoutPlungeSectionsTakesTheFirstFeedSection) {
    mcMoveListSource source = MakeSource();
    source.AddPlunge(0, 0, -1);
    source.AddFeed(1, 0, -1);
    source.AddFeed(2, 0, -1);
    source.AddPlunge(2, 0, -2);
    EXPECT_EQ(RunText(Head() + "RAPID_PLUNGE_TO_STARTZ = NO\nbegin FIRST_FEED_MOVE\n\"F1 X[X] Z[Z]\"\nbegin "
                               "FEED_MOVE\n\"F X[X] Z[Z]\"\n",
                      source),
              (Lines{"F1 X0.000 Z-1.000", "F1 X1.000 Z-1.000", "F X2.000 Z-1.000", "F1 X2.000 Z-2.000"}));
}

// The initial section serves the first rapid of the program and the first after a tool change, a
// FIRST section the first move in a run of one kind, and the plain section the rest. The initial
// rapid already opens its run, so the next one is R, not R1.
TEST_F(mcPostOutputTest, FirstAndInitialSectionsAndToolChanges) {
    const std::string definition =
        Head() +
        "RAPID_PLUNGE_TO_STARTZ = NO\n"
        "begin INITIAL_RAPID_MOVE\n\"I X[X] Z[Z]\"\nbegin FIRST_RAPID_MOVE\n\"R1 X[X] Z[Z]\"\n"
        "begin RAPID_MOVE\n\"R X[X] Z[Z]\"\nbegin FIRST_FEED_MOVE\n\"F1 X[X] Z[Z]\"\n"
        "begin FEED_MOVE\n\"F X[X] Z[Z]\"\nbegin FIRST_PLUNGE_MOVE\n\"P1 Z[Z]\"\n"
        "begin PLUNGE_MOVE\n\"P Z[Z]\"\nbegin TOOLCHANGE\n\"TC [TP] to [T]\"\nbegin NEW_SEGMENT\n\"NS\"\n";
    mcMoveListSource first = MakeSource(QStringLiteral("First"), 1);
    first.AddRapid(0, 0, 6);
    first.AddRapid(1, 0, 6);
    first.AddPlunge(1, 0, -1);
    first.AddPlunge(1, 0, -2);
    first.AddFeed(2, 0, -2);
    first.AddFeed(3, 0, -2);
    // Without a retract section this takes the rapid ones. A retract and a rapid count as
    // different kinds, so R1 is written for both in a row.
    first.AddRetract(3, 0, 6);
    first.AddRapid(4, 0, 6);
    // With the same tool there is no TOOLCHANGE, but NEW_SEGMENT is written and runs start afresh:
    // the rapid to X5 is R1 although a rapid came just before it.
    mcMoveListSource sameTool = MakeSource(QStringLiteral("Second"), 1);
    sameTool.AddRapid(5, 0, 6);
    sameTool.AddFeed(6, 0, 6);
    mcMoveListSource otherTool = MakeSource(QStringLiteral("Third"), 2);
    otherTool.AddRapid(7, 0, 6);
    otherTool.AddRapid(8, 0, 6);
    std::unique_ptr<mcConfigPostProcessor> post = Load(definition);
    ASSERT_FALSE(post->LoadFailed()) << Messages();
    EXPECT_EQ(Run(*post, {&first, &sameTool, &otherTool}),
              (Lines{"I X0.000 Z6.000", "R X1.000 Z6.000", "P1 Z-1.000", "P Z-2.000", "F1 X2.000 Z-2.000",
                     "F X3.000 Z-2.000", "R1 X3.000 Z6.000", "R1 X4.000 Z6.000", "NS", "R1 X5.000 Z6.000",
                     "F1 X6.000 Z6.000", "TC 1 to 2", "NS", "I X7.000 Z6.000", "R X8.000 Z6.000"}));
}

// The failure comes only with the second toolpath, which needs tool 2, so the message must name
// that one.
TEST_F(mcPostOutputTest, ToolChangeWithoutAToolChangeSectionFails) {
    mcMoveListSource first = MakeSource(QStringLiteral("First"), 1);
    first.AddFeed(1, 0, 0);
    mcMoveListSource second = MakeSource(QStringLiteral("Second"), 2);
    second.AddFeed(2, 0, 0);
    std::unique_ptr<mcConfigPostProcessor> post = Load(Head() + "begin FEED_MOVE\n\"G1 X[X]\"\n");
    EXPECT_TRUE(Run(*post, {&first, &second}).empty());
    EXPECT_FALSE(runOk);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("no TOOLCHANGE section"))) << Messages();
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("Second")));
    // The processor is destroyed first, so the checks see what stays on disk once it is gone.
    post.reset();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out.txt"))));
    EXPECT_EQ(Files().filter(QStringLiteral("out")).size(), 0) << "no temporary file is left";
}

TEST_F(mcPostOutputTest, ArcsClockwiseAnticlockwiseAndHelical) {
    mcMoveListSource source = MakeSource();
    source.AddFeed(10, 0, -1);
    source.AddArc(20, 0, -1, 15, 0, true);
    source.AddArc(10, 0, -2, 15, 0, true);
    // Going anticlockwise from the left end, the arc passes below the centre, so its midpoint is
    // at Y-5. With no first section for this direction, CCW_ARC_MOVE serves the first arc too.
    source.AddArc(20, 0, -2, 15, 0, false);
    EXPECT_EQ(
        RunText(
            Head() +
                "VAR ARC_CENTRE_I_INC_POSITION = [I|A|I|1.3]\nVAR ARC_CENTRE_J_INC_POSITION = [J|A|J|1.3]\n"
                "begin FEED_MOVE\n\"G1 X[X] Y[Y] Z[Z]\"\n"
                "begin FIRST_CW_ARC_MOVE\n\"G2 X[X] Y[Y] Z[Z] [I] [J] R[Radius] A[Angle]\"\n"
                "begin CW_ARC_MOVE\n\"G2 X[X] Y[Y] Z[Z] [I] [J]\"\n"
                "begin CCW_ARC_MOVE\n\"G3 X[X] Y[Y] Z[Z] [I] [J] M[ArcMidX],[ArcMidY] C[IA],[JA]\"\n",
            source),
        (Lines{"G1 X10.000 Y0.000 Z-1.000", "G2 X20.000 Y0.000 Z-1.000 I5.000 J0.000 R5.000 A180.000",
               "G2 X10.000 Y0.000 Z-2.000 I-5.000 J0.000",
               "G3 X20.000 Y0.000 Z-2.000 I5.000 J0.000 M15.000,-5.000 C15.000,0.000"}));
}

// With only a clockwise section even a clockwise arc is broken into feeds. The number of pieces is
// left open; what counts is that each is a G1 and the last ends exactly on the arc's end point.
TEST_F(mcPostOutputTest, ArcsArriveAsFeedPiecesWithoutArcSections) {
    mcMoveListSource source = MakeSource();
    source.AddFeed(10, 0, -1);
    source.AddArc(20, 0, -1, 15, 0, true);
    const Lines lines =
        RunText(Head() + "begin FEED_MOVE\n\"G1 X[X] Y[Y] Z[Z]\"\nbegin CW_ARC_MOVE\n\"G2\"\n", source);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines.back(), "G1 X20.000 Y0.000 Z-1.000");
    for (const std::string& line : lines)
        EXPECT_EQ(line.substr(0, 3), "G1 ");
}

// The range maps 0 to 24000 rpm onto 0 to 1000, so 12000 gives 500. Speeds above it are held at
// 1000. Results are rounded to the nearest whole number: 1 rpm gives 0.04, written as 0, and 23
// gives 0.96, written as 1.
TEST_F(mcPostOutputTest, SpindleSpeedRangeScalesTheSpeed) {
    for (const auto& [rpm, line] : std::vector<std::pair<int, const char*>>{{12000, "M3 S500"},
                                                                            {30000, "M3 S1000"},
                                                                            {0, "M3 S0"},
                                                                            {24000, "M3 S1000"},
                                                                            {1, "M3 S0"},
                                                                            {23, "M3 S1"}}) {
        mcMoveListSource source("Spindle", TestTool(1, 1000, 500, MM_MIN, rpm), TestPosition());
        source.AddFeed(1, 0, 0);
        EXPECT_EQ(RunText(Head() + "SPINDLE_SPEED_RANGE = 0 1000 0 24000\nbegin HEADER\n\"M3 S[S]\"\n"
                                   "begin FEED_MOVE\n\"G1\"\n",
                          source),
                  (Lines{line, "G1"}))
            << rpm;
    }
}

TEST_F(mcPostOutputTest, RotaryWrapWritesXAsTheAAngle) {
    wrapDiameter = 50.0;
    for (const auto& [axis, line] : std::vector<std::pair<const char*, const char*>>{
             {"\"A\"", "G1 A180.000 Y5.000 Z-1.000 H A0.000"},
             {"\"-A\"", "G1 A-180.000 Y5.000 Z-1.000 H A0.000"}}) {
        mcMoveListSource source = MakeSource();
        source.AddFeed(78.54, 5, -1);
        EXPECT_EQ(RunText(Head() + "ROTARY_WRAP_X = " + axis +
                              "\nVAR X_POSITION = [X|A|X|1.3]\n"
                              "begin FEED_MOVE\n\"G1 [X] Y[Y] Z[Z] H [XH]\"\n",
                          source),
                  Lines{line});
    }
    // The offset raises the written heights by 10: Z-1 becomes 9 and the safe height 6 becomes 16.
    // The X value is a quarter turn.
    wrapZOffset = 10.0;
    mcMoveListSource source = MakeSource();
    source.AddFeed(39.27, 5, -1);
    EXPECT_EQ(RunText(Head() + "ROTARY_WRAP_X = YES\nbegin FEED_MOVE\n\"G1 [X] [Z] [SAFEZ]\"\n", source),
              Lines{"G1 90.000 9.000 16.000"});
}

// The first file is cut at 700 lines: 3 of header, 1 rapid, 2 for the split plunge and 694 feeds.
// The retract and footer that close it come on top, giving 702. The second file goes on with the
// feed to X695.
TEST_F(mcPostOutputTest, TapeSplittingRestartsTheSecondFile) {
    const std::string definition =
        Head() + "TAPE_SPLITTING = 700 100 %s_%d.txt 1 NO\nVAR SPINDLE_SPEED = [S|C|S|1.0]\n"
                 "VAR FEED_RATE = [F|C| F|1.0]\nVAR TOOL_NUMBER = [T|C|T|1.0]\n"
                 "begin HEADER\n\"(head)\"\n\"[T] M6\"\n\"[S] M3\"\nbegin RAPID_MOVE\n\"G0 X[X] Y[Y] Z[Z]\"\n"
                 "begin PLUNGE_MOVE\n\"G1 X[X] Y[Y] Z[Z][F]\"\nbegin FEED_MOVE\n\"G1 X[X] Y[Y] Z[Z][F]\"\n"
                 "begin RETRACT_MOVE\n\"G0 X[X] Y[Y] Z[Z]\"\nbegin FOOTER\n\"M30\"\n";
    mcMoveListSource source = MakeSource();
    source.AddRapid(0, 0, 6);
    source.AddPlunge(0, 0, -1);
    for (int k = 1; k <= 800; ++k)
        source.AddFeed(k, 0, -1);
    source.AddRetract(800, 0, 6);
    utParameterList parameters;
    std::unique_ptr<mcConfigPostProcessor> post = Load(definition);
    ASSERT_FALSE(post->LoadFailed()) << Messages();
    const Lines first = Run(*post, {&source}, QStringLiteral("out.txt"), &parameters);
    ASSERT_EQ(first.size(), 702u) << Messages();
    EXPECT_EQ(Lines(first.begin(), first.begin() + 8),
              (Lines{"(head)", "T1 M6", "S12000 M3", "G0 X0.000 Y0.000 Z6.000", "G0 X0.000 Y0.000 Z2.000",
                     "G1 X0.000 Y0.000 Z-1.000 F500", "G1 X1.000 Y0.000 Z-1.000 F1000",
                     "G1 X2.000 Y0.000 Z-1.000"}));
    EXPECT_EQ(Lines(first.end() - 3, first.end()),
              (Lines{"G1 X694.000 Y0.000 Z-1.000", "G0 X694.000 Y0.000 Z6.000", "M30"}));
    const Lines second = ReadLines(Path(QStringLiteral("out_2.txt")));
    ASSERT_EQ(second.size(), 3u + 3u + 105u + 2u);
    // A new file forgets what was last written: T1 and S12000 appear again though neither changed.
    // The way back down is a single plunge from Z6, without the stop at Z2 seen in the first file.
    EXPECT_EQ(
        Lines(second.begin(), second.begin() + 7),
        (Lines{"(head)", "T1 M6", "S12000 M3", "G0 X694.000 Y0.000 Z6.000", "G1 X694.000 Y0.000 Z-1.000 F500",
               "G1 X695.000 Y0.000 Z-1.000 F1000", "G1 X696.000 Y0.000 Z-1.000"}));
    EXPECT_EQ(Lines(second.end() - 2, second.end()), (Lines{"G0 X800.000 Y0.000 Z6.000", "M30"}));
    EXPECT_EQ(parameters.GetInt(QStringLiteral("ppNumFilesOutput"), 0, false), 2);
    EXPECT_EQ(parameters.GetString(QStringLiteral("ppFirstFileOutput"), QString(), false),
              QStringLiteral("out.txt"));
    EXPECT_EQ(parameters.GetString(QStringLiteral("ppLastFileOutput"), QString(), false),
              QStringLiteral("out_2.txt"));
    EXPECT_EQ(parameters.GetString(QStringLiteral("ppFilePathOutput_2"), QString(), false),
              Path(QStringLiteral("out_2.txt")));
}

// Here the cut falls at the rapid to X700, after 622 lines and so before 700 is reached. The tool
// is already above the work, so the first file needs no added retract and the second no plunge.
TEST_F(mcPostOutputTest, TapeSplittingAtARapidAboveTheWork) {
    const std::string definition = Head() +
                                   "TAPE_SPLITTING = 700 100 %s-%d 1 YES\nbegin HEADER\n\"(head)\"\n"
                                   "begin RAPID_MOVE\n\"G0 X[X] Z[Z]\"\nbegin FEED_MOVE\n\"G1 X[X] Z[Z]\"\n"
                                   "begin FOOTER\n\"M30\"\n";
    mcMoveListSource source = MakeSource();
    for (int k = 1; k <= 620; ++k)
        source.AddFeed(k, 0, -1);
    source.AddRetract(620, 0, 6);
    source.AddRapid(700, 0, 6);
    source.AddFeed(701, 0, 6);
    utParameterList parameters;
    std::unique_ptr<mcConfigPostProcessor> post = Load(definition);
    ASSERT_TRUE(RunOnly(*post, {&source}, QStringLiteral("job.nc"), &parameters)) << Messages();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("job.nc")))) << "the first file carries its index";
    const Lines first = ReadLines(Path(QStringLiteral("job-1")));
    ASSERT_EQ(first.size(), 1u + 620u + 1u + 1u);
    EXPECT_EQ(Lines(first.end() - 2, first.end()), (Lines{"G0 X620.000 Z6.000", "M30"}));
    // The second file first repeats the position where the first ended, then makes the rapid at
    // which the cut fell.
    EXPECT_EQ(ReadLines(Path(QStringLiteral("job-2"))),
              (Lines{"(head)", "G0 X620.000 Z6.000", "G0 X700.000 Z6.000", "G1 X701.000 Z6.000", "M30"}));
    EXPECT_TRUE(parameters.GetBool(QStringLiteral("ppRenamedFirstFile"), false, false));
}

} // namespace mcPostOutputTest
