// The "luaVectorSelection" binding module: lists of drawing objects, the document's selection,
// and copies of the selected contours.  An owning list takes only what the script owns and
// hands its objects to the script; a viewing list (the selection among them) lends them, so a
// script never deletes an object that stays on its layer.
#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxSelectionList.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContourGroup.h"
#include "platform/SerialObject.h"
#include "script/document/luaDocumentObjects.h"
#include "script/document/luaDocumentSeam.h"
#include "script/document/luaObjectWalk.h"
#include "script/luaBindingRegistry.h"
#include "script/luaLentHandle.h"
#include "script/luaPosition.h"

#include <luabind/luabind.hpp>

namespace {
// The default tolerance is multiplied by this when a script gives none.
constexpr double kCopyToleranceFactor = 20.0;

template <bool atHead> bool AddObjectTo(lua_State* L, gxCadObjectList& list, gxCadObject& object) {
    if (list.OwnsObjects()) {
        if (!luaScriptOwnsCadObject(L, &object) || !(atHead ? list.AddHead(&object) : list.AddTail(&object)))
            return false;
        return luaTakeCadObject(L, &object);
    }
    // A viewing list lends the program's objects; one the script owns would dangle in it.
    if (luaScriptOwnsCadObject(L, &object))
        return false;
    return atHead ? list.AddHead(&object) : list.AddTail(&object);
}
luaHandOut<gxCadObject> HandOut(const gxCadObjectList& list, gxCadObject* object) {
    return {object, object && list.OwnsObjects()};
}
luaHandOut<gxCadObject> RemoveHeadOf(gxCadObjectList& list) {
    return HandOut(list, list.RemoveHead());
}
luaHandOut<gxCadObject> RemoveTailOf(gxCadObjectList& list) {
    return HandOut(list, list.RemoveTail());
}

// Walks as over a layer.
luaPosition* ListHead(lua_State* L, const gxCadObjectList& list) {
    return luaWalkStart(L, list, true);
}
luaPosition* ListTail(lua_State* L, const gxCadObjectList& list) {
    return luaWalkStart(L, list, false);
}
template <bool forward>
luaResults<luaLent<gxCadObject>, luaPosition*> ListStep(lua_State* L, const gxCadObjectList& list,
                                                        const luaPosition* position) {
    return luaWalkStep(L, list, position, forward);
}
const gxCadObjectList& ListObjects(const gxCadObjectList& list) {
    return list;
}
const gxCadObjectList& SelectionObjects(const gxSelectionList& selection) {
    return selection;
}
luaLent<gxCadObject> ListAt(lua_State* L, gxCadObjectList& list, const luaPosition* position) {
    const gxCadObjectPosition at = luaFindInWalk(L, list, position);
    return {at ? list.GetAt(at) : nullptr};
}

// The selection lends the layers' objects: never one the script owns.
bool SelectionAdd(lua_State* L, gxSelectionList& selection, gxCadObject& object, bool atTail, bool defer) {
    return !luaScriptOwnsCadObject(L, &object) && selection.Add(&object, atTail, defer);
}
bool SelectionRemove(gxSelectionList& selection, gxCadObject& object, bool defer) {
    return selection.Remove(&object, defer);
}
bool SelectionCanSelect(gxSelectionList& selection, gxCadObject& object) {
    return selection.CanSelect(&object);
}
geBox2 SelectionBounds(const gxSelectionList& selection) {
    return selection.GetBoundingBox();
}
int SelectionRemoveOnLayer(gxSelectionList& selection, const UUID& layerId) {
    return selection.RemoveOnLayer(layerId);
}

// Copies of the selected vectors' contours (bitmaps left out); curves become lines as asked.
zdContourGroup* CopyOfSelectedContours(lua_State* L, bool beziersToLines, bool arcsToLines,
                                       double tolerance) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    TolvaneCadDoc* document = seam ? seam->OpenDocument() : nullptr;
    if (!document)
        return nullptr;
    if (!(tolerance > 0.0))
        tolerance = kCopyToleranceFactor * document->GetDefaultTolerance();
    zeEntityGroup entities(document, true);
    if (entities.GetCount() == 0)
        return nullptr;
    bool complete = true;
    std::unique_ptr<zdContourGroup> group = document->BuildContourGroup(&entities, &complete, {});
    if (!group || group->IsEmpty() || !complete)
        return nullptr;
    if (beziersToLines || arcsToLines)
        for (zdContour* contour : group->Contours())
            if ((beziersToLines && contour->ContainsBeziers()) || (arcsToLines && contour->ContainsArcs()))
                contour->Smash(tolerance, !arcsToLines);
    return group.release();
}

bool RegisterSelection(lua_State* L) {
    if (!L)
        return false;
    using luabind::class_;
    luabind::module(L)[(class_<gxCadObjectList>("CadObjectList")
                            .def(luabind::constructor<bool>())
                            .property("IsEmpty", &gxCadObjectList::IsEmpty)
                            .property("Count", &gxCadObjectList::GetCount)
                            .def("CanTransform", &gxCadObjectList::CanTransform)
                            .def("Transform", &gxCadObjectList::Transform)
                            .def("AddHead", &AddObjectTo<true>)
                            .def("AddTail", &AddObjectTo<false>)
                            .def("RemoveHead", &RemoveHeadOf)
                            .def("RemoveTail", &RemoveTailOf)
                            .def("GetHeadPosition", &ListHead)
                            .def("GetTailPosition", &ListTail)
                            .def("GetNext", &ListStep<true>)
                            .def("GetPrev", &ListStep<false>)
                            .def("GetAt", &ListAt),
                        class_<gxSelectionList, gxCadObjectList>("SelectionList")
                            .def("Clear", &gxSelectionList::Clear)
                            .def("CanSelect", &SelectionCanSelect)
                            .def("Add", &SelectionAdd)
                            .def("Remove", &SelectionRemove)
                            .def("GroupSelectionFinished", &gxSelectionList::GroupSelectionFinished)
                            .def("GetBoundingBox", &SelectionBounds)
                            .def("RemoveOnLayer", &SelectionRemoveOnLayer),
                        luabind::def("CreateCopyOfSelectedContours", &CopyOfSelectedContours,
                                     luabind::adopt(luabind::result)))];
    // The selection has the list's steps as its own; its own class takes its handle without a cast.
    return luaPutStepInFront(L, typeid(gxCadObjectList), "GetNext",
                             &luaFrontStep<gxCadObjectList, &ListObjects, true>) &&
           luaPutStepInFront(L, typeid(gxCadObjectList), "GetPrev",
                             &luaFrontStep<gxCadObjectList, &ListObjects, false>) &&
           luaPutStepInFront(L, typeid(gxSelectionList), "GetNext",
                             &luaFrontStep<gxSelectionList, &SelectionObjects, true>) &&
           luaPutStepInFront(L, typeid(gxSelectionList), "GetPrev",
                             &luaFrontStep<gxSelectionList, &SelectionObjects, false>);
}

const luaBindingModule kSelectionModule("luaVectorSelection", &RegisterSelection,
                                        {"luaCadObject", "luaContourGroup"});
} // namespace
