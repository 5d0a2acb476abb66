/*
 * Holds a run of characters of one kind, spaces or non-spaces, and works out its measures from
 * them on every call, so nothing needs refreshing after a character is scaled or spaced. AddChar
 * keeps the run uniform by asking Accepts, whereas Serialize restores the stored characters
 * directly.
 */
#include "text/txtWord.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(txtWord, SerialObject, 1)

namespace {
constexpr int32_t kWordVersion = 1;
constexpr size_t kMinCharReferenceBytes = 2;
} // namespace

txtWord::txtWord() = default;
txtWord::~txtWord() = default;

// The empty test has to stand on its own: IsSpace is false for an empty word, which would
// otherwise refuse a leading space.
bool txtWord::Accepts(const txtChar& c) const {
    return m_chars.empty() || c.IsSpace() == IsSpace();
}

bool txtWord::AddChar(std::unique_ptr<txtChar> c) {
    if (!c || !c->HasOutline() || !Accepts(*c))
        return false;
    m_chars.push_back(std::move(c));
    return true;
}

double txtWord::GetWidth() const {
    double w = 0.0;
    for (const auto& c : m_chars)
        w += c->GetAdvance();
    return w;
}

bool txtWord::IsSpace() const {
    if (m_chars.empty())
        return false;
    for (const auto& c : m_chars)
        if (!c->IsSpace())
            return false;
    return true;
}

// Half the ink width less the centre offset of the first character: width 10 and offset 6 give -1.
double txtWord::GetLeadingAdjust() const {
    if (m_chars.empty())
        return 0.0;
    const txtChar& c = *m_chars.front();
    return c.InkWidth() / 2.0 - c.CentreOffset();
}

// What the last character's advance leaves beyond its ink: with advance 12, extra spacing 1, ink
// width 10 and centre offset 6, 13 - 11 = 2.
double txtWord::GetTrailingAdjust() const {
    if (m_chars.empty())
        return 0.0;
    const txtChar& c = *m_chars.back();
    return c.ExtraSpacing() + c.RawAdvance() - (c.InkWidth() / 2.0 + c.CentreOffset());
}

double txtWord::GetHeight() const {
    double h = 0.0;
    for (const auto& c : m_chars)
        h = std::max(h, c->GetHeight());
    return h;
}

double txtWord::GetTop() const {
    double t = 0.0;
    for (const auto& c : m_chars)
        t = std::max(t, c->GetTop());
    return t;
}

// Both start at zero, so top is never negative and bottom never positive: extents (7, 1) and (5,
// -2) give 7 and -2.
void txtWord::GetVerticalExtent(double& top, double& bottom) const {
    top = bottom = 0.0;
    for (const auto& c : m_chars) {
        double t = 0.0, b = 0.0;
        c->GetVerticalExtent(t, b);
        top = std::max(top, t);
        bottom = std::min(bottom, b);
    }
}

void txtWord::AddLetterSpacing(double s) {
    for (auto& c : m_chars)
        c->AddExtraSpacing(s);
}

void txtWord::Scale(const txtScaleFactors& f) {
    for (auto& c : m_chars)
        c->Scale(f);
}

txtChar* txtWord::GetChar(int index) const {
    return index >= 0 && index < Count() ? m_chars[size_t(index)].get() : nullptr;
}

void txtWord::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kWordVersion << int32_t(m_chars.size());
        for (const auto& c : m_chars)
            ar.WriteObject(c.get());
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version != kWordVersion)
        ThrowWrongVersion("txtWord::Serialize");
    const int32_t count = ar.ReadBoundedCount(kMinCharReferenceBytes);
    m_chars.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<txtChar> c(ar.ReadObject<txtChar>());
        // The measuring methods dereference each character without a test.
        if (!c)
            throw ArchiveError("txtWord::Serialize - null character");
        m_chars.push_back(std::move(c));
    }
}
