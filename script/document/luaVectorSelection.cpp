// The "luaVectorSelection" binding module: lists of drawing objects, the document's selection,
// and copies of the selected contours.  An owning list takes only what the script owns and
// hands its objects to the script; a viewing list (the selection among them) lends them, so a
// script never deletes an object that stays on its layer.
#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadObject.h"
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
#include "util/utLifetimeWatch.h"

#include <cstdint>
#include <luabind/luabind.hpp>
#include <unordered_map>

namespace {
// The default tolerance is multiplied by this when a script gives none.
constexpr double kCopyToleranceFactor = 20.0;

// The drawing-object list a script makes (CadObjectList).  A viewing list refers to objects the
// layers own, which the program may delete while the script still holds the list: it watches each
// object it holds and unlinks it as it ends, so that no step, cast or transform over the list
// reaches freed memory.  An owning list holds only what the script handed it and deletes that
// itself, so it watches nothing.
class luaScriptObjectList final : public gxCadObjectList, private utLifetimeWatcher {
public:
    explicit luaScriptObjectList(bool ownsObjects) : gxCadObjectList(ownsObjects) {}
    ~luaScriptObjectList() override {
        // The objects still watched live on (their end would have unlinked them): they forget us.
        for (const auto& [token, watched] : m_watched)
            watched.object->LifetimeWatch().Unwatch(*this);
    }
    luaScriptObjectList(const luaScriptObjectList&) = delete;
    luaScriptObjectList& operator=(const luaScriptObjectList&) = delete;

    bool AddHead(gxCadObject* object) override { return Linked(gxCadObjectList::AddHead(object), object); }
    bool AddTail(gxCadObject* object) override { return Linked(gxCadObjectList::AddTail(object), object); }
    bool InsertAfter(gxCadObjectPosition pos, gxCadObject* object) override {
        return Linked(gxCadObjectList::InsertAfter(pos, object), object);
    }
    bool InsertBefore(gxCadObjectPosition pos, gxCadObject* object) override {
        return Linked(gxCadObjectList::InsertBefore(pos, object), object);
    }
    gxCadObject* RemoveHead() override { return Unlinked(gxCadObjectList::RemoveHead()); }
    gxCadObject* RemoveTail() override { return Unlinked(gxCadObjectList::RemoveTail()); }
    gxCadObject* RemoveAt(gxCadObjectPosition pos) override {
        return Unlinked(gxCadObjectList::RemoveAt(pos));
    }

private:
    struct Watched {
        gxCadObject* object = nullptr;
        int links = 0; // how often the list holds it
    };

    // Watches an object a viewing list just linked (once, however often the list holds it).
    bool Linked(bool linked, gxCadObject* object) {
        if (!linked || OwnsObjects())
            return linked;
        utLifetimeWatch& watch = object->LifetimeWatch();
        if (const auto it = m_watched.find(watch.TicketOf(*this).token); it != m_watched.end()) {
            ++it->second.links;
            return true;
        }
        if (++m_lastToken == 0) // 0 means "not watched"
            ++m_lastToken;
        m_watched.emplace(m_lastToken, Watched{object, 1});
        watch.Watch(*this, {m_lastToken, 0});
        return true;
    }
    // Stops watching an object a viewing list unlinked, unless the list still holds it.
    gxCadObject* Unlinked(gxCadObject* object) {
        if (!object || OwnsObjects())
            return object;
        utLifetimeWatch& watch = object->LifetimeWatch();
        const auto it = m_watched.find(watch.TicketOf(*this).token);
        if (it != m_watched.end() && --it->second.links == 0) {
            m_watched.erase(it);
            watch.Unwatch(*this);
        }
        return object;
    }
    void LifetimeEnded(uint32_t token) override {
        const auto it = m_watched.find(token);
        if (it == m_watched.end())
            return;
        const gxCadObject* ended = it->second.object;
        m_watched.erase(it);
        // By address only, as the object is being destroyed; the plain unlink, as its watch ends.
        while (const gxCadObjectPosition pos = Find(ended))
            gxCadObjectList::RemoveAt(pos);
    }

    // The watched objects by the token their watch tells of their end with.
    std::unordered_map<uint32_t, Watched> m_watched;
    uint32_t m_lastToken = 0;
};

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
const gxCadObjectList& ScriptListObjects(const luaScriptObjectList& list) {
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
    // Scripts make their lists as luaScriptObjectList (a viewing one drops the objects the program
    // deletes); the program's lists (the selection) are of the base class.
    luabind::module(
        L)[(class_<gxCadObjectList>("gxCadObjectList")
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
            class_<luaScriptObjectList, gxCadObjectList>("CadObjectList").def(luabind::constructor<bool>()),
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
           luaPutStepInFront(L, typeid(luaScriptObjectList), "GetNext",
                             &luaFrontStep<luaScriptObjectList, &ScriptListObjects, true>) &&
           luaPutStepInFront(L, typeid(luaScriptObjectList), "GetPrev",
                             &luaFrontStep<luaScriptObjectList, &ScriptListObjects, false>) &&
           luaPutStepInFront(L, typeid(gxSelectionList), "GetNext",
                             &luaFrontStep<gxSelectionList, &SelectionObjects, true>) &&
           luaPutStepInFront(L, typeid(gxSelectionList), "GetPrev",
                             &luaFrontStep<gxSelectionList, &SelectionObjects, false>);
}

const luaBindingModule kSelectionModule("luaVectorSelection", &RegisterSelection,
                                        {"luaCadObject", "luaContourGroup"});
} // namespace
