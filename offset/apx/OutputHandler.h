#pragma once
// Receiver of a fitted result, curve by curve and element by element, in the caller's coordinates.
// Every operation does nothing by default, so a receiver overrides only the elements it keeps.

namespace apx {

class OutputHandler {
public:
    virtual void BeginOutput(int /*curveCount*/) {}
    virtual void BeginCurve(int /*elementCount*/, double /*x*/, double /*y*/) {}
    virtual void Line(double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/) {}
    // orientation: non-zero anticlockwise.
    virtual void CircularArc(double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/, double /*cx*/,
                             double /*cy*/, int /*orientation*/) {}
    // axis: unit vector of the first diameter; diameters are full lengths along and across it.
    virtual void EllipticArc(double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/, double /*cx*/,
                             double /*cy*/, int /*orientation*/, double /*axisX*/, double /*axisY*/,
                             double /*diameterAlong*/, double /*diameterAcross*/) {}
    virtual void Cubic(double /*x1*/, double /*y1*/, double /*c1x*/, double /*c1y*/, double /*c2x*/,
                       double /*c2y*/, double /*x2*/, double /*y2*/) {}
    virtual bool EndCurve() { return true; }
    virtual void EndOutput() {}
    virtual ~OutputHandler() = default;
};

} // namespace apx
