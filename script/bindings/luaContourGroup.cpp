// The "luaContourGroup" binding module: groups of contours, walked by position, filled from
// the script's own contours and groups (moved in, the script's objects left empty).
#include "offset/ops/zdContourGroupOffsetting.h"
#include "platform/SerialObject.h"
#include "script/bindings/luaVectorSupport.h"
#include "script/luaBindingRegistry.h"
#include "script/luaTiedHandle.h"

#include <luabind/luabind.hpp>

namespace {
zdContourGroup* GroupCloneOf(const zdContourGroup& group) {
    return group.Clone().release();
}
zdContourGroup* GroupTolerancedCopyOf(const zdContourGroup& group, double tol) {
    return group
        .CreateTolerancedCopy(tol > 0.0 ? std::max(tol, kZdContourSmallestTolerance)
                                        : kZdContourMinToleranceMM)
        .release();
}
void GroupSetZHeightOf(zdContourGroup& group, double z) {
    group.SetZHeight(z);
}
void GroupOffsetInZOf(zdContourGroup& group, double dz) {
    group.OffsetInZ(dz);
}
// Every contour smashes at its own usable tolerance when tol is 0 or below.
bool GroupSmashAll(zdContourGroup& group, double tol, bool keepArcs) {
    bool ok = true;
    for (zdContour* contour : group.Contours())
        if (contour->ContainsBeziers() || (!keepArcs && contour->ContainsArcs()))
            ok = contour->Smash(luaUsableTolerance(*contour, tol), keepArcs) && ok;
    return ok;
}

// The group's offsets (passes with a stepover above 0); nil when there is none.  The flag is the
// offset's keep-arcs choice.  Millimetre units and tolerance: the modules do not know the job.
zdContourGroup* OffsetOf(zdContourGroup& group, double distance, double stepover, int count, bool keepArcs,
                         bool openOneByOne) {
    zdGroupOffsetOptions options;
    options.distance = distance;
    options.stepover = stepover;
    options.passCount = count;
    options.keepArcs = keepArcs;
    options.threads = 1;
    zdContourGroupOffsetting offsetting(group);
    zdGroupOffsetResult result =
        openOneByOne ? offsetting.OffsetOpenAndClosed(options) : offsetting.OffsetWithOptions(options);
    return result.contours && !result.contours->IsEmpty() ? result.contours.release() : nullptr;
}
zdContourGroup* GroupOffset(zdContourGroup& group, double distance, double stepover, int count,
                            bool keepArcs) {
    return OffsetOf(group, distance, stepover, count, keepArcs, false);
}
zdContourGroup* GroupOffsetWithOpenVectors(zdContourGroup& group, double distance, double stepover, int count,
                                           bool keepArcs) {
    return OffsetOf(group, distance, stepover, count, keepArcs, true);
}

// Only an owning group takes contours, and only the script's own: their spans move into a new
// contour of the group and the script's contour is left empty.  An empty contour adds nothing.
template <bool atHead> bool GroupAddContour(lua_State* L, zdContourGroup& group, zdContour& contour) {
    if (!group.OwnsContours() || !luaScriptOwnsContour(L, &contour))
        return false;
    if (contour.IsEmpty())
        return true;
    std::unique_ptr<zdContour> moved = contour.Clone();
    if (!moved)
        return false;
    const bool added = atHead ? group.AddHead(std::move(moved)) : group.AddTail(std::move(moved));
    if (added)
        contour.RemoveAll();
    return added;
}
// The other group's contours move over (the same objects, so the script's references to them
// stay valid); the script's group is left empty.  Groups of different ownership are refused.
bool GroupAppendGroupOf(lua_State* L, zdContourGroup& group, zdContourGroup& other) {
    if (&other == &group || other.OwnsContours() != group.OwnsContours() || !luaScriptOwnsGroup(L, &other))
        return false;
    while (zdContour* contour = other.RemoveHead())
        if (!contour->IsEmpty())
            group.AddTail(contour);
        else if (other.OwnsContours())
            delete contour;
    return true;
}
// An owning group hands the contour over; a viewing group gives nil (the contour is not its to
// give).
zdContour* GroupRemoveHeadOf(zdContourGroup& group) {
    return group.TakeHead().release();
}
zdContour* GroupRemoveTailOf(zdContourGroup& group) {
    return group.TakeTail().release();
}

zdContourPosition SearchGroup(const zdContourGroup& group, const zdContour* wanted) {
    if (!wanted)
        return {};
    for (zdContourPosition pos = group.GetHeadPosition(); pos;) {
        const zdContourPosition at = pos;
        if (group.GetNext(pos) == wanted)
            return at;
    }
    return {};
}
// A contour handle fails once its contour ended; one moved to another group still reaches it.
luaTied<zdContour> TiedContour(zdContour* contour) {
    return luaTie<zdContourGroup>(contour);
}

// Scripts run on the GUI thread; the memo only saves a search, never decides an answer.
thread_local luaWalkMemo<zdContourGroup, zdContour, zdContourPosition> tGroupWalk;
zdContourPosition GroupFind(const zdContourGroup& group, const luaPosition* position) {
    return tGroupWalk.Find(group, luaElementOf<zdContour>(position), &SearchGroup);
}
luaPosition* GroupHeadPositionOf(const zdContourGroup& group) {
    return luaPositionOf(group.GetHead());
}
luaPosition* GroupTailPositionOf(const zdContourGroup& group) {
    return luaPositionOf(group.GetTail());
}
template <bool forward>
luaResults<luaTied<zdContour>, luaPosition*> GroupStep(zdContourGroup& group, const luaPosition* position) {
    zdContourPosition at = GroupFind(group, position);
    if (!at)
        return luaMakeResults<luaTied<zdContour>, luaPosition*>({}, nullptr);
    zdContour* contour = forward ? group.GetNext(at) : group.GetPrev(at);
    if (at)
        tGroupWalk.Remember(group, at);
    // A walk's contour does not keep the group alive (it never did); its watch guards it.
    return luaMakeResults<luaTied<zdContour>, luaPosition*>(luaTieWatched<zdContourGroup>(contour),
                                                            at ? luaPositionOf(group.GetAt(at)) : nullptr);
}
luaTied<zdContour> GroupContourAt(zdContourGroup& group, const luaPosition* position) {
    const zdContourPosition at = GroupFind(group, position);
    return TiedContour(at ? group.GetAt(at) : nullptr);
}
// Unlinks the contour at the position.  An owning group's contour goes to the script (adopted),
// so that nothing is lost and nothing freed while the script may still hold it.
zdContour* GroupRemoveAtOf(zdContourGroup& group, const luaPosition* position) {
    const zdContourPosition at = GroupFind(group, position);
    if (!at)
        return nullptr;
    if (group.OwnsContours())
        return group.TakeOwned(at).release();
    (void)group.RemoveAt(at);
    return nullptr;
}
luaTied<zdContour> GroupHeadOf(zdContourGroup& group) {
    return TiedContour(group.GetHead());
}
luaTied<zdContour> GroupTailOf(zdContourGroup& group) {
    return TiedContour(group.GetTail());
}

bool RegisterContourGroups(lua_State* L) {
    if (!L)
        return false;
    using luabind::adopt;
    using luabind::result;
    luabind::module(L)[(luabind::class_<zdContourGroup, SerialObject>("ContourGroup")
                            .def(luabind::constructor<bool>())
                            .def("Clone", &GroupCloneOf, adopt(result))
                            .def("CreateTolerancedCopy", &GroupTolerancedCopyOf, adopt(result))
                            .def("Offset", &GroupOffset, adopt(result))
                            .def("OffsetWithOpenVectors", &GroupOffsetWithOpenVectors, adopt(result))
                            .property("IsEmpty", &zdContourGroup::IsEmpty)
                            .property("Count", &zdContourGroup::Count)
                            .property("ClosedCount", &zdContourGroup::ClosedCount)
                            .property("OpenCount", &zdContourGroup::OpenCount)
                            .property("OwnsContours", &zdContourGroup::OwnsContours)
                            .property("BoundingBox2D", &zdContourGroup::BoundingBox2D)
                            .property("BoundingBox3D", &zdContourGroup::BoundingBox3D)
                            .def("GetLength", &zdContourGroup::GetLength)
                            .def("DeleteOpenVectors", &zdContourGroup::DeleteOpenVectors)
                            .def("SetZHeight", &GroupSetZHeightOf)
                            .def("OffsetInZ", &GroupOffsetInZOf)
                            .def("Reverse", &zdContourGroup::Reverse)
                            .def("Transform", &zdContourGroup::Transform)
                            .def("ContainsBeziers", &zdContourGroup::ContainsBeziers)
                            .def("Smash", &GroupSmashAll)
                            .def("MakeOffsetsSquare", &zdContourGroup::MakeOffsetsSquare)
                            .def("AppendGroup", &GroupAppendGroupOf)
                            .def("AddHead", &GroupAddContour<true>)
                            .def("AddTail", &GroupAddContour<false>)
                            .def("RemoveHead", &GroupRemoveHeadOf, adopt(result))
                            .def("RemoveTail", &GroupRemoveTailOf, adopt(result))
                            .def("GetHeadPosition", &GroupHeadPositionOf)
                            .def("GetTailPosition", &GroupTailPositionOf)
                            .def("GetNext", &GroupStep<true>)
                            .def("GetPrev", &GroupStep<false>)
                            .def("GetAt", &GroupContourAt)
                            .def("RemoveAt", &GroupRemoveAtOf, adopt(result))
                            .def("GetHead", &GroupHeadOf)
                            .def("GetTail", &GroupTailOf))];
    return true;
}

const luaBindingModule kContourGroupModule("luaContourGroup", &RegisterContourGroups, {"luaContour"});
} // namespace
