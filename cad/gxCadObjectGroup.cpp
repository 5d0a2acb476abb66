/*
 * Forwards the calls made on a group to its members, recursing through nested groups, and combines
 * their answers. The members sit in a list of unique_ptr: RemoveHead moves the pointer out, while
 * Ungroup first lets a layer accept the object and then releases it. Code that adds, removes or
 * moves members marks the cached box invalid, and RecalcBounds merges the members' boxes again.
 * The complete and being-edited flags are written to the group and its members alike but read back
 * from the members alone.
 */
#include "cad/gxCadObjectGroup.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(gxCadObjectGroup, gxCadObject, 1)

namespace {
// Groups being read on this thread, outermost first.
thread_local int t_loadNesting = 0;

struct LoadNestingGuard {
    LoadNestingGuard() {
        // The increment comes first, so with a limit of 256 the 256th level loads and the 257th
        // throws. A constructor that throws gets no destructor call, so the count is taken back by
        // hand; otherwise the thread's next load would start with a level already used up.
        if (++t_loadNesting > kGxMaxStoredGroupNesting) {
            --t_loadNesting;
            throw ArchiveError("Corrupt archive: groups nested too deeply");
        }
    }
    ~LoadNestingGuard() { --t_loadNesting; }
    LoadNestingGuard(const LoadNestingGuard&) = delete;
    LoadNestingGuard& operator=(const LoadNestingGuard&) = delete;
};
} // namespace

gxCadObjectGroup::gxCadObjectGroup() = default;
gxCadObjectGroup::~gxCadObjectGroup() = default;

void gxCadObjectGroup::Serialize(Archive& ar) {
    gxCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << uint32_t(kVersion) << int32_t(m_members.size());
        for (const auto& member : m_members)
            ar.WriteObject(member.get());
        return;
    }
    if (ar.Read<int32_t>() != kVersion)
        ThrowWrongVersion("gxCadObjectGroup::Serialize");
    // Held until the load ends, since a member that is itself a group re-enters Serialize inside
    // the loop below. The destructor also lowers the count when a read throws.
    const LoadNestingGuard nesting;
    gxRegisterCadClasses();
    const int32_t count = ar.ReadBoundedCount(kGxMinStoredCadObjectBytes);
    for (int32_t i = 0; i < count; ++i)
        m_members.push_back(gxReadOwnedObject<gxCadObject>(ar, false, "group member"));
    m_bounds.SetInvalid();
}

void gxCadObjectGroup::AddObject(std::unique_ptr<gxCadObject> member) {
    if (member) {
        m_members.push_back(std::move(member));
        m_bounds.SetInvalid();
    }
}

std::unique_ptr<gxCadObject> gxCadObjectGroup::RemoveHead() {
    if (m_members.empty())
        return nullptr;
    // Moving the pointer out first means pop_front destroys an empty unique_ptr and not the
    // member.
    std::unique_ptr<gxCadObject> member = std::move(m_members.front());
    m_members.pop_front();
    m_bounds.SetInvalid();
    return member;
}

void gxCadObjectGroup::CreateNewId() {
    gxCadObject::CreateNewId();
    for (const auto& member : m_members)
        member->CreateNewId();
}

bool gxCadObjectGroup::CopyFrom(const gxCadObjectGroup& other) {
    CopyAttributes(&other);
    CopyNamedAttributes(other);
    // Clones gather in a local list, so a failed clone drops them and leaves the members as they
    // were, though the attributes are already overwritten by then. The splice relinks nodes
    // without allocating.
    gxCadObjectOwningList copies;
    for (const auto& member : other.m_members) {
        std::unique_ptr<gxCadObject> copy = member->Clone();
        if (!copy)
            return false;
        copies.push_back(std::move(copy));
    }
    m_members.splice(m_members.end(), copies);
    m_bounds.SetInvalid();
    return true;
}

std::unique_ptr<gxCadObject> gxCadObjectGroup::Clone() const {
    auto copy = std::make_unique<gxCadObjectGroup>();
    if (!copy->CopyFrom(*this))
        return nullptr;
    return copy;
}

void gxCadObjectGroup::Transform(const geMatrix3& m) {
    for (const auto& member : m_members)
        member->Transform(m);
    IncrementModificationCount();
    InvalidateBounds();
}

// The pen is set once here, and a directly nested group is unrolled in place, which skips its own
// SetPen. A group two levels down is reached through the virtual call and sets the same colour
// again.
void gxCadObjectGroup::DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const {
    view.SetPen(colour, false, false);
    for (const auto& member : m_members) {
        if (auto* inner = dynamic_cast<gxCadObjectGroup*>(member.get())) {
            for (const auto& innerMember : inner->m_members)
                innerMember->DrawTransformed(view, m, colour);
        } else {
            member->DrawTransformed(view, m, colour);
        }
    }
}

void gxCadObjectGroup::Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const {
    // A null parent marks the outermost group, which alone chooses the pen. SelectDrawPen settles
    // the colour, selection included, and SetPen then applies that colour with the group's own pen
    // settings.
    if (!parent) {
        SelectDrawPen(view, layer);
        view.SetPen(view.GetPenColour(), false, true);
    }
    // Nested groups pass on the parent they were given, not themselves, so members at any depth
    // see the outermost group.
    const gxCadObject* memberParent = parent ? parent : this;
    for (const auto& member : m_members)
        member->Draw(view, layer, memberParent);
}

// Takes the first hit in list order, not the nearest. As nested calls return, each enclosing group
// overwrites the record's object, so the outermost group is the one reported.
bool gxCadObjectGroup::HitTest(gxHitTestRequest& request) const {
    for (const auto& member : m_members) {
        if (member->HitTest(request)) {
            if (request.hit)
                request.hit->SetObject(this);
            return true;
        }
    }
    return false;
}

bool gxCadObjectGroup::IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const {
    if (!crossing)
        return gxCadObject::IsInBox(box, false, view);
    // Crossing is asked of the members because the merged box also covers the gaps between them:
    // members spanning x 0 to 1 and 9 to 10 give a box from 0 to 10, yet a window from 4 to 6
    // touches neither.
    for (const auto& member : m_members) {
        if (member->IsInBox(box, true, view))
            return true;
    }
    return false;
}

bool gxCadObjectGroup::AddContourCopy(zdContourGroup& group, double tolerance, bool* allComplete) {
    bool added = false;
    // The member call stands left of the || so that it runs for each member; with added first,
    // copying would stop after the first success.
    for (const auto& member : m_members)
        added = member->AddContourCopy(group, tolerance, allComplete) || added;
    return added;
}

// Depth first. The group's own Id is not compared, so a caller that may be looking for the group
// itself has to test that separately.
gxCadObject* gxCadObjectGroup::FindById(const UUID& id) {
    for (const auto& member : m_members) {
        if (member->GetId() == id)
            return member.get();
        if (gxCadObject* inner = member->FindById(id))
            return inner;
    }
    return nullptr;
}

void gxCadObjectGroup::SetSheetIndex(int index) {
    gxCadObject::SetSheetIndex(index);
    for (const auto& member : m_members)
        member->SetSheetIndex(index);
}

bool gxCadObjectGroup::IsComplete() const {
    for (const auto& member : m_members) {
        if (!member->IsComplete())
            return false;
    }
    return true;
}

void gxCadObjectGroup::SetComplete(bool complete) {
    gxCadObject::SetComplete(complete);
    for (const auto& member : m_members)
        member->SetComplete(complete);
}

// The group's own bit is not consulted, so an empty group answers true even after
// SetBeingEdited(false).
bool gxCadObjectGroup::IsBeingEdited() const {
    for (const auto& member : m_members) {
        if (!member->IsBeingEdited())
            return false;
    }
    return true;
}

void gxCadObjectGroup::SetBeingEdited(bool editing) {
    gxCadObject::SetBeingEdited(editing);
    for (const auto& member : m_members)
        member->SetBeingEdited(editing);
}

std::optional<zdSnapPoint> gxCadObjectGroup::FindSnapPoint(const gePoint2& point, double tolerance,
                                                           const zdSnapFilter& filter) {
    if (!IsAllContours())
        return std::nullopt;
    std::optional<zdSnapPoint> best;
    double bestSq = 0.0;
    for (const auto& member : m_members) {
        const std::optional<zdSnapPoint> candidate = member->FindSnapPoint(point, tolerance, filter);
        if (!candidate)
            continue;
        // Squared distances are enough for ranking: offsets (3, 4) and (2, 4) give 25 and 20, so
        // the second wins. The strict comparison keeps the earlier member's candidate on a tie.
        const double d = (candidate->position - point).LengthSq();
        if (!best || d < bestSq) {
            best = candidate;
            bestSq = d;
        }
    }
    return best;
}

void gxCadObjectGroup::RecalcBounds() const {
    m_bounds.SetInvalid();
    for (const auto& member : m_members)
        m_bounds.Merge(member->GetBoundingBox());
}

bool gxCadObjectGroup::Ungroup(gxCadLayer* layer, bool recursive, bool toOwnLayers,
                               gxCadObjectList* receiver) {
    if (!layer)
        return false;
    gxCadLayerManager* manager = layer->GetManager();
    if (!layer->IsVisible())
        layer->SetVisible(true);
    while (!m_members.empty()) {
        gxCadObject* member = m_members.front().get();
        gxCadLayer* target = layer;
        if (toOwnLayers && manager) {
            // A member whose layer the manager does not know falls back to the layer passed in.
            if (gxCadLayer* own = manager->GetLayerWithId(member->GetLayerId())) {
                target = own;
                if (!target->IsVisible())
                    target->SetVisible(true);
            }
        }
        auto* inner = dynamic_cast<gxCadObjectGroup*>(member);
        if (recursive && inner) {
            // The nested group receives the layer passed in, not target, as its fallback; with
            // toOwnLayers its members look up their own layers. The pop_front below then deletes
            // the emptied group.
            if (!inner->Ungroup(layer, recursive, toOwnLayers, receiver))
                return false;
            m_members.pop_front();
            continue;
        }
        if (!target->AddObject(member, true))
            return false;
        // The order matters: released before AddObject accepts it, a refused member would leak;
        // not released at all, pop_front would delete an object the layer now holds.
        m_members.front().release();
        m_members.pop_front();
        if (receiver)
            receiver->AddTail(member);
    }
    m_bounds.SetInvalid();
    return true;
}

void gxCadObjectGroup::CollectIds(std::vector<UUID>& ids, bool recursive) const {
    for (const auto& member : m_members) {
        const auto* inner = dynamic_cast<const gxCadObjectGroup*>(member.get());
        if (recursive && inner)
            inner->CollectIds(ids, true);
        else
            ids.push_back(member->GetId());
    }
}

// An empty nested group fails at its own level, so a group of one contour and one empty group
// answers false, and FindSnapPoint then offers nothing.
bool gxCadObjectGroup::IsAllContours() const {
    if (m_members.empty())
        return false;
    for (const auto& member : m_members) {
        if (member->IsKindOf(&gxCadContour::classInfo))
            continue;
        const auto* inner = dynamic_cast<const gxCadObjectGroup*>(member.get());
        if (!inner || !inner->IsAllContours())
            return false;
    }
    return true;
}

int gxCadObjectGroup::CountTabs() const {
    int count = 0;
    for (const auto& member : m_members) {
        if (const auto* contour = dynamic_cast<const gxCadContour*>(member.get()))
            count += contour->CountTabs();
        else if (const auto* inner = dynamic_cast<const gxCadObjectGroup*>(member.get()))
            count += inner->CountTabs();
    }
    return count;
}

// Each contour gets the same spacing and limits for itself; nothing is totalled across the group.
void gxCadObjectGroup::AddEquallySpacedTabs(double spacing, int minimum, int maximum, bool atStartOfClosed) {
    for (const auto& member : m_members) {
        if (auto* contour = dynamic_cast<gxCadContour*>(member.get()))
            contour->AddEquallySpacedTabs(spacing, minimum, maximum, atStartOfClosed);
        else if (auto* inner = dynamic_cast<gxCadObjectGroup*>(member.get()))
            inner->AddEquallySpacedTabs(spacing, minimum, maximum, atStartOfClosed);
    }
}
