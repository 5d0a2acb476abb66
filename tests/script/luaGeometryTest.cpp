/*
 * Runs short Lua snippets against the geometry types and functions offered to scripts and compares
 * the results as text. A table row holds setup code, an expression and the expected string, and
 * ExpectCases, inherited from luaEvalTest, works through a whole table. Because the comparison is
 * textual, the number format matters as well: whole values are expected without a decimal point.
 */
#include "luaScriptEval.h"

namespace luaGeometryTest {

class GeometryScript : public luaEvalTest {};

// (x, y) of a 2D value, (x, y, z) of a 3D one.
#define XY(v) "(" v ").x .. ',' .. (" v ").y"
// Both macros expand to Lua source, not to a value: XYZ("p") becomes (p).x .. ',' .. (p).y .. ','
// .. (p).z. The argument must be a string literal, since the pieces are joined at compile time,
// and Lua evaluates it once per coordinate.
#define XYZ(v) "(" v ").x .. ',' .. (" v ").y .. ',' .. (" v ").z"

// Upper and lower case reach the same coordinate: a write to p.y is read back as p.Y. IsCoincident
// is strict, so a distance equal to the tolerance of 1 is false and 0.5 is true. Subtracting two
// points gives a vector: (3,4) - (1,1) = (2,3), whose length, the root of 13, is printed with
// Lua's 14 significant digits, the final zero dropped.
const luaEvalCase kPoints[] = {
    {"", "Point2D():IsInvalid()", "true"},
    {"local p = Point2D(1, 2)", "p.X .. ',' .. p.x", "1,1"},
    {"local p = Point2D(1, 2); p.y = 5", "p.Y", "5"},
    {"local p = Point3D(Point2D(1, 2), 7)", XYZ("p"), "1,2,7"},
    {"local p = Point3D(); p:Set(Point2D(3, 4), 5)", XYZ("p"), "3,4,5"},
    {"", "Point2D(0, 0):IsCoincident(Point2D(1, 0), 1)", "false"},
    {"", "Point2D(0, 0):IsCoincident(Point2D(0.5, 0), 1)", "true"},
    {"local v = Point2D(3, 4) - Point2D(1, 1)", XY("v") " .. ' ' .. v.Length", "2,3 3.605551275464"},
    {"local p = Point2D(3, 4) + Vector2D(1, 1)", XY("p"), "4,5"},
    {"local p = Point2D(3, 4) - Vector2D(1, 1)", XY("p"), "2,3"},
    {"local v = Point3D(3, 4, 5) - Point3D(1, 1, 1)", XYZ("v"), "2,3,4"},
    {"local p = Point3D(3, 4, 5) + Vector3D(1, 1, 1)", XYZ("p"), "4,5,6"},
};
TEST_F(GeometryScript, Points) {
    ExpectCases(kPoints);
}

// SetInvalid overwrites x with the largest double and leaves y and z alone, hence "true,2,3".
// Normalize returns the vector it was called on, not a copy, so setting w.x to 9 shows in v.x.
// NormalTo turns clockwise, (1,2) to (2,-1), and the cross product of two 2D vectors is a 3D one.
// A number may stand before a vector but not after it: the last row expects an error.
const luaEvalCase kVectors[] = {
    {"", "Vector3D():IsInvalid()", "true"},
    {"local v = Vector3D(); v:Set(1, 2, 3); v:SetInvalid()",
     "tostring(v.x == 1.7976931348623157e308) .. ',' .. v.y .. ',' .. v.z", "true,2,3"},
    {"local v = Vector2D(3, 4)", "v.Length .. ',' .. v.LengthSq", "5,25"},
    {"local v = Vector2D(3, 4); local w = v:Normalize(); w.x = 9", "v.x", "9"},
    {"local v = Vector2D(1, 2):NormalTo()", XY("v"), "2,-1"},
    {"", "Vector2D(1, 2):Dot(Vector2D(3, 4))", "11"},
    {"local c = Vector2D(1, 0):Cross(Vector2D(0, 1))", XYZ("c"), "0,0,1"},
    {"local v = 2 * Vector2D(1, 2)", XY("v"), "2,4"},
    {"local v = -Vector2D(1, 2)", XY("v"), "-1,-2"},
    {"local v = Vector2D(1, 2) + Vector2D(1, 1) - Vector2D(0, 3)", XY("v"), "2,0"},
    {"local v = 2 * Vector3D(1, 2, 3)", XYZ("v"), "2,4,6"},
    {"local v = -Vector3D(1, 2, 3)", XYZ("v"), "-1,-2,-3"},
    {"", "Vector3D(1, 2, 3):Dot(Point3D(1, 1, 1))", "6"},
    {"local c = CrossProduct(Vector3D(1, 0, 0), Vector3D(0, 1, 0))", XYZ("c"), "0,0,1"},
    {"", "DotProduct(Vector3D(1, 2, 3), Vector3D(4, 5, 6))", "32"},
    {"local v = Vector3D(0, 3, 4):Normalize()", XYZ("v"), "0,0.6,0.8"},
    {"local ok = pcall(function() return Vector2D(1, 2) * 2 end)", "ok", "false"},
};
TEST_F(GeometryScript, Vectors) {
    ExpectCases(kVectors);
}

// A new box is invalid but has length 0; the first merged point sets both corners, and merging an
// empty box changes nothing. Corners may be given in any order. Expand moves both sides, so a
// width of 4 grows to 6. In the 2D Intersects row the gap between the boxes, from x = 1 to x = 2,
// equals the tolerance of 1, so the flag alone decides the answer.
const luaEvalCase kBoxes[] = {
    {"local b = Box2D()", "tostring(b.IsInvalid) .. ',' .. b.XLength", "true,0"},
    {"local b = Box2D(); b:Merge(1, 1)", "b.MinX .. ',' .. b.MaxY", "1,1"},
    {"local b = Box2D(); b:Merge(1, 1); b:Merge(Box2D())",
     "b.MinX .. ',' .. b.MaxX .. ',' .. tostring(b.IsInvalid)", "1,1,false"},
    {"local b = Box2D(Point2D(4, 3), Point2D(0, 1))",
     "b.MinX .. ',' .. b.MinY .. ',' .. b.MaxX .. ',' .. b.MaxY", "0,1,4,3"},
    {"local b = Box2D(Point2D(0, 0), Point2D(4, 2))", XY("b.Centre") " .. ' ' .. " XY("b.TLC"), "2,1 0,2"},
    {"local b = Box2D(Point2D(0, 0), Point2D(4, 2)); b:Expand(1)",
     "b.MinX .. ',' .. b.MaxY .. ',' .. b.MaxLength", "-1,3,6"},
    {"local b = Box2D(Point2D(0, 0), Point2D(4, 2))",
     "tostring(b:IsInside(Point2D(4, 1), 0)) .. ',' .. tostring(b:IsInsideOrOn(Point2D(4, 1), 0))",
     "false,true"},
    {"local b = Box2D(Point2D(0, 0), Point2D(4, 2))", "b:IsInside(Box2D(Point2D(1, 1), Point2D(2, 2)))",
     "true"},
    {"local b = Box2D(Point2D(0, 0), Point2D(1, 1))",
     "tostring(b:Intersects(Box2D(Point2D(2, 0), Point2D(3, 1)), true, 1)) .. ',' .. "
     "tostring(b:Intersects(Box2D(Point2D(2, 0), Point2D(3, 1)), false, 1))",
     "true,false"},
    {"local b = Box3D(Point3D(0, 0, 0), Point3D(10, 10, 10)); local f, s = Point3D(), Point3D(); "
     "local hit = b:Intersects(Point3D(-5, 5, 5), Vector3D(20, 0, 0), f, s)",
     "tostring(hit) .. ' ' .. " XYZ("f") " .. ' ' .. " XYZ("s"), "true 0,5,5 10,5,5"},
    {"local b = Box3D(Point3D(0, 0, 0), Point3D(10, 10, 10)); local f, s = Point3D(), Point3D()",
     "b:Intersects(Point3D(1, 1, 1), Vector3D(2, 0, 0), f, s)", "false"},
    {"local b = Box3D(Point3D(0, 0, 0), Point3D(10, 10, 10))",
     "tostring(b:IsInside(Box3D(Point3D(1, 1, 1), Point3D(2, 2, 2)))) .. ',' .. "
     "tostring(b:IsInside(Box3D(Point3D(1, 1, -1), Point3D(2, 2, 2))))",
     "true,false"},
    {"local b = Box3D(Point3D(0, 0, 0), Point3D(1, 2, 3)); b:Expand(1)",
     "b.MinZ .. ',' .. b.MaxZ .. ',' .. b.MaxLength", "-1,4,5"},
    {"local b = Box3D(); b:Merge(1, 2, 3)", "b.ZLength .. ',' .. " XYZ("b.Centre"), "0,1,2,3"},
};
// The 3D line rows treat the vector as a segment of limited length. From x = -5 a vector of 20
// ends at 15 and cuts the faces at 0 and 10; from x = 1 a vector of 2 ends at 3, still inside, and
// counts as no hit. The points f and s are filled in by the call, so the script has to create them
// first.
TEST_F(GeometryScript, Boxes) {
    ExpectCases(kBoxes);
}

// RotationMatrix2D takes degrees, and its result is rounded to nine decimals because the cosine of
// 90 degrees is not exactly zero in floating point. AngleCCWBetween answers in radians;
// multiplying by 2 / pi turns that into quarter turns. Scaling (2,2) by (2,3) about (1,1) gives 1
// + 1*2 and 1 + 1*3, that is (3,4). Translation moves vectors as well as points.
const luaEvalCase kMatricesAndFunctions[] = {
    {"local p = RotationMatrix2D(Point2D(1, 1), 90) * Point2D(2, 1)", "string.format('%.9f,%.9f', p.x, p.y)",
     "1.000000000,2.000000000"},
    {"local v = IdentityMatrix2D() * Vector2D(1, 2)", XY("v"), "1,2"},
    {"local v = TranslationMatrix2D(Vector2D(5, 0)) * Vector2D(1, 2)", XY("v"), "6,2"},
    {"local p = TranslationMatrix2D(Vector2D(5, 0)) * Point2D(1, 2)", XY("p"), "6,2"},
    {"local p = TranslationMatrix2D(Vector2D(5, 0)) * Point3D(1, 2, 9)", XYZ("p"), "6,2,1"},
    {"local p = (ScalingMatrix2D(Point2D(1, 1), Vector2D(2, 3)) * IdentityMatrix2D()) * Point2D(2, 2)",
     XY("p"), "3,4"},
    {"local p = (ScalingMatrix2D(Vector2D(2, 3)) + IdentityMatrix2D() - IdentityMatrix2D()) * Point2D(1, 1)",
     XY("p"), "2,3"},
    {"", "AngleCCWBetween(Vector2D(1, 0), Vector2D(-1, 0)) == 0", "true"},
    {"", "AngleCCWBetween(Vector2D(1, 0), Vector2D(0, 1)) * 2 / math.pi", "3"},
    {"", "SideOfPointOnLine(Point2D(1, 0), Point2D(0, 0), Point2D(2, 0))", "0"},
    {"",
     "tostring(PointIsLeftOfLine(Point2D(1, 0), Point2D(0, 0), Point2D(2, 0))) .. "
     "tostring(PointIsRightOfLine(Point2D(1, 0), Point2D(0, 0), Point2D(2, 0)))",
     "falsefalse"},
    {"", "SideOfPointOnLine(Point2D(1, 1), Point2D(0, 0), Point2D(2, 0))", "1"},
    {"",
     "ClosestParameterOnLine(Point2D(5, 0), Point2D(0, 0), Point2D(2, 0)) .. ',' .. "
     "ClosestParameterOnLine(Point2D(-5, 0), Point2D(0, 0), Point2D(2, 0))",
     "1,0"},
    {"local v = PointOntoLineVector(Point2D(5, 3), Point2D(0, 0), Point2D(2, 0), true, nil)", XY("v"),
     "0,-3"},
    {"local p = ParameterPoint(Point3D(0, 0, 0), Point3D(2, 4, 6), 0.5)", XYZ("p"), "1,2,3"},
    {"local p = MidPoint(Point2D(0, 0), Point2D(2, 4))", XY("p"), "1,2"},
    {"", "DistBetweenPointsSq(Point3D(0, 0, 0), Point3D(1, 2, 2))", "9"},
};
// A point on the line has side 0 and is neither left nor right of it. ClosestParameterOnLine is
// held to 0..1: x = 5 on a line from 0 to 2 would be 2.5 but gives 1. PointOntoLineVector, as
// called here, does not stop at the line's end: (5,3) drops straight down by (0,-3).
TEST_F(GeometryScript, MatricesAndFunctions) {
    ExpectCases(kMatricesAndFunctions);
}

#undef XY
#undef XYZ
} // namespace luaGeometryTest
