/*
 * Keeps a 2D path of lines, arcs and cubic Beziers as one block of bytes: a header, a record for
 * each segment and one end record. A record holds its segment's start, so the segment ends at the
 * next record's point, and the end record tells open from closed. The factory functions size the
 * block first and then write records in place; the same bytes go to and from archives. Facetting
 * is a walk that feeds points to a callback, and Flatten and GetPoints collect what it sends.
 * ApproximateBeziers instead fits arcs and lines by a halving of its own.
 */
#include "geometry/BulgePolyline.h"

#include "geometry/geBezier2.h"
#include "geometry/gePointFunctions.h"
#include "geometry/utBezier.h"
#include "geometry/utIntersect.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "platform/Archive.h"
#include "util/utUuid.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the block is kept in its stored byte order");

namespace {
// Header field offsets.
constexpr int kSizeOffset = 0;
constexpr int kFlagsOffset = 4;
constexpr int kUuidOffset = 8;
constexpr int kCountOffset = 24;
constexpr int kZOffset = 32;
constexpr int kReservedPointOffset = 40;
constexpr int kReservedBoxOffset = 56;
constexpr int kReservedDoubleOffset = 88;
constexpr int kReservedIntOffset = 96;
// Record field offsets.
constexpr int kPointOffset = 0;
// The four doubles depend on the kind. For an arc, a is the bulge, and b and c receive the mid
// point GetControlPoint works out; for a Bezier, (a, b) and (c, d) are the control points.
constexpr int kAOffset = 16;
constexpr int kBOffset = 24;
constexpr int kCOffset = 32;
constexpr int kDOffset = 40;
constexpr int kKindOffset = 48;
constexpr int32_t kKindMask = 0xF;

constexpr int32_t kFlagsValue = 1;
// The first and last of CreateFromPoints' points close the path when this near.
constexpr double kClosedPointsTolerance = 1e-8;
// Bezier facetting halves a piece at most this often along one branch.
constexpr int kMaxBezierDepth = 100;
// Facets one segment may give: a stored block with absurd coordinates or tolerances must not run
// away (a flat piece always ends the halving well before this with finite values).
constexpr int64_t kMaxSegmentFacets = int64_t(1) << 22;

// The rational point at t of the arc with these ends and bulge (t in 0..1).
gePoint2 ArcRationalPoint(const gePoint2& start, const gePoint2& end, double b, double t) {
    // Needs neither centre nor angle, so a nearly straight arc with a far centre is no special
    // case. With start (0, 0), end (2, 0) and b = 1, t = 0.5 gives u = 0, g = 0.5, k = 0.5 and e =
    // 1, hence (1, -1): a positive bulge runs counter-clockwise.
    const double cx = end.x - start.x;
    const double cy = end.y - start.y;
    const double u = 1.0 - 2.0 * t;
    const double g = 2.0 * b * t * (1.0 - t);
    const double k = t * (1.0 - b * b * u);
    const double e = 1.0 + b * b * u * u;
    return {start.x + (k * cx + g * cy) / e, start.y + (k * cy - g * cx) / e};
}

// State of the recursion over one Bezier segment, passed by reference so that facets counts the
// pieces of all branches together.
struct BezierWalk {
    BulgePolyline::PolygonizeCallback callback;
    void* user;
    int record;
    double tolSq;
    gePoint2 end;
    int64_t facets = 0;
};

// Facets PolygonizeSegment makes of an arc record: 1 for the chord, -1 for more than
// kMaxSegmentFacets (it fails), else n (the walk gives n - 1 inner points).
int64_t ArcFacets(const gePoint2& start, const gePoint2& end, double bulge, double tol) {
    gePoint3 centre;
    const double radius = RadiusAndCentreFromBulge(gePoint3(start, 0.0), gePoint3(end, 0.0), bulge, &centre);
    // A tolerance above four times the radius leaves no facet step: the chord.
    if (!(radius > 0.0) || !(tol <= 4.0 * radius))
        return 1;
    // A negative bulge runs clockwise, so its ends are swapped and the angle is taken in the same
    // turning direction for both signs.
    const double sweep = bulge > 0.0 ? utAngleBetween(start.x, start.y, centre.x, centre.y, end.x, end.y)
                                     : utAngleBetween(end.x, end.y, centre.x, centre.y, start.x, start.y);
    // 2 acos(1 - tol / (2r)) in the form that keeps its precision for a tiny tolerance.
    const double step = 4.0 * std::asin(std::sqrt(tol / (4.0 * radius)));
    // A facet of this step strays half of tol from its arc, which leaves room for
    // ArcRationalPoint's steps, even in t but wider in angle near the middle. With radius 1 and
    // tol 0.01 the step is about 0.2001, so a half circle takes ceil(15.7) = 16 facets.
    const double n = std::ceil(sweep / step);
    if (!(n > 1.0))
        return 1;
    if (!(n <= double(kMaxSegmentFacets)))
        return -1;
    return int64_t(n);
}

// Halvings after which every piece of a Bezier is flat at tol for geBezier2::Flatness: a piece's
// control points lie within its largest second difference D of its chord (both of Flatness's
// measures are at most D), and each halving divides D by four at least.  Capped at the walk's own
// depth limit.
int BezierHalvingsBound(const geBezier2& b, double tol) {
    auto second = [](const gePoint2& p0, const gePoint2& p1, const gePoint2& p2) {
        return std::hypot(p0.x - 2.0 * p1.x + p2.x, p0.y - 2.0 * p1.y + p2.y);
    };
    // Control points (0, 0), (0, 4), (4, 4), (4, 0) give d = 5.66. With tol = 0.1 the loop goes
    // 5.66, 1.41, 0.35, 0.088, 0.022 and stops below 0.05 after 4 halvings, which means at most 16
    // pieces.
    const double d = std::max(second(b.p[0], b.p[1], b.p[2]), second(b.p[1], b.p[2], b.p[3]));
    int halvings = 0;
    // Half the tolerance: rounding in the halving and in Flatness must not tip a piece over.
    for (double left = d; !(left < 0.5 * tol) && halvings < kMaxBezierDepth; left /= 4.0)
        ++halvings;
    return halvings;
}

// Goes depth first, left half before right, so the points arrive in order along the curve. False
// comes from the facet cap or from the callback and unwinds the whole recursion.
bool SubdivideBezier(BezierWalk& walk, const geBezier2& piece, int depth) {
    ++depth;
    if (depth > kMaxBezierDepth || piece.Flatness(walk.tolSq) < walk.tolSq) {
        // The depth limit holds for one branch only, and a tree that deep could have 2^100 leaves.
        // This count over all branches is what ends a curve that will not turn flat.
        if (++walk.facets > kMaxSegmentFacets)
            return false;
        const gePoint2& p3 = piece.p[3];
        const zdPointPosition position = p3 == walk.end ? zdPointPosition::Last : zdPointPosition::Inner;
        return walk.callback(p3, position, walk.record, BulgePolyline::StraightRecord, walk.user);
    }
    geBezier2 left, right;
    piece.Halve(left, right);
    return SubdivideBezier(walk, left, depth) && SubdivideBezier(walk, right, depth);
}
} // namespace

// Copies the bytes out, so the offset needs no alignment, but T must be trivially copyable. The
// offset is not checked; callers keep it within the block.
template <class T> T BulgePolyline::ReadAt(int64_t offset) const {
    T value;
    std::memcpy(&value, m_block.data() + offset, sizeof(T));
    return value;
}

// Const although it changes the block, which lets GetControlPoint store an arc's mid point from a
// const method.
template <class T> void BulgePolyline::WriteAt(int64_t offset, const T& value) const {
    std::memcpy(m_block.data() + offset, &value, sizeof(T));
}

// ---- Building -------------------------------------------------------------------------------

void BulgePolyline::Reset() {
    // A larger block is kept, because Create sizes it for its segments before it calls Reset.
    if (m_block.size() < size_t(BlockSize(0)))
        m_block.assign(size_t(BlockSize(0)), 0);
    // FromBlock accepts this size beside BlockSize(0) when the count is 0. Create overwrites it
    // with the full size.
    WriteAt<int32_t>(kSizeOffset, kResetSize);
    WriteAt<int32_t>(kFlagsOffset, kFlagsValue);
    GUID uuid;
    utUuidCreate(&uuid);
    WriteAt(kUuidOffset, uuid);
    WriteAt<int32_t>(kCountOffset, 0);
    WriteAt<double>(kZOffset, 0.0);
    ResetReservedFields();
    Record end;
    end.kind = OpenEndRecord;
    WriteRecord(0, end);
}

void BulgePolyline::ResetReservedFields() {
    WriteAt(kReservedPointOffset, gePoint2());
    for (int i = 0; i < 4; ++i)
        WriteAt<double>(kReservedBoxOffset + 8 * i, DBL_MAX);
    WriteAt<double>(kReservedDoubleOffset, DBL_MAX);
    WriteAt<int32_t>(kReservedIntOffset, 0);
}

std::unique_ptr<BulgePolyline> BulgePolyline::Create(int count, double startX, double startY, double z) {
    if (count < 0 || count > kMaxCount)
        return nullptr;
    std::unique_ptr<BulgePolyline> polyline(new BulgePolyline);
    polyline->m_block.assign(size_t(BlockSize(count)), 0);
    polyline->Reset();
    // Must follow Reset, which has just set these fields for an empty polyline. Reset also made
    // record 0 an open end, so a caller with count > 0 still has to write every record from 0 to
    // count.
    polyline->WriteAt<int32_t>(kSizeOffset, int32_t(BlockSize(count)));
    polyline->WriteAt(polyline->RecordOffset(0) + kPointOffset, gePoint2(startX, startY));
    polyline->WriteAt<int32_t>(kCountOffset, count);
    polyline->WriteAt<double>(kZOffset, z);
    return polyline;
}

std::unique_ptr<BulgePolyline> BulgePolyline::CreateFromPoints(const std::vector<gePoint2>& points) {
    if (points.size() < 2 || points.size() - 1 > size_t(kMaxCount))
        return nullptr;
    const int count = int(points.size() - 1);
    auto polyline = Create(count, points.front().x, points.front().y, 0.0);
    for (int i = 0; i < count; ++i) {
        Record r;
        r.point = points[size_t(i)];
        polyline->WriteRecord(i, r);
    }
    // The last point is stored as given even when it closes the path: five points of a square, the
    // fifth repeating the first, make 4 segments and a closed end.
    Record end;
    end.point = points.back();
    end.kind =
        points.front().IsCoincident(points.back(), kClosedPointsTolerance) ? ClosedEndRecord : OpenEndRecord;
    polyline->WriteRecord(count, end);
    return polyline;
}

std::unique_ptr<BulgePolyline> BulgePolyline::CreateFromContour(const zdContour* contour) {
    if (!contour || contour->IsEmpty() || contour->IsSinglePoint() || contour->Count() > kMaxCount)
        return nullptr;
    // The start's z serves the whole path. The spans give 2D points only, so changes of height
    // along the contour are not kept.
    const gePoint3 start = contour->StartPoint3D();
    auto polyline = Create(contour->Count(), start.x, start.y, start.z);
    int index = 0;
    // WriteRecord does not check its index, so this relies on exactly Count() spans being visited;
    // index then stands at the end record's place.
    contour->ForEachSpan([&](const zdSpan& span) {
        Record r;
        r.point = span.StartPoint2D();
        if (span.Type() == zdSpanType::Arc) {
            if (const auto* arc = dynamic_cast<const zdArcSpan*>(&span)) {
                r.kind = ArcRecord;
                r.a = arc->Bulge();
            }
        } else if (span.Type() == zdSpanType::Bezier) {
            if (const auto* bezier = dynamic_cast<const zdBezierSpan*>(&span)) {
                r.kind = BezierRecord;
                r.a = bezier->Control1().x;
                r.b = bezier->Control1().y;
                r.c = bezier->Control2().x;
                r.d = bezier->Control2().y;
            }
        }
        polyline->WriteRecord(index++, r);
    });
    Record end;
    end.point = contour->EndPoint2D();
    end.kind = contour->IsClosed() ? ClosedEndRecord : OpenEndRecord;
    polyline->WriteRecord(index, end);
    return polyline;
}

std::unique_ptr<BulgePolyline> BulgePolyline::FromBlock(const QByteArray& block) {
    if (block.size() < kResetSize)
        return nullptr;
    int32_t size = 0;
    int32_t count = 0;
    std::memcpy(&size, block.constData() + kSizeOffset, sizeof size);
    std::memcpy(&count, block.constData() + kCountOffset, sizeof count);
    if (size != block.size() || count < 0 || count > kMaxCount)
        return nullptr;
    if (size != BlockSize(count) && !(count == 0 && size == kResetSize))
        return nullptr;
    // Record kinds are not checked on loading. A segment with an unknown kind makes
    // PolygonizeSegment return false later.
    std::unique_ptr<BulgePolyline> polyline(new BulgePolyline);
    polyline->m_block.assign(size_t(BlockSize(count)), 0);
    std::memcpy(polyline->m_block.data(), block.constData(), size_t(size));
    return polyline;
}

// The uuid is copied with the rest, so a clone shares its source's identity, whereas Create makes
// a new one.
std::unique_ptr<BulgePolyline> BulgePolyline::Clone() const {
    std::unique_ptr<BulgePolyline> copy(new BulgePolyline);
    copy->m_block.assign(size_t(BlockSize(Count())), 0);
    std::memcpy(copy->m_block.data(), m_block.data(), size_t(Size()));
    return copy;
}

// Gives an empty polyline its start once: an x of DBL_MAX means none is set, so a later call finds
// a real coordinate and fails.
bool BulgePolyline::SetStartPoint(double x, double y) {
    if (Count() != 0)
        return false;
    const Record r = GetRecord(0);
    if (r.kind != OpenEndRecord || r.point.x != DBL_MAX)
        return false;
    WriteAt(RecordOffset(0) + kPointOffset, gePoint2(x, y));
    return true;
}

// ---- Stored form ----------------------------------------------------------------------------

QByteArray BulgePolyline::Bytes() const {
    return QByteArray(reinterpret_cast<const char*>(m_block.data()), Size());
}

// The size goes out twice, as a prefix and as the block's first field. ReadFrom uses the prefix to
// know how much to read, and FromBlock checks it against the field.
void BulgePolyline::WriteTo(Archive& ar) const {
    ar << Size();
    ar.Write(m_block.data(), size_t(Size()));
}

std::unique_ptr<BulgePolyline> BulgePolyline::ReadFrom(Archive& ar) {
    const int32_t size = ar.Read<int32_t>();
    // Also catches a negative size before the cast below would turn it into a huge one.
    if (size < kResetSize)
        throw ArchiveError("BulgePolyline: block size " + std::to_string(size) + " is too small");
    const QByteArray block = ar.ReadBytes(size_t(size));
    auto polyline = FromBlock(block);
    if (!polyline)
        throw ArchiveError("BulgePolyline: the block's size and segment count do not agree");
    return polyline;
}

// ---- Fields ---------------------------------------------------------------------------------

int32_t BulgePolyline::Size() const {
    return ReadAt<int32_t>(kSizeOffset);
}

int32_t BulgePolyline::Flags() const {
    return ReadAt<int32_t>(kFlagsOffset);
}

GUID BulgePolyline::Uuid() const {
    return ReadAt<GUID>(kUuidOffset);
}

int BulgePolyline::Count() const {
    return ReadAt<int32_t>(kCountOffset);
}

double BulgePolyline::Z() const {
    return ReadAt<double>(kZOffset);
}

// An index out of range gives a default record, not an error. Index Count() is valid and gives the
// end record, so the end of any segment can be read at index + 1.
BulgePolyline::Record BulgePolyline::GetRecord(int index) const {
    Record r;
    if (index < 0 || index > Count())
        return r;
    const int64_t at = RecordOffset(index);
    r.point = ReadAt<gePoint2>(at + kPointOffset);
    r.a = ReadAt<double>(at + kAOffset);
    r.b = ReadAt<double>(at + kBOffset);
    r.c = ReadAt<double>(at + kCOffset);
    r.d = ReadAt<double>(at + kDOffset);
    r.kind = ReadAt<int32_t>(at + kKindOffset) & kKindMask;
    return r;
}

bool BulgePolyline::SetRecord(int index, const Record& record) {
    if (index < 0 || index > Count())
        return false;
    WriteRecord(index, record);
    return true;
}

// Has no range check, unlike SetRecord: the index must fit the count the block was sized for. The
// four bytes after the kind are zeroed to leave no stray values in the stored form.
void BulgePolyline::WriteRecord(int index, const Record& record) {
    const int64_t at = RecordOffset(index);
    WriteAt(at + kPointOffset, record.point);
    WriteAt(at + kAOffset, record.a);
    WriteAt(at + kBOffset, record.b);
    WriteAt(at + kCOffset, record.c);
    WriteAt(at + kDOffset, record.d);
    WriteAt<int32_t>(at + kKindOffset, record.kind & kKindMask);
    WriteAt<int32_t>(at + kKindOffset + 4, 0);
}

// ---- Queries --------------------------------------------------------------------------------

bool BulgePolyline::IsClosed() const {
    return Count() != 0 && GetRecord(Count()).kind == ClosedEndRecord;
}

bool BulgePolyline::HasBezier() const {
    for (int i = 0; i < Count(); ++i)
        if (GetRecord(i).kind == BezierRecord)
            return true;
    return false;
}

// Turns a running number over all control points into a record and the place within it that
// GetControlPoint takes. With an arc, a Bezier and an open end, the arc holds 0 and 1, the Bezier
// 2 to 4 and the end 5, so index 4 gives record 1, local 2. Past the last it returns -1.
int BulgePolyline::FindControlPoint(int index, int& local) const {
    local = 0;
    if (index < 0)
        return -1;
    int first = 0;
    for (int i = 0; i <= Count(); ++i) {
        int held = 0;
        switch (GetRecord(i).kind) {
        case StraightRecord:
        case OpenEndRecord:
            held = 1;
            break;
        case ArcRecord:
            held = 2;
            break;
        case BezierRecord:
            held = 3;
            break;
        // A closed end holds none, because its point is the path's start again.
        default:
            held = 0;
            break;
        }
        if (index < first + held) {
            local = index - first;
            return i;
        }
        first += held;
    }
    return -1;
}

gePoint2 BulgePolyline::GetControlPoint(int record, int k) const {
    const Record r = GetRecord(record);
    if (k <= 0)
        return r.point;
    if (r.kind == ArcRecord && record < Count()) {
        const gePoint2 next = GetRecord(record + 1).point;
        const gePoint3 mid = ArcMidPointFromBulge(gePoint3(r.point, 0.0), gePoint3(next, 0.0), r.a);
        // Storing the mid point alters the bytes that Bytes and WriteTo give. It is worked out
        // again on each call, so an older stored value does no harm.
        const int64_t at = RecordOffset(record);
        WriteAt(at + kBOffset, mid.x);
        WriteAt(at + kCOffset, mid.y);
        return mid.XY();
    }
    if (r.kind == BezierRecord)
        return k == 1 ? gePoint2(r.a, r.b) : gePoint2(r.c, r.d);
    return r.point;
}

// Compares geometry only. The uuid, Z and the end record's kind do not count, and two polylines
// without segments are equal whatever their points.
bool BulgePolyline::IsEqual(const BulgePolyline* other, double tol) const {
    if (!other)
        return false;
    if (other == this)
        return true;
    if (Count() != other->Count())
        return false;
    if (Count() == 0)
        return true;
    for (int i = 0; i < Count(); ++i) {
        const Record a = GetRecord(i);
        const Record b = other->GetRecord(i);
        if (a.kind != b.kind || !a.point.IsCoincident(b.point, tol) ||
            !GetRecord(i + 1).point.IsCoincident(other->GetRecord(i + 1).point, tol))
            return false;
        if (a.kind == ArcRecord && !(std::fabs(a.a - b.a) <= tol))
            return false;
        if (a.kind == BezierRecord && (!gePoint2(a.a, a.b).IsCoincident(gePoint2(b.a, b.b), tol) ||
                                       !gePoint2(a.c, a.d).IsCoincident(gePoint2(b.c, b.d), tol)))
            return false;
    }
    return true;
}

// ---- Transforming and converting ------------------------------------------------------------

void BulgePolyline::Scale(double f) {
    for (int i = 0; i <= Count(); ++i) {
        Record r = GetRecord(i);
        r.point = gePoint2(r.point.x * f, r.point.y * f);
        // An arc's bulge is a ratio and stays the same at any size, so only Bezier control points
        // need the factor. Z is not scaled.
        if (r.kind == BezierRecord) {
            r.a *= f;
            r.b *= f;
            r.c *= f;
            r.d *= f;
        }
        // Keep the stored kind word's upper bits as they were read (written 0 anyway).
        const int64_t at = RecordOffset(i);
        WriteAt(at + kPointOffset, r.point);
        WriteAt(at + kAOffset, r.a);
        WriteAt(at + kBOffset, r.b);
        WriteAt(at + kCOffset, r.c);
        WriteAt(at + kDOffset, r.d);
    }
    ResetReservedFields();
}

// Each segment sends its own First and Last, so a joint arrives twice. The first false ends the
// walk, and points sent before it are not taken back.
bool BulgePolyline::Polygonize(PolygonizeCallback callback, void* user, double tol, bool endsOnly) const {
    if (!(tol > 0.0) || Count() == 0)
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!PolygonizeSegment(i, callback, user, tol, endsOnly))
            return false;
    return true;
}

bool BulgePolyline::PolygonizeSegment(int index, PolygonizeCallback callback, void* user, double tol,
                                      bool endsOnly) const {
    const Record r = GetRecord(index);
    const gePoint2 start = r.point;
    const gePoint2 end = GetRecord(index + 1).point;
    // The code tells what joins the two points. ArcRecord means a whole arc, whose bulge the
    // callback has to fetch from the record.
    auto ends = [&](int code) {
        return callback(start, zdPointPosition::First, index, code, user) &&
               callback(end, zdPointPosition::Last, index, code, user);
    };
    switch (r.kind) {
    case StraightRecord:
        return ends(StraightRecord);
    case ArcRecord: {
        if (endsOnly)
            return ends(ArcRecord);
        const int64_t facets = ArcFacets(start, end, r.a, tol);
        if (facets < 0)
            return false;
        if (facets == 1)
            return ends(StraightRecord);
        const double n = double(facets);
        if (!callback(start, zdPointPosition::First, index, StraightRecord, user))
            return false;
        // Lies between the last inner t, 1 - 1/n, and 1. With n = 4 it is 0.975: 0.25, 0.5 and
        // 0.75 go out, and the end follows separately with its exact coordinates.
        const double limit = 1.0 - 0.1 / n;
        for (int64_t i = 1;; ++i) {
            const double t = double(i) / n;
            if (!(t < limit))
                break;
            if (!callback(ArcRationalPoint(start, end, r.a, t), zdPointPosition::Inner, index, StraightRecord,
                          user))
                return false;
        }
        return callback(end, zdPointPosition::Last, index, StraightRecord, user);
    }
    case BezierRecord: {
        const gePoint2 c1(r.a, r.b);
        const gePoint2 c2(r.c, r.d);
        // A NaN would never compare as flat, and the halving would run on to its limits.
        if (!IsFinite(start) || !IsFinite(c1) || !IsFinite(c2) || !IsFinite(end))
            return false;
        if (!callback(start, zdPointPosition::First, index, StraightRecord, user))
            return false;
        if (c1.IsCoincident(start, tol) && c2.IsCoincident(start, tol) && end.IsCoincident(start, tol))
            return callback(end, zdPointPosition::Last, index, StraightRecord, user);
        BezierWalk walk{callback, user, index, tol * tol, end};
        return SubdivideBezier(walk, geBezier2(start, c1, c2, end), 0);
    }
    default:
        return false;
    }
}

// Bounds the number of points a walk with facetted arcs would send, without walking the curves.
// The result cap + 1 means too many, and also input that cannot be facetted.
int64_t BulgePolyline::FacetPointsBound(double tol, int64_t cap) const {
    const int64_t over = cap + 1;
    if (!(tol > 0.0) || Count() == 0)
        return over;
    int64_t total = 0;
    for (int i = 0; i < Count(); ++i) {
        const Record r = GetRecord(i);
        const gePoint2 start = r.point;
        const gePoint2 end = GetRecord(i + 1).point;
        int64_t facets = 1;
        switch (r.kind) {
        case StraightRecord:
            break;
        case ArcRecord:
            facets = ArcFacets(start, end, r.a, tol);
            break;
        case BezierRecord: {
            const gePoint2 c1(r.a, r.b);
            const gePoint2 c2(r.c, r.d);
            if (!IsFinite(start) || !IsFinite(c1) || !IsFinite(c2) || !IsFinite(end))
                return over;
            if (c1.IsCoincident(start, tol) && c2.IsCoincident(start, tol) && end.IsCoincident(start, tol))
                break;
            const int halvings = BezierHalvingsBound(geBezier2(start, c1, c2, end), tol);
            // Each halving doubles the pieces. From 62 on the shift would near the limit of
            // int64_t, so the answer is simply too many.
            facets = halvings < 62 ? int64_t(1) << halvings : over;
            break;
        }
        default:
            return over;
        }
        // Comparing with what is left, before adding, keeps a huge facet count from overflowing
        // the sum.
        if (facets < 0 || facets >= over - total)
            return over;
        total += 1 + facets; // the segment's first point and one a facet
        if (total > cap)
            return over;
    }
    return total;
}

std::unique_ptr<BulgePolyline> BulgePolyline::Flatten(bool facetArcs, double tol) const {
    if (!(tol > 0.0) || Count() == 0)
        return nullptr;
    const bool endsOnly = !facetArcs;
    int64_t segments = 0;
    // The first pass only counts, because Create must know the number of segments to size the
    // block. A line and a half circle of radius 1 at tol 0.01 count 1 + 16 = 17, or 2 when arcs
    // are kept.
    const bool counted = PolygonizeWith(
        [&](const gePoint2&, zdPointPosition position, int, int) {
            if (position != zdPointPosition::First)
                ++segments;
            return segments <= kMaxCount;
        },
        tol, endsOnly);
    if (!counted || segments == 0)
        return nullptr;
    const Record first = GetRecord(0);
    auto flat = Create(int(segments), first.point.x, first.point.y, Z());
    if (!flat)
        return nullptr;
    int written = 0;
    gePoint2 current = first.point;
    const bool filled = PolygonizeWith(
        [&](const gePoint2& p, zdPointPosition position, int record, int code) {
            // A First point repeats the end of the segment before, which current already holds.
            if (position == zdPointPosition::First)
                return true;
            if (written >= segments)
                return false;
            Record segment;
            segment.point = current;
            if (code == ArcRecord) {
                segment.kind = ArcRecord;
                segment.a = GetRecord(record).a;
            }
            flat->WriteRecord(written++, segment);
            current = p;
            return true;
        },
        tol, endsOnly);
    if (!filled || written != segments)
        return nullptr;
    flat->WriteRecord(written, GetRecord(Count()));
    return flat;
}

namespace {
// Sample points (excluding the ends) at which an arc must stay within the tolerance of a piece.
constexpr int kArcFitSamples = 8;

// Fits one Bezier piece by arc and straight records appended to `out` (each record holds its
// start point; the piece's end is the next record's start).  False when the halving runs away.
bool ApproximatePiece(const geBezier2& piece, double tol, int depth,
                      std::vector<BulgePolyline::Record>& out) {
    // The vector also holds the records of earlier segments, so the limit applies to the whole
    // result and not to this curve alone.
    if (out.size() > size_t(kMaxSegmentFacets))
        return false;
    const double tolSq = tol * tol;
    BulgePolyline::Record r;
    r.point = piece.p[0];
    if (piece.Flatness(tolSq) < tolSq || depth > kMaxBezierDepth) {
        out.push_back(r);
        return true;
    }
    // The trial circle passes through both ends and the curve's point at t = 0.5. The samples at t
    // = 1/8 to 7/8 must then lie within tol of it.
    gePoint2 mid;
    utBezierPointAt(mid, 0.5, piece.p);
    gePoint2 centre;
    const double radius = utCircleFrom3Points(piece.p[0], mid, piece.p[3], &centre);
    bool fits = radius > 0.0 && std::isfinite(radius);
    for (int i = 1; fits && i < kArcFitSamples; ++i) {
        gePoint2 q;
        utBezierPointAt(q, double(i) / kArcFitSamples, piece.p);
        fits = std::fabs((q - centre).Length() - radius) <= tol;
    }
    if (fits) {
        // The arc's own mid point lies on the chord's perpendicular bisector, on the side of the
        // piece's mid point.
        const gePoint2 chordMid = MidPoint(piece.p[0], piece.p[3]);
        geVector2 out2 = chordMid - centre;
        // When the chord runs through the centre, as for a half circle, it gives no direction, so
        // the curve's own mid point does.
        const bool chordThroughCentre = out2.LengthSq() == 0.0;
        if (chordThroughCentre)
            out2 = mid - centre;
        else if (Dot(out2, mid - chordMid) < 0.0)
            out2 = -out2;
        out2.Normalize();
        const gePoint2 arcMid = centre + out2 * radius;
        const double bulge =
            BulgeFromMidPoint(gePoint3(piece.p[0], 0.0), gePoint3(piece.p[3], 0.0), gePoint3(arcMid, 0.0));
        // A bulge of 1 is a half circle. A piece that would need more is halved again instead of
        // being stored as one arc.
        if (std::isfinite(bulge) && std::fabs(bulge) <= 1.0) {
            r.kind = BulgePolyline::ArcRecord;
            r.a = bulge;
            out.push_back(r);
            return true;
        }
    }
    geBezier2 left, right;
    piece.Halve(left, right);
    return ApproximatePiece(left, tol, depth + 1, out) && ApproximatePiece(right, tol, depth + 1, out);
}
} // namespace

std::unique_ptr<BulgePolyline> BulgePolyline::ApproximateBeziers(BezierApproximation mode, double tol) const {
    if (mode != BezierApproximation::ArcsAndLines || !(tol > 0.0) || Count() == 0)
        return nullptr;
    // Lines and arcs pass through unchanged, and a curve's pieces take its place in order. Records
    // hold only start points, so neighbours still join without further work.
    std::vector<Record> records;
    for (int i = 0; i < Count(); ++i) {
        const Record r = GetRecord(i);
        if (r.kind != BezierRecord) {
            records.push_back(r);
            continue;
        }
        const geBezier2 piece(r.point, gePoint2(r.a, r.b), gePoint2(r.c, r.d), GetRecord(i + 1).point);
        if (!ApproximatePiece(piece, tol, 0, records))
            return nullptr;
    }
    if (records.empty() || records.size() > size_t(kMaxCount))
        return nullptr;
    auto result = Create(int(records.size()), records.front().point.x, records.front().point.y, Z());
    if (!result)
        return nullptr;
    for (size_t i = 0; i < records.size(); ++i)
        result->WriteRecord(int(i), records[i]);
    result->WriteRecord(int(records.size()), GetRecord(Count()));
    return result;
}

// Appends without clearing the vector, and a failure leaves what was added so far. An open path
// begins with its start; a closed one omits it, since the last point is the start again. A closed
// square gives 4 points, as does an open path of 3 lines.
bool BulgePolyline::GetPoints(std::vector<gePoint2>& points, double tol) const {
    if (!(tol > 0.0))
        return false;
    if (!IsClosed() && Count() > 0)
        points.push_back(GetRecord(0).point);
    return PolygonizeWith(
        [&](const gePoint2& p, zdPointPosition position, int, int) {
            if (position != zdPointPosition::First)
                points.push_back(p);
            return true;
        },
        tol, false);
}
