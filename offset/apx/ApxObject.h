#pragma once
// The set of curves of one approximation run with the run's parameters: builds every curve's band
// (from tolerance parts, or from two Voronoi diagrams so that the curves' bands never overlap),
// fits the elements and reports them to an output handler.
#include "offset/apx/ApxCurve.h"
#include "offset/apx/ApxNormalisation.h"

#include <memory>
#include <string>
#include <vector>

namespace apx {

class OutputHandler;

class ApxObject {
public:
    static constexpr int kStrategy = 2;
    static constexpr double kFitToleranceFactor = 0.02;
    static constexpr double kMinBandWidth = 2e-10;       // band from tolerance parts
    static constexpr double kMinVoronoiBandWidth = 4e-6; // band from Voronoi diagrams

    ApxObject() = default;
    ApxObject(const ApxObject&) = delete;
    ApxObject& operator=(const ApxObject&) = delete;

    ApxCurve& addCurve(bool closed);
    std::vector<std::unique_ptr<ApxCurve>>& curves() { return m_curves; }
    const std::vector<std::unique_ptr<ApxCurve>>& curves() const { return m_curves; }
    std::vector<ApxCurve*> curvePointers() const;

    // Fits every curve; false when a step failed and allowPartial is off.  An internal check that
    // fails or a fatal kernel error is a failed run, never an exception.
    bool run(bool allowPartial);
    // Tolerance parts of all curves resolved against each other.
    bool resolveOverlaps();
    // Every curve in world coordinates through the handler.
    void report(OutputHandler& out, const ApxNormalisation& n) const;

    const std::string& failure() const { return m_failure; }

    // Run parameters.
    double m_dl = 0.0;
    double m_dr = 0.0;
    int m_kind = 1;
    bool m_twoSided = true;
    int m_strategy = kStrategy;
    bool m_smoothing = true;
    bool m_transitions = false;
    int m_subdivisions = 0;
    int m_candidates = 1;
    bool m_radialConnectors = false;
    bool m_voronoiBand = false;

private:
    bool runSteps(bool allowPartial);
    bool runVoronoi();
    bool runParts(bool allowPartial);

    std::vector<std::unique_ptr<ApxCurve>> m_curves;
    std::string m_failure;
};

} // namespace apx
