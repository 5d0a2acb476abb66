// The "luaMaterialBlock" and "luaToolpathPosData" binding modules: MaterialBlock, a read-only
// view of the job's material block read at the time of each call (through the state's document
// seam), and ToolpathPosData, the safe heights and home point a script's toolpath starts from.
#include "calc/calcDefaultPosData.h"
#include "geometry/geBox3.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathPosData.h"
#include "script/document/luaDocumentSeam.h"
#include "script/document/luaScriptJob.h"
#include "script/document/luaToolpathInputs.h"
#include "script/luaBindingRegistry.h"

#include <algorithm>
#include <cmath>
#include <luabind/luabind.hpp>

namespace {
// Holds nothing: every member reads the job's block when called.
class luaMaterialBlock {};

// The job's block; an empty block in the job's units when no document is open.
mcMaterialBlock JobBlock(lua_State* L) {
    // The seam is looked up on each call and the block is returned by value, so a caller works on
    // its own copy and no pointer into the document is kept between calls.
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    if (seam && seam->MaterialBlock())
        return *seam->MaterialBlock();
    mcMaterialBlock empty;
    // luaScriptJob answers millimetres when there is no seam, so the empty block is then a
    // millimetre one; with a seam but no block it takes the seam's units.
    empty.SetInMM(luaScriptJob(L).InMM(), false);
    return empty;
}

bool BlockInMM(const luaMaterialBlock&, lua_State* L) {
    return JobBlock(L).IsInMM();
}
geBox3 BlockBox(const luaMaterialBlock&, lua_State* L) {
    return JobBlock(L).GetBox();
}
// Handed out as a plain int, to be compared with the constants the class carries, such as
// MaterialBlock.Z_TOP.
int BlockZOrigin(const luaMaterialBlock&, lua_State* L) {
    return JobBlock(L).GetZOrigin();
}
int BlockXYOrigin(const luaMaterialBlock&, lua_State* L) {
    return JobBlock(L).GetXYOrigin();
}
double BlockThickness(const luaMaterialBlock&, lua_State* L) {
    return JobBlock(L).GetThickness();
}
double BlockWidth(const luaMaterialBlock&, lua_State* L) {
    return JobBlock(L).GetWidth();
}
double BlockHeight(const luaMaterialBlock&, lua_State* L) {
    return JobBlock(L).GetHeight();
}
double BlockSurfaceZ(const luaMaterialBlock&, lua_State* L) {
    return JobBlock(L).GetMaterialSurfaceZ();
}
// The box's minimum corner. It is copied out within the return statement, while the temporary
// block it comes from still exists.
gePoint3 BlockBlc(const luaMaterialBlock&, lua_State* L) {
    return JobBlock(L).GetBox().min;
}
gePoint2 BlockActualXYOrigin(const luaMaterialBlock&, lua_State* L) {
    return JobBlock(L).GetActualXYOrigin();
}
double AbsoluteZ(const luaMaterialBlock&, double z, lua_State* L) {
    return JobBlock(L).CalcAbsoluteZ(z);
}
double AbsoluteZFromDepth(const luaMaterialBlock&, double depth, lua_State* L) {
    return JobBlock(L).CalcAbsoluteZFromDepth(depth);
}
double DepthFromAbsoluteZ(const luaMaterialBlock&, double z, lua_State* L) {
    return JobBlock(L).CalcDepthFromAbsoluteZ(z);
}

bool RegisterMaterialBlock(lua_State* L) {
    if (!L)
        return false;
    using luabind::value;
    // luabind fills in the lua_State* parameters itself, so a script writes block:CalcAbsoluteZ(z)
    // with z alone. The enum values become constants of the class, and the properties have a
    // getter without a setter, which keeps the block read-only for scripts.
    luabind::module(L)[(luabind::class_<luaMaterialBlock>("MaterialBlock")
                            .def(luabind::constructor<>())
                            .enum_("mcMBZOrigin")[(value("Z_TOP", Z_TOP), value("Z_CENTRE", Z_CENTRE),
                                                   value("Z_BOTTOM", Z_BOTTOM))]
                            .enum_("mcMBXYOrigin")[(value("BLC", BLC), value("BRC", BRC), value("TRC", TRC),
                                                    value("TLC", TLC), value("CENTRE", CENTRE))]
                            .property("InMM", &BlockInMM)
                            .property("MaterialBox", &BlockBox)
                            .property("ZOrigin", &BlockZOrigin)
                            .property("XYOrigin", &BlockXYOrigin)
                            .property("Thickness", &BlockThickness)
                            .property("Width", &BlockWidth)
                            .property("Height", &BlockHeight)
                            .property("MaterialSurfaceZ", &BlockSurfaceZ)
                            .property("BlcOrigin", &BlockBlc)
                            .property("ActualXYOrigin", &BlockActualXYOrigin)
                            .def("CalcAbsoluteZ", &AbsoluteZ)
                            .def("CalcAbsoluteZFromDepth", &AbsoluteZFromDepth)
                            .def("CalcDepthFromAbsoluteZ", &DepthFromAbsoluteZ))];
    return true;
}

double HomeXOf(const luaToolpathPosData& data) {
    return data.HomeX;
}
double HomeYOf(const luaToolpathPosData& data) {
    return data.HomeY;
}
double HomeZOf(const luaToolpathPosData& data) {
    return data.HomeZ;
}
double HomeAOf(const luaToolpathPosData& data) {
    return data.HomeA;
}
// Worked out at each read from the block as it stands at that moment; without a job block the
// empty one from JobBlock is used.
double SafeZOf(const luaToolpathPosData& data, lua_State* L) {
    return data.GetSafeZ(JobBlock(L));
}
bool PosInMM(const luaToolpathPosData& data) {
    return data.InMM;
}
// Only the flag: the values stay as they are.
void SetPosInMM(luaToolpathPosData& data, bool inMM) {
    data.InMM = inMM;
}
double SafeZGapOf(const luaToolpathPosData& data) {
    return data.SafeZGap;
}
// Gaps are distances: a negative one is taken as its size, and the start gap never lies above
// the safe gap.
void SetSafeZGap(luaToolpathPosData& data, double gap) {
    data.SafeZGap = std::abs(gap);
    // The safe gap is stored first, so the start gap is capped by the new value: with gaps of 5
    // and 3, setting -2 leaves 2 and 2. A larger safe gap set later does not bring the old start
    // gap back.
    data.StartZGap = std::min(data.StartZGap, data.SafeZGap);
}
double StartZGapOf(const luaToolpathPosData& data) {
    return data.StartZGap;
}
// Capped by the safe gap as it stands, so a script raising both sets the safe gap first. With a
// safe gap of 5, asking for a start gap of 8 stores 5, and it stays 5 when the safe gap then
// becomes 10.
void SetStartZGap(luaToolpathPosData& data, double gap) {
    data.StartZGap = std::min(std::abs(gap), data.SafeZGap);
}
// The values are narrowed to float, so a coordinate read back may differ slightly from the double
// given. Home A is left as it was.
void SetHomePosition(luaToolpathPosData& data, double x, double y, double z) {
    data.HomeX = float(x);
    data.HomeY = float(y);
    data.HomeZ = float(z);
}
// The repaired gap also raises home Z, so that the rapid from home never runs into the stock.
void EnsureHomeZIsSafe(luaToolpathPosData& data, lua_State* L) {
    // SetHomePosition stores a home Z without checking it, so a script calls this after its last
    // change to the home point or the gaps.
    data.Validate(JobBlock(L));
}

bool RegisterToolpathPosData(lua_State* L) {
    if (!L)
        return false;
    // The constructor's lua_State* also comes from luabind, so a script calls ToolpathPosData()
    // without arguments. Home X, Y and Z have getters only and are set together through
    // SetHomePosition; home A has no setter here.
    luabind::module(L)[(luabind::class_<luaToolpathPosData>("ToolpathPosData")
                            .def(luabind::constructor<lua_State*>())
                            .property("HomeX", &HomeXOf)
                            .property("HomeY", &HomeYOf)
                            .property("HomeZ", &HomeZOf)
                            .property("HomeA", &HomeAOf)
                            .property("SafeZ", &SafeZOf)
                            .property("InMM", &PosInMM, &SetPosInMM)
                            .property("SafeZGap", &SafeZGapOf, &SetSafeZGap)
                            .property("StartZGap", &StartZGapOf, &SetStartZGap)
                            .def("SetHomePosition", &SetHomePosition)
                            .def("EnsureHomeZIsSafe", &EnsureHomeZIsSafe))];
    return true;
}

// Unlike the module below, this one names luaGeometry: its getters return geBox3, gePoint2 and
// gePoint3 values, and luabind can hand those to a script only once their classes are registered.
const luaBindingModule kMaterialBlockModule("luaMaterialBlock", &RegisterMaterialBlock, {"luaGeometry"});
const luaBindingModule kToolpathPosDataModule("luaToolpathPosData", &RegisterToolpathPosData);
} // namespace
