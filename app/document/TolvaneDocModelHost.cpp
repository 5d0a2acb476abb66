/*
 * Answers the model manager's requests from two sources. The material block, shading settings,
 * textures and drawable list come from application-wide functions, while undo, selection, layers,
 * views and tolerance are forwarded to the document given to the constructor. That document is
 * held by reference and must outlive this host. The material block is read afresh on each call, so
 * grid and levels follow a change of material.
 */
#include "app/document/TolvaneDocModelHost.h"

#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneDocModelSide.h"
#include "app/document/TolvaneJobModelGrid.h"
#include "app/document/TolvaneSimulationShading.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadModelPreview.h"
#include "cad/gxSelectionList.h"
#include "geometry/z3dDrawableList.h"
#include "machining/mcMaterialBlock.h"
#include "model/cmObjectNode.h"
#include "model/z3dTextureImage.h"
#include "util/utDiagnostics.h"

bool TolvaneDocModelHost::GetJobModelGrid(geBox3& box, int& nx, int& ny) {
    // The margin and resolution options keep their defaults, so the grid covers exactly the block,
    // and a count below kSmallestCellCountAsked gives the standard 1,000,000 cells.
    const JobModelGrid grid = GetJobModelGridSize(GetAppMaterialBlock(), {.cellCount = m_cellCount});
    box = grid.box;
    nx = grid.nx;
    ny = grid.ny;
    // False tells the caller not to use `box`: it has been overwritten even when there is no
    // material.
    return nx > 0 && ny > 0;
}

bool TolvaneDocModelHost::GetMaterialLevels(double& top, double& thickness) {
    const mcMaterialBlock& block = GetAppMaterialBlock();
    // Without material both outputs keep the values the caller put in them.
    if (block.IsEmpty())
        return false;
    const geBox3& box = block.GetBox();
    top = box.max.z;
    thickness = box.max.z - box.min.z;
    return true;
}

utDiagnosticSink& TolvaneDocModelHost::Diagnostics() {
    return utDefaultDiagnosticSink();
}

z3dDrawableList* TolvaneDocModelHost::DrawableList() {
    return &z3dDrawableList::GetGlobal();
}

void TolvaneDocModelHost::Redraw3dView() {
    m_document.Redraw3dView();
}

void TolvaneDocModelHost::RedrawDrawingView(bool erase) {
    m_document.RedrawDrawingView(erase);
}

bool TolvaneDocModelHost::ShowTimingInfo() {
    return GetAppShadingSettings().showTimingInfo;
}

umUndoRedoManager* TolvaneDocModelHost::UndoManager() {
    return &m_document.GetUndoManager();
}

void TolvaneDocModelHost::SetModified() {
    m_document.SetModifiedFlag(true);
}

bool TolvaneDocModelHost::IsWorkingModelPreviewShown() {
    return m_document.IsWorkingModelPreviewShown();
}

double TolvaneDocModelHost::DefaultTolerance() {
    return m_document.GetDefaultTolerance();
}

gxCadLayerManager* TolvaneDocModelHost::Layers() {
    return m_document.GetLayerManager();
}

gxSelectionList* TolvaneDocModelHost::Selection() {
    return m_document.GetSelectionList();
}

void TolvaneDocModelHost::ForgetDrawingObject(gxCadObject& object) {
    m_document.GetSelectionList()->Remove(&object, false);
}

std::unique_ptr<gxCadObject> TolvaneDocModelHost::MakeComponentPreview(cmObjectNode& node) {
    // Without the job's component host (pictures) the preview still stands for its component.
    gxComponentHost* components = gxComponentHost::Current();
    auto preview = components ? std::make_unique<gxCadModelPreview>(*components, node.GetId())
                              : std::make_unique<gxCadModelPreview>();
    // Set on both paths, because the default-constructed preview was not given the node's id.
    preview->SetComponentId(node.GetId());
    return preview;
}

QString TolvaneDocModelHost::FindSimulationTexturePath(const QString& name) {
    const TolvaneTextureList& textures = GetAppSimulationShading().Textures();
    // A negative index means that no texture has this name; the caller then gets a null path.
    const int index = textures.Find(name);
    return index >= 0 ? textures.PathOf(index) : QString();
}

std::unique_ptr<z3dTextureImage> TolvaneDocModelHost::ReadTextureImage(const QString& path) {
    return TolvaneReadTextureImage(path);
}
