// Structure of the contour: construction, the span list, appending, the point walk, the path
// builder interface and the archive form.
#include "geometry/zdContour.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdFacetBudget.h"
#include "geometry/zdLineSpan.h"
#include "platform/Archive.h"
#include "util/utDiagnostics.h"
#include "util/utUuid.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

GX_IMPLEMENT_SERIAL(zdContour, SerialObject, 1)

namespace {
constexpr int32_t kContourVersion = 3;
// From and to closer than this make no line (AddLine) ...
constexpr double kZeroLineLength = 1e-10;
// ... and no Bezier (AddBezier).
constexpr double kZeroBezierLength = 1e-21;
// A walk is stopped at kZdContourMaxWalkPoints, so that neither one span nor many (a few
// kilobytes of huge arcs made 67 million points) can keep it from ending.
constexpr long kMaxPointsPerContour = kZdContourMaxWalkPoints;
constexpr double kSmallestTolerance = kZdContourSmallestTolerance;
// The smallest stored span object: a class tag and the span base part (version, kind, six
// doubles).  Spans are never stored as references to objects written before.
constexpr size_t kMinStoredSpanBytes = 2 + 4 + 4 + 6 * 8;

// Stands between a span and the caller's callback: spans get GuardedPoint with this as their user
// data, and the caller's own data travels inside.
struct GuardedWalk {
    zdPolygonizeCallback callback;
    void* user;
    long points = 0;
};

bool GuardedPoint(const gePoint3& p, zdPointPosition position, const zdSpan* span, zdSpanType code,
                  void* user) {
    auto* walk = static_cast<GuardedWalk*>(user);
    // The count runs on across the spans of one walk. The point that reaches the limit is still
    // delivered; the next one returns false, which makes the whole walk fail.
    if (++walk->points > kMaxPointsPerContour)
        return false;
    return walk->callback(p, position, span, code, walk->user);
}

// Guards the making of span objects from a packed contour.  Each contour does that at most once,
// so one lock for the process is no bottleneck.
std::mutex gExpandPackedMutex;

// A tolerance at or above the floor is kept, a smaller positive one is raised to it. Zero,
// negative and NaN fail both tests and get the default for the job's units.
double FlooredTolerance(double tolerance, const utJobContext& job) {
    if (tolerance >= kSmallestTolerance)
        return tolerance;
    if (tolerance > 0.0)
        return kSmallestTolerance;
    return job.ByUnits(kZdContourMinToleranceMM, kZdContourMinToleranceInch);
}
} // namespace

// ---- Construction ---------------------------------------------------------------------------

zdContour::zdContour() = default;

zdContour::zdContour(int tag, double tolerance, const utJobContext& job) {
    // Init sets the tag to -1, so the tag has to be stored after it.
    Init(tolerance, job);
    m_tag = tag;
}

zdContour::zdContour(int tag, double tolerance) : zdContour(tag, tolerance, utJobContext::Millimetres()) {}

zdContour::zdContour(double tolerance) : zdContour(-1, tolerance) {}

zdContour::~zdContour() {
    zdPackedSpans::Free(PackedBlock(m_packed.load(std::memory_order_acquire)));
    // The list word holds either the address of a list or, while the spans are packed, a stamp
    // marked by kStampBit. A stamp must not be deleted as if it were an address.
    if (const std::uintptr_t word = m_list.load(std::memory_order_acquire); !(word & kStampBit))
        delete reinterpret_cast<zdSpanList*>(word);
    delete m_seldomCaches.load(std::memory_order_acquire);
}

const GUID& zdContour::GetUuid() const {
    static constexpr GUID kNil{};
    const zdContourSeldomCaches* caches = m_seldomCaches.load(std::memory_order_acquire);
    return caches ? caches->uuid : kNil;
}

void zdContour::SetUuid(const GUID& uuid) {
    // Giving a nil id to a contour without a seldom-used block makes no block, since GetUuid
    // reports nil for it anyway. An existing block must be written even then, or its old id would
    // remain.
    if (m_seldomCaches.load(std::memory_order_acquire) || !utUuidIsNil(&uuid))
        SeldomCaches().uuid = uuid;
}

int zdContour::OrderIndex() const {
    const zdContourSeldomCaches* caches = m_seldomCaches.load(std::memory_order_acquire);
    return caches ? caches->orderIndex : -1;
}

void zdContour::SetOrderIndex(int index) {
    // The same saving as in SetUuid: -1 is what OrderIndex reports without a block, so it is not
    // worth making one for.
    if (m_seldomCaches.load(std::memory_order_acquire) || index != -1)
        SeldomCaches().orderIndex = index;
}

// ---- Packed spans ---------------------------------------------------------------------------

zdPackedSpans* zdContour::PackedBlock(std::uintptr_t word) {
    // The word is the block's address with the expanded mark in one of its bits, which must be
    // masked off before the address is used. A word of 0 gives null.
    return reinterpret_cast<zdPackedSpans*>(word & ~kPackedExpandedBit);
}

const zdSpanList& zdContour::ExpandPacked() const {
    // Readers on other threads may be inside the block: it stays until a non-const call.
    std::lock_guard lock(gExpandPackedMutex);
    // Read under the lock, because another thread may have expanded the block while this one
    // waited. Expanding again would replace a list whose spans are already in use.
    const std::uintptr_t word = m_packed.load(std::memory_order_acquire);
    if (word && !(word & kPackedExpandedBit)) {
        // The list before the mark: a reader that sees the mark reads the list.
        ListPacked(word);
        m_packed.store(word | kPackedExpandedBit, std::memory_order_release);
    }
    return List();
}

// Turns a packed contour into a plain list for changing. Needs a block to be present, and frees
// it, so no other thread may be reading the contour. A block that was expanded earlier already has
// its list, which is kept with the span objects handed out from it.
zdSpanList& zdContour::DropPacked() {
    const std::uintptr_t word = m_packed.load(std::memory_order_acquire);
    if (!(word & kPackedExpandedBit))
        ListPacked(word);
    zdPackedSpans::Free(PackedBlock(word));
    m_packed.store(0, std::memory_order_release);
    return List();
}

void zdContour::ListPacked(std::uintptr_t word) const {
    // While the contour is packed, m_list holds the stamp put there by HoldPacked; the new list is
    // built with it. The word is replaced after Expand has finished, so an exception on the way
    // leaves the stamp in place and frees the half-made list.
    auto list = std::make_unique<zdSpanList>(m_list.load(std::memory_order_acquire));
    PackedBlock(word)->Expand(*list);
    m_list.store(reinterpret_cast<std::uintptr_t>(list.release()), std::memory_order_release);
}

// Takes ownership of the block and deletes the span list. Positions and span pointers obtained
// from this contour before are dead afterwards.
void zdContour::HoldPacked(zdPackedSpans* block) {
    const uint64_t stamp = zdNextListStamp();
    delete &Spans();
    m_list.store(stamp, std::memory_order_release);
    m_packed.store(reinterpret_cast<std::uintptr_t>(block), std::memory_order_release);
}

// False means that Pack gave no block; the spans then stay in their list and the contour works as
// before.
bool zdContour::Compact() {
    if (Packed())
        return true;
    zdPackedSpans* packed = zdPackedSpans::Pack(Spans());
    if (!packed)
        return false;
    HoldPacked(packed);
    return true;
}

// The block passed in is freed when an unfolded form exists, so callers must go on with the
// returned reference. The stored word has no expanded mark, so the block must not have been
// expanded into a list yet.
zdPackedSpans& zdContour::UnfoldPacked(zdPackedSpans& packed) {
    zdPackedSpans* chain = packed.Unfolded();
    if (!chain)
        return packed;
    zdPackedSpans::Free(&packed);
    m_packed.store(reinterpret_cast<std::uintptr_t>(chain), std::memory_order_release);
    return *chain;
}

// Without a smaller form nothing changes. With one, the reference passed in is dead after the
// call, and as in UnfoldPacked the new word carries no expanded mark.
void zdContour::FoldPacked(zdPackedSpans& packed) {
    zdPackedSpans* smaller = packed.Folded();
    if (!smaller)
        return;
    zdPackedSpans::Free(&packed);
    m_packed.store(reinterpret_cast<std::uintptr_t>(smaller), std::memory_order_release);
}

zdContourSeldomCaches& zdContour::SeldomCaches() const {
    zdContourSeldomCaches* caches = m_seldomCaches.load(std::memory_order_acquire);
    if (caches)
        return *caches;
    // Two threads asking at once each make a block; the one that loses the exchange drops its own.
    auto made = std::make_unique<zdContourSeldomCaches>(*this);
    // When the exchange fails it loads the winner's address into caches, so the last line returns
    // the block that was installed, while made deletes the spare one.
    if (m_seldomCaches.compare_exchange_strong(caches, made.get(), std::memory_order_acq_rel))
        return *made.release();
    return *caches;
}

// Drops what was derived from the geometry but leaves the id and order index in the same block
// alone. A contour without the block has nothing to drop, so none is made.
void zdContour::InvalidateSeldomCaches(bool keepCentreOfGravity) const {
    zdContourSeldomCaches* caches = m_seldomCaches.load(std::memory_order_acquire);
    if (!caches)
        return;
    if (!keepCentreOfGravity)
        caches->centreOfGravity.SetInvalid();
    caches->snapPoints.Invalidate();
}

zdSnapPointCache& zdContour::GetSnapPointCache() const {
    return SeldomCaches().snapPoints;
}

// Resets the settings, cached values, id and order index, but does not touch the spans. An
// existing seldom-used block is cleared in place rather than deleted.
void zdContour::Init(double tolerance, const utJobContext& job) {
    m_tolerance = FlooredTolerance(tolerance, job);
    m_areaCached = false;
    m_signedArea = 0.0;
    m_box.SetInvalid();
    m_tag = -1;
    m_canJoinToParent = false;
    m_forcedOpen = false;
    InvalidateSeldomCaches();
    if (zdContourSeldomCaches* caches = m_seldomCaches.load(std::memory_order_acquire)) {
        caches->coarseningLogged = false;
        caches->uuid = GUID{};
        caches->orderIndex = -1;
    }
}

// Gives null if a span cannot be cloned, never a copy with a gap.
std::unique_ptr<zdContour> zdContour::Clone() const {
    auto copy = std::make_unique<zdContour>();
    copy->m_tag = m_tag;
    copy->m_tolerance = m_tolerance;
    if (const zdPackedSpans* packed = Packed()) {
        // A copy of a compacted contour is compacted too: copies of drawings stay small.
        copy->HoldPacked(packed->Copy());
    } else {
        for (const auto& span : List()) {
            std::unique_ptr<zdSpan> spanCopy = span->Clone();
            if (!spanCopy)
                return nullptr;
            copy->List().push_back(std::move(spanCopy));
        }
    }
    // The copy has the same geometry, so area, box and centre of gravity still hold and need no
    // new calculation. They are set after the spans are in place. Snap points are not carried
    // over.
    copy->m_areaCached = m_areaCached;
    copy->m_signedArea = m_signedArea;
    copy->m_box = m_box;
    copy->m_canJoinToParent = m_canJoinToParent;
    if (const zdContourSeldomCaches* caches = m_seldomCaches.load(std::memory_order_acquire);
        caches && !caches->centreOfGravity.IsInvalid())
        copy->SeldomCaches().centreOfGravity = caches->centreOfGravity;
    copy->SetUuid(GetUuid());
    copy->m_forcedOpen = m_forcedOpen;
    return copy;
}

// Has to follow a change to the spans, or area, box, centre of gravity and snap points would still
// describe the old shape. Despite its name it drops all of these, not just the box.
void zdContour::InvalidateBoundingBox() {
    m_areaCached = false;
    m_signedArea = 0.0;
    m_box.SetInvalid();
    InvalidateSeldomCaches();
}

// Makes four quarter arcs that start and end at the top point. The sign of the radius picks the
// direction: positive runs anticlockwise, negative clockwise. A size outside the limits, or NaN,
// gives null.
std::unique_ptr<zdContour> zdContour::CreateCircle(double cx, double cy, double radius, double tol,
                                                   double z) {
    const double r = std::fabs(radius);
    if (!(r >= kZdCircleMinRadius && r <= kZdCircleMaxRadius))
        return nullptr;
    auto circle = std::make_unique<zdContour>(0, tol);
    const gePoint3 top(cx, cy + r, z), left(cx - r, cy, z), bottom(cx, cy - r, z), right(cx + r, cy, z);
    // Bulge is the tangent of a quarter of the sweep: for 90 degrees tan(22.5) = sqrt(2) - 1,
    // about 0.414. That is below 1, so AddArc keeps each quarter as one span.
    const double bulge = std::sqrt(2.0) - 1.0;
    const gePoint3 anticlockwise[] = {top, left, bottom, right, top};
    const gePoint3 clockwise[] = {top, right, bottom, left, top};
    const gePoint3* points = radius > 0.0 ? anticlockwise : clockwise;
    const double signedBulge = radius > 0.0 ? bulge : -bulge;
    for (int i = 0; i < 4; ++i) {
        if (!circle->AddArc(points[i], points[i + 1], signedBulge, zdSpanType::Arc))
            return nullptr;
    }
    return circle;
}

// ---- Spans and positions --------------------------------------------------------------------

zdSpanPosition zdContour::MakePosition(zdSpanList::const_iterator it) const {
    // The end of the list becomes an empty position, which is how walks with GetNext notice that
    // they are done.
    return it == Spans().end() ? zdSpanPosition() : zdSpanPosition(it);
}

zdSpanList::const_iterator zdContour::IteratorOf(const zdSpan* span) const {
    if (!span)
        return Spans().end();
    for (auto it = Spans().begin(); it != Spans().end(); ++it) {
        if (*it == span)
            return it;
    }
    return Spans().end();
}

zdSpanList::iterator zdContour::IteratorOf(const zdSpan* span) {
    return Spans().Mutable(std::as_const(*this).IteratorOf(span));
}

const zdSpan* zdContour::GetFirstSpan() const {
    return Spans().empty() ? nullptr : Spans().front();
}

const zdSpan* zdContour::GetLastSpan() const {
    return Spans().empty() ? nullptr : Spans().back();
}

zdSpan* zdContour::GetFirstSpan() {
    return Spans().empty() ? nullptr : Spans().front();
}

zdSpan* zdContour::GetLastSpan() {
    return Spans().empty() ? nullptr : Spans().back();
}

bool zdContour::IsEmpty() const {
    // A packed block is never empty.
    return !Packed() && List().empty();
}

int zdContour::Count() const {
    // The block knows its count, so asking does not make span objects.
    if (const zdPackedSpans* packed = Packed())
        return packed->Count();
    return int(List().size());
}

// A single span counts as closed just when it is a lone point; one curve whose ends meet does not.
// From two spans on, the ends must lie within the widened tolerance, and a contour forced open is
// never closed.
bool zdContour::IsClosed() const {
    const int count = Count();
    if (count == 1)
        return IsSinglePoint();
    if (count < 2 || m_forcedOpen)
        return false;
    return StartPoint3D().IsCoincident(EndPoint3D(), m_tolerance * kZdClosureToleranceFactor);
}

bool zdContour::ContainsBeziers() const {
    // The walk stops and returns false at the first Bezier, so the result is negated. An empty
    // contour has none.
    return !ForEachSpanTransient([](const zdSpan& span) { return !span.IsBezierType(); });
}

bool zdContour::ContainsArcs() const {
    if (const zdPackedSpans* packed = Packed())
        return packed->HasArcs();
    return !ForEachSpanTransient([](const zdSpan& span) { return !span.IsArcType(); });
}

zdSpanPosition zdContour::GetHeadPosition() const {
    return MakePosition(Spans().begin());
}

zdSpanPosition zdContour::GetTailPosition() const {
    return Spans().empty() ? zdSpanPosition() : zdSpanPosition(std::prev(Spans().end()));
}

// Returns the span at pos and then steps, so pos is already empty when the last span is handed
// out. Start from GetHeadPosition and loop while pos is set.
const zdSpan* zdContour::GetNext(zdSpanPosition& pos) const {
    if (!pos)
        return nullptr;
    const zdSpan* span = *pos.m_it;
    pos = MakePosition(std::next(pos.m_it));
    return span;
}

const zdSpan* zdContour::GetPrev(zdSpanPosition& pos) const {
    if (!pos)
        return nullptr;
    const zdSpan* span = *pos.m_it;
    pos = pos.m_it == Spans().begin() ? zdSpanPosition() : zdSpanPosition(std::prev(pos.m_it));
    return span;
}

zdSpan* zdContour::GetNext(zdSpanPosition& pos) {
    // Taken before the step, because the const overload moves pos on to the neighbour.
    zdSpan* span = GetAt(pos);
    std::as_const(*this).GetNext(pos);
    return span;
}

zdSpan* zdContour::GetPrev(zdSpanPosition& pos) {
    zdSpan* span = GetAt(pos);
    std::as_const(*this).GetPrev(pos);
    return span;
}

// Jumps from the last span to the head, so pos does not run empty on a contour with spans. A loop
// has to count spans or compare positions to end.
const zdSpan* zdContour::GetNextCircular(zdSpanPosition& pos) const {
    const zdSpan* span = GetNext(pos);
    if (span && !pos)
        pos = GetHeadPosition();
    return span;
}

const zdSpan* zdContour::GetPrevCircular(zdSpanPosition& pos) const {
    const zdSpan* span = GetPrev(pos);
    if (span && !pos)
        pos = GetTailPosition();
    return span;
}

zdSpan* zdContour::GetNextCircular(zdSpanPosition& pos) {
    zdSpan* span = GetAt(pos);
    std::as_const(*this).GetNextCircular(pos);
    return span;
}

zdSpan* zdContour::GetPrevCircular(zdSpanPosition& pos) {
    zdSpan* span = GetAt(pos);
    std::as_const(*this).GetPrevCircular(pos);
    return span;
}

const zdSpan* zdContour::GetAt(zdSpanPosition pos) const {
    return pos ? *pos.m_it : nullptr;
}

zdSpan* zdContour::GetAt(zdSpanPosition pos) {
    return pos ? *Mutable(pos) : nullptr;
}

zdSpanPosition zdContour::NextPosition(zdSpanPosition pos) const {
    return pos ? MakePosition(std::next(pos.m_it)) : zdSpanPosition();
}

zdSpanPosition zdContour::PrevPosition(zdSpanPosition pos) const {
    if (!pos || pos.m_it == Spans().begin())
        return {};
    return zdSpanPosition(std::prev(pos.m_it));
}

zdSpanPosition zdContour::Find(const zdSpan* span) const {
    return MakePosition(IteratorOf(span));
}

const zdSpan* zdContour::GetSpanByIndex(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    // Walks from the head, so a loop over indexes costs quadratic time on a long contour; GetNext
    // avoids that.
    auto it = Spans().begin();
    std::advance(it, index);
    return *it;
}

zdSpan* zdContour::GetSpanByIndex(int index) {
    return const_cast<zdSpan*>(std::as_const(*this).GetSpanByIndex(index));
}

int zdContour::GetSpanIndex(const zdSpan* span) const {
    int index = 0;
    for (const auto& s : Spans()) {
        if (s == span)
            return index;
        ++index;
    }
    return -1;
}

// ---- Appending ------------------------------------------------------------------------------

bool zdContour::CanAppendSpan(const zdSpan* span) const {
    if (!span)
        return false;
    if (Spans().empty())
        return true;
    // A lone point makes up a whole contour, so it neither takes a follower nor follows other
    // spans.
    if (Spans().front()->IsPointType() || span->IsPointType())
        return false;
    return EndPoint3D().IsCoincident(span->StartPoint3D(), m_tolerance);
}

bool zdContour::CanAppendContour(const zdContour& other) const {
    return !other.IsEmpty() && CanAppendSpan(other.GetFirstSpan());
}

// Neither checks nor joins: the caller must see to it that the span starts where the contour ends.
void zdContour::PushBackSpan(std::unique_ptr<zdSpan> span) {
    Spans().push_back(std::move(span));
    InvalidateBoundingBox();
}

bool zdContour::AppendPoint(const gePoint3& p) {
    if (!Spans().empty())
        return false;
    Spans().push_back(std::make_unique<zdSpan>(p));
    InvalidateBoundingBox();
    return true;
}

// The start of a span that continues the chain: the mid point of `from` and the current end,
// to which the current end moves.  An empty contour starts at `from`.
static gePoint3 JoinAt(zdSpanList& spans, const gePoint3& from) {
    if (spans.empty())
        return from;
    const gePoint3 start = MidPoint(from, spans.back()->EndPoint3D());
    spans.back()->SetEndPoint3D(start);
    return start;
}

// A path may begin as a lone point, for example through StartAt. The first real span replaces it
// if it starts there within tolerance; from elsewhere the add is refused. True means the caller
// may go on, also when there was no lone point.
bool zdContour::TakeOverLonePoint(const gePoint3& from) {
    if (!IsSinglePoint())
        return true;
    if (!from.IsCoincident(Spans().front()->StartPoint3D(), m_tolerance))
        return false;
    RemoveAll();
    return true;
}

bool zdContour::AddLine(const gePoint3& from, const gePoint3& to, zdSpanType kind) {
    if (!TakeOverLonePoint(from))
        return false;
    // Too short for a span. On an empty contour the place is kept as a lone point; otherwise the
    // last span is stretched to end at `to`, so the short step is not lost.
    if (from.IsCoincident(to, kZeroLineLength)) {
        if (Spans().empty())
            return AppendPoint(from);
        Spans().back()->SetEndPoint3D(to);
        InvalidateBoundingBox();
        return true;
    }
    // A gap is shared by both sides: with the chain ending at (10,0) and from at (10.02,0), both
    // move to (10.01,0). No distance is checked here; IsAtEndPoint lets a caller ask first.
    const gePoint3 start = JoinAt(Spans(), from);
    // The previous span's end may just have moved, so the caches are dropped before the append and
    // not left to its success.
    InvalidateBoundingBox();
    // A line span always carries a straight kind: code that reads the kind relies on the class.
    return AppendSpan(
        std::make_unique<zdLineSpan>(start, to, zdIsLineType(kind) ? kind : zdSpanType::NormalLine));
}

bool zdContour::AddLine(const gePoint2& from, const gePoint2& to, zdSpanType kind) {
    return AddLine(gePoint3(from, 0.0), gePoint3(to, 0.0), kind);
}

bool zdContour::AddArc(const gePoint3& from, const gePoint3& to, double bulge, zdSpanType kind) {
    if (!TakeOverLonePoint(from))
        return false;
    const gePoint3 start = JoinAt(Spans(), from);
    InvalidateBoundingBox();
    if (!zdIsArcType(kind))
        kind = zdSpanType::Arc;
    // A bulge of 1 is exactly half a circle and stays one arc.
    if (!(std::fabs(bulge) > 1.0))
        return AppendSpan(std::make_unique<zdArcSpan>(start, to, bulge, kind));

    // More than half a circle: two arcs of half the sweep about the same centre.
    gePoint3 centre;
    const double radius = RadiusAndCentreFromBulge(start, to, bulge, &centre);
    const gePoint3 mid = ArcMidPointFromBulge(start, to, bulge);
    // With no usable centre or mid point the arc cannot be halved, so a straight line takes its
    // place and the chain stays connected.
    if (radius == 0.0 || mid.IsInvalid())
        return AppendSpan(std::make_unique<zdLineSpan>(start, to, zdSpanType::NormalLine));
    // Bulge 2 sweeps about 254 degrees; each half sweeps about 127 and has bulge 0.618, so the
    // calls below add single arcs. A half larger than the whole would send them deeper without
    // end, hence the check.
    const double halfBulge = zdHalfArcBulge(bulge);
    if (std::fabs(halfBulge) > std::fabs(bulge))
        return false;
    return AddArc(start, mid, halfBulge, kind) && AddArc(mid, to, halfBulge, kind);
}

// Does for spans already in the contour what AddArc does on adding, and returns how many wide arcs
// were replaced, those turned into lines included. The outer ends do not move, so the neighbours
// still fit.
int zdContour::SplitWideArcs() {
    int split = 0;
    for (auto it = Spans().begin(); it != Spans().end(); ++it) {
        if (!(*it)->IsArcType() || !(std::fabs(static_cast<const zdArcSpan&>(**it).Bulge()) > 1.0))
            continue;
        // Everything needed is copied out first: Replace hands back the old span, and it is
        // destroyed when that result is dropped.
        const double bulge = static_cast<const zdArcSpan&>(**it).Bulge();
        const zdSpanType kind = (*it)->Type();
        const gePoint3 start = (*it)->StartPoint3D();
        const gePoint3 end = (*it)->EndPoint3D();
        const gePoint3 mid = ArcMidPointFromBulge(start, end, bulge);
        ++split;
        if (RadiusAndCentreFromBulge(start, end, bulge, nullptr) == 0.0 || mid.IsInvalid()) {
            Spans().Replace(it, std::make_unique<zdLineSpan>(start, end, zdSpanType::NormalLine));
            continue;
        }
        const double half = zdHalfArcBulge(bulge);
        Spans().Replace(it, std::make_unique<zdArcSpan>(start, mid, half, kind));
        // The first half took the old arc's place and the second goes right behind it. Moving the
        // iterator to the second makes the loop continue after both.
        it = Spans().insert(std::next(it), std::make_unique<zdArcSpan>(mid, end, half, kind));
    }
    if (split > 0)
        InvalidateBoundingBox();
    return split;
}

bool zdContour::AddArc(const gePoint2& from, const gePoint2& to, double bulge, zdSpanType kind) {
    return AddArc(gePoint3(from, 0.0), gePoint3(to, 0.0), bulge, kind);
}

bool zdContour::AddBezier(const gePoint3& from, const gePoint3& to, const gePoint2& control1,
                          const gePoint2& control2) {
    // Comes before the lone point is looked at, so a curve without length reports success and
    // changes nothing.
    if (from.IsCoincident(to, kZeroBezierLength))
        return true;
    if (!TakeOverLonePoint(from))
        return false;
    const gePoint3 start = JoinAt(Spans(), from);
    InvalidateBoundingBox();
    return AppendSpan(std::make_unique<zdBezierSpan>(start, to, control1, control2));
}

bool zdContour::AddBezier(const gePoint2& from, const gePoint2& to, const gePoint2& control1,
                          const gePoint2& control2) {
    return AddBezier(gePoint3(from, 0.0), gePoint3(to, 0.0), control1, control2);
}

bool zdContour::LineTo(const gePoint3& to) {
    return LineTo(to, zdSpanType::NormalLine);
}

bool zdContour::LineTo(const gePoint3& to, zdSpanType kind) {
    if (Spans().empty())
        return false;
    // The end is read before RemoveAll, which would take the lone point and its place with it. If
    // the line turns out too short, AddLine puts the point back.
    const gePoint3 from = EndPoint3D();
    if (IsSinglePoint())
        RemoveAll();
    return AddLine(from, to, kind);
}

bool zdContour::LineTo(double x, double y) {
    if (Spans().empty())
        return false;
    return LineTo(gePoint3(x, y, EndPoint3D().z));
}

bool zdContour::ArcTo(const gePoint3& to, double bulge, zdSpanType kind) {
    if (Spans().empty())
        return false;
    const gePoint3 from = EndPoint3D();
    if (IsSinglePoint())
        RemoveAll();
    return AddArc(from, to, bulge, kind);
}

bool zdContour::ArcTo(const gePoint2& to, const gePoint2& centre, bool anticlockwise) {
    if (Spans().empty())
        return false;
    const gePoint3 from = EndPoint3D();
    // A temporary arc, used just to turn centre and direction into the bulge that the other
    // overload takes.
    const zdArcSpan arc(from, gePoint3(to, 0.0), gePoint3(centre, from.z), anticlockwise);
    return ArcTo(gePoint3(to, 0.0), arc.Bulge());
}

bool zdContour::BezierTo(const gePoint3& to, const gePoint2& control1, const gePoint2& control2) {
    if (Spans().empty())
        return false;
    const gePoint3 from = EndPoint3D();
    if (IsSinglePoint())
        RemoveAll();
    return AddBezier(from, to, control1, control2);
}

// Takes ownership on success; a null or empty contour is refused and stays with the caller. No
// distance is checked, which is what CanAppendContour is for.
bool zdContour::AppendContour(std::unique_ptr<zdContour>&& other) {
    if (!other || other->IsEmpty())
        return false;
    std::unique_ptr<zdContour> source = std::move(other);
    if (!Spans().empty()) {
        // Worked out before lone points are cleared, as they supply one of the two places. Both
        // sides of the joint then move to this mid point.
        const gePoint3 mid = MidPoint(EndPoint3D(), source->StartPoint3D());
        // A lone point stands for a whole contour and never sits inside a chain.
        if (IsSinglePoint())
            Spans().clear();
        if (source->IsSinglePoint())
            source->Spans().clear();
        if (!Spans().empty())
            Spans().back()->SetEndPoint3D(mid);
        if (!source->Spans().empty())
            source->Spans().front()->SetStartPoint3D(mid);
        // The lower tag wins, but just when this contour had spans; an empty one keeps its own
        // tag.
        m_tag = std::min(m_tag, source->m_tag);
    }
    // Moves the spans over without cloning them; the emptied source dies at the end of this call.
    Spans().splice(Spans().end(), source->Spans());
    InvalidateBoundingBox();
    return true;
}

bool zdContour::CloseEnds(double tol) {
    if (Spans().size() < 2)
        return false;
    // Zero, negative and NaN mean the contour's own tolerance.
    if (!(tol > 0.0))
        tol = m_tolerance;
    if (!StartPoint3D().IsCoincident(EndPoint3D(), tol))
        return false;
    const gePoint3 mid = MidPoint(StartPoint3D(), EndPoint3D());
    Spans().front()->SetStartPoint3D(mid);
    Spans().back()->SetEndPoint3D(mid);
    // Otherwise IsClosed would go on saying no although the ends now meet exactly.
    m_forcedOpen = false;
    InvalidateBoundingBox();
    return true;
}

// Tag, tolerance, id and the forced-open flag survive, so the contour can be filled again as the
// same one.
void zdContour::RemoveAll() {
    Spans().clear();
    InvalidateBoundingBox();
    m_canJoinToParent = false;
}

// Returns the replaced span and leaves pos on the new one. With an empty position or a null span
// nothing changes and the argument comes back, so its ownership is not lost. The neighbours are
// not adjusted: the new span must have fitting ends.
std::unique_ptr<zdSpan> zdContour::SetNodeSpan(zdSpanPosition& pos, std::unique_ptr<zdSpan> span) {
    if (!pos || !span)
        return span;
    auto it = Mutable(pos);
    std::unique_ptr<zdSpan> old = Spans().Replace(it, std::move(span));
    pos = zdSpanPosition(it);
    InvalidateBoundingBox();
    return old;
}

// ---- Point walk -----------------------------------------------------------------------------

namespace {
// Hears nothing: the log was told about this shape already.
class zdAlreadyLoggedSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override {}
};
} // namespace

double zdContour::BudgetedTolerance(double tol, utDiagnosticSink* sink) const {
    zdAlreadyLoggedSink silent;
    const zdContourSeldomCaches* caches = m_seldomCaches.load(std::memory_order_acquire);
    // A caller's sink always hears. Without one, the silent sink is used once coarsening has been
    // noted for this contour, so repeated walks do not repeat the message. Init clears that note.
    utDiagnosticSink* hears = sink ? sink : caches && caches->coarseningLogged ? &silent : nullptr;
    const zdFacetPlan plan = zdPlanContourFacets(*this, tol, hears);
    if (plan.coarsened && !sink)
        SeldomCaches().coarseningLogged = true;
    return plan.toleranceMm;
}

bool zdContour::Polygonize(zdPolygonizeCallback callback, void* user, bool endsOnly, double tol,
                           utDiagnosticSink* sink) const {
    // Callers may keep or compare the span pointers they are handed: those of the span objects.
    Spans();
    return WalkFacets(callback, user, endsOnly, tol, sink);
}

// The spans handed to the callback may exist just for the moment of the call, so their pointers
// must not be kept; Polygonize is the variant for that. Empty contours and lone points have
// nothing to walk and give false.
bool zdContour::WalkFacets(zdPolygonizeCallback callback, void* user, bool endsOnly, double tol,
                           utDiagnosticSink* sink) const {
    if (!(tol > 0.0) || IsEmpty() || IsSinglePoint())
        return false;
    // An exception from planning, a span or the callback ends as false. Points delivered before
    // that are an incomplete outline, so a caller must discard them.
    try {
        if (!endsOnly)
            tol = BudgetedTolerance(tol, sink);
        GuardedWalk walk{callback, user};
        return ForEachSpanTransient(
            [&](const zdSpan& span) { return span.Polygonize(GuardedPoint, &walk, endsOnly, tol); });
    } catch (...) {
        return false;
    }
}

// Existing elements are overwritten before new ones are added, and the vector is not shrunk: a
// polygon of 4 points in a vector of 10 returns 4 and leaves 6 old ones behind. Use the result,
// not size(). On failure it is 0, though elements may have been overwritten.
int zdContour::GetPolygon(std::vector<gePoint2>& points, double tol, utDiagnosticSink* sink) const {
    size_t count = 0;
    const bool ok = WalkFacetsWith(
        [&](const gePoint3& p, zdPointPosition position, const zdSpan*, zdSpanType) {
            // Each span starts by giving its own start, which repeats the end of the one before;
            // just the very first is kept.
            if (count > 0 && position == zdPointPosition::First)
                return true;
            if (count < points.size())
                points[count] = p.XY();
            else
                points.push_back(p.XY());
            ++count;
            return count < size_t(std::numeric_limits<int>::max());
        },
        false, tol, sink);
    return ok ? int(count) : 0;
}

// ---- Path builder ---------------------------------------------------------------------------

bool zdContour::AddLine(const gePoint3& from, const gePoint3& to) {
    return AddLine(from, to, zdSpanType::NormalLine);
}

bool zdContour::AddArc(const gePoint3& from, const gePoint3& to, double bulge, double) {
    return AddArc(from, to, bulge, zdSpanType::Arc);
}

// An empty contour accepts a point whose coordinates are all set, since a path may begin anywhere.
bool zdContour::IsAtEndPoint(const gePoint3& point) const {
    if (point.x == kGeUnset || point.y == kGeUnset || point.z == kGeUnset)
        return false;
    if (Spans().empty())
        return true;
    return point.IsCoincident(EndPoint3D(), m_tolerance);
}

// On an empty contour this leaves a lone point that the first span takes over. Otherwise it
// changes nothing and tells whether the point is where the path stands.
bool zdContour::StartAt(const gePoint3& point) {
    if (Spans().empty())
        return AppendPoint(point);
    return point.IsCoincident(EndPoint3D(), m_tolerance);
}

// ---- Archive form ---------------------------------------------------------------------------

void zdContour::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kContourVersion << m_tag << m_tolerance << m_areaCached << m_signedArea << m_forcedOpen;
        ar << int32_t(Count());
        // Storing only reads: others may be reading this contour meanwhile.
        const zdContour& self = *this;
        if (const zdPackedSpans* packed = self.Packed()) {
            // The archive keeps no address of an owned object, so one on the stack will do.
            packed->ForEachSpan([&](const zdSpan& span) {
                ar.WriteOwnedObject(&span);
                return true;
            });
        } else {
            // The spans lie scattered in memory: each is asked for a few steps before it is
            // written, so that its load overlaps the writing of the ones before.
            constexpr int kSpansAhead = 4;
            const zdSpanList& spans = self.Spans();
            auto ahead = spans.begin();
            for (int k = 0; k < kSpansAhead && ahead != spans.end(); ++k, ++ahead)
                __builtin_prefetch(*ahead);
            for (const auto& span : spans) {
                // Spans 0 to 3 were asked for above, so while span 0 is written span 4 is on its
                // way.
                if (ahead != spans.end())
                    __builtin_prefetch(*ahead++);
                ar.WriteOwnedObject(span);
            }
        }
        ar << GetUuid() << int32_t(OrderIndex());
        return;
    }
    const int32_t version = ar.ReadVersion(kContourVersion, "zdContour::Serialize");
    ar >> m_tag;
    // Floored as the constructor floors it: a tolerance of 1e-308 faceted arcs into millions of points.
    m_tolerance = FlooredTolerance(ar.ReadFinite("zdContour tolerance"), utJobContext::InUnits(ar.JobInMM()));
    ar >> m_areaCached >> m_signedArea >> m_forcedOpen;
    // The smallest span, 2 + 4 + 4 + 48 = 58 bytes, goes along as the measure for the count.
    // Reading adds to the spans already here, so it expects an empty contour.
    const int32_t count = ar.ReadBoundedCount(kMinStoredSpanBytes);
    for (int32_t i = 0; i < count; ++i) {
        const size_t before = ar.Position();
        zdSpan* span = ar.ReadObject<zdSpan>();
        if (!span)
            throw ArchiveError("Corrupt archive: contour holds a null span");
        // A reference to a span read before belongs to another owner already.
        if (ar.Position() - before <= kArchiveMaxBackReferenceBytes)
            throw ArchiveError("Corrupt archive: contour span stored twice");
        Spans().push_back(std::unique_ptr<zdSpan>(span));
    }
    // Version 1 data ends with the spans, version 2 adds the id and version 3 the order index;
    // what is absent leaves the contour's value as it is.
    if (version >= 2) {
        GUID uuid;
        ar >> uuid;
        SetUuid(uuid);
    }
    if (version >= 3)
        SetOrderIndex(ar.Read<int32_t>());
    // The box is not stored and must be worked out again. InvalidateBoundingBox would be wrong
    // here, as it would also throw away the area just read.
    m_box.SetInvalid();
    InvalidateSeldomCaches();
}
