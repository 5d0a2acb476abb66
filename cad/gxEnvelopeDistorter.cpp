/*
 * Bends content by mapping it into a closed boundary of four edges, held as the object's own
 * contour. SetDistortable starts with a rectangle and builds the mapping from it; later edits
 * change the contour or the corner indices, and RebuildDistortion hands both to the mapping and
 * maps the content again. Contour, corners, mapping and content must stay in step: each corner is
 * the index of the span that starts an edge. The subclasses supply vectors or a component preview
 * as content, and BuildEnvelopeFromCurves makes a boundary from guide curves.
 */
#include "cad/gxEnvelopeDistorter.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxComponentPreview.h"
#include "cad/gxContourHandleList.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdEnvelopeDistorter.h"
#include "offset/ops/zdContourGroupFitting.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(gxEnvelopeDistorter, gxCadContour, 1)
GX_IMPLEMENT_SERIAL(gxContourEnvelopeDistorter, gxEnvelopeDistorter, 1)
GX_IMPLEMENT_SERIAL(gxComponentEnvelopeDistorter, gxEnvelopeDistorter, 1)

namespace {
constexpr COLORREF kEnvelopeEditPen = gxRGB(200, 200, 200);
// Lines of the envelope grid in each direction, less one.
constexpr int kEnvelopeGridSteps = 10;
// Offset guide curves holding Beziers are fitted with Beziers within this many default tolerances.
constexpr double kEnvelopeFitToleranceFactor = 50.0;
// A span index stored in the archive: corners stay within what a contour can hold.
constexpr int kMostEnvelopeCornerIndex = 1 << 24;

// Whether the segment from p1 to p2 crosses the one from p3 to p4 (touching counts).
bool SegmentsCross(const gePoint2& p1, const gePoint2& p2, const gePoint2& p3, const gePoint2& p4) {
    // Gives the sign of the cross product: 1 when c lies left of the line from a to b, -1 when
    // right, 0 when on it. For a (0,0), b (10,0) and c (0,5) the product is 50, so the result is
    // 1.
    auto side = [](const gePoint2& a, const gePoint2& b, const gePoint2& c) {
        const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        return cross > 0.0 ? 1 : (cross < 0.0 ? -1 : 0);
    };
    const int d1 = side(p3, p4, p1);
    const int d2 = side(p3, p4, p2);
    const int d3 = side(p1, p2, p3);
    const int d4 = side(p1, p2, p4);
    // A product of zero or less means the two ends lie on different sides of the other line, or
    // one lies on it. Four points on one line give only zeros and count as crossing too.
    return d1 * d2 <= 0 && d3 * d4 <= 0;
}

// Runs from the minimum corner along the bottom, right, top and left sides. The last LineTo
// returns to the start, which makes four spans, one for each of the default corners 0, 1, 2 and 3.
std::unique_ptr<zdContour> BoxRectangle(const geBox2& box) {
    auto rectangle = std::make_unique<zdContour>(-1, kZdContourMinToleranceMM);
    rectangle->AppendPoint(box.min.x, box.min.y);
    rectangle->LineTo(box.max.x, box.min.y);
    rectangle->LineTo(box.max.x, box.max.y);
    rectangle->LineTo(box.min.x, box.max.y);
    rectangle->LineTo(box.min.x, box.min.y);
    return rectangle;
}
} // namespace

// ---- gxEnvelopeDistorter --------------------------------------------------------------------------

gxEnvelopeDistorter::gxEnvelopeDistorter() = default;

// The result of SetDistortable is not reported here; after a failure Distortable() returns null.
gxEnvelopeDistorter::gxEnvelopeDistorter(std::unique_ptr<gxDistortableObject> distortable) {
    SetDistortable(std::move(distortable));
}

gxEnvelopeDistorter::~gxEnvelopeDistorter() = default;

// The old mapping and content go first, so a failed call does not bring them back.
bool gxEnvelopeDistorter::SetDistortable(std::unique_ptr<gxDistortableObject> distortable,
                                         const geBox2& box) {
    m_mapper.reset();
    m_distortable.reset();
    if (!distortable || distortable->IsEmpty())
        return false;
    m_distortable = std::move(distortable);
    geBox2 contentBox = box;
    if (contentBox.IsInvalid() && !m_distortable->GetBoundingBox(contentBox))
        contentBox.SetInvalid();
    // One side of sufficient length is enough, so a long flat line passes this test and is left to
    // the edge curve test below.
    const bool usable =
        !contentBox.IsInvalid() && (contentBox.max.x - contentBox.min.x >= kGxDistortSmallestBoxSide ||
                                    contentBox.max.y - contentBox.min.y >= kGxDistortSmallestBoxSide);
    if (usable) {
        SetContour(BoxRectangle(contentBox));
        InvalidateBounds();
        // The corners index spans, so the mapping is built only if the contour really holds the
        // four sides of the rectangle.
        if (GetSpanCount() == 4) {
            m_mapper =
                std::make_unique<zdEnvelopeDistorter>(GetContour(), m_corners, kZdDefaultEdgeResolution);
            if (m_mapper->HasEdgeCurves()) {
                ApplyDistortion();
                return true;
            }
        }
    }
    ClearDistortion();
    return false;
}

// Drops only the mapping and the content; the contour and the corners stay as they are.
void gxEnvelopeDistorter::ClearDistortion() {
    m_mapper.reset();
    m_distortable.reset();
}

void gxEnvelopeDistorter::ApplyDistortion() {
    if (m_mapper && m_distortable)
        m_distortable->Distort(m_mapper.get());
}

// When the mapping refuses the boundary, the content is not mapped again and keeps its last shape.
bool gxEnvelopeDistorter::RebuildDistortion() {
    if (!m_mapper || !GetContour() || !m_mapper->SetBoundary(GetContour(), m_corners))
        return false;
    ApplyDistortion();
    return true;
}

// Returns the boundary the mapping holds, not the object's contour. The corners are left untouched
// when there is no mapping.
const zdContour* gxEnvelopeDistorter::GetEnvelope(gxEnvelopeCorners& corners) const {
    if (!m_mapper)
        return nullptr;
    return m_mapper->GetBoundary(corners);
}

bool gxEnvelopeDistorter::SetEnvelope(const zdContour& boundary, const gxEnvelopeCorners& corners) {
    // Each of the four edges needs at least one span, hence the minimum of four.
    if (boundary.Count() <= 3 || !m_mapper)
        return false;
    // The object gets its own clone, so the caller keeps the boundary it passed in.
    std::unique_ptr<zdContour> copy = boundary.Clone();
    if (!copy)
        return false;
    SetContour(std::move(copy));
    m_corners = corners;
    InvalidateBounds();
    if (!m_mapper->SetBoundary(GetContour(), m_corners))
        return false;
    ApplyDistortion();
    return true;
}

// The reading half must take the fields in exactly the order the writing half stores them. Both
// object references may be null, as they are after ClearDistortion.
void gxEnvelopeDistorter::Serialize(Archive& ar) {
    gxCadContour::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << m_showGrid;
        ar.WriteObject(m_distortable.get());
        for (int corner : m_corners)
            ar << int32_t(corner);
        ar.WriteObject(m_mapper.get());
        return;
    }
    ar.ReadVersion(kVersion, "gxEnvelopeDistorter::Serialize");
    ar >> m_showGrid;
    m_distortable = gxReadOwnedObject<gxDistortableObject>(ar, true, "distortable");
    for (int& corner : m_corners) {
        // Corners are used as span indices, so an impossible value is refused while loading rather
        // than when the mapping next uses it.
        corner = ar.Read<int32_t>();
        if (corner < 0 || corner > kMostEnvelopeCornerIndex)
            throw ArchiveError("Corrupt archive: envelope corner out of range");
    }
    m_mapper = gxReadOwnedObject<zdEnvelopeDistorter>(ar, true, "envelope mapping");
    // A component preview needs to know its owning envelope, so the link is set again after
    // loading.
    if (auto* preview = dynamic_cast<gxDistortableComponentPreview*>(m_distortable.get()))
        preview->SetOwner(this);
}

// A false result can leave the copy half filled, so callers must discard it, as the Clone methods
// do. The editing flag is not copied, so a clone starts outside node editing.
bool gxEnvelopeDistorter::CloneEnvelopeInto(gxEnvelopeDistorter& copy) const {
    if (!CloneInto(copy))
        return false;
    if (m_distortable) {
        copy.m_distortable = m_distortable->Clone();
        if (!copy.m_distortable)
            return false;
        // The cloned preview must name the copy as its owner, not this object.
        if (auto* preview = dynamic_cast<gxDistortableComponentPreview*>(copy.m_distortable.get()))
            preview->SetOwner(&copy);
    }
    if (m_mapper) {
        copy.m_mapper = m_mapper->Clone();
        if (!copy.m_mapper)
            return false;
    }
    copy.m_corners = m_corners;
    copy.m_sourcesComplete = m_sourcesComplete;
    copy.m_showGrid = m_showGrid;
    return true;
}

std::unique_ptr<gxCadObject> gxEnvelopeDistorter::Clone() const {
    auto copy = std::make_unique<gxEnvelopeDistorter>();
    if (!CloneEnvelopeInto(*copy))
        return nullptr;
    return copy;
}

// Contour, content and mapping all take the same matrix. Leaving one out would separate the
// envelope from the content it shapes at the next rebuild.
void gxEnvelopeDistorter::Transform(const geMatrix3& m) {
    gxCadContour::Transform(m);
    if (m_distortable)
        m_distortable->Transform(m);
    if (m_mapper)
        m_mapper->Transform(m);
}

void gxEnvelopeDistorter::Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const {
    // The envelope outline shows only during node editing of a selected object; otherwise just the
    // bent content is drawn.
    if (IsSelected() && m_editing) {
        view.SetPen(kEnvelopeEditPen, true, false);
        std::vector<gePoint2>& points = view.PointBuffer();
        const int count = GetPolyline(points, view.GetDrawingTolerance() * kGxDrawFlattenFraction);
        if (count >= 1)
            view.DrawPointArray(count, false);
    }
    // Without a parent this object is passed as the parent of its content, and the last argument
    // tells the two cases apart.
    if (m_distortable)
        m_distortable->Draw(view, layer, parent ? parent : this, parent != nullptr);
}

void gxEnvelopeDistorter::DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const {
    if (IsSelected() && m_editing)
        gxCadContour::DrawTransformed(view, m, colour);
    if (m_distortable)
        m_distortable->DrawTransformed(view, m, colour);
}

bool gxEnvelopeDistorter::HitTest(gxHitTestRequest& request) const {
    if (!m_distortable)
        return false;
    // The envelope itself can be hit only while the object is selected, and it is tried before the
    // content. Node editing is not required here, unlike for drawing.
    if (IsSelected() && gxCadContour::HitTest(request))
        return true;
    return m_distortable->HitTest(request, this);
}

bool gxEnvelopeDistorter::IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const {
    if (!m_distortable)
        return false;
    if (IsSelected() && gxCadContour::IsInBox(box, crossing, view))
        return true;
    return m_distortable->IsInBox(box, crossing);
}

bool gxEnvelopeDistorter::AddContourCopy(zdContourGroup& group, double tolerance, bool* allComplete) {
    if (!m_distortable)
        return false;
    // Sources that were already incomplete when this object was built make the result incomplete
    // as well.
    if (allComplete && !m_sourcesComplete)
        *allComplete = false;
    // The group may already hold contours of other objects. With 3 before and 5 after, the first 3
    // are skipped and only the last 2 get this object's id.
    const int before = group.Count();
    if (!m_distortable->AddContourCopy(&group, tolerance, allComplete))
        return false;
    // The copies are the object's own vectors, so a toolpath finds the object again by them.
    zdContourPosition pos = group.GetHeadPosition();
    for (int i = 0; i < before && pos; ++i)
        group.GetNext(pos);
    while (pos) {
        if (zdContour* copy = group.GetNext(pos))
            copy->SetUuid(GetId());
    }
    return true;
}

bool gxEnvelopeDistorter::BeginNodeEdit() {
    m_editing = true;
    return true;
}

void gxEnvelopeDistorter::EndNodeEdit() {
    m_editing = false;
}

// The base class changes the contour first, then the mapping and content follow. The rebuild runs
// whatever the base returned, and its own result is not reported.
bool gxEnvelopeDistorter::ApplyHandleEdits(gxHandleList& handles) {
    const bool applied = gxCadContour::ApplyHandleEdits(handles);
    RebuildDistortion();
    return applied;
}

// Changing the kind of a span alters the edge it belongs to, so each of the three conversions is
// followed by a rebuild.
zdSpan* gxEnvelopeDistorter::ConvertSpanToBezier(zdSpanPosition span) {
    zdSpan* converted = gxCadContour::ConvertSpanToBezier(span);
    RebuildDistortion();
    return converted;
}

bool gxEnvelopeDistorter::ConvertSpanToLine(zdSpanPosition span) {
    const bool converted = gxCadContour::ConvertSpanToLine(span);
    RebuildDistortion();
    return converted;
}

bool gxEnvelopeDistorter::ConvertSpanToArc(zdSpanPosition span) {
    const bool converted = gxCadContour::ConvertSpanToArc(span);
    RebuildDistortion();
    return converted;
}

void gxEnvelopeDistorter::DrawHandles(gxViewCanvas& view, gxHandleList& handles, COLORREF colour) {
    gxCadContour::DrawHandles(view, handles, colour);
    if (m_showGrid)
        DrawEnvelopeGrid(view, handles, colour);
}

void gxEnvelopeDistorter::DrawEnvelopeGrid(gxViewCanvas& view, gxHandleList& handles, COLORREF colour) const {
    auto* list = dynamic_cast<gxContourHandleList*>(&handles);
    if (!GetContour() || !list || !list->WorkingCopy())
        return;
    view.SetPen(colour, false, false);
    // A temporary mapping is built from the handle list's working copy rather than the object's
    // contour, so the grid shows the edit in progress and m_mapper stays untouched.
    const zdEnvelopeDistorter grid(list->WorkingCopy(), m_corners, kZdDefaultEdgeResolution);
    if (!grid.HasEdgeCurves())
        return;
    std::vector<gePoint2> line(size_t(kEnvelopeGridSteps + 1));
    const double step = 1.0 / kEnvelopeGridSteps;
    // Only inner lines are drawn: i runs from 1 to 9, at 0.1 to 0.9 across the envelope, while j
    // takes 11 points from 0 to 1 along each line. The second loop does the same in the other
    // direction.
    for (int i = 1; i < kEnvelopeGridSteps; ++i) {
        for (int j = 0; j <= kEnvelopeGridSteps; ++j)
            grid.MapUV(line[size_t(j)], i * step, j * step);
        view.DrawPolyline(line.data(), int(line.size()), true);
    }
    for (int j = 1; j < kEnvelopeGridSteps; ++j) {
        for (int k = 0; k <= kEnvelopeGridSteps; ++k)
            grid.MapUV(line[size_t(k)], k * step, j * step);
        view.DrawPolyline(line.data(), int(line.size()), true);
    }
}

// Not a pure query: a true answer may already have moved the corners, so the caller must go on to
// insert the node and should ask only once per insertion.
bool gxEnvelopeDistorter::CanInsertNode(const zdSpan* span, double t) {
    // At either end of a span no split takes place, so the indices stay valid as they are.
    if (!(t > 0.0 && t < 1.0))
        return true;
    const zdContour* boundary = GetContour();
    const int index = boundary && span ? boundary->GetSpanIndex(span) : -1;
    if (index < 0)
        return false;
    // Splitting span 1 with corners {0, 1, 2, 3} gives {0, 1, 3, 4}: the corner at the split span
    // still starts its edge, and the later ones move past the new span.
    for (int& corner : m_corners) {
        if (corner > index)
            ++corner;
    }
    return true;
}

// Gives the mapping the contour with its new span and the corners moved by CanInsertNode. The
// content is not mapped again here.
void gxEnvelopeDistorter::NodeInserted() {
    if (m_mapper && GetContour())
        m_mapper->SetBoundary(GetContour(), m_corners);
}

// Like CanInsertNode, a true answer has already changed the corners, so the deletion must follow.
bool gxEnvelopeDistorter::CanDeleteNode(const zdSpan* spanBefore, const zdSpan* spanAfter) {
    const zdContour* boundary = GetContour();
    if (!boundary || !spanBefore || !spanAfter || spanAfter == boundary->GetFirstSpan() ||
        boundary->Count() <= 4)
        return false;
    const int index = boundary->GetSpanIndex(spanBefore);
    if (index < 0)
        return false;
    // The node between two spans has the index of the span after it, which is the numbering the
    // corners use.
    const int node = index + 1;
    // All corners are checked before any is moved, so a refusal leaves them unchanged.
    for (int corner : m_corners) {
        if (corner == node)
            return false;
    }
    // Deleting node 1 with corners {0, 2, 3, 4} gives {0, 1, 2, 3}, since the two spans around it
    // become one.
    for (int& corner : m_corners) {
        if (corner > node)
            --corner;
    }
    return true;
}

// ---- gxContourEnvelopeDistorter -------------------------------------------------------------------

gxContourEnvelopeDistorter::gxContourEnvelopeDistorter(const std::vector<gxCadObject*>& objects,
                                                       double tolerance, int curveCount,
                                                       const utJobContext& job) {
    // Empty input or a tolerance that is not above zero leaves an object without content or
    // mapping.
    if (objects.empty() || !(tolerance > 0.0))
        return;
    std::vector<gxCadObject*> content = objects;
    const zdContour* curveA = nullptr;
    const zdContour* curveB = nullptr;
    // Guide curves are taken from the end of the list, and at least one object always remains to
    // be bent. With curveCount 2, objects {V, G1, G2} give G1 as curve A and G2 as curve B; {G1,
    // G2} gives G2 as curve A and bends G1.
    if (curveCount > 0 && content.size() > 1 && IsEnvelopeCurve(content.back())) {
        const zdContour* first = content.back()->GetContour();
        content.pop_back();
        if (content.size() < 2) {
            curveA = first;
        } else if (curveCount > 1 && IsEnvelopeCurve(content.back())) {
            curveA = content.back()->GetContour();
            content.pop_back();
            curveB = first;
            if (!curveA) {
                curveA = first;
                curveB = nullptr;
            }
        } else {
            curveA = first;
        }
    }
    bool complete = true;
    geBox2 box;
    auto distortable = std::make_unique<gxDistortableContours>(content, tolerance, &complete, &box);
    if (!complete)
        ClearSourcesComplete();
    if (distortable->IsEmpty())
        return;
    // From here on the rectangle is a working envelope. If no boundary can be made from the guide
    // curves, it simply stays.
    if (!SetDistortable(std::move(distortable), box) || !curveA)
        return;
    gxEnvelopeCorners corners{};
    // The height of the content box serves as the offset distance when there is only one guide
    // curve.
    std::unique_ptr<zdContour> boundary =
        BuildEnvelopeFromCurves(curveA, curveB, box.max.y - box.min.y, corners, job);
    if (boundary)
        SetEnvelope(*boundary, corners);
}

void gxContourEnvelopeDistorter::Serialize(Archive& ar) {
    gxEnvelopeDistorter::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion;
        return;
    }
    // The subclass version follows the base record, so it can be checked only after the base has
    // read its part.
    if (ar.Read<int32_t>() != kVersion)
        ThrowWrongVersion("gxContourEnvelopeDistorter::Serialize");
}

std::unique_ptr<gxCadObject> gxContourEnvelopeDistorter::Clone() const {
    if (!GetContour())
        return nullptr;
    auto copy = std::make_unique<gxContourEnvelopeDistorter>();
    if (!CloneEnvelopeInto(*copy))
        return nullptr;
    return copy;
}

// ---- gxComponentEnvelopeDistorter -----------------------------------------------------------------

gxComponentEnvelopeDistorter::gxComponentEnvelopeDistorter() {
    SetShowGrid(true);
}

gxCadBitmap* gxComponentEnvelopeDistorter::GetPreviewBitmap() {
    return dynamic_cast<gxCadBitmap*>(GetModelPreview());
}

// Null both when there is no content and when the content is not a component preview.
gxCadObject* gxComponentEnvelopeDistorter::GetModelPreview() {
    auto* content = dynamic_cast<gxDistortableComponentPreview*>(MutableDistortable());
    return content ? content->ModelPreview() : nullptr;
}

// The wrapped preview is selected along with the envelope, so the two never differ after this
// call.
void gxComponentEnvelopeDistorter::SetSelected(bool selected) {
    gxEnvelopeDistorter::SetSelected(selected);
    if (gxCadObject* preview = GetModelPreview())
        preview->SetSelected(selected);
}

void gxComponentEnvelopeDistorter::SetId(const UUID& id) {
    gxEnvelopeDistorter::SetId(id);
    LinkComponent();
}

void gxComponentEnvelopeDistorter::CreateNewId() {
    gxEnvelopeDistorter::CreateNewId();
    LinkComponent();
}

// Tells the component host that this object's id now stands for the component. It must run after
// each id change, or the host would keep the previous id; without a component it does nothing.
void gxComponentEnvelopeDistorter::LinkComponent() {
    const gxComponentPreview* preview = GetComponentPreview(GetModelPreview());
    if (preview && preview->HasComponent())
        gxComponentHost::Current()->LinkPreview(preview->GetComponentId(), GetId());
}

void gxComponentEnvelopeDistorter::Serialize(Archive& ar) {
    gxEnvelopeDistorter::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion;
        return;
    }
    if (ar.Read<int32_t>() != kVersion)
        ThrowWrongVersion("gxComponentEnvelopeDistorter::Serialize");
}

std::unique_ptr<gxCadObject> gxComponentEnvelopeDistorter::Clone() const {
    if (!GetContour())
        return nullptr;
    auto copy = std::make_unique<gxComponentEnvelopeDistorter>();
    if (!CloneEnvelopeInto(*copy))
        return nullptr;
    return copy;
}

// ---- Free functions -------------------------------------------------------------------------------

bool IsEnvelopeCurve(const gxCadObject* object) {
    // Envelopes derive from gxCadContour as well, so they are excluded explicitly before the
    // contour is examined.
    if (!dynamic_cast<const gxCadContour*>(object) || dynamic_cast<const gxEnvelopeDistorter*>(object))
        return false;
    const zdContour* contour = object->GetContour();
    return contour && !contour->IsEmpty() && !contour->IsClosed() && !contour->IsSinglePoint();
}

bool IsComponentPreviewObject(const gxCadObject* object) {
    return dynamic_cast<const gxComponentEnvelopeDistorter*>(object) != nullptr ||
           (object && object->IsComponentPreview());
}

std::unique_ptr<zdContour> BuildEnvelopeFromCurves(const zdContour* curveA, const zdContour* curveB,
                                                   double distance, gxEnvelopeCorners& corners,
                                                   const utJobContext& job) {
    if (!curveA || curveA->IsEmpty() || !(distance > 0.0))
        return nullptr;
    const int a = curveA->Count();
    // Corners 2 and 3 start out equal because the length of the top edge is not known yet. With 3
    // spans in A and 2 in B the final corners are {0, 3, 4, 6}, and the closing line is span 6.
    corners = {0, a, a + 1, a + 1};
    // Declared outside the branch because curveB may point into this group and must stay valid
    // until it is cloned below.
    std::unique_ptr<zdContourGroup> offsetGroup;
    if (!curveB) {
        zdContourGroup source(true);
        // The group takes ownership of what it is given, so it gets a clone and the caller's curve
        // stays untouched.
        std::unique_ptr<zdContour> sourceCopy = curveA->Clone();
        if (!sourceCopy)
            return nullptr;
        source.AddTail(std::move(sourceCopy));
        zdGroupOffsetOptions options;
        options.distance = -distance;
        options.inMM = job.InMM();
        options.tolerance = job.ByUnits(kZdGroupOffsetToleranceMM, kZdGroupOffsetToleranceInch);
        options.threads = 1;
        offsetGroup = zdContourGroupOffsetting(source).OffsetOpenAndClosed(options).contours;
        if (!offsetGroup || offsetGroup->IsEmpty())
            return nullptr;
        // The offset is replaced by its Bezier fit only when that yields something; otherwise the
        // unfitted offset is used.
        if (curveA->ContainsBeziers()) {
            zdContourGroupFitting::FitOptions fit;
            fit.kind = zdContourGroupFitting::kFitBeziers;
            fit.toleranceLeft = fit.toleranceRight =
                kEnvelopeFitToleranceFactor *
                job.ByUnits(kZdContourMinToleranceMM, kZdContourMinToleranceInch);
            fit.perContour = true;
            fit.skipOrient = true;
            std::unique_ptr<zdContourGroup> fitted = zdContourGroupFitting(*offsetGroup).Fit(fit).group;
            if (fitted && !fitted->IsEmpty())
                offsetGroup = std::move(fitted);
        }
        // Only the first contour of the offset is used, and it must be open and longer than a
        // point to serve as an edge.
        curveB = offsetGroup->GetHead();
        if (!curveB || curveB->IsEmpty() || curveB->IsClosed() || curveB->IsSinglePoint())
            return nullptr;
    }
    corners[3] = corners[2] + curveB->Count();
    // The direction is tested on a clone, so curve B itself is never reversed. For A from (0,0) to
    // (10,0) and B from (0,5) to (10,5), the lines joining start to start and end to end do not
    // cross, so the clone is turned to start at (10,5).
    std::unique_ptr<zdContour> top = curveB->Clone();
    if (!top)
        return nullptr;
    // The top edge runs from A's end back towards A's start.
    if (!SegmentsCross(curveA->StartPoint2D(), top->StartPoint2D(), curveA->EndPoint2D(), top->EndPoint2D()))
        top->Reverse();
    auto boundary =
        std::make_unique<zdContour>(-1, job.ByUnits(kZdContourMinToleranceMM, kZdContourMinToleranceInch));
    std::unique_ptr<zdContour> bottom = curveA->Clone();
    if (!bottom)
        return nullptr;
    // The start point is read now because the bottom contour is moved away in the next statement.
    const gePoint2 start = bottom->StartPoint2D();
    // The order of these calls fixes the span numbering that the corners rely on: A, the joining
    // line, B, the closing line.
    if (!boundary->AppendContour(std::move(bottom)) || !boundary->LineTo(top->StartPoint2D()) ||
        !boundary->AppendContour(std::move(top)) || !boundary->LineTo(start))
        return nullptr;
    return boundary;
}

gxComponentPreview* GetComponentPreview(gxCadObject* object) {
    // A distorted component's envelope shows it through the preview it bends.
    if (auto* envelope = dynamic_cast<gxComponentEnvelopeDistorter*>(object))
        return dynamic_cast<gxComponentPreview*>(envelope->GetModelPreview());
    return dynamic_cast<gxComponentPreview*>(object);
}
