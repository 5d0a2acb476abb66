// The "luaCadObject" binding module: the drawing objects of the document (the program's own
// classes), the casts between them, and drawing objects made from script contours.
#include "cad/gxCadBitmap.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadMarker.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadPolyline.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxCadToolpathPreview.h"
#include "cad/luaParameterList.h"
#include "geometry/zdContourGroup.h"
#include "platform/SerialObject.h"
#include "script/document/luaDocumentObjects.h"
#include "script/luaBindingPolicy.h"
#include "script/luaBindingRegistry.h"
#include "script/luaTiedHandle.h"
#include "text/txtBlock.h"
#include "util/utUuid.h"

#include <algorithm>
#include <cstring>
#include <luabind/luabind.hpp>
#include <string>

namespace {
// Texts shorter than this are not taken for a UUID.
constexpr std::size_t kShortestIdText = 10;

// The copy is released from its unique_ptr and adopted by the script through the policy in
// RegisterCadObjects; without that policy nothing would own it.
gxCadObject* CloneObject(const gxCadObject& object) {
    return object.Clone().release();
}
std::string IdOf(const gxCadObject& object) {
    return utUuidToString(object.GetId()).toStdString();
}
// A malformed text keeps the object's UUID (parsed into a temporary first).
void SetIdOf(gxCadObject& object, const char* text) {
    // Nil and texts of up to 9 characters stop here; 10 or more go on to the parser, which still
    // has the last word.
    if (!text || std::strlen(text) < kShortestIdText)
        return;
    UUID parsed;
    if (utUuidFromString(text, &parsed))
        object.SetId(parsed);
}
std::string LayerIdOf(const gxCadObject& object) {
    return utUuidToString(object.GetLayerId()).toStdString();
}
// Nil is ignored, so a script cannot use it to take an object off its layer.
void SetLayerOf(gxCadObject& object, const gxCadLayer* layer) {
    if (layer)
        object.SetLayer(layer);
}
geBox2 BoundsOf(const gxCadObject& object) {
    return object.GetBoundingBox();
}
int ModificationCountOf(const gxCadObject& object) {
    return object.GetModificationCount();
}
// The flag holder is the program's; scripts pass nil.
bool AddContourCopyOf(gxCadObject& object, zdContourGroup& group, double tolerance, const luabind::object&) {
    // A group that does not own its contours is refused before the object is asked. The script's
    // last argument is accepted but not used; null is passed in its place.
    return group.OwnsContours() && object.AddContourCopy(group, tolerance, nullptr);
}

// The object's contour; its handle fails once the contour ended (with the object).
luaTied<zdContour> ContourOf(const gxCadObject& object) {
    return luaTie<gxCadObject>(object.GetContour());
}

int BrightnessOf(const gxCadBitmap& bitmap) {
    return bitmap.GetBrightness();
}

// The text leaves as UTF-8, the same encoding SetMarkerText reads, so a label survives being read
// and written back.
std::string MarkerTextOf(const gxCadMarker& marker) {
    return marker.GetText().toStdString();
}
// Nil or an empty text clears the label.
void SetMarkerText(gxCadMarker& marker, const char* text) {
    marker.SetText(text ? QString::fromUtf8(text) : QString());
}
gePoint2 MarkerPositionOf(const gxCadMarker& marker) {
    return marker.GetPosition();
}
// Red, green and blue from 0 to 1, each clamped.
void SetMarkerColour(gxCadMarker& marker, double red, double green, double blue) {
    // The conversion cuts off the fraction: 0.5 becomes 127.5 and then 127, while 1.0 gives
    // exactly 255. Clamping comes first, so a value such as 1.2 cannot spill into the next
    // colour's bits.
    const auto byte = [](double v) { return COLORREF(std::clamp(v, 0.0, 1.0) * 255.0); };
    // Red sits in the lowest byte, then green, then blue. For (1, 0.5, 0) the parts are 255, 127
    // and 0, which makes 0x007FFF.
    marker.SetMarkerColour(byte(red) | byte(green) << 8 | byte(blue) << 16);
}

// The type is checked at run time, so an object of another class, or nil, gives nil. Derived
// classes pass as their base: a polyline also casts to a contour. The result is lent, so a cast
// never changes who owns the object.
template <class T> luaLent<T> CastObject(gxCadObject* object) {
    return {dynamic_cast<T*>(object)};
}

// A copy of the script's contour in a new object of no layer; nil for a single point.
gxCadContour* CreateCadContour(const zdContour* contour) {
    // The null test must stay first, since the other two read the contour.
    if (!contour || contour->IsSinglePoint() || contour->IsEmpty())
        return nullptr;
    // Work is done on a clone, so splitting the arcs leaves the script's own contour as it was.
    auto copy = std::make_unique<gxCadContour>(contour->Clone());
    luaSplitWideArcs(*copy);
    // The unique_ptr holds the object until nothing more can fail; then the script adopts it.
    return copy.release();
}
// Builds one group object with a cloned contour for each usable contour of the script's group,
// which itself stays unchanged. Nil is returned only for a missing or empty group.
gxCadObjectGroup* CreateCadGroup(const zdContourGroup* group) {
    if (!group || group->IsEmpty())
        return nullptr;
    auto made = std::make_unique<gxCadObjectGroup>();
    // Empty and single-point contours are left out, following the rule of CreateCadContour. From
    // contours of 5, 1 and 0 points, one member is made.
    for (const zdContour* contour : group->Contours())
        if (!contour->IsEmpty() && !contour->IsSinglePoint())
            made->AddObject(std::make_unique<gxCadContour>(contour->Clone()));
    // One call on the group is enough, as luaSplitWideArcs descends into the members.
    luaSplitWideArcs(*made);
    return made.release();
}

bool RegisterCadObjects(lua_State* L) {
    if (!L)
        return false;
    using luabind::adopt;
    using luabind::class_;
    using luabind::def;
    using luabind::result;
    // luabind needs a base class registered before the classes derived from it, so CadObject comes
    // first and CadPolyline follows CadContour; keep this order when adding a class. Clone,
    // CreateCadContour and CreateCadGroup make new objects and carry adopt(result), whereas the
    // casts return lent handles and must not.
    luabind::module(L)[(class_<gxCadObject, luabind::bases<SerialObject, luaParameterList>>("CadObject")
                            .def("Clone", &CloneObject, adopt(result))
                            .property("Id", &IdOf, &SetIdOf)
                            .property("LayerId", &LayerIdOf)
                            .property("IsSelected", &gxCadObject::IsSelected)
                            .property("IsBitmap", &gxCadObject::IsBitmap)
                            .property("IsVisible", &gxCadObject::IsVisible, &gxCadObject::SetVisible)
                            .property("IsLocked", &gxCadObject::IsLocked, &gxCadObject::SetLocked)
                            .def("SetLayer", &SetLayerOf)
                            .def("GetBoundingBox", &BoundsOf)
                            .def("InvalidateBounds", &gxCadObject::InvalidateBounds)
                            .def("CanTransform", &gxCadObject::CanTransform)
                            .def("Transform", &gxCadObject::Transform)
                            .def("GetContour", &ContourOf)
                            .def("AddContourCopy", &AddContourCopyOf)
                            .def("IncrementModificationCount", &gxCadObject::IncrementModificationCount)
                            .def("GetModificationCount", &ModificationCountOf)
                            .def("Modified", &gxCadObject::Modified),
                        class_<gxCadObjectGroup, gxCadObject>("CadObjectGroup"),
                        class_<gxCadContour, gxCadObject>("CadContour"),
                        class_<gxCadMarker, gxCadObject>("CadMarker")
                            .def(luabind::constructor<const char*, const gePoint2&, int>())
                            .property("Text", &MarkerTextOf, &SetMarkerText)
                            .property("Position", &MarkerPositionOf, &gxCadMarker::SetPosition)
                            .def("SetColour", &SetMarkerColour)
                            .def("SetColor", &SetMarkerColour),
                        class_<gxCadPolyline, gxCadContour>("CadPolyline"),
                        class_<gxCadBitmap, gxCadObject>("CadBitmap")
                            .property("Brightness", &BrightnessOf, &gxCadBitmap::SetBrightness),
                        class_<gxCadToolpathOutline, gxCadObject>("CadToolpathOutline"),
                        class_<gxCadToolpathPreview, gxCadObject>("CadToolpathPreview"),
                        class_<txtBlock, gxCadObject>("CadTxtBlock"),
                        def("CastCadObjectToCadBitmap", &CastObject<gxCadBitmap>),
                        def("CastCadObjectToCadToolpathOutline", &CastObject<gxCadToolpathOutline>),
                        def("CastCadObjectToCadToolpathPreview", &CastObject<gxCadToolpathPreview>),
                        def("CastCadObjectToTxtBlock", &CastObject<txtBlock>),
                        def("CastCadObjectToCadContour", &CastObject<gxCadContour>),
                        def("CastCadObjectToCadObjectGroup", &CastObject<gxCadObjectGroup>),
                        def("CastCadObjectToCadPolyline", &CastObject<gxCadPolyline>),
                        def("CreateCadContour", &CreateCadContour, adopt(result)),
                        def("CreateCadGroup", &CreateCadGroup, adopt(result)))];
    return true;
}

// CadObject has luaParameterList among its bases, and AddContourCopy and CreateCadGroup take
// contour groups, so both modules are named as requirements.
const luaBindingModule kCadObjectModule("luaCadObject", &RegisterCadObjects,
                                        {"luaContourGroup", "luaParameterList"});
} // namespace
