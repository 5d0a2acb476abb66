/*
 * Keeps the composite relief in step with the component tree and shows it coloured in the 3D view,
 * beside a job-sized working relief and its edit grid. A visibility change runs through
 * UpdateCompositeModel, which clears the composite, renders the tree into its heights, base
 * texture and colour map, and then lets UpdateSelectionHighlight paint the display texture from
 * that base. A selection change needs only this last step. The highlight last painted is cached in
 * m_highlighted, which has to be dropped whenever the textures or the colour map change. A
 * cmModelUpdateLock turns the rebuild requests made during its life into one.
 */
#include "model/TolvaneModelManager.h"

#include "cad/gxCadBitmap.h"
#include "geometry/z3dDrawableList.h"
#include "model/cmActiveComponentNode.h"
#include "model/cmHeightGridPicture.h"
#include "model/cmIndexedImage.h"
#include "model/cmModelHost.h"
#include "model/cmParallelWork.h"
#include "model/rlfDrawableRelief.h"
#include "model/z3dColourSetterMap.h"
#include "model/z3dTextureImage.h"
#include "offset/utPerfTimer.h"
#include "platform/Archive.h"
#include "util/uiFileLoadSaveProgress.h"
#include "util/utDiagnostics.h"
#include "util/utUuid.h"
#include "util/utWorkingFlag.h"

#include <algorithm>
#include <cmath>

GX_IMPLEMENT_SERIAL_VERSIONABLE(TolvaneModelManager, cmModelTree, 1)

namespace {
// The material texture made when no simulation texture is named.
constexpr int kPlainMaterialTextureSide = 256;
// The name of a material texture read from a file.
constexpr char kMaterialTextureName[] = "Master";
// An origin Z closer to 0 than this (job units) is 0.
constexpr double kOriginZTolerance = 1e-8;
constexpr unsigned kManagerMessageStyle = 0x80;

// Null stands both for an empty grid and for cells that could not be allocated, so callers test
// one pointer.
std::unique_ptr<rlfDrawableRelief> MakeRelief(int nx, int ny, double width, double height) {
    if (nx <= 0 || ny <= 0)
        return nullptr;
    auto relief = std::make_unique<rlfDrawableRelief>(nx, ny, width, height);
    // The move is needed: in a conditional expression the local would otherwise be copied, which a
    // unique_ptr does not allow.
    return relief->IsAllocated() ? std::move(relief) : nullptr;
}

// Averages each colour byte with the highlight, whose green and blue are 0; red is the lowest
// byte. 0x0014C8C8 becomes 0x000A64C8: red 200 stays 200, green 200 becomes 100, blue 20 becomes
// 10. The top byte comes out 0.
uint32_t HighlightTexel(uint32_t texel) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float channel = float((texel >> shift) & 0xFF);
        const float highlight = shift == 0 ? float(TolvaneModelManager::kHighlightRed) : 0.0f;
        const float mixed = std::floor(0.5f * channel + 0.5f * highlight);
        out |= uint32_t(std::min(255.0f, mixed)) << shift;
    }
    return out;
}
} // namespace

TolvaneModelManager::TolvaneModelManager() = default;

TolvaneModelManager::TolvaneModelManager(cmModelHost* host) : m_host(host) {}

TolvaneModelManager::~TolvaneModelManager() {
    // The list is given plain pointers to reliefs this manager owns, so they are taken out before
    // the members are destroyed.
    if (m_host && m_host->DrawableList())
        for (z3dDrawable* drawable :
             {static_cast<z3dDrawable*>(m_composite.get()), static_cast<z3dDrawable*>(m_working.get())})
            if (drawable)
                m_host->DrawableList()->Remove(drawable);
    // The placed nodes first (their instances count down), then what no instance uses.
    std::vector<GUID> ids;
    // The ids are copied first because RemoveNode changes the child list that this loop walks.
    for (const cmObjectNode* child : Root().GetChildren())
        ids.push_back(child->GetId());
    for (const GUID& id : ids)
        Root().RemoveNode(id, false).reset();
    PurgeUnreferenced();
    DeleteModelEntries();
}

void TolvaneModelManager::Report(const char* id, const char* text) {
    if (m_host)
        m_host->Diagnostics().Report({id, {}, QString::fromLatin1(text), kManagerMessageStyle});
}

// ---- tree overrides ----------------------------------------------------------------------------

void TolvaneModelManager::SelectNode(const GUID& id, bool selected) {
    // The base class records the selection first; the highlight then reads it back through
    // GetSelectedNodes. Heights do not depend on it, so no rebuild is asked for.
    cmModelTree::SelectNode(id, selected);
    UpdateSelectionHighlight(true);
}

void TolvaneModelManager::OnNodeVisibilityChanged(const GUID& id, bool visible) {
    cmModelTree::OnNodeVisibilityChanged(id, visible);
    UpdateRootBoundsAndRebuild();
}

void TolvaneModelManager::UpdateRootBoundsAndRebuild() {
    UpdateRootBounds();
    UpdateCompositeModel(true, true);
}

cmMeshModel* TolvaneModelManager::GetWorkingModel() {
    if (!m_editGrid && m_host)
        CreateWorkingModel(true, true);
    return m_editGrid.get();
}

rlfDrawableRelief* TolvaneModelManager::GetWorkingModelDrawable() {
    // Still null afterwards when there is no host or the relief cannot be allocated.
    if (!m_working)
        CreateWorkingModel(true, true);
    return m_working.get();
}

// ---- models ------------------------------------------------------------------------------------

void TolvaneModelManager::SetModelingPlaneHeight(double height) {
    if (height == m_modelingPlaneHeight)
        return;
    m_modelingPlaneHeight = height;
    if (!m_composite)
        return;
    // Moving the origin is enough: the rendered heights stay as they are, so the tree is not
    // rendered again.
    m_composite->SetOrigin(m_composite->GetOriginX(), m_composite->GetOriginY(), float(height));
    m_composite->HeightsChanged(false);
    if (m_host)
        m_host->Redraw3dView();
}

bool TolvaneModelManager::Create(bool showView) {
    // Taken out of the drawable list while the pointer is still valid; the reset below destroys
    // the relief.
    if (m_composite && m_host && m_host->DrawableList())
        m_host->DrawableList()->Remove(m_composite.get());
    m_highlighted.reset();
    m_composite.reset();
    m_displayTexture.reset();
    m_baseTexture.reset();
    m_colourMap.reset();
    if (!m_host)
        return false;
    geBox3 box;
    int nx = 0, ny = 0;
    // An existing working relief decides the cells, so that both reliefs share one grid; the job's
    // grid serves only without it. CreateWorkingModel relies on this when it calls here after
    // changing the grid.
    if (m_working) {
        nx = m_working->GetNX();
        ny = m_working->GetNY();
        box = m_working->GetBounds();
    } else {
        m_host->GetJobModelGrid(box, nx, ny);
    }
    const double width = box.IsInvalid() ? 0.0 : box.max.x - box.min.x;
    const double height = box.IsInvalid() ? 0.0 : box.max.y - box.min.y;
    m_composite = MakeRelief(nx, ny, width, height);
    if (!m_composite) {
        Report("CompositeModelError", kCompositeModelErrorText);
        return false;
    }
    m_composite->SetPlaneAmount(m_modelingPlaneShown ? kModelingPlaneAmount : 0.0);
    // The material texture outlives this call, so it has to be told the new cell counts before it
    // is resampled.
    if (m_materialTexture)
        m_materialTexture->SetGridSize(nx, ny);
    m_composite->SetOrigin(box.IsInvalid() ? 0.0f : float(box.min.x),
                           box.IsInvalid() ? 0.0f : float(box.min.y), float(m_modelingPlaneHeight));
    m_composite->HeightsChanged(false);
    m_displayTexture = std::make_unique<z3dTextureImage>(nx, ny);
    m_baseTexture = std::make_unique<z3dTextureImage>(nx, ny);
    m_colourMap = std::make_unique<z3dColourSetterMap>(nx, ny);
    // All three or none: the rest of the class takes a composite with its textures and map as one
    // set. Only a complete set enters the drawable list, so the failure path below has nothing to
    // take out of it.
    if (m_displayTexture->HasImage() && m_baseTexture->HasImage() && m_colourMap->HasCells()) {
        if (z3dDrawableList* list = m_host->DrawableList())
            list->Add(m_composite.get(), true, false);
        if (showView)
            m_host->Show3dView();
        UpdateCompositeTextures();
        return true;
    }
    Report("CompositeTextureError", kCompositeTextureErrorText);
    m_displayTexture.reset();
    m_baseTexture.reset();
    m_colourMap.reset();
    m_composite.reset();
    return false;
}

bool TolvaneModelManager::CreateWorkingModel(bool rebuildComposite, bool showView) {
    if (!m_host)
        return false;
    if (m_working && m_host->DrawableList())
        m_host->DrawableList()->Remove(m_working.get());
    // The preview pictures the edit grid, so it goes together with the two reliefs and is made
    // again at the end.
    m_workingPreview.reset();
    m_working.reset();
    m_editGrid.reset();
    geBox3 box;
    int nx = 0, ny = 0;
    m_host->GetJobModelGrid(box, nx, ny);
    const double width = box.IsInvalid() ? 0.0 : box.max.x - box.min.x;
    const double height = box.IsInvalid() ? 0.0 : box.max.y - box.min.y;
    m_working = MakeRelief(nx, ny, width, height);
    if (!m_working) {
        Report("WorkingModelError", kWorkingModelErrorText);
        return false;
    }
    m_working->SetOrigin(float(box.min.x), float(box.min.y), 0.0f);
    if (m_composite) {
        // Read before the reset, since the new composite starts without the old heights. Only a
        // composite that showed something is worth rendering again.
        const bool wasEmpty = m_composite->IsEmpty();
        m_composite.reset();
        // With m_composite already null, Create takes its cells from the m_working made above,
        // which brings the composite onto the new grid.
        Create(showView);
        if (m_composite && !wasEmpty && rebuildComposite)
            UpdateCompositeModel(showView, true);
    }
    // Same cells, size and origin as the working relief, but its own heights. It may be null while
    // the result is still true; CreateWorkingModelPreview tests for that.
    m_editGrid = MakeRelief(nx, ny, width, height);
    if (m_editGrid)
        m_editGrid->SetOrigin(m_working->GetOriginX(), m_working->GetOriginY(), m_working->GetOriginZ());
    CreateWorkingModelPreview();
    return true;
}

gxCadBitmap* TolvaneModelManager::GetWorkingModelPreview() {
    if (!m_workingPreview)
        CreateWorkingModelPreview();
    return m_workingPreview.get();
}

bool TolvaneModelManager::CreateWorkingModelPreview() {
    m_workingPreview.reset();
    if (!m_editGrid || !m_host)
        return false;
    const int nx = m_editGrid->GetNX(), ny = m_editGrid->GetNY();
    // The picture is one average cell smaller than the grid each way: a grid 100 wide with cells
    // averaging 0.5 gives a picture 99.5 wide.
    const double inset = m_editGrid->GetAverageCellSize();
    const double width = m_editGrid->GetWidth() - inset, height = m_editGrid->GetHeight() - inset;
    auto preview = std::make_unique<gxCadBitmap>(
        gxBitmapImage::Create(nx, ny), gePoint2(m_editGrid->GetOriginX(), m_editGrid->GetOriginY()), width,
        height, m_host->DefaultTolerance(), QStringLiteral("Working Model Preview"));
    // The preview is still a local here, so a failed render leaves m_workingPreview null and the
    // next GetWorkingModelPreview tries again.
    if (!preview->GetImage() || !RenderModel(*preview, *m_editGrid))
        return false;
    preview->SetBrightness(gxCadBitmap::kDefaultBrightness);
    m_workingPreview = std::move(preview);
    return true;
}

bool TolvaneModelManager::RefreshWorkingModelPreview() {
    if (!m_workingPreview || !m_editGrid)
        return false;
    // Kept across the render and set again even when rendering fails, so a refresh does not alter
    // how bright the picture looks.
    const int brightness = m_workingPreview->GetBrightness();
    const bool rendered = RenderModel(*m_workingPreview, *m_editGrid);
    m_workingPreview->SetBrightness(brightness);
    return rendered;
}

bool TolvaneModelManager::UpdateCompositeModel(bool showView, bool showProgress) {
    // Stops a request that comes back in while the steps below run, for instance from a notified
    // monitor.
    if (m_rebuilding)
        return false;
    utWorkingFlag working(&m_rebuilding, nullptr);
    // Under a lock the answer is true although nothing has been rendered yet; the lock's Release
    // makes the call that does the work.
    if (m_batching) {
        m_rebuildPending = true;
        return true;
    }
    m_rebuildPending = false;
    if (!m_host)
        return false;
    // A manager read from a file has a composite but no textures or map, so its first rebuild
    // comes through Create, which replaces the relief as well.
    if (!m_composite || !m_displayTexture || !m_baseTexture || !m_colourMap)
        if (!Create(showView))
            return false;
    ClearCompositeModel();
    const float x = m_composite->GetOriginX(), y = m_composite->GetOriginY(), z = m_composite->GetOriginZ();
    // The tree is rendered with the relief at Z 0, and the modeling plane height is put back
    // afterwards. A height within 1e-8 of 0 skips both moves.
    const bool lifted = std::fabs(z) > kOriginZTolerance;
    if (lifted)
        m_composite->SetOrigin(x, y, 0.0f);
    m_composite->CheckValid();
    // Render is given the base texture and the colour map, so the cached highlight no longer
    // describes them; without this the next step could return early and leave the display texture
    // stale.
    m_highlighted.reset();
    Render(m_composite.get(), m_baseTexture.get(), m_colourMap.get(), false, nullptr);
    m_composite->CheckValid();
    // Has to follow Render: this pass carries the base texture into the display texture, also when
    // nothing is selected. It does not redraw, because the view is refreshed at the end.
    UpdateSelectionHighlight(false);
    if (m_host->IsWorkingModelPreviewShown() && (m_workingPreview || CreateWorkingModelPreview()))
        RefreshWorkingModelPreview();
    // The composite and the simulation stand in the same place, so a rebuild that shows one hides
    // the other.
    if (m_simulationDrawable && m_simulationDrawable->IsVisible())
        HideSimulationDrawables(true);
    if (z3dDrawableList* list = m_host->DrawableList()) {
        if (!list->Contains(m_composite.get()))
            list->Add(m_composite.get(), true, false);
        m_composite->SetVisible(true, true);
    }
    // The heights have just been rewritten, so a range worked out from the old ones must not be
    // used.
    m_composite->InvalidateHeightRange();
    m_composite->SetPlaneAmount(m_modelingPlaneShown ? kModelingPlaneAmount : 0.0);
    if (lifted)
        m_composite->SetOrigin(x, y, z);
    m_composite->HeightsChanged(false);
    m_host->RedrawDrawingView(true);
    NotifyMonitors(cmTreeNotice::CompositeModelUpdated, nullptr);
    (void)showProgress; // the rebuild shows no bar of its own yet
    return true;
}

void TolvaneModelManager::ClearCompositeModel() {
    if (!m_composite)
        return;
    // Undefined, not zero: a cell that no component covers stays without a height.
    m_composite->FillHeights(kCmNoHeight);
    UpdateCompositeTextures();
}

void TolvaneModelManager::UpdateCompositeTextures() {
    // The fills and resampling below overwrite the display texture, and with it any highlight
    // painted there.
    m_highlighted.reset();
    if (!m_displayTexture || !m_composite)
        return;
    QString path;
    if (!m_textureName.isEmpty()) {
        path = m_host ? m_host->FindSimulationTexturePath(m_textureName.trimmed()) : QString();
        // A texture that cannot be found is forgotten, and from here on the model is drawn in its
        // plain colour. The empty name is also what selects the plain branch further down.
        if (path.isEmpty())
            m_textureName.clear();
    }
    // Gives null without a host. It captures this, so whatever keeps the reader must not outlive
    // the manager.
    const z3dTextureReader read = [this](const QString& file) {
        return m_host ? m_host->ReadTextureImage(file) : nullptr;
    };
    m_composite->SetTextureReader(read);
    if (!m_materialTexture) {
        if (path.isEmpty()) {
            m_displayTexture->Fill(m_modelColour);
            if (m_baseTexture)
                m_baseTexture->Fill(m_modelColour);
            m_materialTexture =
                std::make_unique<z3dTextureImage>(kPlainMaterialTextureSide, kPlainMaterialTextureSide);
            m_materialTexture->Fill(m_modelColour);
        } else {
            m_materialTexture = std::make_unique<z3dTextureImage>();
            m_materialTexture->SetName(QString::fromLatin1(kMaterialTextureName));
            m_materialTexture->LoadFile(path, read);
        }
        // A texture without an image is dropped, so the next call tries to make it again;
        // meanwhile both textures show the plain colour.
        if (!m_materialTexture->HasImage()) {
            m_materialTexture.reset();
            m_displayTexture->Fill(m_modelColour);
            if (m_baseTexture)
                m_baseTexture->Fill(m_modelColour);
            return;
        }
        m_materialTexture->SetGridSize(m_displayTexture->GetWidth(), m_displayTexture->GetHeight());
    } else if (!path.isEmpty()) {
        m_materialTexture->LoadFileIfChanged(path, read);
    }
    if (m_textureName.isEmpty()) {
        // One colour everywhere: what resampling it would give, without the texel lookups.
        m_materialTexture->Fill(m_modelColour);
        m_displayTexture->Fill(m_modelColour);
        if (m_baseTexture)
            m_baseTexture->Fill(m_modelColour);
    } else {
        m_materialTexture->ResampleInto(m_displayTexture.get());
        if (m_baseTexture)
            m_materialTexture->ResampleInto(m_baseTexture.get());
    }
    m_composite->SetTexture(m_displayTexture.get());
    // Cells refer to components by index and belong to the last render; they are cleared with the
    // textures and filled again by Render.
    if (m_colourMap)
        m_colourMap->Reset();
}

bool TolvaneModelManager::UpdateSelectionHighlight(bool redraw) {
    if (!m_colourMap || !m_host || !m_baseTexture || !m_displayTexture)
        return false;
    std::vector<cmObjectNode*> selected;
    GetSelectedNodes(selected, true);
    const std::vector<cmObjectNode*>& top = Root().GetChildren();
    std::vector<char> flagged(top.size(), 0);
    // Only children of the root are flagged, because the colour map holds their indices; a
    // selected node deeper in the tree flags nothing by itself.
    for (size_t i = 0; i < top.size(); ++i)
        for (const cmObjectNode* node : selected)
            if (node->GetId() == top[i]->GetId())
                flagged[i] = 1;
    const int nx = m_colourMap->GetNX(), ny = m_colourMap->GetNY();
    const int count = int(top.size());
    const bool any = count > 0 && !selected.empty();
    if (!any)
        std::fill(flagged.begin(), flagged.end(), char(0));
    // Every selection change lands here, most of them (a vector picked, a paste's many adds)
    // changing no component's highlight: only a change passes over the cells.
    if (m_highlighted == flagged) {
        if (redraw)
            m_host->Redraw3dView();
        return true;
    }
    // An empty m_highlighted equals no vector, so after a reset this point is reached even with
    // nothing selected. The length counts too: adding a component makes {0, 1} into {0, 1, 0} and
    // forces a pass.
    m_highlighted = flagged;
    // One pass marks each cell and paints its texel, a row of texels at a time: the cells are
    // many and each is visited once.
#pragma omp parallel if (cmWorthParallel(int64_t(nx) * ny))
    {
        // Declared inside the parallel region so that each thread has its own row buffer. The
        // clamp keeps a negative width from turning into a huge size.
        std::vector<uint32_t> texels(size_t(std::max(nx, 0)));
#pragma omp for schedule(dynamic, 1)
        for (int j = 0; j < ny; ++j) {
            // Read from the base texture, which this pass leaves alone. Deselecting therefore
            // brings back the exact colour, and repeated highlights do not darken the texel
            // further.
            m_baseTexture->GetTexelColourRow(j, texels);
            for (int i = 0; i < nx; ++i) {
                uint16_t& cell = m_colourMap->At(i, j);
                // The index is the component's place among the root's children: with flags {0, 0,
                // 1} only cells holding index 2 light up. The test against count keeps an index
                // left from a longer tree from reading past the flags.
                const int index = cell & z3dColourSetterMap::kIndexMask;
                const bool selected =
                    any && index != z3dColourSetterMap::kNone && index < count && flagged[size_t(index)];
                if (selected) {
                    cell |= z3dColourSetterMap::kSelectedBit;
                    texels[size_t(i)] = HighlightTexel(texels[size_t(i)]);
                } else {
                    cell &= uint16_t(~z3dColourSetterMap::kSelectedBit);
                }
            }
            // Written for rows without a selected cell as well, which is how an old highlight
            // disappears.
            m_displayTexture->SetTexelColourRow(j, texels);
        }
    }
    if (redraw)
        m_host->Redraw3dView();
    return true;
}

bool TolvaneModelManager::RenderCompositeModel() {
    if (!m_host)
        return false;
    if (!m_working)
        CreateWorkingModel(true, true);
    if (!m_working)
        return false;
    // A local flag, not m_rebuilding, so this render does not make UpdateCompositeModel refuse
    // requests.
    char busy = 0;
    utWorkingFlag working(&busy, nullptr);
    utPerfTimer timer;
    timer.Reset(true);
    // Only heights are wanted here, hence no texture and no colour map. The result lands in the
    // working relief; the composite is not touched.
    const bool rendered = Render(m_working.get(), nullptr, nullptr, true, nullptr);
    timer.Stop();
    if (m_host->ShowTimingInfo()) {
        const double seconds = double(timer.GetSeconds());
        m_host->Diagnostics().Report({"RenderTime",
                                      {QString::number(seconds, 'f', 2)},
                                      QString::asprintf(kRenderTimeText, seconds),
                                      kManagerMessageStyle});
    }
    return rendered;
}

void TolvaneModelManager::ClearWorkingModel() {
    if (!m_working)
        CreateWorkingModel(true, true);
    if (!m_working)
        return;
    m_working->FillHeights(kCmNoHeight);
    UpdateCompositeModel(true, true);
}

void TolvaneModelManager::SetModelingPlaneVisible(bool visible) {
    if (visible == m_modelingPlaneShown)
        return;
    m_modelingPlaneShown = visible;
    if (m_composite) {
        // The plane is hidden by an amount of 0, so showing or hiding it needs a redraw but no
        // rebuild.
        m_composite->SetPlaneAmount(visible ? kModelingPlaneAmount : 0.0);
        if (m_host)
            m_host->Redraw3dView();
    }
}

// ---- archive -----------------------------------------------------------------------------------

void TolvaneModelManager::Serialize(Archive& ar) {
    // The tree comes first in both directions; the order of everything below is the stored form
    // and must match between writing and reading.
    cmModelTree::Serialize(ar);
    uiFileLoadSaveProgress::StepActive();
    if (ar.IsStoring()) {
        ar << kVersion;
        ar.WriteObject(static_cast<const z3dDrawable*>(m_composite.get()));
        ar.WriteObject(static_cast<const z3dDrawable*>(m_working.get()));
        ar << m_modelingPlaneHeight << m_textureName << m_modelColour;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "TolvaneModelManager::Serialize");
    const auto readRelief = [&ar]() -> std::unique_ptr<rlfDrawableRelief> {
        std::unique_ptr<SerialObject> object(ar.ReadObject(&rlfDrawableRelief::classInfo));
        // The casts go back the way the writing went, through z3dDrawable. The release hands
        // ownership to the returned pointer, and a null object stays null.
        return std::unique_ptr<rlfDrawableRelief>(
            static_cast<rlfDrawableRelief*>(static_cast<z3dDrawable*>(object.release())));
    };
    m_composite = readRelief();
    m_working = readRelief();
    // Version 2 keeps model entries after the two reliefs, version 3 nothing, version 4 adds the
    // plane height, version 5 the texture name and colour. Fields a file lacks keep the values the
    // members already have.
    if (version == 2) {
        // The count before reading marks where this file's entries begin, so that
        // AdoptLoadedModels can tell them from those already there.
        const size_t first = ModelEntries().size();
        ReadModelEntries(ar, ar.ReadBoundedCount(2));
        AdoptLoadedModels(ar, first);
    } else {
        if (version >= 4)
            ar >> m_modelingPlaneHeight;
        if (version >= 5)
            ar >> m_textureName >> m_modelColour;
    }
    // The edit grid is not stored; it is made again on the working relief's cells, without copying
    // any heights.
    if (m_working) {
        m_editGrid =
            MakeRelief(m_working->GetNX(), m_working->GetNY(), m_working->GetWidth(), m_working->GetHeight());
        if (m_editGrid)
            m_editGrid->SetOrigin(m_working->GetOriginX(), m_working->GetOriginY(), m_working->GetOriginZ());
    }
    for (cmObjectNode* child : Root().GetChildren())
        if (!child->HasCachedHeightRange())
            child->UpdateHeightRange();
}

// ---- the lock ----------------------------------------------------------------------------------

cmModelUpdateLock::cmModelUpdateLock(TolvaneModelManager* manager, bool showView, bool showProgress)
    : m_manager(manager), m_showView(showView), m_showProgress(showProgress) {
    // Remembers whether an outer lock already holds the batch. Only the lock that finds it open
    // sets the flag, and only that one ends it.
    m_wasBatching = manager && manager->m_batching;
    if (manager && !m_wasBatching) {
        manager->m_batching = true;
        manager->m_rebuildPending = false;
    }
}

// Ends the batch once: a nested lock, a second call or a null manager gives false. Three
// visibility changes under one lock each set the pending flag, and this then makes a single
// rebuild. True means the batch was ended, even when no rebuild was due.
bool cmModelUpdateLock::Release() {
    if (m_released || m_wasBatching)
        return false;
    if (!m_manager)
        return false;
    m_released = true;
    const bool pending = m_manager->m_rebuildPending;
    // Has to be off before the call below, or UpdateCompositeModel would only note the request
    // again. The pending flag is copied first because it is cleared here too.
    m_manager->m_batching = false;
    m_manager->m_rebuildPending = false;
    if (pending)
        m_manager->UpdateCompositeModel(m_showView, m_showProgress);
    return true;
}
