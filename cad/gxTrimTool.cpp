/*
 * Removes the stretch of a contour around a click, up to the nearest cut on each side.
 * OnLButtonDown turns the hit into a span index and parameter, TrimAt splits a copy there into a
 * forward and a reversed backward piece, and FindCut walks each piece from the click to its first
 * cut. What remains replaces the vector in one undo step, and the starts of the kept pieces go
 * into m_cutPoints, where later FindCut calls use them as cuts. Activate has to run first, as it
 * collects m_freeEnds. Deactivate joins ends near the cut points if autoJoin is set, then empties
 * both lists.
 */
#include "cad/gxTrimTool.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxMouseKeys.h"
#include "cad/gxSelectionList.h"
#include "cad/gxViewCanvas.h"
#include "cad/umVectorUndoRedoState.h"
#include "geometry/utIntersect.h"
#include "geometry/zdContour.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// A span parameter: TrimAt treats a click this close to 0 or 1 as lying on the span's end instead
// of splitting off a sliver.
constexpr double kTrimEndEpsilon = 0.00001;
// A distance in drawing units: FindCut ignores cuts this close to either end of a piece, and takes
// two starts this close as the same point.
constexpr double kTrimSameStart = 1e-8;
constexpr COLORREF kTrimMarkerColour = gxRGB(150, 0, 0);
constexpr int kTrimMarkerHalfSize = 5;
constexpr int kTrimRepaintMargin = 5;

// A flattened piece with the distance along it at every point.
struct Flat {
    // Both vectors have the same size; along starts at 0 and its last value is the length of the
    // polyline.
    std::vector<gePoint2> points;
    std::vector<double> along;
};

// An empty contour gives empty vectors, so callers check the number of points before reading
// along.back().
Flat Flatten(const zdContour& c, double tolerance) {
    Flat f;
    c.GetPolygon(f.points, tolerance);
    f.along.resize(f.points.size());
    for (size_t i = 1; i < f.points.size(); ++i)
        f.along[i] = f.along[i - 1] + (f.points[i] - f.points[i - 1]).Length();
    return f;
}

// Distance along the flattened piece of the point on segment i.
double AlongAt(const Flat& f, size_t i, const gePoint2& p) {
    // The point has to lie on segment i, since the straight distance from the segment's start is
    // added.
    return f.along[i] + (p - f.points[i]).Length();
}

// Every visible open or closed vector of the visible layers.
void ForEachVisibleContour(gxCadLayerManager* layers, const std::function<void(gxCadContour&)>& visit) {
    if (!layers)
        return;
    for (const auto& layer : layers->Layers()) {
        if (!layer->IsVisible())
            continue;
        // GetNext moves pos on before the visit. Objects that are not themselves a gxCadContour
        // are skipped.
        for (gxCadObjectPosition pos = layer->GetHeadPosition(); pos;) {
            auto* contour = dynamic_cast<gxCadContour*>(layer->GetNext(pos));
            if (contour && contour->IsVisible() && !contour->IsEmpty())
                visit(*contour);
        }
    }
}

// The part of the contour from the point on (copied), or null.
std::unique_ptr<zdContour> PartFrom(const zdContour& c, const gePoint2& p, double tolerance) {
    // Works on a copy, so the contour passed in stays whole whatever happens below.
    std::unique_ptr<zdContour> copy = c.Clone();
    if (!copy || copy->IsEmpty())
        return nullptr;
    gePoint2 on;
    int index = -1;
    double t = 0.0;
    copy->FindClosestPoint(on, p, &index, &t, tolerance);
    zdSpan* span = copy->GetSpanByIndex(index);
    if (!span)
        return nullptr;
    zdSpan* breakAt = span;
    // A point at the end of a span belongs to the start of the next one; if no span follows,
    // nothing is left to return.
    if (t >= 1.0 - 1e-9) {
        zdSpanPosition pos = copy->Find(span);
        breakAt = copy->GetAt(copy->NextPosition(pos));
        if (!breakAt)
            return nullptr;
    } else if (t > 1e-9) {
        // Inside a span the break needs a span boundary, so the span is split first: at t = 0.4
        // the returned part starts with the remaining 60 % of the parameter range.
        zdSpan* second = nullptr;
        if (!copy->SplitSpanAtParameter(span, t, false, nullptr, &second) || !second)
            return nullptr;
        breakAt = second;
    }
    // The point is the contour's start, so the whole copy is the answer and there is nothing to
    // break off.
    if (breakAt == copy->GetFirstSpan())
        return copy;
    return copy->BreakAtSpan(breakAt, false);
}

// Drops the part of the contour after the point.
bool CutAfter(zdContour& c, const gePoint2& p, double tolerance) {
    // Mirrors PartFrom but edits the contour in place: it looks for the first span after the point
    // and breaks the contour there.
    gePoint2 on;
    int index = -1;
    double t = 0.0;
    c.FindClosestPoint(on, p, &index, &t, tolerance);
    zdSpan* span = c.GetSpanByIndex(index);
    if (!span)
        return false;
    zdSpan* dropFrom = nullptr;
    if (t <= 1e-9) {
        dropFrom = span;
    } else if (t < 1.0 - 1e-9) {
        zdSpan* second = nullptr;
        if (!c.SplitSpanAtParameter(span, t, false, nullptr, &second) || !second)
            return false;
        dropFrom = second;
    } else {
        dropFrom = c.GetAt(c.NextPosition(c.Find(span)));
    }
    // The point is already the contour's end, so there is nothing to drop and the cut counts as
    // done.
    if (!dropFrom)
        return true;
    // Dropping from the first span would leave an empty contour.
    if (dropFrom == c.GetFirstSpan())
        return false;
    // BreakAtSpan hands back the part after the break; not storing it destroys it.
    c.BreakAtSpan(dropFrom, false);
    return true;
}

// Accepts null, so the result of PartFrom can be passed directly. At a tolerance of 0.01 a piece
// shorter than 0.1 is dropped as a leftover.
bool IsKeepable(const zdContour* c, double tolerance) {
    return c && !c->IsEmpty() && !c->IsSinglePoint() && c->Length() >= 10.0 * tolerance;
}

} // namespace

gxTrimTool::gxTrimTool(gxCadDocument* document, gxTrimToolOptions options)
    : gxSelectTool(document, QStringLiteral("gxTrimTool")), m_trimOptions(options) {}

gxTrimTool::~gxTrimTool() = default;

double gxTrimTool::TrimTolerance() const {
    // About the same length in both units: 0.01 mm or 0.0004 inch. Without a document the
    // millimetre value applies.
    return !GetDocument() || GetDocument()->IsJobInMM() ? 0.01 : 0.0004;
}

bool gxTrimTool::Activate(gxViewCanvas* view) {
    if (!view)
        return false;
    // Calls gxCadTool directly, so the activation of gxSelectTool does not run.
    gxCadTool::Activate(view);
    m_cutPoints.clear();
    m_freeEnds.clear();
    if (gxSelectionList* selection = GetSelection(); selection && !selection->IsEmpty()) {
        selection->Clear();
        view->InvalidateView(true);
    }
    // Collected once per activation. Ends that later trims create are added to m_cutPoints
    // instead.
    ForEachVisibleContour(GetLayerManager(), [this](gxCadContour& c) {
        if (!c.IsClosed()) {
            m_freeEnds.push_back(c.GetStartPoint().XY());
            m_freeEnds.push_back(c.GetEndPoint().XY());
        }
    });
    return true;
}

void gxTrimTool::Deactivate(gxViewCanvas* view) {
    if (view) {
        if (!m_markers.empty()) {
            m_markers.clear();
            view->InvalidateView(true);
        }
        // The join reads m_cutPoints, so it has to come before the lists are cleared. Without a
        // view it does not run, as it needs one to record its undo step.
        if (m_trimOptions.autoJoin && !m_cutPoints.empty() && JoinAtCutPoints(*view))
            view->InvalidateView(true);
    }
    m_cutPoints.clear();
    m_freeEnds.clear();
    gxSelectTool::Deactivate(view);
}

// The piece has to start at the click, because distances are measured from its first point and the
// smallest one wins. Candidates are earlier cut points, free ends, crossings with other visible
// contours, crossings of the piece with itself, and crossings with the other half of the same
// vector.
gxTrimCut gxTrimTool::FindCut(const zdContour& piece, const zdContour* otherPiece,
                              const gxCadContour* object) const {
    gxTrimCut cut;
    const double tol = TrimTolerance();
    const Flat f = Flatten(piece, tol);
    // Needs at least one segment; this also guards along.back() below.
    if (f.points.size() < 2)
        return cut;
    double best = std::numeric_limits<double>::infinity();
    const double length = f.along.back();
    // Neither the click itself nor the piece's far end is a cut.
    auto offer = [&](double distance, const gePoint2& p) {
        // Strict comparison with best keeps the first of two equally distant candidates.
        if (distance > kTrimSameStart && distance < length - kTrimSameStart && distance < best) {
            best = distance;
            cut.point = p;
        }
    };
    // Ends of earlier pieces and free ends: the nearest projection within 1.5 T.
    const double reach = 1.5 * tol;
    const gePoint2 start = f.points.front(), end = f.points.back();
    auto nearPoints = [&](const std::vector<gePoint2>& points, bool skipAtEnds) {
        for (const gePoint2& q : points) {
            // Points at the click are skipped in both lists. Free ends are also skipped at the far
            // end, because the vector's own ends are among them and would otherwise match
            // themselves.
            const bool atEnd = (q - start).Length() <= reach || (q - end).Length() <= reach;
            if (atEnd && (skipAtEnds || (q - start).Length() <= reach))
                continue;
            for (size_t i = 0; i + 1 < f.points.size(); ++i) {
                const geVector2 d = f.points[i + 1] - f.points[i];
                const double len2 = d.LengthSq();
                // Parameter of the perpendicular foot on the segment, clamped so that the
                // projection stays between its ends; a segment without length uses its first
                // point.
                double h = len2 > 0.0 ? ((q - f.points[i]).x * d.x + (q - f.points[i]).y * d.y) / len2 : 0.0;
                h = std::clamp(h, 0.0, 1.0);
                const gePoint2 p = f.points[i] + d * h;
                // Only the first segment in reach counts for each point. In millimetres the reach
                // is 0.015, so an end that stops just short of the piece still cuts it.
                if ((q - p).Length() <= reach) {
                    offer(AlongAt(f, i, p), p);
                    break;
                }
            }
        }
    };
    nearPoints(m_cutPoints, false);
    nearPoints(m_freeEnds, true);
    // Crossings with a polyline: every segment against the piece's segments.
    auto crossings = [&](const std::vector<gePoint2>& other, bool self) {
        for (size_t j = 0; j + 1 < other.size(); ++j) {
            // Segments shorter than the tolerance are left out as cutting edges.
            if ((other[j + 1] - other[j]).Length() < tol)
                continue;
            for (size_t i = 0; i + 1 < f.points.size(); ++i) {
                // Skips j from i - 1 to i + 1: segment 4 is not tested against 3, 4 or 5.
                if (self && (j + 1 >= i && j <= i + 1))
                    continue; // a segment and its neighbours meet at their ends
                gePoint2 x;
                utIntersectSegments(&x, f.points[i], f.points[i + 1], other[j], other[j + 1], false);
                if (!x.IsInvalid())
                    offer(AlongAt(f, i, x), x);
            }
        }
    };
    ForEachVisibleContour(GetLayerManager(), [&](gxCadContour& c) {
        // The vector being trimmed is left out here because its own crossings are handled
        // separately below.
        if (&c == object)
            return;
        std::vector<gePoint2> other;
        c.GetPolyline(other, tol);
        crossings(other, false);
    });
    crossings(f.points, true);
    if (otherPiece) {
        const Flat g = Flatten(*otherPiece, tol);
        // Both halves meet at the click, so the first point of the other one is dropped and its
        // first segment is not tested. TrimAt passes no other half for closed vectors, whose
        // single piece covers the whole outline.
        if (!g.points.empty() && (g.points.front() - start).Length() < kTrimSameStart)
            crossings(std::vector<gePoint2>(g.points.begin() + 1, g.points.end()), false);
    }
    if (best < std::numeric_limits<double>::infinity()) {
        cut.found = true;
        cut.distance = best;
    }
    return cut;
}

// Returns true only when the vector was replaced or removed. The click is given as span b and
// parameter c in 0 to 1, and anything out of range is refused before work starts. All cutting is
// done on clones, so a return before the undo step leaves the drawing as it was.
bool gxTrimTool::TrimAt(gxViewCanvas& view, gxCadContour* object, int b, double c, unsigned flags) {
    const zdContour* k = object ? object->GetContour() : nullptr;
    if (!k || k->IsEmpty() || k->IsSinglePoint() || b < 0 || b >= k->Count() || c < 0.0 || c > 1.0)
        return false;
    const double tol = TrimTolerance();
    const bool closed = k->IsClosed();
    std::unique_ptr<zdContour> forward = k->Clone();
    std::unique_ptr<zdContour> backward;
    if (closed) {
        // A closed vector is not split: its start moves to the click, and the two pieces are the
        // same loop walked in opposite directions.
        forward->ReorderStartPoint(b, c);
        backward = forward->Clone();
        backward->Reverse();
    } else if (b == 0 && c < kTrimEndEpsilon) {
    } else if (b == k->Count() - 1 && c > 1.0 - kTrimEndEpsilon) {
        // A click on the very end leaves only a backward piece; in the branch above, a click on
        // the very start leaves only the forward one.
        backward = std::move(forward);
        backward->Reverse();
    } else {
        zdSpan* span = forward->GetSpanByIndex(b);
        zdSpan* breakAt = span;
        // Three cases: inside the span it is split and broken at the second half, at its end the
        // break moves to the next span, and at its start the span itself is the break.
        if (c > kTrimEndEpsilon && c < 1.0 - kTrimEndEpsilon) {
            zdSpan* second = nullptr;
            forward->SplitSpanAtParameter(span, c, false, nullptr, &second);
            breakAt = second ? second : span;
        } else if (c >= 1.0 - kTrimEndEpsilon) {
            breakAt = forward->GetAt(forward->NextPosition(forward->Find(span)));
        }
        if (breakAt && breakAt != forward->GetFirstSpan()) {
            std::unique_ptr<zdContour> tail = forward->BreakAtSpan(breakAt, false);
            // After the break, forward holds the part before the click. Reversing it makes it
            // start at the click, as FindCut requires, and the tail becomes the forward piece.
            backward = std::move(forward);
            backward->Reverse();
            forward = std::move(tail);
        }
    }
    // A missing piece counts as having no cut.
    const gxTrimCut back =
        backward ? FindCut(*backward, closed ? nullptr : forward.get(), object) : gxTrimCut{};
    const gxTrimCut ahead =
        forward ? FindCut(*forward, closed ? nullptr : backward.get(), object) : gxTrimCut{};

    // With Ctrl the trim is only previewed: the cuts are marked and the drawing stays unchanged.
    // Markers of further previews add up until the tool is deactivated.
    if ((flags & MK_CONTROL) != 0) {
        if (back.found)
            m_markers.push_back({back.point, QStringLiteral("Left")});
        if (ahead.found)
            m_markers.push_back({ahead.point, QStringLiteral("Right")});
        view.InvalidateView(true);
        return false;
    }

    std::vector<std::unique_ptr<zdContour>> kept;
    if (back.found || ahead.found) {
        if (closed && back.found && ahead.found) {
            // The loop starts at the click, so what survives runs from the forward cut to the
            // backward cut. With cuts at 30 and 80 along a loop of 100, the part from 30 to 80
            // stays and the 50 around the click goes.
            std::unique_ptr<zdContour> part = PartFrom(*forward, ahead.point, tol);
            if (!part || !CutAfter(*part, back.point, tol) || !IsKeepable(part.get(), tol))
                return false;
            kept.push_back(std::move(part));
        } else if (!closed) {
            // Each side is kept on its own: a side without a cut disappears up to its end, and so
            // does one whose remainder is too short.
            if (back.found && backward)
                if (auto part = PartFrom(*backward, back.point, tol); IsKeepable(part.get(), tol))
                    kept.push_back(std::move(part));
            if (ahead.found && forward)
                if (auto part = PartFrom(*forward, ahead.point, tol); IsKeepable(part.get(), tol))
                    kept.push_back(std::move(part));
        } else {
            // One cut alone does not bound a stretch of a loop, so a closed vector stays
            // untouched.
            return false;
        }
    } else if (closed && (flags & MK_SHIFT) == 0) {
        // An uncut closed vector is removed whole only with Shift held. An uncut open vector is
        // removed without it.
        return false;
    }

    // One undo step: the vector goes, its kept pieces come on its layer with its attributes.
    gxCadLayerManager* layers = GetLayerManager();
    gxCadLayer* layer = layers ? layers->GetLayerWithId(object->GetLayerId()) : nullptr;
    // Falls back to the active layer if the vector's own layer is not found.
    if (!layer && layers)
        layer = layers->GetActiveLayer();
    if (!layer)
        return false;
    // Read before the delete state takes the vector off its layer, because the repaint at the end
    // still needs the old extent.
    const geBox2 oldBounds = object->GetBoundingBox();
    std::vector<std::unique_ptr<umUndoRedoState>> members;
    std::vector<gxCadContour*> pieces;
    for (auto& contour : kept) {
        // Each kept piece starts at its cut, so its start point is what gets remembered for later
        // cuts and for joining.
        m_cutPoints.push_back(contour->StartPoint2D());
        auto piece = std::make_unique<gxCadContour>(std::move(contour));
        piece->CopyAttributes(object);
        // The raw pointers are held here only until the loop below adds the pieces to the layer.
        pieces.push_back(piece.release());
    }
    // The state takes the vector off its layer and out of the selection.
    members.push_back(std::make_unique<umVectorDeleteState>(kGxUndoTrimVector, GetDocument(), object));
    for (gxCadContour* piece : pieces) {
        layer->AddObject(piece, false);
        members.push_back(std::make_unique<umVectorCreateState>(kGxUndoTrimVector, piece));
    }
    view.AddUndoState(std::make_unique<umCompositeUndoRedoState>(kGxUndoTrimVector, std::move(members)));
    view.InvalidateWorldRect(oldBounds, kTrimRepaintMargin);
    return true;
}

// Returns whether anything was joined or closed; all of it becomes one undo step.
bool gxTrimTool::JoinAtCutPoints(gxViewCanvas& view) {
    gxCadLayerManager* layers = GetLayerManager();
    if (!layers)
        return false;
    // This is 0.1 in millimetres or 0.004 in inches, ten times the trim tolerance, so ends that
    // two separate trims left slightly apart still meet.
    const double reach = 100.0 * (!GetDocument() || GetDocument()->IsJobInMM() ? 0.001 : 0.00004);
    auto nearCut = [&](const gePoint2& p) {
        for (const gePoint2& q : m_cutPoints)
            if ((p - q).Length() <= reach)
                return true;
        return false;
    };
    std::vector<gxCadContour*> collected;
    for (const auto& layer : layers->Layers()) {
        if (!layer->IsVisible() || layer->IsLocked())
            continue;
        for (gxCadObjectPosition pos = layer->GetHeadPosition(); pos;) {
            auto* c = dynamic_cast<gxCadContour*>(layer->GetNext(pos));
            // One end near a cut is enough to be collected. After that, ends of collected vectors
            // can also be joined away from the cuts.
            if (c && c->IsVisible() && !c->IsLocked() && !c->IsEmpty() && !c->IsClosed() &&
                (nearCut(c->GetStartPoint().XY()) || nearCut(c->GetEndPoint().XY())))
                collected.push_back(c);
        }
    }
    std::vector<std::unique_ptr<umUndoRedoState>> members;
    bool changed = false;
    // Pairs whose ends meet are joined, one pair at a time, until none is left.
    for (bool joined = true; joined;) {
        // Each join replaces two entries by one, so the list shrinks and the loop ends. The search
        // restarts after every join because the erase shifts the indices.
        joined = false;
        for (size_t i = 0; i < collected.size() && !joined; ++i) {
            for (size_t j = 0; j < collected.size() && !joined; ++j) {
                gxCadContour* a = collected[i];
                gxCadContour* b = collected[j];
                if (a == b)
                    continue;
                const gePoint2 aStart = a->GetStartPoint().XY(), aEnd = a->GetEndPoint().XY();
                const gePoint2 bStart = b->GetStartPoint().XY(), bEnd = b->GetEndPoint().XY();
                bool reverseA = false, keepB = true;
                // End to start needs no change of direction and keeps both defaults.
                if ((aEnd - bStart).Length() <= reach) {
                } else if ((aEnd - bEnd).Length() <= reach) {
                    keepB = false;
                } else if ((aStart - bStart).Length() <= reach) {
                    reverseA = true;
                } else {
                    // A start of a that meets the end of b is not missed: the pair is visited
                    // again with a and b swapped and then matches the first case.
                    continue;
                }
                std::unique_ptr<gxCadContour> whole = a->JoinWith(b, reverseA, keepB, kGxJoinMoveEnds);
                gxCadLayer* layer = layers->GetLayerWithId(a->GetLayerId());
                // If the join failed or the layer is gone, both vectors stay and the search goes
                // on with the next pair.
                if (!whole || !layer)
                    continue;
                // The joined vector takes its attributes and layer from a, not from b.
                whole->CopyAttributes(a);
                members.push_back(
                    std::make_unique<umVectorDeleteState>(kGxUndoJoinVectors, GetDocument(), a));
                members.push_back(
                    std::make_unique<umVectorDeleteState>(kGxUndoJoinVectors, GetDocument(), b));
                gxCadContour* added = whole.release();
                layer->AddObject(added, false);
                members.push_back(std::make_unique<umVectorCreateState>(kGxUndoJoinVectors, added));
                // The lambda compares with the local copies a and b, which stay valid while the
                // list is changed.
                std::erase_if(collected, [&](gxCadContour* c) { return c == a || c == b; });
                collected.push_back(added);
                joined = changed = true;
            }
        }
    }
    // A single piece whose ends meet is closed.
    for (gxCadContour* c : collected) {
        // A lone span is not closed, even if its ends lie within reach.
        if ((c->GetStartPoint().XY() - c->GetEndPoint().XY()).Length() > reach || c->GetSpanCount() < 2)
            continue;
        // Taken before CloseEnds changes the vector, and dropped if that fails.
        auto before = std::make_unique<umVectorModifyState>(kGxUndoJoinVectors, c);
        if (c->CloseEnds(reach)) {
            members.push_back(std::move(before));
            changed = true;
        }
    }
    if (!members.empty())
        view.AddUndoState(std::make_unique<umCompositeUndoRedoState>(kGxUndoJoinVectors, std::move(members)));
    return changed;
}

void gxTrimTool::OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                               const gePoint2& point) {
    (void)pixel;
    // Captured before the early returns, since OnLButtonUp releases the mouse in every case.
    CaptureMouse(view);
    gxCadLayerManager* layers = GetLayerManager();
    if (!layers)
        return;
    gxHitTestRequest query(point, view.GetDrawingTolerance(), kGxHitNodes | kGxHitSpans);
    if (!layers->HitTest(query) || !query.hit)
        return;
    const auto* hit = dynamic_cast<const gxCadContourHitInfo*>(query.hit.get());
    if (!hit || !hit->Span() || !hit->ContourObject())
        return;
    // The hit is const; looking it up by id gives a pointer that may be changed. If the id leads
    // to another object, or the vector is locked, nothing is trimmed.
    auto* object = dynamic_cast<gxCadContour*>(layers->FindObjectById(hit->ContourObject()->GetId()));
    if (!object || object != hit->ContourObject() || object->IsLocked())
        return;
    // The span pointer is turned into an index because TrimAt works on clones, in which the hit's
    // pointer would mean nothing.
    const int index = object->GetContour()->GetSpanIndex(object->GetContour()->GetAt(hit->Span()));
    TrimAt(view, object, index, hit->Parameter(), flags);
}

void gxTrimTool::Draw(gxViewCanvas& view, bool beforeObjects) {
    gxSelectTool::Draw(view, beforeObjects);
    // Markers are drawn in the pass after the objects, so they lie on top.
    if (beforeObjects)
        return;
    for (const Marker& marker : m_markers) {
        const QPointF c = view.WorldToScreen(marker.point);
        // Two diagonals form a cross 10 pixels wide at any zoom, since the offsets are added after
        // the conversion to screen coordinates.
        const QPointF a[2] = {c - QPointF(kTrimMarkerHalfSize, kTrimMarkerHalfSize),
                              c + QPointF(kTrimMarkerHalfSize, kTrimMarkerHalfSize)};
        const QPointF b[2] = {c + QPointF(-kTrimMarkerHalfSize, kTrimMarkerHalfSize),
                              c + QPointF(kTrimMarkerHalfSize, -kTrimMarkerHalfSize)};
        view.SetPen(kTrimMarkerColour, false, false);
        view.DrawPixelPolyline(a, 2, false);
        view.DrawPixelPolyline(b, 2, false);
        view.DrawLabel(marker.text, c + QPointF(kTrimMarkerHalfSize, 0), gxTextAlignment::TopLeft,
                       kTrimMarkerColour, nullptr);
    }
}

void gxTrimTool::OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    (void)view, (void)flags, (void)pixel, (void)point;
    ReleaseMouse();
}

void gxTrimTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    // Goes past gxSelectTool, so its move handling, including any dragging, does not run while
    // trimming.
    gxCadTool::OnMouseMove(view, flags, pixel, point);
}

void gxTrimTool::OnRButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                               const gePoint2& point) {
    (void)flags, (void)pixel, (void)point;
    // Does nothing without a document or tool manager. This object is not touched after the
    // switch.
    if (gxCadToolManager* tools = GetDocument() ? GetDocument()->GetToolManager() : nullptr)
        tools->SetActiveTool(QStringLiteral("gxSelectTool"), &view);
}

void gxTrimTool::OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                           const gePoint2& point) {
    // Escape leaves the tool by the same path as a right click; other keys keep their meaning from
    // gxSelectTool.
    if (key == gxKey::Escape)
        OnRButtonDown(view, flags, pixel, point);
    else
        gxSelectTool::OnKeyDown(view, key, repeatCount, flags, pixel, point);
}
