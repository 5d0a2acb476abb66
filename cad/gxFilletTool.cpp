/*
 * Turns a click into an edit of one vector. The click handler first looks for a corner between two
 * plain lines and builds a fillet for it; if there is no such corner, it looks for an arc between
 * two lines and works out where those lines would meet. Both searches walk the editable vectors
 * and stop at the first match. Both edits end in the same replace step, which swaps a run of spans
 * for a small new contour, records the undo state and repaints. The span pointers found by a
 * search belong to the vector, so they must be used before it is changed.
 */
#include "cad/gxFilletTool.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxContourHandleList.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxShapeFormLinks.h"
#include "cad/gxViewCanvas.h"
#include "cad/umVectorUndoRedoState.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"

#include <QObject>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Span lengths are measured at this tolerance.
constexpr double kFilletLengthTolerance = 1e-7;
constexpr int kFilletRepaintMargin = 5;

// Null when no form is open or the open one is of another kind; the click handler then ignores the
// click.
gxFilletFormLink* OpenFilletForm() {
    return dynamic_cast<gxFilletFormLink*>(gxCadTool::GetOpenForm());
}

// Every visible, unlocked vector of the visible, unlocked layers, in list order, until the
// visitor answers true.
bool ForEachEditableContour(gxCadLayerManager* layers, const std::function<bool(gxCadContour&)>& visit) {
    if (!layers)
        return false;
    for (const auto& layer : layers->Layers()) {
        if (!layer->IsVisible() || layer->IsLocked())
            continue;
        for (gxCadObjectPosition pos = layer->GetHeadPosition(); pos;) {
            auto* contour = dynamic_cast<gxCadContour*>(layer->GetNext(pos));
            // Both searches need neighbouring spans, so a vector of one span is passed over. The
            // cast also drops objects that are not single vectors.
            if (contour && contour->IsVisible() && !contour->IsLocked() && contour->GetSpanCount() > 1 &&
                visit(*contour))
                return true;
        }
    }
    return false;
}

// The returned pointer refers into the request, so it can be used only while that request lives. A
// hit that belongs to another object or names no span counts as none.
const gxCadContourHitInfo* ContourHit(const gxHitTestRequest& request, const gxCadContour& object) {
    const auto* hit = dynamic_cast<const gxCadContourHitInfo*>(request.hit.get());
    return hit && hit->ContourObject() == &object && hit->Span() ? hit : nullptr;
}

bool IsPlainLine(const zdSpan* span) {
    return span && span->Type() == zdSpanType::NormalLine;
}

// Result runs from 0 up to 2 pi. From (-1, 0) to (0, 1) atan2 gives -pi/2, which becomes 3 pi/2.
double AnticlockwiseAngle(const geVector2& from, const geVector2& to) {
    double a = std::atan2(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y);
    if (a < 0.0)
        a += 2.0 * std::numbers::pi;
    return a;
}

} // namespace

gxFilletTool::gxFilletTool(gxCadDocument* document) : gxCadTool(QStringLiteral("gxFilletTool"), document) {
    SetSnappingEnabled(true);
}

// The inch value is about 0.001 mm converted. With no document the millimetre value is used.
double gxFilletTool::Allowance() const {
    return !GetDocument() || GetDocument()->IsJobInMM() ? 0.001 : 0.00004;
}

// In the visitor, false means try the next vector and true ends the search. `ended` marks a search
// that stopped because a neighbour span was missing, so that it is not taken for a find.
bool gxFilletTool::FindCorner(gxViewCanvas& view, const gePoint2& point, int type, gxFilletCorner& corner) {
    corner = gxFilletCorner{};
    const double pick = view.GetDrawingTolerance();
    bool ended = false;
    ForEachEditableContour(GetLayerManager(), [&](gxCadContour& object) {
        gxHitTestRequest nodes(point, pick, kGxHitNodes);
        bool bySpan = false;
        const gxCadContourHitInfo* hit = nullptr;
        if (object.HitTest(nodes))
            hit = ContourHit(nodes, object);
        // Declared outside the condition because `hit` may point into it and is read further down.
        gxHitTestRequest spans(point, pick, kGxHitSpans);
        // Only a T-bone may be placed by clicking along a span instead of on a node; the clicked
        // span then carries the notch.
        if (!hit && type == kGxFilletTBone && object.HitTest(spans)) {
            hit = ContourHit(spans, object);
            bySpan = hit != nullptr;
        }
        if (!hit)
            return false;
        zdContour* contour = object.GetContour();
        zdSpan* span = contour->GetAt(hit->Span());
        if (!IsPlainLine(span))
            return false;
        const bool closed = contour->IsClosed();
        zdSpan* first = nullptr;
        zdSpan* second = nullptr;
        // The nearer end of the hit span decides which corner is meant. A T-bone click at
        // parameter 0.8 takes the corner at the span's end, so the span becomes `first` and side
        // is 1; at 0.2 it becomes `second` and side is 2.
        if (hit->Parameter() < 0.5) {
            // The start of an open vector has no span before it, so there is no corner. The other
            // branch does the same for its end.
            if (!closed && span == contour->GetFirstSpan())
                return false;
            second = span;
            // On a closed vector the first and last spans are neighbours, which stepping through
            // the list would not give.
            first = span == contour->GetFirstSpan() ? contour->GetLastSpan()
                                                    : contour->GetAt(contour->PrevPosition(hit->Span()));
        } else {
            if (!closed && span == contour->GetLastSpan())
                return false;
            first = span;
            second = span == contour->GetLastSpan() ? contour->GetFirstSpan()
                                                    : contour->GetAt(contour->NextPosition(hit->Span()));
        }
        if (!first || !second) {
            ended = true;
            return true;
        }
        if (!IsPlainLine(first) || !IsPlainLine(second))
            return false;
        corner.object = &object;
        corner.first = first;
        corner.second = second;
        corner.side = bySpan ? (span == first ? 1 : 2) : 0;
        return true;
    });
    return !ended && corner.object;
}

// Works from the angle theta between the two spans at corner c. The arc's centre lies u = r /
// sin(theta/2) from c along the bisector, and the arc touches each span w = r / tan(theta/2) from
// c. For a right angle and r = 5, theta/2 is 45 degrees, so w = 5 and u = 7.07.
std::unique_ptr<zdContour> gxFilletTool::BuildFillet(double r, const zdSpan& first, const zdSpan& second,
                                                     int type, int side, double allowance, double tolerance) {
    // Written as a negated test so that NaN is refused along with zero and negative radii.
    if (!(r > 0.0))
        return nullptr;
    const gePoint2 c = first.EndPoint2D();
    const geVector2 s = first.EndVector(true);
    const geVector2 t = second.StartVector(true);
    // The incoming direction is reversed so that both vectors point away from the corner.
    const double h = AnticlockwiseAngle(s * -1.0, t);
    // At 0 the second span runs back over the first and the sine below would be zero; at pi the
    // spans run straight on and the bisector has no direction.
    if (h <= 0.0 || h == std::numbers::pi)
        return nullptr;
    // The anticlockwise angle exceeds pi for one of the two turning directions. Folding it back
    // gives the angle between the spans: 3 pi/2 becomes pi/2.
    const double theta = h > std::numbers::pi ? 2.0 * std::numbers::pi - h : h;
    geVector2 m = s * -1.0 + t;
    m.Normalize();
    const double u = r / std::sin(theta / 2.0);
    // A T-bone uses up a full diameter along one span, whatever the angle.
    const double w = type == kGxFilletTBone ? 2.0 * r : r / std::tan(theta / 2.0);
    // Spans that are almost in line give a w near 0, and with it an arc of almost no length.
    if (w < kGxFilletMinTangent)
        return nullptr;
    const double l1 = first.GetLength(kFilletLengthTolerance);
    const double l2 = second.GetLength(kFilletLengthTolerance);
    // With w = 5 and an allowance of 0.001, a span of 4.9995 still fits. Its leftover piece is
    // dropped further down.
    const bool fits1 = l1 - w >= -allowance;
    const bool fits2 = l2 - w >= -allowance;
    // A rounded or dog-bone corner shortens both spans. A T-bone needs room on the chosen span
    // only, or on either one when side is 0.
    if (type == kGxFilletTBone ? !(side == 1   ? fits1
                                   : side == 2 ? fits2
                                               : (fits1 || fits2))
                               : !(fits1 && fits2))
        return nullptr;

    const gePoint3 e = first.StartPoint3D();
    const gePoint3 f = second.EndPoint3D();
    auto out = std::make_unique<zdContour>(-1, tolerance);
    if (type == kGxFilletTBone) {
        // With side 0 the longer span is taken, and it is sure to fit if either does. Equal
        // lengths go to the second span.
        const bool onFirst = side == 1 || (side == 0 && l1 > l2);
        // A bulge of 1 or -1 is a half circle, so the arc from notch to corner, 2r apart, has
        // radius r. The sign depends on which side of the line through the two outer ends the
        // corner lies.
        const double bulge = SideOfPointOnLine(f.XY(), e.XY(), c) == -1 ? -1.0 : 1.0;
        const gePoint3 corner3(c, e.z);
        if (onFirst) {
            // The line stops w short of the corner, and the half circle covers the rest. With a
            // span of 30 and r = 5 the notch starts 20 along it.
            const gePoint3 notch(e.XY() + s * (l1 - w), e.z);
            out->AddLine(e, notch, zdSpanType::NormalLine);
            out->AddArc(notch, corner3, bulge);
            out->AddLine(corner3, f, zdSpanType::NormalLine);
        } else {
            const gePoint3 notch(f.XY() - t * (l2 - w), f.z);
            out->AddLine(e, corner3, zdSpanType::NormalLine);
            out->AddArc(corner3, notch, bulge);
            out->AddLine(notch, f, zdSpanType::NormalLine);
        }
        return out;
    }
    gePoint3 g(c - s * w, e.z);
    gePoint3 hPoint(c + t * w, e.z);
    // The arc's point nearest the corner: the centre is u away and the arc comes back by r. For r
    // = 5 at a right angle that is 2.07 from the corner.
    const gePoint2 mid = c + m * (u - r);
    const double defaultTolerance = allowance;
    // A leftover line no longer than the allowance is left out. The arc's end then moves onto the
    // outer end, so the new section still joins the rest of the vector without a gap.
    const bool keepFirst = (e.XY() - g.XY()).Length() > defaultTolerance;
    const bool keepSecond = (f.XY() - hPoint.XY()).Length() > defaultTolerance;
    if (!keepFirst)
        g = e;
    if (!keepSecond)
        hPoint = f;
    auto arc = std::make_unique<zdArcSpan>(g, hPoint, mid);
    // Keeps the arc's ends and its side but makes it a half circle over the chord. At a right
    // angle with r = 5 the ends are 7.07 apart and the half circle, of radius 3.54, passes through
    // the corner itself.
    if (type == kGxFilletDogBone)
        arc->SetBulge(arc->Bulge() >= 0.0 ? 1.0 : -1.0);
    if (keepFirst)
        out->AddLine(e, g, zdSpanType::NormalLine);
    out->AppendSpan(std::move(arc));
    if (keepSecond)
        out->AddLine(hPoint, f, zdSpanType::NormalLine);
    return out;
}

bool gxFilletTool::FindFilletArc(gxViewCanvas& view, const gePoint2& point, gxFilletArc& found) {
    found = gxFilletArc{};
    const double pick = view.GetDrawingTolerance();
    const geBox2 material = GetDocument() ? GetDocument()->GetMaterialBox2D() : geBox2();
    // Farthest a rebuilt corner may lie from the arc, so that nearly parallel lines don't throw it
    // far off the job. A 600 by 400 material gives 2000.
    const double reach = 2.0 * (material.XLength() + material.YLength());
    return ForEachEditableContour(GetLayerManager(), [&](gxCadContour& object) {
        gxHitTestRequest spans(point, pick, kGxHitSpans);
        if (!object.HitTest(spans))
            return false;
        const gxCadContourHitInfo* hit = ContourHit(spans, object);
        if (!hit)
            return false;
        zdContour* contour = object.GetContour();
        zdSpan* arc = contour->GetAt(hit->Span());
        if (!arc || arc->Type() != zdSpanType::Arc)
            return false;
        const bool closed = contour->IsClosed();
        // An arc at either end of an open vector lacks one neighbour.
        if (!closed && (arc == contour->GetFirstSpan() || arc == contour->GetLastSpan()))
            return false;
        zdSpan* before = arc == contour->GetFirstSpan() ? contour->GetLastSpan()
                                                        : contour->GetAt(contour->PrevPosition(hit->Span()));
        zdSpan* after = arc == contour->GetLastSpan() ? contour->GetFirstSpan()
                                                      : contour->GetAt(contour->NextPosition(hit->Span()));
        if (!IsPlainLine(before) || !IsPlainLine(after))
            return false;
        // Where the lines through the two neighbours meet.
        const gePoint2 p = before->StartPoint2D(), q = after->EndPoint2D();
        const geVector2 d1 = before->EndPoint2D() - p, d2 = q - after->StartPoint2D();
        // Zero for parallel lines, which have no single meeting point; k below divides by it.
        const double cross = d1.x * d2.y - d1.y * d2.x;
        if (std::fabs(cross) < 1e-15)
            return false;
        const geVector2 pq = after->StartPoint2D() - p;
        // Solves p + d1 * k for the point on the second line. With lines (0,0)-(5,0) and
        // (10,5)-(10,10), cross is 25, k is 50 / 25 = 2 and the corner is (10, 0).
        const double k = (pq.x * d2.y - pq.y * d2.x) / cross;
        const gePoint2 o = p + d1 * k;
        const gePoint2 chordMid((before->EndPoint2D().x + after->StartPoint2D().x) / 2.0,
                                (before->EndPoint2D().y + after->StartPoint2D().y) / 2.0);
        // The limit applies only when there is a valid material box. The negated comparison also
        // refuses a distance that is NaN.
        if (!material.IsInvalid() && !((chordMid - o).Length() < reach))
            return false;
        geVector2 e = o - p;
        e.Normalize();
        // The corner must lie ahead of the first line. The two unit vectors then agree and their
        // sum has length 2; for a corner behind the line's start they cancel to 0.
        if (!((before->EndVector(true) + e).Length() > 1.0))
            return false;
        found = gxFilletArc{&object, arc, before, after, o};
        return true;
    });
}

bool gxFilletTool::Replace(gxViewCanvas& view, gxCadContour* object, zdSpan* first, zdSpan* last,
                           std::unique_ptr<zdContour> replacement) {
    zdContour* contour = object->GetContour();
    // The section must run forwards in the list: a corner at the start of a closed vector is
    // brought to its middle first (the outline is unchanged).
    gxTabsInPlace tabs(object);
    // Made before the start span moves or a span is replaced, so it holds the untouched vector. It
    // is dropped unused if the replacement fails.
    auto before = std::make_unique<umVectorModifyState>(kGxUndoFillet, object);
    const geBox2 oldBounds = object->GetBoundingBox();
    // In a closed vector of four spans, a corner at the start has first at index 3 and last at
    // index 0. Making first the start span puts them at 0 and 1.
    if (contour->IsClosed() && contour->GetSpanIndex(last) < contour->GetSpanIndex(first))
        contour->SetStartSpan(first);
    if (!object->ReplaceSection(first, last, std::move(replacement)))
        return false;
    tabs.Restore();
    object->IncrementModificationCount();
    view.AddUndoState(std::move(before));
    // The old bounds are merged in so that the parts of the outline that disappear are repainted
    // too.
    geBox2 box = oldBounds;
    box.Merge(object->GetBoundingBox());
    view.InvalidateWorldRect(box, kFilletRepaintMargin);
    return true;
}

void gxFilletTool::OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                 const gePoint2& point) {
    (void)flags, (void)pixel;
    gxFilletFormLink* form = OpenFilletForm();
    if (!form || !GetDocument())
        return;
    const int type = form->GetFilletType();
    gxFilletCorner corner;
    // A corner takes precedence. If one is found but the fillet does not fit, the click ends here
    // and does not go on to the arc search.
    if (FindCorner(view, point, type, corner)) {
        std::unique_ptr<zdContour> fillet =
            BuildFillet(form->GetFilletRadius(), *corner.first, *corner.second, type, corner.side,
                        Allowance(), corner.object->GetContour()->Tolerance());
        if (fillet)
            Replace(view, corner.object, corner.first, corner.second, std::move(fillet));
        return;
    }
    gxFilletArc arc;
    if (!FindFilletArc(view, point, arc))
        return;
    const gePoint3 start = arc.before->StartPoint3D();
    const gePoint3 end = arc.after->EndPoint3D();
    // The meeting point is worked out in the plane only, so its height is the mean of the outer
    // ends: 0 and -2 give -1.
    const gePoint3 sharp(arc.corner, (start.z + end.z) / 2.0);
    auto corner3 = std::make_unique<zdContour>(-1, arc.object->GetContour()->Tolerance());
    corner3->AddLine(start, sharp, zdSpanType::NormalLine);
    corner3->AddLine(sharp, end, zdSpanType::NormalLine);
    // Replaces three spans, line, arc and line, by the two lines that meet at the corner.
    Replace(view, arc.object, arc.before, arc.after, std::move(corner3));
}

// Leaves the tool by activating the selection tool by its name; without a document or tool manager
// nothing happens.
void gxFilletTool::OnRButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                               const gePoint2& point) {
    (void)flags, (void)pixel, (void)point;
    if (gxCadToolManager* tools = GetDocument() ? GetDocument()->GetToolManager() : nullptr)
        tools->SetActiveTool(QStringLiteral("gxSelectTool"), &view);
}
