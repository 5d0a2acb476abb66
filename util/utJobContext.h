#pragma once
// The job a calculation runs for: its units and the tolerances that follow from them.  Geometry,
// offset and machining entry points take one instead of reading the process-wide unit flag, so
// that two open documents or a calculation on a worker thread each keep their own units.  Only
// the application edge (and the thin wrappers that keep an older signature) builds one from the
// process state with FromApp().
//
// A plain value: copy it into the worker that runs the calculation.
class utJobContext {
public:
    // Millimetres when inMM, else inches.
    static utJobContext InUnits(bool inMM) { return utJobContext(inMM); }
    static utJobContext Millimetres() { return utJobContext(true); }
    static utJobContext Inches() { return utJobContext(false); }
    // The application's current job (the process-wide unit flag).  Application edge only.
    static utJobContext FromApp();

    bool InMM() const { return m_inMM; }
    // The given millimetre value in the job's units.
    double FromMM(double mm) const { return m_inMM ? mm : mm / kMMPerInch; }
    // Picks the value for the job's units.
    double ByUnits(double mm, double inch) const { return m_inMM ? mm : inch; }

    // The default toolpath tolerances in the job's units (the stored defaults; kinds as
    // utToolpathToleranceKind).
    double DefaultToolpathTolerance(int kind) const;

    bool operator==(const utJobContext&) const = default;

    static constexpr double kMMPerInch = 25.4;

private:
    explicit utJobContext(bool inMM) : m_inMM(inMM) {}

    bool m_inMM = true;
};
