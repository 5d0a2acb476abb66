/*
 * Checks the state behind a tool editing panel: a tool is shown or started, its fields change
 * through text or unit switches, and CreateTool turns the edited data back into a tool. Rates need
 * the most care, since the displayed text is a rounded form of a value the model keeps in full.
 * Form tools take another path, where a drawn contour supplies the shape, size and units. The
 * remaining checks call static helpers for warnings, limits and up/down steps.
 */
#include "machining/mcToolPanelModel.h"
#include "geometry/zdContour.h"
#include "machining/mcFormTool.h"
#include "machining/mcVBitTool.h"
#include "mcToolDbTestSupport.h"

#include <gtest/gtest.h>

namespace mcToolPanelModelTest {

using namespace mcToolDbTestSupport;

// Profile look-ups answer from a sampled table: about one sampling step (mm).
constexpr double kSampledHeightTolerance = 0.01;

mcToolData RatesData(double feed, double plunge, int units) {
    mcToolData data = MillData(6, 1);
    data.FeedRate = feed;
    data.PlungeRate = plunge;
    data.RateUnits = units;
    return data;
}

// 600 mm/min is 10 mm/s, or 10 / 25.4 = 0.3937 inches per second to four decimals. Taking that
// text as the new number would give 599.9988 mm/min, so text equal to what was shown must leave
// the full value alone.
TEST(mcToolPanelModel, RatesShowShortAndReadBackExactly) {
    mcToolPanelModel panel(utJobContext::Millimetres());
    panel.ShowTool(mcEndMillTool(RatesData(600, 200, MM_MIN)));
    const struct {
        int units;
        const char* shown;
    } cases[] = {
        {INCHES_SEC, "0.3937"}, {FEET_MIN, "1.9685"}, {METRES_MIN, "0.6"}, {MM_SEC, "10"}, {MM_MIN, "600"}};
    for (const auto& c : cases) {
        panel.ChangeRateUnits(c.units);
        EXPECT_EQ(panel.FeedText(), QString::fromLatin1(c.shown)) << c.units;
        ASSERT_TRUE(panel.ReadFeedText(panel.FeedText())) << "the field left as shown";
        // All cases run on one panel, so exact equality with a single conversion from 600 shows
        // that rounding does not build up over the chain of switches.
        EXPECT_EQ(panel.GetData().FeedRate, mcToolData::ConvertRate(600, MM_MIN, c.units)) << c.units;
        std::unique_ptr<mcTool> applied = panel.CreateTool();
        ASSERT_TRUE(applied);
        EXPECT_EQ(applied->GetData().FeedRate, mcToolData::ConvertRate(600, MM_MIN, c.units)) << c.units;
    }
    EXPECT_EQ(panel.GetData().FeedRate, 600.0) << "back in mm/min: the very value";
}

// 5 mm/min is about 0.00328 inches per second, which two decimals would show as zero. The text
// must keep enough digits to stay non-zero, and reading it back must still yield the full value.
TEST(mcToolPanelModel, SlowPlungeStaysAboveZero) {
    mcToolPanelModel panel(utJobContext::Millimetres());
    panel.ShowTool(mcEndMillTool(RatesData(600, 5, MM_MIN)));
    panel.ChangeRateUnits(INCHES_SEC);
    EXPECT_NE(panel.PlungeText().toDouble(), 0.0) << panel.PlungeText().toStdString();
    ASSERT_TRUE(panel.ReadPlungeText(panel.PlungeText()));
    std::unique_ptr<mcTool> applied = panel.CreateTool();
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied->GetData().Validate(nullptr, true, false));
    EXPECT_DOUBLE_EQ(mcToolData::ConvertRate(applied->GetData().PlungeRate, INCHES_SEC, MM_MIN), 5.0);
}

TEST(mcToolPanelModel, TypedRateBecomesTheNewValueAndJunkIsRefused) {
    mcToolPanelModel panel(utJobContext::Millimetres());
    panel.ShowTool(mcEndMillTool(RatesData(600, 200, MM_MIN)));
    panel.ChangeRateUnits(INCHES_MIN);
    EXPECT_TRUE(panel.ReadFeedText(QStringLiteral("30")));
    EXPECT_EQ(panel.GetData().FeedRate, 30.0);
    EXPECT_FALSE(panel.ReadFeedText(QStringLiteral("fast")));
    EXPECT_EQ(panel.GetData().FeedRate, 30.0);
}

// A 90 degree V-bit of 12 mm has a radius of 6 and a half angle of 45 degrees, so its cone is 6 /
// tan 45 = 6 mm deep. A pass of 7 is refused, while a pass of exactly 6 is allowed.
TEST(mcToolPanelModel, VBitPassDepthBeyondItsCuttingDepthIsRefused) {
    mcToolData data = MillData(12, 5);
    data.Stepdown = 7;
    const mcVBitTool deep(90, data);
    EXPECT_TRUE(mcToolPanelModel::PassDepthError(deep).endsWith(
        QStringLiteral("Pass Depth (7.0 mm) is greater than the tool maximum cutting depth\n\n"
                       "Maximum pass depth for tool is 6.0 mm")))
        << mcToolPanelModel::PassDepthError(deep).toStdString();
    data.Stepdown = 6;
    EXPECT_TRUE(mcToolPanelModel::PassDepthError(mcVBitTool(90, data)).isEmpty());
    EXPECT_TRUE(mcToolPanelModel::PassDepthError(*Mill(6)).isEmpty()) << "a flat cutter has no such limit";
}

// A drawn right-side profile: tip at (10, 20), a flat of 1, a 45 degree flank to width 3 at
// height 2, then straight up to 5.
std::unique_ptr<zdContour> DrawnProfile(bool topFirst) {
    std::vector<gePoint2> points{{10, 20}, {11, 20}, {13, 22}, {13, 25}};
    if (topFirst)
        std::reverse(points.begin(), points.end());
    auto contour = std::make_unique<zdContour>();
    for (size_t i = 1; i < points.size(); ++i)
        contour->AddLine(points[i - 1], points[i]);
    return contour;
}

TEST(mcToolPanelModel, FormToolFromADrawnVector) {
    for (bool topFirst : {false, true}) {
        mcToolPanelModel panel(utJobContext::Millimetres());
        panel.StartNew(END_MILL, RatesData(600, 200, MM_MIN));
        // Inches are set first, so the check on InMM below can pass only if taking the profile
        // changes the units.
        panel.GetData().InMM = false;
        const auto drawn = DrawnProfile(topFirst);
        ASSERT_EQ(panel.TakeFormProfile(drawn.get()), mcFormProfileStatus::Ok) << topFirst;
        EXPECT_EQ(panel.GetType(), FORM_TOOL);
        EXPECT_TRUE(panel.GetData().InMM) << "the drawing's units";
        EXPECT_DOUBLE_EQ(panel.GetData().ToolDia, 6.0);
        EXPECT_DOUBLE_EQ(panel.GetData().Stepdown, 0.75);
        EXPECT_FALSE(panel.UnitsEditable());
        EXPECT_FALSE(panel.SetUnits(false)) << "units locked";
        EXPECT_TRUE(panel.GetData().InMM);
        std::unique_ptr<mcTool> tool = panel.CreateTool();
        ASSERT_TRUE(tool);
        EXPECT_NEAR(tool->GetRadius(true), 3.0, 1e-6) << "diameter is twice the profile's width";
        ASSERT_TRUE(tool->GetProfile());
        // Radius 0.5 lies on the flat, which reaches out to 1, so the height is 0. Radius 2 is 1
        // beyond the flat's edge, where the 45 degree flank has risen by the same 1.
        EXPECT_NEAR(tool->GetHeightAtRadius(0.5f, true), 0.0, 1e-4) << "tip moved to the origin";
        EXPECT_NEAR(tool->GetHeightAtRadius(2.0f, true), 1.0, kSampledHeightTolerance);
    }
}

TEST(mcToolPanelModel, FormProfileRefusals) {
    mcToolPanelModel panel(utJobContext::Millimetres());
    EXPECT_EQ(panel.TakeFormProfile(nullptr), mcFormProfileStatus::NoVector);
    zdContour bent;
    bent.AddLine(gePoint2(0, 0), gePoint2(3, 0));
    bent.AddLine(gePoint2(3, 0), gePoint2(3, 3));
    // The box runs from 0 to 3 both ways, but this end stops at x = 0.2, short of the top left
    // corner.
    bent.AddLine(gePoint2(3, 3), gePoint2(0.2, 3));
    EXPECT_EQ(panel.TakeFormProfile(&bent), mcFormProfileStatus::EndsOffCorners);
    zdContour tiny;
    // Both ends sit on corners of the box, so only its size of 0.3 by 0.3 is left to refuse.
    tiny.AddLine(gePoint2(0, 0), gePoint2(0.3, 0.3));
    EXPECT_EQ(panel.TakeFormProfile(&tiny), mcFormProfileStatus::TooSmall);
    // A curve whose facets at the profile tolerance would run to millions: refused for that,
    // before its box or corners are looked at.
    zdContour wild;
    wild.AppendPoint(0.0, 0.0);
    ASSERT_TRUE(wild.BezierTo(gePoint2(3, 3), gePoint2(0, 1e9), gePoint2(3, 1e9)));
    EXPECT_EQ(panel.TakeFormProfile(&wild), mcFormProfileStatus::TooDetailed);
    EXPECT_FALSE(panel.HasFormProfile());
}

// A warning needs three things together: the same number, a different cutter, and an entry other
// than the one being replaced. Each empty result below takes away just one of them.
TEST(mcToolPanelModel, DuplicateToolNumberIsWarnedAtApply) {
    mcToolEntries entries;
    entries.push_back(Mill(3, 1));
    entries.push_back(Mill(6, 2));
    const auto clash = Mill(12, 2);
    EXPECT_TRUE(mcToolPanelModel::DuplicateNumberWarning(entries, *clash, nullptr)
                    .startsWith(QStringLiteral("Tool number 2 is also used by \"End Mill (6 mm)\"")));
    EXPECT_TRUE(mcToolPanelModel::DuplicateNumberWarning(entries, *clash, entries[1].get()).isEmpty())
        << "the entry being replaced does not count";
    EXPECT_TRUE(mcToolPanelModel::DuplicateNumberWarning(entries, *Mill(6, 2), nullptr).isEmpty())
        << "the same cutter under its number is no clash";
    EXPECT_TRUE(mcToolPanelModel::DuplicateNumberWarning(entries, *Mill(12, 3), nullptr).isEmpty());
}

// Tool names are stored in code page 1252, which has the a-umlaut but not the Greek letter U+03B1.
TEST(mcToolPanelModel, NamesOutsideTheCodePageAreWarned) {
    EXPECT_TRUE(mcToolPanelModel::NameWarning(QStringLiteral("Fräser 6 mm")).isEmpty());
    EXPECT_FALSE(mcToolPanelModel::NameWarning(QStringLiteral("V\u03B1")).isEmpty());
}

TEST(mcToolPanelModel, RateUnitsChangeKeepsTheNumbersWhenAsked) {
    mcToolPanelModel panel(utJobContext::Millimetres());
    panel.ShowTool(mcEndMillTool(RatesData(600, 200, MM_MIN)));
    panel.ChangeRateUnits(INCHES_MIN, mcRateUnitsChange::KeepNumbers);
    EXPECT_EQ(panel.GetData().FeedRate, 600.0);
    EXPECT_EQ(panel.GetData().PlungeRate, 200.0);
    EXPECT_EQ(panel.FeedText(), QStringLiteral("600"));
    // A later converting change starts from the kept number in its new units.
    panel.ChangeRateUnits(INCHES_SEC);
    // 600 inches per minute is 10 per second; a conversion still based on the first 600 mm/min
    // would give 0.3937.
    EXPECT_DOUBLE_EQ(panel.GetData().FeedRate, 10.0);
}

// The step depends on the angle and, at a boundary, on the direction: 90 goes up by ten but down
// by five, and 15 goes up by one but down by a half. Going up from 47 snaps to 50 instead of 52,
// yet going down gives a plain 42. The type sets the upper limit: 85 + 5 is held at 89 for a side
// angle, and 175 + 10 at 179 for a V-bit.
TEST(mcToolPanelModel, AngleUpDownStepsSnapsAndHoldsItsRange) {
    const struct {
        const char* name;
        double from;
        int direction;
        int type;
        double expected;
    } cases[] = {
        {"up from 47 snaps to 50", 47, +1, ENGRAVING, 50},
        {"down from 47", 47, -1, ENGRAVING, 42},
        {"up from 95 snaps to 100", 95, +1, VBIT, 100},
        {"down from 95", 95, -1, VBIT, 85},
        {"V-bit held at 179", 175, +1, VBIT, 179},
        {"side angle held at 89", 85, +1, ENGRAVING, 89},
        {"90 steps by ten", 90, +1, VBIT, 100},
        {"90 down by five", 90, -1, VBIT, 85},
        {"45 up by five", 45, +1, ENGRAVING, 50},
        {"15 up by one", 15, +1, ENGRAVING, 16},
        {"15 down by half", 15, -1, ENGRAVING, 14.5},
        {"small V-bit step", 10, +1, VBIT, 11},
        {"drill small step", 10, -1, THROUGH_DRILL, 9},
        {"held at 1", 1, -1, VBIT, 1},
        {"half steps kept below 45", 20.5, +1, ENGRAVING, 21.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(mcToolPanelModel::StepAngle(c.from, c.direction, c.type), c.expected) << c.name;
}

// The number is changed in place through the argument. Zero is still accepted; the step below it
// returns false and leaves the 0 untouched.
TEST(mcToolPanelModel, ToolNumberUpDownRefusesNegativeNumbers) {
    int number = 1;
    EXPECT_TRUE(mcToolPanelModel::StepToolNumber(number, +1));
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(mcToolPanelModel::StepToolNumber(number, -1));
    EXPECT_TRUE(mcToolPanelModel::StepToolNumber(number, -1));
    EXPECT_EQ(number, 0);
    EXPECT_FALSE(mcToolPanelModel::StepToolNumber(number, -1));
    EXPECT_EQ(number, 0);
}

// At ten the direction picks the step, one down or two up. Fractions are dropped, so 40.6 ends at
// 42, and a step down from 0 gives 1. Only a final pass is held at 99: 98 + 2 becomes 99 there but
// 100 for a clearance pass.
TEST(mcToolPanelModel, StepoverPercentUpDownStepsByOneThenTwo) {
    const struct {
        const char* name;
        double from;
        int direction;
        bool finalPass;
        int expected;
    } cases[] = {
        {"up by one below ten", 9, +1, true, 10},      {"up by two from ten", 10, +1, true, 12},
        {"down by one at ten", 10, -1, true, 9},       {"down by two above ten", 12, -1, true, 10},
        {"cut to a whole number", 40.6, +1, true, 42}, {"below nothing becomes one", 0, -1, true, 1},
        {"final pass held at 99", 98, +1, true, 99},   {"clearance pass may pass 99", 98, +1, false, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mcToolPanelModel::StepStepoverPercent(c.from, c.direction, c.finalPass), c.expected)
            << c.name;
}

} // namespace mcToolPanelModelTest
