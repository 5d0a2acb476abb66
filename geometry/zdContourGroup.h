#pragma once
// A set of contours treated as one shape: the vectors of a toolpath, a letter, a region with its
// holes, the result of an offset or a Boolean.
//
// Ownership is a runtime property of the group by design.  An owning group (the default, and
// every group the operations below create) deletes its contours when they leave it through a
// removal operation or when it is destroyed.  A viewing group (made with ownsContours false)
// holds contours owned elsewhere and never deletes one: its removal operations only unlink.
// Contours handed out by RemoveHead, RemoveTail, RemoveAt and TakeAt belong to the caller when
// the group owned them.
//
// Hand-offs say who owns in their types: an owning group takes a contour as a unique_ptr
// (AddHead, AddTail) and gives one back as a unique_ptr (TakeHead, TakeTail, TakeOwned); a
// viewing group links a contour owned elsewhere by raw pointer and hands back raw pointers.  A
// typed hand-off that does not fit the group's ownership is refused and leaves the contour
// where it was.  A const group hands out const contours only.
//
// The adding operations never link an empty contour: an owning group deletes it, a viewing
// group leaves it to its owner.  Loading an archive appends every contour read as it is.
//
// Archive form (class "zdContourGroup", schema 1), version 3: int32 version, int32 count, the
// contours as object references of class "zdContour", one byte stored flag (version 2 on), the
// 16 UUID bytes (version 3).
#include "geometry/geBox2.h"
#include "geometry/geBox3.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdConstPointerRange.h"
#include "geometry/zdStampedList.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"

#include <list>
#include <memory>

class mcSequencingData;
class zdContour;
class QString;

using zdContourList = zdStampedList<zdContour*>;

// A position in a group's contour list, or null.  Stays valid until its own contour is unlinked.
class zdContourPosition {
public:
    zdContourPosition() = default;
    explicit operator bool() const { return m_valid; }
    friend bool operator==(const zdContourPosition& a, const zdContourPosition& b) {
        return a.m_valid == b.m_valid && (!a.m_valid || a.m_it == b.m_it);
    }

private:
    friend class zdContourGroup;
    explicit zdContourPosition(zdContourList::const_iterator it) : m_it(it), m_valid(true) {}
    zdContourList::const_iterator m_it;
    bool m_valid = false;
};

// Area below which DeleteOpenVectors counts a closed contour as a sliver (job units squared).
inline constexpr double kZdSliverArea = 1e-9;
// Duplicate removal: the parameter of the probe point that tells apart single spans traced in
// opposite directions.
inline constexpr double kZdDuplicateProbeParameter = 0.43;

class zdContourGroup : public SerialObject {
    GX_DECLARE_SERIAL(zdContourGroup)
public:
    // The archive creates owning groups.
    explicit zdContourGroup(bool ownsContours = true);
    ~zdContourGroup() override;
    zdContourGroup(const zdContourGroup&) = delete;
    zdContourGroup& operator=(const zdContourGroup&) = delete;

    // Loading appends to the contours already held.  Only an owning group can load (the
    // contours read have no other owner): a viewing group throws std::logic_error.
    void Serialize(Archive& ar) override;

    // ---- List ---------------------------------------------------------------------------------
    int Count() const { return int(m_contours.size()); }
    bool IsEmpty() const { return m_contours.empty(); }
    bool OwnsContours() const { return m_ownsContours; }
    // Null is ignored; an empty contour is not linked (an owning group deletes it).  Always true.
    // Ownership follows the group's flag; new code uses the typed forms below.
    bool AddHead(zdContour* contour);
    bool AddTail(zdContour* contour);
    // An owning group takes the contour (an empty one is deleted) and `contour` is left null;
    // a viewing group refuses (false) and the caller keeps it.
    bool AddHead(std::unique_ptr<zdContour>&& contour);
    bool AddTail(std::unique_ptr<zdContour>&& contour);
    // Unlink and return the first (last) contour; null when empty.
    [[nodiscard]] zdContour* RemoveHead();
    [[nodiscard]] zdContour* RemoveTail();
    // An owning group's first (last) contour or the one at pos, unlinked and handed to the
    // caller; null when empty, for a null position or for a viewing group (nothing unlinked).
    [[nodiscard]] std::unique_ptr<zdContour> TakeHead();
    [[nodiscard]] std::unique_ptr<zdContour> TakeTail();
    [[nodiscard]] std::unique_ptr<zdContour> TakeOwned(zdContourPosition pos);
    // Unlinks the contour at pos and disposes of it as the group's ownership says.
    void DiscardAt(zdContourPosition pos);
    // Null when empty.
    const zdContour* GetHead() const;
    const zdContour* GetTail() const;
    zdContour* GetHead();
    zdContour* GetTail();

    // Changes whenever a contour may have left the list: a position kept with it stays valid
    // while the stamp is unchanged (zdStampedList.h).
    uint64_t GetListStamp() const { return m_contours.Stamp(); }
    zdContourPosition GetHeadPosition() const;
    zdContourPosition GetTailPosition() const;
    // The contour at pos; pos moves to the next (previous) position, null past the end.
    const zdContour* GetNext(zdContourPosition& pos) const;
    const zdContour* GetPrev(zdContourPosition& pos) const;
    const zdContour* GetAt(zdContourPosition pos) const;
    zdContour* GetNext(zdContourPosition& pos);
    zdContour* GetPrev(zdContourPosition& pos);
    zdContour* GetAt(zdContourPosition pos);
    // Unlink the contour at pos and return it (null for a null position).
    [[nodiscard]] zdContour* RemoveAt(zdContourPosition pos);
    [[nodiscard]] zdContour* TakeAt(zdContourPosition pos);
    // The contours in order: const ones from a const group.
    zdConstPointerRange<zdContourList> Contours() const { return zdConstPointerRange(m_contours); }
    const zdContourList& Contours() { return m_contours; }

    // Moves every contour of `other` to the tail (empty ones are not linked) and deletes the
    // emptied group.  False, `other` left with the caller, when it is null or when the two
    // groups differ in ownership (the contours would end up with no owner or with two).
    bool AppendGroup(std::unique_ptr<zdContourGroup>&& other);
    // An owning group of clones of the non-empty contours with this UUID; null when a contour
    // cannot be copied.
    std::unique_ptr<zdContourGroup> Clone() const;
    // An owning group of the toleranced copies of the non-empty contours; null for tol <= 0, an
    // empty group, a failed copy or when nothing is left.
    std::unique_ptr<zdContourGroup> CreateTolerancedCopy(double tol) const;

    const GUID& GetUuid() const { return m_uuid; }
    void SetUuid(const GUID& uuid) { m_uuid = uuid; }
    // Kept only for the archive form.
    bool StoredFlag() const { return m_stored; }

    // ---- Queries ------------------------------------------------------------------------------
    int ClosedCount() const;
    int OpenCount() const;
    geBox2 BoundingBox2D() const;
    void ExtendBoundingBox2D(geBox2& box) const;
    // The 2D distance from `p` to the nearest contour (a lone point's contour included), found
    // within `tol`; the largest double without contours.
    double DistanceTo(const gePoint2& p, double tol) const;
    geBox3 BoundingBox3D() const;
    double GetLength() const;
    bool ContainsBeziers() const;
    // The lowest and highest span end over the contours; both 0 for an empty group, unchanged
    // when no contour has spans.  True when a range was found.
    bool GetZRange(double& minZ, double& maxZ) const;

    // Outline paths in PostScript points for other drawing programs (see zdPostScriptWriter):
    // false, and no file, when there is nothing to write or the file cannot be written whole.
    bool WriteEps(const QString& path, bool jobInMM) const;
    bool WriteIllustrator(const QString& path, bool jobInMM) const;

    // ---- Operations on every contour, in list order -------------------------------------------
    void Reverse();
    // Stops at the first contour that fails (the earlier ones stay transformed).
    bool Transform(const geMatrix3& m);
    void OffsetInZ(double dz);
    void SetZHeight(double z);
    // Flattens Beziers (and, unless keepArcs, arcs of contours without Beziers) into lines;
    // false for tol <= 0.
    bool Smash(double tol, bool keepArcs);
    // On the contours holding arcs.
    bool MakeOffsetsSquare(double radius, bool anticlockwiseArcs, double extensionLimit);
    // Each at its own tolerance.
    void CloseEnds();
    void RemoveDegenerateSpans();
    // Ignored unless tol > 0; the contours' caches are kept.
    void SetTolerance(double tol);
    // Order indices 0, 1, ... in list order; SortByOrderIndex restores that order (stable).
    void NumberContours();
    void SortByOrderIndex();

    // ---- Removal (removed contours are deleted when the group owns them) -----------------------
    // Open contours and closed slivers (area below kZdSliverArea).  Returns how many went.
    int DeleteOpenVectors();
    int RemoveSinglePoints();
    int DeleteNegligibleContours();
    // Tidies every contour of a flat-area offset; those with nothing usable left go.
    int TidyFlatAreaOffsets(double radius);
    // Removes every contour's spans shorter than `length` (job units, RemoveShortSpans); contours
    // left shorter than `length` as a whole go.  Returns how many went; nothing for length <= 0.
    int TrimContours(double length);

    // Machining order of the contours, each cut from its start to its end, by the options'
    // strategies from `start` (see mcTPO_Optimiser).  OrderForMachining fails, the group
    // untouched, when a contour is empty; SequenceContours leaves empty contours out, and they
    // are gone from the rewritten group (deleted when the group owns them).  True when the
    // group was rewritten (OrderForMachining: also with fewer than two contours).
    bool OrderForMachining(const mcSequencingData* data, const gePoint3& start);
    bool SequenceContours(const mcSequencingData* data, const gePoint3& start);
    // Deletes the zero-height loops of closed contours and lifts the remaining zero-height runs to
    // `height`; contours left empty go.  True.
    bool LiftZeroHeightSpans(double height);
    // Removes the later copies of contours that trace the same path within tol: same lowest
    // point, box corners, centre of gravity (within 2 tol), length (within 2 tol) and area (within
    // tol times the length); single spans also agree at an inner point.  Returns how many went.
    int RemoveDuplicates(double tol);

private:
    // The one place that decides whether a contour leaving the group is deleted.
    void Dispose(zdContour* contour) const;
    // Links a contour at `where`, or disposes of it when it is empty.
    void Link(zdContourList::const_iterator where, zdContour* contour);
    zdContourPosition MakePosition(zdContourList::const_iterator it) const;
    // Unlinks (and disposes of) every contour for which pred holds; returns how many.
    template <class Pred> int RemoveIf(Pred&& pred);

    zdContourList m_contours;
    bool m_ownsContours;
    bool m_stored = true;
    GUID m_uuid;
};

// Object references of class "zdContourGroup".  The group read belongs to the caller (null for a
// null reference); a reference to a group read before is refused as corrupt.
void WriteContourGroup(Archive& ar, const zdContourGroup* group);
std::unique_ptr<zdContourGroup> ReadContourGroup(Archive& ar);
Archive& operator<<(Archive& ar, const zdContourGroup* group);
Archive& operator>>(Archive& ar, std::unique_ptr<zdContourGroup>& group);
