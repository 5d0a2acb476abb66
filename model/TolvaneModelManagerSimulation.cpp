#include "model/TolvaneModelManager.h"

#include "model/cmMeshModel.h"

#include <algorithm>

bool TolvaneModelManager::CreateSimulation(int nx, int ny, double width, double height, double x, double y,
                                           double z) {
    DeleteSimulation();
    auto grid = std::make_unique<cmMeshModel>();
    if (nx < 1 || ny < 1 || !grid->SetSize(nx, ny, width, height) || !grid->Heights()) {
        Report("SimulationModelError", kSimulationModelErrorText);
        return false;
    }
    grid->SetOrigin(float(x), float(y), float(z));
    grid->FillHeights(0.0f);
    m_simulation = std::move(grid);
    return true;
}

void TolvaneModelManager::DeleteSimulation() {
    m_simulationCopy.reset();
    m_simulation.reset();
}

bool TolvaneModelManager::SaveSimulationCopy() {
    if (!m_simulation)
        return false;
    const int nx = m_simulation->GetNX(), ny = m_simulation->GetNY();
    if (m_simulationCopy && m_simulationCopy->GetNX() == nx && m_simulationCopy->GetNY() == ny) {
        const float* heights = m_simulation->Heights();
        std::copy(heights, heights + size_t(nx) * size_t(ny), m_simulationCopy->Heights());
        m_simulationCopy->InvalidateHeightRange();
        return true;
    }
    m_simulationCopy = m_simulation->Clone(true);
    return m_simulationCopy != nullptr;
}
