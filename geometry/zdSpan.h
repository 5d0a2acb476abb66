#pragma once
// One piece of a contour: a straight line, a circular arc, a cubic Bezier or a single point,
// with 3D ends and a kind code.  Contours work on spans only through the virtual operations
// below, so every contour algorithm is a loop over them.  The base class itself is the point
// span (kind Point); the other kinds are subclasses.
//
// Stored by class through Archive::WriteObject / ReadObject (class names "zdSpan", "zdLineSpan",
// "zdArcSpan", "zdBezierSpan", "zdTabLineSpan", "zdTabArcSpan", schema 1).  The archive form of
// each class is its base part, then its own int32 version and fields.
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "geometry/geVector2.h"
#include "geometry/zdSnapPoint.h"
#include "geometry/zdSpanLink.h"
#include "geometry/zdSpanPool.h"
#include "geometry/zdSpanType.h"
#include "platform/SerialObject.h"

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

class zdSpan;

// Registers every span class with the archive's class registry.  The classes register themselves
// at start-up; this also makes sure that every span class is linked in wherever zdSpan is, so
// that an archive can create any of them by name.
void zdRegisterSpanClasses();

// Where a facet point lies in its span's walk.
enum class zdPointPosition : int { First = 0, Inner = 1, Last = 2 };

// Receives the points of a facetted span in order.  pieceCode is NormalLine for straight pieces
// and facets; an arc walked with endsOnly passes its own kind so that the receiver knows the
// two ends form an arc.  Returning false stops the walk.
using zdPolygonizeCallback = bool (*)(const gePoint3& point, zdPointPosition position, const zdSpan* span,
                                      zdSpanType pieceCode, void* user);

// The walk callback that calls the callable passed to it as `user` (see zdPolygonizeUser): how the
// PolygonizeWith forms hand any callable to the walks.
template <class Fn> zdPolygonizeCallback zdPolygonizeCallbackFor() {
    return [](const gePoint3& p, zdPointPosition pos, const zdSpan* s, zdSpanType code, void* user) -> bool {
        return (*static_cast<Fn*>(user))(p, pos, s, code);
    };
}
template <class Fn> void* zdPolygonizeUser(Fn& f) {
    return const_cast<void*>(static_cast<const void*>(&f));
}

// Default chord tolerance of GetLength when none is given.
inline constexpr double kZdDefaultLengthTolerance = 0.01;

// The spans of a contour are linked through their own hook (zdSpanLink, zdSpanList.h).
class zdSpan : public SerialObject, public zdSpanLink {
    GX_DECLARE_SERIAL(zdSpan)
public:
    // Kind Undefined, both ends unset.
    zdSpan();
    zdSpan(const gePoint3& start, const gePoint3& end, zdSpanType kind);
    // A point span: kind Point, start = end = the point.
    explicit zdSpan(const gePoint3& point);
    ~zdSpan() override;

    // Spans of every kind live in the span pool; the sized delete gets the dynamic type's size.
    static void* operator new(std::size_t bytes) { return zdSpanPool::Allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { zdSpanPool::Free(block, bytes); }

    // Virtual operations, in the order of the original's slots.
    void Serialize(Archive& ar) override;
    // A new copy (the low 8 bits of the kind word only), or null for a span that cannot copy
    // itself: the base copies point spans only.
    virtual std::unique_ptr<zdSpan> Clone() const;
    // Splits at parameter t into two new spans; t at or outside the ends gives one clone (first
    // for t >= 1, second for t <= 0).  True only when both halves were made.
    virtual bool SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                                  std::unique_ptr<zdSpan>& second) const;
    // Reports the span's facet points (within tol of the span) to the callback in order.
    virtual bool Polygonize(zdPolygonizeCallback callback, void* user, bool endsOnly, double tol) const;
    virtual bool Reverse();
    // The 2D length of the facets at tol (0.01 when tol <= 0); 0 for a point span.
    virtual double GetLength(double tol) const;
    // Maps the ends by the matrix's affine part; z kept.
    virtual bool Transform(const geMatrix3& m);
    // Squared 2D distance from p to the span; the parameter (0 start, 1 end) and the closest
    // point go out when asked.
    virtual double ClosestDistSq(const gePoint2& p, double* param, gePoint2* closest, double tol) const;
    virtual gePoint2 PointAtParameter(double t, double tol) const;
    virtual void SetStartPoint2D(const gePoint2& p);
    virtual void SetStartPoint3D(const gePoint3& p);
    virtual void SetEndPoint2D(const gePoint2& p);
    virtual void SetEndPoint3D(const gePoint3& p);
    virtual int NumberOfControlPoints() const;
    // The share of the span's length before parameter t, and the parameter at a share of its
    // length: the same along a line; an arc's rational parameter does not run evenly with its angle.
    virtual double LengthShareAt(double t) const { return t; }
    virtual double ParameterAtLengthShare(double share) const { return share; }
    virtual gePoint2 GetControlPointPosition(int index) const;
    virtual bool MoveControlPoint(int index, const gePoint2& p);
    // Direction of travel at the start / end; unset for the base.
    virtual geVector2 StartVector(bool normalise) const;
    virtual geVector2 EndVector(bool normalise) const;
    virtual int GetNumSnapPoints() const;
    virtual void GetSnapPoint(int index, double tol, zdSnapPoint& out) const;
    // Becomes a copy of `other` when both are of one class, keeping its own place in its list
    // (what a split that promises the span's position to its first piece needs); false otherwise.
    virtual bool TakeShapeOf(const zdSpan& other) { return TakeShapeOfSameClass(*this, other); }

    // Kind and ends.
    zdSpanType Type() const { return zdSpanTypeOf(m_kind); }
    int32_t KindWord() const { return m_kind; }
    void SetKindWord(int32_t word) { m_kind = word; }
    bool HasCornerFlag() const { return (m_kind & kZdSpanCornerFlag) != 0; }
    void SetCornerFlag(bool on) {
        m_kind = on ? (m_kind | kZdSpanCornerFlag) : (m_kind & ~kZdSpanCornerFlag);
    }

    const gePoint3& StartPoint() const { return m_start; }
    const gePoint3& EndPoint() const { return m_end; }
    const gePoint3& StartPoint3D() const { return m_start; }
    const gePoint3& EndPoint3D() const { return m_end; }
    gePoint2 StartPoint2D() const { return {m_start.x, m_start.y}; }
    gePoint2 EndPoint2D() const { return {m_end.x, m_end.y}; }
    // 3D distance from start to end.
    double ChordLength() const;

    bool IsLineType() const { return zdIsLineType(Type()); }
    bool IsStraight() const { return IsLineType(); }
    bool IsArcType() const { return zdIsArcType(Type()); }
    bool IsTabType() const { return zdIsTabType(Type()); }
    bool IsBezierType() const { return zdIsBezierType(Type()); }
    bool IsLeadInType() const { return zdIsLeadInType(Type()); }
    bool IsLeadOutType() const { return zdIsLeadOutType(Type()); }
    bool IsOvercutType() const { return zdIsOvercutType(Type()); }
    bool IsPointType() const { return Type() == zdSpanType::Point; }

    // Appends the facet points (endsOnly false), leaving out the first unless includeStart;
    // returns how many were appended.
    int GetPolygonPoints(std::vector<gePoint3>& points, double tol, bool includeStart) const;
    int GetPolygonPoints2D(std::vector<gePoint2>& points, double tol, bool includeStart) const;

    // Polygonize with any callable bool(const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType).
    template <class F> bool PolygonizeWith(F&& f, bool endsOnly, double tol) const {
        return Polygonize(zdPolygonizeCallbackFor<std::remove_reference_t<F>>(), zdPolygonizeUser(f),
                          endsOnly, tol);
    }

protected:
    // TakeShapeOf for a span of class S: a class that does not override it answers false, so that
    // no field of its own is left out.
    template <class S> static bool TakeShapeOfSameClass(S& self, const zdSpan& other) {
        if (typeid(self) != typeid(S) || typeid(other) != typeid(S))
            return false;
        self = static_cast<const S&>(other);
        return true;
    }
    // Throws ArchiveError when a loaded kind does not fit the class (an arc kind on a line ...),
    // so that code testing the kind can rely on the class.
    void CheckLoadedKind(bool fits, const char* className) const;

    int32_t m_kind = int32_t(zdSpanType::Undefined); // zdSpanType in the low 8 bits, flags above
    gePoint3 m_start;
    gePoint3 m_end;
};
