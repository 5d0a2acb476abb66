/*
 * Wraps one owned zdContour as a drawing object and adds holding tabs, which live in the object's
 * add-on slot as positions along that contour. Drawing and crossing selection work on the points
 * GetPolyline flattens, while hit testing walks the spans themselves. The only cached box is the
 * contour's, so code that alters spans has to drop it through InvalidateBounds. Joining and
 * closing build new objects from clones, whereas SplitAtSpan changes this contour in place and
 * gives the cut-off piece to a layer. The contour may be null, so it is tested before use.
 */
#include "cad/gxCadContour.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "platform/Archive.h"

#include <cmath>

// The 1 is the class schema; the version of the record itself is kVersion, which Serialize writes
// and checks separately.
GX_IMPLEMENT_SERIAL(gxCadContour, gxCadObject, 1)

namespace {
// The add-on a contour object keeps its tabs in.
struct gxContourTabs final : gxCadObjectAddOn {
    // The list holds pointers, so a tab keeps its address while others are added or removed.
    gxToolpathTabList list;
};

// A stored tab: two-byte class tag, carriage version, index, parameter, tab version.
constexpr size_t kMinStoredTabBytes = 2 + 4 + 4 + 8 + 4;
} // namespace

gxCadContour::gxCadContour() = default;

gxCadContour::gxCadContour(std::unique_ptr<zdContour> contour) : m_contour(std::move(contour)) {}

// DeleteAllTabs does not look at the contour, so the contour can go first.
gxCadContour::~gxCadContour() {
    m_contour.reset();
    DeleteAllTabs();
}

// Null means that no tab has been added since the slot was last emptied. The cast below checks
// nothing: an add-on of another type would be read as tabs.
gxToolpathTabList* gxCadContour::TabList() const {
    // The tabs are the only add-on a contour object is given.
    auto* tabs = static_cast<gxContourTabs*>(AddOn());
    return tabs ? &tabs->list : nullptr;
}

int gxCadContour::CountTabs() const {
    const gxToolpathTabList* tabs = TabList();
    return tabs ? int(tabs->size()) : 0;
}

// Without an add-on the answer is one shared empty list, so callers can loop without a null test
// and no add-on is made just by looking.
const gxToolpathTabList& gxCadContour::Tabs() const {
    static const gxToolpathTabList kNone;
    const gxToolpathTabList* tabs = TabList();
    return tabs ? *tabs : kNone;
}

gxToolpathTabList& gxCadContour::MutableTabs() {
    if (gxToolpathTabList* tabs = TabList())
        return *tabs;
    auto made = std::make_unique<gxContourTabs>();
    // Taken before the move, because made is null afterwards. The reference stays good since
    // moving the pointer does not move the add-on it points to.
    gxToolpathTabList& list = made->list;
    SetAddOn(std::move(made));
    return list;
}

// ---- Archive form -----------------------------------------------------------------------------

void gxCadContour::Serialize(Archive& ar) {
    // The base record comes first in both directions; the reads below must keep the order of the
    // writes.
    gxCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << uint32_t(kVersion);
        ar.WriteOwnedObject(m_contour.get());
        ar << int32_t(CountTabs());
        for (const auto& tab : Tabs())
            ar.WriteObject(tab.get());
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "gxCadContour::Serialize");
    m_contour = gxReadOwnedObject<zdContour>(ar, true, "contour");
    // A reopened drawing holds its vectors as small as an imported one: nothing holds their
    // spans yet.
    if (m_contour)
        m_contour->Compact();
    // Tabs held from before the read must not mix with the stored ones, and a version 1 record has
    // to leave the object with none.
    DeleteAllTabs();
    if (version >= 2) {
        // A stored tab takes at least 22 bytes (2 + 4 + 4 + 8 + 4), which is the measure for
        // bounding the count before the loop allocates. For a count of 0 no add-on is made.
        const int32_t count = ar.ReadBoundedCount(kMinStoredTabBytes);
        for (int32_t i = 0; i < count; ++i)
            MutableTabs().push_back(gxReadOwnedObject<gxToolpathTab>(ar, false, "toolpath tab"));
    }
    InvalidateBounds();
}

// ---- Object interface -------------------------------------------------------------------------

void gxCadContour::InvalidateBounds() {
    if (m_contour)
        m_contour->InvalidateBoundingBox();
}

// With a contour the reference is to the contour's own box, so it must not be kept across
// SetContour.
const geBox2& gxCadContour::GetBoundingBox() const {
    return m_contour ? m_contour->BoundingBox2D() : gxCadObject::GetBoundingBox();
}

// Tabs are appended, not replaced, so copy has to be a fresh object. On false it may already carry
// attributes and should be thrown away, as Clone does.
bool gxCadContour::CloneInto(gxCadContour& copy) const {
    if (!m_contour)
        return false;
    copy.CopyAttributes(this);
    copy.CopyNamedAttributes(*this);
    copy.m_contour = m_contour->Clone();
    if (!copy.m_contour)
        return false;
    // Each object owns its tabs, hence new ones; being positions along a contour, they fit the
    // cloned contour unchanged.
    for (const auto& tab : Tabs())
        copy.MutableTabs().push_back(std::make_unique<gxToolpathTab>(*tab));
    return true;
}

// Null for an object without a contour as well as for a failed copy.
std::unique_ptr<gxCadObject> gxCadContour::Clone() const {
    auto copy = std::make_unique<gxCadContour>();
    if (!CloneInto(*copy))
        return nullptr;
    return copy;
}

void gxCadContour::Transform(const geMatrix3& m) {
    if (!m_contour)
        return;
    m_contour->Transform(m);
    IncrementModificationCount();
    InvalidateBounds();
}

// On the early return of 0 the buffer is left as it was. Callers must go by the count and not by
// the buffer's size, since a reused buffer may still hold another vector's points.
int gxCadContour::GetPolyline(std::vector<gePoint2>& buffer, double tolerance) const {
    if (!m_contour || m_contour->IsEmpty() || m_contour->IsSinglePoint())
        return 0;
    return m_contour->GetPolygon(buffer, tolerance);
}

void gxCadContour::Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const {
    if (!m_contour)
        return;
    // Saved before anything is drawn, for the restoring step at the end. A call without a parent
    // picks its own pen and restores nothing.
    const COLORREF entryColour = view.GetPenColour();
    const bool entryDotted = view.IsPenDotted();
    if (!parent)
        SelectDrawPen(view, layer);
    // The points go into the view's own buffer, from which DrawPointArray takes the first count. A
    // drawing tolerance of 0.4 flattens at 0.1.
    const int count = GetPolyline(view.PointBuffer(), view.GetDrawingTolerance() * kGxDrawFlattenFraction);
    if (count >= 1)
        view.DrawPointArray(count, false);
    bool penChanged = false;
    if (view.IsShowingTabs() && CountTabs() > 0) {
        // Inside a group the parent's selection state decides, not that of this member.
        const bool show = parent ? parent->IsSelected() : IsSelected();
        for (const auto& tab : Tabs())
            tab->Draw(m_contour.get(), view, false, show);
        penChanged = true;
    }
    if (gxViewCanvas::IsShowingStartPoints() && IsSelected()) {
        view.DrawSquareMarker(m_contour->StartPoint2D(), kGxStartMarkerHalfSize, kGxBlack, false, true,
                              kGxStartMarkerFill);
        penChanged = true;
    }
    // The other members of the group go on drawing with the group's pen.
    if (parent && penChanged)
        view.SetPen(entryColour, entryDotted, true);
}

// Leaves the view's pen set to colour; a caller that needs the former pen has to set it again.
void gxCadContour::DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const {
    if (!m_contour)
        return;
    view.SetPen(colour, false, false);
    std::vector<gePoint2>& points = view.PointBuffer();
    const int count = GetPolyline(points, view.GetDrawingTolerance() * kGxFineFlattenFraction);
    // Moving the points after flattening scales the flattening error too: a matrix that enlarges
    // five times makes the error five times as large.
    for (int i = 0; i < count; ++i)
        points[size_t(i)] = m * points[size_t(i)];
    if (count >= 1)
        view.DrawPointArray(count, false);
    if (view.IsShowingTabs() && IsSelected()) {
        // The tabs move with the contour they stand on.
        for (const auto& tab : Tabs()) {
            // The position is found on the unmoved contour and only then taken through m, like the
            // points above. An invalid position is skipped.
            const gePoint2 p = tab->Position(m_contour.get());
            if (!p.IsInvalid())
                gxToolpathTab::DrawMarker(m * p, view, false);
        }
    }
}

// Nodes win over spans: a node within reach is reported even if a span passes nearer to the
// cursor. Within each kind the first match in span order is taken, not the nearest. A miss leaves
// request.hit untouched.
bool gxCadContour::HitTest(gxHitTestRequest& request) const {
    if (!m_contour || m_contour->IsEmpty())
        return false;
    // The spans are tested as they are, a packed contour's as temporaries: a click or a hover
    // asks every vector of the drawing, and only the one hit needs its span's place in the list.
    const gePoint2& cursor = request.cursor;
    auto distanceSq = [&cursor](const gePoint2& p) { return (p - cursor).LengthSq(); };
    auto positionOf = [this](int index) { return m_contour->Find(m_contour->GetSpanByIndex(index)); };
    if (request.flags & kGxHitNodes) {
        int index = 0;
        gePoint2 node;
        double d = 0.0;
        // The callback returns false to stop at a hit, so a true result means the whole contour
        // was missed. Node, distance and index are kept outside the lambda because a temporary
        // span is gone once the walk moves on.
        const bool missed = m_contour->ForEachSpanTransient([&](const zdSpan& span) {
            node = span.StartPoint2D();
            d = distanceSq(node);
            if (d < request.radiusSq)
                return false;
            ++index;
            return true;
        });
        if (!missed) {
            request.hit = std::make_unique<gxCadContourHitInfo>(zHitKind::Node, this, node, cursor, d, 0.0,
                                                                positionOf(index));
            return true;
        }
        // Start nodes cover every joint, which leaves just the end of the last span to test.
        const gePoint2 end = m_contour->EndPoint2D();
        d = distanceSq(end);
        if (d < request.radiusSq) {
            request.hit = std::make_unique<gxCadContourHitInfo>(zHitKind::Node, this, end, cursor, d, 1.0,
                                                                positionOf(m_contour->Count() - 1));
            return true;
        }
    }
    if (request.flags & kGxHitSpans) {
        const double limitSq = request.radius * request.radius;
        int index = 0;
        double d = 0.0;
        double parameter = 0.0;
        gePoint2 closest;
        // With a radius of 5 the limit is 25 and the search tolerance 0.5. The comparison is
        // strict, so a span at exactly 5 is missed. Parameter and point are cleared for each span
        // so that none inherits values from the one before.
        const bool missed = m_contour->ForEachSpanTransient([&](const zdSpan& span) {
            parameter = 0.0;
            closest = gePoint2();
            d = span.ClosestDistSq(cursor, &parameter, &closest,
                                   request.radius * kGxSpanHitToleranceFraction);
            if (d < limitSq)
                return false;
            ++index;
            return true;
        });
        if (!missed) {
            request.hit = std::make_unique<gxCadContourHitInfo>(zHitKind::Span, this, closest, cursor, d,
                                                                parameter, positionOf(index));
            return true;
        }
    }
    return false;
}

bool gxCadContour::IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const {
    if (!crossing)
        return gxCadObject::IsInBox(box, crossing, view);
    if (!m_contour || box.IsInvalid())
        return false;
    // Without a view the contour's own tolerance takes the place of the drawing tolerance.
    const double tolerance =
        (view ? view->GetDrawingTolerance() : m_contour->Tolerance()) * kGxFineFlattenFraction;
    // A local buffer, because the view and its shared buffer may be absent.
    std::vector<gePoint2> points;
    const int count = GetPolyline(points, tolerance);
    for (int i = 0; i < count; ++i) {
        if (box.IsInside(points[size_t(i)], 0.0))
            return true;
    }
    return false;
}

bool gxCadContour::CanEditNodes() const {
    return !IsLocked();
}
bool gxCadContour::BeginNodeEdit() {
    return true;
}

std::optional<zdSnapPoint> gxCadContour::FindSnapPoint(const gePoint2& point, double tolerance,
                                                       const zdSnapFilter& filter) {
    if (!m_contour || m_contour->IsEmpty())
        return std::nullopt;
    const zdSnapPoint* found = m_contour->GetSnapPointCache().FindSnapPoint(point, tolerance, filter);
    if (!found)
        return std::nullopt;
    // Copied out, so the result does not depend on how long the cache keeps its entry.
    return *found;
}

// ---- Span conversions -------------------------------------------------------------------------

zdSpan* gxCadContour::ConvertSpanToBezier(zdSpanPosition span) {
    // GetAt may only be given a position of this contour, so the list is searched first; the other
    // two conversions do the same.
    if (!ContainsSpan(span))
        return nullptr;
    return m_contour->ConvertSpanToBezier(m_contour->GetAt(span));
}

bool gxCadContour::ConvertSpanToLine(zdSpanPosition span) {
    if (!ContainsSpan(span))
        return false;
    return m_contour->ConvertSpanToLine(m_contour->GetAt(span));
}

bool gxCadContour::ConvertSpanToArc(zdSpanPosition span) {
    if (!ContainsSpan(span))
        return false;
    return m_contour->ConvertSpanToArc(m_contour->GetAt(span));
}

bool gxCadContour::CanCutVector() const {
    return true;
}
bool gxCadContour::CanDeleteSpan() const {
    return true;
}
bool gxCadContour::CanCloseVector() const {
    return true;
}

// ---- Contour accessors ------------------------------------------------------------------------

void gxCadContour::SetContour(std::unique_ptr<zdContour> contour) {
    // The former contour is destroyed here, and with it any span, position or GetContour pointer
    // taken from it.
    m_contour = std::move(contour);
    InvalidateBounds();
}

bool gxCadContour::IsEmpty() const {
    return !m_contour || m_contour->IsEmpty();
}
bool gxCadContour::IsClosed() const {
    // A missing contour counts as closed, so code looking for open ends passes it by.
    return !m_contour || m_contour->IsClosed();
}
int gxCadContour::GetSpanCount() const {
    return m_contour ? m_contour->Count() : 0;
}

gePoint3 gxCadContour::GetStartPoint() const {
    return m_contour && !m_contour->IsEmpty() ? m_contour->StartPoint3D() : gePoint3();
}

gePoint3 gxCadContour::GetEndPoint() const {
    return m_contour && !m_contour->IsEmpty() ? m_contour->EndPoint3D() : gePoint3();
}

bool gxCadContour::IsPoint() const {
    return m_contour && m_contour->IsSinglePoint();
}
double gxCadContour::GetLength() const {
    return m_contour ? m_contour->Length() : 0.0;
}

bool gxCadContour::RemoveLastSpan() {
    if (!m_contour || m_contour->IsEmpty())
        return false;
    // Removing the sole span leaves an empty contour, not a null one.
    m_contour->RemoveTail();
    InvalidateBounds();
    return true;
}

bool gxCadContour::CloseEnds(double tolerance) {
    if (!m_contour)
        return false;
    const bool closed = m_contour->CloseEnds(tolerance);
    // The box is dropped whatever the answer was.
    InvalidateBounds();
    return closed;
}

bool gxCadContour::ReplaceSection(const zdSpan* first, const zdSpan* last,
                                  std::unique_ptr<zdContour>&& replacement) {
    // Everything is checked before the move, so on a refusal here the caller still owns the
    // replacement.
    if (!m_contour || m_contour->IsEmpty() || !first || !last || !replacement || replacement->IsEmpty())
        return false;
    if (!m_contour->ReplaceSection(first, last, std::move(replacement)))
        return false;
    InvalidateBounds();
    // Called for its effect: the box is asked for now instead of at its next use.
    GetBoundingBox();
    return true;
}

bool gxCadContour::ContainsSpan(zdSpanPosition span) const {
    if (!m_contour || !span)
        return false;
    // Positions are only compared, not followed, so a position from another contour can be passed
    // in. The cost grows with the number of spans.
    for (zdSpanPosition pos = m_contour->GetHeadPosition(); pos; pos = m_contour->NextPosition(pos)) {
        if (pos == span)
            return true;
    }
    return false;
}

// ---- Tabs -------------------------------------------------------------------------------------

void gxCadContour::DeleteAllTabs() {
    // Destroys the add-on together with its list, which ends any tab pointer or Tabs() reference
    // held by a caller.
    SetAddOn(nullptr);
}

bool gxCadContour::AddEquallySpacedTabs(double spacing, int minimum, int maximum, bool atStartOfClosed) {
    // The old tabs go before any check, so they are lost even when the call returns false.
    DeleteAllTabs();
    if (!m_contour || m_contour->IsEmpty())
        return false;
    const double length = m_contour->Length();
    // Written as a negation so that a NaN length is refused too.
    if (!(length > 0.0))
        return false;
    // Kept as a double until its size has been checked: a tiny spacing can give a quotient no int
    // could hold.
    double count;
    if (spacing <= 0.0) {
        if (minimum < 1)
            return true;
        count = minimum;
    } else {
        // Rounds to the nearest whole number: length 100 at spacing 40 gives 2.5, hence 3 tabs.
        // The maximum is applied after the minimum and wins if they conflict: minimum 5 with
        // maximum 3 gives 3.
        count = std::floor(length / spacing + 0.5);
        if (count < minimum)
            count = minimum;
        if (maximum > 0 && maximum < count)
            count = maximum;
    }
    // No tab asked for; and a count the contour could never hold is refused, not attempted.
    if (count < 1.0)
        return true;
    // The negated test also catches a NaN count, which slips through the comparisons before it.
    if (!(count <= kGxMaxTabsPerContour))
        return false;
    const int n = int(count);
    // The step follows from the count and not from the spacing asked for. Length 100 at spacing 30
    // gives 3 tabs 33.3 apart: at 16.7, 50 and 83.3, or at 0, 33.3 and 66.7 when starting at the
    // start of a closed contour.
    const double step = length / n;
    zdContourCarriage carriage(0, 0.0);
    if (!(m_contour->IsClosed() && atStartOfClosed))
        carriage.Move(m_contour.get(), step / 2.0);
    for (int i = 0; i < n; ++i) {
        auto tab = std::make_unique<gxToolpathTab>(carriage);
        // A negative index marks a tab off the contour. Tabs laid before it stay in the list.
        if (tab->SpanIndex() < 0)
            return false;
        MutableTabs().push_back(std::move(tab));
        // The move after the last tab goes unused.
        carriage.Move(m_contour.get(), step);
    }
    return true;
}

gxToolpathTab* gxCadContour::AddTabAt(const gePoint2& point) {
    if (!m_contour || m_contour->IsEmpty() || point.IsInvalid())
        return nullptr;
    auto tab = std::make_unique<gxToolpathTab>(m_contour.get(), point);
    if (tab->SpanIndex() < 0)
        return nullptr;
    // Fetched only once the tab is accepted, so a refused point does not leave an empty add-on
    // behind.
    gxToolpathTabList& tabs = MutableTabs();
    tabs.push_back(std::move(tab));
    return tabs.back().get();
}

bool gxCadContour::RemoveTab(const gxToolpathTab* tab) {
    gxToolpathTabList* tabs = TabList();
    if (!tabs)
        return false;
    for (auto it = tabs->begin(); it != tabs->end(); ++it) {
        // Tabs are told apart by address, not by position. Erasing destroys the tab, so the
        // caller's pointer is dead afterwards; the add-on stays even when its list becomes empty.
        if (it->get() == tab) {
            tabs->erase(it);
            return true;
        }
    }
    return false;
}

gxToolpathTab* gxCadContour::FindTabNear(const gePoint2& point, double radius) const {
    if (point.IsInvalid() || radius <= 0.0 || !m_contour || m_contour->IsEmpty() || CountTabs() == 0)
        return nullptr;
    gxToolpathTab* nearest = nullptr;
    double nearestSq = radius * radius;
    for (const auto& tab : Tabs()) {
        const gePoint2 p = tab->Position(m_contour.get());
        if (p.IsInvalid())
            continue;
        const double d = (p - point).LengthSq();
        // The first candidate may lie exactly on the radius; later ones must be strictly nearer.
        // With radius 2 and tabs at 2, 1.5 and 1.5, the second is returned.
        if (d <= radius * radius && (!nearest || d < nearestSq)) {
            nearest = tab.get();
            nearestSq = d;
        }
    }
    return nearest;
}

bool gxCadContour::ApplyTabsTo(zdContour* toolpathContour, double offset, double length, double thickness,
                               int flags, double cutterRadius, std::vector<size_t>* refused) const {
    // Emptied before the early returns, so the caller does not see entries of an earlier call.
    if (refused)
        refused->clear();
    // Having no tabs to lay counts as success, even with a null toolpath; the arguments are judged
    // only after this.
    if (CountTabs() == 0 || !m_contour)
        return true;
    if (!toolpathContour || toolpathContour->IsEmpty() || !(length > 0.0) || !(thickness > 0.0))
        return false;
    // How far from the tab's position the toolpath may be found. An offset of 3 gives 5.7; an
    // offset of 0 with thickness 2 gives 0.2, and negative offsets take this thickness branch too.
    const double tolerance = offset < kGxTabOffsetEpsilon ? kGxTabThicknessSearchFactor * thickness
                                                          : kGxTabOffsetSearchFactor * offset;
    bool all = true;
    size_t index = 0;
    for (const auto& tab : Tabs()) {
        // The position is worked out on this object's contour and then looked up on the toolpath.
        // Flat tabs pass a cutter radius of 0.
        if (!toolpathContour->CreateTab(tab->Position(m_contour.get()), length, thickness, tolerance,
                                        m_contour.get(), flags != 0 ? cutterRadius : 0.0)) {
            all = false;
            if (refused)
                refused->push_back(index);
        }
        // Counts refused and accepted tabs alike, to stay in step with Tabs().
        ++index;
    }
    // Run once after the loop, when the accepted tabs are all in the path, and also when some were
    // refused.
    toolpathContour->AddZMovesToTabs(flags != 0, length, cutterRadius);
    return all;
}

// ---- Editing into new objects -----------------------------------------------------------------

bool gxCadContour::BridgeGap(zdContour& a, zdContour& b, int kind) {
    // Both contours must have spans, as the pointers are used unchecked. CloseWith passes the same
    // contour twice, so both spans are fetched before one is added; afterwards the last span would
    // be the bridge itself.
    zdSpan* last = a.GetLastSpan();
    zdSpan* first = b.GetFirstSpan();
    const gePoint3 end = last->EndPoint3D();
    const gePoint3 start = first->StartPoint3D();
    switch (kind) {
    case kGxJoinLine:
        return a.AddLine(end, start, zdSpanType::NormalLine);
    case kGxJoinSmoothCurve: {
        // For a gap of 30 in XY the control points lie about 10 from the ends. The start tangent
        // points into b, so it is subtracted to place its control point on the gap's side.
        const double reach = kGxJoinTangentFraction * (start.XY() - end.XY()).Length();
        const geVector2 endTangent = last->EndVector(true);
        const geVector2 startTangent = first->StartVector(true);
        return a.AddBezier(end, start, end.XY() + endTangent * reach, start.XY() - startTangent * reach);
    }
    case kGxJoinMoveEnds: {
        // Ends at (0, 0, 0) and (10, 4, 2) meet at (5, 2, 1).
        const gePoint3 mid((end.x + start.x) / 2.0, (end.y + start.y) / 2.0, (end.z + start.z) / 2.0);
        last->SetEndPoint3D(mid);
        first->SetStartPoint3D(mid);
        // The spans were moved through their own pointers, so both contours' boxes have to be
        // dropped by hand.
        a.InvalidateBoundingBox();
        b.InvalidateBoundingBox();
        return true;
    }
    default:
        return false;
    }
}

std::unique_ptr<gxCadContour> gxCadContour::JoinWith(const gxCadContour* other, bool reverseThis,
                                                     bool keepOthersDirection, int kind) const {
    // IsEmpty also covers a null contour, which is why m_contour can be used freely below.
    if (!other || other == this || IsEmpty() || other->IsEmpty() || IsClosed() || other->IsClosed())
        return nullptr;
    // Reversing, bridging and appending are done to clones, so both originals stay as they are,
    // also on failure.
    std::unique_ptr<zdContour> a = m_contour->Clone();
    std::unique_ptr<zdContour> b = other->m_contour->Clone();
    if (!a || !b)
        return nullptr;
    if (reverseThis)
        a->Reverse();
    if (!keepOthersDirection)
        b->Reverse();
    // Measured in XY alone. The kind matters only when there is a gap: ends that already meet are
    // joined whatever kind is given.
    const bool gap = !a->EndPoint2D().IsCoincident(b->StartPoint2D(), a->Tolerance());
    if (gap && !BridgeGap(*a, *b, kind))
        return nullptr;
    if (!a->AppendContour(std::move(b)))
        return nullptr;
    // Built from the contour alone: neither tabs nor attributes of the two sources are carried
    // over.
    return std::make_unique<gxCadContour>(std::move(a));
}

std::unique_ptr<gxCadContour> gxCadContour::CloseWith(int kind) const {
    if (IsEmpty() || IsClosed() || m_contour->Count() < 2)
        return nullptr;
    std::unique_ptr<zdContour> copy = m_contour->Clone();
    if (!copy)
        return nullptr;
    const bool gap = !copy->EndPoint2D().IsCoincident(copy->StartPoint2D(), copy->Tolerance());
    // The copy is both sides of the gap: its end is bridged to its own start.
    if (gap && !BridgeGap(*copy, *copy, kind))
        return nullptr;
    copy->CloseEnds(copy->Tolerance());
    return std::make_unique<gxCadContour>(std::move(copy));
}

gxCadContour* gxCadContour::SplitAtSpan(zdSpan* span, bool deleteSpan, gxCadLayerManager* manager) {
    // Find makes sure the span belongs to this contour before anything is changed.
    if (IsEmpty() || !span || !m_contour->Find(span))
        return nullptr;
    if (m_contour->IsClosed() && !m_contour->IsSinglePoint()) {
        // Turning the start makes the cut span the first one, so the breaking branch below is
        // passed over. Spans A B C D cut at C become C D A B, and with deleteSpan D A B.
        m_contour->SetStartSpan(span);
        InvalidateBounds();
    }
    // An open A B C D cut at C keeps A B here, and the rest becomes the new piece.
    if (span != m_contour->GetFirstSpan()) {
        gxCadLayer* layer = nullptr;
        if (manager) {
            layer = manager->GetLayerWithId(GetLayerId());
            if (!layer)
                layer = manager->GetActiveLayer();
        }
        // The layer is settled before the cut, so without one the contour stays whole.
        if (!layer)
            return nullptr;
        std::unique_ptr<zdContour> tail = m_contour->BreakAtSpan(span, deleteSpan);
        // Dropped before the tail is tested, because the break may have shortened this contour.
        InvalidateBounds();
        if (!tail)
            return nullptr;
        auto piece = std::make_unique<gxCadContour>(std::move(tail));
        piece->CopyAttributes(this);
        gxCadContour* added = piece.get();
        // The piece stays owned here until the layer has accepted it; release then leaves the
        // layer as sole owner, and added is the pointer that remains to return.
        if (!layer->AddObject(piece.get(), true))
            return nullptr;
        piece.release();
        return added;
    }
    if (deleteSpan) {
        m_contour->RemoveHead();
        InvalidateBounds();
    }
    // Null says that no new object was made, not that nothing changed: the start may have moved
    // and the first span may be gone.
    return nullptr;
}
