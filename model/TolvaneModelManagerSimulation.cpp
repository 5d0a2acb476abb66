/*
 * Creates, shows and copies the height grid of the simulated material. Creating begins by deleting
 * the former simulation, which also forgets the drawables, so they have to be attached again
 * afterwards. The simulation and the composite model take turns in the view: showing one hides the
 * other.
 */
#include "model/TolvaneModelManager.h"

#include "geometry/z3dDrawable.h"
#include "model/cmMeshModel.h"
#include "model/cmModelHost.h"
#include "model/rlfDrawableRelief.h"

#include <algorithm>

bool TolvaneModelManager::CreateSimulation(int nx, int ny, double width, double height, double x, double y,
                                           double z) {
    // The former simulation goes first, so a failure below leaves none at all.
    DeleteSimulation();
    // The uncut material: every height at the block's top, measured from the grid's origin.
    double top = 0.0, thickness = 0.0;
    // Heights count from the origin's z: a top of 10 with z at 4 fills the grid with 6.
    const bool material = m_host && m_host->GetMaterialLevels(top, thickness) && thickness > 0.0;
    auto grid = std::make_unique<cmMeshModel>();
    if (nx < 1 || ny < 1 || !grid->SetSize(nx, ny, width, height, material ? float(top - z) : 0.0f) ||
        !grid->Heights()) {
        Report("SimulationModelError", kSimulationModelErrorText);
        return false;
    }
    grid->SetOrigin(float(x), float(y), float(z));
    if (material)
        grid->SetMaterial(float(thickness), float(top));
    m_simulation = std::move(grid);
    return true;
}

void TolvaneModelManager::DeleteSimulation() {
    m_simulationDrawable = nullptr;
    m_simulationOverlay = nullptr;
    m_simulationCopy.reset();
    m_simulation.reset();
}

void TolvaneModelManager::AttachSimulationDrawable(z3dDrawable* drawable, z3dDrawable* overlay) {
    m_simulationDrawable = drawable;
    m_simulationOverlay = drawable ? overlay : nullptr;
    if (drawable && m_composite && m_composite->IsVisible())
        HideSimulationDrawables(true);
}

// The overlay is hidden without a redraw, so at most one redraw follows, with the drawable.
void TolvaneModelManager::HideSimulationDrawables(bool redraw) {
    if (m_simulationOverlay)
        m_simulationOverlay->SetVisible(false, false);
    if (m_simulationDrawable)
        m_simulationDrawable->SetVisible(false, redraw);
}

bool TolvaneModelManager::ShowSimulationModel() {
    if (!m_simulationDrawable)
        return false;
    if (m_composite)
        m_composite->SetVisible(false, false);
    m_simulationDrawable->SetVisible(true, true);
    return true;
}

bool TolvaneModelManager::ShowCompositeModel() {
    if (!m_composite)
        return false;
    HideSimulationDrawables(false);
    m_composite->SetVisible(true, true);
    return true;
}

bool TolvaneModelManager::SaveSimulationCopy() {
    if (!m_simulation)
        return false;
    const int nx = m_simulation->GetNX(), ny = m_simulation->GetNY();
    // A copy of the same size is reused and only its heights are overwritten. They are written
    // past the grid's own methods, so its stored height range must be invalidated.
    if (m_simulationCopy && m_simulationCopy->GetNX() == nx && m_simulationCopy->GetNY() == ny) {
        const float* heights = m_simulation->Heights();
        std::copy(heights, heights + size_t(nx) * size_t(ny), m_simulationCopy->Heights());
        m_simulationCopy->InvalidateHeightRange();
        return true;
    }
    m_simulationCopy = m_simulation->Clone(true);
    return m_simulationCopy != nullptr;
}
