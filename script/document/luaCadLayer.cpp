// The "luaCadLayer" and "luaCadLayerManager" binding modules: the document's layers and their
// objects, the program's own classes.  A script hands over only what it owns; the program's
// own layers (system and bitmap) never go to a script; a layer leaves the document only after
// its objects left the selection.
#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "platform/SerialObject.h"
#include "script/document/luaDocumentObjects.h"
#include "script/document/luaDocumentSeam.h"
#include "script/document/luaObjectWalk.h"
#include "script/luaBindingRegistry.h"
#include "script/luaLentHandle.h"
#include "script/luaPosition.h"
#include "util/utTextConvert.h"

#include <luabind/dependency_policy.hpp>
#include <luabind/luabind.hpp>
#include <string>
#include <utility>

// Lets scripts read, change and walk the document's layers and the objects on them, and splits
// wide arcs in drawing objects. Additions check that the script owns the item, offer it to the
// layer or manager, and end the script's ownership only once it was accepted; removals run the
// other way and return the item for the script to adopt. Both, like the property setters, finish
// in luaMarkDocumentModified. Object walks go through the shared walk helpers, while layer walks
// use the layer's own address as the position.
void luaSplitWideArcs(gxCadObject& object) {
    // Bounds are dropped only when at least one arc was split; an object without a contour passes
    // through untouched.
    if (zdContour* contour = object.GetContour(); contour && contour->SplitWideArcs() > 0)
        object.InvalidateBounds();
    // The recursion reaches groups nested in groups, so one call on the outermost object covers
    // the whole tree.
    if (const auto* group = dynamic_cast<const gxCadObjectGroup*>(&object))
        for (const auto& member : group->Members())
            luaSplitWideArcs(*member);
}

// Visits the top-level objects of each layer; members of groups are reached by luaSplitWideArcs
// itself. The loop has no step of its own because GetNext returns the current object and moves pos
// on, so calling it twice in the body would skip objects.
void luaSplitWideArcsOfDocument(TolvaneCadDoc& document) {
    for (const std::unique_ptr<gxCadLayer>& layer : document.GetLayerManager()->Layers())
        for (gxCadObjectPosition pos = layer->GetHeadPosition(); pos;)
            luaSplitWideArcs(*layer->GetNext(pos));
}

// Sets the modified flag only when the given manager is the one of the open document. A null
// manager, or one that belongs elsewhere, leaves the flag alone, so callers can pass
// layer.GetManager() without testing it first.
void luaMarkDocumentModified(lua_State* L, const gxCadLayerManager* manager) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    TolvaneCadDoc* document = seam ? seam->OpenDocument() : nullptr;
    if (document && manager && document->GetLayerManager() == manager)
        document->SetModifiedFlag(true);
}

namespace {
// Null when the state has no seam or no document is open; callers test for it before they touch
// the selection.
TolvaneCadDoc* DocumentOf(lua_State* L) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    return seam ? seam->OpenDocument() : nullptr;
}

std::string NameOf(const gxCadLayer& layer) {
    return utChar_LPCSTR(layer.GetName()).toStdString();
}
// An empty or nil text is ignored.
void Rename(lua_State* L, gxCadLayer& layer, const char* name) {
    // An ignored text returns before the marking too, so the document does not become modified by
    // it.
    if (!name || !*name)
        return;
    layer.SetName(utChar_LPCTSTR(name));
    luaMarkDocumentModified(L, layer.GetManager());
}
unsigned ColourOf(const gxCadLayer& layer) {
    return layer.GetColour();
}
// Takes the colour as one packed number, the same form ColourOf returns, so a value read from one
// layer can be assigned to another.
void SetColourRef(lua_State* L, gxCadLayer& layer, unsigned colour) {
    layer.SetColour(COLORREF(colour));
    luaMarkDocumentModified(L, layer.GetManager());
}
void SetColourParts(lua_State* L, gxCadLayer& layer, double red, double green, double blue) {
    layer.SetColour(red, green, blue);
    luaMarkDocumentModified(L, layer.GetManager());
}
void SetVisibleOf(lua_State* L, gxCadLayer& layer, bool visible) {
    layer.SetVisible(visible);
    luaMarkDocumentModified(L, layer.GetManager());
}
void SetLockedOf(lua_State* L, gxCadLayer& layer, bool locked) {
    layer.SetLocked(locked);
    luaMarkDocumentModified(L, layer.GetManager());
}

// Only an object the script owns: one on a layer or in a group is the program's.
bool AddObjectOf(lua_State* L, gxCadLayer& layer, gxCadObject& object, bool activeSheet) {
    // The ownership test comes before the arcs are split, so an object that belongs to the program
    // is refused unchanged.
    if (!luaScriptOwnsCadObject(L, &object))
        return false;
    // The arcs are split before the layer sees the object. If the layer then refuses it, the
    // script keeps the object with its arcs already split.
    luaSplitWideArcs(object);
    if (!layer.AddObject(&object, activeSheet))
        return false;
    // Ownership moves only after the layer accepted the object. Taking it earlier would leave a
    // refused object without an owner; not taking it would leave the script owning an object that
    // the layer holds.
    luaTakeCadObject(L, &object);
    luaMarkDocumentModified(L, layer.GetManager());
    return true;
}
// The object leaves the selection first: the selection must not keep what the script now owns.
gxCadObject* Detach(lua_State* L, gxCadLayer& layer, gxCadObject* object) {
    if (TolvaneCadDoc* document = DocumentOf(L); document && object && object->IsSelected())
        document->GetSelectionList()->Remove(object, false);
    // The document is marked only when the layer gave an object back; a null result reaches the
    // script as nil and changes no flag.
    gxCadObject* removed = layer.RemoveObject(object);
    if (removed)
        luaMarkDocumentModified(L, layer.GetManager());
    return removed;
}
// Nil is answered here. The returned object is adopted by the script through the adopt policy
// given in RegisterLayers.
gxCadObject* RemoveObjectOf(lua_State* L, gxCadLayer& layer, gxCadObject* object) {
    return object ? Detach(L, layer, object) : nullptr;
}

// Walks as over any list of drawing objects.
luaPosition* LayerHead(lua_State* L, const gxCadLayer& layer) {
    return luaWalkStart(L, layer.Objects(), true);
}
luaPosition* LayerTail(lua_State* L, const gxCadLayer& layer) {
    return luaWalkStart(L, layer.Objects(), false);
}
// Serves both GetNext and GetPrev; the template argument picks the direction and the script
// receives two results, the object and the moved position.
template <bool forward>
luaResults<luaLent<gxCadObject>, luaPosition*> LayerStep(lua_State* L, const gxCadLayer& layer,
                                                         const luaPosition* position) {
    return luaWalkStep(L, layer.Objects(), position, forward);
}
// Gives luaFrontStep a plain function to use as template argument when RegisterLayers installs the
// front steps.
const gxCadObjectList& LayerObjects(const gxCadLayer& layer) {
    return layer.Objects();
}
luaLent<gxCadObject> LayerObjectAt(lua_State* L, gxCadLayer& layer, const luaPosition* position) {
    // The position is looked up in the layer's list before use; one that is not found there gives
    // nil instead of reaching GetAt.
    const gxCadObjectPosition at = luaFindInWalk(L, std::as_const(layer).Objects(), position);
    return {at ? layer.GetAt(at) : nullptr};
}
// Shares Detach with RemoveObject, so removal by position also clears the selection first and
// marks the document.
gxCadObject* LayerRemoveAt(lua_State* L, gxCadLayer& layer, const luaPosition* position) {
    const gxCadObjectPosition at = luaFindInWalk(L, std::as_const(layer).Objects(), position);
    return at ? Detach(L, layer, layer.GetAt(at)) : nullptr;
}

// A layer the script owns (made by it, or removed earlier) joins the manager.
bool AddLayerOf(lua_State* L, gxCadLayerManager& manager, gxCadLayer& layer, int position) {
    if (!luaScriptOwns<gxCadLayer>(L, &layer))
        return false;
    // A refused layer stays the script's: it must not be deleted with the pointer handed in.
    std::unique_ptr<gxCadLayer> handed(&layer);
    if (!manager.AddLayer(std::move(handed), position)) {
        (void)handed.release();
        return false;
    }
    // Reached only when the manager accepted the layer. From here on the script's handle must no
    // longer count as owner, as the unique_ptr was handed to the manager.
    luaTakeLayer(L, &layer);
    luaMarkDocumentModified(L, &manager);
    return true;
}
// The program's own layers stay; an ordinary layer's objects leave the selection before the
// layer goes to the script.
gxCadLayer* RemoveLayerOf(lua_State* L, gxCadLayerManager& manager, gxCadLayer* layer) {
    // Comparing managers also turns away a layer that is on no manager or on another one, before
    // the selection is touched.
    if (!layer || layer->IsSystemLayer() || layer->IsBitmapLayer() || layer->GetManager() != &manager)
        return nullptr;
    // The selection is cleared by layer id while the layer is still in the manager, so no selected
    // object is left behind on a layer the script could delete.
    if (TolvaneCadDoc* document = DocumentOf(L))
        document->GetSelectionList()->RemoveOnLayer(layer->GetId());
    std::unique_ptr<gxCadLayer> removed = manager.RemoveLayer(layer);
    if (removed)
        luaMarkDocumentModified(L, &manager);
    // Releasing hands the layer to the adopt policy; when nothing was removed this is null and the
    // script gets nil.
    return removed.release();
}
// Only looks the name up and so marks nothing, unlike GetNamed, which may add a layer.
luaLent<gxCadLayer> FindNamed(gxCadLayerManager& manager, const std::string& name) {
    return {manager.FindLayerWithName(name.c_str())};
}
luaLent<gxCadLayer> GetNamed(lua_State* L, gxCadLayerManager& manager, const std::string& name) {
    // The count before and after tells a found layer from a newly made one: with 3 layers, a known
    // name leaves 3 and no mark, a new name gives 4 and marks the document.
    const int before = manager.GetCount();
    gxCadLayer* layer = manager.GetLayerWithName(utChar_LPCTSTR(name.c_str()));
    if (manager.GetCount() != before)
        luaMarkDocumentModified(L, &manager);
    return {layer};
}
luaLent<gxCadLayer> LayerWithId(const gxCadLayerManager& manager, const UUID& id) {
    return {manager.GetLayerWithId(id)};
}
luaLent<gxCadLayer> ActiveLayerOf(gxCadLayerManager& manager) {
    return {manager.GetActiveLayer()};
}
bool SetActive(gxCadLayerManager& manager, gxCadLayer* layer) {
    // A layer of another manager is passed on as null, so the manager is never asked to activate a
    // layer it does not hold.
    return manager.SetActiveLayer(layer && layer->GetManager() == &manager ? layer : nullptr);
}

// A layer position is the layer's address in disguise. It is only compared, never read through, so
// the position of a layer that has left the manager matches none of the remaining addresses and
// gives null.
const gxCadLayer* LayerAtPosition(const gxCadLayerManager& manager, const luaPosition* position) {
    for (const auto& layer : manager.Layers())
        if (reinterpret_cast<const luaPosition*>(&*layer) == position)
            return &*layer;
    return nullptr;
}
luaPosition* ManagerHead(const gxCadLayerManager& manager) {
    return manager.IsEmpty() ? nullptr : reinterpret_cast<luaPosition*>(&*manager.Layers().front());
}
luaPosition* ManagerTail(const gxCadLayerManager& manager) {
    return manager.IsEmpty() ? nullptr : reinterpret_cast<luaPosition*>(&*manager.Layers().back());
}
// Returns the layer at the position together with the neighbouring position. With layers A, B and
// C, GetNext at A gives A and the position of B, and at C gives C and nil; GetPrev at A gives A
// and nil. Scripts therefore loop until the position is nil.
template <bool forward>
luaResults<luaLent<gxCadLayer>, luaPosition*> ManagerStep(gxCadLayerManager& manager,
                                                          const luaPosition* position) {
    const auto& layers = manager.Layers();
    for (auto it = layers.begin(); it != layers.end(); ++it) {
        if (reinterpret_cast<const luaPosition*>(&**it) != position)
            continue;
        gxCadLayer* layer = &**it;
        luaPosition* moved = nullptr;
        if (forward && std::next(it) != layers.end())
            moved = reinterpret_cast<luaPosition*>(&**std::next(it));
        if (!forward && it != layers.begin())
            moved = reinterpret_cast<luaPosition*>(&**std::prev(it));
        return luaMakeResults<luaLent<gxCadLayer>, luaPosition*>({layer}, moved);
    }
    // An unknown or nil position gives nil for both results, which also ends a script's loop.
    return luaMakeResults<luaLent<gxCadLayer>, luaPosition*>({}, nullptr);
}
luaLent<gxCadLayer> ManagerAt(gxCadLayerManager& manager, const luaPosition* position) {
    // The cast only takes back the const that LayerAtPosition added; the manager came in as
    // non-const.
    return {const_cast<gxCadLayer*>(LayerAtPosition(manager, position))};
}

bool RegisterLayers(lua_State* L) {
    if (!L)
        return false;
    using luabind::adopt;
    using luabind::class_;
    using luabind::result;
    // The methods that remove something carry adopt(result), which makes the script the owner; the
    // lookups return lent handles instead. Dropping adopt from a removal would leave the removed
    // item with no owner.
    luabind::module(L)[(class_<gxCadLayer, SerialObject>("CadLayer")
                            .property("Name", &NameOf, &Rename)
                            .property("Colour", &ColourOf, &SetColourRef)
                            .property("Color", &ColourOf, &SetColourRef)
                            .def("SetColour", &SetColourRef)
                            .def("SetColour", &SetColourParts)
                            .def("SetColor", &SetColourRef)
                            .def("SetColor", &SetColourParts)
                            .property("Visible", &gxCadLayer::IsVisible, &SetVisibleOf)
                            .property("Locked", &gxCadLayer::IsLocked, &SetLockedOf)
                            .property("IsBitmapLayer", &gxCadLayer::IsBitmapLayer)
                            .property("IsSystemLayer", &gxCadLayer::IsSystemLayer)
                            .property("IsEmpty", &gxCadLayer::IsEmpty)
                            .property("Count", &gxCadLayer::GetCount)
                            .def("AddObject", &AddObjectOf)
                            .def("RemoveObject", &RemoveObjectOf, adopt(result))
                            .def("GetHeadPosition", &LayerHead)
                            .def("GetTailPosition", &LayerTail)
                            .def("GetNext", &LayerStep<true>)
                            .def("GetPrev", &LayerStep<false>)
                            .def("GetAt", &LayerObjectAt)
                            .def("RemoveAt", &LayerRemoveAt, adopt(result)),
                        class_<gxCadLayerManager, SerialObject>("CadLayerManager")
                            .def("AddLayer", &AddLayerOf)
                            .def("RemoveLayer", &RemoveLayerOf, adopt(result))
                            .def("GetLayerWithId", &LayerWithId)
                            .def("FindLayerWithName", &FindNamed)
                            .def("GetLayerWithName", &GetNamed)
                            .def("GetActiveLayer", &ActiveLayerOf)
                            .def("SetActiveLayer", &SetActive)
                            .property("IsEmpty", &gxCadLayerManager::IsEmpty)
                            .property("Count", &gxCadLayerManager::GetCount)
                            .def("GetHeadPosition", &ManagerHead)
                            .def("GetTailPosition", &ManagerTail)
                            .def("GetNext", &ManagerStep<true>)
                            .def("GetPrev", &ManagerStep<false>)
                            .def("GetAt", &ManagerAt))];
    // The front steps attach to the CadLayer class by its type, so this has to follow the
    // registration above. The module counts as registered only when both steps were put in place.
    return luaPutStepInFront(L, typeid(gxCadLayer), "GetNext",
                             &luaFrontStep<gxCadLayer, &LayerObjects, true>) &&
           luaPutStepInFront(L, typeid(gxCadLayer), "GetPrev",
                             &luaFrontStep<gxCadLayer, &LayerObjects, false>);
}

// CadLayer hands out and accepts gxCadObject, whose class the luaCadObject module registers, so
// that module is named as a requirement.
const luaBindingModule kLayerModule("luaCadLayer", &RegisterLayers, {"luaCadObject"});
} // namespace
