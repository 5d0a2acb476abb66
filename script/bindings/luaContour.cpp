// The "luaContour" binding module: contours built and read span by span, positions on them, and
// circles.  What a script gives up is moved out of its object (left empty), never taken from
// under it; what it does not own is refused.
#include "geometry/zdContourCarriage.h"

#include "platform/SerialObject.h"
#include "script/bindings/luaVectorSupport.h"
#include "script/luaBindingRegistry.h"
#include "script/luaTiedHandle.h"
#include <cmath>

#include <luabind/luabind.hpp>

namespace {
// Gives up the unique_ptr's ownership so that luabind can take it: functions returning through
// here are registered with adopt(result), which makes Lua's collector delete the object. Without
// that policy the contour would leak. An empty unique_ptr comes out as null, which scripts see as
// nil.
zdContour* Adopted(std::unique_ptr<zdContour> contour) {
    return contour.release();
}

zdContour* ContourCloneOf(const zdContour& contour) {
    return Adopted(contour.Clone());
}
// The tolerance passes through luaUsableTolerance together with the contour, so the value a script
// writes is not used raw. The source is const and stays as it was; the script owns the result.
zdContour* ContourTolerancedCopyOf(const zdContour& contour, double tol) {
    return Adopted(contour.CreateTolerancedCopy(luaUsableTolerance(contour, tol)));
}
// Only the tolerance is adjusted by luaUsableTolerance; minDistance goes on exactly as the script
// gave it.
zdContour* PolygonizedCopyOf(const zdContour& contour, double tol, double minDistance) {
    return Adopted(contour.CreatePolygonizedCopy(luaUsableTolerance(contour, tol), minDistance));
}
// There is no contour yet to hand to luaUsableTolerance, so the tolerance goes to CreateCircle as
// given. Note the order: tolerance before z.
zdContour* Circle(double x, double y, double radius, double tol, double z) {
    return Adopted(zdContour::CreateCircle(x, y, radius, tol, z));
}

// Scripts get the area of the curves themselves, not of their polygon.
double ExactAreaOf(const zdContour& contour) {
    // The sign is dropped, so a signed area of -12.5 reads as 12.5. Scripts learn the direction
    // from IsClockwise and its relatives instead.
    return std::fabs(contour.ExactSignedArea());
}

double ToleranceOf(const zdContour& contour) {
    return contour.Tolerance();
}
// Stored as written; every operation floors it where it is used.
void SetToleranceOf(zdContour& contour, double tol) {
    contour.SetTolerance(tol);
}
gePoint3 StartPoint3DOf(const zdContour& contour) {
    return contour.StartPoint3D();
}
gePoint3 EndPoint3DOf(const zdContour& contour) {
    return contour.EndPoint3D();
}
// A copy: a script keeps the box after the contour has changed or gone.
geBox2 BoundsOf(const zdContour& contour) {
    return contour.BoundingBox2D();
}
double LengthOf(const zdContour& contour) {
    return contour.Length();
}
// Changes the script's contour in place, unlike the copying functions above, and reports success
// as a bool.
bool SmashAt(zdContour& contour, double tol, bool keepArcs) {
    return contour.Smash(luaUsableTolerance(contour, tol), keepArcs);
}
double LeadInLengthAt(const zdContour& contour, double tol) {
    return contour.GetLeadInLength(luaUsableTolerance(contour, tol));
}
// The flag has no effect.
bool CreateTabAt(zdContour& contour, const gePoint2& p, double length, double thickness, bool,
                 double maxDistance) {
    // The unnamed bool has to stay in the signature, because luabind matches calls by the number
    // and types of their arguments.
    return contour.CreateTab(p, length, thickness, maxDistance);
}
bool AddZMoves(zdContour& contour, bool triangular) {
    return contour.AddZMovesToTabs(triangular);
}
// The span index comes back as the second result; the parameter output is the program's (nil).
luaResults<gePoint2, int> ClosestPoint(const zdContour& contour, const gePoint2& p, int spanIndex,
                                       const luabind::object&, double tol) {
    gePoint2 closest;
    // spanIndex is this function's own copy of the script's number. Lua cannot pass an int by
    // reference, so the copy takes the output and goes back as a second result.
    contour.FindClosestPoint(closest, p, &spanIndex, nullptr, tol);
    return luaMakeResults(closest, spanIndex);
}

// A span handle fails once its span left the contour (removed, replaced or freed with it).
bool SpanStillIn(const void* owner, const void* part, const std::type_info& type, luaTieMemo& memo) {
    // Owner and part arrive untyped. The casts hold because TiedSpan, which installs this check,
    // ties a zdSpan to a zdContour; use the function for no other pair.
    const auto& contour = *static_cast<const zdContour*>(owner);
    const auto* span = static_cast<const zdSpan*>(part);
    // The quick path: with an unchanged list stamp the remembered position is still good, and one
    // lookup confirms the span. The stamp is compared first, so a position kept from an older
    // state of the list is never passed to GetAt.
    if (memo.stamp != contour.GetListStamp() || contour.GetAt(memo.Kept<zdSpanPosition>()) != span) {
        // The list has changed or the memo does not fit, so the span is searched for by its
        // address alone. It may have been freed by now and must not be dereferenced until the
        // search has found it.
        const zdSpanPosition at = contour.Find(span);
        if (!at)
            return false;
        // Keeps the new stamp and position together, so the next check of an unchanged contour
        // takes the quick path.
        memo.Keep(contour.GetListStamp(), at);
    }
    // Reading the type is allowed only here, once the span is known to be in the contour. It also
    // catches a new span of another class that was allocated at the address of a freed one, which
    // the pointer comparison alone would accept.
    return typeid(*span) == type;
}
// Every span handle of this module is made here, so they all share the SpanStillIn check. Callers
// may pass null, as SpanAt does for an unknown position.
luaTied<zdSpan> TiedSpan(zdSpan* span) {
    return luaTie<zdContour>(span, &SpanStillIn);
}

luaTied<zdSpan> FirstSpan(zdContour& contour) {
    return TiedSpan(contour.GetFirstSpan());
}
luaTied<zdSpan> LastSpan(zdContour& contour) {
    return TiedSpan(contour.GetLastSpan());
}
bool CanAppend(const zdContour& contour, const zdSpan& span) {
    return contour.CanAppendSpan(&span);
}

// The span stays the script's; the contour takes a copy.  A span the script does not own (one
// of a contour) is refused.
bool AppendSpanOf(lua_State* L, zdContour& contour, const zdSpan& span) {
    // Both tests come before the clone, so a refused span costs no copy and leaves the contour
    // unchanged.
    if (!luaScriptOwnsSpan(L, &span) || !contour.CanAppendSpan(&span))
        return false;
    return contour.AppendSpan(span.Clone());
}
// Moves the other contour's spans to the end; the script's `other` is left empty, never freed
// under it.  A contour the script does not own (a drawing object's) is refused.
bool AppendContourOf(lua_State* L, zdContour& contour, zdContour& other) {
    // Appending a contour to itself must be refused, since the RemoveAll below would then empty
    // the target too. An empty `other` also gives false, so a script cannot tell it from a
    // refusal.
    if (&other == &contour || other.IsEmpty() || !luaScriptOwnsContour(L, &other))
        return false;
    // A clone is appended first and `other` is emptied only after that succeeded, so a failed
    // append loses no spans.
    if (!contour.AppendContour(other.Clone()))
        return false;
    other.RemoveAll();
    return true;
}
bool AppendSpanAsLinesOf(zdContour& contour, const zdSpan& span, double tol) {
    // No ownership test is needed as in AppendSpanOf: the span is passed as const and only its
    // line version is added.
    return contour.AppendSpanAsLines(&span, luaUsableTolerance(contour, tol));
}
// Four functions share the script name LineTo, and luabind picks one by argument count and types:
// LineTo(Point2D(3, 4)) arrives here, LineTo(3, 4) in LineToXY. AppendPoint is split in the same
// way.
bool LineTo2D(zdContour& contour, const gePoint2& p) {
    return contour.LineTo(p.x, p.y);
}
bool LineTo3D(zdContour& contour, const gePoint3& p) {
    return contour.LineTo(p);
}
bool LineToXY(zdContour& contour, double x, double y) {
    return contour.LineTo(x, y);
}
bool LineToXYZ(zdContour& contour, double x, double y, double z) {
    return contour.LineTo(x, y, z);
}
bool ArcTo2D(zdContour& contour, const gePoint2& p, double bulge) {
    return contour.ArcTo(p, bulge);
}
bool ArcTo3D(zdContour& contour, const gePoint3& p, double bulge) {
    return contour.ArcTo(p, bulge);
}
// Differs from the bulge forms of ArcTo by its second argument, a point instead of a number, and
// by the third, which gives the direction.
bool ArcAbout(zdContour& contour, const gePoint2& p, const gePoint2& centre, bool anticlockwise) {
    return contour.ArcTo(p, centre, anticlockwise);
}
bool BezierTo2D(zdContour& contour, const gePoint2& p, const gePoint2& c1, const gePoint2& c2) {
    return contour.BezierTo(p, c1, c2);
}
// Only the end point carries a z; the control points are 2D in both BezierTo forms.
bool BezierTo3D(zdContour& contour, const gePoint3& p, const gePoint2& c1, const gePoint2& c2) {
    return contour.BezierTo(p, c1, c2);
}
bool AppendPoint2D(zdContour& contour, const gePoint2& p) {
    return contour.AppendPoint(p);
}
bool AppendPoint3D(zdContour& contour, const gePoint3& p) {
    return contour.AppendPoint(p);
}
bool AppendPointXY(zdContour& contour, double x, double y) {
    return contour.AppendPoint(x, y);
}
bool AppendPointXYZ(zdContour& contour, double x, double y, double z) {
    return contour.AppendPoint(x, y, z);
}
bool ReorderNear(zdContour& contour, const gePoint2& p) {
    return contour.ReorderStartPoint(p);
}
bool ReorderAt(zdContour& contour, int spanIndex, double parameter) {
    return contour.ReorderStartPoint(spanIndex, parameter);
}
// The span leaves the contour and becomes the script's, so this is registered with adopt(result).
// If nothing was removed, the empty pointer becomes nil.
zdSpan* ContourRemoveHeadOf(zdContour& contour) {
    return contour.RemoveHead().release();
}
zdSpan* ContourRemoveTailOf(zdContour& contour) {
    return contour.RemoveTail().release();
}

// A script position stands for the span itself and not for a place in the list. That is why
// FindSpan must look the span up again before a position can be used.
luaPosition* ContourHeadPositionOf(const zdContour& contour) {
    return luaPositionOf(contour.GetFirstSpan());
}
luaPosition* ContourTailPositionOf(const zdContour& contour) {
    return luaPositionOf(contour.GetLastSpan());
}
// The span at the position and the position moved on; nil and nil for a position that is not
// one of this contour's (stale, foreign or nil).
// Scripts run on the GUI thread; the memo only saves a search, never decides an answer.
thread_local luaWalkMemo<zdContour, zdSpan, zdSpanPosition> tSpanWalk;
// Turns the position back into a span pointer and asks the walk memo first; the lambda is the full
// search. The result is empty when this contour does not hold the span.
zdSpanPosition FindSpan(const zdContour& contour, const luaPosition* position) {
    return tSpanWalk.Find(contour, luaElementOf<zdSpan>(position),
                          [](const zdContour& list, const zdSpan* span) { return list.Find(span); });
}
// The direction is fixed at compile time; GetNext and GetPrev are the two instantiations.
template <bool forward>
luaResults<luaTied<zdSpan>, luaPosition*> ContourStep(zdContour& contour, const luaPosition* position) {
    zdSpanPosition at = FindSpan(contour, position);
    // An empty position must not reach GetNext or GetPrev, which start from it.
    if (!at)
        return luaMakeResults<luaTied<zdSpan>, luaPosition*>({}, nullptr);
    // Returns the span at `at` and moves `at` on. With spans A, B, C, a GetNext step from A yields
    // A and the position of B; from C it yields C and nil, which ends a script's loop.
    zdSpan* span = forward ? contour.GetNext(at) : contour.GetPrev(at);
    // The script will most likely ask for this position next, and remembering it saves that
    // search. Past the end there is nothing to remember.
    if (at)
        tSpanWalk.Remember(contour, at);
    return luaMakeResults<luaTied<zdSpan>, luaPosition*>(TiedSpan(span),
                                                         at ? luaPositionOf(contour.GetAt(at)) : nullptr);
}
luaTied<zdSpan> SpanAt(zdContour& contour, const luaPosition* position) {
    const zdSpanPosition at = FindSpan(contour, position);
    return TiedSpan(at ? contour.GetAt(at) : nullptr);
}

luabind::scope ContourClass() {
    using luabind::adopt;
    using luabind::class_;
    using luabind::result;
    // The base SerialObject must be registered before this class, which RegisterInterface does
    // ahead of the modules. Keep adopt(result) on exactly those functions that release a
    // unique_ptr: left out, the object leaks; added to a function returning something the contour
    // still owns, it would be deleted twice.
    return class_<zdContour, luabind::bases<SerialObject>>("Contour")
        .def(luabind::constructor<double>())
        .def("Clone", &ContourCloneOf, adopt(result))
        .def("CreateTolerancedCopy", &ContourTolerancedCopyOf, adopt(result))
        .def("CreatePolygonizedCopy", &PolygonizedCopyOf, adopt(result))
        .property("StartPoint3D", &StartPoint3DOf)
        .property("EndPoint3D", &EndPoint3DOf)
        .property("StartPoint2D", &zdContour::StartPoint2D)
        .property("EndPoint2D", &zdContour::EndPoint2D)
        .property("IsClockwise", &zdContour::IsClockwise)
        .property("IsCW", &zdContour::IsCW)
        .property("IsAntiClockwise", &zdContour::IsAntiClockwise)
        .property("IsCCW", &zdContour::IsCCW)
        .property("IsEmpty", &zdContour::IsEmpty)
        .property("Count", &zdContour::Count)
        .property("IsClosed", &zdContour::IsClosed)
        .property("IsOpen", &zdContour::IsOpen)
        .property("IsSinglePoint", &zdContour::IsSinglePoint)
        .property("ContainsBeziers", &zdContour::ContainsBeziers)
        .property("ContainsArcs", &zdContour::ContainsArcs)
        .property("Area", &ExactAreaOf)
        .property("Length", &LengthOf)
        .property("CentreOfGravity", &zdContour::CentreOfGravity)
        .property("Tolerance", &ToleranceOf, &SetToleranceOf)
        .property("BoundingBox2D", &BoundsOf)
        .property("BoundingBox3D", &zdContour::BoundingBox3D)
        .def("IsPointInside", &zdContour::IsPointInside)
        .def("ReorderStartPoint", &ReorderNear)
        .def("ReorderStartPoint", &ReorderAt)
        .def("SetZHeight", &zdContour::SetZHeight)
        .def("OffsetInZ", &zdContour::OffsetInZ)
        .def("Transform", &zdContour::Transform)
        .def("Smash", &SmashAt)
        .def("Reverse", &zdContour::Reverse)
        .def("GetLeadInLength", &LeadInLengthAt)
        .def("CreateTab", &CreateTabAt)
        .def("AddZMovesToTabs", &AddZMoves)
        .def("FindClosestPoint", &ClosestPoint)
        .def("InvalidateBoundingBox", &zdContour::InvalidateBoundingBox)
        .def("GetFirstSpan", &FirstSpan)
        .def("GetLastSpan", &LastSpan)
        .def("CanAppendContour", &zdContour::CanAppendContour)
        .def("CanAppendSpan", &CanAppend)
        .def("AppendSpan", &AppendSpanOf)
        .def("AppendContour", &AppendContourOf)
        .def("AppendSpanAsLines", &AppendSpanAsLinesOf)
        .def("AppendPoint", &AppendPoint2D)
        .def("AppendPoint", &AppendPoint3D)
        .def("AppendPoint", &AppendPointXY)
        .def("AppendPoint", &AppendPointXYZ)
        .def("LineTo", &LineTo2D)
        .def("LineTo", &LineTo3D)
        .def("LineTo", &LineToXY)
        .def("LineTo", &LineToXYZ)
        .def("ArcTo", &ArcTo2D)
        .def("ArcTo", &ArcTo3D)
        .def("ArcTo", &ArcAbout)
        .def("BezierTo", &BezierTo2D)
        .def("BezierTo", &BezierTo3D)
        .def("RemoveHead", &ContourRemoveHeadOf, adopt(result))
        .def("RemoveTail", &ContourRemoveTailOf, adopt(result))
        .def("GetHeadPosition", &ContourHeadPositionOf)
        .def("GetTailPosition", &ContourTailPositionOf)
        .def("GetNext", &ContourStep<true>)
        .def("GetPrev", &ContourStep<false>)
        .def("GetAt", &SpanAt)
        .def("MakeOffsetsSquare", &zdContour::MakeOffsetsSquare)
        .def("SetCanJoinToParent", &zdContour::SetCanJoinToParent);
}

// The wrappers take the contour by reference, which nil does not match, so the pointer passed on
// is not null. The contour is given afresh on each call.
gePoint2 CarriagePosition(const zdContourCarriage& carriage, const zdContour& contour) {
    return carriage.Position(&contour);
}
bool CarriageMove(zdContourCarriage& carriage, const zdContour& contour, double distance) {
    return carriage.Move(&contour, distance);
}
gePoint2 CarriageUpdate(zdContourCarriage& carriage, const zdContour& contour, const gePoint2& p) {
    return carriage.UpdatePosition(&contour, p);
}

luabind::scope CarriageAndCircle() {
    using luabind::class_;
    // The two constructors are told apart by their arguments: a contour with a point, or an
    // integer with a number. The comma joins the class and the free function CreateCircle into one
    // scope.
    return class_<zdContourCarriage, SerialObject>("ContourCarriage")
               .def(luabind::constructor<const zdContour*, const gePoint2&>())
               .def(luabind::constructor<int, double>())
               .property("IsInvalid", &zdContourCarriage::IsInvalid)
               .property("SpanIndex", &zdContourCarriage::SpanIndex)
               .property("SpanParameter", &zdContourCarriage::SpanParameter)
               .def("Position", &CarriagePosition)
               .def("Move", &CarriageMove)
               .def("UpdatePosition", &CarriageUpdate),
           luabind::def("CreateCircle", &Circle, luabind::adopt(luabind::result));
}

bool RegisterContours(lua_State* L) {
    if (!L)
        return false;
    // The inner parentheses are needed: operator[] takes one scope, and luabind's comma operator
    // builds it from the two.
    luabind::module(L)[(ContourClass(), CarriageAndCircle())];
    return true;
}

// Functions above take and return zdSpan objects, which luabind can convert only once that class
// is registered, hence the named module.
const luaBindingModule kContourModule("luaContour", &RegisterContours, {"luaSpan"});
} // namespace
