/*
 * Holds the working state of one tool being edited and turns it into a tool. State enters from an
 * existing tool, from remembered defaults or from a drawn vector, is changed by the rate, unit and
 * step methods, and leaves through CreateTool. The rate fields hold the source values while m_data
 * carries the rates CreateTool uses, so each rate method updates both. A drawn profile takes
 * precedence over the one copied from a shown tool. The static checks work on a finished tool or a
 * name and return an empty string when there is nothing to report.
 */
#include "machining/mcToolPanelModel.h"

#include "geometry/BulgePolyline.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdContour.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcDrillTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcFormTool.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcToolText.h"
#include "machining/mcVBitTool.h"
#include "machining/mcWindows1252.h"
#include "util/utNumberText.h"
#include "util/utProfile.h"

#include <algorithm>
#include <cmath>

namespace mcToolPanelModelText {
// Decimals a rate shows with, and the significant digits of a rate too small for them.
constexpr int kRateDecimals = 4;
constexpr int kSmallRateDigits = 4;

// "%5.3f" with trailing zeros removed down to one decimal.
QString DepthNumber(double value) {
    // For 6.0 this starts as "6.000" and stops at "6.0", because a zero directly after the point
    // is kept.
    QString text = QString::asprintf("%5.3f", value).trimmed();
    while (text.endsWith(QLatin1Char('0')) && text.size() >= 2 && text[text.size() - 2] != QLatin1Char('.'))
        text.chop(1);
    return text;
}
} // namespace mcToolPanelModelText

using namespace mcToolPanelModelText;

namespace mcToolPanelModelDefaults {
constexpr const char* kGeometrySection = "ToolDbDialog";
constexpr double kDefaultVBitAngle = 90.0;          // degrees, included
constexpr double kDefaultEngravingSideAngle = 15.0; // degrees, half the included angle
constexpr double kDefaultDrillAngle = 119.0;        // degrees, included
constexpr double kDefaultFlatPerDiameter = 0.05;
} // namespace mcToolPanelModelDefaults

// ---- mcRateField ----------------------------------------------------------------------------------

void mcRateField::Set(double value, int units) {
    m_value = value;
    m_units = units;
}

double mcRateField::Value(int units) const {
    return mcToolData::ConvertRate(m_value, m_units, units);
}

QString mcRateField::Text(int units) const {
    return mcToolPanelModel::RateText(Value(units));
}

bool mcRateField::ReadBack(const QString& text, int units) {
    // Compares texts before parsing, so an untouched field keeps the digits its text does not
    // show. A value of 1.968503937 shows as "1.9685"; parsing that would replace the source with
    // the rounded number.
    if (text.trimmed() == Text(units))
        return true;
    bool ok = false;
    const double typed = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(typed))
        return false;
    Set(typed, units);
    return true;
}

// ---- mcToolPanelModel ------------------------------------------------------------------------------

mcToolPanelModel::mcToolPanelModel(const utJobContext& job) : m_job(job) {}

// Defined here because the header only forward-declares the two profile classes, and unique_ptr
// needs their full types to delete them.
mcToolPanelModel::~mcToolPanelModel() = default;

QString mcToolPanelModel::RateText(double rate) {
    QString text = QString::number(rate, 'f', kRateDecimals);
    // Four decimals would turn 0.00002 into "0.0000"; reading the text back as zero detects this,
    // and the result becomes "2e-05". A true zero takes the normal path.
    if (rate != 0.0 && text.toDouble() == 0.0)
        return QString::number(rate, 'g', kSmallRateDigits);
    return utTrimTrailingZeros(text);
}

void mcToolPanelModel::ShowTool(const mcTool& tool) {
    m_type = tool.GetType();
    m_data = tool.GetData();
    m_angle = tool.GetAngle();
    m_flatDiameter = 2.0 * tool.GetFlatRadius(tool.InMM());
    m_feed.Set(m_data.FeedRate, m_data.RateUnits);
    m_plunge.Set(m_data.PlungeRate, m_data.RateUnits);
    // A vector taken for an earlier entry must go, or CreateTool would prefer it to the profile of
    // this tool.
    m_formProfile.reset();
    m_shownProfile = m_type == FORM_TOOL && tool.GetProfile() ? tool.GetProfile()->Clone() : nullptr;
}

std::unique_ptr<BulgePolyline> mcToolPanelModel::FormProfileCopy() const {
    if (m_type != FORM_TOOL)
        return nullptr;
    if (m_formProfile)
        return BulgePolyline::CreateFromContour(m_formProfile.get());
    return m_shownProfile ? m_shownProfile->Clone() : nullptr;
}

// Leaves the angle and flat diameter as they are; LoadTypeDefaults sets both after calling this.
void mcToolPanelModel::StartNew(int type, const mcToolData& data) {
    m_type = type;
    m_data = data;
    m_feed.Set(m_data.FeedRate, m_data.RateUnits);
    m_plunge.Set(m_data.PlungeRate, m_data.RateUnits);
    m_formProfile.reset();
    m_shownProfile.reset();
}

// These texts are keys of stored settings, so changing one cuts off the values remembered under
// it. Both engraving types share a section.
QString mcToolPanelModel::DefaultsSection(int type) {
    switch (type) {
    case BALL_NOSE:
        return QStringLiteral("ToolDbBallNose");
    case END_MILL:
        return QStringLiteral("ToolDbEndMill");
    case RADIUSED_END_MILL:
        return QStringLiteral("ToolDbRadiusedEndMill");
    case VBIT:
        return QStringLiteral("ToolDbVbit");
    case ENGRAVING:
    case RADIUSED_ENGRAVING:
        return QStringLiteral("ToolDbEngraving");
    case THROUGH_DRILL:
        return QStringLiteral("ToolDbThroughDrill");
    case FORM_TOOL:
        return QStringLiteral("ToolDbFormTool");
    case DIAMOND_DRAG:
        return QStringLiteral("ToolDbDiamondDrag");
    default:
        return QString();
    }
}

mcToolData mcToolPanelModel::PrimedData(bool inMM) {
    mcToolData data;
    data.InMM = inMM;
    // The inch values are round numbers of their own, not conversions: 12 mm stands beside 0.5
    // inch, which is 12.7 mm.
    data.ToolDia = inMM ? 12.0 : 0.5;
    data.Stepdown = inMM ? 6.0 : 0.25;
    data.Stepover = inMM ? 4.0 : 0.2;
    data.ClearStepover = data.Stepover;
    data.FeedRate = inMM ? 50.0 : 2.0;
    data.PlungeRate = inMM ? 25.0 : 1.0;
    data.RateUnits = inMM ? MM_SEC : INCHES_SEC;
    data.SpindleSpeed = 12000;
    data.ToolNumber = 1;
    return data;
}

void mcToolPanelModel::LoadTypeDefaults(int type) {
    using namespace mcToolPanelModelDefaults;
    const QString section = DefaultsSection(type);
    // Starts from a copy of the current data so that keys absent from the section keep their
    // current values.
    mcToolData data = m_data;
    data.SetName(nullptr);
    if (!section.isEmpty())
        data.LoadFromProfile(section);
    const QString geometry = QString::fromLatin1(kGeometrySection);
    double angle = m_angle;
    double flat = 0.0;
    if (type == VBIT)
        angle = utGetProfileDouble(geometry, QStringLiteral("VBitToolAngle"), kDefaultVBitAngle);
    else if (type == THROUGH_DRILL)
        angle = utGetProfileDouble(geometry, QStringLiteral("DrillBitToolAngle"), kDefaultDrillAngle);
    else if (type == ENGRAVING) {
        // The setting holds the side angle, while m_angle is the included one: a stored 15 loads
        // as 30, and SaveTypeDefaults halves it again.
        angle = 2.0 * utGetProfileDouble(geometry, QStringLiteral("EngravingToolAngle"),
                                         kDefaultEngravingSideAngle);
        // The fallback uses the diameter just loaded, so this must follow LoadFromProfile; a
        // diameter of 12 gives a flat of 0.6.
        flat = utGetProfileDouble(geometry, QStringLiteral("EngravingToolFlatDia"),
                                  data.ToolDia * kDefaultFlatPerDiameter);
    }
    StartNew(type, data);
    m_angle = angle;
    m_flatDiameter = flat;
}

void mcToolPanelModel::SaveTypeDefaults() const {
    const QString section = DefaultsSection(m_type);
    if (section.isEmpty())
        return;
    m_data.SaveToProfile(section);
    const QString geometry = QString::fromLatin1(mcToolPanelModelDefaults::kGeometrySection);
    if (m_type == VBIT)
        utWriteProfileDouble(geometry, QStringLiteral("VBitToolAngle"), m_angle);
    else if (m_type == THROUGH_DRILL)
        utWriteProfileDouble(geometry, QStringLiteral("DrillBitToolAngle"), m_angle);
    else if (m_type == ENGRAVING) {
        utWriteProfileDouble(geometry, QStringLiteral("EngravingToolAngle"), m_angle / 2.0);
        utWriteProfileDouble(geometry, QStringLiteral("EngravingToolFlatDia"), m_flatDiameter);
    }
}

void mcToolPanelModel::ChangeRateUnits(int units, mcRateUnitsChange how) {
    if (!mcToolData::IsValidRateUnits(units))
        return;
    // KeepNumbers makes the number in the old units a new source in the new ones: 50 mm/sec
    // becomes 50 inches/sec. Converting leaves the source alone and gives about 1.9685, so
    // switching back returns to 50. The old units must be read before m_data.RateUnits is
    // overwritten.
    if (how == mcRateUnitsChange::KeepNumbers) {
        const int previous = m_data.RateUnits;
        m_feed.Set(m_feed.Value(previous), units);
        m_plunge.Set(m_plunge.Value(previous), units);
    }
    m_data.RateUnits = units;
    m_data.FeedRate = m_feed.Value(units);
    m_data.PlungeRate = m_plunge.Value(units);
}

bool mcToolPanelModel::ReadFeedText(const QString& text) {
    if (!m_feed.ReadBack(text, m_data.RateUnits))
        return false;
    // CreateTool takes its rates from m_data, so an accepted text has to be carried over from the
    // field.
    m_data.FeedRate = m_feed.Value(m_data.RateUnits);
    return true;
}

bool mcToolPanelModel::ReadPlungeText(const QString& text) {
    if (!m_plunge.ReadBack(text, m_data.RateUnits))
        return false;
    m_data.PlungeRate = m_plunge.Value(m_data.RateUnits);
    return true;
}

double mcToolPanelModel::StepAngle(double degrees, int direction, int type) {
    const bool included = type == VBIT || type == THROUGH_DRILL || type == DIAMOND_DRAG;
    const double small = included ? kAngleSmallStepIncluded : kAngleSmallStepSide;
    double value = degrees;
    // Limits are inclusive going up and exclusive going down, so a limit uses the step of the
    // range being entered: 90 goes up by 10 to 100 but down by 5 to 85.
    if (direction > 0)
        value += degrees >= kAngleStepTenFrom    ? 10.0
                 : degrees >= kAngleStepFiveFrom ? 5.0
                 : degrees >= kAngleStepOneFrom  ? 1.0
                                                 : small;
    else
        value -= degrees > kAngleStepTenFrom    ? 10.0
                 : degrees > kAngleStepFiveFrom ? 5.0
                 : degrees > kAngleStepOneFrom  ? 1.0
                                                : small;
    // Coarse steps land on their own multiples, whatever the value started from.
    const double whole = std::floor(value);
    // 47 + 5 = 52 is cut to 50, and 128 + 10 = 138 to 130. Results of 45 or less are not snapped,
    // so 47 steps down to 42.
    if (value > kAngleStepTenFrom)
        value = whole - std::fmod(whole, 10.0);
    else if (value > kAngleStepFiveFrom)
        value = whole - std::fmod(whole, 5.0);
    // Clamping comes last because a snapped value can pass the limit: 178 goes to 188, snaps to
    // 180 and is held at 179.
    return std::clamp(value, kAngleStepMin, included ? kAngleStepMaxIncluded : kAngleStepMaxSide);
}

bool mcToolPanelModel::StepToolNumber(int& number, int direction) {
    const int stepped = direction > 0 ? number + 1 : number - 1;
    if (stepped < 0)
        return false;
    number = stepped;
    return true;
}

int mcToolPanelModel::StepStepoverPercent(double percent, int direction, bool finalPass) {
    constexpr double kFineStepsUpTo = 10.0;
    constexpr int kMaxFinalPassPercent = 99;
    // The limit of 10 belongs to the range being entered: 10 goes up to 12 but down to 9.
    // Truncation then drops any fraction, so 10.7 goes up to 12.
    const double step = (direction > 0 ? percent >= kFineStepsUpTo : percent > kFineStepsUpTo) ? 2.0 : 1.0;
    int stepped = int(std::trunc(percent + (direction > 0 ? step : -step)));
    if (stepped < 0)
        stepped = 1;
    if (finalPass)
        stepped = std::min(stepped, kMaxFinalPassPercent);
    return stepped;
}

bool mcToolPanelModel::SetUnits(bool inMM) {
    if (!UnitsEditable() && inMM != m_data.InMM)
        return false;
    // Only the unit changes; the lengths keep their numbers, so a diameter of 12 stays 12.
    m_data.InMM = inMM;
    return true;
}

mcFormProfileStatus mcToolPanelModel::TakeFormProfile(const zdContour* drawn) {
    if (!drawn || drawn->IsEmpty())
        return mcFormProfileStatus::NoVector;
    if (!drawn->IsOpen())
        return mcFormProfileStatus::NotOpen;
    // Judged before the vector's box, whose curves a hostile vector makes costly too.
    const std::unique_ptr<BulgePolyline> record = BulgePolyline::CreateFromContour(drawn);
    if (!record || !mcTool::ProfileFitsFacetBudget(*record, m_job.InMM()))
        return mcFormProfileStatus::TooDetailed;
    const geBox2 box = drawn->BoundingBox2D();
    const double minSize = m_job.ByUnits(kFormProfileMinSizeMM, kFormProfileMinSizeInch);
    const double corner = m_job.ByUnits(kFormProfileCornerMM, kFormProfileCornerInch);
    const double width = box.max.x - box.min.x;
    const double height = box.max.y - box.min.y;
    // Written as negated comparisons so that a NaN size is refused too.
    if (!(width >= minSize) || !(height >= minSize))
        return mcFormProfileStatus::TooSmall;
    auto near = [corner](const gePoint2& a, const gePoint2& b) {
        return std::hypot(a.x - b.x, a.y - b.y) <= corner;
    };
    const gePoint2 start = drawn->StartPoint2D();
    const gePoint2 end = drawn->EndPoint2D();
    std::unique_ptr<zdContour> profile = drawn->Clone();
    // The minimum size is about ten times the corner tolerance, so one end cannot be near both
    // corners and at most one of these is true.
    const bool tipFirst = near(start, box.min) && near(end, box.max);
    const bool topFirst = near(start, box.max) && near(end, box.min);
    if (!tipFirst && !topFirst)
        return mcFormProfileStatus::EndsOffCorners;
    if (topFirst)
        profile->Reverse();
    // Read after the possible reversal, so the start is the tip; the shift puts it at the origin.
    const gePoint2 tip = profile->StartPoint2D();
    profile->Transform(TranslationMatrix2D(geVector2(-tip.x, -tip.y)));
    // The working values change only from here on, so a refused vector leaves the previous state
    // intact. A width of 10 gives a diameter of 20 and a pass depth of 2.5.
    m_formProfile = std::move(profile);
    m_type = FORM_TOOL;
    m_data.InMM = m_job.InMM();
    m_data.ToolDia = 2.0 * width;
    m_data.Stepdown = width / 4.0;
    return mcFormProfileStatus::Ok;
}

std::unique_ptr<mcTool> mcToolPanelModel::CreateTool() const {
    mcToolData data = m_data;
    std::unique_ptr<mcTool> tool;
    switch (m_type) {
    case BALL_NOSE:
        tool = std::make_unique<mcBallNoseTool>(data);
        break;
    case END_MILL:
        tool = std::make_unique<mcEndMillTool>(data);
        break;
    case VBIT:
        tool = std::make_unique<mcVBitTool>(m_angle, data);
        break;
    case ENGRAVING:
        tool = std::make_unique<mcEngravingTool>(m_angle, m_flatDiameter, data);
        break;
    case THROUGH_DRILL:
        // A drill is given its plunge rate as feed rate too; this edits the local copy, so the
        // feed field keeps its own value.
        data.FeedRate = data.PlungeRate;
        tool = std::make_unique<mcDrillTool>(data, m_angle);
        break;
    case FORM_TOOL:
        if (m_formProfile)
            tool = std::make_unique<mcFormTool>(m_formProfile.get(), data);
        else if (m_shownProfile)
            tool = std::make_unique<mcFormTool>(m_shownProfile.get(), data);
        break;
    case TOOL_GROUP_START:
    case TOOL_GROUP_END:
        tool = std::make_unique<mcToolGroupMarker>(m_type, data);
        break;
    // A type without a case ends up null, as does a form tool with neither profile.
    default:
        break;
    }
    // Comes after construction so that a name in the data replaces one set by the constructor,
    // such as a marker's "New Group".
    if (tool && m_data.HasName())
        tool->SetName(mcWindows1252::Decode(m_data.GetName()));
    return tool;
}

QString mcToolPanelModel::PassDepthError(const mcTool& tool) {
    const bool inMM = tool.InMM();
    const double depth = tool.GetFullWidthDepth(inMM);
    const double stepdown = tool.GetData().Stepdown;
    // A depth that is not positive sets no limit. With a cutting depth of 6, a pass depth of
    // 6.0005 passes within the slack, while 6.01 is refused.
    if (!(depth > 0.0) || stepdown <= depth + kPassDepthSlack)
        return QString();
    const QString unit = mcNameUnit(inMM, false);
    return mcToolString(kToolInvalidHeadingId, kToolInvalidHeadingText) +
           mcFillPattern(mcToolString(kPassDepthTooDeepId, kPassDepthTooDeepText),
                         {DepthNumber(stepdown), unit, DepthNumber(depth), unit});
}

QString mcToolPanelModel::DuplicateNumberWarning(const mcToolEntries& entries, const mcTool& tool,
                                                 const mcTool* replaced) {
    for (const auto& entry : entries) {
        const mcTool* other = entry.get();
        // Markers are skipped because their numbers select no cutter, and `replaced` because the
        // new tool takes its place.
        if (other == replaced || other == &tool || mcToolGroups::IsStart(other) || mcToolGroups::IsEnd(other))
            continue;
        // Entries describing the same cutter may share a number; the first one that differs is
        // reported and the search stops.
        if (other->GetData().ToolNumber != tool.GetData().ToolNumber || tool.IsSameTool(other))
            continue;
        return mcFillPattern(QString::fromLatin1(kDuplicateToolNumberText),
                             {QString::number(tool.GetData().ToolNumber), other->GetName()});
    }
    return QString();
}

QString mcToolPanelModel::NameWarning(const QString& name) {
    if (mcWindows1252::CanEncode(name))
        return QString();
    return mcFillPattern(QString::fromLatin1(kToolNameUnmappedText), {name});
}
