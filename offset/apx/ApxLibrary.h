#pragma once
// Entry points of the curve-approximation library: set the parameters, begin curves and add their
// points, run with an output handler, free.  All state lives in the object, so separate fits never
// see each other's curves; a run frees the curve set on every path, so nothing of a failed fit
// reaches the next one.
#include "offset/apx/ApxObject.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace apx {

class OutputHandler;

class ApxLibrary {
public:
    static constexpr int kReductionPasses = 5;
    static constexpr int kCandidates = 5;
    static constexpr double kSpacingFactor = 0.02;

    void apxSetParameters(int kind, double plusTol, double minusTol, bool transitions, bool twoSided,
                          bool voronoiBand);
    void apxSetEndFlags(bool fixStart, bool fixEnd);
    void apxBeginCurve(bool closed);
    void apxAddPoint(double x, double y);
    // False when preparing or running fails; nothing reaches the handler then.
    bool apxRun(OutputHandler& out);
    void apxFree();

    bool hasCurves() const { return m_set != nullptr; }
    const std::string& failure() const { return m_failure; }

    // Settings no caller of the program changes; tests reach them here.
    bool m_forceDenseReduction = false;
    bool m_spacingReduction = false;
    bool m_allowPartial = false;

private:
    bool prepare();
    bool runSet();
    // Narrows a curve's band for a reduction pass; false (the curve untouched) when it needs none.
    using BandNarrowing = std::function<bool(ApxCurve& curve)>;
    // Up to m_passes passes, each fitting segments within the narrowed band of the curves `narrow`
    // picks and leaving them the rest of their tolerance; stops at a pass that picks none.
    bool reduce(const BandNarrowing& narrow);
    bool denseReduction();
    bool spacingReduction();
    bool rebuild(const std::vector<char>& marked, const std::vector<std::pair<double, double>>& recorded);
    void cleanAndOrient(ApxObject& set) const;

    int m_kind = 1;
    double m_plusTol = 0.0;
    double m_minusTol = 0.0;
    bool m_transitions = false;
    bool m_twoSided = true;
    bool m_voronoiBand = false;
    bool m_fixStart = false;
    bool m_fixEnd = false;
    int m_passes = kReductionPasses;
    int m_candidates = kCandidates;
    double m_spacingFactor = kSpacingFactor;

    std::unique_ptr<ApxObject> m_set;
    std::optional<ApxNormalisation> m_normalisation;
    std::string m_failure;
};

} // namespace apx
