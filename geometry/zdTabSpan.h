#pragma once
// What every span under a holding tab carries besides its geometry: the tab's thickness (job
// units) and the fractions of it at the span's start and end (a ramped tab when they differ).
// The straight tab span and the curved one both derive from it.
class zdSpan;

class zdTabSpan {
public:
    virtual ~zdTabSpan() = default;

    // The tab part of a span of kind TabLine or TabArc; null for every other span.
    static zdTabSpan* Of(zdSpan* span);
    static const zdTabSpan* Of(const zdSpan* span);

    // Each clamped to [0, 1].
    void Set3dTabParameters(double startZ, double endZ);
    // start.z = startZ * thickness (+ the current start.z unless absolute); the end alike.
    virtual void ApplyZParameters(bool absolute) = 0;
    bool Is3D() const { return m_endZParameter != m_startZParameter; }

    double Thickness() const { return m_thickness; }
    void SetThickness(double thickness) { m_thickness = thickness; }
    double StartZParameter() const { return m_startZParameter; }
    // The length the tab this span belongs to ramps over at an end of a run it shares with other
    // tabs, job units (0: as long as the asked tab length gives).  Set for a tab laid with ramps
    // steeper than asked, or a crossing fitted between others; pieces and copies keep it.
    double OwnRamp() const { return m_ownRamp; }
    void SetOwnRamp(double length) { m_ownRamp = length; }
    double EndZParameter() const { return m_endZParameter; }

protected:
    zdTabSpan() = default;
    explicit zdTabSpan(double thickness) : m_thickness(thickness) {}
    // The parameters of the two pieces of a split at the fraction t of the span.
    void SplitParametersAt(double t, zdTabSpan& first, zdTabSpan& second) const;
    // ApplyZParameters on the span that is this tab.
    void ApplyZParametersTo(zdSpan& span, bool absolute) const;

    double m_thickness = 0.0;       // job units
    double m_startZParameter = 1.0; // fraction 0..1 of the thickness at the start
    double m_endZParameter = 1.0;
    double m_ownRamp = 0.0;
};
