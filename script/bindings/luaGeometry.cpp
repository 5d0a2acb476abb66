// The "luaGeometry" binding module: the program's point, vector, box and 2D matrix value types
// and the free functions on them.  Script objects hold their own copies; every operator pushes
// a new script-owned value.
#include "geometry/geBox2.h"
#include "geometry/geBox3.h"
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "geometry/gePointFunctions.h"
#include "geometry/geVector2.h"
#include "geometry/geVector3.h"
#include "script/luaBindingRegistry.h"

#include <luabind/luabind.hpp>

namespace {
// Operators are named metamethods with the operand types as their overloads; the binding layer
// picks one by the Lua types of both operands.
geVector2 PointDifference2(const gePoint2& a, const gePoint2& b) {
    // Two points give a vector: (5, 7) - (2, 3) is (3, 4). Registered as __sub next to
    // PointMinusVector2, so the right operand decides whether a script gets a vector or a point.
    return a - b;
}
gePoint2 PointPlusVector2(const gePoint2& p, const geVector2& v) {
    // The point has to stand on the left. No __add overload takes a vector first and a point
    // second, so scripts write p + v.
    return p + v;
}
gePoint2 PointMinusVector2(const gePoint2& p, const geVector2& v) {
    // Moves the point back along the vector and stays a point: (5, 7) minus the vector (2, 3) is
    // the point (3, 4).
    return p - v;
}
geVector3 PointDifference3(const gePoint3& a, const gePoint3& b) {
    return a - b;
}
gePoint3 PointPlusVector3(const gePoint3& p, const geVector3& v) {
    return p + v;
}
gePoint3 PointMinusVector3(const gePoint3& p, const geVector3& v) {
    // Shares __sub with PointDifference3, as in 2D: the right operand's type selects the overload.
    return p - v;
}
geVector2 VectorSum2(const geVector2& a, const geVector2& b) {
    return a + b;
}
geVector2 VectorDifference2(const geVector2& a, const geVector2& b) {
    return a - b;
}
geVector2 ScaledVector2(double s, const geVector2& v) {
    // The number comes first, so scripts write 2 * v, giving (6, 8) for (3, 4). A number has no
    // __mul of its own, so Lua takes the metamethod of the right operand. No overload accepts v *
    // 2.
    return s * v;
}
geVector2 NegatedVector2(const geVector2& v) {
    return -v;
}
geVector3 VectorSum3(const geVector3& a, const geVector3& b) {
    return a + b;
}
geVector3 VectorDifference3(const geVector3& a, const geVector3& b) {
    return a - b;
}
geVector3 ScaledVector3(double s, const geVector3& v) {
    // As in 2D, only the form with the number on the left is registered.
    return s * v;
}
geVector3 NegatedVector3(const geVector3& v) {
    return -v;
}
double DotOfVector3(const geVector3& a, const geVector3& b) {
    return a.Dot(b);
}
double DotOfVector3AndPoint(const geVector3& a, const gePoint3& b) {
    // Treats the point as the vector from the origin to it: (1, 2, 3) with the point (4, 5, 6)
    // gives 4 + 10 + 18 = 32. Registered as a second Dot, so scripts need not convert the point
    // first.
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
geVector3& NormalizeVector3(geVector3& v) {
    // The length is taken once, before any component changes; reading it again after x was divided
    // would give a wrong divisor for y and z. (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    // The vector must have a length above zero.
    const double length = v.Length();
    v.x /= length;
    v.y /= length;
    v.z /= length;
    // Refers to the caller's own vector, which was changed in place; no new vector is made, unlike
    // with the operators.
    return v;
}

geMatrix3 MatrixSum(const geMatrix3& a, const geMatrix3& b) {
    return a + b;
}
geMatrix3 MatrixDifference(const geMatrix3& a, const geMatrix3& b) {
    return a - b;
}
// One of four __mul overloads of Matrix2D. The matrix is the left operand in each, and the right
// one (matrix, vector, 2D or 3D point) selects the function and the result type.
geMatrix3 MatrixProduct(const geMatrix3& a, const geMatrix3& b) {
    return a * b;
}
// A vector goes through the whole matrix, divided by the third row's result.
geVector2 MatrixTimesVector(const geMatrix3& m, const geVector2& v) {
    // The vector is handed over as if it were a point, so the matrix's translation counts too: a
    // shift by (10, 0) turns the vector (1, 2) into (11, 2). Code that wants only the direction
    // turned must not rely on this operator.
    const gePoint2 mapped = m.ProjectPoint({v.x, v.y});
    return {mapped.x, mapped.y};
}
gePoint2 MatrixTimesPoint2(const geMatrix3& m, const gePoint2& p) {
    // Points use the matrix type's own operator, not the ProjectPoint call made for vectors.
    return m * p;
}
gePoint3 MatrixTimesPoint3(const geMatrix3& m, const gePoint3& p) {
    return m * p;
}

// The 3D box grows on all three axes (an empty box stays empty).
void ExpandBox3(geBox3& box, double d) {
    // Moving the limits of an invalid box could make it look like a real one, so it is left
    // untouched.
    if (box.IsInvalid())
        return;
    // Each side moves by d, so every length grows by 2d: with d = 1 the range 0 to 10 becomes -1
    // to 11, a length of 12. A negative d shrinks the box.
    box.min.x -= d;
    box.min.y -= d;
    box.min.z -= d;
    box.max.x += d;
    box.max.y += d;
    box.max.z += d;
}
bool IsBox3Inside(const geBox3& box, const geBox3& other) {
    // True when `other` lies wholly within `box`. Shared faces count because the comparisons
    // include equality, so a box is inside itself. On one axis, 0 to 10 holds 0 to 4 but not 8 to
    // 12. Registered as an IsInside overload beside geBox3's own.
    return box.min.x <= other.min.x && box.min.y <= other.min.y && box.min.z <= other.min.z &&
           box.max.x >= other.max.x && box.max.y >= other.max.y && box.max.z >= other.max.z;
}

gePoint3 ParameterPoint3(const gePoint3& a, const gePoint3& b, double t) {
    // t = 0 gives a and t = 1 gives b; t = 0.25 between (0, 0, 0) and (8, 4, 0) gives (2, 1, 0). t
    // is not clamped, so values outside 0 to 1 land on the line beyond the two points.
    return a + t * (b - a);
}
// The parameter output is the program's, never the script's: scripts pass nil.
geVector2 PointOntoLine(const gePoint2& p, const gePoint2& a, const gePoint2& b, bool unbounded,
                        const luabind::object&) {
    // The last argument is taken as a plain luabind object, which accepts nil, and is then
    // ignored. It must stay in the signature, or calls with five arguments would match no
    // overload.
    return PointOntoLineVector(p, a, b, unbounded);
}
geVector3 CrossProductOf(const geVector3& a, const geVector3& b) {
    // The order of the operands matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping
    // them flips the sign.
    return Cross(a, b);
}
double DotProductOf(const geVector3& a, const geVector3& b) {
    // Dot also has a 2D version, as the cast in VectorClasses shows; this wrapper settles on the
    // 3D one, so the registration needs no cast.
    return Dot(a, b);
}

luabind::scope PointClasses() {
    using luabind::class_;
    // X and x are two names for the same member, so writing p.X also changes p.x. Set is
    // overloaded on Point3D, and its address is ambiguous without the casts. IsInvalid is a method
    // here, called as p:IsInvalid(), whereas the boxes have it as a property.
    return class_<gePoint2>("Point2D")
               .def(luabind::constructor<>())
               .def(luabind::constructor<double, double>())
               .def(luabind::constructor<const gePoint2&>())
               .def_readwrite("X", &gePoint2::x)
               .def_readwrite("Y", &gePoint2::y)
               .def_readwrite("x", &gePoint2::x)
               .def_readwrite("y", &gePoint2::y)
               .def("Set", static_cast<void (gePoint2::*)(double, double)>(&gePoint2::Set))
               .def("IsInvalid", &gePoint2::IsInvalid)
               .def("SetInvalid", &gePoint2::SetInvalid)
               .def("IsCoincident", &gePoint2::IsCoincident)
               .def("__sub", &PointDifference2)
               .def("__add", &PointPlusVector2)
               .def("__sub", &PointMinusVector2),
           class_<gePoint3>("Point3D")
               .def(luabind::constructor<>())
               .def(luabind::constructor<double, double, double>())
               .def(luabind::constructor<const gePoint3&>())
               .def(luabind::constructor<const gePoint2&, double>())
               .def_readwrite("X", &gePoint3::x)
               .def_readwrite("Y", &gePoint3::y)
               .def_readwrite("Z", &gePoint3::z)
               .def_readwrite("x", &gePoint3::x)
               .def_readwrite("y", &gePoint3::y)
               .def_readwrite("z", &gePoint3::z)
               .def("Set", static_cast<void (gePoint3::*)(double, double, double)>(&gePoint3::Set))
               .def("Set", static_cast<void (gePoint3::*)(const gePoint2&, double)>(&gePoint3::Set))
               .def("IsInvalid", &gePoint3::IsInvalid)
               .def("SetInvalid", &gePoint3::SetInvalid)
               .def("IsCoincident", &gePoint3::IsCoincident)
               .def("__sub", &PointDifference3)
               .def("__add", &PointPlusVector3)
               .def("__sub", &PointMinusVector3);
}

luabind::scope VectorClasses() {
    using luabind::class_;
    // The 2D Dot is a free function bound as a method: luabind passes the object as the first
    // parameter, so a:Dot(b) calls Dot(a, b). Length and LengthSq have no setter and follow from
    // the components. Normalize is the class's own in 2D but NormalizeVector3 in 3D.
    return class_<geVector2>("Vector2D")
               .def(luabind::constructor<>())
               .def(luabind::constructor<double, double>())
               .def(luabind::constructor<const geVector2&>())
               .def_readwrite("X", &geVector2::x)
               .def_readwrite("Y", &geVector2::y)
               .def_readwrite("x", &geVector2::x)
               .def_readwrite("y", &geVector2::y)
               .property("Length", &geVector2::Length)
               .property("LengthSq", &geVector2::LengthSq)
               .def("Set", &geVector2::Set)
               .def("IsInvalid", &geVector2::IsInvalid)
               .def("SetInvalid", &geVector2::SetInvalid)
               .def("Normalize", &geVector2::Normalize)
               .def("NormalTo", &geVector2::NormalTo)
               .def("Dot", static_cast<double (*)(const geVector2&, const geVector2&)>(&Dot))
               .def("Cross", &geVector2::Cross)
               .def("__add", &VectorSum2)
               .def("__sub", &VectorDifference2)
               .def("__mul", &ScaledVector2)
               .def("__unm", &NegatedVector2),
           class_<geVector3>("Vector3D")
               .def(luabind::constructor<>())
               .def(luabind::constructor<double, double, double>())
               .def(luabind::constructor<const geVector3&>())
               .def_readwrite("X", &geVector3::x)
               .def_readwrite("Y", &geVector3::y)
               .def_readwrite("Z", &geVector3::z)
               .def_readwrite("x", &geVector3::x)
               .def_readwrite("y", &geVector3::y)
               .def_readwrite("z", &geVector3::z)
               .property("Length", &geVector3::Length)
               .property("LengthSq", &geVector3::LengthSq)
               .def("Set", &geVector3::Set)
               .def("Dot", &DotOfVector3)
               .def("Dot", &DotOfVector3AndPoint)
               .def("Cross", &geVector3::Cross)
               .def("IsInvalid", &geVector3::IsInvalid)
               .def("SetInvalid", &geVector3::SetInvalid)
               .def("Normalize", &NormalizeVector3)
               .def("__add", &VectorSum3)
               .def("__sub", &VectorDifference3)
               .def("__mul", &ScaledVector3)
               .def("__unm", &NegatedVector3);
}

luabind::scope BoxClasses() {
    using luabind::class_;
    // Limits, lengths and corners are read-only properties; scripts change a box through Merge,
    // Expand and SetInvalid. The casts choose among C++ overloads, and luabind then chooses among
    // the registered ones by argument types. The last Box3D Intersects takes two non-const points,
    // bound to the script's own Point3D objects, so what the call writes there is visible to the
    // script afterwards.
    return class_<geBox2>("Box2D")
               .def(luabind::constructor<>())
               .def(luabind::constructor<const gePoint2&, const gePoint2&>())
               .def(luabind::constructor<const geBox2&>())
               .property("MinX", &geBox2::MinX)
               .property("MinY", &geBox2::MinY)
               .property("MaxX", &geBox2::MaxX)
               .property("MaxY", &geBox2::MaxY)
               .property("XLength", &geBox2::XLength)
               .property("YLength", &geBox2::YLength)
               .property("MaxLength", &geBox2::MaxLength)
               .property("MinLength", &geBox2::MinLength)
               .property("BLC", &geBox2::BLC)
               .property("BRC", &geBox2::BRC)
               .property("TRC", &geBox2::TRC)
               .property("TLC", &geBox2::TLC)
               .property("Centre", &geBox2::Centre)
               .property("Center", &geBox2::Center)
               .property("IsInvalid", &geBox2::IsInvalid)
               .def("SetInvalid", &geBox2::SetInvalid)
               .def("Merge", static_cast<void (geBox2::*)(double, double)>(&geBox2::Merge))
               .def("Merge", static_cast<void (geBox2::*)(const gePoint2&)>(&geBox2::Merge))
               .def("Merge", static_cast<void (geBox2::*)(const geBox2&)>(&geBox2::Merge))
               .def("Expand", &geBox2::Expand)
               .def("IsInside",
                    static_cast<bool (geBox2::*)(const gePoint2&, double) const>(&geBox2::IsInside))
               .def("IsInside", static_cast<bool (geBox2::*)(const geBox2&) const>(&geBox2::IsInside))
               .def("IsInsideOrOn", &geBox2::IsInsideOrOn)
               .def("Intersects",
                    static_cast<bool (geBox2::*)(const geBox2&, bool, double) const>(&geBox2::Intersects)),
           class_<geBox3>("Box3D")
               .def(luabind::constructor<>())
               .def(luabind::constructor<const gePoint3&, const gePoint3&>())
               .def(luabind::constructor<const geBox3&>())
               .property("MinX", &geBox3::MinX)
               .property("MinY", &geBox3::MinY)
               .property("MinZ", &geBox3::MinZ)
               .property("MaxX", &geBox3::MaxX)
               .property("MaxY", &geBox3::MaxY)
               .property("MaxZ", &geBox3::MaxZ)
               .property("XLength", &geBox3::XLength)
               .property("YLength", &geBox3::YLength)
               .property("ZLength", &geBox3::ZLength)
               .property("MaxLength", &geBox3::MaxLength)
               .property("MinLength", &geBox3::MinLength)
               .property("BLC", &geBox3::BLC)
               .property("BRC", &geBox3::BRC)
               .property("TRC", &geBox3::TRC)
               .property("TLC", &geBox3::TLC)
               .property("Centre", &geBox3::Centre)
               .property("Center", &geBox3::Center)
               .property("IsInvalid", &geBox3::IsInvalid)
               .def("SetInvalid", &geBox3::SetInvalid)
               .def("Merge", static_cast<void (geBox3::*)(double, double, double)>(&geBox3::Merge))
               .def("Merge", static_cast<void (geBox3::*)(const gePoint3&)>(&geBox3::Merge))
               .def("Merge", static_cast<void (geBox3::*)(const geBox3&)>(&geBox3::Merge))
               .def("Expand", &ExpandBox3)
               .def("IsInside", &geBox3::IsInside)
               .def("IsInside", &IsBox3Inside)
               .def("IsInsideOrOn", &geBox3::IsInsideOrOn)
               .def("Intersects",
                    static_cast<bool (geBox3::*)(const geBox3&, bool, double) const>(&geBox3::Intersects))
               .def("Intersects", static_cast<bool (geBox3::*)(const gePoint3&, const geVector3&, gePoint3&,
                                                               gePoint3&) const>(&geBox3::Intersects));
}

luabind::scope MatrixClassAndFunctions() {
    using luabind::class_;
    using luabind::def;
    using P2 = const gePoint2&;
    using P3 = const gePoint3&;
    // Matrix2D shows scripts no elements, so they obtain matrices from the functions
    // IdentityMatrix2D, TranslationMatrix2D, RotationMatrix2D and ScalingMatrix2D and combine them
    // with the operators. P2 and P3 only shorten the casts, which are needed wherever a C++ name
    // has several overloads. A new overload of a function listed without a cast makes its address
    // ambiguous and calls for one here.
    return class_<geMatrix3>("Matrix2D")
               .def(luabind::constructor<>())
               .def("__add", &MatrixSum)
               .def("__sub", &MatrixDifference)
               .def("__mul", &MatrixProduct)
               .def("__mul", &MatrixTimesVector)
               .def("__mul", &MatrixTimesPoint2)
               .def("__mul", &MatrixTimesPoint3),
           def("IdentityMatrix2D", &IdentityMatrix2D), def("TranslationMatrix2D", &TranslationMatrix2D),
           def("RotationMatrix2D", &RotationMatrix2D),
           def("ScalingMatrix2D", static_cast<geMatrix3 (*)(const geVector2&)>(&ScalingMatrix2D)),
           def("ScalingMatrix2D", static_cast<geMatrix3 (*)(P2, const geVector2&)>(&ScalingMatrix2D)),
           def("ParameterPoint", static_cast<gePoint2 (*)(P2, P2, double)>(&ParameterPoint)),
           def("ParameterPoint", &ParameterPoint3),
           def("MidPoint", static_cast<gePoint2 (*)(P2, P2)>(&MidPoint)),
           def("MidPoint", static_cast<gePoint3 (*)(P3, P3)>(&MidPoint)),
           def("DistBetweenPointsSq", static_cast<double (*)(P2, P2)>(&DistBetweenPointsSq)),
           def("DistBetweenPointsSq", static_cast<double (*)(P3, P3)>(&DistBetweenPointsSq)),
           def("SideOfPointOnLine", &SideOfPointOnLine), def("PointIsLeftOfLine", &PointIsLeftOfLine),
           def("PointIsRightOfLine", &PointIsRightOfLine),
           def("ClosestParameterOnLine", &ClosestParameterOnLine), def("PointOntoLineVector", &PointOntoLine),
           def("AngleCCWBetween", &AngleCCWBetween), def("CrossProduct", &CrossProductOf),
           def("DotProduct", &DotProductOf);
}

bool RegisterGeometry(lua_State* L) {
    if (!L)
        return false;
    // The four helpers each return one scope, and the commas inside the extra parentheses join
    // them, because operator[] accepts a single scope. A new group of classes is added by putting
    // its function in this list.
    luabind::module(L)[(PointClasses(), VectorClasses(), BoxClasses(), MatrixClassAndFunctions())];
    return true;
}

// Nothing here uses a class of another module, so no module is named as needed. The dependence
// runs the other way: the contour functions, for example, take and return the point and box types
// registered here.
const luaBindingModule kGeometryModule("luaGeometry", &RegisterGeometry);
} // namespace
