/*
 * Keeps an ordered list of contours that the group either owns or merely views, as m_ownsContours
 * says. The Add methods and AppendGroup insert through Link, which drops null and empty contours,
 * and removal by a test runs through RemoveIf; both, like the destructor, leave deletion to
 * Dispose. Loading bypasses Link and editing can empty a contour already listed, so several
 * methods still check for empty ones. Around this list sit measurements, edits applied to the
 * contours in turn, duplicate removal and the archive form.
 */
#include "geometry/zdContourGroup.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "platform/Archive.h"
#include "util/utUuid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

GX_IMPLEMENT_SERIAL(zdContourGroup, SerialObject, 1)

namespace {
constexpr int32_t kGroupVersion = 3;
// The smallest stored contour: a known-class tag and a version 1 contour of no spans (version,
// tag, tolerance, area flag, area, forced-open flag, span count).
constexpr size_t kMinStoredContourBytes = 2 + 4 + 4 + 8 + 1 + 8 + 1 + 4;
} // namespace

zdContourGroup::zdContourGroup(bool ownsContours) : m_ownsContours(ownsContours) {
    utUuidCreateNil(&m_uuid);
}

zdContourGroup::~zdContourGroup() {
    for (zdContour* contour : m_contours)
        Dispose(contour);
}

// The one place that decides whether a contour dies with its list entry. In a viewing group it
// does nothing, as the contour belongs to someone else. Null is harmless, which DiscardAt relies
// on.
void zdContourGroup::Dispose(zdContour* contour) const {
    if (m_ownsContours)
        delete contour;
}

// An empty contour is not linked, and an owning group deletes it on the spot. A caller that passed
// a raw pointer must therefore not assume that the contour still exists afterwards, even though
// AddHead and AddTail return true.
void zdContourGroup::Link(zdContourList::const_iterator where, zdContour* contour) {
    if (!contour)
        return;
    if (contour->IsEmpty()) {
        Dispose(contour);
        return;
    }
    m_contours.insert(where, contour);
}

// The list's end iterator must not be dereferenced, so it becomes the null position that the
// callers test for.
zdContourPosition zdContourGroup::MakePosition(zdContourList::const_iterator it) const {
    return it == m_contours.end() ? zdContourPosition() : zdContourPosition(it);
}

// The predicate gets an editable contour and may change it before deciding, as TrimContours and
// LiftZeroHeightSpans do. It runs once per contour in list order, and erase supplies the next
// iterator because the current one dies with its node.
template <class Pred> int zdContourGroup::RemoveIf(Pred&& pred) {
    int removed = 0;
    for (auto it = m_contours.begin(); it != m_contours.end();) {
        if (pred(**it)) {
            Dispose(*it);
            it = m_contours.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

// ---- List -----------------------------------------------------------------------------------

bool zdContourGroup::AddHead(zdContour* contour) {
    Link(m_contours.begin(), contour);
    return true;
}

// Needs an owning group: a viewing one would never delete the contour. The refusal comes before
// release(), so the caller's pointer still holds the contour when false is returned.
bool zdContourGroup::AddHead(std::unique_ptr<zdContour>&& contour) {
    if (!m_ownsContours)
        return false;
    Link(m_contours.begin(), contour.release());
    return true;
}

bool zdContourGroup::AddTail(std::unique_ptr<zdContour>&& contour) {
    if (!m_ownsContours)
        return false;
    Link(m_contours.end(), contour.release());
    return true;
}

// Accepted by both kinds of group. In an owning group the raw pointer passes into its ownership,
// so the caller must not delete it.
bool zdContourGroup::AddTail(zdContour* contour) {
    Link(m_contours.end(), contour);
    return true;
}

// Unlinks without deleting: the contour of an owning group becomes the caller's to free. An empty
// list gives a null position and so a null result.
zdContour* zdContourGroup::RemoveHead() {
    return RemoveAt(GetHeadPosition());
}

zdContour* zdContourGroup::RemoveTail() {
    return RemoveAt(GetTailPosition());
}

const zdContour* zdContourGroup::GetHead() const {
    return m_contours.empty() ? nullptr : m_contours.front();
}

const zdContour* zdContourGroup::GetTail() const {
    return m_contours.empty() ? nullptr : m_contours.back();
}

zdContour* zdContourGroup::GetHead() {
    return m_contours.empty() ? nullptr : m_contours.front();
}

zdContour* zdContourGroup::GetTail() {
    return m_contours.empty() ? nullptr : m_contours.back();
}

zdContourPosition zdContourGroup::GetHeadPosition() const {
    return MakePosition(m_contours.begin());
}

zdContourPosition zdContourGroup::GetTailPosition() const {
    return m_contours.empty() ? zdContourPosition() : zdContourPosition(std::prev(m_contours.end()));
}

// Returns the contour at pos and then steps pos on, so a loop starts at GetHeadPosition and runs
// until pos is null. The step is taken before the caller sees the contour, which lets the caller
// remove that contour without spoiling pos.
const zdContour* zdContourGroup::GetNext(zdContourPosition& pos) const {
    if (!pos)
        return nullptr;
    const zdContour* contour = *pos.m_it;
    pos = MakePosition(std::next(pos.m_it));
    return contour;
}

const zdContour* zdContourGroup::GetPrev(zdContourPosition& pos) const {
    if (!pos)
        return nullptr;
    const zdContour* contour = *pos.m_it;
    // A list has nothing before its first node, so stepping back from there ends the walk with a
    // null position.
    pos = pos.m_it == m_contours.begin() ? zdContourPosition() : zdContourPosition(std::prev(pos.m_it));
    return contour;
}

const zdContour* zdContourGroup::GetAt(zdContourPosition pos) const {
    return pos ? *pos.m_it : nullptr;
}

zdContour* zdContourGroup::GetNext(zdContourPosition& pos) {
    // Fetched first, because the const overload called next moves pos.
    zdContour* contour = GetAt(pos);
    std::as_const(*this).GetNext(pos);
    return contour;
}

zdContour* zdContourGroup::GetPrev(zdContourPosition& pos) {
    zdContour* contour = GetAt(pos);
    std::as_const(*this).GetPrev(pos);
    return contour;
}

zdContour* zdContourGroup::GetAt(zdContourPosition pos) {
    // Erasing the empty range turns the position's const iterator into an editable one.
    return pos ? *m_contours.erase(pos.m_it, pos.m_it) : nullptr;
}

void zdContourGroup::DiscardAt(zdContourPosition pos) {
    Dispose(RemoveAt(pos));
}

std::unique_ptr<zdContour> zdContourGroup::TakeHead() {
    return TakeOwned(GetHeadPosition());
}

std::unique_ptr<zdContour> zdContourGroup::TakeTail() {
    return TakeOwned(GetTailPosition());
}

// A unique_ptr to a viewed contour would delete what the group does not own, so a viewing group
// returns null and keeps its list unchanged. RemoveAt and TakeAt work for both kinds and leave
// ownership to the caller.
std::unique_ptr<zdContour> zdContourGroup::TakeOwned(zdContourPosition pos) {
    if (!m_ownsContours)
        return nullptr;
    return std::unique_ptr<zdContour>(RemoveAt(pos));
}

zdContour* zdContourGroup::RemoveAt(zdContourPosition pos) {
    if (!pos)
        return nullptr;
    zdContour* contour = *pos.m_it;
    m_contours.erase(pos.m_it);
    return contour;
}

zdContour* zdContourGroup::TakeAt(zdContourPosition pos) {
    return RemoveAt(pos);
}

// Both groups must own or both must view; mixing them would leave contours deleted twice or not at
// all. On refusal the caller keeps the other group. On success it is consumed: its contours move
// over in order, and the emptied group is destroyed on return.
bool zdContourGroup::AppendGroup(std::unique_ptr<zdContourGroup>&& other) {
    if (!other || other->m_ownsContours != m_ownsContours)
        return false;
    const std::unique_ptr<zdContourGroup> source = std::move(other);
    while (!source->m_contours.empty()) {
        zdContour* contour = source->m_contours.front();
        // Unlinked from the source before Link sees it, since Link may delete an empty contour and
        // the source must not still list it.
        source->m_contours.pop_front();
        Link(m_contours.end(), contour);
    }
    return true;
}

// The copy owns its contours even when this group only views its own. Empty contours are skipped,
// so the copy can be shorter. One failed clone or a lack of memory gives null, and the partial
// copy is freed by its unique_ptr.
std::unique_ptr<zdContourGroup> zdContourGroup::Clone() const {
    try {
        auto copy = std::make_unique<zdContourGroup>(true);
        copy->m_uuid = m_uuid;
        for (const zdContour* contour : m_contours) {
            if (contour->IsEmpty())
                continue;
            std::unique_ptr<zdContour> clone = contour->Clone();
            if (!clone)
                return nullptr;
            copy->AddTail(std::move(clone));
        }
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Unlike Clone, this returns null rather than an empty group, and the copy keeps the nil UUID from
// its constructor. The negated comparison also turns away a NaN tolerance.
std::unique_ptr<zdContourGroup> zdContourGroup::CreateTolerancedCopy(double tol) const {
    if (!(tol > 0.0) || m_contours.empty())
        return nullptr;
    try {
        auto copy = std::make_unique<zdContourGroup>(true);
        for (const zdContour* contour : m_contours) {
            if (contour->IsEmpty())
                continue;
            std::unique_ptr<zdContour> toleranced = contour->CreateTolerancedCopy(tol);
            if (!toleranced)
                return nullptr;
            copy->AddTail(std::move(toleranced));
        }
        if (copy->IsEmpty())
            return nullptr;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- Queries --------------------------------------------------------------------------------

int zdContourGroup::ClosedCount() const {
    return int(std::count_if(m_contours.begin(), m_contours.end(),
                             [](const zdContour* c) { return c->IsClosed(); }));
}

int zdContourGroup::OpenCount() const {
    return Count() - ClosedCount();
}

geBox2 zdContourGroup::BoundingBox2D() const {
    geBox2 box;
    ExtendBoundingBox2D(box);
    return box;
}

void zdContourGroup::ExtendBoundingBox2D(geBox2& box) const {
    for (const zdContour* contour : m_contours)
        box.Merge(contour->BoundingBox2D());
}

// Returns the largest double when no contour yields a distance, so callers should treat that value
// as "nothing found".
double zdContourGroup::DistanceTo(const gePoint2& p, double tol) const {
    double nearest = std::numeric_limits<double>::max();
    for (const zdContour* c : m_contours) {
        // A contour can have no spans and yet hold a start point. It counts as that point: (3,4)
        // seen from (0,0) gives 5.
        if (c->Count() == 0) {
            if (!c->IsEmpty())
                nearest = std::min(nearest, (c->StartPoint3D().XY() - p).Length());
            continue;
        }
        gePoint2 closest;
        c->FindClosestPoint(closest, p, nullptr, nullptr, tol);
        if (!closest.IsInvalid())
            nearest = std::min(nearest, (closest - p).Length());
    }
    return nearest;
}

geBox3 zdContourGroup::BoundingBox3D() const {
    geBox3 box;
    for (const zdContour* contour : m_contours)
        box.Merge(contour->BoundingBox3D());
    return box;
}

double zdContourGroup::GetLength() const {
    double length = 0.0;
    for (const zdContour* contour : m_contours)
        length += contour->Length();
    return length;
}

bool zdContourGroup::ContainsBeziers() const {
    return std::any_of(m_contours.begin(), m_contours.end(),
                       [](const zdContour* c) { return c->ContainsBeziers(); });
}

// The outputs are set to zero for an empty list, but left as they were when contours exist and
// none has a range. The return value must be checked before they are used.
bool zdContourGroup::GetZRange(double& minZ, double& maxZ) const {
    if (m_contours.empty()) {
        minZ = maxZ = 0.0;
        return false;
    }
    bool found = false;
    for (const zdContour* contour : m_contours) {
        double lo = 0.0, hi = 0.0;
        if (!contour->GetZRange(lo, hi))
            continue;
        // The first range found is copied instead of merged, so the caller's earlier values cannot
        // leak into the result. Ranges 2..5 and -1..3 give -1..5.
        if (!found) {
            minZ = lo;
            maxZ = hi;
            found = true;
        } else {
            minZ = std::min(minZ, lo);
            maxZ = std::max(maxZ, hi);
        }
    }
    return found;
}

// ---- Operations on every contour ------------------------------------------------------------

void zdContourGroup::Reverse() {
    for (zdContour* contour : m_contours)
        contour->Reverse();
}

// Stops at the first contour that fails; those before it stay transformed.
bool zdContourGroup::Transform(const geMatrix3& m) {
    for (zdContour* contour : m_contours) {
        if (!contour->Transform(m))
            return false;
    }
    return true;
}

void zdContourGroup::OffsetInZ(double dz) {
    for (zdContour* contour : m_contours)
        contour->OffsetInZ(dz);
}

void zdContourGroup::SetZHeight(double z) {
    for (zdContour* contour : m_contours)
        contour->SetZHeight(z);
}

// Contours with Beziers are smashed either way, with keepArcs passed on. Those with arcs but no
// Beziers are smashed only when arcs need not be kept, and the others are left alone. False
// reports a tolerance that is not positive, nothing else.
bool zdContourGroup::Smash(double tol, bool keepArcs) {
    if (!(tol > 0.0))
        return false;
    for (zdContour* contour : m_contours) {
        if (contour->ContainsBeziers())
            contour->Smash(tol, keepArcs);
        else if (!keepArcs && contour->ContainsArcs())
            contour->Smash(tol, false);
    }
    return true;
}

bool zdContourGroup::MakeOffsetsSquare(double radius, bool anticlockwiseArcs, double extensionLimit) {
    for (zdContour* contour : m_contours) {
        if (contour->ContainsArcs())
            contour->MakeOffsetsSquare(radius, anticlockwiseArcs, extensionLimit);
    }
    return true;
}

void zdContourGroup::CloseEnds() {
    for (zdContour* contour : m_contours)
        contour->CloseEnds(0.0);
}

void zdContourGroup::RemoveDegenerateSpans() {
    for (zdContour* contour : m_contours)
        contour->RemoveDegenerateSpans();
}

void zdContourGroup::SetTolerance(double tol) {
    if (!(tol > 0.0))
        return;
    for (zdContour* contour : m_contours)
        contour->SetTolerance(tol);
}

// Records the current order as 0, 1, 2 and so on, which SortByOrderIndex can later restore after
// the list has been rearranged.
void zdContourGroup::NumberContours() {
    int index = 0;
    for (zdContour* contour : m_contours)
        contour->SetOrderIndex(index++);
}

void zdContourGroup::SortByOrderIndex() {
    if (m_contours.size() < 2)
        return;
    // The list's own sort is stable, so contours with equal indices keep their relative order. It
    // relinks nodes and does not move contours in memory.
    m_contours.sort([](const zdContour* a, const zdContour* b) { return a->OrderIndex() < b->OrderIndex(); });
}

// ---- Removal --------------------------------------------------------------------------------

int zdContourGroup::DeleteOpenVectors() {
    return RemoveIf([](const zdContour& c) { return !c.IsClosed() || c.Area() < kZdSliverArea; });
}

int zdContourGroup::RemoveSinglePoints() {
    return RemoveIf([](const zdContour& c) { return c.IsSinglePoint(); });
}

int zdContourGroup::DeleteNegligibleContours() {
    return RemoveIf([](const zdContour& c) { return c.IsNegligible(); });
}

// The short spans are taken out first, and the contour is then judged by what is left. With length
// 2, a remainder of 1.5 is removed while one of exactly 2 stays. Contours that survive may thus
// have been changed too, which the returned count does not show.
int zdContourGroup::TrimContours(double length) {
    if (!(length > 0.0))
        return 0;
    return RemoveIf([length](zdContour& c) {
        c.RemoveShortSpans(length);
        return c.IsEmpty() || c.Length() < length;
    });
}

// A false result from TidyFlatAreaOffset is what marks the contour for removal.
int zdContourGroup::TidyFlatAreaOffsets(double radius) {
    return RemoveIf([radius](zdContour& c) { return !c.TidyFlatAreaOffset(radius); });
}

bool zdContourGroup::LiftZeroHeightSpans(double height) {
    // Loops are deleted before lifting, and that can empty the contour, so emptiness is tested
    // before the lift and again for the removal.
    RemoveIf([height](zdContour& c) {
        if (c.IsClosed())
            c.DeleteZeroHeightLoops();
        if (!c.IsEmpty())
            c.LiftZeroHeightSpans(height);
        return c.IsEmpty();
    });
    return true;
}

namespace {
// What duplicate removal knows of one contour; the costly measures are taken on first need.
struct DuplicateRecord {
    zdContour* contour = nullptr;
    size_t order = 0; // position in the list
    gePoint2 lowest;
    double key = 0.0;
    bool removed = false;
    bool measured = false;
    gePoint2 centre;
    double length = 0.0;
    double area = 0.0;

    // Fills the three measures once per record, so a contour compared with many neighbours is
    // measured a single time. The centre can remain invalid, which IsDuplicate checks for.
    void Measure() {
        if (measured)
            return;
        contour->CalcCentreOfGravity(centre);
        length = contour->Length();
        area = contour->Area();
        measured = true;
    }
};

// Compares from cheap to costly: lowest point, box, then the cached measures, so that most
// differing pairs leave early. Records are taken by reference because Measure stores its results
// in them.
bool IsDuplicate(DuplicateRecord& a, DuplicateRecord& b, double tol) {
    if (!a.lowest.IsCoincident(b.lowest, tol))
        return false;
    const geBox2 boxA = a.contour->BoundingBox2D();
    const geBox2 boxB = b.contour->BoundingBox2D();
    if (!boxA.min.IsCoincident(boxB.min, tol) || !boxA.max.IsCoincident(boxB.max, tol))
        return false;
    a.Measure();
    b.Measure();
    if (a.centre.IsInvalid() != b.centre.IsInvalid())
        return false;
    if (!a.centre.IsInvalid() && !a.centre.IsCoincident(b.centre, 2.0 * tol))
        return false;
    // Different shapes can share the lowest point, the box and the centre of gravity (a square
    // and the same square with symmetric notches): they differ in length or area.
    if (!(std::fabs(a.length - b.length) < 2.0 * tol))
        return false;
    // The area tolerance grows with the outline, as shifting an edge by tol changes the area by
    // about tol times its length. For a 10 by 10 square and tol 0.01, lengths may differ by less
    // than 0.02 and areas by up to 0.4. Equality is allowed, so two outlines of zero area and
    // length still pass.
    if (!(std::fabs(a.area - b.area) <= tol * std::max(a.length, b.length)))
        return false;
    if (a.contour->Count() > 1 || b.contour->Count() > 1)
        return true;
    // Single spans with the same ends may still run apart (a line and the same line reversed).
    const gePoint2 pa = a.contour->GetFirstSpan()->PointAtParameter(kZdDuplicateProbeParameter, tol);
    const gePoint2 pb = b.contour->GetFirstSpan()->PointAtParameter(kZdDuplicateProbeParameter, tol);
    return pa.IsCoincident(pb, tol);
}
} // namespace

// Sorts the contours by the distance of their lowest point from one reference point, so that
// copies come close together and each is compared with near neighbours instead of the whole list.
// Matches are only marked at first; the list is changed at the end in a single pass. Running out
// of memory while the records are built returns 0 with the list untouched.
int zdContourGroup::RemoveDuplicates(double tol) {
    constexpr double kNoKey = std::numeric_limits<double>::infinity();
    if (m_contours.size() < 2)
        return 0;
    // Contours whose coordinates are not numbers must not spoil the reference point.
    geBox2 box;
    for (const zdContour* contour : m_contours) {
        const geBox2 b = contour->BoundingBox2D();
        if (std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) &&
            std::isfinite(b.max.y))
            box.Merge(b);
    }
    if (box.IsInvalid())
        return 0;
    // Lies one box width and height beyond the upper right corner: a box from (0,0) to (10,5)
    // gives (20,10). A lowest point at (0,0) then has the key sqrt(500), about 22.36.
    const gePoint2 reference(2.0 * box.max.x - box.min.x, 2.0 * box.max.y - box.min.y);
    std::vector<DuplicateRecord> records;
    try {
        records.reserve(m_contours.size());
        for (zdContour* contour : m_contours) {
            DuplicateRecord r;
            r.contour = contour;
            // Taken before the push, so it equals the contour's index in the list.
            r.order = records.size();
            contour->GetBottomLeftPoint(r.lowest);
            r.key = r.lowest.IsInvalid() ? kNoKey : std::sqrt(DistBetweenPointsSq(r.lowest, reference));
            // A contour without a lowest point (empty, or with coordinates that are not numbers)
            // sorts last; a NaN key would break the ordering the sort relies on.
            if (!std::isfinite(r.key))
                r.key = kNoKey;
            records.push_back(r);
        }
        // Equal keys stay in list order (no std::stable_sort: its scratch buffer trips the
        // address sanitizer of this toolchain).
        std::sort(records.begin(), records.end(), [](const DuplicateRecord& a, const DuplicateRecord& b) {
            return a.key < b.key || (a.key == b.key && a.order < b.order);
        });
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        DuplicateRecord& a = records[i];
        // A contour already marked as a copy is not used to mark others.
        if (a.removed)
            continue;
        if (a.key == kNoKey) {
            // An empty contour goes; one whose coordinates are not numbers is nobody's copy.
            a.removed = a.contour->IsEmpty();
            continue;
        }
        // Points within tol of each other have distances to the reference that differ by no more
        // than tol, so a window of 2 * tol misses no match. Equal keys do not prove equal points,
        // hence the full test inside. Records with the infinite key end the loop, as they exceed
        // any finite limit.
        for (size_t j = i + 1; j < records.size() && records[j].key <= a.key + 2.0 * tol; ++j) {
            DuplicateRecord& b = records[j];
            if (!b.removed && IsDuplicate(a, b, tol))
                b.removed = true;
        }
    }
    // The records no longer need the list order: find the removed contours by address.
    std::vector<const zdContour*> doomed;
    for (const DuplicateRecord& r : records) {
        if (r.removed)
            doomed.push_back(r.contour);
    }
    // Sorted by address for the binary search, which keeps the removal pass fast with many
    // contours.
    std::sort(doomed.begin(), doomed.end());
    return RemoveIf(
        [&doomed](const zdContour& c) { return std::binary_search(doomed.begin(), doomed.end(), &c); });
}

// ---- Archive form ---------------------------------------------------------------------------

void zdContourGroup::Serialize(Archive& ar) {
    // The order written here is the order read below: version, count, contours, m_stored, m_uuid.
    // A new field belongs at the end, with a higher version and a matching test in the loading
    // part.
    if (ar.IsStoring()) {
        ar << kGroupVersion << int32_t(m_contours.size());
        for (const zdContour* contour : m_contours)
            ar.WriteObject(contour);
        ar << m_stored << m_uuid;
        return;
    }
    // Loading creates contours that somebody must delete, which a viewing group would not do.
    if (!m_ownsContours)
        throw std::logic_error("zdContourGroup::Serialize - a group viewing contours cannot load");
    // Versions below 2 read as version 1.
    const int32_t version = ar.Read<int32_t>();
    if (version > kGroupVersion)
        ThrowWrongVersion("zdContourGroup::Serialize");
    const int32_t count = ar.ReadBoundedCount(kMinStoredContourBytes);
    for (int32_t i = 0; i < count; ++i) {
        // The position before the read shows how many bytes the object took; a mere reference to
        // an earlier object takes very few.
        const size_t before = ar.Position();
        zdContour* read = ar.ReadObject<zdContour>();
        if (!read)
            throw ArchiveError("Corrupt archive: contour group holds a null contour");
        // A reference to a contour read before: it belongs to whoever read it first.
        if (ar.Position() - before <= kArchiveMaxBackReferenceBytes)
            throw ArchiveError("Corrupt archive: contour stored twice");
        // Wrapped only after the reference check, because a contour read earlier already has an
        // owner and must not be deleted here. The wrapper frees the contour if push_back throws
        // and lets go once the list holds it. Link is not used, so empty contours are kept as
        // stored.
        std::unique_ptr<zdContour> contour(read);
        m_contours.push_back(contour.get());
        contour.release();
    }
    // Older archives end sooner: version 1 has neither field and version 2 lacks the UUID. A field
    // that is not read keeps the value it had, which for m_uuid in a new group is nil.
    if (version >= 2)
        ar >> m_stored;
    if (version >= 3)
        ar >> m_uuid;
}

void WriteContourGroup(Archive& ar, const zdContourGroup* group) {
    ar.WriteObject(group);
}

std::unique_ptr<zdContourGroup> ReadContourGroup(Archive& ar) {
    const size_t before = ar.Position();
    zdContourGroup* group = ar.ReadObject<zdContourGroup>();
    // A null group is a valid result and also takes few bytes, so it is let through before the
    // size test. A group referred to a second time is refused before the unique_ptr is made, since
    // two owners would delete it twice.
    if (group && ar.Position() - before <= kArchiveMaxBackReferenceBytes)
        throw ArchiveError("Corrupt archive: contour group stored twice");
    return std::unique_ptr<zdContourGroup>(group);
}

Archive& operator<<(Archive& ar, const zdContourGroup* group) {
    WriteContourGroup(ar, group);
    return ar;
}

Archive& operator>>(Archive& ar, std::unique_ptr<zdContourGroup>& group) {
    // The assignment runs only after a successful read, so an exception leaves the caller's group
    // in place; otherwise the old one is deleted.
    group = ReadContourGroup(ar);
    return ar;
}
