/*
 * Fetches the cutter texts from the string table, fills their placeholders and formats the numbers
 * that go into tool names.
 */
#include "machining/mcToolText.h"

#include "util/utAppServices.h"
#include "util/utNumberText.h"

namespace {
constexpr unsigned kMillimetresTextId = 125;
constexpr unsigned kInchesTextId = 126;
constexpr int kMMNameDecimals = 3;
constexpr int kInchNameDecimals = 4;
constexpr int kTipDecimals = 3;
constexpr int kAngleDecimals = 1;
} // namespace

QString mcToolString(unsigned id, const char* builtIn) {
    const QString text = LoadAppString(id);
    // Only a null text falls back; one that is empty but not null is returned as it is.
    return text.isNull() ? QString::fromLatin1(builtIn) : text;
}

QString mcFillPattern(const QString& pattern, std::initializer_list<QString> fields) {
    static const QString kField = QStringLiteral("%s");
    QString result;
    qsizetype from = 0;
    auto field = fields.begin();
    while (field != fields.end()) {
        const qsizetype at = pattern.indexOf(kField, from);
        if (at < 0)
            break;
        result += pattern.mid(from, at - from);
        result += *field++;
        // The search resumes in the pattern, past the placeholder, so a "%s" inside a field is not
        // filled in turn.
        from = at + kField.size();
    }
    // With "%s x %s" and the single field 6 the result is "6 x %s"; fields beyond the last
    // placeholder are dropped.
    result += pattern.mid(from);
    return result;
}

QString mcNameLength(double value, bool inMM) {
    return utDoubleToText(value, 1, inMM ? kMMNameDecimals : kInchNameDecimals, 0);
}

QString mcNameTip(double value) {
    return utDoubleToText(value, 1, kTipDecimals, 1);
}

QString mcNameAngle(double degrees) {
    return utDoubleToText(degrees, 1, kAngleDecimals, 0);
}

QString mcNameUnit(bool inMM, bool spaced) {
    if (inMM)
        return mcToolString(kMillimetresTextId, "mm");
    const QString inches = mcToolString(kInchesTextId, "inches");
    return spaced ? QLatin1Char(' ') + inches : inches;
}
