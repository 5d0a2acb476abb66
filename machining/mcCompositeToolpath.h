#pragma once
// A toolpath made of member toolpaths cut one after another as one operation (the regions of a
// pocket, the regions and tools of a V-bit carving).  It has no moves of its own: drawing, bounds,
// statistics, transforms and output go to the members in order, and each member starts where the
// one before it ended.  A member may itself be a composite.
//
// The composite owns its members.  Counts are bounded (kMaxMembers, kMaxNesting) and an archive
// member must be a new toolpath object: a member that refers back to an object already read (a
// composite listing itself) is refused, never owned twice.
//
// Archive form: the toolpath's, then int32 version (1), int32 member count, every member as a
// class-tagged object.  Versions other than 1 are refused.
#include "machining/mcToolpath.h"

#include <functional>
#include <memory>
#include <vector>

class mcSequencingData;

class mcCompositeToolpath : public mcToolpath {
    GX_DECLARE_SERIAL(mcCompositeToolpath)
public:
    static constexpr int32_t kVersion = 1;
    // The most members one composite may hold, and the deepest nesting of composites.
    static constexpr int32_t kMaxMembers = 1000000;
    static constexpr int kMaxNesting = 10;

    mcCompositeToolpath();
    mcCompositeToolpath(const QString& name, std::unique_ptr<mcTool> tool, const mcToolpathPosData& posData,
                        std::unique_ptr<zeEntityGroup> entityGroup);
    ~mcCompositeToolpath() override;

    void Serialize(Archive& ar) override;

    // Appends and owns the member, its start chained to the last member's end.  False (the
    // member not taken) for null, the composite itself, or beyond kMaxMembers.
    bool AddToolpath(std::unique_ptr<mcToolpath> member);
    bool HasNoMembers() const { return m_members.empty(); }
    int GetMemberCount() const { return int(m_members.size()); }
    const mcToolpath* GetMember(int index) const { return m_members.at(size_t(index)).get(); }
    mcToolpath* GetMember(int index) { return m_members.at(size_t(index)).get(); }
    // Replaces each member composite by its members, in place (one level).
    void FlattenNested();
    // Orders the members so that the rapids between them are short (the toolpath ordering),
    // then chains their starts.  With recurse, member composites are ordered too.  True with
    // fewer than 2 members; false when the ordering failed or keepGoing (asked every
    // kMembersBetweenChecks members and by the ordering, see mcTPO_Optimiser; may be empty)
    // stopped it (the order then stands).
    static constexpr size_t kMembersBetweenChecks = 1024;
    bool OrderToolpaths(const mcSequencingData* sequencing, bool recurse,
                        const std::function<bool()>& keepGoing = {});

    // ---- The toolpath operations, forwarded to the members -------------------------------------
    void InvalidateBounds() override;
    bool Draw(z3dGraphicsView* view) override;
    bool CalculateBounds() override;
    void Transform(const geMatrix3& matrix) override;
    void CalcStatistics(mcToolpathStatistics& record) override;
    // Never empty, even without members (the forms test HasNoMembers).
    bool IsEmpty() const override { return false; }
    const uint8_t* GetMoveData() const override { return nullptr; }
    bool SetStartPoint(const gePoint3& point) override;
    mcMovePoint GetEndPoint() const override;
    mcMovePoint GetFirstCutPoint() const override;
    // Each member's moves, in order, each member in a run of its own over the block.
    bool OutputMoves(mcToolpathOutput* output, const mcMaterialBlock& block) override;
    // Without a state as above over the job's block.  With one, the state is carried through the
    // members (its member position at this composite's nesting depth says where to go on), and in
    // run modes 1 and 2 the call returns after one member call.
    bool OutputMoves(mcToolpathOutput* output, mcToolpathOutputState* state) override;
    // The members draw, offset and replay over the same manager's block.
    void SetManager(mcToolpathManager* manager) override;
    geBox2 GetXYBounds() const override;
    void Scale(double factor) override;
    void ClampMinZ(double z) override;

private:
    void ChainStarts();
    void MembersMoved();

    std::vector<std::unique_ptr<mcToolpath>> m_members;
};
