#pragma once
// A drawing object that owns an ordered set of member objects and acts as one object for
// drawing, hit testing, selection, transformation and contour extraction.  Groups nest.  A group
// always owns its members: deleting it deletes them; Ungroup hands them to layers.
//
// Archive form (class "gxCadObjectGroup", schema 1): the gxCadObject record, then uint32 version
// 1, int32 member count and the members as object references.
#include "cad/gxCadBoundedObject.h"

#include <list>
#include <memory>
#include <vector>

class gxCadObjectList;

using gxCadObjectOwningList = std::list<std::unique_ptr<gxCadObject>>;

// Groups nested deeper than this in an archive mark it as corrupt (each level is a recursion).
inline constexpr int kGxMaxStoredGroupNesting = 256;

class gxCadObjectGroup : public gxCadBoundedObject {
    GX_DECLARE_SERIAL(gxCadObjectGroup)
public:
    static constexpr int32_t kVersion = 1;

    gxCadObjectGroup();
    ~gxCadObjectGroup() override;

    // ---- gxCadObject ----------------------------------------------------------------------------
    void Serialize(Archive& ar) override;
    void CreateNewId() override;
    // Null when any member cannot be cloned.
    std::unique_ptr<gxCadObject> Clone() const override;
    void Transform(const geMatrix3& m) override;
    void DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const override;
    // The whole group draws in one solid pen chosen by the group's own selection state.
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const override;
    // The first member hit; the record then names the group.
    bool HitTest(gxHitTestRequest& request) const override;
    bool IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const override;
    bool AddContourCopy(zdContourGroup& group, double tolerance, bool* allComplete) override;
    gxCadObject* FindById(const UUID& id) override;
    void SetSheetIndex(int index) override;
    // All members (true for an empty group).
    bool IsComplete() const override;
    void SetComplete(bool complete) override;
    bool IsBeingEdited() const override;
    void SetBeingEdited(bool editing) override;
    // Only for groups of contours: the members' candidate nearest the point.
    std::optional<zdSnapPoint> FindSnapPoint(const gePoint2& point, double tolerance,
                                             const zdSnapFilter& filter) override;
    void RecalcBounds() const override;

    // Hands every member to `layer` (made visible) or, with toOwnLayers, to the layer its LayerId
    // names when the layer's manager has it (made visible too), stamped with the active sheet and
    // appended to the receiver when one is given; with recursive, nested groups are ungrouped the
    // same way and deleted.  The group is left empty for its owner to delete.  False for a null
    // layer, or when a member cannot be placed (that member and the rest stay here).
    virtual bool Ungroup(gxCadLayer* layer, bool recursive, bool toOwnLayers, gxCadObjectList* receiver);

    // ---- Members --------------------------------------------------------------------------------
    // Takes the member (null is ignored).
    void AddObject(std::unique_ptr<gxCadObject> member);
    int GetCount() const { return int(m_members.size()); }
    bool IsEmpty() const { return m_members.empty(); }
    const gxCadObjectOwningList& Members() const { return m_members; }
    // Unlinks the first member and hands it over; null when empty.
    std::unique_ptr<gxCadObject> RemoveHead();
    // Attributes of the other group and clones of its members, appended; false (members added so
    // far deleted again) when one cannot be cloned.
    bool CopyFrom(const gxCadObjectGroup& other);
    // Member ids in order; with recursive, those of nested groups' members instead of the groups'.
    void CollectIds(std::vector<UUID>& ids, bool recursive) const;
    // Not empty, and every member a contour object or a group of contour objects.
    bool IsAllContours() const;
    int CountTabs() const;
    // On every member contour, through nested groups.
    void AddEquallySpacedTabs(double spacing, int minimum, int maximum, bool atStartOfClosed);

private:
    gxCadObjectOwningList m_members;
};
