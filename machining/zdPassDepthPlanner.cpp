#include "machining/zdPassDepthPlanner.h"

#include "machining/mcCutter.h"
#include "machining/mcTool.h"
#include "offset/zdVoronoiDiagram.h"

#include <cmath>

const char* zdPassPlanMessageId(zdPassPlanStatus status) {
    switch (status) {
    case zdPassPlanStatus::Ok:
        return "";
    case zdPassPlanStatus::NoStepDown:
        return "PassPlanNoStepDown";
    case zdPassPlanStatus::TooManyPasses:
        return "PassPlanTooManyPasses";
    }
    return "";
}

zdPassDepthPlanner::zdPassDepthPlanner(zdVoronoiDiagram* diagram, double totalDepth,
                                       const mcCutter* shapingTool, const mcCutter* clearingTool)
    : m_diagram(diagram), m_hasShapingTool(shapingTool != nullptr), m_totalDepth(totalDepth),
      m_shapingTool(shapingTool), m_clearingTool(clearingTool) {
    if (m_hasShapingTool)
        BuildDepthList();
}

zdPassDepthPlanner::zdPassDepthPlanner(double maxRadius, double totalDepth, const mcCutter* shapingTool,
                                       const mcCutter* clearingTool)
    : m_hasShapingTool(shapingTool != nullptr), m_maxRadius(maxRadius), m_maxRadiusKnown(true),
      m_totalDepth(totalDepth), m_shapingTool(shapingTool), m_clearingTool(clearingTool) {
    if (m_hasShapingTool)
        BuildDepthList();
}

double zdPassDepthPlanner::ClearingStep() const {
    return m_clearingTool ? m_clearingTool->Stepdown() : 0.0;
}

zdPassPlanStatus zdPassDepthPlanner::ClearingStatus() const {
    if (!m_clearingTool || m_totalDepth == 0.0)
        return zdPassPlanStatus::Ok;
    const double step = std::fmin(ClearingStep(), m_totalDepth);
    if (!(step > 0.0))
        return zdPassPlanStatus::NoStepDown;
    if (m_totalDepth / step > double(kMaxPasses))
        return zdPassPlanStatus::TooManyPasses;
    return zdPassPlanStatus::Ok;
}

int zdPassDepthPlanner::GetNumberOfPasses() const {
    if (!m_clearingTool || m_totalDepth == 0.0)
        return 0;
    if (ClearingStatus() != zdPassPlanStatus::Ok)
        return 0;
    const double step = std::fmin(ClearingStep(), m_totalDepth);
    int n = int(m_totalDepth / step);
    if (m_totalDepth - n * step > kMergeShare * step)
        ++n;
    return n < 1 ? 1 : n;
}

double zdPassDepthPlanner::GetPassDepth(int index) const {
    const double step = ClearingStep();
    const double candidate = (index + 1) * step;
    return m_totalDepth - kMergeShare * step < candidate ? m_totalDepth : candidate;
}

bool zdPassDepthPlanner::BuildDepthList() {
    m_depths.clear();
    m_depthStatus = zdPassPlanStatus::Ok;
    if (!m_shapingTool || (!m_diagram && !m_maxRadiusKnown))
        return false;
    if (m_diagram)
        m_maxRadius = m_diagram->GetMaxRadius();
    const double total = m_totalDepth > 0.0 ? m_totalDepth : m_shapingTool->HeightAtRadius(m_maxRadius);
    if (total == 0.0)
        return true;
    double step = m_shapingTool->Stepdown();
    if (!(step > 0.0) || !std::isfinite(total)) {
        m_depthStatus = zdPassPlanStatus::NoStepDown;
        return false;
    }
    if (total < step)
        step = total;
    if (total / step > double(kMaxPasses)) {
        m_depthStatus = zdPassPlanStatus::TooManyPasses;
        return false;
    }
    for (double reached = 0.0; total > reached;) {
        double next = reached + step;
        if (total - next < kMergeShare * step)
            next = total;
        m_depths.push_back(next);
        reached = next;
    }
    return true;
}

double zdPassDepthPlanner::ShapingRadiusAt(double depth) const {
    return m_shapingTool->RadiusAtDepth(depth, mcDepthWidth::KindRule);
}

double zdPassDepthPlanner::FinalPassDepth() const {
    return GetPassDepth(GetNumberOfPasses() - 1);
}

bool zdPassDepthPlanner::GetPocketPass(int index, PocketPass& pass) const {
    pass = PocketPass{};
    if (!m_clearingTool || m_totalDepth == 0.0)
        return false;
    const double depth = GetPassDepth(index);
    const double clearingFlat = m_clearingTool->FlatRadius();
    double wall = 0.0;
    if (!m_shapingTool) {
        double r = m_clearingTool->ProfileRadius(depth);
        if (r > kNoProfileRadius)
            r = m_clearingTool->Radius();
        wall = r - clearingFlat;
    } else if (m_shapingTool->Type() == END_MILL) {
        wall = ShapingRadiusAt(depth) * m_endMillShapingFactor;
    } else {
        wall = ShapingRadiusAt(depth);
        if (index + 1 != GetNumberOfPasses()) {
            const double shapingFlat = m_shapingTool->FlatRadius();
            wall = m_shapingTool->ClearStepover() + (wall - shapingFlat);
            wall = std::fmin(wall, ShapingRadiusAt(FinalPassDepth()) - shapingFlat);
        }
    }
    if (clearingFlat == 0.0 && m_clearingTool->Type() == BALL_NOSE)
        wall = m_clearingTool->Radius();
    pass.depth = depth;
    pass.firstOffset = wall + clearingFlat;
    pass.stepover = m_clearingTool->Stepover();
    return true;
}

bool zdPassDepthPlanner::GetFlatAreaPass(int index, FlatAreaPass& pass) const {
    if (index < 0 || index >= GetDepthCount() || !m_shapingTool)
        return false;
    pass.isLast = index == GetDepthCount() - 1;
    pass.depth = m_depths[size_t(index)];
    pass.ringOffset = ShapingRadiusAt(pass.depth) + m_shapingOffset;
    pass.ringStep = pass.isLast ? m_shapingTool->Stepover() : m_shapingTool->ClearStepover();
    if (!m_clearingTool) {
        pass.clearOffset = 0.0;
        pass.clearStep = 0.0;
        const double rest = m_maxRadius - pass.ringOffset;
        if (!m_countRingsToMaxRadius || rest < 0.0 || !(pass.ringStep > 0.0))
            pass.ringCount = 0;
        else
            pass.ringCount = int(std::fmin(rest / pass.ringStep, double(kMaxPasses))) + 2;
        return true;
    }
    const double flat = m_clearingTool->FlatRadius();
    const double c = flat == 0.0 ? m_clearingTool->Radius() : flat;
    double shapingAtTotal = ShapingRadiusAt(m_totalDepth);
    if (m_shapingTool->Type() == END_MILL)
        shapingAtTotal *= m_endMillShapingFactor;
    pass.clearOffset = c + shapingAtTotal;
    const double shapingStep = m_shapingTool->Stepover();
    pass.clearStep = c - shapingStep > 0.0 ? c - shapingStep : shapingStep;
    if (pass.isLast) {
        pass.ringCount = 0;
        return true;
    }
    const double u = ShapingRadiusAt(m_depths.back()) - pass.ringOffset;
    const double v = pass.ringStep;
    if (!(u > kRingRestShare * v))
        return true;
    int n = int(std::fmin(u / v, double(kMaxPasses)));
    if (u - n * v > kRingRestShare * v)
        ++n;
    if (n < 1)
        n = 1;
    pass.ringStep = u / n;
    pass.ringCount = n;
    return true;
}
