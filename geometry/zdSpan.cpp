/*
 * Holds what spans have in common: the stored kind word and ends, and default answers for the
 * virtual operations that other span kinds replace. Length and point lists are both built on
 * Polygonize, which hands points one by one to a callback with its running state behind a void
 * pointer. The base walk reports no points, so on a plain zdSpan these give zero and an empty
 * list.
 */
#include "geometry/zdSpan.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdLineSpan.h"
#include "geometry/zdTabArcSpan.h"
#include "geometry/zdTabLineSpan.h"
#include "platform/Archive.h"

#include <cmath>
#include <initializer_list>
#include <string>

GX_IMPLEMENT_SERIAL(zdSpan, SerialObject, 1)

namespace {
constexpr int32_t kSpanVersion = 2;
constexpr int32_t kUnsupportedSpanVersion = 1;

struct LengthSum {
    double length = 0.0;
    gePoint2 previous;
    bool started = false;
};

// Sums in 2D, dropping z. The first point only sets the start of the chain, as there is no
// previous point to measure from.
bool AddFacetLength(const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType, void* user) {
    auto* sum = static_cast<LengthSum*>(user);
    const gePoint2 q(p.x, p.y);
    if (sum->started)
        sum->length += (q - sum->previous).Length();
    sum->previous = q;
    sum->started = true;
    return true;
}

template <class Point> struct PointCollector {
    std::vector<Point>* points;
    bool includeStart;
    int added = 0;
};

template <class Point>
bool CollectPoint(const gePoint3& p, zdPointPosition position, const zdSpan*, zdSpanType, void* user) {
    auto* c = static_cast<PointCollector<Point>*>(user);
    // Skipping the first point lets spans be appended in turn without doubling their shared ends:
    // (0,0)-(1,0) followed by (1,0)-(2,0) adds (1,0) once.
    if (position == zdPointPosition::First && !c->includeStart)
        return true;
    if constexpr (std::is_same_v<Point, gePoint3>)
        c->points->push_back(p);
    else
        c->points->push_back(gePoint2(p.x, p.y));
    ++c->added;
    return true;
}
} // namespace

void zdRegisterSpanClasses() {
    for (const SerialClass* cls : {&zdSpan::classInfo, &zdLineSpan::classInfo, &zdTabLineSpan::classInfo,
                                   &zdArcSpan::classInfo, &zdTabArcSpan::classInfo, &zdBezierSpan::classInfo})
        SerialClass::Register(cls);
}

zdSpan::zdSpan() = default;

zdSpan::zdSpan(const gePoint3& start, const gePoint3& end, zdSpanType kind)
    : m_kind(int32_t(kind)), m_start(start), m_end(end) {}

zdSpan::zdSpan(const gePoint3& point) : m_kind(int32_t(zdSpanType::Point)), m_start(point), m_end(point) {}

zdSpan::~zdSpan() = default;

// Reading must follow the order of writing: version, kind word with its flags, then x, y, z of
// start and end. Fields are overwritten as they are read, so after an exception the span may hold
// a mix of old and loaded values.
void zdSpan::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kSpanVersion << m_kind << m_start.x << m_start.y << m_start.z << m_end.x << m_end.y << m_end.z;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version == kUnsupportedSpanVersion)
        throw WrongVersionError("zdSpan::Serialize - unsupported version");
    if (version > kSpanVersion)
        ThrowWrongVersion("zdSpan::Serialize");
    ar >> m_kind;
    for (double* value : {&m_start.x, &m_start.y, &m_start.z, &m_end.x, &m_end.y, &m_end.z})
        *value = ar.ReadFinite("zdSpan end point");
    // Only the subclasses' own kinds may carry arc or Bezier codes: code that tests the kind
    // relies on the class behind it.
    if (GetRuntimeClass() == &classInfo)
        CheckLoadedKind(!IsArcType() && !IsBezierType(), "zdSpan");
}

void zdSpan::CheckLoadedKind(bool fits, const char* className) const {
    if (!fits)
        throw ArchiveError(std::string("Corrupt archive: ") + className + " with kind word " +
                           std::to_string(m_kind));
}

// Null for a plain span of another kind, such as a default-constructed one. The constructor sets
// the kind word afresh, which is how flags above the low 8 bits are dropped.
std::unique_ptr<zdSpan> zdSpan::Clone() const {
    if (Type() != zdSpanType::Point)
        return nullptr;
    auto copy = std::make_unique<zdSpan>(m_start);
    // The constructor put both ends at the start, but the setters can have moved them apart.
    copy->m_end = m_end;
    return copy;
}

// Clears both outputs, so a caller that passed filled pointers loses what they held even though
// nothing is split.
bool zdSpan::SplitAtParameter(double, std::unique_ptr<zdSpan>& first, std::unique_ptr<zdSpan>& second) const {
    first.reset();
    second.reset();
    return false;
}

bool zdSpan::Polygonize(zdPolygonizeCallback, void*, bool, double) const {
    return false;
}

// Swaps the ends with their z and leaves the kind word alone; a span with more direction-dependent
// data has to turn that round itself.
bool zdSpan::Reverse() {
    std::swap(m_start, m_end);
    return true;
}

// Facets (0,0), (3,4), (3,10) give 5 + 6 = 11. When the walk returns false the partial sum is
// discarded and the result is 0.
double zdSpan::GetLength(double tol) const {
    if (Type() == zdSpanType::Point)
        return 0.0;
    if (tol <= 0.0)
        tol = kZdDefaultLengthTolerance;
    LengthSum sum;
    if (!Polygonize(AddFacetLength, &sum, false, tol))
        return 0.0;
    return sum.length;
}

bool zdSpan::Transform(const geMatrix3& m) {
    const gePoint2 s = m * StartPoint2D();
    const gePoint2 e = m * EndPoint2D();
    m_start.x = s.x;
    m_start.y = s.y;
    m_end.x = e.x;
    m_end.y = e.y;
    return true;
}

// The answer is the unset marker, not a distance, and param and closest are left untouched.
double zdSpan::ClosestDistSq(const gePoint2&, double*, gePoint2*, double) const {
    return kGeUnset;
}

gePoint2 zdSpan::PointAtParameter(double, double) const {
    return {};
}

void zdSpan::SetStartPoint2D(const gePoint2& p) {
    m_start.x = p.x;
    m_start.y = p.y;
}

void zdSpan::SetStartPoint3D(const gePoint3& p) {
    m_start = p;
}

void zdSpan::SetEndPoint2D(const gePoint2& p) {
    m_end.x = p.x;
    m_end.y = p.y;
}

void zdSpan::SetEndPoint3D(const gePoint3& p) {
    m_end = p;
}

int zdSpan::NumberOfControlPoints() const {
    return 0;
}

gePoint2 zdSpan::GetControlPointPosition(int) const {
    return {};
}

bool zdSpan::MoveControlPoint(int, const gePoint2&) {
    return false;
}

geVector2 zdSpan::StartVector(bool) const {
    return {};
}

geVector2 zdSpan::EndVector(bool) const {
    return {};
}

// Has to agree with GetSnapPoint: the snap point cache sizes its array by this count, then asks
// for indices 0 to count - 1.
int zdSpan::GetNumSnapPoints() const {
    return 1;
}

void zdSpan::GetSnapPoint(int, double tol, zdSnapPoint& out) const {
    out.kind = zdSnapMidPoint;
    out.position = PointAtParameter(0.5, tol);
}

// Includes z, unlike GetLength: from (0,0,0) to (3,4,12) it is 13, while the 2D distance is 5.
double zdSpan::ChordLength() const {
    return (m_end - m_start).Length();
}

// Appends without clearing the vector. The walk's result is not passed on; points delivered before
// a failure stay and are counted.
int zdSpan::GetPolygonPoints(std::vector<gePoint3>& points, double tol, bool includeStart) const {
    PointCollector<gePoint3> c{&points, includeStart};
    Polygonize(CollectPoint<gePoint3>, &c, false, tol);
    return c.added;
}

int zdSpan::GetPolygonPoints2D(std::vector<gePoint2>& points, double tol, bool includeStart) const {
    PointCollector<gePoint2> c{&points, includeStart};
    Polygonize(CollectPoint<gePoint2>, &c, false, tol);
    return c.added;
}
