/*
 * Keeps one cutter's cutting data and carries it between records, the archive and the settings
 * section, checking it and naming its rate units on the way. Lengths follow InMM while the two
 * rates follow RateUnits, so each kind has its own conversion path. Both public checks run the
 * same field tests and differ in whether a failure is reported. The archive form is positional and
 * grows at its end: storing and loading must keep the same order, and each later field is read
 * only from the version that has it.
 */
#include "machining/mcToolData.h"

#include "machining/mcToolText.h"
#include "machining/mcUnits.h"
#include "platform/Archive.h"
#include "util/utDiagnostics.h"
#include "util/utProfile.h"

#include <array>

GX_IMPLEMENT_DYNAMIC(mcToolData, SerialObject)

namespace {
constexpr unsigned kInvalidHeadingId = 230;
constexpr unsigned kDiameterErrorId = 231;
constexpr unsigned kPassDepthErrorId = 233;
constexpr unsigned kSpindleErrorId = 234;
constexpr unsigned kFeedErrorId = 235;
constexpr unsigned kPlungeErrorId = 236;
constexpr unsigned kStepoverErrorId = 533;
constexpr unsigned kClearStepoverErrorId = 534;
// Windows MB_USERICON: the message box shows the program's own icon.
constexpr unsigned kInvalidDataBoxStyle = 0x80;

// The lock is a named parameter, not a field, so it travels with CopyParameters and with the
// archive's parameter block.
constexpr const char* kLockedParameter = "ToolIsLocked";

struct RateUnitText {
    unsigned id;
    const char* text;
};
// Indexed by the mcFeedRateUnits value, so the rows must stay in the enum's order: row 4 is
// INCHES_MIN, "inches/min".
constexpr std::array<RateUnitText, 6> kRateUnitTexts{{{174, "mm/sec"},
                                                      {175, "mm/min"},
                                                      {176, "m/min"},
                                                      {177, "inches/sec"},
                                                      {178, "inches/min"},
                                                      {179, "feet/min"}}};

// Millimetres per second in one of each unit.
double MMPerSecond(int units) {
    switch (units) {
    case MM_SEC:
        return 1.0;
    case MM_MIN:
        return 1.0 / kMcSecondsPerMinute;
    case METRES_MIN:
        return kMcMMPerMetre / kMcSecondsPerMinute;
    case INCHES_SEC:
        return kMcInchToMM;
    case INCHES_MIN:
        return kMcInchToMM / kMcSecondsPerMinute;
    case FEET_MIN:
        return kMcInchToMM * kMcInchesPerFoot / kMcSecondsPerMinute;
    // ConvertRate divides by this result, so it turns unknown units away before calling here.
    default:
        return 0.0;
    }
}
} // namespace

mcToolData::mcToolData() = default;
mcToolData::~mcToolData() = default;

// An empty string is still a name: HasName is then true and GetName returns "", whereas null
// leaves no name at all.
void mcToolData::SetName(const char* name) {
    if (name)
        m_name = QByteArray(name);
    else
        m_name.reset();
}

void mcToolData::CopyFrom(const mcToolData& source, bool inMM) {
    // A record converted in place goes through a temporary, so that nothing is read from the
    // source while it is being overwritten.
    if (&source == this) {
        const mcToolData copy(source);
        CopyFrom(copy, inMM);
        return;
    }
    InMM = source.InMM;
    ToolDia = source.ToolDia;
    Stepdown = source.Stepdown;
    Stepover = source.Stepover;
    ClearStepover = source.ClearStepover;
    FeedRate = source.FeedRate;
    PlungeRate = source.PlungeRate;
    RateUnits = source.RateUnits;
    SpindleSpeed = source.SpindleSpeed;
    ToolNumber = source.ToolNumber;
    m_name = source.m_name;
    ToolDia = mcConvertLength(ToolDia, InMM, inMM);
    Stepdown = mcConvertLength(Stepdown, InMM, inMM);
    Stepover = mcConvertLength(Stepover, InMM, inMM);
    ClearStepover = mcConvertLength(ClearStepover, InMM, inMM);
    // Must follow the conversions, which need InMM to hold the source's unit. Set earlier, both
    // units would be equal and a 0.25 inch diameter would stay 0.25 instead of becoming 6.35 mm.
    InMM = inMM;
    m_notes = source.m_notes;
    m_groupPath = source.m_groupPath;
    CopyParameters(&source);
}

bool mcToolData::Validate(bool showMessage, bool testStepover, bool testClearStepover,
                          QString* errors) const {
    if (showMessage)
        return Validate(utDefaultDiagnosticSink(), testStepover, testClearStepover, errors);
    QString lines;
    const bool valid = CheckFields(testStepover, testClearStepover, lines);
    if (errors)
        *errors += lines;
    return valid;
}

bool mcToolData::Validate(utDiagnosticSink& diagnostics, bool testStepover, bool testClearStepover,
                          QString* errors) const {
    QString lines;
    const bool valid = CheckFields(testStepover, testClearStepover, lines);
    if (errors)
        *errors += lines;
    if (!valid)
        diagnostics.Report(
            {"ToolDataInvalid",
             {lines},
             mcToolString(kInvalidHeadingId,
                          "<h2><font color='maroon'>Tool data is invalid ...</font></h2><br><hr><br>\n") +
                 lines,
             kInvalidDataBoxStyle});
    return valid;
}

// Goes on after a failure, so that one pass collects a line for each field the user has to
// correct. The form !(x > 0) also fails a NaN, which x <= 0 would let through.
bool mcToolData::CheckFields(bool testStepover, bool testClearStepover, QString& lines) const {
    bool valid = true;
    auto fail = [&](unsigned id, const char* text) {
        lines += mcToolString(id, text);
        valid = false;
    };
    if (!(ToolDia > 0.0))
        fail(kDiameterErrorId, "Diameter must be greater than 0.0\n");
    if (!(Stepdown > 0.0))
        fail(kPassDepthErrorId, "Pass depth must be greater than 0.0\n");
    // The clearance step-over is looked at only when testStepover is set as well and the step-over
    // itself has passed.
    if (testStepover) {
        // A step-over equal to the diameter passes: on a 6.0 cutter 6.0 is accepted and 6.1 fails.
        if (!(Stepover > 0.0) || Stepover > ToolDia)
            fail(kStepoverErrorId, "Stepover must be greater than zero and less than the tool diameter\n");
        else if (testClearStepover && (!(ClearStepover > 0.0) || ClearStepover > ToolDia))
            fail(kClearStepoverErrorId,
                 "Clearance stepover must be greater than zero and less than the tool diameter\n");
    }
    if (!(FeedRate > 0.0))
        fail(kFeedErrorId, "Feed rate must be greater than 0.0\n");
    if (!(PlungeRate > 0.0))
        fail(kPlungeErrorId, "Plunge rate must be greater than 0.0\n");
    if (!(SpindleSpeed > 0))
        fail(kSpindleErrorId, "Spindle speed must be greater than 0\n");

    return valid;
}

void mcToolData::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << InMM << ToolDia << Stepdown << Stepover << FeedRate << PlungeRate
           << int32_t(RateUnits) << int32_t(SpindleSpeed) << int32_t(ToolNumber);
        // The stored length counts the terminating zero: "End" is written as 4 and four bytes, an
        // empty name as 1 and a single zero byte, no name as 0.
        if (m_name) {
            ar << int32_t(m_name->size() + 1);
            ar.Write(m_name->constData(), size_t(m_name->size()) + 1);
        } else {
            ar << int32_t(0);
        }
        ar << ClearStepover;
        ParametersSerialize(ar);
        ar << m_notes << m_groupPath;
        return;
    }

    const int32_t version = ar.ReadVersion(kVersion, "mcToolData::Serialize");
    ar >> InMM >> ToolDia >> Stepdown >> Stepover >> FeedRate >> PlungeRate;
    RateUnits = ar.Read<int32_t>();
    // Both rates are meaningless without a known unit, so the load stops here.
    if (!IsValidRateUnits(RateUnits))
        throw ArchiveError("mcToolData::Serialize - rate units " + std::to_string(RateUnits) +
                           " out of range");
    SpindleSpeed = ar.Read<int32_t>();
    ToolNumber = ar.Read<int32_t>();

    const int32_t nameLength = ar.Read<int32_t>();
    if (nameLength < 0)
        throw ArchiveError("mcToolData::Serialize - negative name length");
    if (nameLength == 0) {
        m_name.reset();
    } else {
        const QByteArray bytes = ar.ReadBytes(size_t(nameLength));
        // The length is at least 1 in this branch, so there is a last byte to test.
        if (bytes.back() != '\0')
            throw ArchiveError("mcToolData::Serialize - the name has no terminating zero");
        m_name = QByteArray(bytes.constData()); // up to the first zero, as the text was written
    }

    // Version 1 has no clearance step-over and takes the step-over, already read above.
    ClearStepover = version >= 2 ? ar.Read<double>() : Stepover;
    if (version >= 3) {
        // The stored block replaces the parameters the record held. Forms before version 3 have no
        // block and leave them alone, just as missing notes or a missing group path leave the
        // present text.
        m_parameters.DeleteAll();
        ParametersSerialize(ar);
    }
    if (version >= 4)
        m_notes = ar.ReadString();
    if (version >= 5)
        m_groupPath = ar.ReadString();
}

void mcToolData::SaveToProfile(const QString& section) const {
    utWriteProfileBool(section, QStringLiteral("ToolInMM"), InMM);
    utWriteProfileDouble(section, QStringLiteral("ToolDia"), ToolDia);
    utWriteProfileDouble(section, QStringLiteral("Stepdown"), Stepdown);
    utWriteProfileDouble(section, QStringLiteral("Stepover"), Stepover);
    utWriteProfileDouble(section, QStringLiteral("ClearStepover"), ClearStepover);
    utWriteProfileDouble(section, QStringLiteral("FeedRate"), FeedRate);
    utWriteProfileDouble(section, QStringLiteral("PlungeRate"), PlungeRate);
    utWriteProfileInt(section, QStringLiteral("RateUnits"), RateUnits);
    utWriteProfileInt(section, QStringLiteral("SpindleSpeed"), SpindleSpeed);
    utWriteProfileInt(section, QStringLiteral("ToolNumber"), ToolNumber);
}

void mcToolData::LoadFromProfile(const QString& section) {
    InMM = utGetProfileBool(section, QStringLiteral("ToolInMM"), InMM);
    ToolDia = utGetProfileDouble(section, QStringLiteral("ToolDia"), ToolDia);
    Stepdown = utGetProfileDouble(section, QStringLiteral("Stepdown"), Stepdown);
    Stepover = utGetProfileDouble(section, QStringLiteral("Stepover"), Stepover);
    // Falls back to the Stepover just loaded, so these two lines must keep their order: with
    // Stepover 3 and no ClearStepover key the result is 3, whatever the field held before.
    ClearStepover = utGetProfileDouble(section, QStringLiteral("ClearStepover"), Stepover);
    FeedRate = utGetProfileDouble(section, QStringLiteral("FeedRate"), FeedRate);
    PlungeRate = utGetProfileDouble(section, QStringLiteral("PlungeRate"), PlungeRate);
    RateUnits = utGetProfileInt(section, QStringLiteral("RateUnits"), RateUnits);
    SpindleSpeed = utGetProfileInt(section, QStringLiteral("SpindleSpeed"), SpindleSpeed);
    ToolNumber = utGetProfileInt(section, QStringLiteral("ToolNumber"), ToolNumber);
}

QString mcToolData::GetRateUnitsText() const {
    return RateUnitsText(RateUnits);
}

QString mcToolData::RateUnitsText(int units) {
    if (!IsValidRateUnits(units))
        return QStringLiteral("?");
    const RateUnitText& t = kRateUnitTexts[size_t(units)];
    return mcToolString(t.id, t.text);
}

double mcToolData::ConvertRate(double rate, int fromUnits, int toUnits) {
    // Equal units return the rate untouched, without rounding from the multiplication and
    // division.
    if (fromUnits == toUnits || !IsValidRateUnits(fromUnits) || !IsValidRateUnits(toUnits))
        return rate;
    // 60 inches/min to mm/sec gives 60 * (25.4 / 60) / 1 = 25.4; 1200 mm/min to m/min gives 20 /
    // (1000 / 60) = 1.2.
    return rate * MMPerSecond(fromUnits) / MMPerSecond(toUnits);
}

bool mcToolData::IsLocked() const {
    // With no such bool parameter the pointer is null and the tool counts as unlocked, the same
    // answer as for a stored false.
    const utParameter* p = m_parameters.FindParameter(QString::fromLatin1(kLockedParameter), UTP_BOOL);
    return p && p->GetBool();
}

void mcToolData::SetLocked(bool locked) {
    SetBool(QString::fromLatin1(kLockedParameter), locked);
}
