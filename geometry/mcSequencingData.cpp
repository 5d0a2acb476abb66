/*
 * Keeps an ordered list of distinct strategy numbers and converts it to and from one options text.
 * Both stores use that text: ReadParameters and WriteParameters with a parameter object,
 * LoadSettings and SaveSettings with a profile section. The contour UUID goes to the parameter
 * object alone, so loading settings leaves it nil. Both readers clear first, because ParseOptions
 * appends.
 */
#include "geometry/mcSequencingData.h"

#include "util/utParameterObject.h"
#include "util/utProfile.h"
#include "util/utUuid.h"

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {
// These names are the stored format; renaming one leaves the values saved under the old name
// unread.
const QString kParamVersion = QStringLiteral("_mcsdVersion");
const QString kParamInMM = QStringLiteral("_mcsdInMM");
const QString kParamOptions = QStringLiteral("_mcsdSequenceOptions");
const QString kParamContour = QStringLiteral("_mcsdSequenceContourUUID");
const QString kSetVersion = QStringLiteral("sequencingVersion");
const QString kSetInMM = QStringLiteral("sequencingInMM");
const QString kSetOptions = QStringLiteral("sequencingSequenceOptions");
// Read in place of an absent "sequencingVersion".
constexpr int kNoSettingsVersion = 999;

// The token's leading integer as C's atoi reads it (blanks, a sign, digits); 0 when there is
// none.  Values beyond int are clamped, which puts them out of any valid range.
long long LeadingInteger(const QString& token) {
    const QByteArray bytes = token.toUtf8();
    const long long value = std::strtoll(bytes.constData(), nullptr, 10);
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}
} // namespace

mcSequencingData& mcSequencingData::operator=(const mcSequencingData& other) {
    // Without this, Clear would empty the source too.
    if (this == &other)
        return *this;
    Clear();
    SequenceContourUUID = other.SequenceContourUUID;
    for (int type : other.m_types)
        AddSequenceType(type);
    return *this;
}

mcSequencingData::~mcSequencingData() = default;

bool mcSequencingData::HasSequenceType(int type) const {
    return std::find(m_types.begin(), m_types.end(), type) != m_types.end();
}

void mcSequencingData::AddSequenceType(int type) {
    if (!HasSequenceType(type))
        m_types.push_back(type);
}

void mcSequencingData::Clear() {
    m_types.clear();
    utUuidCreateNil(&SequenceContourUUID);
}

// Switching a strategy off and on again moves it to the end: 0, 2, 6 becomes 2, 6, 0. One erase is
// enough because AddSequenceType admits no duplicates.
void mcSequencingData::SetSequenceType(int type, bool on) {
    if (on) {
        AddSequenceType(type);
        return;
    }
    const auto it = std::find(m_types.begin(), m_types.end(), type);
    if (it != m_types.end())
        m_types.erase(it);
}

// The kind is not a strategy number: kind 1 lists strategy 2, and kind 4 lists 0, 2, 6. Another
// number, such as 3, leaves the list empty.
void mcSequencingData::SetPreset(int kind) {
    Clear();
    if (kind == 0 || kind == kPresetAll)
        AddSequenceType(kSequenceLeftToRight);
    if (kind == 1 || kind == kPresetAll)
        AddSequenceType(kSequenceBottomToTop);
    if (kind == 2 || kind == kPresetAll)
        AddSequenceType(kSequenceGrid);
}

// An empty list gives "V1|0|", which ParseOptions accepts.
QString mcSequencingData::FormatOptions() const {
    QString text = QString::asprintf("V%d|%d|", kVersion, GetSequenceTypeCount());
    for (int type : m_types)
        text += QString::asprintf("%d|", type);
    return text;
}

bool mcSequencingData::ParseOptions(const QString& text) {
    const QStringList tokens = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (tokens.isEmpty() || !tokens.front().startsWith(QLatin1Char('V')) ||
        LeadingInteger(tokens.front().mid(1)) != kVersion)
        return false;
    // The count comes next; the strategies that follow it are counted as they are read.
    if (tokens.size() < 2)
        return false;
    // The count is not compared, so "V1|9|0|" yields the single strategy 0. In "V1|2|0|11|" the 0
    // is added, then 11 is out of range and the list is emptied, including what it held before the
    // call.
    for (qsizetype i = 2; i < tokens.size(); ++i) {
        const long long type = LeadingInteger(tokens[i]);
        if (type < kMinSequenceType || type > kMaxSequenceType) {
            m_types.clear();
            return false;
        }
        AddSequenceType(int(type));
    }
    return true;
}

bool mcSequencingData::HasParameters(utParameterObject* holder) {
    return holder && holder->ParameterExists(kParamVersion, UTP_INT);
}

bool mcSequencingData::ReadParameters(utParameterObject* holder, const utJobContext& job) {
    if (!HasParameters(holder))
        return false;
    Clear();
    holder->GetBool(kParamInMM, job.InMM(), true);
    // The result is not passed on: with a rejected text this method still returns true, and the
    // list is empty.
    ParseOptions(holder->GetString(kParamOptions, QString(), true));
    // The fallback is the nil UUID that Clear has just set.
    SequenceContourUUID = holder->GetUuid(kParamContour, SequenceContourUUID, true);
    return true;
}

bool mcSequencingData::WriteParameters(utParameterObject* holder, const utJobContext& job) const {
    if (!holder)
        return false;
    holder->SetInt(kParamVersion, kVersion);
    holder->SetBool(kParamInMM, job.InMM());
    holder->SetString(kParamOptions, FormatOptions());
    holder->SetUuid(kParamContour, SequenceContourUUID);
    return true;
}

void mcSequencingData::SaveSettings(const QString& section, const utJobContext& job) const {
    if (section.isEmpty())
        return;
    utWriteProfileInt(section, kSetVersion, kVersion);
    utWriteProfileBool(section, kSetInMM, job.InMM());
    utWriteProfileString(section, kSetOptions, FormatOptions());
}

void mcSequencingData::LoadSettings(const QString& section) {
    // Absent settings leave the current options as they are; a stored 999 would count as absent.
    if (section.isEmpty() || utGetProfileInt(section, kSetVersion, kNoSettingsVersion) == kNoSettingsVersion)
        return;
    Clear();
    ParseOptions(utGetProfileString(section, kSetOptions, QString()));
}
