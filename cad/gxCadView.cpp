/*
 * Keeps one mapping from drawing units to client pixels, made of m_scale and m_origin (the drawing
 * point of the bottom left pixel), and paints the bed, material, axes and document through it.
 * Zoom, pan, scroll and size handlers change the scale or origin, pass the client size to
 * SetClientSize, and then update the scroll bars, which read m_visibleBox. ZoomToFit and
 * ZoomToDrawing just choose a box and leave the arithmetic to ZoomToBox. Painting runs from back
 * to front and needs the canvas set first, because the bed and material helpers draw on the
 * current canvas.
 */
#include "cad/gxCadView.h"
#include "util/utAppServices.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadTool.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSelectTool.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoState.h"
#include "cad/umVectorUndoRedoState.h"
#include "util/utUiHooks.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// One zoom step in and out.
constexpr double kZoomInFactor = 1.25;
// The reciprocal of kZoomInFactor, so n steps in followed by n steps out restore the scale: 1.25 n
// times 0.8 / n is 1, unless a zoom limit was hit on the way.
constexpr double kZoomOutFactor = 0.8;
// A pan shorter than this fraction of the client size scrolls the shown pixels.
constexpr double kScrollPanFraction = 0.25;
// Pixels repainted beyond a scrolled-in strip.
constexpr int kPanStripOverlapPixels = 2;
// Line scroll and page scroll as fractions of the visible size.
constexpr double kLineScrollFraction = 0.05;
constexpr double kPageScrollFraction = 0.5;

double ClampScale(double scale) {
    return std::clamp(scale, kGxMinViewScale, kGxMaxViewScale);
}

// Half away from zero.
int RoundHalfAway(double v) {
    // Negating first makes both signs round alike: -2.5 gives -floor(3.0) = -3, whereas floor(-2.5
    // + 0.5) would give -2.
    return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}
} // namespace

// ---- Zoom, pan and scroll -----------------------------------------------------------------------

void gxCadView::MappingChanged() {
    // The size passed is the current one; it is the scale or origin that has changed. The scroll
    // bars come after it because they are computed from m_visibleBox.
    SetClientSize(m_clientWidth, m_clientHeight);
    UpdateScrollBars();
    InvalidateView(true);
}

void gxCadView::ZoomToBox(const geBox2& box, double marginFraction) {
    if (m_clientWidth <= 0 || m_clientHeight <= 0 || box.IsInvalid())
        return;
    double w = box.XLength();
    double h = box.YLength();
    // A margin of -1 or less would shrink the shown width to zero or below. Negative margins above
    // that are accepted and crop the box.
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(marginFraction) || marginFraction <= -1.0)
        return; // a box no scale can show
    if (w == 0.0)
        w = h;
    if (h == 0.0)
        h = w;
    if (w == 0.0)
        return;
    // Held as doubles so that the ratios below are not integer divisions. Example: a 10 by 10 box
    // in an 800 by 400 client is limited by height, so the shown width is 10 * 800 / 400 = 20
    // units, 21 with a 0.05 margin, and the scale is 800 / 21, about 38.1.
    const double width = m_clientWidth;
    const double height = m_clientHeight;
    // The tighter axis decides; the other shows more than the box.
    double shownWidth = height / h > width / w ? w : h * width / height;
    shownWidth *= 1.0 + marginFraction;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // widths.
    if (!(shownWidth > 0.0))
        return;
    // Within the limits the box decides the scale; beyond them the box stays centred.
    m_scale = ClampScale(width / shownWidth);
    const gePoint2 centre = box.Centre();
    // Uses the clamped m_scale rather than the requested one; otherwise a box beyond the zoom
    // limits would sit off centre.
    m_origin = {centre.x - width / m_scale / 2.0, centre.y - height / m_scale / 2.0};
    MappingChanged();
}

// Needs a material box even when all sheets are asked for. Valid sheet bounds replace the material
// box, they are not merged with it.
void gxCadView::ZoomToFit(bool allSheets, double marginFraction) {
    if (!m_document)
        return;
    const geBox2 material = m_document->GetMaterialBox2D();
    if (material.IsInvalid())
        return;
    geBox2 box = material;
    const gxCadLayerManager* layers = m_document->GetLayerManager();
    if (allSheets && layers && layers->HasObjectsOnOtherSheets()) {
        geBox2 sheets;
        layers->GetSheetsBounds(sheets);
        if (!sheets.IsInvalid())
            box = sheets;
    }
    ZoomToBox(box, marginFraction);
}

// Unlike ZoomToFit, this goes on without a material box: the sheets or the drawn objects can then
// supply the box alone.
void gxCadView::ZoomToDrawing(bool allSheets, double marginFraction) {
    if (!m_document)
        return;
    geBox2 box = m_document->GetMaterialBox2D();
    const gxCadLayerManager* layers = m_document->GetLayerManager();
    if (allSheets && layers && layers->HasObjectsOnOtherSheets()) {
        geBox2 sheets;
        layers->GetSheetsBounds(sheets);
        if (!sheets.IsInvalid())
            box = sheets;
    }
    if (layers) {
        geBox2 drawn;
        layers->GetBounds(drawn, true);
        if (!drawn.IsInvalid()) {
            // An invalid box has no extent to merge into, so the drawn bounds take its place.
            if (box.IsInvalid())
                box = drawn;
            else
                box.Merge(drawn);
        }
    }
    if (!box.IsInvalid())
        ZoomToBox(box, marginFraction);
}

// Takes the drawing point under the pixel before the scale changes, then solves for the origin
// that puts it back under the same pixel. Pixel rows count down while y counts up, so row
// clientHeight - 1 lies at m_origin.y.
void gxCadView::ZoomAboutPoint(int x, int y, int steps) {
    const double wx = x / m_scale + m_origin.x;
    const double wy = (m_clientHeight - y - 1) / m_scale + m_origin.y;
    // Steps multiply the factor, they do not compound it: 2 steps give 2.5, not 1.5625, and -2
    // steps give 0.4.
    const double factor = steps >= 0 ? steps * kZoomInFactor : kZoomOutFactor / -steps;
    if (!(factor > 0.0))
        return; // zero steps
    m_scale = ClampScale(m_scale * factor);
    // The new scale may have been clamped, so it is read back from m_scale. At a zoom limit the
    // scale stays put and the origin comes out where it was.
    m_origin = {wx - x / m_scale, wy - (m_clientHeight - y - 1) / m_scale};
    MappingChanged();
}

// Both points are in drawing units, so one pixel of tolerance is 1 / m_scale. Small moves reuse
// the pixels already on screen; larger ones repaint the whole view.
bool gxCadView::Pan(const gePoint2& anchor, const gePoint2& current) {
    if (anchor.IsInvalid() || current.IsInvalid() || anchor.IsCoincident(current, 1.0 / m_scale))
        return false;
    const geVector2 v = anchor - current;
    m_origin += v;
    // Does the first steps of MappingChanged but not its full invalidation, which would defeat the
    // pixel scrolling below.
    SetClientSize(m_clientWidth, m_clientHeight);
    UpdateScrollBars();
    // Pixel shift of the picture, with y turned over. At scale 10, a current point 2 units right
    // of and 3 above the anchor gives v = (-2, -3), so dx = 20 and dy = -30: right and up.
    const double dx = -(v.x * m_scale);
    const double dy = v.y * m_scale;
    // The size tests come first because they guard the divisions. Both axes must stay under the
    // fraction, or the whole view is repainted.
    if (m_host && m_clientWidth > 0 && m_clientHeight > 0 &&
        std::abs(dx) / m_clientWidth < kScrollPanFraction &&
        std::abs(dy) / m_clientHeight < kScrollPanFraction) {
        const int sx = RoundHalfAway(dx);
        const int sy = RoundHalfAway(dy);
        m_host->ScrollPixels(sx, sy);
        const int w = m_clientWidth;
        const int h = m_clientHeight;
        // The strip uncovered lies opposite to the motion. With w = 800 and sx = -20 it covers
        // columns 778 to 799: the 20 new ones and 2 of overlap. A zero shift takes the else branch
        // and repaints columns 0 to 2.
        if (sx < 0)
            m_host->InvalidateRect(QRect(QPoint(w + sx - kPanStripOverlapPixels, 0), QPoint(w - 1, h - 1)),
                                   false);
        else
            m_host->InvalidateRect(QRect(QPoint(0, 0), QPoint(sx + kPanStripOverlapPixels, h - 1)), false);
        if (sy < 0)
            m_host->InvalidateRect(QRect(QPoint(0, h + sy - kPanStripOverlapPixels), QPoint(w - 1, h - 1)),
                                   true);
        else
            m_host->InvalidateRect(QRect(QPoint(0, 0), QPoint(w - 1, sy + kPanStripOverlapPixels)), true);
    } else {
        InvalidateView(true);
    }
    if (m_host)
        m_host->UpdateNow();
    return true;
}

void gxCadView::OnSize(int width, int height, bool accepted, const QPoint& moved) {
    // Decided before SetClientSize replaces the old size: a client still 0 by 0 marks the first
    // real size, which has no earlier view to preserve.
    const bool zoomToFit = m_zoomToFitPending || (m_clientWidth == 0 && m_clientHeight == 0);
    // A refused or empty size leaves the old mapping and the pending zoom in place for the next
    // message.
    if (!accepted || width <= 0 || height <= 0)
        return;
    if (!zoomToFit) {
        // The drawing point at the old client's top left pixel shows at `moved` from the new
        // one's: y is up from the bottom row, so a change of height moves the origin as well.
        m_origin.x += moved.x() / m_scale;
        // m_clientHeight is still the old height here. Going from 400 to 300 rows with the top
        // fixed raises the origin by 100 pixels' worth; if the top moved down by 100 instead, the
        // bottom row stayed put and the change is 0.
        m_origin.y += (m_clientHeight - height - moved.y()) / m_scale;
    }
    SetClientSize(width, height);
    UpdateScrollBars();
    // Has to follow SetClientSize, since ZoomToBox derives the scale from the client size.
    if (zoomToFit)
        ZoomToFit(false, 0.05);
    m_zoomToFitPending = false;
}

// The bed is merged whether or not drawBedBox is set, so it extends the scroll range even when its
// box is not drawn.
geBox2 gxCadView::GetJobBox() const {
    if (!m_document)
        return {};
    geBox2 job = m_document->GetMaterialBox2D();
    gxMachineBed machine;
    if (m_document->GetMachineBed(machine))
        job.Merge(machine.bed);
    return job;
}

void gxCadView::UpdateScrollBars() {
    const geBox2 job = GetJobBox();
    if (!job.IsInvalid() && !m_visibleBox.IsInvalid()) {
        // Each bar spans the job plus one job length on either side: a job from 0 to 100 scrolls
        // over -100 to 200. OnHScroll and OnVScroll must use the same range, or thumb positions
        // would be misread.
        const double w = job.XLength();
        const double h = job.YLength();
        UpdateScrollBar(gxScrollBar::Horizontal, job.min.x - w, job.max.x + w, m_visibleBox.min.x,
                        m_visibleBox.max.x, m_horizontalPage);
        UpdateScrollBar(gxScrollBar::Vertical, job.min.y - h, job.max.y + h, m_visibleBox.min.y,
                        m_visibleBox.max.y, m_verticalPage);
    }
    // The host is told even when there is no job box and the bars were left alone, because the
    // mapping may still have changed.
    if (m_host)
        m_host->MappingChanged();
}

bool gxCadView::UpdateScrollBar(gxScrollBar bar, double rangeMin, double rangeMax, double visibleMin,
                                double visibleMax, int& page, int* position) {
    // A view wholly outside the range becomes the range itself, giving a full page of 1000 at
    // position 0. Otherwise the visible part is cut to the range.
    if (visibleMax < rangeMin || rangeMax < visibleMin) {
        rangeMin = visibleMin;
        rangeMax = visibleMax;
    } else {
        visibleMin = std::max(visibleMin, rangeMin);
        visibleMax = std::min(visibleMax, rangeMax);
    }
    const double length = rangeMax - rangeMin;
    if (!(length > 0.0))
        return false;
    // At least 1, so a deep zoom still leaves a page. With range -100 to 200 and 0 to 100 visible,
    // the page is trunc(1000 * 100 / 300) = 333, the centre fraction 0.5 and the position
    // trunc(500 - 166.5) = 333.
    page = std::max(1, int(std::trunc(kGxScrollRange * (visibleMax - visibleMin) / length)));
    double o = ((visibleMin + visibleMax) / 2.0 - rangeMin) / length;
    if (bar == gxScrollBar::Vertical)
        o = 1.0 - o; // the top of the bar is the top of the drawing
    const int pos = int(std::trunc(kGxScrollRange * o - page / 2.0));
    if (position)
        *position = pos;
    if (m_host)
        m_host->SetScrollBar(bar, page, pos);
    return true;
}

// A positive result moves towards rangeMax. Line steps are 5% and page steps 50% of the visible
// size, cut short where the view would pass the end of the range.
double gxCadView::ComputeScrollDelta(int code, unsigned thumbPosition, double visibleMin, double visibleSize,
                                     double rangeMin, double rangeMax, int page) {
    switch (code) {
    case kGxScrollLineUp:
        return std::max(-kLineScrollFraction * visibleSize, rangeMin - visibleMin);
    case kGxScrollLineDown:
        return std::min(kLineScrollFraction * visibleSize, rangeMax - (visibleMin + visibleSize));
    case kGxScrollPageUp:
        return std::max(-kPageScrollFraction * visibleSize, rangeMin - visibleMin);
    case kGxScrollPageDown:
        return std::min(kPageScrollFraction * visibleSize, rangeMax - (visibleMin + visibleSize));
    case kGxScrollThumbPosition:
    case kGxScrollThumbTrack:
        // Inverts UpdateScrollBar: half a page is added to get the thumb's centre, which is mapped
        // into the range and compared with the view's centre. Thumb 500 with page 333 over -100 to
        // 200 gives 99.95, so a view centred on 50 moves by 49.95.
        return rangeMin + ((thumbPosition + page / 2.0) / kGxScrollRange) * (rangeMax - rangeMin) -
               (visibleMin + visibleSize / 2.0);
    default:
        // Other codes ask for no movement; both callers return on exactly 0.0 without repainting.
        return 0.0;
    }
}

void gxCadView::OnHScroll(int code, unsigned thumbPosition) {
    const geBox2 job = GetJobBox();
    if (!m_document || job.IsInvalid() || m_visibleBox.IsInvalid())
        return;
    const double w = job.XLength();
    const double d = ComputeScrollDelta(code, thumbPosition, m_visibleBox.min.x, m_visibleBox.XLength(),
                                        job.min.x - w, job.max.x + w, m_horizontalPage);
    if (d == 0.0)
        return;
    m_origin.x += d;
    MappingChanged();
}

void gxCadView::OnVScroll(int code, unsigned thumbPosition) {
    const geBox2 job = GetJobBox();
    if (!m_document || job.IsInvalid() || m_visibleBox.IsInvalid())
        return;
    // Mirrored about 3 job heights so that the bar's top is the drawing's top.
    const double h = job.YLength();
    // Every y becomes 3h - y, which swaps the ends: the bar's top, max.y + h, becomes 2h - max.y,
    // and its bottom, min.y - h, becomes 4h - min.y. For a job from 0 to 100 the range is 100 to
    // 400. Only differences reach the result, so the constant 3h cancels out.
    const double d =
        ComputeScrollDelta(code, thumbPosition, 3 * h - m_visibleBox.max.y, m_visibleBox.YLength(),
                           2 * h - job.max.y, 4 * h - job.min.y, m_verticalPage);
    if (d == 0.0)
        return;
    // Subtracted because d was computed on the mirrored axis, where a positive shift means down
    // the drawing.
    m_origin.y -= d;
    MappingChanged();
}

double gxCadView::RulerInterval(double d) {
    struct Row {
        double above;
        double interval;
    };
    static constexpr Row kRows[] = {{5000, 50000}, {1000, 20000}, {500, 1000},     {100, 500},
                                    {50, 200},     {10, 100},     {1, 10},         {0.1, 1},
                                    {0.01, 0.1},   {0.001, 0.01}, {0.0001, 0.001}, {0.00001, 0.0001}};
    // Rows run from the largest threshold down and the first match wins, so their order matters.
    // At 10 pixels per unit, d is 5 and the interval 10 units, or 100 pixels. Up to d = 50000 the
    // interval is never below d, which keeps labels at least 50 pixels apart.
    for (const Row& row : kRows) {
        if (d > row.above)
            return row.interval;
    }
    return 0.00001;
}

void gxCadView::GetHorzRulerScale(gxRulerScale& scale, int rulerPixels) const {
    scale.pixelCount = m_clientWidth;
    scale.firstCoordinate = m_origin.x;
    // The last pixel is one less than the width away from the first: 800 pixels at scale 10 end
    // 79.9 units along, not 80.
    scale.lastCoordinate = m_origin.x + (m_clientWidth - 1) / m_scale;
    scale.scale = m_scale;
    scale.interval = RulerInterval(50.0 / m_scale);
    scale.pixels = m_clientWidth;
    scale.offset = rulerPixels - m_clientWidth;
}

void gxCadView::GetVertRulerScale(gxRulerScale& scale, int rulerPixels) const {
    scale.pixelCount = m_clientHeight;
    // m_origin.y belongs to the bottom row, so this range runs upwards from the foot of the client
    // area.
    scale.firstCoordinate = m_origin.y;
    scale.lastCoordinate = m_origin.y + (m_clientHeight - 1) / m_scale;
    scale.scale = m_scale;
    scale.interval = RulerInterval(50.0 / m_scale);
    scale.pixels = m_clientHeight;
    scale.offset = rulerPixels - m_clientHeight;
}

bool gxCadView::AddUndoState(std::unique_ptr<umUndoRedoState> state) {
    // Without a document the state is destroyed with the parameter, so the caller has nothing to
    // release.
    return m_document ? m_document->AddUndoState(std::move(state)) : false;
}

bool gxCadView::AddModifyUndoState(int32_t descriptionId, const gxCadObject* object) {
    return AddUndoState(std::make_unique<umVectorModifyState>(descriptionId, object));
}

// ---- Painting -----------------------------------------------------------------------------------

void gxCadView::OnDraw(gxCanvas& target, const QRect& clip) {
    if (!m_document)
        return;
    // The earlier canvas is put back at the end, so a paint started while another canvas is set
    // does not lose it.
    gxCanvas* previous = m_canvas;
    SetCanvas(&target);
    SetPen(m_penColour, m_penDotted, true);
    gxMachineBed machine;
    // Comes first because it fills the client area and would cover anything drawn before it. A
    // null bed makes the material's extent stand for it.
    DrawMachineBed(m_document->GetMachineBed(machine) ? &machine : nullptr);
    const QRect area = clip.isEmpty() ? ClientRect() : clip;
    if (!m_visibleBox.IsInvalid()) {
        // An axis is drawn only if its zero line is in view. The clip sets how long the line is,
        // not whether it appears.
        if (m_visibleBox.min.x <= 0.0 && 0.0 <= m_visibleBox.max.x) {
            const double column = WorldToPixel({0.0, 0.0}).x();
            const QPointF axis[2] = {{column, double(area.top())}, {column, double(area.bottom())}};
            SetPen(kGxOriginAxisColour, false, false);
            target.DrawPolyline(axis, 2, gxRasterMode::Copy);
        }
        if (m_visibleBox.min.y <= 0.0 && 0.0 <= m_visibleBox.max.y) {
            const double row = WorldToPixel({0.0, 0.0}).y();
            const QPointF axis[2] = {{double(area.left()), row}, {double(area.right()), row}};
            SetPen(kGxOriginAxisColour, false, false);
            target.DrawPolyline(axis, 2, gxRasterMode::Copy);
        }
    }
    m_document->DrawCadData(*this);
    SetCanvas(previous);
}

namespace {
// Sides of a clipped rectangle that are its own (not cut off by the clip).
struct KeptSides {
    bool left = true, right = true, top = true, bottom = true;
};

void FillPixels(gxCanvas& canvas, const QRect& r, COLORREF colour) {
    // FillAround passes rectangles of zero width or height where the inner one touches the outer;
    // those are dropped here.
    if (r.width() > 0 && r.height() > 0)
        canvas.FillRect(QRectF(r), colour, gxRasterMode::Copy);
}

// The top and bottom bands take the full width and the side bands just the inner height, so no
// pixel is filled twice. QRect corners are inclusive, hence the - 1 and + 1.
void FillAround(gxCanvas& canvas, const QRect& outer, const QRect& inner, COLORREF colour) {
    FillPixels(canvas, QRect(QPoint(outer.left(), outer.top()), QPoint(outer.right(), inner.top() - 1)),
               colour);
    FillPixels(canvas, QRect(QPoint(outer.left(), inner.bottom() + 1), QPoint(outer.right(), outer.bottom())),
               colour);
    FillPixels(canvas, QRect(QPoint(outer.left(), inner.top()), QPoint(inner.left() - 1, inner.bottom())),
               colour);
    FillPixels(canvas, QRect(QPoint(inner.right() + 1, inner.top()), QPoint(outer.right(), inner.bottom())),
               colour);
}

void Line(gxCanvas& canvas, int x0, int y0, int x1, int y1) {
    const QPointF line[2] = {QPointF(x0, y0), QPointF(x1, y1)};
    canvas.DrawPolyline(line, 2, gxRasterMode::Copy);
}

// The box's pixel rectangle (inclusive), with the sides kept when not clipped by `visible`.
QRect ClippedPixels(const gxCadView& view, const geBox2& box, const geBox2& visible, KeptSides& kept) {
    geBox2 b = box;
    // The flags must be read before the clamping below, after which every side would pass. Top
    // goes with max.y because y points up.
    kept.left = b.min.x >= visible.min.x;
    kept.right = b.max.x <= visible.max.x;
    kept.bottom = b.min.y >= visible.min.y;
    kept.top = b.max.y <= visible.max.y;
    b.min.x = std::max(b.min.x, visible.min.x);
    b.max.x = std::min(b.max.x, visible.max.x);
    b.min.y = std::max(b.min.y, visible.min.y);
    b.max.y = std::min(b.max.y, visible.max.y);
    return QRect(view.WorldToPixel(b.TLC()), view.WorldToPixel(b.BRC()));
}

// Sides cut off by the clip get no line, as they are not real edges. The shadow lies one pixel
// outside the rectangle, so callers draw it after filling the surroundings.
void DrawSides(gxCadView& view, gxCanvas& canvas, const QRect& r, const KeptSides& kept, bool shadow) {
    view.SetPen(kGxBlack, false, false);
    if (kept.left)
        Line(canvas, r.left(), r.top(), r.left(), r.bottom());
    if (kept.right)
        Line(canvas, r.right(), r.top(), r.right(), r.bottom());
    if (kept.top)
        Line(canvas, r.left(), r.top(), r.right(), r.top());
    if (kept.bottom)
        Line(canvas, r.left(), r.bottom(), r.right(), r.bottom());
    if (!shadow)
        return;
    view.SetPen(kGxShadowColour, false, false);
    if (kept.right)
        Line(canvas, r.right() + 1, r.top() + 1, r.right() + 1, r.bottom() + 1);
    if (kept.bottom)
        Line(canvas, r.left() + 1, r.bottom() + 1, r.right() + 1, r.bottom() + 1);
}
} // namespace

void gxCadView::DrawMachineBed(const gxMachineBed* machine) {
    gxCanvas* canvas = DrawingCanvas();
    if (!canvas || !m_document || (m_clientHeight < 1 && m_clientWidth < 1))
        return;
    const geBox2 material = m_document->GetMaterialBox2D();
    const bool useBed = machine && machine->drawBedBox;
    const geBox2 reference = useBed ? machine->bed : material;
    if (reference.IsInvalid() || m_visibleBox.IsInvalid())
        return;
    const QRect client = ClientRect();
    // With the reference box out of view there is no bed rectangle to work out, and the whole
    // client gets the outside colour.
    if (!reference.Intersects(m_visibleBox, true, 0.0)) {
        SetPen(kGxOutsideBedColour, false, false);
        FillPixels(*canvas, client, kGxOutsideBedColour);
        return;
    }
    KeptSides kept;
    const QRect bed = ClippedPixels(*this, reference, m_visibleBox, kept);
    FillAround(*canvas, client, bed, kGxOutsideBedColour);
    // Without a machine, the member defaults of gxMachineBed supply the colour and the shadow.
    const COLORREF bedColour = machine ? machine->colour : gxMachineBed().colour;
    const bool shadow = machine ? machine->drawShadow : gxMachineBed().drawShadow;
    // On success the block has also filled the bed around the material. False means it painted
    // nothing, so the bed is filled here. The outline follows either way, on top of the fills.
    if (!DrawMaterialBlock(bed, bedColour, material, kGxMaterialColour, shadow))
        FillPixels(*canvas, bed, bedColour);
    DrawSides(*this, *canvas, bed, kept, shadow);
}

bool gxCadView::DrawMaterialBlock(const QRect& clip, COLORREF bedColour, const geBox2& material,
                                  COLORREF materialColour, bool shadow) {
    gxCanvas* canvas = DrawingCanvas();
    if (!canvas || material.IsInvalid())
        return false;
    // Not clipped yet: the comparisons with `clip` below need the full rectangle to tell real
    // edges from cut ones.
    const QRect full(WorldToPixel(material.TLC()), WorldToPixel(material.BRC()));
    if (!full.intersects(clip))
        return false;
    const QRect block = full.intersected(clip);
    KeptSides kept;
    kept.left = full.left() >= clip.left();
    kept.right = full.right() <= clip.right();
    kept.top = full.top() >= clip.top();
    kept.bottom = full.bottom() <= clip.bottom();
    FillAround(*canvas, clip, block, bedColour);
    FillPixels(*canvas, block, materialColour);
    DrawSides(*this, *canvas, block, kept, shadow);
    return true;
}
