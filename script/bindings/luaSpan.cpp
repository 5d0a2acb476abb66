// The "luaSpan" binding module: the span classes, their kinds as constants of Span, the bulge
// helpers and the casts between span classes.
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdLineSpan.h"
#include "geometry/zdSpan.h"
#include "geometry/zdTabLineSpan.h"
#include "platform/SerialObject.h"
#include "script/bindings/luaVectorSupport.h"
#include "script/luaBindingPolicy.h"
#include "script/luaBindingRegistry.h"

#include <luabind/luabind.hpp>

namespace {
// Exposes spans to Lua as a class tree with Span at its root. Small free functions adapt C++
// signatures to scripts, for example by filling in output pointers, turning an enum into a number
// or lifting 2D points to 3D. SpanClass binds what the kinds share; SpanKindClasses adds the
// derived classes, the bulge helpers and the casts, and RegisterSpans joins the two, base first.
// Ownership differs by route: a clone belongs to the script, while a cast result is another handle
// on the same span.
int SpanKindOf(const zdSpan& span) {
    return int(span.Type());
}
zdSpan* SpanCloneOf(const zdSpan& span) {
    // release gives up C++ ownership of the copy, and the adopt policy on the Clone binding hands
    // it to Lua's collector. The two belong together: without adopt the copy would leak.
    return span.Clone().release();
}
// A tolerance of 0 or below measures at 0.01.
double SpanLengthAt(const zdSpan& span, double tol) {
    // NaN also ends up at 0.01, since a comparison with NaN is false; a tol of 0.5 is used as
    // given.
    return span.GetLength(tol > 0.0 ? tol : 0.01);
}
// The parameter output is the program's: scripts pass nil.  The closest point goes into the
// given point when there is one.
double ClosestDistSqTo(const zdSpan& span, const gePoint2& p, const luabind::object&, gePoint2* closest,
                       double tol) {
    // The unnamed luabind::object accepts a Lua value of any type and is ignored; it only keeps
    // the argument's place in the script call.
    return span.ClosestDistSq(p, nullptr, closest, tol);
}
gePoint2 SpanPointAt(const zdSpan& span, double t, double tol) {
    return span.PointAtParameter(t, tol);
}
double RadiusAndCentreOf(const zdArcSpan& arc, gePoint3* centre) {
    return arc.RadiusAndCentre(centre);
}
double SweepOf(const zdArcSpan& arc, const luabind::object&, gePoint3* centre) {
    return arc.CalculateArcAngleInRadians(nullptr, centre);
}
double BulgeFromMid(const gePoint2& start, const gePoint2& end, const gePoint2& mid) {
    // All three points get z 0, so only their x and y can affect the bulge.
    return ArcBulgeFromMidPoint(gePoint3(start, 0.0), gePoint3(end, 0.0), gePoint3(mid, 0.0));
}
double BulgeFromRadius(const gePoint3& start, const gePoint3& end, double radius, const gePoint2& centre) {
    // A 2D centre has no height, so it takes the start point's: start z 5 with centre (2, 3) gives
    // (2, 3, 5). The end point keeps its own z.
    return ArcBulgeFromRadiusAndCentre(start, end, radius, gePoint3(centre, start.z));
}

double ThicknessOf(const zdTabLineSpan& span) {
    return span.Thickness();
}
void SetThicknessOf(zdTabLineSpan& span, double thickness) {
    span.SetThickness(thickness);
}
double StartZParameterOf(const zdTabLineSpan& span) {
    return span.StartZParameter();
}
double EndZParameterOf(const zdTabLineSpan& span) {
    return span.EndZParameter();
}
bool Is3DTab(const zdTabLineSpan& span) {
    return span.Is3D();
}
void SetTabParameters(zdTabLineSpan& span, double start, double end) {
    span.Set3dTabParameters(start, end);
}
void ApplyTabZ(zdTabLineSpan& span, bool absolute) {
    span.ApplyZParameters(absolute);
}

// The same object as the asked class, or nil: not a copy, the span's owner keeps it.
template <class T> T* CastSpan(zdSpan* span) {
    // A null span gives null, so nil comes back as nil. Derived objects pass too: a TabLineSpan
    // casts to LineSpan as well. The result must not be used once the span's owner has deleted it.
    return dynamic_cast<T*>(span);
}

luabind::scope SpanClass() {
    using luabind::class_;
    using luabind::value;
    // The Kind numbers are literals, not taken from zdSpanType, while the Type property returns
    // the enum's own value. A change to that enum must be repeated here, or comparisons such as
    // span.Type == Span.Arc go wrong.
    return class_<zdSpan, SerialObject>("Span")
        .def(luabind::constructor<const gePoint3&>())
        .enum_("Kind")[(value("Undefined", -1), value("Arc", 0), value("NormalLine", 1),
                        value("TempLine1", 2), value("TempLine2", 3), value("TempLine3", 4),
                        value("Point", 5), value("Bezier", 6), value("TabLine", 7), value("LeadInLine", 8),
                        value("LeadOutLine", 9), value("OvercutLine", 10), value("LeadInArc", 11))]
        .property("StartPoint3D", &zdSpan::StartPoint3D)
        .property("EndPoint3D", &zdSpan::EndPoint3D)
        .property("StartPoint2D", &zdSpan::StartPoint2D)
        .property("EndPoint2D", &zdSpan::EndPoint2D)
        .property("Type", &SpanKindOf)
        .property("IsLineType", &zdSpan::IsLineType)
        .property("IsArcType", &zdSpan::IsArcType)
        .property("IsBezierType", &zdSpan::IsBezierType)
        .property("IsLeadInType", &zdSpan::IsLeadInType)
        .property("IsLeadOutType", &zdSpan::IsLeadOutType)
        .property("IsOvercutType", &zdSpan::IsOvercutType)
        .property("NumberOfControlPoints", &zdSpan::NumberOfControlPoints)
        .def("Clone", &SpanCloneOf, luabind::adopt(luabind::result))
        .def("StartVector", &zdSpan::StartVector)
        .def("EndVector", &zdSpan::EndVector)
        .def("Reverse", &zdSpan::Reverse)
        .def("GetLength", &SpanLengthAt)
        .def("ChordLength", &zdSpan::ChordLength)
        .def("ClosestDistSq", &ClosestDistSqTo)
        .def("PointAtParameter", &SpanPointAt)
        .def("SetStartPoint3D", &zdSpan::SetStartPoint3D)
        .def("SetEndPoint3D", &zdSpan::SetEndPoint3D)
        .def("SetStartPoint2D", &zdSpan::SetStartPoint2D)
        .def("SetEndPoint2D", &zdSpan::SetEndPoint2D)
        .def("GetControlPointPosition", &zdSpan::GetControlPointPosition)
        .def("MoveControlPoint", &zdSpan::MoveControlPoint);
}

luabind::scope SpanKindClasses() {
    using luabind::class_;
    using P3 = const gePoint3&;
    using P2 = const gePoint2&;
    // Overloads are told apart by argument count and type: for ArcSpan, a number in third place
    // picks the double form, a gePoint2 the P2 form, and a gePoint3 followed by a boolean the
    // four-argument form. zdLineSpan stands before zdTabLineSpan because a base must be registered
    // ahead of its derived class.
    return class_<zdLineSpan, zdSpan>("LineSpan")
               .def(luabind::constructor<P3, P3>())
               .def(luabind::constructor<P3, P3, zdSpanType>())
               .def("ClosestParameterToPoint", &zdLineSpan::ClosestParameterToPoint),
           class_<zdArcSpan, zdSpan>("ArcSpan")
               .def(luabind::constructor<P3, P3, double>())
               .def(luabind::constructor<P3, P3, P3, bool>())
               .def(luabind::constructor<P3, P3, P2>())
               .property("Bulge", &zdArcSpan::Bulge)
               .property("IsAntiClockwise", &zdArcSpan::IsAntiClockwise)
               .property("IsCCW", &zdArcSpan::IsCCW)
               .property("IsClockwise", &zdArcSpan::IsClockwise)
               .property("IsCW", &zdArcSpan::IsCW)
               .def("SetBulge", &zdArcSpan::SetWideBulge)
               .def("RadiusAndCentre", &RadiusAndCentreOf)
               .def("ArcMidPoint", &zdArcSpan::ArcMidPoint)
               .def("CalculateArcAngleInRadians", &SweepOf),
           class_<zdBezierSpan, zdSpan>("BezierSpan").def(luabind::constructor<P3, P3, P2, P2>()),
           class_<zdTabLineSpan, zdLineSpan>("TabLineSpan")
               .def(luabind::constructor<P3, P3, double>())
               .property("Thickness", &ThicknessOf, &SetThicknessOf)
               .property("StartZParameter", &StartZParameterOf)
               .property("EndZParameter", &EndZParameterOf)
               .property("Is3D", &Is3DTab)
               .def("Set3dTabParameters", &SetTabParameters)
               .def("ApplyZParameters", &ApplyTabZ),
           luabind::def("ArcBulgeFromMidPoint", &BulgeFromMid),
           luabind::def("ArcBulgeFromRadiusAndCentre", &BulgeFromRadius),
           luabind::def("CastSpanToLineSpan", &CastSpan<zdLineSpan>),
           luabind::def("CastSpanToArcSpan", &CastSpan<zdArcSpan>),
           luabind::def("CastSpanToBezierSpan", &CastSpan<zdBezierSpan>),
           luabind::def("CastSpanToTabLineSpan", &CastSpan<zdTabLineSpan>);
}

bool RegisterSpans(lua_State* L) {
    if (!L)
        return false;
    luabind::module(L)[(SpanClass(), SpanKindClasses())];
    return true;
}

// Span calls take gePoint2 and gePoint3 values, which this module does not register itself;
// scripts can make those calls only once luabind knows both types.
const luaBindingModule kSpanModule("luaSpan", &RegisterSpans, {"luaGeometry"});
} // namespace
