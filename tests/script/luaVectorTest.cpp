#include "luaScriptEval.h"

namespace luaVectorTest {

class VectorScript : public luaEvalTest {};

#define SQUARE                                                                                               \
    "local c = Contour(0); c:AppendPoint(0, 0); c:LineTo(10, 0); c:LineTo(Point2D(10, 10)); "                \
    "c:LineTo(0, 10, 0); c:LineTo(Point3D(0, 0, 0));"

const luaEvalCase kSpans[] = {
    {"local named = pcall(function() return Span.LeadOutArc end)",
     "Span.LeadInArc .. ',' .. Span.Point .. ',' .. Span.Undefined .. ',' .. tostring(named)",
     "11,5,-1,false"},
    {"local s = Span(Point3D(1, 2, 3))", "s.Type .. ',' .. s.EndPoint3D.z .. ',' .. tostring(s.IsLineType)",
     "5,3,false"},
    {"local a = ArcSpan(Point3D(0, 0, 0), Point3D(2, 0, 0), 3)", "a.Bulge", "1"},
    {"local a = ArcSpan(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(0, 0, 0), true); local v = "
     "a:EndVector(true)",
     "string.format('%.6f,%.6f', v.x, v.y)", "-1.000000,0.000000"},
    {"local a = ArcSpan(Point3D(1, 0, 0), Point3D(-1, 0, 0), 1)", "a:RadiusAndCentre(nil)", "1"},
    {"local a = ArcSpan(Point3D(1, 0, 0), Point3D(-1, 0, 0), 1); local c = Point3D(); a:RadiusAndCentre(c)",
     "c.x .. ',' .. c.y", "0,0"},
    {"", "CastSpanToArcSpan(LineSpan(Point3D(0, 0, 0), Point3D(1, 0, 0)))", "nil"},
    {"local t = TabLineSpan(Point3D(0, 0, 0), Point3D(1, 0, 0), 2)",
     "tostring(rawequal(CastSpanToLineSpan(t), t) or CastSpanToLineSpan(t).Type == Span.TabLine) .. ',' .. "
     "t.Thickness",
     "true,2"},
    {"local t = TabLineSpan(Point3D(0, 0, 0), Point3D(1, 0, 0), 2); t:Set3dTabParameters(-1, 0.5)",
     "t.StartZParameter .. ',' .. t.EndZParameter .. ',' .. tostring(t.Is3D)", "0,0.5,true"},
    {"local l = LineSpan(Point3D(0, 0, 0), Point3D(4, 0, 0))",
     "l:GetLength(0) .. ',' .. l:ClosestParameterToPoint(Point2D(1, 5)) .. ',' .. l:PointAtParameter(0.5, "
     "0).x",
     "4,0.25,2"},
    {"local l = LineSpan(Point3D(0, 0, 0), Point3D(4, 0, 0)); local p = Point2D()",
     "l:ClosestDistSq(Point2D(1, 3), nil, p, 0.01) .. ',' .. p.x", "9,1"},
    {"", "ArcBulgeFromMidPoint(Point2D(1, 0), Point2D(-1, 0), Point2D(0, 1))", "1"},
};
TEST_F(VectorScript, Spans) {
    ExpectCases(kSpans);
}

const luaEvalCase kContours[] = {
    {SQUARE,
     "c.Count .. ',' .. c.Area .. ',' .. c.Length .. ',' .. tostring(c.IsClosed) .. ',' .. tostring(c.IsCCW)",
     "4,100,40,true,true"},
    {"local c = Contour(0)", "c.Tolerance", "0.001"},
    {"local c = Contour(0); c.Tolerance = 0", "c.Tolerance", "0"},
    {SQUARE, "c:AppendPoint(5, 5)", "false"},
    {"local c = CreateCircle(0, 0, 5, 0, 0)",
     "c.Count .. ',' .. c.StartPoint2D.x .. ',' .. c.StartPoint2D.y .. ',' .. string.format('%.4f', c.Area) "
     ".. ',' "
     ".. tostring(c.ContainsArcs)",
     "4,0,5,78.5398,true"},
    // The area is the curves' own and never negative; the sign is the direction's business.
    {"local c = CreateCircle(0, 0, -5, 0, 0)", "string.format('%.4f', c.Area) .. ',' .. tostring(c.IsCW)",
     "78.5398,true"},
    {"local c = Contour(0); c:AppendPoint(0, 0); c:LineTo(10, 0); c:LineTo(10, 10); c:ArcTo(Point2D(0, 10), "
     "1); "
     "c:LineTo(0, 0)",
     "string.format('%.4f', c.Area)", "139.2699"},
    {"", "CreateCircle(0, 0, 1e-12, 0, 0)", "nil"},
    {SQUARE "local p, i = c:FindClosestPoint(Point2D(5, -3), 0, nil, 0.001)", "p.x .. ',' .. p.y .. ',' .. i",
     "5,0,0"},
    {SQUARE "local n, pos = 0, c:GetHeadPosition(); while pos do local s; s, pos = c:GetNext(pos); n = n + "
            "s:GetLength(0) end",
     "n", "40"},
    {SQUARE
     "local n, pos = 0, c:GetTailPosition(); while pos do local s; s, pos = c:GetPrev(pos); n = n + 1 end",
     "n", "4"},
    {SQUARE "local b = c.BoundingBox2D", "b.MaxX .. ',' .. b.MaxY", "10,10"},
    {SQUARE "c:Transform(TranslationMatrix2D(Vector2D(1, 0)))", "c.BoundingBox2D.MinX", "1"},
    {SQUARE "local s = c:RemoveHead()", "c.Count .. ',' .. s.Type", "3,1"},
    {"local c = CreateCircle(0, 0, 5, 0, 0); local ok = c:Smash(0, false)",
     "tostring(ok) .. ',' .. tostring(c.ContainsArcs) .. ',' .. tostring(c.Count > 4)", "true,false,true"},
    {"local k = ContourCarriage(-1, 0)", "k.IsInvalid", "true"},
    {SQUARE "local k = ContourCarriage(c, Point2D(5, -1)); k:Move(c, 10); local p = k:Position(c)",
     "p.x .. ',' .. p.y .. ',' .. k.SpanIndex", "10,5,1"},
};
TEST_F(VectorScript, Contours) {
    ExpectCases(kContours);
}

const luaEvalCase kGroups[] = {
    {"local g = ContourGroup(true); g:AddTail(CreateCircle(0, 0, 5, 0, 0)); local o = g:Offset(1, 0, 0, "
     "true); "
     "local i = g:Offset(-1, 0, 0, true); local b = o.BoundingBox2D",
     "o.Count .. ',' .. string.format('%.2f,%.2f', b.MaxX, i.BoundingBox2D.MaxX) .. ',' .. "
     "tostring(g:Offset(-6, 0, 0, true))",
     "1,6.00,4.00,nil"},
    {"local g = ContourGroup(true); local c = Contour(0); c:AppendPoint(0, 0); c:LineTo(10, 0); "
     "g:AddTail(c); "
     "local o = g:OffsetWithOpenVectors(1, 0, 0, true)",
     "tostring(o ~= nil and o.Count >= 1)", "true"},
    {"local g = ContourGroup(true); g:AddTail(CreateCircle(0, 0, 5, 0, 0)); g:AddHead(CreateCircle(20, 0, 5, "
     "0, 0))",
     "g.Count .. ',' .. g.ClosedCount .. ',' .. g:GetHead().BoundingBox2D.MinX", "2,2,15"},
    {"local g = ContourGroup(true); g:AddTail(CreateCircle(0, 0, 5, 0, 0)); local n, pos = 0, "
     "g:GetHeadPosition(); "
     "while pos do local c; c, pos = g:GetNext(pos); n = n + c.Count end",
     "n", "4"},
    {"local g = ContourGroup(true); g:AddTail(CreateCircle(0, 0, 5, 0, 0)); local c = g:RemoveTail()",
     "g.Count .. ',' .. c.Count", "0,4"},
    {"local g = ContourGroup(true); local o = Contour(0); o:AppendPoint(0, 0); o:LineTo(1, 0); g:AddTail(o); "
     "g:AddTail(CreateCircle(0, 0, 5, 0, 0))",
     "g.OpenCount .. ',' .. g:DeleteOpenVectors() .. ',' .. g.Count", "1,1,1"},
};
TEST_F(VectorScript, Groups) {
    ExpectCases(kGroups);
}

// What a script gives up, or hands to a list that does not own it, never frees an object the
// script or the program still holds; what the script does not own is refused.  These run
// under the sanitizers, where the old behaviour was a double free or a use after free.
const luaEvalCase kOwnership[] = {
    // The argument's spans move; the script's contour is left empty and still usable.
    {SQUARE "local d = CreateCircle(20, 0, 5, 0, 0); local ok = d:AppendContour(c); collectgarbage(); "
            "c:AppendPoint(1, 1)",
     "tostring(ok) .. ',' .. d.Count .. ',' .. c.Count", "true,8,1"},
    // A group's contour is the group's: it cannot be given up to another contour.
    {"local g = ContourGroup(true); g:AddTail(CreateCircle(0, 0, 5, 0, 0)); local d = CreateCircle(20, 0, 5, "
     "0, 0); "
     "local ok = d:AppendContour(g:GetHead()); g = nil; collectgarbage()",
     "tostring(ok) .. ',' .. d.Count", "false,4"},
    // A contour's span belongs to the contour.
    {SQUARE "local d = Contour(0); local ok = d:AppendSpan(c:GetFirstSpan())",
     "tostring(ok) .. ',' .. c.Count", "false,4"},
    {"local d = Contour(0); local s = LineSpan(Point3D(0, 0, 0), Point3D(1, 0, 0)); local ok = "
     "d:AppendSpan(s); "
     "s:SetEndPoint2D(Point2D(9, 9)); collectgarbage()",
     "tostring(ok) .. ',' .. d.Length", "true,1"},
    // An empty contour adds nothing and stays the script's.
    {"local g = ContourGroup(true); local e = Contour(0); local ok = g:AddTail(e); collectgarbage(); "
     "e:AppendPoint(1, 1)",
     "tostring(ok) .. ',' .. g.Count .. ',' .. e.Count", "true,0,1"},
    {"local g = ContourGroup(true); local c = CreateCircle(0, 0, 5, 0, 0); g:AddTail(c); g = nil; "
     "collectgarbage(); "
     "c:AppendPoint(1, 1)",
     "c.Count", "1"},
    // A viewing group holds nothing of the script's.
    {"local g = ContourGroup(false); local ok = g:AddTail(CreateCircle(0, 0, 5, 0, 0))",
     "tostring(ok) .. ',' .. g.Count .. ',' .. tostring(g:RemoveHead())", "false,0,nil"},
    // Groups move their contours over; references to them stay good.
    {"local a, b = ContourGroup(true), ContourGroup(true); b:AddTail(CreateCircle(0, 0, 5, 0, 0)); "
     "local inner = b:GetHead(); local ok = a:AppendGroup(b); b = nil; collectgarbage()",
     "tostring(ok) .. ',' .. a.Count .. ',' .. inner.Count", "true,1,4"},
    {"local a, b = ContourGroup(true), ContourGroup(false)", "a:AppendGroup(b)", "false"},
    {"local a = ContourGroup(true); a:AddTail(CreateCircle(0, 0, 5, 0, 0))", "a:AppendGroup(a)", "false"},
    // Stale and foreign positions find nothing.
    {SQUARE
     "local pos = c:GetHeadPosition(); c:RemoveHead(); collectgarbage(); local s, nxt = c:GetNext(pos)",
     "tostring(s) .. ',' .. tostring(nxt) .. ',' .. tostring(c:GetAt(pos))", "nil,nil,nil"},
    {SQUARE "local d = CreateCircle(0, 0, 5, 0, 0); local s = d:GetAt(c:GetHeadPosition())", "tostring(s)",
     "nil"},
    {"local g = ContourGroup(true); g:AddTail(CreateCircle(0, 0, 5, 0, 0)); local pos = g:GetHeadPosition(); "
     "local c = g:RemoveAt(pos); local again = g:RemoveAt(pos)",
     "c.Count .. ',' .. tostring(again) .. ',' .. g.Count", "4,nil,0"},
    // A walk resumes where its last step ended, but never at an element that has left the list
    // since, nor misses one added meanwhile.
    {SQUARE
     "local s, pos = c:GetNext(c:GetHeadPosition()); c:RemoveHead(); c:RemoveHead(); collectgarbage(); "
     "local t, nxt = c:GetNext(pos)",
     "tostring(t) .. ',' .. tostring(nxt) .. ',' .. tostring(c:GetAt(pos)) .. ',' .. c.Count",
     "nil,nil,nil,2"},
    {"local g = ContourGroup(true); for i = 1, 3 do g:AddTail(CreateCircle(i * 20, 0, 5, 0, 0)) end; "
     "local first, pos = g:GetNext(g:GetHeadPosition()); local taken = g:RemoveAt(pos); collectgarbage(); "
     "local c, nxt = g:GetNext(pos)",
     "tostring(taken ~= nil) .. ',' .. tostring(c) .. ',' .. tostring(nxt) .. ',' .. g.Count",
     "true,nil,nil,2"},
    {"local g = ContourGroup(true); for i = 1, 3 do g:AddTail(CreateCircle(i * 20, 0, 5, 0, 0)) end; "
     "local n, pos = 0, g:GetHeadPosition(); "
     "while pos do local c; c, pos = g:GetNext(pos); n = n + 1; "
     "if n == 1 then g:AddTail(CreateCircle(0, 0, 1, 0, 0)) end end",
     "n", "4"},
    // A zero tolerance written by the script is floored where it is used: the walks finish (a
    // contour of zero tolerance joins no span to its end, so the lines after the first point
    // are refused).
    {"local c = CreateCircle(0, 0, 5, 0, 0); c.Tolerance = -1; local d = c:CreatePolygonizedCopy(0, 0)",
     "tostring(d.Count > 4 and d.Count < 100000)", "true"},
    {"local c = Contour(0); c.Tolerance = 0; "
     "local ok = c:AppendSpanAsLines(ArcSpan(Point3D(5, 0, 0), Point3D(-5, 0, 0), 1), 0)",
     "tostring(ok) .. ',' .. c.Count", "false,1"},
};
TEST_F(VectorScript, Ownership) {
    ExpectCases(kOwnership);
}

#undef SQUARE
} // namespace luaVectorTest
