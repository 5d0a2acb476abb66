// The "luaTolvaneCadDoc" binding module: CadDocument, a script object without data whose
// members work on whatever document is open at the time of the call (through the state's
// document seam), and CreateNewDocument.  Without a document, members answer false, 0, nil or
// an empty box.
#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxGuideLine.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSelectionList.h"
#include "geometry/geBox2.h"
#include "machining/mcMaterialBlock.h"
#include "script/document/luaDocumentSeam.h"
#include "script/luaBindingRegistry.h"
#include "script/luaLentHandle.h"
#include "script/luaScriptState.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utTextConvert.h"
#include "util/utUiHooks.h"

#include <QFileInfo>
#include <cfloat>
#include <cmath>
#include <luabind/luabind.hpp>
#include <optional>
#include <string>

namespace {
constexpr const char* kInvalidOriginId = "ScriptInvalidOrigin";
constexpr const char* kInvalidOriginText = "SetXY_Origin - invalid origin point passed";
// A box corner counts as the drawing origin within this distance.
constexpr double kOriginCornerTolerance = 0.00001;

// Holds nothing: every member asks the seam of the calling state.
class luaTolvaneCadDoc {};

TolvaneCadDoc* OpenDocument(lua_State* L) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    return seam ? seam->OpenDocument() : nullptr;
}
// The material box of the open document; empty without one.
geBox2 MaterialBox(lua_State* L) {
    TolvaneCadDoc* document = OpenDocument(L);
    return document ? document->GetMaterialBox2D() : geBox2();
}

bool Exists(const luaTolvaneCadDoc&, lua_State* L) {
    return OpenDocument(L) != nullptr;
}
bool InMM(const luaTolvaneCadDoc&, lua_State* L) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    return seam ? seam->IsInMM() : true;
}
bool InInches(const luaTolvaneCadDoc& doc, lua_State* L) {
    return !InMM(doc, L);
}
// The file name without folder and extension; nil without a document.
luabind::object Name(const luaTolvaneCadDoc&, lua_State* L) {
    TolvaneCadDoc* document = OpenDocument(L);
    if (!document)
        return luabind::object();
    const QString name = QFileInfo(document->GetPathName()).completeBaseName();
    return luabind::object(L, std::string(utChar_LPCSTR(name).constData()));
}
double Width(const luaTolvaneCadDoc&, lua_State* L) {
    return MaterialBox(L).XLength();
}
double Height(const luaTolvaneCadDoc&, lua_State* L) {
    return MaterialBox(L).YLength();
}
double MinX(const luaTolvaneCadDoc&, lua_State* L) {
    return OpenDocument(L) ? MaterialBox(L).min.x : 0.0;
}
double MinY(const luaTolvaneCadDoc&, lua_State* L) {
    return OpenDocument(L) ? MaterialBox(L).min.y : 0.0;
}
// Nil without a document.
luaLent<gxCadLayerManager> LayerManagerOf(const luaTolvaneCadDoc&, lua_State* L) {
    TolvaneCadDoc* document = OpenDocument(L);
    return {document ? document->GetLayerManager() : nullptr};
}
luaLent<gxSelectionList> SelectionOf(const luaTolvaneCadDoc&, lua_State* L) {
    TolvaneCadDoc* document = OpenDocument(L);
    return {document ? document->GetSelectionList() : nullptr};
}
// Imports a DXF or DWG drawing into the open job (one undo step); false without a document or
// a path, or when the import failed (the document reports why).
bool ImportDxfDwg(const luaTolvaneCadDoc&, lua_State* L, const std::string& path) {
    TolvaneCadDoc* document = OpenDocument(L);
    return document && !path.empty() && document->ImportVectorFile(utChar_LPCTSTR(path.c_str()), false);
}
// A picture onto the bitmap layer (one undo step); false without a document or a path, or when
// the picture could not be read (the document says why).
bool ImportBitmap(const luaTolvaneCadDoc&, lua_State* L, const std::string& path) {
    TolvaneCadDoc* document = OpenDocument(L);
    return document && !path.empty() && document->ImportBitmap(utChar_LPCTSTR(path.c_str()), false);
}
bool ExportSelectionToEps(const luaTolvaneCadDoc&, lua_State* L, const std::string& path) {
    TolvaneCadDoc* document = OpenDocument(L);
    return document && !path.empty() && document->ExportSelectionToEps(utChar_LPCTSTR(path.c_str()));
}
// A tolerance of 0 or less is the exporter's default for the job's units.
bool ExportSelectionToDxf(const luaTolvaneCadDoc&, lua_State* L, const std::string& path, double tolerance) {
    TolvaneCadDoc* document = OpenDocument(L);
    return document && !path.empty() &&
           document->ExportSelectionToDxf(utChar_LPCTSTR(path.c_str()), tolerance);
}
// Guides through (x, 0) or (0, y), drawn on the next redraw; locked when asked.
void CreateGuide(lua_State* L, bool vertical, double at, bool locked) {
    TolvaneCadDoc* document = OpenDocument(L);
    if (!document)
        return;
    gxGuideLine* guide = vertical ? document->AddVerticalGuide(nullptr, gePoint2(at, 0.0))
                                  : document->AddHorizontalGuide(nullptr, gePoint2(0.0, at));
    if (guide && locked)
        guide->SetLocked(true);
    document->SetModifiedFlag(true);
}
void CreateVerticalGuide(const luaTolvaneCadDoc&, lua_State* L, double x, bool locked) {
    CreateGuide(L, true, x, locked);
}
void CreateHorizontalGuide(const luaTolvaneCadDoc&, lua_State* L, double y, bool locked) {
    CreateGuide(L, false, y, locked);
}
// The guides' visible switch; nothing is redrawn.
void SetGuidesVisible(const luaTolvaneCadDoc&, lua_State* L, bool visible) {
    TolvaneCadDoc* document = OpenDocument(L);
    if (gxGuideLineManager* guides = document ? document->GetGuideLineManager() : nullptr)
        guides->SetGuidesOn(visible);
}
bool GuidesVisible(const luaTolvaneCadDoc&, lua_State* L) {
    TolvaneCadDoc* document = OpenDocument(L);
    const gxGuideLineManager* guides = document ? document->GetGuideLineManager() : nullptr;
    return guides && guides->AreGuidesOn();
}
// The job cut in the simulation (built when it has none yet), then the preview form in front;
// the form comes forward without a document too.
void DisplayToolpathPreviewForm(const luaTolvaneCadDoc&, lua_State* L) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    if (!seam)
        return;
    if (TolvaneCadDoc* document = seam->OpenDocument(); document && !document->HasSimulation())
        document->SimulateToolpath();
    seam->ShowToolpathPreview();
}
// The open job's rotary wrap settings; without a document a job is not wrapped.
bool IsWrappedModel(const luaTolvaneCadDoc&, lua_State* L) {
    TolvaneCadDoc* document = OpenDocument(L);
    return document && document->IsWrappedModel();
}
std::optional<TolvaneWrapParameters> WrapParametersOf(lua_State* L) {
    TolvaneCadDoc* document = OpenDocument(L);
    TolvaneWrapParameters parameters;
    if (!document || !document->GetWrapParameters(parameters))
        return std::nullopt;
    return parameters;
}
bool WrapsXValues(const luaTolvaneCadDoc&, lua_State* L) {
    const std::optional<TolvaneWrapParameters> parameters = WrapParametersOf(L);
    return !parameters || parameters->axisIsX;
}
bool WrapZOnSurface(const luaTolvaneCadDoc&, lua_State* L) {
    const std::optional<TolvaneWrapParameters> parameters = WrapParametersOf(L);
    return parameters && parameters->zOnSurface;
}
// The job's diameter when wrapped; unwrapped twice the material's thickness (0 without a
// document or material).
double WrapDiameter(const luaTolvaneCadDoc&, lua_State* L) {
    if (const std::optional<TolvaneWrapParameters> parameters = WrapParametersOf(L))
        return parameters->diameter;
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    mcMaterialBlock* block = seam && seam->OpenDocument() ? seam->MaterialBlock() : nullptr;
    return block && !block->GetBox().IsInvalid() ? 2.0 * block->GetBox().ZLength() : 0.0;
}
void SetWrappedModel(const luaTolvaneCadDoc&, lua_State* L, double diameter, bool zOnSurface, bool axisIsX,
                     bool userCanChange) {
    if (TolvaneCadDoc* document = OpenDocument(L))
        document->SetWrappedModel(TolvaneWrapParameters{diameter, zOnSurface, axisIsX, userCanChange});
}
void ClearWrappedModel(const luaTolvaneCadDoc&, lua_State* L) {
    if (TolvaneCadDoc* document = OpenDocument(L))
        document->ClearWrappedModel();
}
// The document's own named parameters (saved with it), lent: they end with the document while a
// script may keep the handle.  Nil without a document.
luaLent<utParameterList> DocumentParametersOf(const luaTolvaneCadDoc&, lua_State* L) {
    TolvaneCadDoc* document = OpenDocument(L);
    return {document ? &document->m_parameters : nullptr};
}
// The values the toolpath saver hands to post-processor scripts; there with or without a document.
luaLent<utParameterList> PostProcessorParametersOf(const luaTolvaneCadDoc&, lua_State* L) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    return {seam ? seam->PostParameters() : nullptr};
}
bool No(const luaTolvaneCadDoc&) {
    return false;
}
geBox2 GetBounds(const luaTolvaneCadDoc&, lua_State* L) {
    return MaterialBox(L);
}
bool Refresh2DView(const luaTolvaneCadDoc&, lua_State* L) {
    TolvaneCadDoc* document = OpenDocument(L);
    if (!document)
        return false;
    document->RedrawDrawingView(true);
    return true;
}
double AppVersion(const luaTolvaneCadDoc&) {
    return GetMajorVersion() + GetMinorVersion() / 1000.0;
}

// Moves the job's XY origin to the given corner (or the centre) at (x, y).  Script changes
// record no undo state, so the job is marked modified: closing then asks before losing them.
bool SetXYOrigin(const luaTolvaneCadDoc&, lua_State* L, int origin, double x, double y) {
    if (!mcMaterialBlock::IsValidXYOrigin(origin)) {
        const QString text = QString::fromLatin1(kInvalidOriginText);
        luaScriptState::DiagnosticsOf(L).Report({kInvalidOriginId, {}, text, MB_USERICON});
        return false;
    }
    TolvaneCadDoc* document = OpenDocument(L);
    mcMaterialBlock* block = luaDocumentSeam::Of(L) ? luaDocumentSeam::Of(L)->MaterialBlock() : nullptr;
    if (!document || !block)
        return false;
    document->SetModifiedFlag(true);
    const bool simulated = document->HasSimulation();
    document->ResetSimulation();
    block->SetXYOrigin(origin, gePoint2(x, y));
    if (simulated)
        document->SimulateToolpath();
    document->UpdateSelectionStatus();
    return true;
}

bool CopyToClipboard(const luaTolvaneCadDoc&, lua_State* L, const char* text) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    if (!seam)
        return false;
    if (!text || !*text) {
        seam->ClearClipboard();
        return false;
    }
    return seam->SetClipboardText(QString::fromUtf8(text));
}
bool ClearClipboard(const luaTolvaneCadDoc&, lua_State* L) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    return seam && seam->ClearClipboard();
}

// The origin whose point lies at the drawing origin: the centre, then the corners other than
// the min corner; the min corner otherwise.
int OriginAtZero(const geBox2& box, gePoint2& point) {
    const gePoint2 zero(0.0, 0.0);
    const std::pair<int, gePoint2> candidates[] = {
        {CENTRE, box.Centre()}, {BRC, box.BRC()}, {TRC, box.TRC()}, {TLC, box.TLC()}};
    for (const auto& [origin, at] : candidates)
        if ((at - zero).Length() <= kOriginCornerTolerance) {
            point = at;
            return origin;
        }
    point = box.BLC();
    return BLC;
}

bool CreateNewDocument(lua_State* L, const std::string& name, const geBox2& box, double thickness, bool inMM,
                       bool zZeroOnSurface) {
    luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    if (!seam || seam->OpenDocument() || box.IsInvalid() || !(box.MinLength() > 0.0) || !(thickness > 0.0))
        return false;
    gePoint2 originPoint;
    const int origin = OriginAtZero(box, originPoint);
    mcMaterialBlock block;
    if (!block.Setup(inMM, box.XLength(), box.YLength(), thickness, origin, originPoint,
                     zZeroOnSurface ? Z_TOP : Z_BOTTOM))
        return false;
    const NewDocumentRequest request(utChar_LPCTSTR(name.c_str()), block);
    return seam->CreateDocumentFromTemplate();
}

bool RegisterDocument(lua_State* L) {
    if (!L)
        return false;
    luabind::module(L)[(luabind::class_<luaTolvaneCadDoc>("CadDocument")
                            .def(luabind::constructor<>())
                            .property("Exists", &Exists)
                            .property("InMM", &InMM)
                            .property("InInches", &InInches)
                            .property("Name", &Name)
                            .property("Width", &Width)
                            .property("XLength", &Width)
                            .property("Height", &Height)
                            .property("YLength", &Height)
                            .property("MinX", &MinX)
                            .property("MinY", &MinY)
                            .property("LayerManager", &LayerManagerOf)
                            .property("Selection", &SelectionOf)
                            .property("DocumentParameters", &DocumentParametersOf)
                            .property("PostProcessorParameters", &PostProcessorParametersOf)
                            .property("IsBetaBuild", &No)
                            .property("IsZenkor", &No)
                            .def("Refresh2DView", &Refresh2DView)
                            .def("GetBounds", &GetBounds)
                            .def("SetXY_Origin", &SetXYOrigin)
                            .def("ClearClipboard", &ClearClipboard)
                            .def("CopyToClipboard", &CopyToClipboard)
                            .def("ImportDxfDwg", &ImportDxfDwg)
                            .def("ImportBitmap", &ImportBitmap)
                            .def("ExportSelectionToEps", &ExportSelectionToEps)
                            .def("ExportSelectionToDxf", &ExportSelectionToDxf)
                            .def("CreateVerticalGuide", &CreateVerticalGuide)
                            .def("CreateHorizontalGuide", &CreateHorizontalGuide)
                            .def("SetGuidesVisible", &SetGuidesVisible)
                            .def("GuidesVisible", &GuidesVisible)
                            .def("DisplayToolpathPreviewForm", &DisplayToolpathPreviewForm)
                            .def("IsWrappedModel", &IsWrappedModel)
                            .def("GetWrapDiameter", &WrapDiameter)
                            .def("WrappingXValues", &WrapsXValues)
                            .def("WrapZOnSurface", &WrapZOnSurface)
                            .def("SetWrappedModel", &SetWrappedModel)
                            .def("ClearWrappedModel", &ClearWrappedModel)
                            .def("GetAppVersion", &AppVersion)
                            .def("GetBuildVersion", &AppVersion),
                        luabind::def("CreateNewDocument", &CreateNewDocument))];
    return true;
}

const luaBindingModule kDocumentModule("luaTolvaneCadDoc", &RegisterDocument,
                                       {"luaGeometry", "luaParameterList", "luaCadLayer",
                                        "luaVectorSelection"});
} // namespace
