/*
 * Builds, places, draws, stores and edits a block of text lines laid along one baseline curve. The
 * block owns its lines, its curve and an optional arc helper. GetPlacement gathers curve, line
 * offset, justification and transform for one line, and drawing, outlines, bounds and hit tests
 * all work through it, so they agree on where text lies. Layout methods scale the lines first,
 * then move or replace the curve, and finally refresh the cached bounds. The block transform stays
 * apart from the curve and is applied on top of it.
 */
#include "text/txtBlock.h"

#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "platform/Archive.h"
#include "text/txtArcText.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBaseCurve.h"
#include "text/txtConstraints.h"
#include "text/txtCursorHitInfo.h"
#include "text/txtCurveCursor.h"
#include "text/txtFont.h"

#include <cmath>

// The 1 here is separate from kVersion, which Serialize writes itself and uses on reading to
// decide which trailing fields are present.
GX_IMPLEMENT_SERIAL(txtBlock, gxCadObject, 1)

namespace {
// Drawing flattens outlines this much finer than the view's pick size.
constexpr double kTxtDrawToleranceDivisor = 6.0;
// A transform's size is measured on this vector (about unit length along the diagonal).
const geVector2 kTxtTransformProbe(0.7777, 0.777);
// Curve ends closer than this (model units) give no direction for a straight baseline.
constexpr double kTxtCurveEndsCoincide = 0.001;
// Curves that fit the text leave this much room: the text's width times the factor.
constexpr double kTxtAnchorCurveFactor = 1.1;
constexpr double kTxtFitCurveFactor = 1.5;
// Lower bound on the archived size of one line, handed to ReadBoundedCount when the line count is
// read.
constexpr size_t kMinLineReferenceBytes = 2;
// Text along a vector is refitted once it is longer than this fraction of the vector.
constexpr double kTxtVectorOverflow = 0.999;
// A straight baseline is lengthened once the text passes this fraction of it, to this factor
// of the text's width.
constexpr double kTxtCurveOverflow = 0.99;
constexpr double kTxtCurveGrowth = 1.1;
// Fitted text leaves this much room on its curve.
constexpr double kTxtFitMargin = 1.01;
// Floor for the caller's factor in FitTextToCurve: a factor of 0 is treated as 0.01, so the text
// cannot collapse to zero size.
constexpr double kTxtMinFitFactor = 0.01;
// A placement's size is measured on this unit diagonal.
constexpr double kTxtUnitDiagonal = 0.7071;
// Spans are measured ten times finer than the hit radius.
constexpr double kTxtSpanHitRefinement = 10.0;
// Box tests without a view sample outlines this finely (model units).
constexpr double kTxtBoxTestTolerance = 0.01;

// Writes all nine elements row by row. ReadMatrix must keep the same order, since nothing in the
// stream marks rows or columns.
void WriteMatrix(Archive& ar, const geMatrix3& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ar << m[r][c];
}

geMatrix3 ReadMatrix(Archive& ar) {
    geMatrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = ar.ReadFinite("txtBlock::transform");
    return m;
}
} // namespace

txtBlock::txtBlock() {
    Init();
}

// Lays the text on a straight curve that starts at the origin. A constructor cannot return
// failure, so m_buildStatus records it: without a usable polyline the block keeps neither curve
// nor lines. Empty text still gets one line, which gives later edits a line carrying the font.
txtBlock::txtBlock(const QString& text, txtFont& font, const gePoint2& origin, const geVector2& direction,
                   bool vertical) {
    Init();
    m_vertical = vertical;
    auto curve = std::make_unique<txtBaseCurve>(origin, origin + kTxtInitialCurveLength * direction);
    if (!curve->HasPolyline()) {
        m_buildStatus = txtBuildStatus::NoCurve;
        return;
    }
    m_curve = std::move(curve);
    if (text.isEmpty()) {
        AddFirstLine(font);
        return;
    }
    // AddTextLine returns the index where the next line starts, or -1 at the end of the text and
    // on failure, so one test ends the loop in both cases.
    qsizetype next = 0;
    while (next >= 0)
        next = AddTextLine(text, next, font);
}

txtBlock::~txtBlock() = default;

void txtBlock::Init() {
    m_sourceVectorId = UUID{};
    m_sourceVectorCount = -1;
    m_curve.reset();
    m_arcText.reset();
    m_transformed = false;
    m_transform = m_inverse = IdentityMatrix2D();
    m_justification = 0;
    m_followCurve = 1;
    m_vertical = false;
    m_alongVector = false;
    m_vectorAlignment = 0;
}

// The first line has spacing 0 because it sits on the curve itself. Without a contour no line is
// added, which AddTextLine reports as NoCurve.
bool txtBlock::AddFirstLine(const txtFont& font) {
    if (!m_curve || !m_curve->HasContour())
        return false;
    m_lines.push_back(std::make_unique<txtLine>(this, 0.0, font));
    return true;
}

bool txtBlock::AddLine(const txtFont& font) {
    if (m_lines.empty())
        return AddFirstLine(font);
    m_lines.push_back(std::make_unique<txtLine>(this, kTxtLineSpacingFactor * font.Height(), font));
    return true;
}

// Consumes one line of text and returns the start of the next. For "A\r\nB" the loop stops at
// index 1, the pair is skipped as one break and 3 is returned; the call from 3 then returns -1. A
// break in last place adds no empty line, while two breaks in a row in mid-text do leave a blank
// one.
qsizetype txtBlock::AddTextLine(const QString& text, qsizetype from, txtFont& font) {
    if (from < 0 || from >= text.size())
        return -1;
    if (!AddLine(font)) {
        m_buildStatus = txtBuildStatus::NoCurve;
        return -1;
    }
    txtLine& line = *m_lines.back();
    txtChar* previous = nullptr;
    qsizetype i = from;
    for (; i < text.size() && text[i] != u'\n' && text[i] != u'\r'; ++i) {
        std::unique_ptr<txtChar> c = font.CreateChar(text[i].unicode(), previous);
        // The raw pointer is taken before ownership moves into the line, because the next
        // CreateChar call needs this character as its predecessor.
        txtChar* made = c.get();
        if (!c || !line.AddChar(std::move(c))) {
            m_buildStatus = txtBuildStatus::CharacterFailed;
            return -1;
        }
        previous = made;
    }
    line.Trim(true, true);
    if (i >= text.size())
        return -1;
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        i += 2;
    else
        i += 1;
    return i < text.size() ? i : -1;
}

txtLine* txtBlock::GetLine(int index) const {
    return index >= 0 && index < GetLineCount() ? m_lines[size_t(index)].get() : nullptr;
}

double txtBlock::GetMaxLineWidth() const {
    double w = 0.0;
    for (const auto& l : m_lines)
        w = std::max(w, l->GetWidth());
    return w;
}

// True for a block without lines as well, so methods that refuse blank text also refuse an empty
// block.
bool txtBlock::IsEveryLineBlank() const {
    for (const auto& l : m_lines)
        if (!l->IsBlank())
            return false;
    return true;
}

double txtBlock::GetLineOffset(int lineIndex) const {
    if (m_lines.empty())
        return 0.0;
    double offset = m_alongVector ? m_lines.front()->Spacing() : m_arcText ? m_arcText->GetLineOffset() : 0.0;
    for (int i = 1; i <= lineIndex && i < GetLineCount(); ++i)
        offset += m_lines[size_t(i)]->Spacing();
    return m_vertical ? -offset : offset;
}

// The result points at this block's curve and transform and holds a snapshot of the offset. Fetch
// a new one after changing the curve, the spacings or the transform.
txtLinePlacement txtBlock::GetPlacement(int lineIndex) const {
    txtLinePlacement where;
    where.curve = m_curve.get();
    where.lineOffset = GetLineOffset(lineIndex);
    where.justification = m_justification;
    where.followCurve = m_followCurve != 0;
    where.transform = m_transformed ? &m_transform : nullptr;
    return where;
}

// Appends to the list and stops at the first line that fails, leaving the groups added so far in
// it.
bool txtBlock::GetCharacterOutlines(txtCharGroupList& list) const {
    const size_t first = list.size();
    for (int i = 0; i < GetLineCount(); ++i) {
        if (!m_lines[size_t(i)]->GetOutlineGroups(GetPlacement(i), list, i % 2 == 1))
            return false;
    }
    // Numbering starts at 0 for this block's first group, whatever the list held before. All
    // contours of one group share a number, so the parts of a character stay together.
    for (size_t k = first; k < list.size(); ++k)
        for (zdContour* c : list[k]->Contours())
            c->SetOrderIndex(int(k - first));
    return true;
}

// Moves every contour into the caller's group under the block's own id, so they can be traced back
// to this object. If a line fails, the contours of earlier lines remain in the group.
bool txtBlock::AddContourCopy(zdContourGroup& group, double /*tolerance*/, bool* allComplete) {
    for (int i = 0; i < GetLineCount(); ++i) {
        zdContourGroup lineGroup(true);
        if (!m_lines[size_t(i)]->GetOutlines(GetPlacement(i), lineGroup, i % 2 == 1))
            return false;
        while (!lineGroup.IsEmpty()) {
            std::unique_ptr<zdContour> c = lineGroup.TakeHead();
            c->SetUuid(m_id);
            group.AddTail(std::move(c));
        }
    }
    // The flag is only ever cleared here, so a caller can start it at true and pass it through
    // several objects.
    if (allComplete && !IsComplete())
        *allComplete = false;
    return true;
}

// Const because the bounds are a cache. Whatever changes lines, curve, justification or transform
// must call this or mark the bounds invalid.
void txtBlock::RecalcBounds() const {
    m_bounds.SetInvalid();
    for (int i = 0; i < GetLineCount(); ++i)
        m_bounds.Merge(m_lines[size_t(i)]->GetBoundingBox(GetPlacement(i)));
}

// Leaves curve and lines alone and composes the new matrix in front of the old one, so it acts
// after the earlier transforms. The inverse is kept in step because HitTestEdit uses it to bring
// points back; for a matrix that cannot be inverted it falls back to identity.
void txtBlock::Transform(const geMatrix3& m) {
    m_transformed = true;
    m_transform = m * m_transform;
    if (!m_transform.Inverse(m_inverse))
        m_inverse = IdentityMatrix2D();
    IncrementModificationCount();
    m_bounds.SetInvalid();
}

namespace {
// Takes the transform as an argument instead of using the block's own, so that a preview can draw
// with a combined matrix while the block stays unchanged.
void DrawLines(const txtBlock& block, gxViewCanvas& view, const geMatrix3* transform, bool xorMode) {
    double tol = view.GetDrawingTolerance() / kTxtDrawToleranceDivisor;
    if (transform) {
        // Outlines are flattened before they are transformed, so the tolerance must shrink as the
        // transform enlarges. Subtracting the transformed origin removes any translation. With a
        // transform that doubles sizes the probe measures about 2.2, and a tolerance of 0.1
        // becomes about 0.045.
        const double size = (*transform * gePoint2(kTxtTransformProbe.x, kTxtTransformProbe.y) -
                             *transform * gePoint2(0.0, 0.0))
                                .Length();
        if (size > 0.0)
            tol /= size;
    }
    std::vector<gePoint2>& points = view.PointBuffer();
    for (int i = 0; i < block.GetLineCount(); ++i) {
        txtLinePlacement where = block.GetPlacement(i);
        where.transform = transform;
        block.GetLine(i)->Walk(where, [&](const txtChar& c, const geMatrix3& m) {
            if (!c.Outline())
                return;
            for (const zdContour* contour : c.Outline()->Contours()) {
                // The polygon goes into the view's own point buffer, is transformed there in
                // place, and is then drawn by count alone. Nothing else may use that buffer
                // between these steps.
                const int n = contour->GetPolygon(points, tol);
                for (int k = 0; k < n; ++k)
                    points[size_t(k)] = m * points[size_t(k)];
                if (n >= 2)
                    view.DrawPointArray(n, xorMode);
            }
        });
    }
}
} // namespace

// With a parent, the pen already selected in the view is kept, so the block appears in the
// parent's colour.
void txtBlock::Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const {
    if (!parent) {
        SelectDrawPen(view, layer);
        view.SetPen(view.GetPenColour(), false, false);
    }
    DrawLines(*this, view, m_transformed ? &m_transform : nullptr, false);
}

void txtBlock::DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const {
    view.SetPen(colour, false, false);
    const geMatrix3 whole = m_transformed ? m * m_transform : m;
    DrawLines(*this, view, &whole, true);
}

// Keeps m_arcText either null or usable: a helper that reports failure is discarded and the block
// stays as it was. Calling again once it exists does nothing.
bool txtBlock::EnsureArcText() {
    if (m_arcText)
        return true;
    auto arc = std::make_unique<txtArcText>(this);
    if (arc->IsFailed())
        return false;
    m_arcText = std::move(arc);
    return true;
}

// Here 1 ties the text to the end of the curve, 2 to its middle and 0 to its start, as the anchors
// in ExtendCurve show. Vertical text is held at 0 whatever is asked for.
bool txtBlock::SetJustification(int justification) {
    if (IsEveryLineBlank())
        return false;
    m_justification = m_vertical ? 0 : justification;
    RecalcBounds();
    return true;
}

bool txtBlock::SetFollowCurve(bool follow) {
    if (IsEveryLineBlank())
        return false;
    m_followCurve = follow ? 1 : 0;
    RecalcBounds();
    return true;
}

void txtBlock::ScaleLines(const txtScaleFactors& f) {
    for (auto& l : m_lines)
        l->Scale(f);
    RecalcBounds();
}

void txtBlock::SetCurve(std::unique_ptr<txtBaseCurve> curve) {
    if (!curve || curve.get() == m_curve.get() || !curve->HasContour())
        return;
    m_curve = std::move(curve);
    RecalcBounds();
}

// Replaces the curve with a straight one that has the same start point and points toward the old
// end point, so an arc loses its bend. A curve whose ends meet gives no direction and is left
// unchanged.
void txtBlock::SetStraightCurve(double length) {
    if (!m_curve || !m_curve->HasPolyline() || length <= 0.0)
        return;
    const gePoint2 a = m_curve->GetStartPoint();
    const gePoint2 b = m_curve->GetEndPoint();
    if (a.IsCoincident(b, kTxtCurveEndsCoincide))
        return;
    geVector2 dir = b - a;
    dir.Normalize();
    SetCurve(std::make_unique<txtBaseCurve>(a, a + length * dir));
}

void txtBlock::ExtendCurve(double length) {
    if (!m_curve || !m_curve->HasPolyline() || m_curve->TotalLength() >= length)
        return;
    const auto anchorOf = [&] {
        return m_justification == 1   ? m_curve->GetEndPoint()
               : m_justification == 2 ? m_curve->GetMiddlePoint()
                                      : m_curve->GetStartPoint();
    };
    const gePoint2 before = anchorOf();
    const double f = length / m_curve->TotalLength();
    m_curve->Transform(ScalingMatrix2D(geVector2(f, f)));
    MoveCurve(before - anchorOf());
    // The arc helper must follow the longer curve, except along a vector, where GetLineOffset does
    // not consult it.
    if (m_arcText && !m_alongVector)
        m_arcText->RebuildCurve();
    RecalcBounds();
}

void txtBlock::TransformCurve(const geMatrix3& m) {
    if (!m_curve)
        return;
    m_curve->Transform(m);
    RecalcBounds();
}

// Does not refresh the bounds. Each caller in this class recalculates or invalidates them once its
// remaining steps are done.
void txtBlock::MoveCurve(const geVector2& by) {
    if (m_curve)
        m_curve->Transform(TranslationMatrix2D(by));
}

double txtBlock::GetWidthScale(double width) const {
    const double widest = GetMaxLineWidth();
    return width <= 0.0 || widest <= 0.0 ? 1.0 : width / widest;
}

// The block's height runs from the first line's ascent to the last line's lower extent, with the
// distance between their baselines in between. Baselines 24 apart, an ascent of 8 and a lower
// extent of -2 give 34, so a wanted height of 68 yields 2. Returns 1, meaning no change, when
// nothing can be measured.
double txtBlock::GetHeightScale(double height) const {
    if (height <= 0.0 || m_lines.empty())
        return 1.0;
    const int last = GetLineCount() - 1;
    const double y0 = m_lines.front()->GetStartPoint(GetPlacement(0)).y;
    const double y1 = m_lines.back()->GetStartPoint(GetPlacement(last)).y;
    double top = 0.0, bottom = 0.0;
    m_lines.back()->GetVerticalExtent(top, bottom);
    const double total = std::abs(y0 - y1) + m_lines.front()->GetAscent() + std::abs(bottom);
    return total == 0.0 ? 1.0 : height / total;
}

namespace {
const txtLine* Widest(const std::vector<std::unique_ptr<txtLine>>& lines) {
    const txtLine* best = nullptr;
    for (const auto& l : lines)
        if (!best || l->GetWidth() > best->GetWidth())
            best = l.get();
    return best;
}
} // namespace

// Factor for the spaces alone that brings the widest line to the width. For width 100 and a line
// of 80 with 10 in spaces, the letters need 70, which leaves 30 for spaces and gives 3. Returns 1
// if there are no spaces or the letters already fill the width.
double txtBlock::GetSpaceStretch(double width) const {
    const txtLine* widest = Widest(m_lines);
    if (width <= 0.0 || !widest)
        return 1.0;
    const double s = widest->GetSpaceWidth();
    if (s <= 0.0)
        return 1.0;
    const double c = width - (widest->GetWidth() - s);
    return c > 0.0 ? c / s : 1.0;
}

// Spreads the difference over the gaps between characters, one fewer than the characters: a line
// of 80 with 11 characters and a width of 100 gives 2. The result is negative when the line is too
// wide.
double txtBlock::GetLetterSpacingFor(double width) const {
    const txtLine* widest = Widest(m_lines);
    if (width <= 0.0 || !widest)
        return 0.0;
    const int n = widest->GetCharCount();
    return n > 1 ? (width - widest->GetWidth()) / (n - 1) : 0.0;
}

// Puts the curve's start at x and respaces every line after the first; the caller refreshes the
// bounds. Without stretching, f is 1 and the spacing is 1.5 times the line's height. With
// stretching, three lines of height 10 in a height of 50 give sum 30, d 10 and f 2, so each
// spacing is 20 and 10 + 20 + 20 fills the 50.
void txtBlock::SetFirstLineAndSpacing(double x, bool stretch, double height) {
    if (m_lines.empty() || !m_curve || !m_curve->HasPolyline())
        return;
    double f = 1.0;
    if (stretch && height > 0.0) {
        double sum = 0.0, d = 0.0;
        for (size_t k = 0; k < m_lines.size(); ++k) {
            const double h = m_lines[k]->GetHeight();
            sum += h;
            if (k > 0)
                d += 0.5 * h;
        }
        if (d > 0.0)
            f = (height - sum) / d;
    }
    MoveCurve({x - m_curve->GetStartPoint().x, 0.0});
    for (size_t k = 1; k < m_lines.size(); ++k) {
        const double h = m_lines[k]->GetHeight();
        m_lines[k]->SetSpacing(h + 0.5 * h * f);
    }
}

// Scales the lines, sets spacing, then stretches spaces or letters, and positions the curve last,
// because each step measures the result of the one before.
bool txtBlock::FitToBox(const geBox2& box, const txtConstraints& cons) {
    if (IsEveryLineBlank() || box.IsInvalid())
        return false;
    const double boxW = box.max.x - box.min.x, boxH = box.max.y - box.min.y;
    if (boxW <= 0.0 || boxH <= 0.0 || !m_curve)
        return false;
    m_justification = cons.justification;
    const double left = cons.left.Evaluate(boxW), right = cons.right.Evaluate(boxW);
    const double top = cons.top.Evaluate(boxH), bottom = cons.bottom.Evaluate(boxH);
    const double w = boxW - left - right, h = boxH - top - bottom;
    const double xs = GetWidthScale(w), ys = GetHeightScale(h);
    double sx = xs, sy = ys;
    bool stretchSpacing = false, stretchSpaces = false, letterSpacing = false;
    // The smaller scale limits the text. With xs 2 and ys 1.5 the height is the limit: both
    // directions take 1.5 unless the horizontal mode is fill, which uses 2 and distorts the
    // letters. The other modes keep the proportions and take up the spare width through spaces or
    // letter gaps.
    if (ys > xs) {
        sx = xs;
        sy = cons.vertical == kTxtVerticalFill ? ys : xs;
        stretchSpacing = cons.vertical == kTxtVerticalStretchSpacing;
    } else {
        sy = ys;
        sx = cons.horizontal == kTxtHorizontalFill ? xs : ys;
        stretchSpaces = cons.horizontal == kTxtHorizontalStretchSpaces;
        letterSpacing = cons.horizontal == kTxtHorizontalLetterSpacing;
    }
    for (auto& l : m_lines)
        l->Scale({sx, sy, sx, sx, 1.0});
    SetFirstLineAndSpacing(box.min.x + left, stretchSpacing, h);
    if (stretchSpaces) {
        const double s = GetSpaceStretch(w);
        for (auto& l : m_lines)
            l->Scale({1.0, 1.0, 1.0, s, 1.0});
    } else if (letterSpacing) {
        const double s = GetLetterSpacingFor(w);
        for (auto& l : m_lines)
            l->AddLetterSpacing(s);
    }
    RecalcBounds();
    const double middle = (m_bounds.min.y + m_bounds.max.y) / 2.0;
    // The curve is about to become 1.5w long, so its start is set back to bring the tied point to
    // the right place. For justification 1, starting w/2 early puts the end at left + w. For 2,
    // starting w/4 early puts the middle at left - w/4 + 3w/4, the centre of the free area.
    const double dx = m_justification == 1 ? -w / 2.0 : m_justification == 2 ? -w / 4.0 : 0.0;
    MoveCurve({dx, box.min.y + bottom + h / 2.0 - middle});
    SetStraightCurve(kTxtFitCurveFactor * w);
    // Needed even though SetCurve refreshes the bounds, since SetStraightCurve may return without
    // replacing the curve that was just moved.
    RecalcBounds();
    return true;
}

// Scales all lines by the factor that brings the first line to the given height, then ties the
// text to the anchor.
bool txtBlock::PlaceAtAnchor(double height, const gePoint2& anchor, int justification) {
    if (IsEveryLineBlank() || height <= 0.0 || anchor.IsInvalid() || m_lines.empty() || !m_curve)
        return false;
    m_justification = m_vertical ? 0 : justification;
    const double d = m_lines.front()->GetHeight();
    if (d <= 0.0)
        return false;
    const double f = height / d;
    for (auto& l : m_lines)
        l->Scale({f, f, f, f, 1.0});
    SetFirstLineAndSpacing(0.0, false, 0.0);
    RecalcBounds();
    const double e = m_vertical ? m_bounds.max.y - m_bounds.min.y : m_bounds.max.x - m_bounds.min.x;
    // The final curve is 1.1 times the text's extent e. For e = 100, justification 1 starts it 110
    // before the anchor, so it ends there; 2 starts it 55 before, so its middle falls there. The x
    // shift is absolute because SetFirstLineAndSpacing has just put the start at 0.
    const double o = m_justification == 1   ? -kTxtAnchorCurveFactor * e
                     : m_justification == 2 ? -kTxtAnchorCurveFactor / 2.0 * e
                                            : 0.0;
    MoveCurve({anchor.x + o, anchor.y});
    SetStraightCurve(kTxtAnchorCurveFactor * e);
    RecalcBounds();
    return true;
}

// Copies by storing to memory and loading again, so a field that Serialize omits is missing from
// the copy too. The copy gets a new id, and a standard exception on the way gives null.
std::unique_ptr<gxCadObject> txtBlock::Clone() const {
    try {
        QByteArray bytes;
        {
            Archive out(bytes, Archive::Mode::Store);
            const_cast<txtBlock*>(this)->Serialize(out);
        }
        auto copy = std::make_unique<txtBlock>();
        Archive in(static_cast<const QByteArray&>(bytes), Archive::Mode::Load);
        copy->Serialize(in);
        copy->CreateNewId();
        return copy;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Stores and loads the fields in one fixed order. Back pointers to the block are not archived and
// are set again after loading, for the lines and for the arc helper.
void txtBlock::Serialize(Archive& ar) {
    gxCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(m_lines.size());
        for (const auto& l : m_lines)
            ar.WriteObject(l.get());
        ar << m_sourceVectorId << m_sourceVectorCount;
        ar.WriteObject(m_curve.get());
        ar << m_justification << m_followCurve << m_transformed;
        WriteMatrix(ar, m_transform);
        WriteMatrix(ar, m_inverse);
        ar.WriteObject(m_arcText.get());
        ar << m_vertical << m_alongVector << m_vectorAlignment;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "txtBlock::Serialize");
    const int32_t count = ar.ReadBoundedCount(kMinLineReferenceBytes);
    std::vector<std::unique_ptr<txtLine>> lines;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<txtLine> l(ar.ReadObject<txtLine>());
        if (!l)
            throw ArchiveError("txtBlock::Serialize - null line");
        l->SetBlock(this);
        lines.push_back(std::move(l));
    }
    // The lines are collected in a local vector first, so a null line throws before m_lines is
    // replaced.
    m_lines = std::move(lines);
    ar >> m_sourceVectorId >> m_sourceVectorCount;
    m_curve.reset(ar.ReadObject<txtBaseCurve>());
    ar >> m_justification >> m_followCurve >> m_transformed;
    m_transform = ReadMatrix(ar);
    m_inverse = ReadMatrix(ar);
    m_arcText.reset(ar.ReadObject<txtArcText>());
    if (m_arcText)
        m_arcText->SetBlock(this);
    // Fields added by later versions stand at the end, and older archives get the defaults here. A
    // new field belongs after these, under a higher version number.
    m_vertical = version >= 2 ? ar.Read<bool>() : false;
    m_alongVector = version >= 3 ? ar.Read<bool>() : false;
    m_vectorAlignment = version >= 4 ? ar.Read<int32_t>() : 0;
    m_bounds.SetInvalid();
}

void txtBlock::FitCheck(int lineIndex) {
    const txtLine* line = GetLine(lineIndex);
    if (!line || !m_curve || !m_curve->HasPolyline())
        return;
    const double w = line->GetWidth();
    const double length = m_curve->TotalLength();
    if (m_alongVector) {
        if (w > kTxtVectorOverflow * length)
            FitTextToCurve(1.0);
    } else if (w > kTxtCurveOverflow * length) {
        ExtendCurve(kTxtCurveGrowth * w);
    }
}

bool txtBlock::SetCurveFromVector(const gxCadObject* vector, bool reverse) {
    const zdContour* contour = vector ? vector->GetContour() : nullptr;
    if (!contour || contour->IsEmpty())
        return false;
    // Declared outside the branch because contour may point into it until the base curve has been
    // built. The vector's own contour is never reversed.
    std::unique_ptr<zdContour> reversed;
    if (reverse) {
        reversed = contour->Clone();
        if (!reversed || !reversed->Reverse())
            return false;
        contour = reversed.get();
    }
    // A contour that yields no polyline drops the current curve, whereas the earlier failures
    // leave it in place. On success the vector's id and modification count are recorded with the
    // copy.
    auto curve = std::make_unique<txtBaseCurve>(contour);
    if (!curve->HasPolyline()) {
        m_curve.reset();
        return false;
    }
    m_curve = std::move(curve);
    m_sourceVectorId = vector->GetId();
    m_sourceVectorCount = vector->GetModificationCount();
    return true;
}

bool txtBlock::FitTextToCurve(double factor) {
    if (IsEveryLineBlank() || !m_curve || !m_curve->HasPolyline())
        return false;
    const double widest = GetMaxLineWidth();
    if (widest <= 0.0)
        return false;
    const double c = std::clamp(factor, kTxtMinFitFactor, 1.0);
    // The widest line decides for all lines, so their relative sizes stay the same. For a curve of
    // 202, a widest line of 100 and factor 1, f is 2.
    const double f = c * m_curve->TotalLength() / (kTxtFitMargin * widest);
    for (auto& l : m_lines)
        l->Scale({f, f, f, f, 1.0});
    RecalcBounds();
    return true;
}

// Clears the block transform first, so the text lies directly on the vector; this stands even if
// the vector is then refused.
bool txtBlock::PlaceAlongVector(const gxCadObject* vector, const txtAlongVectorOptions& options) {
    if (m_lines.empty() || IsEveryLineBlank())
        return false;
    m_transform = m_inverse = IdentityMatrix2D();
    m_transformed = false;
    if (!SetCurveFromVector(vector, options.reverse))
        return false;
    if (options.fit)
        FitTextToCurve(options.fitFactor);
    m_alongVector = true;
    m_vectorAlignment = options.alignment;
    txtLine& first = *m_lines.front();
    // Measured after the optional fit, because scaling changes both heights. The resulting spacing
    // becomes the first line's distance from the vector through GetLineOffset: with offset 1 and
    // ascent 8, running through the ascent's middle gives 3 and hanging by the ascent gives 9.
    const double e = first.GetFontHeight();
    const double a = first.GetAscent();
    const double d = options.offset;
    double spacing = d;
    switch (options.alignment) {
    case kTxtOnVector:
        spacing = -d;
        break;
    case kTxtThroughFontMiddle:
        spacing = -d + e / 2.0;
        break;
    case kTxtThroughAscentMiddle:
        spacing = -d + a / 2.0;
        break;
    case kTxtHangByFontHeight:
        spacing = d + e;
        break;
    case kTxtHangByAscent:
        spacing = d + a;
        break;
    default:
        break;
    }
    first.SetSpacing(spacing);
    // Must come after m_alongVector is set, or FitCheck would lengthen the copied vector instead
    // of shrinking the text.
    if (!options.fit)
        FitCheck(0);
    RecalcBounds();
    return true;
}

namespace {
const txtWord* WordOf(const txtLine& line, const txtChar& c) {
    for (const auto& w : line.Words())
        for (const auto& each : w->Chars())
            if (each.get() == &c)
                return w.get();
    return nullptr;
}

struct CharHit {
    zHitKind kind = zHitKind::Node;
    const zdContour* contour = nullptr;
    int spanIndex = -1;
    double parameter = 0.0;
    gePoint2 point; // in the outline's own coordinates
};

// The first node or span of a character's outline within the radius of `p` (outline coordinates).
bool HitCharacter(const txtChar& c, const gePoint2& p, double radius, unsigned flags, CharHit& out) {
    if (!c.Outline() || radius <= 0.0)
        return false;
    const double tolSq = radius * radius;
    const double spanTol = radius / kTxtSpanHitRefinement;
    // Returns the first match in contour order, not the nearest. Each span's nodes are tried
    // before the span itself, and a node is reported as its span's index with parameter 0 for the
    // start or 1 for the end.
    for (const zdContour* contour : c.Outline()->Contours()) {
        int index = 0;
        for (zdSpanPosition pos = contour->GetHeadPosition(); pos; ++index) {
            const zdSpan* span = contour->GetNext(pos);
            if (flags & kGxHitNodes) {
                const gePoint2 a = span->StartPoint2D(), b = span->EndPoint2D();
                const double da = (a - p).LengthSq(), db = (b - p).LengthSq();
                const bool atEnd = db <= da;
                if ((atEnd ? db : da) < tolSq) {
                    out = {zHitKind::Node, contour, index, atEnd ? 1.0 : 0.0, atEnd ? b : a};
                    return true;
                }
            }
            if (flags & kGxHitSpans) {
                double t = 0.0;
                gePoint2 closest;
                if (span->ClosestDistSq(p, &t, &closest, spanTol) < tolSq) {
                    out = {zHitKind::Span, contour, index, t, closest};
                    return true;
                }
            }
        }
    }
    return false;
}
} // namespace

// Works in each character's own coordinates: the cursor goes through the inverse placement and the
// radius is divided by the placement's scale, so a radius of 2 on a character enlarged four times
// becomes 0.5. The reported hit points at this block's characters, words and lines and must not
// outlive them.
bool txtBlock::HitTest(gxHitTestRequest& request) const {
    if (!request.valid)
        return false;
    for (int i = 0; i < GetLineCount(); ++i) {
        const txtLine& line = *m_lines[size_t(i)];
        bool hit = false;
        line.Walk(GetPlacement(i), [&](const txtChar& c, const geMatrix3& m) {
            geMatrix3 inverse;
            // Walk offers no early exit here, so the flag skips the remaining characters. A
            // placement without an inverse cannot be hit.
            if (hit || !m.Inverse(inverse))
                return;
            const double scale =
                (m * gePoint2(kTxtUnitDiagonal, kTxtUnitDiagonal) - m * gePoint2(0.0, 0.0)).Length();
            if (scale <= 0.0)
                return;
            CharHit found;
            if (!HitCharacter(c, inverse * request.cursor, request.radius / scale, request.flags, found))
                return;
            const gePoint2 placed = m * found.point;
            auto info = std::make_unique<txtCursorHitInfo>(found.kind, this, placed, request.cursor,
                                                           (placed - request.cursor).LengthSq());
            info->character = &c;
            info->word = WordOf(line, c);
            info->line = &line;
            info->contour = found.contour;
            info->spanIndex = found.spanIndex;
            info->parameter = found.parameter;
            info->placement = m;
            request.hit = std::move(info);
            hit = true;
        });
        if (hit)
            return true;
    }
    return false;
}

namespace {
// Whether one placed character passes the box test: crossing, any point inside; otherwise
// every point inside.
bool CharacterInBox(const txtChar& c, const geMatrix3& m, const geBox2& box, bool crossing, double tol,
                    std::vector<gePoint2>& points) {
    // A character without an outline, such as one with nothing to draw, is judged by the origin of
    // its placement.
    if (!c.Outline() || c.Outline()->IsEmpty())
        return box.IsInsideOrOn(m * gePoint2(0.0, 0.0), 0.0);
    bool anyInside = false;
    for (const zdContour* contour : c.Outline()->Contours()) {
        const int n = contour->GetPolygon(points, tol);
        for (int i = 0; i < n; ++i) {
            const bool inside = box.IsInsideOrOn(m * points[size_t(i)], 0.0);
            if (crossing && inside)
                return true;
            if (!crossing && !inside)
                return false;
            anyInside = anyInside || inside;
        }
    }
    return anyInside;
}
} // namespace

bool txtBlock::IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const {
    const double tol = view ? view->GetDrawingTolerance() / kTxtDrawToleranceDivisor : kTxtBoxTestTolerance;
    std::vector<gePoint2> points;
    bool anyLinePassed = false;
    for (int i = 0; i < GetLineCount(); ++i) {
        const txtLine& line = *m_lines[size_t(i)];
        // Lines without words neither pass nor fail. If every line is skipped, anyLinePassed stays
        // false and the block is not selected.
        if (line.WordCount() == 0)
            continue;
        bool anyPassed = false, anyFailed = false;
        line.Walk(GetPlacement(i), [&](const txtChar& c, const geMatrix3& m) {
            if ((crossing && anyPassed) || (!crossing && anyFailed))
                return;
            if (CharacterInBox(c, m, box, crossing, tol, points))
                anyPassed = true;
            else
                anyFailed = true;
        });
        if (crossing && anyPassed)
            return true;
        if (!crossing && anyFailed)
            return false;
        anyLinePassed = anyLinePassed || anyPassed;
    }
    return anyLinePassed;
}

namespace {
QString LineText(const txtLine& line) {
    QString text;
    for (const auto& w : line.Words())
        for (const auto& c : w->Chars())
            text.append(QChar(char16_t(c->Code())));
    return text;
}

// The copy does not know its block yet; the caller must call SetBlock. Archive errors pass through
// to the caller.
std::unique_ptr<txtLine> CopyLine(const txtLine& line) {
    QByteArray bytes;
    {
        Archive out(bytes, Archive::Mode::Store);
        out.WriteObject(&line);
    }
    Archive in(static_cast<const QByteArray&>(bytes), Archive::Mode::Load);
    return std::unique_ptr<txtLine>(in.ReadObject<txtLine>());
}
} // namespace

// Gives one independent block for each line that has words and leaves this block unchanged. Each
// new block owns a clone of the curve, and a line that cannot be copied is left out without
// stopping the rest.
std::vector<std::unique_ptr<txtBlock>> txtBlock::SplitIntoLines(const utJobContext& job) const {
    std::vector<std::unique_ptr<txtBlock>> blocks;
    if (!m_curve)
        return blocks;
    txtAutoLayoutData record;
    QString unusedText;
    const bool hasRecord = record.ReadFromObject(const_cast<txtBlock&>(*this), unusedText, job);
    for (int i = 0; i < GetLineCount(); ++i) {
        const txtLine& source = *m_lines[size_t(i)];
        if (source.WordCount() == 0)
            continue;
        std::unique_ptr<txtLine> line;
        try {
            line = CopyLine(source);
        } catch (const std::exception&) {
            continue;
        }
        if (!line)
            continue;
        auto block = std::make_unique<txtBlock>();
        block->m_curve = m_curve->Clone();
        block->m_transformed = m_transformed;
        block->m_transform = m_transform;
        block->m_inverse = m_inverse;
        block->m_justification = m_justification;
        block->m_followCurve = m_followCurve;
        block->m_vertical = m_vertical;
        if (m_arcText)
            block->m_arcText = std::make_unique<txtArcText>(block.get(), *m_arcText);
        const txtLinePlacement where = GetPlacement(i);
        // Each block gets its own version of the layout record, with automatic layout off and the
        // text, anchor and height of its single line.
        if (hasRecord) {
            txtAutoLayoutData own = record;
            own.autoLayout = false;
            own.textAnchor = source.GetAnchorPoint(where);
            own.height = source.GetFontHeight();
            own.WriteToObject(*block, LineText(source), job);
        }
        // The line is now the first of its block, where GetLineOffset no longer counts its
        // spacing, so the curve carries the shift instead.
        if (line->Spacing() > 0.0) {
            block->MoveCurve(source.GetStartPoint(where) - block->m_curve->GetStartPoint());
            line->SetSpacing(0.0);
        }
        line->SetBlock(block.get());
        block->m_lines.push_back(std::move(line));
        block->m_bounds.SetInvalid();
        blocks.push_back(std::move(block));
    }
    return blocks;
}

namespace {
// Crossing-number test of a point against a closed polygon.
bool InsidePolygon(const gePoint2& p, const gePoint2* poly, int n) {
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
        ToggleIfRayCrossesEdge(p, poly[j], poly[i], inside);
    return inside;
}

bool LeftOf(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    return CrossZ(b - a, p - a) > 0.0;
}
} // namespace

// Looks for a character cell on every line before considering the gaps between lines. The bounds
// are tested in placed coordinates; after that the point is taken back through m_inverse and
// compared with untransformed placements.
bool txtBlock::HitTestEdit(const gePoint2& point, txtEditHit& hit) {
    if (point.IsInvalid())
        return false;
    hit = txtEditHit{};
    const geBox2& bounds = GetBoundingBox();
    if (bounds.IsInvalid() || !bounds.IsInsideOrOn(point, 0.0))
        return false;
    const gePoint2 p = m_transformed ? m_inverse * point : point;
    if (!m_curve || !m_curve->HasPolyline())
        return false;
    for (int i = 0; i < GetLineCount(); ++i) {
        txtLine& line = *m_lines[size_t(i)];
        txtLinePlacement where = GetPlacement(i);
        where.transform = nullptr;
        txtCurveCursor cursor = line.MakeStartCursor(where);
        const double x = line.GetAscent();
        for (const auto& word : line.Words()) {
            for (const auto& c : word->Chars()) {
                const double step = c->RawAdvance() + c->ExtraSpacing();
                // The cell has three points on the baseline and three above them at ascent height,
                // so it can bend at the character's centre on a curved baseline. The cursor visits
                // the end before the centre: with a step of 10 and a centre at 4 it moves +10, -6
                // and +6, a net 10, ready for the next character.
                gePoint2 cell[6];
                cell[0] = cursor.GetPoint();
                cell[5] = cell[0] + x * cursor.GetNormal();
                cursor.Advance(step, true);
                cell[2] = cursor.GetPoint();
                cell[3] = cell[2] + x * cursor.GetNormal();
                cursor.Advance(-(step - c->CentreOffset()), true);
                cell[1] = cursor.GetPoint();
                cell[4] = cell[1] + x * cursor.GetNormal();
                cursor.Advance(step - c->CentreOffset(), true);
                if (!InsidePolygon(p, cell, 6))
                    continue;
                hit.kind = word->IsSpace() ? txtEditHitKind::Space : txtEditHitKind::Character;
                hit.word = word.get();
                hit.character = c.get();
                hit.leftHalf = LeftOf(p, cell[1], cell[4]);
                hit.line = &line;
                hit.block = this;
                return true;
            }
        }
    }
    // Takes the first line whose baseline has the point on its left, which is above it for text
    // running left to right. The point then lies in the gap over that line; over the first line
    // there is no gap to adjust.
    for (int i = 0; i < GetLineCount(); ++i) {
        txtLinePlacement where = GetPlacement(i);
        where.transform = nullptr;
        txtLine& line = *m_lines[size_t(i)];
        if (!LeftOf(p, line.GetStartPoint(where), line.GetEndPoint(where)))
            continue;
        if (i == 0)
            return false;
        hit.kind = txtEditHitKind::LineGap;
        hit.line = &line;
        hit.block = this;
        return true;
    }
    return false;
}

// The line is looked up by address among the block's current lines before it is used, so a hit
// whose line is no longer here is refused.
bool txtBlock::ApplyEdit(const txtEditHit& hit, bool shrink, double characterAmount, double lineAmount) {
    if (hit.kind == txtEditHitKind::None || hit.block != this || !hit.line)
        return false;
    int index = -1;
    for (int i = 0; i < GetLineCount(); ++i)
        if (m_lines[size_t(i)].get() == hit.line)
            index = i;
    if (index < 0)
        return false;
    if (hit.kind == txtEditHitKind::LineGap) {
        if (index == 0)
            return false;
        const double h = hit.line->GetHeight();
        const double d = h * lineAmount;
        // Spacing never drops below the line's height. With height 10 and amount 0.2, shrinking
        // takes 15 to 13, but 11 only to 10.
        hit.line->SetSpacing(std::max(h, hit.line->Spacing() + (shrink ? -d : d)));
    } else {
        if (!hit.line->AdjustSpacing(hit.word, hit.character, hit.leftHalf, shrink, characterAmount))
            return false;
        // Only widening can make the line overflow its curve, so shrinking skips the check.
        if (!shrink)
            FitCheck(index);
    }
    RecalcBounds();
    return true;
}
