/*
 * Shows a toolpath's contours on the 2D view, as centre lines with direction arrows and tab marks
 * or as the solid width the tool cuts. Draw first asks the installed lookup whether the toolpath
 * is visible, then tries the solid form if it is switched on, and falls back to lines when that
 * form declines. The switch, its colour and the job's unit are shared by all previews, while each
 * preview keeps its own tool width and unit. Depending on the kind, a contour point's Z carries a
 * hole diameter or a cut radius instead of a height. Hit testing uses the same visibility check,
 * so a hidden preview cannot be picked.
 */
#include "cad/gxCadToolpathPreview.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "cad/zCursorHitInfo.h"
#include "geometry/zdContour.h"
#include "geometry/zdSpan.h"
#include "platform/Archive.h"
#include "util/utUuid.h"

#include <cmath>
#include <numbers>

GX_IMPLEMENT_SERIAL(gxCadToolpathPreview, gxCadObject, 1)

namespace {
gxCadToolpathPreview::Lookup& PreviewLookup() {
    static gxCadToolpathPreview::Lookup lookup;
    return lookup;
}
// Shared by all previews and read while drawing; changing them asks for no repaint.
bool g_showCutWidth = false;
COLORREF g_cutWidthColour = gxRGB(0, 0, 255);
bool g_previewJobInMM = true;

// Filled circles are drawn as polygons with about this many pixels per edge.
constexpr double kCirclePixelsPerEdge = 2.0;
constexpr int kMinCircleEdges = 8;
constexpr int kMaxCircleEdges = 64;
// Capsule ends closer than this (drawing units) make no band.
constexpr double kCapsuleSamePoint = 1e-6;
// Tab half circles: the points at -90 .. 90 degrees in 30-degree steps.
constexpr double kCos30 = 0.86602540378;

// A quarter turn anticlockwise with the length kept, so a unit direction gives a unit normal.
geVector2 Perpendicular(const geVector2& d) {
    return geVector2(-d.y, d.x);
}

// The edge count follows the circumference: radius 10 gives 62.8 / 2, rounded up to 32 edges.
// Radius 1 would give 4 and is raised to 8; radius 30 would give 95 and is held at 64.
void FillCircle(gxCanvas& canvas, const QPointF& centre, double radiusPixels, COLORREF colour) {
    const int edges = std::clamp(int(std::ceil(2.0 * std::numbers::pi * radiusPixels / kCirclePixelsPerEdge)),
                                 kMinCircleEdges, kMaxCircleEdges);
    std::vector<QPointF> points;
    for (int i = 0; i < edges; ++i) {
        const double a = 2.0 * std::numbers::pi * i / edges;
        points.emplace_back(centre.x() + radiusPixels * std::cos(a), centre.y() + radiusPixels * std::sin(a));
    }
    canvas.FillPolygon(points.data(), int(points.size()), colour);
}
} // namespace

void gxCadToolpathPreview::SetToolpathLookup(Lookup lookup) {
    PreviewLookup() = std::move(lookup);
}

void gxCadToolpathPreview::SetShowCutWidth(bool show, COLORREF colour) {
    g_showCutWidth = show;
    g_cutWidthColour = colour;
}

void gxCadToolpathPreview::SetJobInMM(bool inMM) {
    g_previewJobInMM = inMM;
}

// Starts with a fresh id and no contours, so it draws nothing; loading replaces the id with the
// stored one.
gxCadToolpathPreview::gxCadToolpathPreview() {
    utUuidCreate(&m_toolpathId);
    SetColour(kPreviewColour);
}

gxCadToolpathPreview::gxCadToolpathPreview(const UUID& toolpathId, std::unique_ptr<zdContourGroup> contours,
                                           int kind, double toolWidth, bool inMM, bool showStart)
    : m_toolpathId(toolpathId), m_contours(std::move(contours)), m_kind(kind), m_toolWidth(toolWidth),
      m_inMM(inMM), m_showStart(showStart) {
    SetColour(kPreviewColour);
    // Tab marks are sized by the tool width, so without a width the spans are not searched. The
    // test of m_hasTabs in the inner loop ends the search at the first tab, for later contours
    // too.
    if (m_contours && toolWidth > 0.0) {
        for (const zdContour* contour : m_contours->Contours()) {
            for (int i = 0; i < contour->Count() && !m_hasTabs; ++i)
                m_hasTabs = contour->GetSpanByIndex(i)->IsTabType();
        }
    }
}

gxCadToolpathPreview::~gxCadToolpathPreview() = default;

// With no lookup installed, or any answer other than Visible, the preview is neither drawn nor
// hit.
bool gxCadToolpathPreview::IsShown() const {
    const Lookup& lookup = PreviewLookup();
    return lookup && lookup(m_toolpathId) == gxToolpathShown::Visible;
}

// Half the tool width in the job's unit. A 6.35 mm tool in an inch job gives 3.175 / 25.4 = 0.125;
// a 0.25 inch tool in a millimetre job gives 0.125 * 25.4 = 3.175.
double gxCadToolpathPreview::HalfWidth() const {
    double half = m_toolWidth / 2.0;
    if (m_inMM != g_previewJobInMM)
        half = m_inMM ? half / kMillimetresPerInch : half * kMillimetresPerInch;
    return half;
}

bool gxCadToolpathPreview::CanTransform(int) const {
    return false;
}

// Covers the contours alone: the cut width painted around them is not added. Without contours the
// box stays invalid.
void gxCadToolpathPreview::RecalcBounds() const {
    m_bounds.SetInvalid();
    if (m_contours)
        m_bounds = m_contours->BoundingBox2D();
}

// ---- Drawing ------------------------------------------------------------------------------------

void gxCadToolpathPreview::Draw(gxViewCanvas& view, const gxCadLayer*, const gxCadObject*) const {
    if (!m_contours || !view.GetCanvas() || !IsShown())
        return;
    // A quarter of the view's tolerance makes the polylines follow arcs more closely than ordinary
    // drawing does.
    const double tolerance = view.GetDrawingTolerance() / 4.0;
    // A false return means nothing was painted solid, so the lines below take over.
    if (g_showCutWidth && DrawCutWidth(view, tolerance))
        return;
    // This buffer belongs to the view and is refilled for each contour, so its points must be used
    // up before the next GetPolygon call. The returned count says how many of them are valid.
    std::vector<gePoint2>& points = view.PointBuffer();
    for (const zdContour* contour : m_contours->Contours()) {
        // A contour without spans is a lone point; it gets a marker and has no direction to show.
        if (contour->Count() == 0) {
            view.DrawSquareMarker(contour->StartPoint2D(), kMarkHalfSizePixels, GetColour(), false, false, 0);
            continue;
        }
        const int count = contour->GetPolygon(points, tolerance);
        view.SetPen(GetColour(), false, true);
        view.DrawPolyline(points.data(), count, false);
        // DrawArrows also paints the start marker, so holes and paths of kind kNoWidth go without
        // both.
        if (m_kind != kHoles && m_kind != kNoWidth)
            DrawArrows(view, points, count);
        if (m_hasTabs)
            DrawTabs(view, *contour);
    }
}

void gxCadToolpathPreview::DrawArrows(gxViewCanvas& view, const std::vector<gePoint2>& points,
                                      int count) const {
    // Dividing by the scale keeps arrows the same size and distance apart on screen at any zoom.
    const double spacing = kArrowSpacingPixels / view.GetScale();
    const double size = kArrowSizePixels / view.GetScale();
    // A spacing of 0 would keep the arrow loop below from ever ending; the negated test refuses
    // NaN as well.
    if (!(spacing > 0.0) || count < 2)
        return;
    if (m_showStart)
        view.DrawSquareMarker(points[0], kMarkHalfSizePixels, kGxBlack, false, true, kStartFillColour);
    view.SetPen(kArrowColour, false, true);
    double carried = 0.0; // path length since the last arrow
    for (int i = 1; i < count; ++i) {
        const geVector2 step = points[size_t(i)] - points[size_t(i - 1)];
        const double length = std::sqrt(float(step.x * step.x + step.y * step.y));
        // A repeated point has no direction, and dividing by its length would fail.
        if (!(length > 0.0))
            continue;
        const geVector2 d = step * (1.0 / length);
        const geVector2 n = Perpendicular(d);
        // Arrows are spaced along the whole path, not per segment. With spacing 100 and a first
        // segment of 70, no arrow fits and 70 is carried. A second segment of 250 then gets arrows
        // at 30, 130 and 230, and carries 20 on.
        double at = spacing - carried;
        while (at <= length) {
            const gePoint2 p = points[size_t(i - 1)] + d * at;
            // An open V with its tip on the path, pointing along the direction of travel.
            const gePoint2 arrow[3] = {p - d * size - n * (kArrowHalfWidth * size), p,
                                       p - d * size + n * (kArrowHalfWidth * size)};
            view.DrawPolyline(arrow, 3, false);
            at += spacing;
        }
        carried = length - (at - spacing);
    }
}

// Marks both ends of each tab with a half circle of the tool's radius that bulges into the tab.
// Neighbouring spans are compared in pairs, and a mark is drawn where one is a tab and the other
// is not.
void gxCadToolpathPreview::DrawTabs(gxViewCanvas& view, const zdContour& contour) const {
    const double w = HalfWidth();
    if (!(w > 0.0))
        return;
    view.SetPen(kTabColour, false, true);
    // Seven points around p, from -n through the direction d to +n; w / 2 and kCos30 * w are the
    // sine and cosine parts of the 30-degree steps.
    auto symbol = [&](const gePoint2& p, const geVector2& d) {
        const geVector2 n = Perpendicular(d);
        const gePoint2 half[7] = {
            p - n * w, p + d * (w / 2) - n * (kCos30 * w), p + d * (kCos30 * w) - n * (w / 2),
            p + d * w, p + d * (kCos30 * w) + n * (w / 2), p + d * (w / 2) + n * (kCos30 * w),
            p + n * w};
        view.DrawPolyline(half, 7, false);
    };
    auto isTab = [&](int i) { return contour.GetSpanByIndex(i)->IsTabType(); };
    const int n = contour.Count();
    auto boundary = [&](int before, int after) {
        const zdSpan* a = contour.GetSpanByIndex(before);
        const zdSpan* b = contour.GetSpanByIndex(after);
        if (isTab(after) && !isTab(before))
            symbol(b->StartPoint2D(), a->EndVector(true)); // entering: bulges into the tab
        else if (isTab(before) && !isTab(after))
            symbol(a->EndPoint2D(), b->StartVector(true) * -1.0); // leaving
    };
    for (int i = 1; i < n; ++i)
        boundary(i - 1, i);
    // On a closed contour the last span also borders the first. A single span has no neighbour to
    // compare with.
    if (n > 1 && contour.IsClosed())
        boundary(n - 1, 0);
    // Uses the last span's own end direction, so a path that ends in a tab gets its mark without
    // needing a following span. This serves open contours, which skip the closing comparison
    // above.
    if (n > 0 && isTab(n - 1) && !isTab(0)) {
        const zdSpan* last = contour.GetSpanByIndex(n - 1);
        symbol(last->EndPoint2D(), last->EndVector(true) * -1.0);
    }
}

// Returns true when the solid form stands for the whole preview, and false when Draw must show
// lines instead: for a kind or tool without a width, or a radius too large on screen.
bool gxCadToolpathPreview::DrawCutWidth(gxViewCanvas& view, double tolerance) const {
    gxCanvas& canvas = *view.GetCanvas();
    const double scale = view.GetScale();
    if (m_kind == kHoles) {
        for (const zdContour* contour : m_contours->Contours()) {
            // For holes, Z is the diameter, already in drawing units, so HalfWidth and its unit
            // conversion are not used.
            const gePoint3& centre = contour->StartPoint3D();
            FillCircle(canvas, view.WorldToScreen(centre.XY()), centre.z / 2.0 * scale, g_cutWidthColour);
        }
        return true;
    }
    if (m_kind == kVariableWidth)
        return DrawVariableWidth(view, tolerance);
    if (m_kind != kConstantWidth || !(m_toolWidth > 0.0))
        return false;
    const double h = HalfWidth();
    // Rounded to whole pixels, less one, and at least 1: a half width of 10.3 pixels gives 10 - 1
    // = 9.
    const int radius = std::max(1, int(h * scale + 0.5) - 1);
    if (radius > kMaxCutRadiusPixels)
        return false;
    // One pixel narrower on each side, to match the pixel taken off the circles.
    const double bandHalfWidth = h - 1.0 / scale;
    std::vector<gePoint2>& points = view.PointBuffer();
    for (const zdContour* contour : m_contours->Contours()) {
        // A lone point keeps count at 1, so the loop below paints one circle and stops.
        int count = 1;
        if (contour->Count() == 0)
            points.assign(1, contour->StartPoint2D());
        else
            count = contour->GetPolygon(points, tolerance);
        // A circle at each point rounds the ends and corners; the bands between consecutive points
        // fill the rest.
        for (int i = 0; i < count; ++i) {
            FillCircle(canvas, view.WorldToScreen(points[size_t(i)]), radius, g_cutWidthColour);
            if (i + 1 >= count)
                break;
            const geVector2 step = points[size_t(i + 1)] - points[size_t(i)];
            const double length = std::hypot(step.x, step.y);
            // Above radius 1, a segment this short on screen is left to the circles at its ends.
            // At radius 1 the circles cover too little, so any segment with a length gets its
            // band.
            if (!(length > 0.0) || (radius > 1 && length * scale <= kMinBandSegmentPixels))
                continue;
            const geVector2 side = Perpendicular(step * (1.0 / length)) * bandHalfWidth;
            const QPointF band[4] = {view.WorldToScreen(points[size_t(i)] + side),
                                     view.WorldToScreen(points[size_t(i + 1)] + side),
                                     view.WorldToScreen(points[size_t(i + 1)] - side),
                                     view.WorldToScreen(points[size_t(i)] - side)};
            canvas.FillPolygon(band, 4, g_cutWidthColour);
        }
    }
    return true;
}

// Paints a circle at a and the band towards b, but no circle at b: the next capsule in a chain
// starts there and paints it. The radii are in drawing units.
void gxCadToolpathPreview::DrawCapsule(gxViewCanvas& view, const gePoint2& a, double ra, const gePoint2& b,
                                       double rb) const {
    gxCanvas& canvas = *view.GetCanvas();
    const double scale = view.GetScale();
    FillCircle(canvas, view.WorldToScreen(a), std::trunc(ra * scale + 0.5), g_cutWidthColour);
    const geVector2 ab = b - a;
    const double e = std::hypot(ab.x, ab.y);
    // The circle at a is already painted, so coincident ends or a negative radius only lose the
    // band. The distance test also protects the division below.
    if (ra < 0.0 || rb < 0.0 || e < kCapsuleSamePoint)
        return;
    const geVector2 u = ab * (1.0 / e);
    const geVector2 n = Perpendicular(u);
    // f and g are how far along the axis the band's corners sit from a and b. Radii 5 and 3 at
    // distance 10 give f = 1 and g = 0.6, with half heights of about 4.90 and 2.94. Since f * f +
    // ha * ha = ra * ra, each corner lies on its own circle.
    const double f = std::fabs(ra * (ra - rb) / e), g = std::fabs(rb * (rb - ra) / e);
    // True when the radii differ by more than the distance, so that one circle contains the other
    // and no band is needed: radii 5 and 1 at distance 2 give f = 10, above 5. It also keeps the
    // square roots below from going negative.
    if (ra < f || rb < g)
        return;
    const double ha = std::sqrt(ra * ra - f * f), hb = std::sqrt(rb * rb - g * g);
    if (std::isnan(ha) || std::isnan(hb))
        return;
    const gePoint2 hexagon[6] = {a, a + u * f + n * ha, b + u * g + n * hb,
                                 b, b + u * g - n * hb, a + u * f - n * ha};
    QPointF pixels[6];
    for (int i = 0; i < 6; ++i)
        pixels[i] = view.WorldToScreen(hexagon[i]);
    canvas.FillPolygon(pixels, 6, g_cutWidthColour);
}

bool gxCadToolpathPreview::DrawVariableWidth(gxViewCanvas& view, double tolerance) const {
    // Each span point's Z holds the cut radius there.
    const gePoint3* lastEnd = nullptr;
    for (const zdContour* contour : m_contours->Contours()) {
        for (int i = 0; i < contour->Count(); ++i) {
            const zdSpan* span = contour->GetSpanByIndex(i);
            const gePoint3& start = span->StartPoint3D();
            const gePoint3& end = span->EndPoint3D();
            // A span with a negative radius at either end is left out, and does not count as the
            // last end either.
            if (start.z < 0.0 || end.z < 0.0)
                continue;
            lastEnd = &end;
            if (!span->IsArcType()) {
                DrawCapsule(view, start.XY(), start.z, end.XY(), end.z);
                continue;
            }
            // DrawCapsule only handles straight pieces, so an arc is first cut into points within
            // the tolerance.
            std::vector<gePoint3> pieces;
            span->Polygonize(
                [](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType, void* user) {
                    static_cast<std::vector<gePoint3>*>(user)->push_back(p);
                    return true;
                },
                &pieces, false, tolerance);
            // An arc from radius 2 to 6 in four pieces has radii 3 and 4 at the ends of its second
            // piece. With fewer than two points the loop does not run, so the division by size - 1
            // never meets zero.
            for (size_t k = 1; k < pieces.size(); ++k) {
                // The radius runs from the span's start to its end along the pieces.
                const double t0 = double(k - 1) / double(pieces.size() - 1),
                             t1 = double(k) / double(pieces.size() - 1);
                DrawCapsule(view, pieces[k - 1].XY(), start.z + (end.z - start.z) * t0, pieces[k].XY(),
                            start.z + (end.z - start.z) * t1);
            }
        }
    }
    // Capsules leave their far end without a circle, so the last span painted gets one here.
    if (lastEnd)
        FillCircle(*view.GetCanvas(), view.WorldToScreen(lastEnd->XY()),
                   std::trunc(lastEnd->z * view.GetScale() + 0.5), g_cutWidthColour);
    return true;
}

// Draws the centre lines as the matrix would place them. Only the points in the view's buffer are
// moved; the contours stay as they are, and visibility is not checked.
void gxCadToolpathPreview::DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const {
    if (!m_contours)
        return;
    const double tolerance = view.GetDrawingTolerance() / 4.0;
    std::vector<gePoint2>& points = view.PointBuffer();
    view.SetPen(colour, false, true);
    for (const zdContour* contour : m_contours->Contours()) {
        const int count = contour->GetPolygon(points, tolerance);
        for (int i = 0; i < count; ++i)
            points[size_t(i)] = m * points[size_t(i)];
        view.DrawPolyline(points.data(), count, false);
    }
}

// Within a contour the span start points are tried before the spans themselves, so a node wins
// over the line through it. The first match in contour order is returned, not the nearest. A node
// exactly at the radius counts; a span at that distance does not.
bool gxCadToolpathPreview::HitTest(gxHitTestRequest& request) const {
    if (!m_contours || !(request.flags & kGxHitToolpathPreviews) || !IsShown())
        return false;
    for (const zdContour* contour : m_contours->Contours()) {
        for (int i = 0; i < contour->Count(); ++i) {
            const gePoint2 start = contour->GetSpanByIndex(i)->StartPoint2D();
            const double d = (start - request.cursor).LengthSq();
            if (d <= request.radiusSq) {
                request.hit =
                    std::make_unique<zCursorHitInfo>(zHitKind::Node, this, start, request.cursor, d);
                return true;
            }
        }
        for (int i = 0; i < contour->Count(); ++i) {
            gePoint2 closest;
            double parameter = 0.0;
            // The closest point is sought to a tenth of the pick radius.
            const double d = contour->GetSpanByIndex(i)->ClosestDistSq(request.cursor, &parameter, &closest,
                                                                       request.radius / 10.0);
            if (d < request.radiusSq) {
                request.hit =
                    std::make_unique<zCursorHitInfo>(zHitKind::Span, this, closest, request.cursor, d);
                return true;
            }
        }
    }
    return false;
}

// ---- Archive form -------------------------------------------------------------------------------

void gxCadToolpathPreview::Serialize(Archive& ar) {
    gxCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << m_toolpathId;
        ar.WriteObject(m_contours.get());
        ar << m_toolWidth << m_inMM << m_showStart << m_hasTabs << m_kind;
        return;
    }
    const int32_t version = ar.ReadVersion(int32_t(kVersion), "gxCadToolpathPreview::Serialize");
    UUID id;
    ar >> id;
    std::unique_ptr<zdContourGroup> contours =
        gxReadOwnedObject<zdContourGroup>(ar, true, "preview contours");
    // These defaults stand in for fields an older record lacks. Version 1 ends after the contours,
    // version 2 adds the width, unit and start flag, 3 the tab flag and 4 the kind. A width of 0
    // then gives lines without tab marks.
    double width = 0.0;
    bool inMM = true, showStart = true, hasTabs = false;
    int32_t kind = kConstantWidth;
    if (version >= 2) {
        width = ar.ReadFinite("gxCadToolpathPreview::ToolWidth");
        ar >> inMM >> showStart;
    }
    if (version >= 3)
        ar >> hasTabs;
    if (version >= 4)
        ar >> kind;
    // The range test relies on kConstantWidth being the lowest kind and kNoWidth the highest; a
    // new kind must lie between them or move the limit.
    if (kind < kConstantWidth || kind > kNoWidth)
        throw ArchiveError("gxCadToolpathPreview::Serialize - unknown kind");
    // Assigned only after the last read and check, so a failed load leaves these fields as they
    // were.
    m_toolpathId = id;
    m_contours = std::move(contours);
    m_toolWidth = width;
    m_inMM = inMM;
    m_showStart = showStart;
    m_hasTabs = hasTabs;
    m_kind = kind;
    InvalidateBounds();
}
