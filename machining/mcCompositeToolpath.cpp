#include "machining/mcCompositeToolpath.h"

#include "geometry/mcTPO_Optimiser.h"
#include "geometry/mcTPO_Segment.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathOutputState.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(mcCompositeToolpath, mcToolpath, 1)

namespace {

// One member as the ordering sees it.
class CompositeMemberSegment : public mcTPO_Segment {
public:
    mcToolpath* member = nullptr;
};

mcTPO_Point TpoPointOf(const mcMovePoint& p) {
    return mcTPO_Point(p.x, p.y, p.z, p.a);
}

// Nesting of composites being read on this thread: a file nesting them without end must not
// exhaust the stack.
thread_local int tReadNesting = 0;

class ReadNestingGuard {
public:
    ReadNestingGuard() {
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

mcCompositeToolpath::~mcCompositeToolpath() {
    while (!m_members.empty())
        m_members.pop_back();
}

bool mcCompositeToolpath::AddToolpath(std::unique_ptr<mcToolpath> member) {
    if (!member || member.get() == this || m_members.size() >= size_t(kMaxMembers))
        return false;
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

void mcCompositeToolpath::MembersMoved() {
    mcToolpath::InvalidateBounds();
    ClearStatistics();
}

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
            nested->m_members.clear();
        } else {
            flat.push_back(std::move(member));
        }
    }
    m_members = std::move(flat);
    MembersMoved();
}

bool mcCompositeToolpath::OrderToolpaths(const mcSequencingData* sequencing, bool recurse) {
    if (m_members.size() >= 2) {
        ClearStatistics();
        std::vector<std::unique_ptr<CompositeMemberSegment>> segments;
        std::vector<mcTPO_Segment*> view;
        for (const std::unique_ptr<mcToolpath>& member : m_members) {
            auto segment = std::make_unique<CompositeMemberSegment>();
            segment->m_start = TpoPointOf(member->GetFirstCutPoint());
            segment->m_end = TpoPointOf(member->GetEndPoint());
            segment->m_box = member->GetXYBounds();
            segment->member = member.get();
            view.push_back(segment.get());
            segments.push_back(std::move(segment));
        }
        const mcToolpathPosData& pos = GetPosData();
        mcTPO_Optimiser optimiser;
        if (!optimiser.Optimise(&view, sequencing, mcTPO_Point(pos.HomeX, pos.HomeY, pos.HomeZ, 0.0f)))
            return false;
        if (std::optional<std::vector<mcTPO_Segment*>> order = optimiser.GetOrderedSegments()) {
            std::vector<std::unique_ptr<mcToolpath>> ordered;
            for (mcTPO_Segment* s : *order) {
                mcToolpath* member = static_cast<CompositeMemberSegment*>(s)->member;
                for (std::unique_ptr<mcToolpath>& owned : m_members)
                    if (owned.get() == member)
                        ordered.push_back(std::move(owned));
            }
            if (ordered.size() == m_members.size())
                m_members = std::move(ordered);
        }
        ChainStarts();
    }
    bool ok = true;
    if (recurse) {
        for (const std::unique_ptr<mcToolpath>& member : m_members)
            if (auto* nested = dynamic_cast<mcCompositeToolpath*>(member.get()))
                ok = nested->OrderToolpaths(sequencing, true) && ok;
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

bool mcCompositeToolpath::OutputMoves(mcToolpathOutput* output, mcToolpathOutputState* state) {
    const mcMaterialBlock* block = state ? &state->info.material : GetJobBlock();
    if (!block)
        return false;
    for (const std::unique_ptr<mcToolpath>& member : m_members)
        if (!member->OutputMoves(output, *block))
            return false;
    return true;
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
    ReadNestingGuard nesting;
    const int32_t version = ar.Read<int32_t>();
    if (version != kVersion)
        throw WrongVersionError("mcCompositeToolpath::Serialize - wrong version");
    const int32_t count = ar.ReadBoundedCount(kMinMemberBytes);
    if (count > kMaxMembers)
        throw ArchiveError("Composite toolpath lists too many members");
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
    SetManager(GetManager());
    MembersMoved();
}
