#pragma once
// The state of one approximation run. The library keeps nothing in globals: every run owns one
// context and hands it to whatever needs run-wide values, so two runs never see each other.
#include "offset/apx/ApxAssert.h"
#include "offset/apx/ApxNormalisation.h"

#include <optional>
#include <string>
#include <utility>

namespace apx {

class ApxContext {
public:
    // Coordinates of the run; unset until the input's extent is known.
    const std::optional<ApxNormalisation>& normalisation() const { return m_normalisation; }
    void setNormalisation(std::optional<ApxNormalisation> n) { m_normalisation = std::move(n); }

    // The fitting tolerance of the spline elements (2% of the band width), in library units.
    void setFittingTolerance(double t) {
        m_fittingTolerance = t;
        m_fittingToleranceSq = t * t;
    }
    double fittingTolerance() const { return m_fittingTolerance; }
    double fittingToleranceSq() const { return m_fittingToleranceSq; }

    // Why the last checked step failed, empty when it did not.
    const std::string& failure() const { return m_failure; }
    void setFailure(std::string text) { m_failure = std::move(text); }

    // Runs one step of the library; a failed internal check becomes a false result and is kept
    // as the failure text instead of escaping to the caller.
    template <class Step> bool runChecked(Step&& step) {
        try {
            return static_cast<bool>(step());
        } catch (const ApxAssertionError& e) {
            m_failure = e.what();
            return false;
        }
    }

private:
    std::optional<ApxNormalisation> m_normalisation;
    double m_fittingTolerance = 0.0;
    double m_fittingToleranceSq = 0.0;
    std::string m_failure;
};

} // namespace apx
