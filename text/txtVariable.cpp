/*
 * Finds "!!name!!" markers in a text block, builds a variable for each, and turns numbers into the
 * text a variable displays. CollectVariables walks the block through FindVariable, which tries
 * MatchVariableAt at one position after another; each match goes into a list that owns it. In a
 * variable, value is the display text and FormatNumber produces it for numbers, while a counter
 * also keeps its number in currentValue. Both Serialize methods must read their fields in the
 * order they write them.
 */
#include "text/txtVariable.h"

#include "platform/Archive.h"
#include "text/txtBlock.h"
#include "text/txtFont.h"
#include "util/utNumberText.h"

#include <cmath>

GX_IMPLEMENT_SERIAL(txtVariable, SerialObject, 1)
GX_IMPLEMENT_SERIAL(txtVariableList, SerialObject, 1)

namespace {
constexpr int32_t kVariableVersion = 1;
constexpr int32_t kVariableListVersion = 1;
constexpr char16_t kDelimiter = u'!';
constexpr size_t kMinVariableReferenceBytes = 2;
// Integers up to this size print through a 64-bit integer; larger ones (and NaN) as doubles.
constexpr double kLargestExactInteger = 9.0e18;

bool IsDelimiterAt(const txtBlock& block, const txtPosition& p) {
    const txtChar* c = p.GetChar(block);
    return c && c->Code() == kDelimiter;
}

int CharacterCount(const txtBlock& block) {
    int n = 0;
    for (int i = 0; i < block.GetLineCount(); ++i)
        n += block.GetLine(i)->GetCharCount();
    return n;
}
} // namespace

txtVariable::txtVariable(const QString& name_, const UUID& blockId_, const txtPosition& start_,
                         const txtPosition& end_, int32_t type_)
    : name(name_), type(type_), blockId(blockId_), start(start_), end(end_) {}

// Minimum digits count only when there are no decimals, and a minus sign takes up one of them.
// With minimumDigits 3, 7.9 gives "007" and -5 gives "-05".
void txtVariable::FormatNumber(double x) {
    if (decimals > 0) {
        value = utDoubleToText(x, 0, decimals, decimals);
        return;
    }
    double whole = std::trunc(x);
    if (whole == 0.0)
        whole = 0.0; // no "-0"
    // The limit lies below 2^63 (about 9.22e18), so the cast to long long cannot overflow.
    value = std::abs(whole) < kLargestExactInteger ? QString::number(static_cast<long long>(whole))
                                                   : QString::number(whole, 'f', 0);
    if (minimumDigits > 0) {
        const bool negative = value.startsWith(u'-');
        QString digits = negative ? value.mid(1) : value;
        while (digits.size() + (negative ? 1 : 0) < minimumDigits)
            digits.prepend(u'0');
        value = negative ? QStringLiteral("-") + digits : digits;
    }
}

void txtVariable::Increment() {
    if (type != kTxtVariableCounter)
        return;
    currentValue += increment;
    FormatNumber(currentValue);
}

// The start value is itself shown: with start 10 and increment 5 this gives "10", and the next
// Increment gives "15".
void txtVariable::ResetCounter() {
    if (type != kTxtVariableCounter)
        return;
    currentValue = startValue;
    FormatNumber(currentValue);
}

// Leaves currentValue as it is: the new increment acts from the next Increment, the new start
// value only from the next ResetCounter.
void txtVariable::SetCounter(double startValue_, double increment_) {
    startValue = startValue_;
    increment = increment_;
    FormatNumber(currentValue);
}

void txtVariable::SetDecimals(int32_t n) {
    decimals = n;
    // Only a counter keeps its number, so only its text can be rebuilt here; a number variable
    // shows the change when it is next formatted.
    if (type == kTxtVariableCounter)
        FormatNumber(currentValue);
}

void txtVariable::SetMinimumDigits(int32_t n) {
    minimumDigits = n;
    if (type == kTxtVariableCounter)
        FormatNumber(currentValue);
}

void txtVariable::SetValueText(const QString& text) {
    if (type != kTxtVariableText)
        FormatNumber(TxtLeadingDouble(text));
    else
        value = text;
}

void txtVariable::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVariableVersion << name << type << value << blockId;
        start.Serialize(ar);
        end.Serialize(ar);
        ar << minimumDigits << decimals << startValue << increment << currentValue << assignedColumn;
        return;
    }
    if (ar.Read<int32_t>() != kVariableVersion)
        ThrowWrongVersion("txtVariable::Serialize");
    ar >> name >> type >> value >> blockId;
    start.Serialize(ar);
    end.Serialize(ar);
    ar >> minimumDigits >> decimals;
    startValue = ar.ReadFinite("txtVariable::startValue");
    increment = ar.ReadFinite("txtVariable::increment");
    currentValue = ar.ReadFinite("txtVariable::currentValue");
    ar >> assignedColumn;
}

// Scans in list order, so the first of several variables with the same name wins. The list keeps
// ownership of the result.
txtVariable* txtVariableList::FindByName(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    for (const auto& v : m_variables)
        if (v->name == name)
            return v.get();
    return nullptr;
}

void txtVariableList::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVariableListVersion << true << int32_t(m_variables.size());
        for (const auto& v : m_variables)
            ar.WriteObject(v.get());
        return;
    }
    if (ar.Read<int32_t>() != kVariableListVersion)
        ThrowWrongVersion("txtVariableList::Serialize");
    ar.Read<bool>(); // a list read back owns its variables whatever was stored
    const int32_t count = ar.ReadBoundedCount(kMinVariableReferenceBytes);
    // Done after the version and count are read, so a wrong version leaves the old contents in
    // place; a failure further down leaves a partly filled list.
    m_variables.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<txtVariable> v(ar.ReadObject<txtVariable>());
        // FindByName dereferences each entry, so a null must not get in here.
        if (!v)
            throw ArchiveError("txtVariableList::Serialize - null variable");
        m_variables.push_back(std::move(v));
    }
}

// Walks a copy of p through both opening marks, the name and both closing marks, all on one line.
// For "!!Number!!" q ends on the last "!", which becomes the variable's end. A name cannot contain
// "!": in "!!a!b!!" the mark after "a" is taken as closing, "b" follows it, and the match fails.
std::unique_ptr<txtVariable> MatchVariableAt(const txtBlock& block, const txtPosition& p) {
    txtPosition q = p;
    if (!IsDelimiterAt(block, q) || !q.Next(block) || !IsDelimiterAt(block, q) || !q.IsSameLine(p) ||
        !q.Next(block))
        return nullptr;
    QString name;
    while (true) {
        if (!q.IsSameLine(p))
            return nullptr;
        const txtChar* c = q.GetChar(block);
        if (!c)
            return nullptr;
        if (c->Code() == kDelimiter)
            break;
        name.append(QChar(char16_t(c->Code())));
        if (!q.Next(block))
            return nullptr;
    }
    if (!q.Next(block) || !q.IsSameLine(p) || !IsDelimiterAt(block, q))
        return nullptr;
    // "!! Number !!" and "!!Number!!" give the same name, while start and end still span the
    // blanks. "!!!!" has no name and is refused.
    name = name.trimmed();
    if (name.isEmpty())
        return nullptr;
    return std::make_unique<txtVariable>(name, block.GetId(), p, q, kTxtVariableText);
}

// After a match p rests on its last "!", and the next search resumes there; after a failure p
// stays wherever the walk stopped. The limit of twice the character count bounds the loop
// independently of Next, and an empty block gets no tries at all.
std::unique_ptr<txtVariable> FindVariable(const txtBlock& block, txtPosition& p) {
    const int n = CharacterCount(block);
    for (int tries = 0; tries < 2 * n; ++tries) {
        if (auto v = MatchVariableAt(block, p)) {
            p = v->end;
            return v;
        }
        if (!p.Next(block))
            return nullptr;
    }
    return nullptr;
}

// Adds to whatever the list already holds, including repeated names, and returns true even if no
// variable was found.
bool CollectVariables(const txtBlock& block, txtVariableList& list) {
    txtPosition p;
    if (!p.First(block))
        return false;
    while (auto v = FindVariable(block, p))
        list.Add(std::move(v));
    return true;
}
