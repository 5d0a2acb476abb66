/*
 * Holds one line of text as a list of words and places its characters along a base curve.
 * AddChar() splits the incoming characters into words, and the measuring methods combine the
 * words' own figures. Walk() is the single place where character positions are computed: it moves
 * a cursor along the curve and hands each character with its matrix to a visitor, so the bounding
 * box and both outline methods agree on the layout. The font itself is not kept, only its
 * descriptor, together with the scale factors applied since.
 */
#include "text/txtLine.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "platform/Archive.h"
#include "text/txtBaseCurve.h"
#include "text/txtCurveCursor.h"
#include "text/txtFont.h"

#include <cmath>

GX_IMPLEMENT_SERIAL(txtLine, SerialObject, 1)

namespace {
constexpr int32_t kLineVersion = 1;
constexpr size_t kMinWordReferenceBytes = 2;
constexpr double kRadiansToDegrees = 180.0 / M_PI;
// Spacing edits never bring a gap below this fraction of the character's advance.
constexpr double kTxtMinGapFraction = 0.1;

txtCurveCursor StartCursor(const txtLinePlacement& where, double width) {
    txtCurveCursor cursor(*where.curve, -where.lineOffset, txtCursorStart::Start);
    if (where.justification == 1) {
        cursor.Reset(0.0, txtCursorStart::End);
        cursor.Advance(-width, false);
    } else if (where.justification == 2) {
        cursor.Reset(0.0, txtCursorStart::Middle);
        cursor.Advance(-width / 2.0, false);
    }
    return cursor;
}

geMatrix3 PlacementMatrix(const txtLinePlacement& where, const txtCurveCursor& cursor) {
    const gePoint2 p = cursor.GetPoint();
    geMatrix3 m = TranslationMatrix2D({p.x, p.y});
    if (where.followCurve) {
        const double degrees = AngleCCWBetween({0.0, -1.0}, cursor.GetNormal()) * kRadiansToDegrees;
        // Matrices apply from right to left: the character is first turned about its own origin,
        // then moved to the cursor, and last put through the caller's transform. Swapping the
        // first two would swing it around the curve's origin.
        m = m * RotationMatrix2D(gePoint2(0.0, 0.0), degrees);
    }
    if (where.transform)
        m = *where.transform * m;
    return m;
}

// Works on clones, so the line's own outlines stay unplaced and can be placed again. A character
// without an outline counts as success.
bool PlacedCopy(const txtChar& c, const geMatrix3& m, zdContourGroup& target) {
    if (!c.Outline())
        return true;
    for (const zdContour* contour : c.Outline()->Contours()) {
        std::unique_ptr<zdContour> copy = contour->Clone();
        if (!copy)
            return false;
        copy->Transform(m);
        target.AddTail(std::move(copy));
    }
    return true;
}
} // namespace

txtLine::txtLine() = default;

txtLine::txtLine(txtBlock* block, double spacing, const txtFont& font)
    : m_block(block), m_spacing(spacing), m_descriptor(font.GetDescriptor()) {}

txtLine::~txtLine() = default;

// Takes ownership, and a refused character is destroyed. A new word begins when the last one does
// not accept the character, so the words' own rule decides where the line is split.
bool txtLine::AddChar(std::unique_ptr<txtChar> c) {
    if (!c || !c->HasOutline())
        return false;
    if (m_words.empty() || !m_words.back()->Accepts(*c))
        m_words.push_back(std::make_unique<txtWord>());
    return m_words.back()->AddChar(std::move(c));
}

void txtLine::Trim(bool leading, bool trailing) {
    if (leading) {
        // Drops words that are empty or spaces until one with other characters is at the end; a
        // line of nothing but spaces ends up without words.
        while (!m_words.empty() && !(m_words.front()->Count() > 0 && !m_words.front()->IsSpace()))
            m_words.erase(m_words.begin());
    }
    if (trailing) {
        while (!m_words.empty() && !(m_words.back()->Count() > 0 && !m_words.back()->IsSpace()))
            m_words.pop_back();
    }
}

// A line without words also counts as blank.
bool txtLine::IsBlank() const {
    for (const auto& w : m_words)
        if (!w->IsSpace())
            return false;
    return true;
}

double txtLine::GetWidth() const {
    if (m_words.empty())
        return 0.0;
    double w = 0.0;
    for (const auto& word : m_words)
        w += word->GetWidth();
    // Only the outer ends of the line are corrected, by the first word's leading and the last
    // word's trailing adjustment; gaps between words count in full.
    return w + m_words.front()->GetLeadingAdjust() - m_words.back()->GetTrailingAdjust();
}

double txtLine::GetSpaceWidth() const {
    double w = 0.0;
    for (const auto& word : m_words)
        if (word->IsSpace())
            w += word->GetWidth();
    return w;
}

int txtLine::GetCharCount() const {
    int n = 0;
    for (const auto& word : m_words)
        n += word->Count();
    return n;
}

// Uses the tallest word, then the font's height from the descriptor, and finally 1.0, so callers
// never get zero. The descriptor keeps the unscaled height, hence the factor: a stored 2.5 with a
// y scale of 2 gives 5.
double txtLine::GetHeight() const {
    double h = 0.0;
    for (const auto& word : m_words)
        h = std::max(h, word->GetHeight());
    if (h != 0.0)
        return h;
    double height = 0.0, ascent = 0.0, descent = 0.0;
    if (!GetDescriptorMetrics(m_descriptor, height, ascent, descent))
        return 1.0;
    h = height * m_yScale;
    return h != 0.0 ? h : 1.0;
}

// Unlike GetHeight(), this ignores the characters and depends only on the descriptor and the y
// scale.
double txtLine::GetFontHeight() const {
    double height = 0.0, ascent = 0.0, descent = 0.0;
    if (!GetDescriptorMetrics(m_descriptor, height, ascent, descent) || height == 0.0)
        return 1.0;
    return height * m_yScale;
}

double txtLine::GetAscent() const {
    double top = 0.0;
    for (const auto& word : m_words)
        top = std::max(top, word->GetTop());
    return top != 0.0 ? top : GetHeight();
}

// For a line without words, false comes with usable values: the line height and 0.
bool txtLine::GetVerticalExtent(double& top, double& bottom) const {
    if (m_words.empty()) {
        top = GetHeight();
        bottom = 0.0;
        return false;
    }
    // Starting both at zero keeps the baseline inside the extent, so top is never negative and
    // bottom never positive.
    top = bottom = 0.0;
    for (const auto& word : m_words) {
        double t = 0.0, b = 0.0;
        word->GetVerticalExtent(t, b);
        top = std::max(top, t);
        bottom = std::min(bottom, b);
    }
    return true;
}

// The words are scaled at once, while the factors are multiplied up for heights taken from the
// descriptor and for the archive. Scaling by 2 and then by 0.5 leaves a factor of 1.
void txtLine::Scale(const txtScaleFactors& f) {
    m_xScale *= f.x;
    m_yScale *= f.y;
    m_spacingScale *= f.spacing;
    m_spaceScale *= f.space;
    for (auto& word : m_words)
        word->Scale(f);
}

void txtLine::AddLetterSpacing(double s) {
    for (auto& word : m_words)
        word->AddLetterSpacing(s);
}

// The line keeps ownership of the word; an index out of range gives null.
txtWord* txtLine::GetWord(int index) const {
    return index >= 0 && index < WordCount() ? m_words[size_t(index)].get() : nullptr;
}

// Without a curve that has a polyline nothing is visited, so the outline methods then add nothing
// and still return true.
void txtLine::Walk(const txtLinePlacement& where,
                   const std::function<void(const txtChar&, const geMatrix3&)>& visit) const {
    if (!where.curve || !where.curve->HasPolyline())
        return;
    txtCurveCursor cursor = MakeStartCursor(where);
    bool first = true;
    for (const auto& word : m_words) {
        for (const auto& c : word->Chars()) {
            // The cursor stops at each character's centre for placing, then covers the rest of its
            // advance. With centre offset 3, advance 8 and extra spacing 1 it moves 3, places, and
            // moves 6, in total 9. The line's first character steps in by half its ink width
            // instead.
            cursor.Advance(first ? c->InkWidth() / 2.0 : c->CentreOffset(), true);
            first = false;
            visit(*c, PlacementMatrix(where, cursor));
            cursor.Advance(c->ExtraSpacing() + c->RawAdvance() - c->CentreOffset(), true);
        }
    }
}

txtCurveCursor txtLine::MakeStartCursor(const txtLinePlacement& where) const {
    return StartCursor(where, GetWidth());
}

// A gap is stored as the extra spacing of the character before it. For the left half of a
// character outside a space word, the one to change is therefore its predecessor, which may be the
// last character of the previous word. The line's first character has no predecessor, so the
// result is false, as it is for a character not in this line.
bool txtLine::AdjustSpacing(txtWord* word, txtChar* c, bool leftHalf, bool shrink, double amount) {
    if (!word || !c)
        return false;
    txtChar* target = c;
    if (leftHalf && !word->IsSpace()) {
        target = nullptr;
        for (size_t w = 0; w < m_words.size() && !target; ++w) {
            const auto& chars = m_words[w]->Chars();
            for (size_t k = 0; k < chars.size(); ++k) {
                if (chars[k].get() != c)
                    continue;
                if (k > 0)
                    target = chars[k - 1].get();
                else if (w > 0 && m_words[w - 1]->Count() > 0)
                    target = m_words[w - 1]->Chars().back().get();
                else
                    return false;
                break;
            }
        }
        if (!target)
            return false;
    }
    const double b = target->RawAdvance();
    // The change is a fraction of the raw advance and adds to earlier edits: with advance 10 and
    // extra 1, widening by 0.2 gives 3.
    double extra = target->ExtraSpacing() + (shrink ? -b * amount : b * amount);
    if (kTxtMinGapFraction * b > b + extra)
        extra = -kTxtMinGapFraction * b;
    target->SetExtraSpacing(extra);
    return true;
}

gePoint2 txtLine::GetStartPoint(const txtLinePlacement& where) const {
    if (!where.curve || !where.curve->HasPolyline())
        return {};
    return txtCurveCursor(*where.curve, -where.lineOffset, txtCursorStart::Start).GetPoint();
}

gePoint2 txtLine::GetEndPoint(const txtLinePlacement& where) const {
    if (!where.curve || !where.curve->HasPolyline())
        return {};
    return txtCurveCursor(*where.curve, -where.lineOffset, txtCursorStart::End).GetPoint();
}

// Uses the same justification cases as StartCursor() but without the step back by the width, so
// the text's length does not move the anchor. The placement's transform is not applied.
gePoint2 txtLine::GetAnchorPoint(const txtLinePlacement& where) const {
    if (!where.curve || !where.curve->HasPolyline())
        return {};
    const txtCursorStart start = where.justification == 1   ? txtCursorStart::End
                                 : where.justification == 2 ? txtCursorStart::Middle
                                                            : txtCursorStart::Start;
    return txtCurveCursor(*where.curve, -where.lineOffset, start).GetPoint();
}

geBox2 txtLine::GetBoundingBox(const txtLinePlacement& where) const {
    geBox2 box;
    if (!where.curve || !where.curve->HasPolyline())
        return box;
    // With no characters to measure, the box spans the start point and the point one line height
    // along the normal.
    if (m_words.empty()) {
        txtCurveCursor cursor(*where.curve, -where.lineOffset, txtCursorStart::Start);
        const gePoint2 p = cursor.GetPoint();
        const gePoint2 q = p + GetHeight() * cursor.GetNormal();
        box.Merge(where.transform ? *where.transform * p : p);
        box.Merge(where.transform ? *where.transform * q : q);
        return box;
    }
    std::vector<gePoint2> points;
    Walk(where, [&](const txtChar& c, const geMatrix3& m) {
        if (!c.Outline())
            return;
        for (const zdContour* contour : c.Outline()->Contours()) {
            // The vector is reused from contour to contour, so only the first n points belong to
            // this one.
            const int n = contour->GetPolygon(points, kTxtBoundingBoxTolerance);
            for (int i = 0; i < n; ++i)
                box.Merge(m * points[size_t(i)]);
        }
    });
    return box;
}

// Reverse changes the order in which contours are appended, not their direction. After a failed
// copy the contours gathered so far still go to the target, and the result is false.
bool txtLine::GetOutlines(const txtLinePlacement& where, zdContourGroup& target, bool reverse) const {
    zdContourGroup collected(true);
    bool ok = true;
    Walk(where, [&](const txtChar& c, const geMatrix3& m) {
        if (ok)
            ok = PlacedCopy(c, m, collected);
    });
    while (!collected.IsEmpty())
        target.AddTail(reverse ? collected.TakeTail() : collected.TakeHead());
    return ok;
}

bool txtLine::GetOutlineGroups(const txtLinePlacement& where, txtCharGroupList& target, bool reverse) const {
    txtCharGroupList collected;
    bool ok = true;
    Walk(where, [&](const txtChar& c, const geMatrix3& m) {
        if (!ok)
            return;
        auto group = std::make_unique<zdContourGroup>(true);
        ok = PlacedCopy(c, m, *group);
        // Characters without contours get no group, so a group's index need not match the
        // character's index in the line.
        if (ok && !group->IsEmpty())
            collected.push_back(std::move(group));
    });
    if (reverse)
        std::reverse(collected.begin(), collected.end());
    for (auto& g : collected)
        target.push_back(std::move(g));
    return ok;
}

// The block pointer is not written, and reading leaves it as it was. Fields must be read in the
// order they are written. The old words are dropped before the new ones are read, so an exception
// on the way leaves the line partly loaded.
void txtLine::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kLineVersion << int32_t(m_words.size());
        for (const auto& w : m_words)
            ar.WriteObject(w.get());
        ar << m_spacing << m_descriptor << m_xScale << m_yScale << m_spacingScale << m_spaceScale;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version != kLineVersion)
        ThrowWrongVersion("txtLine::Serialize");
    const int32_t count = ar.ReadBoundedCount(kMinWordReferenceBytes);
    m_words.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<txtWord> w(ar.ReadObject<txtWord>());
        // The other methods use the word pointers without checking them, so a null must not enter
        // the list.
        if (!w)
            throw ArchiveError("txtLine::Serialize - null word");
        m_words.push_back(std::move(w));
    }
    m_spacing = ar.ReadFinite("txtLine::spacing");
    ar >> m_descriptor;
    m_xScale = ar.ReadFinite("txtLine::xScale");
    m_yScale = ar.ReadFinite("txtLine::yScale");
    m_spacingScale = ar.ReadFinite("txtLine::spacingScale");
    m_spaceScale = ar.ReadFinite("txtLine::spaceScale");
}
