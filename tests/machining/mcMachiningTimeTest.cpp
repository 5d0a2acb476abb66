// The machining time estimate: move times in every rate unit, the worked examples, the list of
// toolpath times and the summary lines (the depth below the top for every Z origin).
#include "mcToolpathTestSupport.h"

#include "machining/mcMachiningTime.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"

#include <gtest/gtest.h>

namespace mcMachiningTimeTest {

// Move times are doubles built from factors such as 25.4, so they are compared within a rounding
// margin. The estimates further down are whole seconds and are compared exactly.
constexpr double kSecondsTolerance = 1e-9;

// One way of writing the same speed. For example 0.6 m/min is 600 mm/min, which is 10 mm/s.
struct RateCase {
    const char* name;
    int units;
    double rate; // equal to 10 mm/s in its units
};

// 100 mm at 10 mm/s takes 10 s whatever the units the rate is given in.
TEST(MoveTime, EveryRateUnitGivesTheSameTimeForTheSameSpeed) {
    const RateCase cases[] = {
        {"mm/sec", MM_SEC, 10.0},
        {"mm/min", MM_MIN, 600.0},
        {"m/min", METRES_MIN, 0.6},
        {"inches/sec", INCHES_SEC, 10.0 / 25.4},
        {"inches/min", INCHES_MIN, 600.0 / 25.4},
        {"ft/min", FEET_MIN, 600.0 / (12.0 * 25.4)},
    };
    for (const RateCase& c : cases) {
        // The length's units and the rate's units are independent of each other: the flag
        // describes only the length. Each rate is therefore tried with 100 mm and again with the
        // same distance in inches, and both must take 10 s.
        EXPECT_NEAR(MoveTime(100.0, true, c.rate, c.units), 10.0, kSecondsTolerance) << c.name;
        EXPECT_NEAR(MoveTime(100.0 / 25.4, false, c.rate, c.units), 10.0, kSecondsTolerance)
            << c.name << " inch";
    }
}

// 1 ft/min is 5.08 mm/s: feet are multiplied into inches, not divided.
TEST(MoveTime, FeetPerMinuteAreTwelveInchesPerMinute) {
    // 100 ft/min is 1200 in/min, or 20 in/s, which is 508 mm/s. So 5080 mm takes 10 s, and so do
    // 200 inches.
    EXPECT_NEAR(MoveTime(5080.0, true, 100.0, FEET_MIN), 10.0, kSecondsTolerance);
    EXPECT_NEAR(MoveTime(200.0, false, 100.0, FEET_MIN), 10.0, kSecondsTolerance);
}

TEST(MoveTime, UnknownUnitsGiveNoTimeAndNoRateIsAlmostStill) {
    // The six known units run from 0 to 5, so 6 and -1 lie just outside on either side. An unknown
    // unit gives zero time and no error.
    EXPECT_EQ(MoveTime(100.0, true, 10.0, 6), 0.0);
    EXPECT_EQ(MoveTime(100.0, true, 10.0, -1), 0.0);
    // A zero or negative rate is replaced by a tiny least rate, which avoids a division by zero
    // and a negative time. The result is a very long time, hence the wider margin.
    EXPECT_NEAR(MoveTime(1.0, true, 0.0, MM_SEC), 1.0 / kMoveTimeLeastRate, 1e-3);
    EXPECT_NEAR(MoveTime(1.0, true, -5.0, MM_SEC), 1.0 / kMoveTimeLeastRate, 1e-3);
}

TEST(EstimateMachiningTime, ScaleAppliesToCuttingAndRetractsNotToRapids) {
    mcTimeInputs in;
    in.feedLength = 600.0;
    // 600 mm at 50 mm/s is 12 s, and the scale of 2 makes it 24.
    in.feedRate = 50.0;
    in.rateUnits = MM_SEC;
    const mcEstimateSettings settings; // 100 mm/s, scale 2
    EXPECT_EQ(EstimateMachiningTime(in, settings), 24);
    // The rapid move adds 1000 / 100 = 10 s without the scale, giving 34; scaled, it would have
    // given 44.
    in.rapidLength = 1000.0;
    EXPECT_EQ(EstimateMachiningTime(in, settings), 34);
    in.retractLength = 100.0; // 1 s at 100 mm/s, scaled
    EXPECT_EQ(EstimateMachiningTime(in, settings), 36);
}

TEST(EstimateMachiningTime, NoRapidRateEstimatesRapidsAtFiftyMillimetresPerSecond) {
    mcTimeInputs in;
    in.rapidLength = 500.0;
    mcEstimateSettings settings;
    // A rapid rate of zero means that none is set. The fallback then ignores the rapid units as
    // well: 500 mm at 50 mm/s is 10 s although feet per minute are chosen, and the default scale
    // of 2 does not touch it.
    settings.rapidRate = 0.0;
    settings.rapidUnits = FEET_MIN;
    EXPECT_EQ(EstimateMachiningTime(in, settings), 10);
}

TEST(EstimateMachiningTime, InchLengthsAndFeetPerMinute) {
    mcTimeInputs in;
    in.inMM = false;
    in.feedLength = 100.0; // inches, at 100 ft/min = 1200 in/min: 5 s
    in.feedRate = 100.0;
    in.rateUnits = FEET_MIN;
    mcEstimateSettings settings;
    // The default scale would double the 5 s, so it is set to 1 to leave the unit conversion on
    // its own.
    settings.scaleFactor = 1.0;
    EXPECT_EQ(EstimateMachiningTime(in, settings), 5);
}

TEST(mcEstimateSettings, LoadingRulesReplaceValuesOutOfRange) {
    struct Case {
        const char* name;
        mcEstimateSettings stored, loaded;
    };
    // A zero rapid rate has to survive loading because the estimate gives it a meaning of its own,
    // the fallback speed for rapids, while a negative one returns to 100. Units outside 0 to 5
    // become 0, and a scale below 1 is raised to 1, so loading never shortens the cutting time.
    const Case cases[] = {
        {"kept", {20.0, 4, 1.5}, {20.0, 4, 1.5}},
        {"negative rapid", {-1.0, 0, 2.0}, {100.0, 0, 2.0}},
        {"zero rapid kept", {0.0, 0, 2.0}, {0.0, 0, 2.0}},
        {"units above", {100.0, 6, 2.0}, {100.0, 0, 2.0}},
        {"units below", {100.0, -1, 2.0}, {100.0, 0, 2.0}},
        {"scale below 1", {100.0, 1, 0.5}, {100.0, 1, 1.0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stored.Normalised(), c.loaded) << c.name;
}

// Start at the origin, feed 600 mm along X at Z -5, rapid 1000 mm back and beyond.
std::unique_ptr<mcToolpath> FeedAndRapid(const QString& name) {
    // Each line starts where the one before it ended. The start and end moves have no length, so
    // the feed and the rapid alone make up the time.
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, -5, 0, 0, -5);
    MoveLine(b, kMoveFeed, 0, 0, -5, 600, 0, -5);
    MoveLine(b, kMoveRapid, 600, 0, -5, -400, 0, -5);
    MoveLine(b, kMoveEnd, -400, 0, -5, -400, 0, -5);
    auto toolpath = std::make_unique<mcToolpath>(
        name, std::make_unique<mcEndMillTool>(TestTool(3, 50.0, 25.0, MM_SEC, 18000)), TestPosition(),
        nullptr);
    QString error;
    // This has to be EXPECT_TRUE: the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(toolpath->SetMoveData(ToBytes(b.Bytes()), &error)) << error.toStdString();
    return toolpath;
}

TEST(EstimateToolpathTime, FromTheToolpathsMovesAndTool) {
    auto toolpath = FeedAndRapid(QStringLiteral("Profile 1"));
    // The feed takes 600 / 50 = 12 s, doubled to 24, and the rapid 1000 / 100 = 10 s, together 34.
    // It matches the estimate made above from the same lengths entered by hand.
    EXPECT_EQ(EstimateToolpathTime(*toolpath, mcEstimateSettings{}), 34);
}

TEST(MachiningTimesText, ListsEveryToolpathAndSumsTheWholeSeconds) {
    mcToolpathManager manager;
    std::unique_ptr<mcToolpath> first = FeedAndRapid(QStringLiteral("Profile 1"));
    std::unique_ptr<mcToolpath> second = FeedAndRapid(QStringLiteral("Profile 2"));
    ASSERT_TRUE(manager.AddToolpath(std::move(first)));
    ASSERT_TRUE(manager.AddToolpath(std::move(second)));
    // Starts at a value no sum can give, so a total that was never written would be noticed.
    int total = -1;
    EXPECT_EQ(MachiningTimesText(manager, mcEstimateSettings{}, &total),
              QStringLiteral("Profile 1\r\n      00:00:34\r\nProfile 2\r\n      00:00:34\r\n"));
    EXPECT_EQ(total, 68);
    // The total still holds 68 here, so the check for 0 shows that an empty list resets it.
    mcToolpathManager empty;
    EXPECT_EQ(MachiningTimesText(empty, mcEstimateSettings{}, &total), QString());
    EXPECT_EQ(total, 0);
}

// Returns the value of the first line with this label. A label that is not there gives a marker
// text in place of an empty string, so a failed check tells a missing line from a blank value.
QString SummaryValue(const std::vector<mcSummaryLine>& lines, const char* label) {
    for (const mcSummaryLine& line : lines)
        if (line.label == QLatin1String(label))
            return line.value;
    return QStringLiteral("<missing>");
}

TEST(ToolpathSummaryLines, ToolFeedsAndTime) {
    auto toolpath = FeedAndRapid(QStringLiteral("Profile 1"));
    mcMaterialBlock block;
    block.Setup(true, 600, 400, 18, BLC, gePoint2(0, 0), Z_TOP);
    const std::vector<mcSummaryLine> lines =
        ToolpathSummaryLines(*toolpath, block, true, mcEstimateSettings{});
    EXPECT_EQ(SummaryValue(lines, "Tool No.:"), QStringLiteral("3"));
    EXPECT_EQ(SummaryValue(lines, "Feed:"), QStringLiteral("50.000 mm/sec"));
    EXPECT_EQ(SummaryValue(lines, "Spindle:"), QStringLiteral("18000 r.p.m"));
    EXPECT_EQ(SummaryValue(lines, "Home Pos:"), QStringLiteral("0.000,0.000,20.000"));
    EXPECT_EQ(SummaryValue(lines, "Min. Z:"), QStringLiteral("-5.000 mm"));
    EXPECT_EQ(SummaryValue(lines, "Est. Time:"), QStringLiteral("00:00:34"));
}

// The lowest Z is 5 mm below the Z zero; how deep that is in the material depends on where the
// Z zero lies.  A Z zero half way through must not be read as one on the table.
TEST(ToolpathSummaryLines, MaxDepthIsBelowTheTopForEveryZOrigin) {
    struct Case {
        const char* name;
        int zOrigin;
        const char* depth;
    };
    // The depth is the surface Z minus the lowest Z of -5. In an 18 mm block the surface lies at
    // 0, 9 or 18, which gives 5, 14 and 23. The last is deeper than the block is thick and is
    // still reported in full.
    const Case cases[] = {
        {"top", Z_TOP, "5.000 mm"},
        {"centre", Z_CENTRE, "14.000 mm"},
        {"table", Z_BOTTOM, "23.000 mm"},
    };
    auto toolpath = FeedAndRapid(QStringLiteral("Profile 1"));
    for (const Case& c : cases) {
        mcMaterialBlock block;
        ASSERT_TRUE(block.Setup(true, 600, 400, 18, BLC, gePoint2(0, 0), c.zOrigin));
        EXPECT_EQ(
            SummaryValue(ToolpathSummaryLines(*toolpath, block, true, mcEstimateSettings{}), "Max. Depth:"),
            QString::fromLatin1(c.depth))
            << c.name;
    }
}

// A tolerance line appears only for a tolerance other than the factory 0.01 mm (0.0003937 in),
// after the depth, with one decimal more; the V-carving tolerance stands in for a missing 2D one.
TEST(ToolpathSummaryLines, ToleranceLinesOnlyForAChosenTolerance) {
    struct Case {
        const char* name;
        bool inMM;
        std::vector<std::pair<const char*, double>> parameters;
        std::vector<mcSummaryLine> expected;
    };
    const mcSummaryTone tol = mcSummaryTone::Tolerance;
    // 0.01009 is 0.9 % off the factory value and so still counts as factory. In the row with both
    // 2D and V-carving, the 2D value is present, so it hides the V-carving one even though it
    // produces no line itself. The 3D row stores its values in the opposite order to the expected
    // lines, which fixes the 2D line first.
    const Case cases[] = {
        {"none", true, {}, {}},
        {"factory 2D", true, {{"_2dToolpathTolerance", 0.01}}, {}},
        {"within 1 %", true, {{"_2dToolpathTolerance", 0.01009}}, {}},
        {"chosen 2D", true, {{"_2dToolpathTolerance", 0.05}}, {{"Toolpath Tol", "0.0500 mm", tol}}},
        {"V-carving", true, {{"_GravixToolpathTolerance", 0.02}}, {{"Toolpath Tol", "0.0200 mm", tol}}},
        {"2D before V-carving",
         true,
         {{"_2dToolpathTolerance", 0.01}, {"_GravixToolpathTolerance", 0.02}},
         {}},
        {"3D",
         true,
         {{"_3dToolpathTolerance", 0.1}, {"_2dToolpathTolerance", 0.03}},
         {{"Toolpath Tol", "0.0300 mm", tol}, {"3D Toolpath Tol", "0.1000 mm", tol}}},
        {"inch factory", false, {{"_3dToolpathTolerance", 0.0003937}}, {}},
        {"inch chosen",
         false,
         {{"_3dToolpathTolerance", 0.002}},
         {{"3D Toolpath Tol", "0.00200 inches", tol}}},
    };
    for (const Case& c : cases) {
        // Parameters stay on a toolpath once set, so each row needs its own or it would inherit
        // tolerances from earlier rows.
        auto toolpath = FeedAndRapid(QStringLiteral("Profile 1"));
        for (const auto& [name, value] : c.parameters)
            toolpath->SetDouble(QString::fromLatin1(name), value);
        mcMaterialBlock block;
        ASSERT_TRUE(block.Setup(c.inMM, 600, 400, 18, BLC, gePoint2(0, 0), Z_TOP));
        std::vector<mcSummaryLine> lines =
            ToolpathSummaryLines(*toolpath, block, c.inMM, mcEstimateSettings{});
        const auto depth = std::find_if(lines.begin(), lines.end(), [](const mcSummaryLine& line) {
            return line.label == QStringLiteral("Max. Depth:");
        });
        // Must stop the test here: the next lines read through the iterator and step past it,
        // which is undefined at the end of the list.
        ASSERT_NE(depth, lines.end()) << c.name;
        EXPECT_EQ(depth->tone, mcSummaryTone::Depth) << c.name;
        // Compares everything after the depth line, so an extra line, a missing one or a wrong
        // order fails as well as a wrong text.
        EXPECT_EQ(std::vector<mcSummaryLine>(depth + 1, lines.end()), c.expected) << c.name;
    }
}

} // namespace mcMachiningTimeTest
