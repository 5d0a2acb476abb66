/*
 * Keeps content that an envelope can bend, in two forms: polylines whose nodes carry a fixed
 * unit-square place beside a drawing position, and a component preview that passes the envelope
 * on. For polylines, building flattens the source contours and scales them into the unit square;
 * Distort then fills in the drawing positions, which bounds, drawing, hit tests and contour copies
 * read. Distort must therefore run after a build before those results mean anything. The base
 * class supplies neutral answers for content without geometry, and each derived record in the
 * archive starts with the base record.
 */
#include "cad/gxDistortableObject.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadObject.h"
#include "cad/gxComponentPreview.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdEnvelopeDistorter.h"
#include "geometry/zdMapper.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(gxDistortableObject, SerialObject, 1)
GX_IMPLEMENT_SERIAL(gxDistortedContour, SerialObject, 1)
GX_IMPLEMENT_SERIAL(gxDistortableContours, gxDistortableObject, 1)
GX_IMPLEMENT_SERIAL(gxDistortableComponentPreview, gxDistortableObject, 1)

namespace {
// A stored node: four float32.
constexpr size_t kStoredNodeBytes = 4 * sizeof(float);
// A stored distorted contour: a class tag, its version and count.
constexpr size_t kMinStoredDistortedContourBytes = 2 + 4 + 4;

// One side of sufficient length is enough, so a horizontal line with a box of 50 x 0 passes, while
// a box of 0.000001 both ways fails.
bool IsUsableBox(const geBox2& box) {
    return !box.IsInvalid() && (box.max.x - box.min.x >= kGxDistortSmallestBoxSide ||
                                box.max.y - box.min.y >= kGxDistortSmallestBoxSide);
}
} // namespace

// ---- gxDistortableObject --------------------------------------------------------------------------

void gxDistortableObject::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion;
        return;
    }
    // Derived classes call this before touching their own data, so the base version precedes
    // theirs in both directions; moving that call on one side only would break reading.
    ar.ReadVersion(kVersion, "gxDistortableObject::Serialize");
}

bool gxDistortableObject::GetBounds(geBox2&) const {
    return false;
}
void gxDistortableObject::Transform(const geMatrix3&) {}
bool gxDistortableObject::Distort(const zdMapper*) {
    return false;
}
void gxDistortableObject::DrawTransformed(gxViewCanvas&, const geMatrix3&, COLORREF) const {}
void gxDistortableObject::Draw(gxViewCanvas&, const gxCadLayer*, const gxCadObject*, bool) const {}
bool gxDistortableObject::AddContourCopy(zdContourGroup*, double, bool*) const {
    return false;
}
bool gxDistortableObject::HitTest(gxHitTestRequest&, const gxCadContour*) const {
    return false;
}
bool gxDistortableObject::IsInBox(const geBox2&, bool) const {
    return false;
}

// ---- gxDistortedContour ---------------------------------------------------------------------------

gxDistortedContour::gxDistortedContour(const zdContour& contour) {
    // Three spans give four nodes: the start and three ends. A contour without spans leaves the
    // node list empty, which BuildFromGroup rejects through its Count() < 2 test.
    const int count = contour.Count() + 1;
    if (count <= 1)
        return;
    m_nodes.reserve(size_t(count));
    const gePoint2 start = contour.StartPoint2D();
    // The contour's coordinates are taken as u and v, so the caller must already have moved it
    // into the unit square. The drawing position stays 0, 0 until a mapper fills it.
    m_nodes.push_back({float(start.x), float(start.y), 0.0f, 0.0f});
    contour.ForEachSpan([this](const zdSpan& span) {
        // Only end points are kept, so any curvature within a span is lost here; BuildFromGroup
        // polygonizes first for that reason.
        const gePoint2 end = span.EndPoint2D();
        m_nodes.push_back({float(end.x), float(end.y), 0.0f, 0.0f});
    });
}

void gxDistortedContour::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(m_nodes.size());
        for (const Node& node : m_nodes)
            ar << node.u << node.v << node.x << node.y;
        return;
    }
    if (ar.Read<int32_t>() != kVersion)
        ThrowWrongVersion("gxDistortedContour::Serialize");
    const int32_t count = ar.ReadBoundedCount(kStoredNodeBytes);
    m_nodes.assign(size_t(count), Node{});
    for (Node& node : m_nodes)
        ar >> node.u >> node.v >> node.x >> node.y;
}

// ---- gxDistortableContours ------------------------------------------------------------------------

gxDistortableContours::gxDistortableContours(const std::vector<gxCadObject*>& objects, double tolerance,
                                             bool* allComplete, geBox2* box) {
    // Written as a negated comparison so that a NaN tolerance is turned away as well as zero and
    // negative ones.
    if (objects.empty() || !(tolerance > 0.0))
        return;
    zdContourGroup group(true);
    for (gxCadObject* object : objects) {
        if (object)
            object->AddContourCopy(group, tolerance, allComplete);
    }
    if (group.IsEmpty())
        return;
    const geBox2 contentBox = group.BoundingBox2D();
    if (!IsUsableBox(contentBox))
        return;
    // The box is passed out before the build, so a filled box doesn't prove that content was made;
    // IsEmpty() tells that. The earlier returns leave the caller's box untouched.
    if (box)
        *box = contentBox;
    // BuildFromGroup appends as it goes and may stop half way; clearing makes the result all or
    // nothing.
    if (!BuildFromGroup(group, contentBox, tolerance))
        m_contours.clear();
}

void gxDistortableContours::Serialize(Archive& ar) {
    gxDistortableObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(m_contours.size());
        for (const auto& contour : m_contours)
            ar.WriteObject(contour.get());
        return;
    }
    ar.ReadVersion(kVersion, "gxDistortableContours::Serialize");
    const int32_t count = ar.ReadBoundedCount(kMinStoredDistortedContourBytes);
    // Reading replaces the present content. The other methods dereference every entry without a
    // test, so the list must not hold null.
    m_contours.clear();
    for (int32_t i = 0; i < count; ++i)
        m_contours.push_back(gxReadOwnedObject<gxDistortedContour>(ar, false, "distorted contour"));
}

// A deep copy: the nodes bring their unit-square places along, so the copy can be distorted
// independently of this object.
std::unique_ptr<gxDistortableObject> gxDistortableContours::Clone() const {
    auto copy = std::make_unique<gxDistortableContours>();
    for (const auto& contour : m_contours) {
        auto node = std::make_unique<gxDistortedContour>();
        node->Nodes() = contour->Nodes();
        copy->m_contours.push_back(std::move(node));
    }
    return copy;
}

bool gxDistortableContours::GetBounds(geBox2& box) const {
    if (IsEmpty())
        return false;
    // Starting from an invalid box lets the merged nodes alone decide the extent; contours without
    // any nodes leave it invalid and give false.
    box.SetInvalid();
    for (const auto& contour : m_contours) {
        for (const auto& node : contour->Nodes())
            box.Merge(double(node.x), double(node.y));
    }
    return !box.IsInvalid();
}

// Moves the drawing positions only. The next Distort recomputes them from u and v, so the move
// lasts only if the mapper used then includes it.
void gxDistortableContours::Transform(const geMatrix3& m) {
    for (auto& contour : m_contours) {
        for (auto& node : contour->Nodes()) {
            const gePoint2 p = m * gePoint2(double(node.x), double(node.y));
            node.x = float(p.x);
            node.y = float(p.y);
        }
    }
}

// Maps from the stored u and v, not from the present position, so repeated edits don't accumulate:
// applying the same mapper twice gives the same nodes.
bool gxDistortableContours::Distort(const zdMapper* mapper) {
    if (!mapper)
        return false;
    gePoint2 p;
    for (auto& contour : m_contours) {
        for (auto& node : contour->Nodes()) {
            mapper->MapUV(p, double(node.u), double(node.v));
            node.x = float(p.x);
            node.y = float(p.y);
        }
    }
    return true;
}

void gxDistortableContours::Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* owner,
                                 bool noPen) const {
    if (!noPen && owner)
        owner->SelectDrawPen(view, layer);
    std::vector<gePoint2>& points = view.PointBuffer();
    for (const auto& contour : m_contours) {
        // The view's buffer is shared and only grows here. After a contour of 200 nodes one of 5
        // leaves the size at 200, so the count, not the size, says how many points to draw.
        points.resize(std::max(points.size(), contour->Nodes().size()));
        int count = 0;
        for (const auto& node : contour->Nodes())
            points[size_t(count++)] = {double(node.x), double(node.y)};
        if (count >= 1)
            view.DrawPointArray(count, false);
    }
}

void gxDistortableContours::DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const {
    view.SetPen(colour, false, false);
    std::vector<gePoint2>& points = view.PointBuffer();
    for (const auto& contour : m_contours) {
        points.resize(std::max(points.size(), contour->Nodes().size()));
        int count = 0;
        // The matrix is applied to the drawn points alone; the stored nodes keep their positions.
        for (const auto& node : contour->Nodes())
            points[size_t(count++)] = m * gePoint2(double(node.x), double(node.y));
        if (count >= 1)
            view.DrawPointArray(count, true);
    }
}

bool gxDistortableContours::AddContourCopy(zdContourGroup* group, double, bool*) const {
    // The copies are handed over to the group, so a group that doesn't own its contours is
    // refused. The tolerance goes unused because the content is already straight pieces.
    if (!group || !group->OwnsContours())
        return false;
    for (const auto& contour : m_contours) {
        auto copy = std::make_unique<zdContour>(-1, kZdContourMinToleranceMM);
        for (const auto& node : contour->Nodes()) {
            const gePoint2 p(double(node.x), double(node.y));
            // The first node sets the start point and each later one adds a line. If a step fails,
            // contours added earlier in this call remain in the group.
            const bool added = copy->IsEmpty() ? copy->AppendPoint(p) : copy->LineTo(p);
            if (!added)
                return false;
        }
        if (copy->IsEmpty())
            continue;
        group->AddTail(std::move(copy));
    }
    return true;
}

// All nodes are tried before any span, so a node within reach wins over a closer span. Within each
// pass the first match in stored order is returned, not the nearest.
bool gxDistortableContours::HitTest(gxHitTestRequest& request, const gxCadContour* owner) const {
    const gePoint2& cursor = request.cursor;
    if (request.flags & kGxHitNodes) {
        for (const auto& contour : m_contours) {
            for (const auto& node : contour->Nodes()) {
                const gePoint2 p(double(node.x), double(node.y));
                // Distances stay squared on both sides: with a radius of 3, a node 2 away compares
                // 4 with 9 and is hit.
                const double d = (p - cursor).LengthSq();
                if (d < request.radiusSq) {
                    request.hit = std::make_unique<gxCadContourHitInfo>(zHitKind::Node, owner, p, cursor, d,
                                                                        0.0, zdSpanPosition());
                    return true;
                }
            }
        }
    }
    if (request.flags & kGxHitSpans) {
        const double toleranceSq = request.radius * request.radius;
        for (const auto& contour : m_contours) {
            const auto& nodes = contour->Nodes();
            for (size_t i = 1; i < nodes.size(); ++i) {
                const gePoint3 a(double(nodes[i - 1].x), double(nodes[i - 1].y), 0.0);
                const gePoint3 b(double(nodes[i].x), double(nodes[i].y), 0.0);
                const gePoint2 nearest = ClosestPointOnSegment(a, b, gePoint3(cursor, 0.0)).XY();
                const double d = (nearest - cursor).LengthSq();
                if (d < toleranceSq) {
                    // The hit has parameter 0 and a default span position, so a receiver can't
                    // find the polyline piece from it; only the point and distance describe the
                    // place.
                    request.hit = std::make_unique<gxCadContourHitInfo>(zHitKind::Span, owner, nearest,
                                                                        cursor, d, 0.0, zdSpanPosition());
                    return true;
                }
            }
        }
    }
    return false;
}

// Looks at nodes only. Crossing succeeds at the first node inside, and the enclosing test fails at
// the first node outside.
bool gxDistortableContours::IsInBox(const geBox2& box, bool crossing) const {
    bool any = false;
    for (const auto& contour : m_contours) {
        for (const auto& node : contour->Nodes()) {
            const bool inside = box.IsInsideOrOn(gePoint2(double(node.x), double(node.y)), 0.0);
            if (crossing && inside)
                return true;
            if (!crossing && !inside)
                return false;
            any = true;
        }
    }
    // A crossing test that gets here found no node inside. For the enclosing test, content without
    // nodes counts as not in the box.
    return !crossing && any;
}

bool gxDistortableContours::BuildFromGroup(const zdContourGroup& group, const geBox2& box, double tolerance) {
    if (group.IsEmpty() || !IsUsableBox(box) || !(tolerance > 0.0))
        return false;
    const double width = box.max.x - box.min.x;
    const double height = box.max.y - box.min.y;
    // A flat side gets scale 1 to avoid dividing by zero. The translation acts first: for a line
    // from (10, 5) to (60, 5), the point (35, 5) moves to (25, 0) and scales by 0.02 to (0.5, 0).
    const geVector2 scale(width > 0.0 ? 1.0 / width : 1.0, height > 0.0 ? 1.0 / height : 1.0);
    const geMatrix3 toUnitSquare =
        ScalingMatrix2D(scale) * TranslationMatrix2D(geVector2(-box.min.x, -box.min.y));
    for (const zdContour* contour : group.Contours()) {
        // Polygonized before the transform because the tolerance is in drawing units, which the
        // unequal scaling would distort. A tolerance of 0.01 limits pieces to 1 unit.
        std::unique_ptr<zdContour> copy =
            contour->CreatePolygonizedCopy(tolerance, kGxDistortPieceLengthFactor * tolerance);
        if (!copy)
            return false;
        copy->Transform(toUnitSquare);
        auto distorted = std::make_unique<gxDistortedContour>(*copy);
        if (distorted->Count() < 2)
            return false;
        m_contours.push_back(std::move(distorted));
    }
    return true;
}

// ---- gxDistortableComponentPreview ----------------------------------------------------------------

gxDistortableComponentPreview::gxDistortableComponentPreview(std::unique_ptr<gxCadObject> modelPreview)
    : m_modelPreview(std::move(modelPreview)) {}

// Defined here, where gxCadObject is a complete type, as the unique_ptr needs that to delete the
// preview.
gxDistortableComponentPreview::~gxDistortableComponentPreview() = default;

void gxDistortableComponentPreview::Serialize(Archive& ar) {
    gxDistortableObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion;
        ar.WriteObject(m_modelPreview.get());
        ar.WriteObject(m_owner);
        return;
    }
    ar.ReadVersion(kVersion, "gxDistortableComponentPreview::Serialize");
    m_modelPreview = gxReadOwnedObject<gxCadObject>(ar, true, "model preview");
    // The owner is a plain back reference that this object doesn't delete. The target isn't
    // stored, so after reading it must be set again or Distort goes through the host.
    m_owner = ar.ReadSharedObject<gxCadObject>();
}

// Owner and target stay null in the copy, so whoever takes it must set the owner. A preview that
// can't be cloned makes the whole clone fail, whereas an empty wrapper clones to an empty one.
std::unique_ptr<gxDistortableObject> gxDistortableComponentPreview::Clone() const {
    auto copy = std::make_unique<gxDistortableComponentPreview>();
    if (m_modelPreview) {
        copy->m_modelPreview = m_modelPreview->Clone();
        if (!copy->m_modelPreview)
            return nullptr;
    }
    return copy;
}

bool gxDistortableComponentPreview::GetBounds(geBox2& box) const {
    if (!m_modelPreview)
        return false;
    box = m_modelPreview->GetBoundingBox();
    return !box.IsInvalid();
}

void gxDistortableComponentPreview::Transform(const geMatrix3& m) {
    if (m_modelPreview)
        m_modelPreview->Transform(m);
}

bool gxDistortableComponentPreview::Distort(const zdMapper* mapper) {
    // The cast also turns a null mapper into null, so both that and other mapper kinds end in
    // false.
    const auto* envelope = dynamic_cast<const zdEnvelopeDistorter*>(mapper);
    if (!envelope)
        return false;
    // A set target decides the result alone; the host isn't tried when it refuses.
    if (m_target)
        return m_target->SetEnvelope(*envelope);
    gxComponentPreview* preview = GetComponentPreview(m_modelPreview.get());
    gxComponentHost* host = gxComponentHost::Current();
    // The host must have taken the envelope before the preview is refreshed, otherwise the picture
    // would be rendered from the old shape.
    if (!preview || !host || !host->SetComponentEnvelope(preview->GetComponentId(), *envelope))
        return false;
    preview->RefreshPreview();
    return true;
}

void gxDistortableComponentPreview::Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject*,
                                         bool) const {
    // The preview is drawn without an owner, and the noPen request has no effect on it.
    if (m_modelPreview)
        m_modelPreview->Draw(view, layer, nullptr);
}

bool gxDistortableComponentPreview::HitTest(gxHitTestRequest& request, const gxCadContour*) const {
    return m_modelPreview && m_modelPreview->HitTest(request);
}

bool gxDistortableComponentPreview::IsInBox(const geBox2& box, bool crossing) const {
    return m_modelPreview && m_modelPreview->IsInBox(box, crossing, nullptr);
}
