/*
 * Chains, orders, replays and archives the members of a composite toolpath. Adding, flattening,
 * transforming, scaling and clamping end in MembersMoved, which drops this toolpath's cached
 * bounds and statistics. Start points flow from member to member through GetEndPoint and
 * SetStartPoint, so a new order has to be chained again. Output with a state can be resumed: the
 * state holds one member position per nesting depth, and a composite advances the one at its own
 * depth.
 */
#include "machining/mcCompositeToolpath.h"

#include "geometry/mcTPO_Optimiser.h"
#include "geometry/mcTPO_Segment.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathOutputState.h"

#include "platform/Archive.h"
#include <algorithm>

GX_IMPLEMENT_SERIAL(mcCompositeToolpath, mcToolpath, 1)

namespace {

// One member as the ordering sees it.
class CompositeMemberSegment : public mcTPO_Segment {
public:
    size_t index = 0; // in m_members
};

mcTPO_Point TpoPointOf(const mcMovePoint& p) {
    return mcTPO_Point(p.x, p.y, p.z, p.a);
}

// Nesting of composites being read on this thread: a file nesting them without end must not
// exhaust the stack.
thread_local int tReadNesting = 0;

// Counts one nesting level for as long as it lives, so an exception thrown while a member is being
// read still takes the level back.
class ReadNestingGuard {
public:
    ReadNestingGuard() {
        // The destructor does not run when the constructor throws, so the count is taken back here
        // by hand. With kMaxNesting at 10, the eleventh composite inside another raises it to 11,
        // returns it to 10 and throws.
        if (++tReadNesting > mcCompositeToolpath::kMaxNesting) {
            --tReadNesting;
            throw ArchiveError("Composite toolpaths nested too deeply");
        }
    }
    ~ReadNestingGuard() { --tReadNesting; }
    ReadNestingGuard(const ReadNestingGuard&) = delete;
    ReadNestingGuard& operator=(const ReadNestingGuard&) = delete;
};

// Smallest stored form of one member reference (a class index tag).
constexpr size_t kMinMemberBytes = 2;

} // namespace

mcCompositeToolpath::mcCompositeToolpath() = default;

mcCompositeToolpath::mcCompositeToolpath(const QString& name, std::unique_ptr<mcTool> tool,
                                         const mcToolpathPosData& posData,
                                         std::unique_ptr<zeEntityGroup> entityGroup)
    : mcToolpath(name, std::move(tool), posData, std::move(entityGroup)) {}

// Destroys the members from last to first, an order the vector's own destructor does not promise.
mcCompositeToolpath::~mcCompositeToolpath() {
    while (!m_members.empty())
        m_members.pop_back();
}

bool mcCompositeToolpath::AddToolpath(std::unique_ptr<mcToolpath> member) {
    if (!member || member.get() == this || m_members.size() >= size_t(kMaxMembers))
        return false;
    // The first member keeps the start it came with, as does one added after a member that has no
    // end point.
    if (!m_members.empty()) {
        const mcMovePoint end = m_members.back()->GetEndPoint();
        if (!end.IsNone())
            member->SetStartPoint(end.Point());
    }
    member->SetManager(GetManager());
    m_members.push_back(std::move(member));
    MembersMoved();
    return true;
}

// Calls the base InvalidateBounds by name: the override would also walk through every member, and
// these callers need only the composite's own values dropped.
void mcCompositeToolpath::MembersMoved() {
    mcToolpath::InvalidateBounds();
    ClearStatistics();
}

// Walks the members from the home position, handing each the point where the one before ended. A
// member without an end point, such as an empty composite, is passed over: the next member gets
// the same start as it did.
void mcCompositeToolpath::ChainStarts() {
    const mcToolpathPosData& pos = GetPosData();
    gePoint3 start(pos.HomeX, pos.HomeY, pos.HomeZ);
    for (const std::unique_ptr<mcToolpath>& member : m_members) {
        member->SetStartPoint(start);
        const mcMovePoint end = member->GetEndPoint();
        if (!end.IsNone())
            start = end.Point();
    }
}

void mcCompositeToolpath::FlattenNested() {
    std::vector<std::unique_ptr<mcToolpath>> flat;
    for (std::unique_ptr<mcToolpath>& member : m_members) {
        if (auto* nested = dynamic_cast<mcCompositeToolpath*>(member.get())) {
            for (std::unique_ptr<mcToolpath>& inner : nested->m_members)
                flat.push_back(std::move(inner));
            // Only null pointers are left by now. The emptied composite itself is destroyed when
            // `flat` replaces the old list.
            nested->m_members.clear();
        } else {
            flat.push_back(std::move(member));
        }
    }
    m_members = std::move(flat);
    MembersMoved();
}

// Describes each member as a segment (first cut, end, box), lets the optimiser order the segments
// from the home position, then moves the members into that order. Nested composites are ordered
// afterwards, each among its own members, so they stay whole in the outer order.
bool mcCompositeToolpath::OrderToolpaths(const mcSequencingData* sequencing, bool recurse,
                                         const std::function<bool()>& keepGoing) {
    if (m_members.size() >= 2) {
        ClearStatistics();
        std::vector<std::unique_ptr<CompositeMemberSegment>> segments;
        std::vector<mcTPO_Segment*> view;
        // `keepGoing` is first asked at index 1023, then at 2047 and so on; a list of fewer than
        // 1024 members is not interrupted in this loop.
        for (size_t i = 0; i < m_members.size(); ++i) {
            // A member's ends and box walk its moves: thousands of members take a while.
            if (keepGoing && i % kMembersBetweenChecks == kMembersBetweenChecks - 1 && !keepGoing())
                return false;
            const mcToolpath& member = *m_members[i];
            auto segment = std::make_unique<CompositeMemberSegment>();
            // The first cut point is used and not the start, because a member's start is chained
            // from whichever member precedes it, which is what is being decided.
            segment->m_start = TpoPointOf(member.GetFirstCutPoint());
            segment->m_end = TpoPointOf(member.GetEndPoint());
            segment->m_box = member.GetXYBounds();
            segment->index = i;
            // `view` holds bare pointers into `segments`, which must stay alive until the ordered
            // result has been used.
            view.push_back(segment.get());
            segments.push_back(std::move(segment));
        }
        const mcToolpathPosData& pos = GetPosData();
        mcTPO_Optimiser optimiser(keepGoing);
        if (!optimiser.Optimise(&view, sequencing, mcTPO_Point(pos.HomeX, pos.HomeY, pos.HomeZ, 0.0f)))
            return false;
        // An order of another length is ignored and the members stay as they are, since moving
        // them by such a list would lose some. The result is still true.
        if (std::optional<std::vector<mcTPO_Segment*>> order = optimiser.GetOrderedSegments();
            order && order->size() == m_members.size()) {
            std::vector<std::unique_ptr<mcToolpath>> ordered;
            ordered.reserve(m_members.size());
            // Each index may come up only once: moving from the same place twice would put a null
            // member in the list.
            for (mcTPO_Segment* s : *order)
                ordered.push_back(std::move(m_members[static_cast<CompositeMemberSegment*>(s)->index]));
            m_members = std::move(ordered);
        }
        ChainStarts();
    }
    bool ok = true;
    if (recurse) {
        // The call stands before `&& ok`, so a composite that fails does not keep the later ones
        // from being tried.
        for (const std::unique_ptr<mcToolpath>& member : m_members)
            if (auto* nested = dynamic_cast<mcCompositeToolpath*>(member.get()))
                ok = nested->OrderToolpaths(sequencing, true, keepGoing) && ok;
        // Ordering a nested composite can change where it ends, and with it the start of the
        // member after it.
        ChainStarts();
    }
    return ok;
}

void mcCompositeToolpath::InvalidateBounds() {
    mcToolpath::InvalidateBounds();
    for (const std::unique_ptr<mcToolpath>& member : m_members)
        member->InvalidateBounds();
}

bool mcCompositeToolpath::Draw(z3dGraphicsView* view) {
    if (!GetDrawMoves())
        return true;
    if (!view)
        return false;
    // Each member starts where the one before stopped drawing (clipped to the active tile too).
    gePoint3 at(mcMovePoint::kNone, mcMovePoint::kNone, mcMovePoint::kNone);
    for (const std::unique_ptr<mcToolpath>& member : m_members) {
        if (member->GetDrawMoves() && !member->DrawMoves(view, at, &at))
            return false;
        if (member->GetDrawCutPolylines() && !member->DrawCutPolylines(view))
            return false;
    }
    return true;
}

// Without members the box stays invalid, yet the result is true.
bool mcCompositeToolpath::CalculateBounds() {
    geBox3 box;
    box.SetInvalid();
    for (const std::unique_ptr<mcToolpath>& member : m_members)
        box.Merge(member->GetBounds());
    m_bounds = box;
    return true;
}

void mcCompositeToolpath::Transform(const geMatrix3& matrix) {
    for (const std::unique_ptr<mcToolpath>& member : m_members)
        member->Transform(matrix);
    MembersMoved();
}

void mcCompositeToolpath::Scale(double factor) {
    for (const std::unique_ptr<mcToolpath>& member : m_members)
        member->Scale(factor);
    MembersMoved();
}

void mcCompositeToolpath::ClampMinZ(double z) {
    for (const std::unique_ptr<mcToolpath>& member : m_members)
        member->ClampMinZ(z);
    MembersMoved();
}

void mcCompositeToolpath::CalcStatistics(mcToolpathStatistics& record) {
    for (const std::unique_ptr<mcToolpath>& member : m_members)
        member->CalcStatistics(record);
}

// Only the first member takes the point; the later ones stay chained to the ends before them.
bool mcCompositeToolpath::SetStartPoint(const gePoint3& point) {
    mcToolpath::SetStartPoint(point);
    if (!m_members.empty())
        m_members.front()->SetStartPoint(point);
    return true;
}

mcMovePoint mcCompositeToolpath::GetEndPoint() const {
    return m_members.empty() ? mcMovePoint::None() : m_members.back()->GetEndPoint();
}

mcMovePoint mcCompositeToolpath::GetFirstCutPoint() const {
    return m_members.empty() ? mcMovePoint::None() : m_members.front()->GetFirstCutPoint();
}

bool mcCompositeToolpath::OutputMoves(mcToolpathOutput* output, const mcMaterialBlock& block) {
    for (const std::unique_ptr<mcToolpath>& member : m_members)
        if (!member->OutputMoves(output, block))
            return false;
    return true;
}

// Goes on from the member position stored for this depth. In a stepping mode with three members,
// the first call replays member 0 and leaves position 1, paused; the second leaves 2, paused; the
// third leaves 3, finished. A member that pauses inside itself does not advance the position, so
// the next call enters it again.
bool mcCompositeToolpath::OutputMoves(mcToolpathOutput* output, mcToolpathOutputState* state) {
    if (!state) {
        const mcMaterialBlock* block = GetJobBlock();
        return block && OutputMoves(output, *block);
    }
    if (state->HasFailed())
        return false;
    // The depth indexes memberPositions, so it is checked before the reference below is taken.
    const int depth = state->memberDepth;
    if (depth < 0 || depth >= mcToolpathOutputState::kMaxMemberDepth)
        return false;
    int32_t& position = state->memberPositions[size_t(depth)];
    // Members see a depth one greater, so a nested composite keeps its position in the next slot.
    // The loop leaves only by breaks, so the decrement after it matches this line.
    ++state->memberDepth;
    bool replayed = true;
    while (size_t(position) < m_members.size()) {
        replayed = m_members[size_t(position)]->OutputMoves(output, state);
        if (!replayed || state->status != mcToolpathOutputState::kFinished)
            break; // refused, or paused inside the member
        ++position;
        // The next member's own members start from their first.
        std::fill(state->memberPositions.begin() + depth + 1, state->memberPositions.end(), 0);
        // Stepping returns after each member call.
        if (state->runMode != mcToolpathOutputState::kRunToEnd)
            break;
    }
    --state->memberDepth;
    // After a refusal the status stays as the member left it. Without members the loop does not
    // run and the composite is finished at once.
    if (replayed)
        state->status = size_t(position) < m_members.size() ? mcToolpathOutputState::kPaused
                                                            : mcToolpathOutputState::kFinished;
    return replayed;
}

void mcCompositeToolpath::SetManager(mcToolpathManager* manager) {
    mcToolpath::SetManager(manager);
    for (const std::unique_ptr<mcToolpath>& member : m_members)
        member->SetManager(manager);
}

geBox2 mcCompositeToolpath::GetXYBounds() const {
    geBox2 box;
    box.SetInvalid();
    for (const std::unique_ptr<mcToolpath>& member : m_members)
        box.Merge(member->GetXYBounds());
    return box;
}

void mcCompositeToolpath::Serialize(Archive& ar) {
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(m_members.size());
        for (const std::unique_ptr<mcToolpath>& member : m_members)
            ar.WriteObject(member.get());
        return;
    }
    // Lives until the end of the call, so composites read as members below are counted as nested
    // in this one.
    ReadNestingGuard nesting;
    const int32_t version = ar.Read<int32_t>();
    if (version != kVersion)
        throw WrongVersionError("mcCompositeToolpath::Serialize - wrong version");
    const int32_t count = ar.ReadBoundedCount(kMinMemberBytes);
    // Tested before the reserve, so a damaged count cannot ask for a huge block of memory.
    if (count > kMaxMembers)
        throw ArchiveError("Composite toolpath lists too many members");
    // Members are gathered aside: an exception part-way through leaves m_members as it was.
    std::vector<std::unique_ptr<mcToolpath>> members;
    members.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<mcToolpath> member;
        ar >> member;
        if (!member)
            throw ArchiveError("Composite toolpath lists a missing member");
        members.push_back(std::move(member));
    }
    m_members = std::move(members);
    // Hands this composite's manager on to the members just read.
    SetManager(GetManager());
    MembersMoved();
}
