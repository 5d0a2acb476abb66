#pragma once
// A straight span under a holding tab: the tab's thickness and the fractions of it at the start
// and the end (a ramped tab when they differ).
#include "geometry/zdLineSpan.h"

class zdTabLineSpan : public zdLineSpan {
    GX_DECLARE_SERIAL(zdTabLineSpan)
public:
    zdTabLineSpan() = default;
    // Kind TabLine, both Z parameters 1.
    zdTabLineSpan(const gePoint3& start, const gePoint3& end, double thickness);

    void Serialize(Archive& ar) override;
    // Same ends and thickness, Z parameters reset to 1.
    std::unique_ptr<zdSpan> Clone() const override;
    bool SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                          std::unique_ptr<zdSpan>& second) const override;

    // Each clamped to [0, 1].
    void Set3dTabParameters(double startZ, double endZ);
    // start.z = startZ * thickness (+ the current start.z unless absolute); the end alike.
    void ApplyZParameters(bool absolute);
    bool Is3D() const { return m_endZParameter != m_startZParameter; }

    double Thickness() const { return m_thickness; }
    void SetThickness(double thickness) { m_thickness = thickness; }
    double StartZParameter() const { return m_startZParameter; }
    double EndZParameter() const { return m_endZParameter; }

private:
    double m_thickness = 0.0;       // job units
    double m_startZParameter = 1.0; // fraction 0..1 of the thickness at the start
    double m_endZParameter = 1.0;
};
